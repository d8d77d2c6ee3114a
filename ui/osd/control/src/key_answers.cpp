/*
 * Turns a key press into model values, asking the command module for the present state where the
 * answer depends on it, pushing the change, and leaving the map code, level or index for the view.
 * Selection keys split the work: a Step call only moves kIndex, and CommitSelection later pushes
 * the chosen index. ApplyEraseRule decides whether the OSD already up is cleared first.
 */
#include <osdcontrol/key_answers.h>

#include <osdcontrol/map_codes.h>
#include <osdcontrol/model_keys.h>

#include <algorithm>

namespace osd {

namespace {

// The capacity the battery command reports when there is no battery.
constexpr int kNoBatteryCapacity = 255;

}  // namespace

void ApplyEraseRule(Model& model, Timer& timer, int previous, int code) {
    if (previous == kNoOsd) {
        model.SetValue(kErase, 1);
        return;
    }
    timer.StopTimer();
    // Equality is tested first because IsOtherOsdGroup answers true for equal codes; 13 after 13
    // would otherwise clear and redraw the OSD.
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

void ShowBatteryLevel(Model& model) {
    NamedCommand battery = Push(L"CmdBatteryCapacity::CmdGetBatteryCapacity");
    if (battery.Got() && battery.Result(0) != kNoBatteryCapacity)
        model.SetValue(kLevel, battery.Result(0));
    else
        model.SetValue(kMapCode, mapcode::kNoBattery);
}

void ToggleLcdBacklight(Model& model) {
    // Only the lowest bit counts, and a missing answer reads as 1, that is on.
    const bool on = (Push(L"CmdLCDBacklitOnOff::GetStatus").Result(0, 1) & 1) != 0;
    NamedCommand change(on ? L"CmdLCDBacklitOnOff::OnDisable" : L"CmdLCDBacklitOnOff::OnEnable");
    model.SetValue(kMapCode, on ? mapcode::kLcdBacklightOff : mapcode::kLcdBacklightOn);
    change.Push();
}

void ToggleWebcamMic(Model& model) {
    NamedCommand toggle = Push(L"CmdWebCamMicControl::CmdWebCamMicToggle");
    model.SetValue(kMapCode, toggle.Got() && toggle.Result(0) == 0 ? mapcode::kWebcamMicOff : mapcode::kWebcamMicOn);
}

void ToggleSilentMode(Model& model) {
    if (Push(L"CmdSilentModeControl::GetSilentModeDisableStatus").Result(0) != 0) {
        model.SetValue(kMapCode, mapcode::kSilentModeLocked);
        return;
    }
    NamedCommand current = Push(L"CmdSilentModeControl::CmdGetSilentMode");
    // An unreadable state gives 0, so the mode is switched off; otherwise 0 becomes 1 and 1
    // becomes 0.
    const int wanted = current.Got() ? (current.Result(0) + 1) % 2 : 0;
    NamedCommand(L"CmdSilentModeControl::CmdSetSilentMode").Value(0, wanted).Push();
    model.SetValue(kMapCode, wanted != 0 ? mapcode::kSilentModeOn : mapcode::kSilentModeOff);
}

void StepPowerScheme(Model& model, bool repeat) {
    if (repeat) {
        model.SetValue(kIndex, WrapIndex(ReadOr(model, kIndex, 0) + 1, ReadOr(model, kMaxIndex, 0)));
        return;
    }
    NamedCommand info = Push(L"CmdPowerSchemeControl::CmdGetPowerSchemeInfo");
    model.SetValue(kMaxIndex, info.Result(0));
    model.SetValue(kIndex, WrapIndex(info.Result(1), info.Result(0)));
}

void StepPointingDevice(Model& model, bool repeat) {
    model.SetValue(kIndex, repeat ? WrapIndex(ReadOr(model, kIndex, 0) + 1, 3) : 0);
}

void StepKeyboardBacklight(Model& model, bool up, const NamedCommand& info) {
    // A reported maximum of 5 is used as 4: at level 4, up gives min(5, 4) = 4. At 0, down gives
    // max(-1, 0) = 0, and the level is still pushed.
    const int max = info.Result(2) == 5 ? 4 : info.Result(2);
    const int level = up ? std::min(info.Result(1) + 1, max) : std::max(info.Result(1) - 1, 0);
    NamedCommand(L"CmdKeyBoardBacklit::OnSetBrightnessLevel").Value(0, level).Value(1, 1).Push();
    model.SetValue(kMapCode, mapcode::kKeyboardBacklightLevel);
    model.SetValue(kLevel, level);
}

void CommitSelection(Model& model, const wchar_t* (*commandFor)(int mapCode)) {
    const int mapCode = ReadOr(model, kMapCode, kNoOsd);
    // A code without a kMapCodeUiType entry falls back to kUiIconOrLevel, so no command is pushed
    // and the index stays.
    if (ReadOr(model, kMapCodeUiType, mapCode, kUiIconOrLevel) != kUiSelection) return;
    const int index = ReadOr(model, kIndex, 0);
    if (const wchar_t* name = commandFor(mapCode)) NamedCommand(name).Value(0, index).Push();
    model.SetValue(kIndex, 0);
}

}  // namespace osd
