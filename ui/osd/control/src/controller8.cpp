/*
 * Drives the on-screen display for hot keys from two inputs. Window messages enter through OnMsg;
 * XML command events enter through OnXmlCommand, and TakeEvent files them in the model before
 * RunNotify routes them to HandleMessage or HandleMapCode. The model holds the shared state, such
 * as the current and previous map codes and the show flag. StartUp, run on WM_INITDIALOG, attaches
 * the XML callback and the destructor detaches it. A key that shows the display starts a timer,
 * and OnTimer commits a pending selection and clears the display.
 */
#include <osdcontrol/controller8.h>

#include <ovelapi/named_command.h>
#include <osdcontrol/controller_common.h>
#include <osdcontrol/environment.h>
#include <osdcontrol/events.h>
#include <osdcontrol/key_answers.h>
#include <osdcontrol/map_codes.h>
#include <osdcontrol/model_keys.h>
#include <osdcontrol/power_events.h>

#include <ovel/trace.h>

namespace osd8 {

using namespace osd;

namespace {

// The XML callbacks are static and carry no context, so they reach the live object through this
// pointer.
Controller_DisplayManager* g_controller = nullptr;

constexpr UINT kPowerModeRequest = 0x4C8;
constexpr UINT kKeyboardIdleRequest = 0x4CA;
constexpr UINT kSilentModeChanged = 0x473;
constexpr UINT kTouchpadChanged = 0x474;
constexpr wchar_t kSettingsWindow[] = L"Settings";
constexpr wchar_t kDisplayManagerName[] = L"-Display Manager-";

}  // namespace

Controller_DisplayManager::Controller_DisplayManager(View* view) : Controller(view) {
    Model& model = TheModel();
    WriteTable(model, kMapCodeIcon, kIconTable8);
    WriteTable(model, kMapCodeUiType, kUiTypeTable8);
    model.SetValue(kKeyHook, 0);
    g_controller = this;
    model.SetValue(kSystemWow64, 1);
    model.SetValue(kMapCode, kNoOsd);
}

Controller_DisplayManager::~Controller_DisplayManager() {
    // Names the same two functions that StartUp attached, and comes before the model is cleared
    // and the pointer dropped, since event delivery uses both.
    OVELAPI_DetachXMLCmdMonitor(&OnXmlCommand, &ReleaseXmlNotification);
    if (Model* model = GetModel()) model->Clear();
    // A newer controller may have taken the pointer in its constructor; the check leaves that one
    // in place.
    if (g_controller == this) g_controller = nullptr;
}

Controller_DisplayManager* Controller_DisplayManager::Current() { return g_controller; }

void Controller_DisplayManager::Update(Subject*) {
    if (ReadOr(TheModel(), kKeyHook, 0) != 0) TheModel().SetValue(kKeyHook, 0);
}

void Controller_DisplayManager::OnModelUpdate(Subject*) {}

LRESULT Controller_DisplayManager::OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        HandleMessage(message, wParam, lParam);
        // Skipped when HandleMessage throws a PropertyException, as both share one try block; the
        // registration on WM_CREATE lies outside it and still runs.
        HandlePrivateMessage(message, wParam, lParam);
    } catch (const PropertyException& e) {
        ovel::TraceFormat("Controller_DisplayManager::OnMsg: %s\n", e.getMessage().c_str());
    }
    if (message == WM_CREATE) m_hPowerNotify = RegisterPowerNotification(hwnd, kAcDcPowerSource);
    return 0;
}

// Modes 0, 1 and 2 first restore eco mode, and modes 0, 1 and 3 switch silent mode off. So wParam
// 2 restores eco mode and sets silent mode without choosing a plan, while a value of 4 or more
// does nothing.
void Controller_DisplayManager::HandlePrivateMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kPowerModeRequest) {
        switch (wParam) {
            case 0:
                Push(L"CmdPowerPlan::OnEcoModeRestoreForWin8");
                Push(L"CmdSilentMode::OnDisable");
                Push(L"CmdPowerPlan::OnHighPerfomance");
                break;
            case 1:
                Push(L"CmdPowerPlan::OnEcoModeRestoreForWin8");
                Push(L"CmdSilentMode::OnDisable");
                Push(L"CmdPowerPlan::OnKorvaneOptimalMode");
                break;
            case 2:
                Push(L"CmdPowerPlan::OnEcoModeRestoreForWin8");
                NamedCommand(L"CmdSilentModeControl::CmdSetSilentMode").Value(0, 1).Push();
                break;
            case 3:
                Push(L"CmdSilentMode::OnDisable");
                Push(L"CmdPowerPlan::OnEcoModeForWin8");
                break;
            default: break;
        }
    } else if (message == kKeyboardIdleRequest) {
        NamedCommand(L"CmdKeyBoardBacklit::onSetIdleLevel").Value(0, static_cast<int>(lParam)).Push();
    }
}

void Controller_DisplayManager::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: StartUp(); break;
        case kMixerChange:
            Push(L"CmdSoundControl::CmdOnVolumeChangeMutLED");
            Push(L"CmdSoundControl::CmdVolumeBannerNotification");
            break;
        case WM_POWERBROADCAST:
            if (wParam == PBT_POWERSETTINGCHANGE) {
                ovel::TraceFormat(" PBT_POWERSETTINGCHANGE ");
                DWORD source = 0;
                // Pushes only if the broadcast could be read as this setting: source 0 gives
                // OnEnable, and another value such as 1 gives OnDisable.
                if (ReadPowerSetting(lParam, kAcDcPowerSource, source))
                    Push(source == 0 ? L"CmdMaxPerformance::OnEnable" : L"CmdMaxPerformance::OnDisable");
            } else {
                PushSuspendOrResume(wParam);
            }
            break;
        case WM_WTSSESSION_CHANGE:
            if (wParam == WTS_SESSION_LOGON || wParam == WTS_SESSION_UNLOCK)
                PushSessionChange(1);
            else if (wParam == WTS_SESSION_LOCK)
                PushSessionChange(0);
            break;
        default: AnswerCommonMessage(message, wParam, lParam); break;
    }
}

void Controller_DisplayManager::StartUp() {
    Model& model = TheModel();
    PushStartCommands(L"CmdDeployment::CmdOOBEtaskForWin8");

    NamedCommand init(L"CmdDisplayManager::CmdInitODMforWin8");
    init.Text(0, GetLogonUserName()).Push();
    model.SetValue(kModelName, init.Result(0, 0));
    model.SetValue(kMaxKbdLevel, init.Result(1, 8));

    // Types 1 and 4 get the full set of services, 2 and 3 only Hotlane and ExpressCache, and any
    // other value goes straight to the attach below.
    const int pcType = StorePcType(model);
    if (pcType == 1 || pcType == 4) {
        RunHotlaneIfPermitted();
        Push(L"CmdTouchpad::SyncLED");
        PushNotebookServices();
        Push(L"CmdAirplane::AirplaneMonitorStart");
        Push(L"CmdSoundControl::CmdSetMuteLED");
        if (Push(L"CmdSilentModeControl::CmdGetSilentMode").Result(0) == 1)
            NamedCommand(L"CmdSilentModeControl::CmdSetSilentMode").Value(0, 1).Push();
        model.SetValue(kSystemWow64, Push(L"CmdPCInfo::GetIsSystemWow64").Result(0));
    } else if (pcType == 3 || pcType == 2) {
        RunHotlaneIfPermitted();
        Push(L"CmdProgramExecution::CmdExecuteExpressCacheRun");
    }
    // Attached last, so that no event comes in through this callback until the model name,
    // keyboard level and PC type are stored.
    OVELAPI_AttachXMLCmdMonitor(&OnXmlCommand, &ReleaseXmlNotification);
}

// DeliverXmlCommand catches whatever TakeEvent throws, which keeps noexcept from ending the
// process. The lambda captures nothing, so it converts to a plain function pointer.
void Controller_DisplayManager::OnXmlCommand(const char* xml) noexcept {
    DeliverXmlCommand(
        [](const char* text) {
            if (g_controller) g_controller->TakeEvent(text);
        },
        xml);
}

void Controller_DisplayManager::ReleaseXmlNotification(const char*) noexcept {}

void Controller_DisplayManager::TakeEvent(const char* xml) {
    Model& model = TheModel();
    const CommandEvent event = ReadCommandEvent(xml);
    if (!AdmitCommandEvent(model, event, L"CmdDisplayManager::CmdRestartInitODMforWin8")) return;
    if (event.name == kHidInputEvent) {
        // "PREV_MAPCODE" stays as it was.
        ovel::TraceFormat("CmdKeyhook::CmdGetHIDInput");
        model.SetValue(kMessage, event.Result(0));
        model.SetValue(kMapCode, event.Result(1));
    } else if (!StoreCommandEvent(model, event)) {
        return;
    }
    model.SetValue(kKeyHook, 1);
    RunNotify();
}

// A nonzero message wins over the map code, so a key event is treated as a key only when its first
// result is 0. For example, results 0 and kBattery lead to HandleMapCode.
void Controller_DisplayManager::RunNotify() {
    Model& model = TheModel();
    const int mapCode = ReadOr(model, kMapCode, kNoOsd);
    const int message = ReadOr(model, kMessage, 0);
    const int wParam = ReadOr(model, kWParam, 0);
    const int lParam = ReadOr(model, kLParam, 0);
    // Going through UINT keeps a negative stored wParam to 32 bits: -1 becomes 0xFFFFFFFF even in
    // a 64-bit build, while lParam is sign-extended.
    if (message != 0)
        HandleMessage(static_cast<UINT>(message), static_cast<WPARAM>(static_cast<UINT>(wParam)),
                      static_cast<LPARAM>(lParam));
    else if (mapCode != kNoOsd)
        HandleMapCode(mapCode);
}

// Runs one key press. A first press finds previous at kNoOsd, so repeat is false; a second press
// of the same key before OnTimer resets the map code finds previous equal to code, and the step
// functions are told it is a repeat.
void Controller_DisplayManager::HandleMapCode(int code) {
    Model& model = TheModel();
    DWORD period = kDefaultPeriod;
    const std::optional<int> before = BeginKeyOsd(model, code);
    if (!before) return;
    const int previous = *before;
    // Lowered for each key and read back from the model at the end, so the display appears only if
    // something raises it in between.
    model.SetValue(kIsShowOsd, 0);
    ApplyEraseRule(model, *this, previous, code);

    const bool repeat = previous == code;
    auto show = [&model] { model.SetValue(kIsShowOsd, 1); };
    // Cases that return early start no timer of their own to reset the map code; without this the
    // next press of the key would look like a repeat.
    auto drop = [&model] { model.SetValue(kMapCode, kNoOsd); };

    if (const wchar_t* name = CommonStartOnlyCommand(code)) {
        Push(name);
        drop();
        return;
    }
    switch (code) {
        case mapcode::kBattery:
            ShowBatteryLevel(model);
            show();
            break;
        case mapcode::kLcdBacklight:
            ToggleLcdBacklight(model);
            show();
            break;
        case mapcode::kTouchpadOn:
        case mapcode::kTouchpadOff: {
            const bool on = code == mapcode::kTouchpadOn;
            ovel::TraceFormat(on ? " MAP_TOUCHPAD_ON " : " MAP_TOUCHPAD_OFF ");
            // Queried once and then served from the model. Type 0 toggles on either key, type 1
            // follows the key pressed, and another type, such as the fallback 2, changes nothing
            // but still posts to the settings window.
            const int type = Has(model, kTouchpadType) ? ReadOr(model, kTouchpadType, 2) : QueryTouchpadType();
            if (type == 0)
                ToggleTouchpad();
            else if (type == 1)
                on ? EnableTouchpad() : DisableTouchpad();
            PostToWindowTitled(kSettingsWindow, kTouchpadChanged);
            break;
        }
        case mapcode::kEject: Push(L"CmdOddControl::CmdOddEject"); break;
        case mapcode::kSettingsWindow:
            NamedCommand(L"CmdSettingsHub::ShowDialog").Value(0, 1).Push();
            drop();
            return;
        case mapcode::kPowerScheme:
            // OnTimer commits the chosen scheme through CommonCommitCommand, so the period set
            // here is also the delay before the choice is committed.
            StepPowerScheme(model, repeat);
            period = kSelectionPeriod;
            show();
            break;
        case mapcode::kPointingDevice:
            StepPointingDevice(model, repeat);
            period = kSelectionPeriod;
            show();
            break;
        case mapcode::kWebcamMic:
            ToggleWebcamMic(model);
            show();
            break;
        case mapcode::kKeyboardBacklightUp:
        case mapcode::kKeyboardBacklightDown:
            StepKeyboardBacklight(model, code == mapcode::kKeyboardBacklightUp,
                                  Push(L"CmdKeyBoardBacklit::GetInformation"));
            break;
        case mapcode::kSilentMode:
        case mapcode::kTurboMode:  // the silent-mode key on these models
            ToggleSilentMode(model);
            PostToWindowTitled(kSettingsWindow, kSilentModeChanged);
            break;
        default: break;
    }
    if (ReadOr(model, kIsShowOsd, 0) != 0) {
        StartOsdTimer(period);
        model.Notify();
    }
}

int Controller_DisplayManager::QueryTouchpadType() {
    const int type = Push(L"CmdTouchpad::GetType").Result(0, 2);
    ovel::TraceFormat("CmdTouchpad::GetType : %d", type);
    TheModel().SetValue(kTouchpadType, type);
    return type;
}

// Asks for the current status instead of relying on the stored one, then flips it: 1 becomes 0 and
// 0 becomes 1. Any other answer stays in the model as read, and no command is sent.
void Controller_DisplayManager::ToggleTouchpad() {
    Model& model = TheModel();
    const int status = Push(L"CmdTouchpad::GetStatus").Result(0, 2);
    model.SetValue(kTouchpadStatus, status);
    if (status == 1) {
        Push(L"CmdTouchpad::OnDisable");
        model.SetValue(kTouchpadStatus, 0);
    } else if (status == 0) {
        Push(L"CmdTouchpad::OnEnable");
        model.SetValue(kTouchpadStatus, 1);
    } else {
        ovel::TraceFormat("Touchpad Not Support");
    }
}

void Controller_DisplayManager::EnableTouchpad() {
    Push(L"CmdTouchpad::OnEnable");
    TheModel().SetValue(kTouchpadStatus, 1);
}

void Controller_DisplayManager::DisableTouchpad() {
    Push(L"CmdTouchpad::OnDisable");
    TheModel().SetValue(kTouchpadStatus, 0);
}

void Controller_DisplayManager::OnTimer() {
    Model& model = TheModel();
    // Restarting a running hook only records its values.
    if (!::FindWindowW(kDisplayManagerName, kDisplayManagerName)) Push(L"CmdKeyhook::CmdStart");
    StopTimer();
    // Must precede ClearOsd, which resets the map code by which the commit command is chosen.
    CommitSelection(model, CommonCommitCommand);
    ClearOsd(model);
}

}  // namespace osd8
