/*
 * Answers the engine's commands for the panel: brightness level, ambient light sensor (ALS),
 * backlight and presence of the Vardex display. Each command declares its parameters and results
 * in its constructor and does its work in Run, mostly through the brightness back ends or the
 * BIOS. The level goes through ReadLevel and WriteLevel, which choose between the power setting
 * and the LCD functions by Windows version. The sensor commands share alsStatus in the brightness
 * module's state: GetALSStatus refreshes it, and the AC and DC commands act on the value last
 * stored there.
 */
#include <ovelcmd/display/panel_commands.h>

#include <ovelcmd/display/brightness.h>
#include <ovelcmd/display/display_bios_access.h>
#include <ovelcmd/display/vardex_display.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/params.h>

#include <hwfeat/HwFeat.h>

#include <ovel/awaited_program.h>

#include <windows.h>

namespace {

using namespace ovelcmd::display;

constexpr int kFnBacklightStatus = 0x2D;
constexpr int kFnBacklightSet = 0x2E;
constexpr int kOsWindows8 = 9;

// On Windows 8 the level is the power setting of the source in use now, AC or battery; elsewhere
// it comes from GetLcdBrightnessLevel. WriteLevel must make the same choice, or a level written
// would not be the one read back.
int ReadLevel() {
    if (ovelcmd::OsVersionCode() == kOsWindows8) return ReadBrightnessPowerSetting(OnAcPower());
    return GetLcdBrightnessLevel();
}

int WriteLevel(int level) {
    if (ovelcmd::OsVersionCode() == kOsWindows8) return WriteBrightnessPowerSetting(level, OnAcPower());
    return SetLcdBrightnessLevel(level);
}

// The Windows 7 settings window hears of the change; a window that does not
// answer is not waited for.
void NotifySettingsHub(bool pause) {
    HWND window = ::FindWindowW(nullptr, kSettingsHubTitle);
    if (!window) return;
    // Reached only when the window exists, so without it a set command loses no time here.
    if (pause) ::Sleep(100);
    DWORD_PTR answer = 0;
    const ovel::AwaitingProgram awaiting(window);
    ::SendMessageTimeoutW(window, kWmBrightnessChanged, 0, 0, SMTO_ABORTIFHUNG, kBrightnessNoticeTimeoutMs, &answer);
}

// alsStatus 0 means the sensor exists but is off, so it is switched on before the setting is
// written; at 1 it is on already and at 2 there is none. Any status but 1 writes 0 for this power
// source only and leaves the sensor and alsStatus as they are.
void SetAlsFor(bool ac, int status) {
    BrightnessModuleState& state = TheBrightnessModule();
    if (status == 1) {
        if (state.alsStatus == 0) {
            ::SetAmbientLightSensorEnable(1);
            state.alsStatus = 1;
        }
        WriteAlsPowerSetting(ac, 1);
    } else {
        WriteAlsPowerSetting(ac, 0);
    }
}

}  // namespace

// ---- CmdLCDBrightness ------------------------------------------------------------------

CmdLCDBrightness::GetStatus::GetStatus() {
    SetDesc(L"Check the supporting status of LCD Brightness control");
    AddResult("GETLEVEL", OVELCMD_TYPE_VALUE, L"Level.");
}
// The result is the availability flag, not a level, although it is declared as GETLEVEL.
void CmdLCDBrightness::GetStatus::Run() { SetResult(0, TheBrightnessModule().lcdBrightnessAvailable); }

CmdLCDBrightness::GetALSStatus::GetALSStatus() {
    SetDesc(L"Get ALS status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Activated 0. Not Activated 2. Not exist");
}
void CmdLCDBrightness::GetALSStatus::Run() {
    BrightnessModuleState& state = TheBrightnessModule();
    int status = 2;
    // A failed query is stored as 2, the same as no sensor; that keeps the AC and DC queries from
    // reading the power setting and SetAlsFor from switching the sensor.
    state.alsStatus = ::GetAmbientLightSensorEnableStatus(&status) == 1 ? status : 2;
    SetResult(0, state.alsStatus);
}

CmdLCDBrightness::GetALSACStatus::GetALSACStatus() {
    SetDesc(L"Check if ALS is enabled on AC.");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Enable 0. Disable");
}
void CmdLCDBrightness::GetALSACStatus::Run() {
    // With alsStatus 2 nothing is read and the answer is the value the state already holds.
    if (TheBrightnessModule().alsStatus != 2) ReadAlsPowerSetting();
    SetResult(0, TheBrightnessModule().alsPowerSettingAc);
}

CmdLCDBrightness::GetALSDCStatus::GetALSDCStatus() {
    SetDesc(L"Check if ALS is enabled on DC.");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Enable 0. Disable");
}
void CmdLCDBrightness::GetALSDCStatus::Run() {
    if (TheBrightnessModule().alsStatus != 2) ReadAlsPowerSetting();
    SetResult(0, TheBrightnessModule().alsPowerSettingDc);
}

CmdLCDBrightness::SetALS::SetALS() {
    SetDesc(L"Set ALS Sensor enable/disable");
    AddParam("SETSTATUS", OVELCMD_TYPE_VALUE, L"Configuration");
}
void CmdLCDBrightness::SetALS::Run() { ::SetAmbientLightSensorEnable(ovelcmd::ParamOr(*this, 0, 0)); }

CmdLCDBrightness::SetALSACStatus::SetALSACStatus() {
    SetDesc(L"Set ALS status of AC mode");
    AddParam("SETSTATUS", OVELCMD_TYPE_VALUE, L"status");
}
void CmdLCDBrightness::SetALSACStatus::Run() { SetAlsFor(true, ovelcmd::ParamOr(*this, 0, 0)); }

CmdLCDBrightness::SetALSDCStatus::SetALSDCStatus() {
    SetDesc(L"Set ALS status of DC mode");
    AddParam("SETSTATUS", OVELCMD_TYPE_VALUE, L"status");
}
void CmdLCDBrightness::SetALSDCStatus::Run() { SetAlsFor(false, ovelcmd::ParamOr(*this, 0, 0)); }

CmdLCDBrightness::GetBrightnessLevel::GetBrightnessLevel() {
    SetDesc(L"Get LCD Brightness Level");
    AddResult("GETLEVEL", OVELCMD_TYPE_VALUE, L"Level");
}
void CmdLCDBrightness::GetBrightnessLevel::Run() { SetResult(0, ReadLevel()); }

CmdLCDBrightness::SetBrightnessLevel::SetBrightnessLevel() {
    SetDesc(L"Set LCD Brightness Level");
    AddParam("SETLEVEL", OVELCMD_TYPE_VALUE, L"Level");
}
void CmdLCDBrightness::SetBrightnessLevel::Run() { WriteLevel(ovelcmd::ParamOr(*this, 0, 0)); }

CmdLCDBrightness::GetBrightnessSupportMode::GetBrightnessSupportMode() {
    SetDesc(L"Get LCD Brightness support mode.");
    AddResult("BRIGHTNESSMODE", OVELCMD_TYPE_VALUE, L"Brightness mode: 0:WMI 1:TIRN 2:NOT SUPPORT");
}
void CmdLCDBrightness::GetBrightnessSupportMode::Run() {
    const BrightnessModuleState& state = TheBrightnessModule();
    // WMI wins when both are available: WMI 1 and BIOS 1 give 0, WMI 0 and BIOS 1 give 1, and 0
    // for both gives 2.
    SetResult(0, state.wmiBrightnessAvailable == 1 ? 0 : state.biosBrightnessAvailable == 1 ? 1 : 2);
}

CmdLCDBrightness::CmdSetLCDBrightness::CmdSetLCDBrightness() {
    SetDesc(L"LCD Brightness Setting Command (WMI based)");
    AddParam("LEVEL", OVELCMD_TYPE_VALUE, L"Level");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : Success - true, Fail - false");
}
void CmdLCDBrightness::CmdSetLCDBrightness::Run() {
    // Only a return of exactly 1 counts as success; the settings window is notified in either
    // case.
    SetResult(0, WriteLevel(ovelcmd::ParamOr(*this, 0, 0)) == 1 ? 1 : 0);
    NotifySettingsHub(true);
}

CmdLCDBrightness::CmdGetLCDBrightness::CmdGetLCDBrightness() {
    SetDesc(L"LCD Brightness Setting Command (WMI based)");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : Current Brightness Level");
}
void CmdLCDBrightness::CmdGetLCDBrightness::Run() {
    SetResult(0, ReadLevel());
    // Reading sends the window the same notice as setting, but without the pause.
    NotifySettingsHub(false);
}

// ---- CmdLCDBacklitOnOff ----------------------------------------------------------------

CmdLCDBacklitOnOff::OnEnable::OnEnable() { SetDesc(L"Turn On LCD Backlit"); }
void CmdLCDBacklitOnOff::OnEnable::Run() {
    // A variable and not a literal, because the call also hands its answer back through this
    // argument, as GetStatus below relies on.
    int value = 1;
    CallBiosByteFunction(TheDisplayBiosAccess(), value, kFnBacklightSet);
}

CmdLCDBacklitOnOff::OnDisable::OnDisable() { SetDesc(L"Turn Off LCD Backlit"); }
void CmdLCDBacklitOnOff::OnDisable::Run() {
    int value = 0;
    CallBiosByteFunction(TheDisplayBiosAccess(), value, kFnBacklightSet);
}

CmdLCDBacklitOnOff::GetStatus::GetStatus() {
    SetDesc(L"Get LCD Backlit Status with TIRN function");
    AddResult("GETLCDBACKLITSTATUS", OVELCMD_TYPE_VALUE, L"LCD Bakclit status : 1. Enable 0. Disable");
}
void CmdLCDBacklitOnOff::GetStatus::Run() {
    int value = 0;
    // 2 is a third answer besides the declared 1 and 0: the BIOS call failed and the status is
    // unknown.
    SetResult(0, CallBiosByteFunction(TheDisplayBiosAccess(), value, kFnBacklightStatus) == 1 ? value : 2);
}

// ---- CmdVardexDisplay ------------------------------------------------------------------

CmdVardexDisplay::GetStatus::GetStatus() {
    SetDesc(L"Get status of Vardex display.");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Status 1.Exist 2.Not exist");
}
void CmdVardexDisplay::GetStatus::Run() { SetResult(0, ovelcmd::VardexDisplayPresent().load()); }
