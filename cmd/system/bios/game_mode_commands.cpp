/*
 * Offers game mode as commands: on and off become messages posted to the window of class
 * kShiftoraWindowClass, and the status comes from GetGameModeStatus. Nothing waits for the switch,
 * so a status read straight after it can still show the earlier mode.
 */
#include <ovelcmd/system/game_mode_commands.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/system/ffsr.h>

#include <windows.h>

namespace {

// Posted, not sent: the mode-shift program may be busy.
void PostToShiftora(UINT message) {
    // Without that window the request is dropped silently.
    if (HWND window = ::FindWindowW(ovelcmd::kShiftoraWindowClass, nullptr)) ::PostMessageW(window, message, 0, 0);
}

}  // namespace

CmdGameMode::OnEnable::OnEnable() { SetDesc(L"Using Game mode"); }
void CmdGameMode::OnEnable::Run() { PostToShiftora(ovelcmd::kGameModeOnMessage); }

CmdGameMode::OnDisable::OnDisable() { SetDesc(L"Disable Game Mode"); }
void CmdGameMode::OnDisable::Run() { PostToShiftora(ovelcmd::kGameModeOffMessage); }

CmdGameMode::GetStatus::GetStatus() {
    SetDesc(L"Get status of Game Mode");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Status");
}
void CmdGameMode::GetStatus::Run() { SetResult(0, ovelcmd::GetGameModeStatus()); }
