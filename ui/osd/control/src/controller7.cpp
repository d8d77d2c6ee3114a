#include <osdcontrol/controller7.h>

#include <osdcontrol/commands.h>
#include <osdcontrol/environment.h>
#include <osdcontrol/events.h>
#include <osdcontrol/model_keys.h>
#include <osdcontrol/power_events.h>

#include <ovel/trace.h>

#include <mmsystem.h>

#include <algorithm>

namespace osd7 {

using namespace osd;

namespace {

Controller_DisplayManager* g_controller = nullptr;
Model* g_model = nullptr;

constexpr DWORD kDefaultPeriod = 1500;
constexpr DWORD kSelectionPeriod = 2000;
constexpr DWORD kNoticePeriod = 2500;
constexpr DWORD kAirplaneStepPeriod = 1000;
constexpr DWORD kAirplaneResultPeriod = 2000;
constexpr DWORD kIndicatorPeriod = 600;
constexpr DWORD kAirplaneBlockPeriod = 5000;
constexpr int kMaxBrightness = 8;
constexpr int kMinBrightness = 1;
constexpr int kMaxVolume = 13;
constexpr int kNoBattery = 255;

constexpr UINT kMixerChange = 50;
constexpr UINT kSuiteEvent = 0x8B1;
constexpr WPARAM kAirplaneFromOutside = 73;
constexpr UINT kDisplayConfigurationRequest = 0x978;
constexpr UINT kTurboModeRequest = 0x33BF;

// How a map-code case ends.
enum class End {
    kShow,       // start the OSD timer and notify the model
    kShowQuiet,  // start the OSD timer only
    kDrop,       // "MAPCODE" -1, no timer, no notification
    kNone,       // nothing more
};

const wchar_t* CommitCommand(int mapCode) {
    switch (mapCode) {
        case 1: return L"CmdDisplayControl::ChangeDisplayConfiguration";
        case 3: return L"CmdDisplayControl::ChangeMultiDisplayConfiguration";
        case 32: return L"CmdPowerSchemeControl::CmdSetPowerScheme";
        case 34: return L"CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus";
        case 53: return L"CmdTurboMode::CmdSetTurboModeStatus";
        default: return nullptr;
    }
}

// Commands that a key only starts: pushed, then the OSD is dropped.
const wchar_t* StartOnlyCommand(int code) {
    switch (code) {
        case 9: return L"CmdWirelessControl::CmdWirelessDeviceOnOff";
        case 10: return L"CmdProgramExecution::CmdExecuteSPDIFOnOff";
        case 28: return L"CmdProgramExecution::CmdExecuteBatteryReplace";
        case 33: return L"CmdProgramExecution::CmdExecuteProtectionCenter";
        case 56: return L"CmdProgramExecution::CmdExecuteOvelFileShare";
        case 57: return L"CmdProgramExecution::CmdExecuteDozeguard";
        case 58: return L"CmdOnImeChange::CmdOnImeChange";
        case 72: return L"CmdProgramExecution::CmdExecuteHiberOff";
        case 73: return L"CmdProgramExecution::CmdExecuteCarepoint";
        default: return nullptr;
    }
}

}  // namespace

Controller_DisplayManager::Controller_DisplayManager(View* view) : Controller(view) {
    Model& model = TheModel();
    WriteTable(model, kMapCodeIcon, kIconTable7);
    WriteTable(model, kMapCodeUiType, kUiTypeTable7);
    g_controller = this;
    g_model = &model;
    model.SetValue(kVolumeChanging, 0);
    model.SetValue(kVolumeChangingHid, 0);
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

void Controller_DisplayManager::Update(Subject* subject) {
    // The model's notifications are meant for the view.
    if (subject && subject->GetSubjectNameW() == L"Model_DisplayManager") return;
}

void Controller_DisplayManager::OnModelUpdate(Subject*) {}

LRESULT Controller_DisplayManager::OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        HandleMessage(message, wParam, lParam);
    } catch (const PropertyException& e) {
        ovel::TraceFormat("Controller_DisplayManager::OnMsg: %s\n", e.getMessage().c_str());
    }
    if (message == WM_CREATE) RegisterPowerNotification(hwnd);
    return 0;
}

void Controller_DisplayManager::RegisterPowerNotification(HWND hwnd) {
    m_hPowerNotify = ::RegisterPowerSettingNotification(hwnd, &kMonitorPowerOn, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (!m_hPowerNotify) ovel::TraceFormat("Failed to register for notification of power scheme changes!\n");
}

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
                model.SetValue(kMapCode, 30);
            }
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
                DWORD data = 0;
                if (ReadPowerSetting(lParam, kMonitorPowerOn, data)) {
                    ovel::TraceFormat("[Settings] Monitor On");
                    if (data != 0) Push(L"CmdDisplayColor::RecoverColorMode");
                }
            }
            break;
        case WM_WTSSESSION_CHANGE:
            if (wParam == WTS_SESSION_LOGON || wParam == WTS_SESSION_UNLOCK)
                NamedCommand(L"CmdSystemEventHander::CmdOnSessionChange").Value(0, 1).Push();
            else if (wParam == WTS_SESSION_LOGOFF || wParam == WTS_SESSION_LOCK)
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
    Push(L"CmdDeployment::CmdOOBEtask");
    Push(L"CmdSoundControl::CmdSetAudioNotification");
    Push(L"CmdKeyhook::CmdStart");
    Push(L"CmdSpeedBoot::BootOptimize");

    NamedCommand init(L"CmdDisplayManager::CmdInitODM");
    init.Text(0, GetLogonUserName()).Push();
    model.SetValue(kIsStarter, init.Result(0));
    model.SetValue(kModelName, init.Result(1));
    model.SetValue(kMaxKbdLevel, init.Result(2));

    model.SetValue(kPcType, Push(L"CmdPCInfo::GetPCType").Result(0));
    const int pcType = ReadOr(model, kPcType, 0);
    if (pcType == 1 || pcType == 4) {
        if (Push(L"CmdGetProgramPermissionLevel").Result(0) == 1) Push(L"CmdProgramExecution::CmdExecuteHotlane");
        Push(L"CmdProgramExecution::CmdExecuteBatteryLifeExtenderPopup");
        Push(L"CmdBatteryLifeExtend::SetCountFile");
        Push(L"CmdProgramExecution::CmdExecuteExpressCacheRun");
        NamedCommand(L"CmdEcoMode::CallEcomodeKeepGoing_1min").Value(0, 1).Push();
        Push(L"CmdKeyBoardBacklit::OnIdle");
        Push(L"CmdUSBMonitor::USBMonitorStart");
        Push(L"CmdSoundControl::CmdSetMuteLED");
    } else if (pcType == 3 || pcType == 2) {
        Push(L"CmdProgramExecution::CmdExecuteHotlane");
        Push(L"CmdSilentMode::OnDisable");
    }
    OVELAPI_AttachXMLCmdMonitor(&OnXmlCommand, &ReleaseXmlNotification);
}

void Controller_DisplayManager::Reinitialise() {
    NamedCommand(L"CmdDisplayManager::CmdRestartInitODM")
        .Text(0, GetLogonUserName())
        .Text(1, FormatLanguageId(UserDefaultUiLanguage()))
        .Push();
}

void Controller_DisplayManager::FollowVolumeChange() {
    Model& model = TheModel();
    const int changing = ReadOr(model, kVolumeChanging, 0);
    if (changing == 2 || changing == 3) {
        NamedCommand step(changing == 2 ? L"CmdSoundControl::CmdSetVolumeUP" : L"CmdSoundControl::CmdSetVolumeDOWN");
        model.SetValue(kVolumeChanging, 0);
        const int level = step.Push().Result(0, kMaxVolume);
        model.SetValue(kMapCode, 16);
        model.SetValue(kLevel, level);
        StartOsdTimer(kDefaultPeriod);
        model.Notify();
    } else if (changing == 1) {
        model.SetValue(kMapCode, Push(L"CmdSoundControl::CmdGetMuteStatus").Result(0) != 0 ? 19 : 18);
        Push(L"CmdSoundControl::CmdSetMuteLED");
        model.SetValue(kVolumeChanging, 0);
        StartOsdTimer(kDefaultPeriod);
        model.Notify();
    } else if (changing == 0) {
        Push(L"CmdSoundControl::CmdSetMuteLED");
    }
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
    // The restart command also restarts the key hook: it is never dropped,
    // or the hot keys would stay dead.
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
        model.SetValue(kPrevMapCode, ReadOr(model, kMapCode, kNoOsd));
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
    if (message == 0 && mapCode == kNoOsd) return;
    ovel::TraceFormat("Runnotify: %d , %d, %d, %d, %d, %d", mapCode, shift, menu, message, wParam, lParam);
    if (message != 0)
        HandleMessage(static_cast<UINT>(message), static_cast<WPARAM>(static_cast<UINT>(wParam)),
                      static_cast<LPARAM>(lParam));
    else
        HandleMapCode(mapCode, menu);
}

void Controller_DisplayManager::ApplyEraseRule(int previous, int code) {
    Model& model = TheModel();
    if (previous == kNoOsd) {
        model.SetValue(kErase, 1);
        return;
    }
    StopTimer();
    if (previous == code) {
        model.SetValue(kErase, 0);
    } else if (IsOtherOsdGroup(previous, code)) {
        model.SetValue(kMapCode, kNoOsd);
        model.Notify();  // the view clears
        model.SetValue(kMapCode, code);
        model.SetValue(kErase, 1);
    } else {
        model.SetValue(kErase, 0);
    }
}

void Controller_DisplayManager::HandleMapCode(int code, int altState) {
    Model& model = TheModel();
    DWORD period = kDefaultPeriod;
    const int previous = ReadOr(model, kPrevMapCode, kNoOsd);
    if (ReadOr(model, kKeyEventBlocking, 0) != 0) return;
    model.SetValue(kMapCode, code);
    model.SetValue(kLevel, 0);
    ApplyEraseRule(previous, code);

    const bool repeat = previous == code;
    End end = End::kShow;
    auto advance = [&model](int fallbackMax) {
        const int index = WrapIndex(ReadOr(model, kIndex, 0) + 1, ReadOr(model, kMaxIndex, fallbackMax));
        model.SetValue(kIndex, index);
        return index;
    };

    if (const wchar_t* name = StartOnlyCommand(code)) {
        Push(name);
        end = End::kDrop;
    } else {
        switch (code) {
            case 1:
                ::PlaySoundW(L"res\\clickerx.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
                if (altState < 0) {
                    Push(L"CmdDisplayControl::CmdResetDisplay");
                    model.SetValue(kMapCode, 2);
                    break;
                }
                period = kSelectionPeriod;
                if (previous == 3 || previous == 1) {
                    if (previous == 3) model.SetValue(kMapCode, 3);
                    ovel::TraceFormat("index : %d", advance(1));
                } else {
                    model.SetValue(kIndex, 0);
                    NamedCommand mode = Push(L"CmdDisplayControl::GetConnectedDisplayMode");
                    const int connected = mode.Result(0);
                    if (connected == 2 || connected == 3) {
                        model.SetValue(kMapCode, 3);
                        model.SetValue(kMaxIndex, connected);
                        model.SetValue(kAllDisplayDeviceNumber, mode.Result(4));
                    } else {
                        model.SetValue(kMapCode, 1);
                        model.SetValue(kConnectedDisplay, mode.Result(1));
                        model.SetValue(kCurrentMode, mode.Result(2));
                        model.SetValue(kExistProfile, mode.Result(3));
                        model.SetValue(kMaxIndex, mode.Result(5));
                    }
                }
                break;
            case 4: {
                NamedCommand battery = Push(L"CmdBatteryCapacity::CmdGetBatteryCapacity");
                if (battery.Got() && battery.Result(0) != kNoBattery)
                    model.SetValue(kLevel, battery.Result(0));
                else
                    model.SetValue(kMapCode, 5);
                break;
            }
            case 6: {
                const int status = Push(L"CmdLCDBacklitOnOff::GetStatus").Result(0, 1);
                const bool on = (status & 1) != 0;
                NamedCommand change(on ? L"CmdLCDBacklitOnOff::OnDisable" : L"CmdLCDBacklitOnOff::OnEnable");
                model.SetValue(kMapCode, on ? 8 : 7);
                change.Push();
                break;
            }
            case 11:
            case 12: {
                const int external = Push(L"CmdDisplayControl::CmdGetIsTopologyExternal").Result(0);
                if (ReadOr(model, k3DEnabled, 0) != 0 || external != 0) {
                    end = End::kDrop;
                    break;
                }
                model.SetValue(kMapCode, 13);
                const int current = Push(L"CmdLCDBrightness::CmdGetLCDBrightness").Result(0);
                const int wanted =
                    code == 11 ? std::min(current + 1, kMaxBrightness) : std::max(current - 1, kMinBrightness);
                if (wanted != current) NamedCommand(L"CmdLCDBrightness::CmdSetLCDBrightness").Value(0, wanted).Push();
                model.SetValue(kLevel, wanted);
                break;
            }
            case 13:
                model.SetValue(kLevel, Push(L"CmdLCDBrightness::CmdGetLCDBrightness").Result(0, kMaxBrightness));
                break;
            case 14:
            case 15: {
                const int level = Push(L"CmdSoundControl::CmdGetVolumeLevel").Result(0, kMaxVolume);
                model.SetValue(kVolumeChanging, code == 14 ? 2 : 3);
                const int limit = code == 14 ? kMaxVolume : 0;
                if (level == limit) {
                    model.SetValue(kMapCode, 16);
                    model.SetValue(kLevel, limit);
                    model.SetValue(kVolumeChanging, 0);
                } else {
                    end = End::kNone;  // the mixer-change event applies it
                }
                break;
            }
            case 17:
                model.SetValue(kVolumeChanging, 1);
                end = End::kNone;
                break;
            case 26:
                model.SetValue(kIndex, 2);
                period = kNoticePeriod;
                break;
            case 27: Push(L"CmdOddControl::CmdOddEject"); break;
            case 29: {
                model.SetValue(kKeyEventBlocking, 1);
                model.Notify();  // the view starts the animation
                NamedCommand toggle = Push(L"CmdWirelessControl::CmdAirplaneModeToggle");
                model.SetValue(kMaxIndex, toggle.Result(0));
                for (int i = 0; i < 5; ++i) model.SetValue(kWirelessStatus, i, toggle.Result(i + 1));
                const int start = IsKoreanUiLanguage() ? 3 : 0;
                model.SetValue(kLevel, start);
                model.SetValue(kMaxLevel, start + 3);
                period = kAirplaneStepPeriod;
                end = End::kShowQuiet;
                break;
            }
            case 31:
                model.SetValue(kMapCode, kNoOsd);
                model.SetValue(kLevel, 0);
                model.Notify();
                NamedCommand(L"CmdSettingsHub::ShowDialog").Value(0, 1).Push();
                end = End::kDrop;
                break;
            case 32:
                if (repeat) {
                    advance(0);
                } else {
                    NamedCommand info = Push(L"CmdPowerSchemeControl::CmdGetPowerSchemeInfo");
                    model.SetValue(kMaxIndex, info.Result(0));
                    model.SetValue(kIndex, WrapIndex(info.Result(1), info.Result(0)));
                }
                period = kSelectionPeriod;
                break;
            case 34:
                model.SetValue(kIndex, repeat ? WrapIndex(ReadOr(model, kIndex, 0) + 1, 3) : 0);
                period = kSelectionPeriod;
                break;
            case 35: {
                NamedCommand toggle = Push(L"CmdWebCamMicControl::CmdWebCamMicToggle");
                model.SetValue(kMapCode, toggle.Got() && toggle.Result(0) == 0 ? 37 : 36);
                break;
            }
            case 39:
            case 40: {
                NamedCommand info = Push(L"CmdKeyBoardBacklit::GetInformation");
                if (info.Result(6) == 2) {
                    end = End::kDrop;
                    break;
                }
                if (info.Result(4) == 1 && info.Result(6) == 0) {
                    model.SetValue(kMapCode, 48);
                    break;
                }
                const int max = info.Result(2) == 5 ? 4 : info.Result(2);
                const int level = code == 39 ? std::min(info.Result(1) + 1, max) : std::max(info.Result(1) - 1, 0);
                NamedCommand(L"CmdKeyBoardBacklit::OnSetBrightnessLevel").Value(0, level).Value(1, 1).Push();
                model.SetValue(kMapCode, 41);
                model.SetValue(kLevel, level);
                break;
            }
            case 49:
                if (Push(L"CmdSilentModeControl::GetSilentModeDisableStatus").Result(0) != 0) {
                    model.SetValue(kMapCode, 52);
                } else {
                    NamedCommand current = Push(L"CmdSilentModeControl::CmdGetSilentMode");
                    const int wanted = current.Got() ? (current.Result(0) + 1) % 2 : 0;
                    NamedCommand(L"CmdSilentModeControl::CmdSetSilentMode").Value(0, wanted).Push();
                    model.SetValue(kMapCode, wanted != 0 ? 50 : 51);
                }
                break;
            case 53:
                if (repeat)
                    model.SetValue(kIndex, WrapIndex(ReadOr(model, kIndex, 0) + 1, 3));
                else
                    model.SetValue(kIndex, Push(L"CmdTurboMode::CmdGetTurboModeStatus").Result(0));
                period = kSelectionPeriod;
                break;
            case 59:
            case 60:
                Push(code == 59 ? L"Cmd3DEventControl::Cmd3DEnable" : L"Cmd3DEventControl::Cmd3DDisable");
                model.SetValue(k3DEnabled, code == 59 ? 1 : 0);
                end = End::kDrop;
                break;
            case 62:
            case 63:
            case 65:
            case 66:
            case 68:
            case 69:
                if (ReadOr(model, kPcType, 0) == 3) {
                    end = End::kNone;
                    break;
                }
                period = kIndicatorPeriod;
                break;
            case 74:
            case 75: {
                const int level = Push(L"CmdSoundControl::CmdGetVolumeLevel").Result(0, kMaxVolume);
                model.SetValue(kVolumeChangingHid, code == 74 ? 2 : 3);
                const int limit = code == 74 ? kMaxVolume : 0;
                if (level == limit) {
                    model.SetValue(kMapCode, 16);
                    model.SetValue(kLevel, limit);
                    model.SetValue(kVolumeChangingHid, 0);
                } else {
                    HandleHidVolumeChange();
                    end = End::kNone;
                }
                break;
            }
            case 76:
                model.SetValue(kVolumeChangingHid, 1);
                HandleHidVolumeChange();
                end = End::kNone;
                break;
            default: model.SetValue(kMapCode, kNoOsd); break;
        }
    }

    switch (end) {
        case End::kShow:
            StartOsdTimer(period);
            model.Notify();
            break;
        case End::kShowQuiet: StartOsdTimer(period); break;
        case End::kDrop: model.SetValue(kMapCode, kNoOsd); break;
        case End::kNone: break;
    }
}

void Controller_DisplayManager::HandleHidVolumeChange() {
    Model& model = TheModel();
    ovel::TraceFormat("SET_HID_VOLUME_CHANGE1");
    const int changing = ReadOr(model, kVolumeChangingHid, 0);
    if (changing == 2 || changing == 3) {
        NamedCommand step(changing == 2 ? L"CmdSoundControl::CmdSetVolumeUP" : L"CmdSoundControl::CmdSetVolumeDOWN");
        model.SetValue(kVolumeChangingHid, 0);
        const int level = step.Push().Result(0, kMaxVolume);
        model.SetValue(kMapCode, 16);
        model.SetValue(kLevel, level);
        StartOsdTimer(kDefaultPeriod);
        model.Notify();
    } else if (changing == 1) {
        model.SetValue(kMapCode, Push(L"CmdSoundControl::CmdGetMuteStatus").Result(0) != 0 ? 19 : 18);
        Push(L"CmdSoundControl::CmdSetMuteLED");
        model.SetValue(kVolumeChangingHid, 0);
        StartOsdTimer(kDefaultPeriod);
        model.Notify();
    } else if (changing <= 0) {
        Push(L"CmdSoundControl::CmdSetMuteLED");
    }
}

void Controller_DisplayManager::OnTimer() {
    Model& model = TheModel();
    StopTimer();
    const int mapCode = ReadOr(model, kMapCode, kNoOsd);
    if (ReadOr(model, kMapCodeUiType, mapCode, kUiIconOrLevel) == kUiSelection) {
        const int index = ReadOr(model, kIndex, 0);
        if (const wchar_t* name = CommitCommand(mapCode)) NamedCommand(name).Value(0, index).Push();
        model.SetValue(kIndex, 0);
    }
    switch (mapCode) {
        case 29: {
            const int level = ReadOr(model, kLevel, 0);
            if (level == ReadOr(model, kMaxLevel, 3) - 1) {
                model.SetValue(kMapCode, 30);
                StartOsdTimer(kAirplaneResultPeriod);
                model.SetValue(kLevel, -1);
            } else {
                model.SetValue(kLevel, level + 1);
                StartOsdTimer(kAirplaneStepPeriod);
            }
            model.Notify();
            break;
        }
        case 30:
            model.SetValue(kKeyEventBlocking, 0);
            model.SetValue(kMapCode, kNoOsd);
            model.SetValue(kLevel, 0);
            model.Notify();
            break;
        case 14:
        case 15:
        case 18:
        case 19:
        case 74:
        case 75:
            model.SetValue(kVolumeChanging, 0);
            model.SetValue(kMapCode, kNoOsd);
            model.SetValue(kLevel, 0);
            model.Notify();
            break;
        default:
            model.SetValue(kMapCode, kNoOsd);
            model.SetValue(kLevel, 0);
            model.Notify();
            break;
    }
}

}  // namespace osd7
