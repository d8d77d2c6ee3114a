/*
 * Commands that act on the settings windows by finding a top-level window by title or class and
 * sending or posting it a message, plus one that reports the cached audit mode. Windows are looked
 * up afresh on each run, and a missing one is no error to the caller. The delayed close spans two
 * steps: Run raises the run flag and starts a timer, and OnTimer decides, closes and lowers the
 * flag.
 */
#include <ovelcmd/engine/suite_window_commands.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/environment.h>

#include <windows.h>

namespace {

constexpr wchar_t kMainDialogTitle[] = L"OvelSettingsMainDlg";
constexpr wchar_t kWindows8SettingsTitle[] = L"Settings";
constexpr wchar_t kWindows7SettingsTitle[] = L"_Korvane Settings Hub";
constexpr wchar_t kServerClass[] = L"OvelSettingsCmdServer";

}  // namespace

namespace ovelcmd {

// Both titles are tried, so if both windows exist, both get the message.
void CloseSettingsWindows() noexcept {
    if (HWND windows8 = ::FindWindowW(nullptr, kWindows8SettingsTitle))
        ovelcmd::SendToWindow(windows8, WM_DESTROY, static_cast<WPARAM>(-1), 0);
    if (HWND windows7 = ::FindWindowW(nullptr, kWindows7SettingsTitle)) ::PostMessageW(windows7, WM_DESTROY, 0, 0);
}

}  // namespace ovelcmd

CmdIsAuditMode::CmdIsAuditMode() {
    SetDesc(L"Check AUDIT");
    AddResult("ISAUDITMODE", OVELCMD_TYPE_VALUE, L"AUDIT Mode : 1(true), 0(false)");
}

void CmdIsAuditMode::Run() { SetResult(0, ovelcmd::CachedAuditMode() ? 1 : 0); }

CmdSettingsHub::ShowDialog::ShowDialog() {
    SetDesc(L"Show the SettingsHub Dialog");
    AddParam("ISADMIN", OVELCMD_TYPE_VALUE, L"Permission 0.User 1.Admin");
}

void CmdSettingsHub::ShowDialog::Run() {
    HWND dialog = ::FindWindowW(nullptr, kMainDialogTitle);
    // Without the dialog the command ends here and reports nothing, as it has no result.
    if (!dialog) return;
    int isAdmin = 0;
    GetParam(0, isAdmin);
    ovelcmd::SendToWindow(dialog, ovelcmd::kWmShowSettings, static_cast<WPARAM>(isAdmin), 0);
}

CmdSettingsHub::CloseDialog::CloseDialog() { SetDesc(L"Close the SettingsHub Dialog"); }

void CmdSettingsHub::CloseDialog::Run() { ovelcmd::CloseSettingsWindows(); }

CmdSettingsHub::CloseDialogIn3Seconds::CloseDialogIn3Seconds() { SetDesc(L"Close SettingsHub Dialog in 3 seconds."); }

void CmdSettingsHub::CloseDialogIn3Seconds::Run() {
    SetRunFlag(true);
    StartTimer(ovelcmd::kCloseQuietMs);
}

void CmdSettingsHub::CloseDialogIn3Seconds::OnTimer() {
    StopTimer();
    LASTINPUTINFO input = {};
    input.cbSize = sizeof(input);
    // Input during the wait cancels the close. The unsigned subtraction stays right when the tick
    // count wraps: input at 0xFFFFFF00 and now 0x00000100 give 0x200, or 512 ms.
    if (::GetLastInputInfo(&input) && ::GetTickCount() - input.dwTime >= ovelcmd::kCloseQuietMs)
        ovelcmd::CloseSettingsWindows();
    SetRunFlag(false);  // tells the observers that the command has ended
}

CmdSettingsHub::DestroyKSettings::DestroyKSettings() { SetDesc(L"Destroy Settings"); }

void CmdSettingsHub::DestroyKSettings::Run() {
    if (HWND dialog = ::FindWindowW(nullptr, kMainDialogTitle)) ::PostMessageW(dialog, WM_QUIT, 0, 0);
}

CmdSettingsHub::DestroyOvelSettingsCmdServer::DestroyOvelSettingsCmdServer() {
    SetDesc(L"Destroy OvelSettingsCmdServer");
}

void CmdSettingsHub::DestroyOvelSettingsCmdServer::Run() {
    if (HWND server = ::FindWindowW(kServerClass, nullptr)) {
        ::PostMessageW(server, WM_DESTROY, 0, 0);
    } else {
        ::OutputDebugStringW(L"OvelSettingsCmdServer can not find");
    }
}
