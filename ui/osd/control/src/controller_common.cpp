/*
 * Holds the steps a display controller can share: tables from map codes to commands, the filing of
 * command events in the model, answers to common window messages, and start-up pushes. An event
 * passes AdmitCommandEvent and then StoreCommandEvent; a key press opens with BeginKeyOsd, and
 * ClearOsd ends its display. The functions keep no state of their own beyond what they write to
 * the model.
 */
#include <osdcontrol/controller_common.h>

#include <ovelapi/named_command.h>
#include <osdcontrol/environment.h>
#include <osdcontrol/key_answers.h>
#include <osdcontrol/map_codes.h>
#include <osdcontrol/model_keys.h>

#include <ovel/trace.h>

namespace osd {

// A null result tells the caller that the key needs its own handling; a code found here is
// finished once its command is pushed.
const wchar_t* CommonStartOnlyCommand(int code) {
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

// Names the command that applies a selection when the display times out; null means there is
// nothing to commit.
const wchar_t* CommonCommitCommand(int mapCode) {
    switch (mapCode) {
        case mapcode::kPowerScheme: return L"CmdPowerSchemeControl::CmdSetPowerScheme";
        case mapcode::kPointingDevice: return L"CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus";
        default: return nullptr;
    }
}

// Catches everything, since take runs inside a noexcept callback where an escaping exception would
// end the process.
void DeliverXmlCommand(void (*take)(const char*), const char* xml) noexcept {
    try {
        take(xml);
    } catch (const PropertyException& e) {
        ovel::TraceFormat("Controller_DisplayManager::OnXmlCommand: %s\n", e.getMessage().c_str());
    } catch (...) {
        ovel::TraceFormat("Controller_DisplayManager::OnXmlCommand: exception\n");
    }
}

// The restart request is tested before the block, so it works even when kKeyEventBlocking is 1. It
// returns false because the push has already dealt with it and nothing is left to store.
bool AdmitCommandEvent(const Model& model, const CommandEvent& event, const wchar_t* restartCommand) {
    if (event.name == kRestartServer) {
        NamedCommand(restartCommand)
            .Text(0, GetLogonUserName())
            .Text(1, FormatLanguageId(UserDefaultUiLanguage()))
            .Push();
        return false;
    }
    return ReadOr(model, kKeyEventBlocking, 0) != 1;
}

bool StoreCommandEvent(Model& model, const CommandEvent& event) {
    if (event.name == "CmdKeyhook::CmdGetInput") {
        // Must come before kMapCode is overwritten below: with A stored and B arriving, the
        // previous code becomes A, and a second B makes both equal, which marks a repeat.
        model.SetValue(kPrevMapCode, ReadOr(model, kMapCode, kNoOsd));
        model.SetValue(kMessage, event.Result(0));
        model.SetValue(kMapCode, event.Result(1));
        model.SetValue(kVkShift, event.Result(2));
        model.SetValue(kVkMenu, event.Result(3));
    } else if (event.name == "CmdKeyhook::CmdGetNotify") {
        model.SetValue(kMessage, event.Result(0));
        model.SetValue(kWParam, event.Result(1));
        model.SetValue(kLParam, event.Result(2));
    } else if (event.name == "CmdSoundControl::CmdGetEvent") {
        model.SetValue(kMessage, event.Result(0));
        // Clears what an earlier CmdGetNotify event may have left, as RunNotify passes both
        // parameters on with the message.
        model.SetValue(kWParam, 0);
        model.SetValue(kLParam, 0);
    } else {
        return false;
    }
    return true;
}

void AnswerCommonMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kDisplayConfigurationRequest:
            NamedCommand(L"CmdDisplayControl::ChangeDisplayConfigurationByMessage")
                .Value(0, static_cast<int>(wParam))
                .Value(1, static_cast<int>(lParam))
                .Push();
            break;
        case WM_QUERYENDSESSION: Push(L"CmdSystemEventHander::CmdOnQueryEndSession"); break;
        case kTurboModeRequest:
            // A wParam of 1 becomes status 2; any other value, 0 included, becomes 1.
            NamedCommand(L"CmdTurboMode::CmdSetTurboModeStatus").Value(0, wParam == 1 ? 2 : 1).Push();
            break;
        default: break;
    }
}

// Windows sends PBT_APMRESUMEAUTOMATIC on each resume and PBT_APMRESUMESUSPEND only after some, so
// answering just the first gives one push per wake-up.
void PushSuspendOrResume(WPARAM wParam) {
    if (wParam == PBT_APMSUSPEND)
        Push(L"CmdSystemEventHander::CmdOnSuspend");
    else if (wParam == PBT_APMRESUMEAUTOMATIC)
        Push(L"CmdSystemEventHander::CmdOnResume");
}

void PushSessionChange(int active) {
    NamedCommand(L"CmdSystemEventHander::CmdOnSessionChange").Value(0, active).Push();
}

// The window-handle flag makes changes arrive as WM_POWERBROADCAST with PBT_POWERSETTINGCHANGE. A
// failure is only traced, and the caller then gets null.
HPOWERNOTIFY RegisterPowerNotification(HWND hwnd, const GUID& setting) {
    HPOWERNOTIFY notify = ::RegisterPowerSettingNotification(hwnd, &setting, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (!notify) ovel::TraceFormat("Failed to register for notification of power scheme changes!\n");
    return notify;
}

void PushStartCommands(const wchar_t* oobeCommand) {
    Push(oobeCommand);
    Push(L"CmdSoundControl::CmdSetAudioNotification");
    Push(L"CmdKeyhook::CmdStart");
}

int StorePcType(Model& model) {
    model.SetValue(kPcType, Push(L"CmdPCInfo::GetPCType").Result(0));
    return ReadOr(model, kPcType, 0);
}

void RunHotlaneIfPermitted() {
    if (Push(L"CmdGetProgramPermissionLevel").Result(0) == 1) Push(L"CmdProgramExecution::CmdExecuteHotlane");
}

void PushNotebookServices() {
    Push(L"CmdProgramExecution::CmdExecuteExpressCacheRun");
    NamedCommand(L"CmdEcoMode::CallEcomodeKeepGoing_1min").Value(0, 1).Push();
    Push(L"CmdKeyBoardBacklit::OnIdle");
    Push(L"CmdUSBMonitor::USBMonitorStart");
}

// Any nonzero block stops the key here, and the empty result means the model was left untouched.
// Otherwise the returned code is the one held before this press, or kNoOsd if none was stored.
std::optional<int> BeginKeyOsd(Model& model, int code) {
    const int previous = ReadOr(model, kPrevMapCode, kNoOsd);
    if (ReadOr(model, kKeyEventBlocking, 0) != 0) return std::nullopt;
    model.SetValue(kMapCode, code);
    model.SetValue(kLevel, 0);
    return previous;
}

// Notify comes last so that observers see the reset values.
void ClearOsd(Model& model) {
    model.SetValue(kMapCode, kNoOsd);
    model.SetValue(kLevel, 0);
    model.Notify();
}

}  // namespace osd
