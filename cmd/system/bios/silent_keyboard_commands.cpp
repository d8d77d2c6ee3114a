/*
 * Commands through which the engine reads and changes silent mode and the keyboard backlight.
 * Constructors declare description, parameters and results; Run takes the parameters, calls the
 * ovelcmd functions and fills results by index, so SetResult numbers must follow the order of the
 * AddResult calls. The idle commands share the engine's KeyboardBacklightModel: OnIdle sets its
 * timeout and starts the timer whose ticks dim and wake the light, and the others change that
 * timeout.
 */
#include <ovelcmd/system/silent_keyboard_commands.h>

#include <ovelcmd/system/keyboard_backlight.h>
#include <ovelcmd/engine/program_launch.h>
#include <ovelcmd/system/shiftora_mode.h>
#include <ovelcmd/system/silent_mode.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/params.h>

#include <ovelcmd/engine/tirn_interface.h>

#include <hwfeat/HwFeat.h>

#include <windows.h>

namespace {

// Window titles that OnSetBrightnessLevel tries in this order; the second is looked up when the
// first finds no window.
constexpr wchar_t kWindows7SettingsTitle[] = L"_Korvane Settings Hub";
constexpr wchar_t kWindows8SettingsTitle[] = L"Settings";
constexpr UINT kWmSuiteEvent = 0x8B1;
constexpr WPARAM kKeyboardLevelChanged = 0x4B;

}  // namespace

// ---- CmdSilentMode ------------------------------------------------------------------

CmdSilentMode::OnEnable::OnEnable() { SetDesc(L"Enable SilentMode"); }

void CmdSilentMode::OnEnable::Run() { ovelcmd::EnableSilentMode(); }

CmdSilentMode::OnDisable::OnDisable() { SetDesc(L"Disable SilentMode"); }

void CmdSilentMode::OnDisable::Run() { ovelcmd::DisableSilentMode(); }

CmdSilentMode::GetInformation::GetInformation() {
    SetDesc(L"Get SilentMode status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Status : 1. Enable 0. Disable 2. Not Support");
    AddResult("GETTIRNSUPPORT", OVELCMD_TYPE_VALUE, L"Tirn status : 1. Enable 0. Disable 2. Not Support");
    AddResult("GETAUTOSTATUS", OVELCMD_TYPE_VALUE,
              L"Result of Silent Mode Option : 1. Auto Enable 0. Auto Disable(Low?) 2. Not Support");
    AddResult("CURRENTMODE", OVELCMD_TYPE_VALUE, L"Result of CurrentMode");
    AddResult("HASSHIFTORA", OVELCMD_TYPE_VALUE, L"Result: 1. Has Shiftora installed 0. No Shiftora.");
}

// GetSilentModeSupport has to come first: it refreshes the shared words that results 1 and 2 then
// read. Moved below them, it would leave those two showing an earlier refresh.
void CmdSilentMode::GetInformation::Run() {
    SetResult(0, ovelcmd::GetSilentModeSupport());
    SetResult(1, ovelcmd::SilentModeSupported().load());
    SetResult(2, ovelcmd::SilentOption().load());
    SetResult(3, ovelcmd::ReadShiftoraCurrentMode());
    SetResult(4, ovelcmd::IsShiftoraInstalled() ? 1 : 0);
}

CmdSilentMode::onRadioButton::onRadioButton() {
    SetDesc(L"Set Silent Mode Option");
    AddParam("ISAUTO", OVELCMD_TYPE_VALUE, L"Configuration : 1. AutoMode 2. LowMode");
}

// Either choice also switches silent mode on; it does not just store the option. A value other
// than 1, so 2 but also 0, picks the second branch.
void CmdSilentMode::onRadioButton::Run() {
    if (ovelcmd::ParamOr(*this, 0, 0) == 1)
        ovelcmd::SetSilentOptionOne();
    else
        ovelcmd::SetSilentOptionZero();
}

// ---- CmdKeyBoardBacklit -------------------------------------------------------------

CmdKeyBoardBacklit::OnSetBrightnessLevel::OnSetBrightnessLevel() {
    SetDesc(L"Set Keyboard Backlit Level");
    AddParam("LEVEL", OVELCMD_TYPE_VALUE, L"Level");
    AddParam("NOTIFY", OVELCMD_TYPE_VALUE, L"Need to send backlit level change notification to SettingsHub");
}

void CmdKeyBoardBacklit::OnSetBrightnessLevel::Run() {
    // The settings window is told of a level that was stored and applied only.
    if (!ovelcmd::SetKeyboardBacklightLevel(ovelcmd::ParamOr(*this, 0, 0))) return;
    if (ovelcmd::ParamOr(*this, 1, 0) == 0) return;
    HWND settings = ::FindWindowW(nullptr, kWindows7SettingsTitle);
    if (!settings) settings = ::FindWindowW(nullptr, kWindows8SettingsTitle);
    // Posted, so the command does not wait for the window. The message says that the level
    // changed, not to what; the new level is in the registry.
    if (settings) ::PostMessageW(settings, kWmSuiteEvent, kKeyboardLevelChanged, 1);
}

CmdKeyBoardBacklit::onSetIdleLevel::onSetIdleLevel() {
    SetDesc(L"Set the idle off time for Keyboard Backlit");
    AddParam("LEVEL", OVELCMD_TYPE_VALUE, L"Idle Waiting time");
}

// An index outside the idle table is stored too, but gives a timeout of 0 and so no dimming.
void CmdKeyBoardBacklit::onSetIdleLevel::Run() {
    ovelcmd::SetKeyboardBacklightIdle(ovelcmd::EngineKeyboardBacklightModel(), ovelcmd::ParamOr(*this, 0, 0));
}

CmdKeyBoardBacklit::GetInformation::GetInformation() {
    SetDesc(L"Get Configuration of Keyboard Backlit");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Status : 1. Activated 0. Not Activated 2. Not Support");
    AddResult("GETBRIGHTNESSLEVEL", OVELCMD_TYPE_VALUE, L"Current Brightness Level");
    AddResult("GETBRIGHTNESSMAXLEVEL", OVELCMD_TYPE_VALUE, L"Max Brightness");
    AddResult("GETIDLELEVEL", OVELCMD_TYPE_VALUE, L"Idle waiting time");
    AddResult("GETALSEXISTENCE", OVELCMD_TYPE_VALUE, L"ALS Existence 1: exist, 0: not exist");
    AddResult("GETDISABLEDIDLETIMELEVEL", OVELCMD_TYPE_VALUE, L"Saved Idle level value before disable. int value");
    AddResult("GETALSSTATUS", OVELCMD_TYPE_VALUE, L"Status : 1. Activated 0. Not Activated 2. Not Support");
}

// The results mix sources: the status and the last result are asked for now, the level and both
// idle indexes come from the registry, and the maximum level and sensor presence come from shared
// words that InitKeyboardBacklight prepares.
void CmdKeyBoardBacklit::GetInformation::Run() {
    int status = 2;
    if (::GetKeyboardBacklitEnableStatus(&status) == 0) status = 2;
    ovelcmd::KeyboardBacklitStatus() = status;
    SetResult(0, status);
    SetResult(1, ovelcmd::ReadKeyboardBacklightLevel());
    SetResult(2, ovelcmd::KeyboardBacklightLevelCount().load());
    SetResult(3, ovelcmd::ReadKeyboardBacklightIdleIndex());
    SetResult(4, ovelcmd::AlsPresent().load());
    SetResult(5, ovelcmd::ReadPreviousIdleIndex());
    int biosState = 0;
    ovelcmd::TirnInterface* wrapper = ovelcmd::EngineKeyboardBacklightModel().wrapper;
    // A missing wrapper or a return of 0 is reported as 2, whatever the call left in biosState.
    if (!wrapper || wrapper->GetKeyboardBacklightLevel(&biosState) == 0) biosState = 2;
    SetResult(6, biosState);
}

CmdKeyBoardBacklit::GetBrightnessCurrentLevel::GetBrightnessCurrentLevel() {
    SetDesc(L"Get Keyboard Backlit level");
    AddResult("GETBRIGHTNESSLEVEL", OVELCMD_TYPE_VALUE, L"Current Level");
}

void CmdKeyBoardBacklit::GetBrightnessCurrentLevel::Run() { SetResult(0, ovelcmd::ReadKeyboardBacklightLevel()); }

CmdKeyBoardBacklit::OnIdle::OnIdle() { SetDesc(L"Set keyboard backlit on idle. Should only be called once."); }

void CmdKeyBoardBacklit::OnIdle::Run() {
    SetRunFlag(true);  // kept by the engine until it unloads
    ovelcmd::KeyboardBacklightModel& model = ovelcmd::EngineKeyboardBacklightModel();
    // The timeout must be in the model before the timer starts, as the first tick already uses it.
    // It is looked up in the idle table, so InitKeyboardBacklight has to have run.
    model.idleTimeout = ovelcmd::IdleTimeoutFor(model, ovelcmd::ReadKeyboardBacklightIdleIndex());
    StartTimer(ovelcmd::kIdleWatchTickMs);
}

void CmdKeyBoardBacklit::OnIdle::OnTimer() { ovelcmd::OnKeyboardIdleTick(ovelcmd::EngineKeyboardBacklightModel()); }

CmdKeyBoardBacklit::OnIdleDisable::OnIdleDisable() { SetDesc(L"save current idle time level and set level as 0"); }

// Saving comes first, or the index kept for OnIdleEnable would be the 0 just written. With 3
// stored, 3 is put aside and index and timeout become 0. The timer is not stopped; its next tick
// lights a keyboard that was dimmed.
void CmdKeyBoardBacklit::OnIdleDisable::Run() {
    ovelcmd::SavePreviousIdleIndex();
    ovelcmd::SetKeyboardBacklightIdle(ovelcmd::EngineKeyboardBacklightModel(), 0);
}

CmdKeyBoardBacklit::OnIdleEnable::OnIdleEnable() {
    SetDesc(L"enable idle functino(rollback to previous setting)");
    AddResult("GETIDLELEVEL", OVELCMD_TYPE_VALUE, L"get current Idle waiting time");
}

// Undoes OnIdleDisable: a saved 3 becomes the current index again and the timeout returns to
// 180000 ms. The result is the saved index, even if writing it back failed.
void CmdKeyBoardBacklit::OnIdleEnable::Run() {
    const int previous = ovelcmd::ReadPreviousIdleIndex();
    ovelcmd::SetKeyboardBacklightIdle(ovelcmd::EngineKeyboardBacklightModel(), previous);
    SetResult(0, previous);
}
