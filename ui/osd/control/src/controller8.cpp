#include <osdcontrol/controller8.h>

#include <ovelapi/named_command.h>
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

Controller_DisplayManager* g_controller = nullptr;
Model* g_model = nullptr;

constexpr UINT kPowerModeRequest = 0x4C8;
constexpr UINT kKeyboardIdleRequest = 0x4CA;
constexpr UINT kSilentModeChanged = 0x473;
constexpr UINT kTouchpadChanged = 0x474;
constexpr wchar_t kSettingsWindow[] = L"Settings";
constexpr wchar_t kDisplayManagerName[] = L"-Display Manager-";

const wchar_t* StartOnlyCommand(int code) {
    switch (code) {
        case mapcode::kWirelessDevice: return L"CmdWirelessControl::CmdWirelessDeviceOnOff";
        case mapcode::kSpdif: return L"CmdProgramExecution::CmdExecuteSPDIFOnOff";
        case mapcode::kBatteryReplace: return L"CmdProgramExecution::CmdExecuteBatteryReplace";
        case mapcode::kFileShare: return L"CmdProgramExecution::CmdExecuteOvelFileShare";
        case mapcode::kAutoPowerOff: return L"CmdProgramExecution::CmdExecuteDozeguard";
        case mapcode::kImeKey: return L"CmdOnImeChange::CmdOnImeChange";
        case mapcode::kSupportCentre: return L"CmdProgramExecution::CmdExecuteCarepoint";
        default: return nullptr;
    }
}

// The command that applies a selection OSD's entry.
const wchar_t* CommitCommand(int mapCode) {
    switch (mapCode) {
        case mapcode::kPowerScheme: return L"CmdPowerSchemeControl::CmdSetPowerScheme";
        case mapcode::kPointingDevice: return L"CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus";
        default: return nullptr;
    }
}

}  // namespace

Controller_DisplayManager::Controller_DisplayManager(View* view) : Controller(view) {
    Model& model = TheModel();
    WriteTable(model, kMapCodeIcon, kIconTable8);
    WriteTable(model, kMapCodeUiType, kUiTypeTable8);
    model.SetValue(kKeyHook, 0);
    g_controller = this;
    g_model = &model;
    model.SetValue(kSystemWow64, 1);
    model.SetValue(kMapCode, kNoOsd);
}

Controller_DisplayManager::~Controller_DisplayManager() {
    OVELAPI_DetachXMLCmdMonitor(&OnXmlCommand, &ReleaseXmlNotification);
    if (Model* model = GetModel()) model->Clear();
    if (g_controller == this) {
        g_controller = nullptr;
        g_model = nullptr;
    }
}

Controller_DisplayManager* Controller_DisplayManager::Current() { return g_controller; }

void Controller_DisplayManager::Update(Subject*) {
    if (ReadOr(TheModel(), kKeyHook, 0) != 0) TheModel().SetValue(kKeyHook, 0);
}

void Controller_DisplayManager::OnModelUpdate(Subject*) {}

LRESULT Controller_DisplayManager::OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        HandleMessage(message, wParam, lParam);
        HandlePrivateMessage(message, wParam, lParam);
    } catch (const PropertyException& e) {
        ovel::TraceFormat("Controller_DisplayManager::OnMsg: %s\n", e.getMessage().c_str());
    }
    if (message == WM_CREATE) {
        m_hPowerNotify = ::RegisterPowerSettingNotification(hwnd, &kAcDcPowerSource, DEVICE_NOTIFY_WINDOW_HANDLE);
        if (!m_hPowerNotify) ovel::TraceFormat("Failed to register for notification of power scheme changes!\n");
    }
    return 0;
}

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
        case kDisplayConfigurationRequest:
            NamedCommand(L"CmdDisplayControl::ChangeDisplayConfigurationByMessage")
                .Value(0, static_cast<int>(wParam))
                .Value(1, static_cast<int>(lParam))
                .Push();
            break;
        case WM_POWERBROADCAST:
            if (wParam == PBT_APMSUSPEND) {
                Push(L"CmdSystemEventHander::CmdOnSuspend");
            } else if (wParam == PBT_APMRESUMEAUTOMATIC) {
                Push(L"CmdSystemEventHander::CmdOnResume");
            } else if (wParam == PBT_POWERSETTINGCHANGE) {
                ovel::TraceFormat(" PBT_POWERSETTINGCHANGE ");
                DWORD source = 0;
                if (ReadPowerSetting(lParam, kAcDcPowerSource, source))
                    Push(source == 0 ? L"CmdMaxPerformance::OnEnable" : L"CmdMaxPerformance::OnDisable");
            }
            break;
        case WM_WTSSESSION_CHANGE:
            if (wParam == WTS_SESSION_LOGON || wParam == WTS_SESSION_UNLOCK)
                NamedCommand(L"CmdSystemEventHander::CmdOnSessionChange").Value(0, 1).Push();
            else if (wParam == WTS_SESSION_LOCK)
                NamedCommand(L"CmdSystemEventHander::CmdOnSessionChange").Value(0, 0).Push();
            break;
        case WM_QUERYENDSESSION: Push(L"CmdSystemEventHander::CmdOnQueryEndSession"); break;
        case kTurboModeRequest:
            NamedCommand(L"CmdTurboMode::CmdSetTurboModeStatus").Value(0, wParam == 1 ? 2 : 1).Push();
            break;
        default: break;
    }
}

void Controller_DisplayManager::StartUp() {
    Model& model = TheModel();
    Push(L"CmdDeployment::CmdOOBEtaskForWin8");
    Push(L"CmdSoundControl::CmdSetAudioNotification");
    Push(L"CmdKeyhook::CmdStart");

    NamedCommand init(L"CmdDisplayManager::CmdInitODMforWin8");
    init.Text(0, GetLogonUserName()).Push();
    model.SetValue(kModelName, init.Result(0, 0));
    model.SetValue(kMaxKbdLevel, init.Result(1, 8));

    model.SetValue(kPcType, Push(L"CmdPCInfo::GetPCType").Result(0));
    const int pcType = ReadOr(model, kPcType, 0);
    if (pcType == 1 || pcType == 4) {
        if (Push(L"CmdGetProgramPermissionLevel").Result(0) == 1) Push(L"CmdProgramExecution::CmdExecuteHotlane");
        Push(L"CmdTouchpad::SyncLED");
        Push(L"CmdProgramExecution::CmdExecuteExpressCacheRun");
        NamedCommand(L"CmdEcoMode::CallEcomodeKeepGoing_1min").Value(0, 1).Push();
        Push(L"CmdKeyBoardBacklit::OnIdle");
        Push(L"CmdUSBMonitor::USBMonitorStart");
        Push(L"CmdAirplane::AirplaneMonitorStart");
        Push(L"CmdSoundControl::CmdSetMuteLED");
        if (Push(L"CmdSilentModeControl::CmdGetSilentMode").Result(0) == 1)
            NamedCommand(L"CmdSilentModeControl::CmdSetSilentMode").Value(0, 1).Push();
        model.SetValue(kSystemWow64, Push(L"CmdPCInfo::GetIsSystemWow64").Result(0));
    } else if (pcType == 3 || pcType == 2) {
        if (Push(L"CmdGetProgramPermissionLevel").Result(0) == 1) Push(L"CmdProgramExecution::CmdExecuteHotlane");
        Push(L"CmdProgramExecution::CmdExecuteExpressCacheRun");
    }
    OVELAPI_AttachXMLCmdMonitor(&OnXmlCommand, &ReleaseXmlNotification);
}

void Controller_DisplayManager::Reinitialise() {
    NamedCommand(L"CmdDisplayManager::CmdRestartInitODMforWin8")
        .Text(0, GetLogonUserName())
        .Text(1, FormatLanguageId(UserDefaultUiLanguage()))
        .Push();
}

void Controller_DisplayManager::OnXmlCommand(const char* xml) noexcept {
    try {
        if (g_controller) g_controller->TakeEvent(xml);
    } catch (const PropertyException& e) {
        ovel::TraceFormat("Controller_DisplayManager::OnXmlCommand: %s\n", e.getMessage().c_str());
    } catch (...) {
        ovel::TraceFormat("Controller_DisplayManager::OnXmlCommand: exception\n");
    }
}

void Controller_DisplayManager::ReleaseXmlNotification(const char*) noexcept {}

void Controller_DisplayManager::TakeEvent(const char* xml) {
    Model& model = TheModel();
    const CommandEvent event = ReadCommandEvent(xml);
    // Never dropped: the restart command also restarts the key hook.
    if (event.name == kRestartServer) {
        Reinitialise();
        return;
    }
    if (ReadOr(model, kKeyEventBlocking, 0) == 1) return;
    if (event.name == "CmdKeyhook::CmdGetInput") {
        model.SetValue(kPrevMapCode, ReadOr(model, kMapCode, kNoOsd));
        model.SetValue(kMessage, event.Result(0));
        model.SetValue(kMapCode, event.Result(1));
        model.SetValue(kVkShift, event.Result(2));
        model.SetValue(kVkMenu, event.Result(3));
    } else if (event.name == "CmdKeyhook::CmdGetHIDInput") {
        ovel::TraceFormat("CmdKeyhook::CmdGetHIDInput");
        model.SetValue(kMessage, event.Result(0));
        model.SetValue(kMapCode, event.Result(1));
    } else if (event.name == "CmdKeyhook::CmdGetNotify") {
        model.SetValue(kMessage, event.Result(0));
        model.SetValue(kWParam, event.Result(1));
        model.SetValue(kLParam, event.Result(2));
    } else if (event.name == "CmdSoundControl::CmdGetEvent") {
        model.SetValue(kMessage, event.Result(0));
        model.SetValue(kWParam, 0);
        model.SetValue(kLParam, 0);
    } else {
        return;
    }
    model.SetValue(kKeyHook, 1);
    RunNotify();
}

void Controller_DisplayManager::RunNotify() {
    Model& model = TheModel();
    const int mapCode = ReadOr(model, kMapCode, kNoOsd);
    const int message = ReadOr(model, kMessage, 0);
    const int wParam = ReadOr(model, kWParam, 0);
    const int lParam = ReadOr(model, kLParam, 0);
    if (message != 0)
        HandleMessage(static_cast<UINT>(message), static_cast<WPARAM>(static_cast<UINT>(wParam)),
                      static_cast<LPARAM>(lParam));
    else if (mapCode != kNoOsd)
        HandleMapCode(mapCode);
}

void Controller_DisplayManager::HandleMapCode(int code) {
    Model& model = TheModel();
    DWORD period = kDefaultPeriod;
    const int previous = ReadOr(model, kPrevMapCode, kNoOsd);
    if (ReadOr(model, kKeyEventBlocking, 0) != 0) return;
    model.SetValue(kMapCode, code);
    model.SetValue(kLevel, 0);
    model.SetValue(kIsShowOsd, 0);
    ApplyEraseRule(model, *this, previous, code);

    const bool repeat = previous == code;
    auto show = [&model] { model.SetValue(kIsShowOsd, 1); };
    auto drop = [&model] { model.SetValue(kMapCode, kNoOsd); };

    if (const wchar_t* name = StartOnlyCommand(code)) {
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
    CommitSelection(model, CommitCommand);
    model.SetValue(kMapCode, kNoOsd);
    model.SetValue(kLevel, 0);
    model.Notify();
}

}  // namespace osd8
