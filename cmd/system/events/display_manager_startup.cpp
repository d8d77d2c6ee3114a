/*
 * Brings the machine's hardware settings back to their stored or default state when the display
 * manager starts, with one command for Windows 7 and one for Windows 8. Both first adopt the named
 * user and stop if that is refused, then run the same opening steps on the shared display BIOS
 * access, set their results, and branch on the chassis kind. The two restart commands run none of
 * these steps themselves: they set the language and the key hook, then push the matching start-up
 * command with the same user. The steps are noexcept, so code that may throw is caught where it is
 * called and the steps after it still run.
 */
#include <ovelcmd/system/display_manager_startup.h>

#include <ovelcmd/display/display_bios_access.h>
#include <ovelcmd/display/display_commands.h>
#include <ovelcmd/display/dock_sound.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/params.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/system/eco_mode.h>
#include <ovelcmd/system/fast_boot.h>
#include <ovelcmd/system/fast_start.h>
#include <ovelcmd/system/ffsr.h>
#include <ovelcmd/system/keyboard_backlight.h>
#include <ovelcmd/system/keyhook.h>
#include <ovelcmd/system/max_performance.h>
#include <ovelcmd/system/odd_speed.h>
#include <ovelcmd/system/power_mode_table.h>
#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/system/power_scheme_control.h>
#include <ovelcmd/system/power_scheme_values.h>
#include <ovelcmd/engine/program_launch.h>
#include <ovelcmd/system/shiftora_mode.h>
#include <ovelcmd/system/silent_mode.h>
#include <ovelcmd/system/system_events.h>

#include <ovelcmd/engine/suite_window_commands.h>

#include <hwfeat/HwFeat.h>

#include <ovel/module_path.h>
#include <ovel/text.h>
#include <ovel/trace.h>

#include <windows.h>

namespace ovelcmd {

namespace {

using display::DisplayBiosAccess;

constexpr UINT kWmSilentMode = 0x33BF;
// FindWindowW compares the whole title, so the hyphens and spaces are part of the match.
constexpr wchar_t kDisplayManagerWindow[] = L"-Display Manager-";
// A start-up that names a user it may not take runs none of its steps.
constexpr wchar_t kStartupWhat[] = L"[ODM] start-up";

// Carries what RunOpening learned to the results of the two start-up commands.
struct Opening {
    int levels = 8;
    int modelId = 0;
};

// A parameter that cannot be read becomes an empty name, which leaves the decision to
// AdoptNamedUser instead of ending the command with an exception.
std::wstring UserParameter(Command& command) {
    std::string name;
    try {
        command.GetParam(0, name);
    } catch (...) {
        ::OutputDebugStringW(L"[ODM] start-up: the user name parameter could not be read\n");
        return {};
    }
    return ovel::WidenAnsi(name);
}

// Steps common to both Windows versions. The BIOS interface is loaded first because the probe and
// the status query work on the same access object. The backlight is restored only if the probe
// reported a keyboard backlight BIOS.
Opening RunOpening() {
    DisplayBiosAccess& access = display::TheDisplayBiosAccess();
    display::LoadDisplayBiosInterface(access);
    const bool keyboardBios = display::ProbeKeyboardBacklightBios(access) != 0;
    Opening opening;
    // An unread answer counts as "any other answer".
    int answer = 0;
    display::QueryBiosStatusByte(access, answer);
    opening.levels = KeyboardBacklightLevelsFor(answer);
    opening.modelId = GetPcModelNumber();
    if (keyboardBios) RestoreKeyboardBacklight(EngineKeyboardBacklightModel());
    return opening;
}

// Asks for the fast start state and keeps it in the shared FastStartStatus(). The value 2 marks
// fast start as not to be touched: it is stored when the query fails, and the resume command and
// the Windows 8 start-up skip fast start when they find it.
void RefreshFastStartStatus() noexcept {
    int state = 2;
    if (GetFastStartEnableStatus(&state) == 0) {
        FastStartStatus() = 2;
        return;
    }
    FastStartStatus() = state;
    if (state != 2) ApplyFastStartModeAtStart();
}

// States other than 1 and 0 leave the power plan as it is; GetEcoModeState answers 2 where eco
// mode is not supported.
void SwitchEcoModeByState() noexcept {
    PowerPlanModel& model = ThePowerPlanModel();
    const int state = GetEcoModeState(model);
    if (state == 1) SetPowerPlan(model, kPlanEcoMode);
    else if (state == 0) SetPowerPlan(model, kPlanEcoModeRestore);
}

// The resume command reads this same value back and splits it into two decimal digits, so it has
// to stay a number of that form.
void WriteWebcamMicOn() noexcept {
    WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kWebcamMicKey, L"WebcamMicStatus", kUserValueNumber,
                           std::to_wstring(kWebcamMicBothOn), sizeof(DWORD));
}

// The status is set to 0 last and in every case where silent mode is supported, whether or not the
// window exists or answers.
void SwitchSilentModeOff() noexcept {
    if (GetSilentModeSupport() != 1) return;
    ApplySilentMode(0, 0);
    // Not held by a hung or slow window: any process can own one of its title.
    if (HWND window = ::FindWindowW(nullptr, kDisplayManagerWindow))
        SendToWindow(window, kWmSilentMode, 0, 0, L"Silent mode off: the display manager did not answer\n");
    SilentModeStatus() = 0;
}

// Turns delayed execution on only if the setting is 1 and the query succeeded with state 0. A
// failed query changes nothing.
void ApplyDelayedDeviceConfiguration() noexcept {
    if (ReadOvelSettingsDword(L"KorvaneDeviceConfiguration") != 1) return;
    int state = 1;
    if (GetDelayedDeviceExecutionEnableStatus(&state) != 0 && state == 0) SetDelayedDeviceExecutionEnable(1);
}

void StartRotationProgram() noexcept {
    try {
        RunInUserSession(RotationProgramPath(ovel::ModulePath(nullptr)), L"", 0);
    } catch (...) {
        ovel::Trace(L"StartRotationProgram: failed (exception)\n");
    }
}

// ---- Radios (the radio family's calls) -------------------------------------------

void DetectRadioModules() noexcept {
    // The radio calls are null until SetRadioCalls has registered them; until then this and the
    // next helper do nothing.
    if (auto detect = RegisteredRadioCalls().detectModules) detect();
}

void RestoreKeptRadioStates() noexcept {
    if (auto restore = RegisteredRadioCalls().restoreKept) restore();
}

// The mode-switching program's recorded mode, then the radios' BIOS status on.
void ApplyShiftoraStartupModeAndRadios() noexcept {
    ApplyStartupModeRequest(ThePowerModeSchemeTable());
    if (auto turnOn = RegisteredRadioCalls().turnOnRadiosBios) turnOn();
}

// ---- Dock monitor --------------------------------------------------------------------

void StartDockWatch() noexcept {
    // The display:: prefix is needed: without it the name would find this wrapper and call itself
    // without end. The catch matters because an exception leaving a noexcept function ends the
    // process.
    try {
        display::StartDockWatch();
    } catch (...) {
        ::OutputDebugStringW(L"[ODM] The dock monitor could not be started");
    }
}

// Start-up steps of the portable models on Windows 7. A slate passes false, which leaves out only
// the optical drive speed.
void RunNotebookStartup(bool notebook) noexcept {
    DisplayBiosAccess& access = display::TheDisplayBiosAccess();
    // The status call needs the loaded BIOS library, so it is skipped when there is no module.
    if (access.module) {
        unsigned char radios[5] = {0x01, 0x01, 0x01, 0x02, 0x02};
        display::CallDeviceStatusFunction(access, radios);
    }
    if (notebook) ApplyOddSpeed(1);
    DetectRadioModules();
    ReapplyStoredDisplayColorMode();
    ApplyDelayedDeviceConfiguration();
    SwitchSilentModeOff();
    // With Shiftora installed its recorded mode decides and the eco plan is not set here;
    // otherwise eco mode comes back if it is supported and its registry value is 1.
    if (IsShiftoraInstalled() == 1) {
        ApplyShiftoraStartupModeAndRadios();
    } else {
        PowerPlanModel& model = ThePowerPlanModel();
        if (IsEcoModeSupported(model) == 1 && ReadEcoModeRegistry() == 1) SetPowerPlan(model, kPlanEcoMode);
    }
    RefreshFastStartStatus();
    // Comes after the Shiftora branch, which may turn the radios' BIOS status on, so that the kept
    // states are applied last.
    RestoreKeptRadioStates();
    if (GetFfsrStatus(FfsrTirnInterface()) != 0)
        if (TirnInterface* fastOn = FastOnWrapper()) fastOn->SetFastOnState(1);
    WriteWebcamMicOn();
}

// Picks the steps by chassis kind; an unknown kind runs none. Callers set their results before
// this, so the results do not depend on these steps.
void RunStartupWindows7() noexcept {
    switch (ChassisKind()) {
        case kChassisDesktop:
            RefreshFastStartStatus();
            SwitchEcoModeByState();
            return;
        case kChassisAllInOne:
            RefreshFastStartStatus();
            display::InitDeviceStatusBios(display::TheDisplayBiosAccess());
            DetectRadioModules();
            // A failure here is only traced: the colour mode and the radio states below are still
            // restored.
            try {
                display::DisplayControlChanger();
            } catch (...) {
                ::OutputDebugStringW(L"[ODM] The display changer could not be created");
            }
            ReapplyStoredDisplayColorMode();
            RestoreKeptRadioStates();
            return;
        case kChassisSlate:
            StartRotationProgram();
            RunNotebookStartup(false);
            return;
        case kChassisNotebook:
            RunNotebookStartup(true);
            return;
        default:
            return;
    }
}

// The Windows 8 counterpart, with fewer steps. Fast start is enabled here only while the shared
// status is not 2.
void RunStartupWindows8() noexcept {
    const int kind = ChassisKind();
    switch (kind) {
        case kChassisNotebook:
        case kChassisSlate:
            display::ConfigureBiosFeatureFlags(display::TheDisplayBiosAccess());
            if (kind == kChassisNotebook) ApplyOddSpeed(1);
            ReapplyStoredDisplayColorMode();
            if (FastStartStatus().load() != 2) SetFastStartEnable(1);
            WriteWebcamMicOn();
            // The stored wish for maximum performance is honoured only on mains power. Any answer
            // of IsOnAcPower other than 1 counts as battery and switches it off.
            if (MaxPerformanceStatus().load() != 2 && ReadMaxPerformance() == 1) {
                if (IsOnAcPower() == 1) EnableMaxPerformance();
                else DisableMaxPerformance();
            }
            if (kind == kChassisSlate) StartDockWatch();
            return;
        case kChassisDesktop:
            SwitchEcoModeByState();
            return;
        case kChassisAllInOne:
            if (FastStartStatus().load() != 2) SetFastStartEnable(1);
            try {
                display::DisplayControlChanger();
            } catch (...) {
                ::OutputDebugStringW(L"[ODM] The display changer could not be created");
            }
            ReapplyStoredDisplayColorMode();
            return;
        default:
            return;
    }
}

// The restart: user, language, key hook, then a fresh start-up command with
// the same user, pushed on this thread.
void RunRestart(Command& command, const wchar_t* startupCommand) noexcept {
    const std::wstring user = UserParameter(command);
    if (!AdoptNamedUser(user, kStartupWhat)) return;
    const std::wstring language = ovelcmd::AnsiTextParam(command, 1);
    // If the language or the key hook fails, the start-up command below is still pushed.
    try {
        SetUiLanguageId(StartupLanguageId(language));
        KeyHookWnd::Instance().Start(OsVersionCode(), GetPcModelNumber(), IsImeConfigureModel());
    } catch (...) {
        ::OutputDebugStringW(L"[ODM] Restart: the language or the key hook could not be set");
    }
    const OVELCMD_HANDLE startup = OVELCMD_GetCommand(startupCommand);
    // A handle of 0 means there is no command of that name, and the restart ends here.
    if (startup == 0) return;
    // Parameter 0 is the start-up command's user name; its Run adopts that user again.
    OVELCMD_SetParamString(startup, 0, user.c_str());
    OVELCMD_PushCommand(startup, 1);
}

}  // namespace

// An answer of 5 means 4 levels; anything else, including the 0 of an unread answer, means 8.
int KeyboardBacklightLevelsFor(int answerByte) noexcept { return answerByte == 5 ? 4 : 8; }

// Replaces three language ids and passes every other one through: "0814" becomes "0414", "0409"
// stays. The comparison is exact, so letters must be in upper case to match.
std::wstring StartupLanguageId(const std::wstring& reported) {
    if (reported == L"0404") return L"0C04";
    if (reported == L"0814") return L"0414";
    if (reported == L"081D") return L"041D";
    return reported;
}

// Looks for the program one folder above the host program: for "C:\Suite\Bin\host.exe" the last
// backslash is at 12 and the one before at 8, so the first 9 characters, "C:\Suite\", are kept.
// With fewer than two backslashes the bare program name is returned.
std::wstring RotationProgramPath(const std::wstring& hostProgramPath) {
    const std::size_t last = hostProgramPath.find_last_of(L'\\');
    // A position of 0 must stop here too, because last - 1 would wrap around and search the whole
    // string again.
    if (last == std::wstring::npos || last == 0) return kRotationProgram;
    const std::size_t parent = hostProgramPath.find_last_of(L'\\', last - 1);
    if (parent == std::wstring::npos) return kRotationProgram;
    return hostProgramPath.substr(0, parent + 1) + kRotationProgram;
}

}  // namespace ovelcmd

using namespace ovelcmd;

// The order of the AddResult calls fixes the indexes that Run passes to SetResult.
CmdDisplayManager::CmdInitODM::CmdInitODM() {
    SetDesc(L"ODM intialize function. ODM must call this command on InitDialog");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
    AddResult("IS_STARTER", OVELCMD_TYPE_VALUE, L"Result : windows 7 Starter 1, Not :0");
    AddResult("MODELNAME", OVELCMD_TYPE_VALUE, L"Result : Model name");
    AddResult("MAXKBDLEVEL", OVELCMD_TYPE_VALUE, L"Result : Return Kbd Max level");
}

void CmdDisplayManager::CmdInitODM::Run() {
    // A refused user leaves the results unset and the hardware untouched.
    if (!AdoptNamedUser(UserParameter(*this), kStartupWhat)) return;
    const Opening opening = RunOpening();
    SetResult(0, IsStarterEdition() ? 1 : 0);
    SetResult(1, opening.modelId);
    SetResult(2, opening.levels);
    RunStartupWindows7();
}

// There is no IS_STARTER result here, so the model is result 0 and the level count result 1, one
// lower than in the Windows 7 command.
CmdDisplayManager::CmdInitODMforWin8::CmdInitODMforWin8() {
    SetDesc(L"ODM intialize function for win8 only. ODM must call this command on InitDialog");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
    AddResult("MODELNAME", OVELCMD_TYPE_VALUE, L"Result : Model name");
    AddResult("MAXKBDLEVEL", OVELCMD_TYPE_VALUE, L"Result : Return Kbd Max level");
}

void CmdDisplayManager::CmdInitODMforWin8::Run() {
    if (!AdoptNamedUser(UserParameter(*this), kStartupWhat)) return;
    const Opening opening = RunOpening();
    SetResult(0, opening.modelId);
    SetResult(1, opening.levels);
    RunStartupWindows8();
}

CmdDisplayManager::CmdRestartInitODM::CmdRestartInitODM() {
    SetDesc(L"ODM command server intialize function. ODM must call this command server restart");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
    AddParam("LANGID", OVELCMD_TYPE_STRING, L"LANGID");
}

// The text has to equal the name under which the start-up command can be fetched, or RunRestart
// finds no handle and pushes nothing.
void CmdDisplayManager::CmdRestartInitODM::Run() { RunRestart(*this, L"CmdDisplayManager::CmdInitODM"); }

CmdDisplayManager::CmdRestartInitODMforWin8::CmdRestartInitODMforWin8() {
    SetDesc(L"ODM command server intialize function for win8 only. ODM must call this command server restart");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
    AddParam("LANGID", OVELCMD_TYPE_STRING, L"LANGID");
}

void CmdDisplayManager::CmdRestartInitODMforWin8::Run() { RunRestart(*this, L"CmdDisplayManager::CmdInitODMforWin8"); }
