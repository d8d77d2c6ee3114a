/*
 * Starts, stops and queries the one key-hook window and lays out the results of the commands that
 * carry key events. The window sets the results of the keyboard and HID carriers by index before
 * it pushes them, so the order of the AddResult calls must match the arrays built in the window
 * code.
 */
#include <ovelcmd/system/keyhook.h>

#include <ovelcmd/engine/environment.h>
#include <ovelcmd/ovelcmd.h>

CmdKeyhook::CmdStart::CmdStart() { SetDesc(L"Start Keyhook"); }

void CmdKeyhook::CmdStart::Run() {
    // The three values are read afresh on each run, and Start records them even when the hook is
    // already running.
    ovelcmd::KeyHookWnd::Instance().Start(ovelcmd::OsVersionCode(), ovelcmd::GetPcModelNumber(),
                                          ovelcmd::IsImeConfigureModel());
}

CmdKeyhook::CmdStop::CmdStop() { SetDesc(L"Stop Keyhook"); }

void CmdKeyhook::CmdStop::Run() { ovelcmd::KeyHookWnd::Instance().Stop(); }

CmdKeyhook::CmdIsRunning::CmdIsRunning() {
    SetDesc(L"Check Keyhook is running");
    AddResult("ISRUNNING", OVELCMD_TYPE_VALUE, L"Running 1, Stop 0");
}

void CmdKeyhook::CmdIsRunning::Run() { SetResult(0, ovelcmd::KeyHookWnd::Instance().IsRunning() ? 1 : 0); }

// PushKeyEvent writes four results by index: 0 MESSAGE, 1 MAPCODE, 2 VKSHIFT, 3 VKMENU.
CmdKeyhook::CmdGetInput::CmdGetInput() {
    SetDesc(L"Get Keyhook scan code information");
    AddResult("MESSAGE", OVELCMD_TYPE_VALUE, L"");
    AddResult("MAPCODE", OVELCMD_TYPE_VALUE, L"");
    AddResult("VKSHIFT", OVELCMD_TYPE_VALUE, L"");
    AddResult("VKMENU", OVELCMD_TYPE_VALUE, L"");
}

CmdKeyhook::CmdGetNotify::CmdGetNotify() {
    SetDesc(L"Get Keyhook wnd Message Info (only works with MSG_KEYBOARD_LUNCHER || MSG_DISPLAY_TOGGLE_REQUEST || "
            L"MSG_ACCPET_HOTKEY_MSG || MSG_DENY_HOTKEY_MSG ||WM_MODECHANGE_NOTIFY to '-Display Manager-')");
    AddResult("MESSAGE", OVELCMD_TYPE_VALUE, L"");
    AddResult("WPARAM", OVELCMD_TYPE_VALUE, L"");
    AddResult("LPARAM", OVELCMD_TYPE_VALUE, L"");
}

CmdKeyhook::CmdGetHIDInput::CmdGetHIDInput() {
    SetDesc(L"Get USB Keyhook scan code information");
    AddResult("MESSAGE", OVELCMD_TYPE_VALUE, L"");
    AddResult("MAPCODE", OVELCMD_TYPE_VALUE, L"");
    AddResult("USAGEPAGE", OVELCMD_TYPE_VALUE, L"");
    AddResult("USAGEID", OVELCMD_TYPE_VALUE, L"");
}
