/*
 * Turns special keys, command events and window messages into values of the shared model, which
 * the view draws when notified. An event from the command client is copied into the model by
 * TakeEvent, read back by RunNotify and handed on as a message or as a map code. AnswerKey pushes
 * the key's commands and returns how the key ends; HandleMapCode then starts the timer, notifies,
 * or drops the OSD. OnTimer applies a pending selection and clears the OSD or takes the airplane
 * animation one step further. StartUp must have run, on WM_INITDIALOG, before events arrive,
 * because it attaches the monitor.
 */
#include <osdcontrol/controller7.h>

#include <ovelapi/named_command.h>
#include <osdcontrol/controller_common.h>
#include <osdcontrol/environment.h>
#include <osdcontrol/events.h>
#include <osdcontrol/key_answers.h>
#include <osdcontrol/map_codes.h>
#include <osdcontrol/model_keys.h>
#include <osdcontrol/power_events.h>

#include <ovel/trace.h>

#include <mmsystem.h>

#include <algorithm>

namespace osd7 {

using namespace osd;

namespace {

// The monitor callbacks are static and receive nothing but the text, so they find the object
// through this pointer. The constructor sets it and the destructor clears it.
Controller_DisplayManager* g_controller = nullptr;

constexpr DWORD kNoticePeriod = 2500;
constexpr DWORD kAirplaneStepPeriod = 1000;
constexpr DWORD kAirplaneResultPeriod = 2000;
constexpr DWORD kIndicatorPeriod = 600;
// How long keys stay blocked after an airplane change made elsewhere; the OSD timer measures it.
constexpr DWORD kAirplaneBlockPeriod = 5000;
constexpr int kMaxBrightness = 8;
constexpr int kMinBrightness = 1;
// The top of the volume scale, whose bottom is 0; VolumeKey compares the current level with both
// ends.
constexpr int kMaxVolume = 13;

constexpr UINT kSuiteEvent = 0x8B1;
constexpr WPARAM kAirplaneFromOutside = 73;

// How a map-code case ends.
enum class End {
    kShow,       // start the OSD timer and notify the model
    kShowQuiet,  // start the OSD timer only
    kDrop,       // "MAPCODE" -1, no timer, no notification
    kUsbVolume,  // the USB volume change follows at once
    kNone,       // nothing more
};

// OnTimer hands this to CommitSelection. Null, for a code that is no selection, means that nothing
// is applied at the timeout.
const wchar_t* CommitCommand(int mapCode) {
    switch (mapCode) {
        case mapcode::kDisplaySwitch: return L"CmdDisplayControl::ChangeDisplayConfiguration";
        case mapcode::kMultiDisplay: return L"CmdDisplayControl::ChangeMultiDisplayConfiguration";
        case mapcode::kTurboMode: return L"CmdTurboMode::CmdSetTurboModeStatus";
        default: return CommonCommitCommand(mapCode);
    }
}

// Commands that a key only starts: pushed, then the OSD is dropped.
const wchar_t* StartOnlyCommand(int code) {
    switch (code) {
        case mapcode::kProtectionCentre: return L"CmdProgramExecution::CmdExecuteProtectionCenter";
        case mapcode::kHybridShutdown: return L"CmdProgramExecution::CmdExecuteHiberOff";
        default: return CommonStartOnlyCommand(code);
    }
}

// How a key's answer ends, and for how long its OSD shows.
struct Answer {
    // With these defaults "return {}" means: show the OSD for 1500 ms and notify. The period
    // counts for kShow and kShowQuiet and is ignored for the other ends.
    End end = End::kShow;
    DWORD period = kDefaultPeriod;
};

// Three outcomes: with Alt held the display is reset, on a repeat the selection moves to its next
// entry, and on a first press the connected displays decide which selection opens. The chosen
// entry takes effect at the timeout, through CommitCommand.
Answer DisplaySwitchKey(Model& model, int previous, int altState) {
    ::PlaySoundW(L"res\\clickerx.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
    // A negative key state means that Alt is held.
    if (altState < 0) {
        Push(L"CmdDisplayControl::CmdResetDisplay");
        model.SetValue(kMapCode, mapcode::kDisplayReset);
        return {};
    }
    // A repeat is recognised by the OSD that was up before this key. "MAPCODE" already holds
    // kDisplaySwitch by now, so an open multi-display selection has to be written back, or the
    // timeout would apply its index with the other command.
    if (previous == mapcode::kMultiDisplay || previous == mapcode::kDisplaySwitch) {
        // The same selection again: its next entry.
        if (previous == mapcode::kMultiDisplay) model.SetValue(kMapCode, mapcode::kMultiDisplay);
        // Wraps past the last entry: with "MAXINDEX" 3, index 2 becomes 3 mod 3 = 0. Without a
        // stored maximum the index stays 0.
        const int index = WrapIndex(ReadOr(model, kIndex, 0) + 1, ReadOr(model, kMaxIndex, 1));
        model.SetValue(kIndex, index);
        ovel::TraceFormat("index : %d", index);
        return {End::kShow, kSelectionPeriod};
    }
    model.SetValue(kIndex, 0);
    NamedCommand mode = Push(L"CmdDisplayControl::GetConnectedDisplayMode");
    const int connected = mode.Result(0);
    // A result of 2 or 3 opens the multi-display selection and is also its number of entries; for
    // other results the command reports the number of entries itself, as result 5.
    if (connected == 2 || connected == 3) {
        model.SetValue(kMapCode, mapcode::kMultiDisplay);
        model.SetValue(kMaxIndex, connected);
        model.SetValue(kAllDisplayDeviceNumber, mode.Result(4));
    } else {
        model.SetValue(kMapCode, mapcode::kDisplaySwitch);
        model.SetValue(kConnectedDisplay, mode.Result(1));
        model.SetValue(kCurrentMode, mode.Result(2));
        model.SetValue(kExistProfile, mode.Result(3));
        model.SetValue(kMaxIndex, mode.Result(5));
    }
    return {End::kShow, kSelectionPeriod};
}

// The key is dropped while 3D is on or the topology is external. Otherwise the level moves one
// step within 1 to 8 and is shown.
Answer BrightnessKey(Model& model, bool up) {
    const int external = Push(L"CmdDisplayControl::CmdGetIsTopologyExternal").Result(0);
    if (ReadOr(model, k3DEnabled, 0) != 0 || external != 0) return {End::kDrop};
    model.SetValue(kMapCode, mapcode::kBrightnessLevel);
    const int current = Push(L"CmdLCDBrightness::CmdGetLCDBrightness").Result(0);
    // At the end of the scale the wanted level equals the current one: up from 8 gives min(9, 8) =
    // 8. No set command is pushed then, but the OSD still shows the level.
    const int wanted = up ? std::min(current + 1, kMaxBrightness) : std::max(current - 1, kMinBrightness);
    if (wanted != current) NamedCommand(L"CmdLCDBrightness::CmdSetLCDBrightness").Value(0, wanted).Push();
    model.SetValue(kLevel, wanted);
    return {};
}

// A volume key of the built-in keyboard ("VOLUMECHANGING") or of a USB one
// ("VOLUMECHANGING_HID"). With the level already at the end the key moves
// towards, the level OSD shows; else the change follows: at the mixer-change
// event, or at once for USB.
Answer VolumeKey(Model& model, const char* changingKey, bool up) {
    const int level = Push(L"CmdSoundControl::CmdGetVolumeLevel").Result(0, kMaxVolume);
    // Leaves the request for ApplyVolumeChange, which reads 2 as up and 3 as down.
    model.SetValue(changingKey, up ? 2 : 3);
    const int limit = up ? kMaxVolume : 0;
    // Compares addresses, not text, so callers must pass the key constants themselves and not a
    // copy of the string.
    if (level != limit) return {changingKey == kVolumeChanging ? End::kNone : End::kUsbVolume};
    model.SetValue(kMapCode, mapcode::kVolumeLevel);
    model.SetValue(kLevel, limit);
    // Takes the request back, since no step is to follow; a later mixer change would otherwise
    // carry it out.
    model.SetValue(changingKey, 0);
    return {};
}

Answer AirplaneKey(Model& model) {
    // Blocks further keys for the whole animation. OnTimer lifts the block when the closing OSD
    // ends.
    model.SetValue(kKeyEventBlocking, 1);
    model.Notify();  // the view starts the animation
    NamedCommand toggle = Push(L"CmdWirelessControl::CmdAirplaneModeToggle");
    model.SetValue(kMaxIndex, toggle.Result(0));
    // Results 1 to 5 become "WIRELESSSTATUS[0]" to "WIRELESSSTATUS[4]"; result 0 went to
    // "MAXINDEX".
    for (int i = 0; i < 5; ++i) model.SetValue(kWirelessStatus, i, toggle.Result(i + 1));
    // Korean uses a second run of animation steps: levels 3 to 5 with "MAXLEVEL" 6, against levels
    // 0 to 2 with "MAXLEVEL" 3 for other languages.
    const int start = IsKoreanUiLanguage() ? 3 : 0;
    model.SetValue(kLevel, start);
    model.SetValue(kMaxLevel, start + 3);
    // Starts the timer without a second notification, as the view was already told above.
    return {End::kShowQuiet, kAirplaneStepPeriod};
}

// The command's report decides among no OSD, a message OSD and a real step. The same report is
// passed on to the step, so the level is not queried twice.
Answer KeyboardBacklightKey(Model& model, bool up) {
    NamedCommand info = Push(L"CmdKeyBoardBacklit::GetInformation");
    if (info.Result(6) == 2) return {End::kDrop};
    if (info.Result(4) == 1 && info.Result(6) == 0) {
        model.SetValue(kMapCode, mapcode::kKeyboardBacklightMessage);
        return {};
    }
    StepKeyboardBacklight(model, up, info);
    return {};
}

// On entry "MAPCODE" is already the key's code and "LEVEL" is 0, so a case that writes no other
// code shows the key's own OSD. `previous` is the OSD that was up before and tells a repeat from a
// first press.
Answer AnswerKey(Model& model, int code, int previous, int altState) {
    if (const wchar_t* name = StartOnlyCommand(code)) {
        Push(name);
        return {End::kDrop};
    }
    switch (code) {
        case mapcode::kDisplaySwitch: return DisplaySwitchKey(model, previous, altState);
        case mapcode::kBattery: ShowBatteryLevel(model); return {};
        case mapcode::kLcdBacklight: ToggleLcdBacklight(model); return {};
        case mapcode::kBrightnessUp:
        case mapcode::kBrightnessDown: return BrightnessKey(model, code == mapcode::kBrightnessUp);
        case mapcode::kBrightnessLevel:
            model.SetValue(kLevel, Push(L"CmdLCDBrightness::CmdGetLCDBrightness").Result(0, kMaxBrightness));
            return {};
        case mapcode::kVolumeUp:
        case mapcode::kVolumeDown: return VolumeKey(model, kVolumeChanging, code == mapcode::kVolumeUp);
        case mapcode::kMute:
            model.SetValue(kVolumeChanging, 1);
            return {End::kNone};  // the mixer-change event follows
        case mapcode::kUsbVolumeUp:
        case mapcode::kUsbVolumeDown: return VolumeKey(model, kVolumeChangingHid, code == mapcode::kUsbVolumeUp);
        case mapcode::kUsbMute:
            model.SetValue(kVolumeChangingHid, 1);
            return {End::kUsbVolume};
        case mapcode::kNotice:
            model.SetValue(kIndex, 2);
            return {End::kShow, kNoticePeriod};
        case mapcode::kEject: Push(L"CmdOddControl::CmdOddEject"); return {};
        case mapcode::kAirplaneMode: return AirplaneKey(model);
        case mapcode::kSettingsWindow:
            // Clears the OSD and notifies before the dialog is requested, because kDrop at the end
            // sends no notification.
            model.SetValue(kMapCode, kNoOsd);
            model.SetValue(kLevel, 0);
            model.Notify();
            NamedCommand(L"CmdSettingsHub::ShowDialog").Value(0, 1).Push();
            return {End::kDrop};
        case mapcode::kPowerScheme:
            StepPowerScheme(model, previous == code);
            return {End::kShow, kSelectionPeriod};
        case mapcode::kPointingDevice:
            StepPointingDevice(model, previous == code);
            return {End::kShow, kSelectionPeriod};
        case mapcode::kTurboMode:
            // The first press shows the mode in use, so letting it time out applies that same mode
            // again. Each repeat moves on through 0, 1, 2 and back to 0.
            if (previous == code)
                model.SetValue(kIndex, WrapIndex(ReadOr(model, kIndex, 0) + 1, 3));
            else
                model.SetValue(kIndex, Push(L"CmdTurboMode::CmdGetTurboModeStatus").Result(0));
            return {End::kShow, kSelectionPeriod};
        case mapcode::kWebcamMic: ToggleWebcamMic(model); return {};
        case mapcode::kKeyboardBacklightUp:
        case mapcode::kKeyboardBacklightDown: return KeyboardBacklightKey(model, code == mapcode::kKeyboardBacklightUp);
        case mapcode::kSilentMode: ToggleSilentMode(model); return {};
        case mapcode::k3DOn:
        case mapcode::k3DOff: {
            const bool on = code == mapcode::k3DOn;
            Push(on ? L"Cmd3DEventControl::Cmd3DEnable" : L"Cmd3DEventControl::Cmd3DDisable");
            // BrightnessKey reads this flag and drops the brightness keys while it is set.
            model.SetValue(k3DEnabled, on ? 1 : 0);
            return {End::kDrop};
        }
        case mapcode::kNumLockOff:
        case mapcode::kNumLockOn:
        case mapcode::kScrollLockOff:
        case mapcode::kScrollLockOn:
        case mapcode::kCapsLockOff:
        case mapcode::kCapsLockOn:
            // A desktop shows no lock-key OSD.
            if (ReadOr(model, kPcType, 0) == 3) return {End::kNone};
            return {End::kShow, kIndicatorPeriod};
        // A code without an answer still ends as kShow, so the view is notified that there is no
        // OSD.
        default: model.SetValue(kMapCode, kNoOsd); return {};
    }
}

}  // namespace

// Fills the model with the Windows 7 tables and a state without an OSD or a pending volume
// request. The command monitor is not attached here but in StartUp, once the dialog is
// initialised.
Controller_DisplayManager::Controller_DisplayManager(View* view) : Controller(view) {
    Model& model = TheModel();
    WriteTable(model, kMapCodeIcon, kIconTable7);
    WriteTable(model, kMapCodeUiType, kUiTypeTable7);
    g_controller = this;
    model.SetValue(kVolumeChanging, 0);
    model.SetValue(kVolumeChangingHid, 0);
    model.SetValue(kMapCode, kNoOsd);
}

Controller_DisplayManager::~Controller_DisplayManager() {
    // Detaches the same pair of functions that StartUp attached, before the model is emptied and
    // the pointer cleared, since an event needs both.
    OVELAPI_DetachXMLCmdMonitor(&OnXmlCommand, &ReleaseXmlNotification);
    if (Model* model = GetModel()) model->Clear();
    // A controller created later may have taken over the pointer; it is then left alone.
    if (g_controller == this) g_controller = nullptr;
}

Controller_DisplayManager* Controller_DisplayManager::Current() { return g_controller; }

void Controller_DisplayManager::Update(Subject* subject) {
    // The model's notifications are meant for the view.
    if (subject && subject->GetSubjectNameW() == L"Model_DisplayManager") return;
}

void Controller_DisplayManager::OnModelUpdate(Subject*) {}

// A property error is traced and ends the handling of that message, so it does not reach the
// window procedure. Other exceptions pass through. The result is 0 for each message.
LRESULT Controller_DisplayManager::OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        HandleMessage(message, wParam, lParam);
    } catch (const PropertyException& e) {
        ovel::TraceFormat("Controller_DisplayManager::OnMsg: %s\n", e.getMessage().c_str());
    }
    if (message == WM_CREATE) m_hPowerNotify = RegisterPowerNotification(hwnd, kMonitorPowerOn);
    return 0;
}

// Called for real window messages by OnMsg and for messages carried in a command event by
// RunNotify.
void Controller_DisplayManager::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    Model& model = TheModel();
    switch (message) {
        case WM_INITDIALOG: StartUp(); break;
        case kMixerChange: FollowVolumeChange(); break;
        case kSuiteEvent:
            if (wParam == kAirplaneFromOutside) {
                // The timeout ends the block; nothing is drawn until then.
                model.SetValue(kKeyEventBlocking, 1);
                StartOsdTimer(kAirplaneBlockPeriod);
                // Needed for the block to end: OnTimer unblocks the keys under this code, while
                // its default case would leave them blocked.
                model.SetValue(kMapCode, mapcode::kAirplaneResult);
            }
            break;
        case WM_POWERBROADCAST:
            if (wParam == PBT_POWERSETTINGCHANGE) {
                DWORD data = 0;
                if (ReadPowerSetting(lParam, kMonitorPowerOn, data)) {
                    ovel::TraceFormat("[Settings] Monitor On");
                    if (data != 0) Push(L"CmdDisplayColor::RecoverColorMode");
                }
            } else {
                PushSuspendOrResume(wParam);
            }
            break;
        case WM_WTSSESSION_CHANGE:
            if (wParam == WTS_SESSION_LOGON || wParam == WTS_SESSION_UNLOCK)
                PushSessionChange(1);
            else if (wParam == WTS_SESSION_LOGOFF || wParam == WTS_SESSION_LOCK)
                PushSessionChange(0);
            break;
        default: AnswerCommonMessage(message, wParam, lParam); break;
    }
}

// Runs the start-up commands, fills the model with the facts the key answers read, such as the PC
// type, and attaches the monitor last, so that the first event finds them in place.
void Controller_DisplayManager::StartUp() {
    Model& model = TheModel();
    PushStartCommands(L"CmdDeployment::CmdOOBEtask");
    Push(L"CmdSpeedBoot::BootOptimize");

    NamedCommand init(L"CmdDisplayManager::CmdInitODM");
    init.Text(0, GetLogonUserName()).Push();
    model.SetValue(kIsStarter, init.Result(0));
    model.SetValue(kModelName, init.Result(1));
    model.SetValue(kMaxKbdLevel, init.Result(2));

    const int pcType = StorePcType(model);
    // Types 1 and 4 get the notebook services and the hot-lane program if permitted; types 3 and 2
    // start that program without the permission check. Other values push neither group.
    if (pcType == 1 || pcType == 4) {
        RunHotlaneIfPermitted();
        Push(L"CmdProgramExecution::CmdExecuteBatteryLifeExtenderPopup");
        Push(L"CmdBatteryLifeExtend::SetCountFile");
        PushNotebookServices();
        Push(L"CmdSoundControl::CmdSetMuteLED");
    } else if (pcType == 3 || pcType == 2) {
        Push(L"CmdProgramExecution::CmdExecuteHotlane");
        Push(L"CmdSilentMode::OnDisable");
    }
    OVELAPI_AttachXMLCmdMonitor(&OnXmlCommand, &ReleaseXmlNotification);
}

// For the built-in keys, whose step waits for the mixer-change message. USB keys skip the wait and
// come through HandleHidVolumeChange straight from HandleMapCode.
void Controller_DisplayManager::FollowVolumeChange() { ApplyVolumeChange(kVolumeChanging); }

void Controller_DisplayManager::HandleHidVolumeChange() {
    ovel::TraceFormat("SET_HID_VOLUME_CHANGE1");
    ApplyVolumeChange(kVolumeChangingHid);
}

// The change a volume key asked for under `changingKey`: 2 up, 3 down, 1 mute,
// each shown; at 0 (for USB also below) only the mute light is set again.
void Controller_DisplayManager::ApplyVolumeChange(const char* changingKey) {
    Model& model = TheModel();
    const int changing = ReadOr(model, changingKey, 0);
    if (changing == 2 || changing == 3) {
        NamedCommand step(changing == 2 ? L"CmdSoundControl::CmdSetVolumeUP" : L"CmdSoundControl::CmdSetVolumeDOWN");
        // Cleared before the step is pushed, so that a mixer change caused by the step finds 0 and
        // sets the mute light instead of stepping again.
        model.SetValue(changingKey, 0);
        const int level = step.Push().Result(0, kMaxVolume);
        // Replaces the key's code by the level OSD: volume up arrives as 14 and is shown as 16.
        model.SetValue(kMapCode, mapcode::kVolumeLevel);
        model.SetValue(kLevel, level);
        StartOsdTimer(kDefaultPeriod);
        model.Notify();
    } else if (changing == 1) {
        model.SetValue(kMapCode,
                       Push(L"CmdSoundControl::CmdGetMuteStatus").Result(0) != 0 ? mapcode::kMuted : mapcode::kSoundOn);
        Push(L"CmdSoundControl::CmdSetMuteLED");
        model.SetValue(changingKey, 0);
        StartOsdTimer(kDefaultPeriod);
        model.Notify();
    } else if (changing == 0 || (changing < 0 && changingKey == kVolumeChangingHid)) {
        Push(L"CmdSoundControl::CmdSetMuteLED");
    }
}

void Controller_DisplayManager::OnXmlCommand(const char* xml) noexcept {
    DeliverXmlCommand(
        [](const char* text) {
            // An event that arrives while no controller exists is dropped.
            if (g_controller) g_controller->TakeEvent(text);
        },
        xml);
}

// Nothing to free: TakeEvent copies what it needs out of the text.
void Controller_DisplayManager::ReleaseXmlNotification(const char*) noexcept {}

// Stores an event in the model and then acts on it through RunNotify. Events that are not admitted
// or not recognised stop here.
void Controller_DisplayManager::TakeEvent(const char* xml) {
    Model& model = TheModel();
    const CommandEvent event = ReadCommandEvent(xml);
    if (!AdmitCommandEvent(model, event, L"CmdDisplayManager::CmdRestartInitODM")) return;
    if (event.name == kHidInputEvent) {
        // Must come before "MAPCODE" is overwritten below, or the code of the OSD that was up
        // would be lost.
        model.SetValue(kPrevMapCode, ReadOr(model, kMapCode, kNoOsd));
        model.SetValue(kMessage, event.Result(0));
        model.SetValue(kMapCode, event.Result(1));
    } else if (!StoreCommandEvent(model, event)) {
        return;
    }
    RunNotify();
}

void Controller_DisplayManager::RunNotify() {
    Model& model = TheModel();
    const int mapCode = ReadOr(model, kMapCode, kNoOsd);
    const int shift = ReadOr(model, kVkShift, 0);
    const int menu = ReadOr(model, kVkMenu, 0);
    const int message = ReadOr(model, kMessage, 0);
    const int wParam = ReadOr(model, kWParam, 0);
    const int lParam = ReadOr(model, kLParam, 0);
    // Neither a message nor a key: nothing to do.
    if (message == 0 && mapCode == kNoOsd) return;
    ovel::TraceFormat("Runnotify: %d , %d, %d, %d, %d, %d", mapCode, shift, menu, message, wParam, lParam);
    // A message takes precedence over a map code. Its wParam is widened without sign, so -1
    // becomes 0xFFFFFFFF also in a 64-bit build, while lParam keeps its sign.
    if (message != 0)
        HandleMessage(static_cast<UINT>(message), static_cast<WPARAM>(static_cast<UINT>(wParam)),
                      static_cast<LPARAM>(lParam));
    else
        HandleMapCode(mapCode, menu);
}

// Handles one key from start to end: note the OSD that was up, prepare the erase, answer the key,
// then finish as the answer says.
void Controller_DisplayManager::HandleMapCode(int code, int altState) {
    Model& model = TheModel();
    const std::optional<int> before = BeginKeyOsd(model, code);
    // Empty while keys are blocked; the key is then ignored and the model stays unchanged.
    if (!before) return;
    const int previous = *before;
    // Has to precede the answer: it may notify the view with "MAPCODE" -1 to clear an OSD of
    // another group, and the answer then writes the values of the new one.
    ApplyEraseRule(model, *this, previous, code);

    const Answer answer = AnswerKey(model, code, previous, altState);
    switch (answer.end) {
        case End::kShow:
            StartOsdTimer(answer.period);
            model.Notify();
            break;
        case End::kShowQuiet: StartOsdTimer(answer.period); break;
        case End::kDrop: model.SetValue(kMapCode, kNoOsd); break;
        case End::kUsbVolume: HandleHidVolumeChange(); break;
        case End::kNone: break;
    }
}

// Ends the OSD whose time is up. The timer is stopped first, and the airplane steps start it again
// for their next period.
void Controller_DisplayManager::OnTimer() {
    Model& model = TheModel();
    StopTimer();
    // Read before the selection is applied, so the cases below go by the OSD that timed out.
    const int mapCode = ReadOr(model, kMapCode, kNoOsd);
    CommitSelection(model, CommitCommand);
    switch (mapCode) {
        case mapcode::kAirplaneMode: {
            const int level = ReadOr(model, kLevel, 0);
            // With "MAXLEVEL" 3 the levels 0, 1 and 2 last one second each; the timeout at level 2
            // = 3 - 1 switches to the closing OSD for two seconds.
            if (level == ReadOr(model, kMaxLevel, 3) - 1) {
                model.SetValue(kMapCode, mapcode::kAirplaneResult);
                StartOsdTimer(kAirplaneResultPeriod);
                model.SetValue(kLevel, -1);
            } else {
                model.SetValue(kLevel, level + 1);
                StartOsdTimer(kAirplaneStepPeriod);
            }
            model.Notify();
            break;
        }
        case mapcode::kAirplaneResult:
            // Ends the block set by the airplane key or by an airplane change from outside.
            model.SetValue(kKeyEventBlocking, 0);
            ClearOsd(model);
            break;
        case mapcode::kVolumeUp:
        case mapcode::kVolumeDown:
        case mapcode::kSoundOn:
        case mapcode::kMuted:
        case mapcode::kUsbVolumeUp:
        case mapcode::kUsbVolumeDown:
            // Forgets a built-in volume request that is still waiting, so that a later mixer
            // change does not carry it out.
            model.SetValue(kVolumeChanging, 0);
            ClearOsd(model);
            break;
        default: ClearOsd(model); break;
    }
}

}  // namespace osd7
