/*
 * Ties the touch commands to the engine functions that do the work. A constructor sets the
 * description and, for a query, declares result 0, which Run then fills. The switching commands
 * declare no result, so a caller learns their effect from a later status query.
 */
#include <ovelcmd/network/touch.h>

#include <ovelcmd/ovelcmd.h>

using namespace ovelcmd;

namespace {
// Shared by both status queries, so touchpad and touch screen must keep the same numbering.
constexpr wchar_t kStatusText[] = L"Result : 1. Enable 0. Disable 2. Not support";
}  // namespace

CmdTouchScreen::CmdGetStatus::CmdGetStatus() {
    SetDesc(L"Get Status of TouchScreen");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, kStatusText);
}
void CmdTouchScreen::CmdGetStatus::Run() {
    // The digitizer outranks the setting: metric 0x04 gives 2 whatever "TouchGate" holds, 0x01
    // with "TouchGate" 5 gives 0.
    const int status = ReadTouchScreenStatus();
    TouchScreenStatus() = status;
    SetResult(0, status);
}

CmdTouchScreen::CmdOnDisable::CmdOnDisable() { SetDesc(L"Disable TouchScreen"); }
// Written without asking for a digitizer, so the setting changes even where the status is 2.
void CmdTouchScreen::CmdOnDisable::Run() { WriteTouchScreenEnabled(0); }

CmdTouchScreen::CmdOnEnable::CmdOnEnable() { SetDesc(L"Enable TouchScreen"); }
void CmdTouchScreen::CmdOnEnable::Run() { WriteTouchScreenEnabled(1); }

CmdTouchScreen::CmdOnRecover::CmdOnRecover() { SetDesc(L"Recover TouchScreen"); }
// Recovering means switching on; no earlier value is restored.
void CmdTouchScreen::CmdOnRecover::Run() { WriteTouchScreenEnabled(1); }

CmdTouchScreen::CmdSensitivity::CmdSensitivity() { SetDesc(L"For Drelltab Set TouchScreen Sensitivity"); }
// Can block for about 6500 ms: 4500 for the tool, then 2000 for TouchCtl.
void CmdTouchScreen::CmdSensitivity::Run() { SetTouchScreenSensitivity(); }

CmdTouchScreen::CmdAntiNoise::CmdAntiNoise() { SetDesc(L"For Drelltab Set TouchScreen AntiNoise"); }
void CmdTouchScreen::CmdAntiNoise::Run() { SetTouchScreenAntiNoise(); }

CmdTouchpad::OnDisable::OnDisable() { SetDesc(L"Disable Touchpad"); }
void CmdTouchpad::OnDisable::Run() { DisableTouchpad(); }

CmdTouchpad::OnEnable::OnEnable() { SetDesc(L"Enable Touchpad"); }
void CmdTouchpad::OnEnable::Run() { EnableTouchpad(); }

CmdTouchpad::GetStatus::GetStatus() {
    SetDesc(L"Get Touchpad status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, kStatusText);
}
void CmdTouchpad::GetStatus::Run() { SetResult(0, GetTouchpadStatus()); }

CmdTouchpad::GetType::GetType() {
    SetDesc(L"Get Touchpad type");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 0. SMBUS, 1. TIRN,  2. Not support");
}
void CmdTouchpad::GetType::Run() { SetResult(0, GetTouchpadType()); }

CmdTouchpad::SyncLED::SyncLED() { SetDesc(L"Synchronize LED status with touchpad status."); }
void CmdTouchpad::SyncLED::Run() {
    if (GetTouchpadType() != kTouchpadTypePadToggle) return;
    // A status that cannot be told (2) switches nothing.
    const int status = GetTouchpadStatus();
    // Repeats the state already reported, because the switch also tells the BIOS: status 1 sends
    // function 0x30 with 01.
    if (status == kTouchpadOn) EnableTouchpad();
    else if (status == kTouchpadOff) DisableTouchpad();
}
