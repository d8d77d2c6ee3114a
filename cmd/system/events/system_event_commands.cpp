/*
 * Reacts to power and session events: it tells the display manager BIOS when the session is left
 * or returned to, and restores device states after a resume. Suspend, shutdown query, log-off,
 * session change and resume first load the shared display BIOS access, on which the later calls
 * rely. Resume does part of its work at once and the rest on a timer, where the OS version code
 * selects the tick: 8 runs a single tick, 9 a sequence counted by step_. Radio and touchpad work
 * goes through call tables registered by their setters; an entry that is not set is skipped or
 * answered with a default.
 */
#include <ovelcmd/system/system_events.h>

#include <ovel/unique_handle.h>

#include <ovelcmd/display/audio_control.h>
#include <ovelcmd/display/colour.h>
#include <ovelcmd/display/display_bios_access.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/system/eco_mode.h>
#include <ovelcmd/system/fast_boot.h>
#include <ovelcmd/system/fast_start.h>
#include <ovelcmd/system/ffsr.h>
#include <ovelcmd/system/hotkey_toggles.h>
#include <ovelcmd/system/max_performance.h>
#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/system/power_scheme_values.h>
#include <ovelcmd/engine/program_launch.h>

#include <hwfeat/HwFeat.h>

#include <shellapi.h>
#include <windows.h>

#include <cwchar>

namespace ovelcmd {

namespace {

using display::DisplayBiosAccess;
using display::TheDisplayBiosAccess;

// Bits of the byte returned by ReadFastStartState. On Windows 7 the first one must be set before
// the resume tick does anything.
constexpr unsigned char kFastStartRequested = 0x10;
constexpr unsigned char kHibernateOnLowBattery = 0x02;

bool IsNotebookOrSlate() noexcept {
    const int kind = ChassisKind();
    return kind == kChassisNotebook || kind == kChassisSlate;
}

// Loads the interface on each call, so an event handler need not rely on an earlier event having
// done it.
DisplayBiosAccess& LoadedDisplayBios() noexcept {
    DisplayBiosAccess& access = TheDisplayBiosAccess();
    display::LoadDisplayBiosInterface(access);
    return access;
}

// Sends both requests in the given order, and nothing at all unless the access object reports a
// display manager (1).
void SendDisplayManagerPair(int first, int second) noexcept {
    DisplayBiosAccess& access = TheDisplayBiosAccess();
    if (access.displayManager != 1) return;
    for (int request : {first, second}) {
        int value = request;
        display::CallBiosByteFunction(access, value, kDisplayManagerEventFunction);
    }
}

void SendMuteStateToLed(DisplayBiosAccess& access) noexcept {
    display::SetMuteLedBios(access, IsDefaultOutputMuted() ? 1 : 0);
}

// The stored number holds two states as decimal digits: 12 is sent as the bytes 1 and 2. A missing
// or non-numeric value is read as 0 and sent as 0 and 0.
void SendStoredWebcamMicState(DisplayBiosAccess& access) noexcept {
    const std::wstring text = ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kWebcamMicKey, L"WebcamMicStatus", kUserValueNumber);
    const int stored = static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
    unsigned char bytes[2] = {static_cast<unsigned char>(stored / 10 % 10), static_cast<unsigned char>(stored % 10)};
    if (display::SetWebMicStatus(access, bytes) != 1)
        ::OutputDebugStringW(L"[ODM] Resume: the webcam and microphone state was not sent");
}

// On battery with at most 7 % left and the BIOS asking for it (flag bit 1).
void HibernateWhenBatteryCritical(unsigned char flags) noexcept {
    // All three conditions must hold; the chassis and flag tests come first, so the battery is not
    // queried when they already rule hibernation out.
    if (!IsNotebookOrSlate() || !(flags & kHibernateOnLowBattery)) return;
    if (IsBatteryCritical() == 1) HibernateNow();
}

// A shared status of 2 means fast start must be left alone.
void ApplyFastStartTirnCall() noexcept {
    if (FastStartStatus().load() != 2) SetFastStartEnable(1);
}

// ---- Radios ---------------------------------------------------------------------------

RadioCalls g_radio_calls;

void ApplySystemRadioStateToLed() noexcept {
    ::OutputDebugStringW(L"[Settings] airplane led");
    if (g_radio_calls.readSystemRadioState) g_radio_calls.readSystemRadioState();
}

// ---- Touchpad ------------------------------------------------------------------------

constexpr int kTouchpadTypeNone = 2;
// The defaults for unregistered calls. A type of 2 also keeps the resume command from switching
// the touchpad, since it does so only for type 0.
constexpr int kTouchpadStatusUnknown = 2;

// A local static is built on first use, so the table exists even if a registration runs during
// another file's static initialisation.
TouchpadCalls& RegisteredTouchpadCalls() noexcept {
    static TouchpadCalls calls;
    return calls;
}

// Only a status of 1 switches the touchpad on; every other answer, unknown included, switches it
// off.
void ApplyStoredTouchpadState() noexcept {
    if (TouchpadStatus() == 1) SwitchTouchpadOn();
    else SwitchTouchpadOff();
}

}  // namespace

// The colour library is initialised first because its intelColorSupport field is read below. With
// a value of 1 there the stored mode is read but not applied.
void ReapplyStoredDisplayColorMode() noexcept {
    display::InitColorLibrary();
    const int mode = display::ReadDisplayColorModeNo10();
    if (display::TheColourLibrary().intelColorSupport != 1) display::ApplyDisplayColorMode(mode);
}

// The leave requests are the return requests with the top bit set: 0x03 and 0x02 become 0x83 and
// 0x82.
void SendDisplayManagerLeave() noexcept { SendDisplayManagerPair(0x83, 0x82); }
void SendDisplayManagerReturn() noexcept { SendDisplayManagerPair(0x03, 0x02); }

// If the audio state cannot be read, muted keeps its false and the LED is sent 0.
bool IsDefaultOutputMuted() noexcept {
    display::SoundControlState& state = display::TheSoundControlState();
    display::EnsureAudioControl(state);
    bool muted = false;
    display::IsAudioMuted(state, muted);
    return muted;
}

// Copies the whole table, so a later registration replaces every entry, including those it leaves
// null.
void SetTouchpadCalls(const TouchpadCalls& calls) noexcept { RegisteredTouchpadCalls() = calls; }

void SetRadioCalls(const RadioCalls& calls) noexcept { g_radio_calls = calls; }
const RadioCalls& RegisteredRadioCalls() noexcept { return g_radio_calls; }

int TouchpadType() noexcept {
    const TouchpadCalls& calls = RegisteredTouchpadCalls();
    return calls.type ? calls.type() : kTouchpadTypeNone;
}

int TouchpadStatus() noexcept {
    const TouchpadCalls& calls = RegisteredTouchpadCalls();
    return calls.status ? calls.status() : kTouchpadStatusUnknown;
}

void SwitchTouchpadOn() noexcept {
    if (const auto enable = RegisteredTouchpadCalls().enable) enable();
}

void SwitchTouchpadOff() noexcept {
    if (const auto disable = RegisteredTouchpadCalls().disable) disable();
}

}  // namespace ovelcmd

using namespace ovelcmd;

// ---- Suspend, shutdown query, log-off, session change -------------------------------

CmdSystemEventHander::CmdOnSuspend::CmdOnSuspend() {
    SetDesc(L"Command list for suspend event, UI must call this commands on Event Handler");
}

// With version code 9 only the interface is loaded and no request is sent.
void CmdSystemEventHander::CmdOnSuspend::Run() {
    LoadedDisplayBios();
    if (OsVersionCode() == 9) return;
    SendDisplayManagerLeave();
}

CmdSystemEventHander::CmdOnQueryEndSession::CmdOnQueryEndSession() {
    SetDesc(L"Command list for System Shutdown event, UI must call this commands on Event Handler");
}

void CmdSystemEventHander::CmdOnQueryEndSession::Run() {
    LoadedDisplayBios();
    if (OsVersionCode() == 9) return;
    SendDisplayManagerLeave();
    // The turbo library is optional: both its availability and the function pointer are tested
    // before the call.
    TurboModeLibrary& turbo = TheTurboModeLibrary();
    if (turbo.availability != 0 && turbo.DllSwitchToMode) turbo.DllSwitchToMode(1);
}

CmdSystemEventHander::CmdOnLogOff::CmdOnLogOff() {
    SetDesc(L"Command list for System LogOff event, UI must call this commands on Event Handler");
}

void CmdSystemEventHander::CmdOnLogOff::Run() { LoadedDisplayBios(); }

CmdSystemEventHander::CmdOnSessionChange::CmdOnSessionChange() {
    SetDesc(L"Command list for Session change event, UI must call this commands on Event Handler");
    AddParam("ONOFF", OVELCMD_TYPE_VALUE, L"Logon  \uC2DC 1, Logoff\uC2DC 0");
}

// Non-zero means the user is back and sends the return pair; 0 sends the leave pair. Version code
// 9 sends neither.
void CmdSystemEventHander::CmdOnSessionChange::Run() {
    LoadedDisplayBios();
    int on = 0;
    GetParam(0, on);
    if (OsVersionCode() == 9) return;
    if (on != 0) SendDisplayManagerReturn();
    else SendDisplayManagerLeave();
}

// ---- Power-setting change -------------------------------------------------------------

CmdSystemEventHander::CmdOnPowerChange::CmdOnPowerChange() {
    SetDesc(L"Command list for PowerSettingChange event, UI must call this commands on Event Handler");
    AddParam("POWERSETTINGINFO", OVELCMD_TYPE_VALUE, L"monitor power data of the setting change, non-zero: on");
}

void CmdSystemEventHander::CmdOnPowerChange::Run() {
    int monitorOn = 0;
    GetParam(0, monitorOn);
    // Turning the monitor off needs no action; the colour mode is applied again when it comes back
    // on.
    if (monitorOn != 0) ReapplyStoredDisplayColorMode();
}

// ---- Log-off and restart ----------------------------------------------------------------

CmdSystemEventHander::SystemLogOff::SystemLogOff() { SetDesc(L"Try Log off"); }

void CmdSystemEventHander::SystemLogOff::Run() { LogOffNow(); }

CmdSystemEventHander::SystemReboot::SystemReboot() { SetDesc(L"Try System Reboot"); }

// Starts the system's shutdown program hidden, with a restart (-r) and no delay (-t 00). Success
// here only means that the program was launched.
void CmdSystemEventHander::SystemReboot::Run() {
    const std::wstring program = SystemToolPath(L"shutdown.exe");
    SHELLEXECUTEINFOW info = {};
    // ShellExecuteExW checks this size and fails without it.
    info.cbSize = sizeof info;
    // No error box: the command's thread would wait for an answer.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = L"-r -t 00";
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) {
        ::OutputDebugStringW((L"Restart not started: " + program + L" could not be run\n").c_str());
        return;
    }
    // SEE_MASK_NOCLOSEPROCESS makes the process handle ours to close, which this object does on
    // return.
    ovel::UniqueHandle process(info.hProcess);  // not waited for
}

// ---- Resume -------------------------------------------------------------------------------

CmdSystemEventHander::CmdOnResume::CmdOnResume() {
    SetDesc(L"Command list for Resume event, UI must call this commands on Event Handler");
}

// Splits the restoring by chassis and version. Each branch that starts the timer also sets the run
// flag, and the final tick clears it. A branch without a timer is finished when Run returns.
void CmdSystemEventHander::CmdOnResume::Run() {
    DisplayBiosAccess& access = LoadedDisplayBios();
    const int os = OsVersionCode();
    switch (ChassisKind()) {
        case kChassisNotebook:
        case kChassisSlate:
            if (os == 9) {
                // step_ is set before the timer starts, so the first tick finds the right step.
                step_ = 0;
                StartTimer(kResumeFirstTickMs);
                SetRunFlag(true);
                if (TouchpadType() == 0) ApplyStoredTouchpadState();
                return;
            }
            // The same restoring that version 9 spreads over timer steps is done here at once;
            // only fast start and the battery check wait for the tick.
            display::ProbeKeyboardBacklightBios(access);
            SendMuteStateToLed(access);
            SendDisplayManagerReturn();
            SendStoredWebcamMicState(access);
            if (GetFfsrStatus(FfsrTirnInterface()) != 0)
                if (TirnInterface* fastOn = FastOnWrapper()) fastOn->SetFastOnState(1);
            StartTimer(kResumeWin7TickMs);
            SetRunFlag(true);
            return;
        case kChassisDesktop: {
            PowerPlanModel& model = ThePowerPlanModel();
            // 2 (not supported) leaves the power plan alone.
            const int eco = GetEcoModeState(model);
            if (eco == 1) {
                if (os == 9) EcoModeOnWin8(model);
                else EcoModeOnWin7(model);
            } else if (eco == 0) {
                if (os == 9) EcoModeRestoreWin8(model);
                else EcoModeRestoreWin7(model);
            }
            // On a desktop only version 8 has work left for the timer.
            if (os == 8) {
                StartTimer(kResumeWin7TickMs);
                SetRunFlag(true);
            }
            return;
        }
        case kChassisAllInOne:
            if (os == 8) {
                StartTimer(kResumeWin7TickMs);
                SetRunFlag(true);
            } else if (os == 9) {
                // Starting at step 5 skips the notebook steps: the first tick handles fast start,
                // the second finds step 6 and ends the command.
                step_ = 5;
                StartTimer(kResumeFirstTickMs);
                SetRunFlag(true);
            }
            return;
        default:
            return;
    }
}

// An unexpected version code ends the command at the first tick, so the timer does not keep
// firing.
void CmdSystemEventHander::CmdOnResume::OnTimer() {
    switch (OsVersionCode()) {
        case 8: TickWindows7(); return;
        case 9: TickWindows8(); return;
        default:
            StopTimer();
            SetRunFlag(false);
            return;
    }
}

// One tick only, so the timer is stopped before the work. The flags are read once and serve both
// the request test and the battery check.
void CmdSystemEventHander::CmdOnResume::TickWindows7() {
    StopTimer();
    const unsigned char flags = ReadFastStartState(EngineFastStartModel());
    if (flags & kFastStartRequested) {
        ApplyFastStartTirnCall();
        HibernateWhenBatteryCritical(flags);
    }
    SetRunFlag(false);
}

// Does one step per tick. From step 0 the steps 0 to 5 run, and the seventh tick finds 6, stops
// the timer and clears the run flag.
void CmdSystemEventHander::CmdOnResume::TickWindows8() {
    DisplayBiosAccess& access = TheDisplayBiosAccess();
    switch (step_) {
        case 0:
            // The first tick uses the longer-lived start interval set by Run; from here on the
            // timer is restarted with the step interval.
            StopTimer();
            display::ConfigureBiosFeatureFlags(access);
            StartTimer(kResumeStepMs);
            break;
        case 1: SendMuteStateToLed(access); break;
        case 2: ApplySystemRadioStateToLed(); break;
        case 3: display::ProbeKeyboardBacklightBios(access); break;
        case 4:
            // The power source may have changed during sleep, so the stored setting is weighed
            // against it again.
            if (MaxPerformanceStatus().load() != 2 && ReadMaxPerformance() == 1) {
                if (IsOnAcPower() == 1) EnableMaxPerformance();
                else DisableMaxPerformance();
            }
            break;
        case 5:
            // Fast start is set before the battery check, because that check may put the machine
            // into hibernation. Unlike the Windows 7 tick, this step does not test the request
            // flag.
            ApplyFastStartTirnCall();
            HibernateWhenBatteryCritical(ReadFastStartState(EngineFastStartModel()));
            break;
        default:
            StopTimer();
            SetRunFlag(false);
            return;
    }
    ++step_;
}
