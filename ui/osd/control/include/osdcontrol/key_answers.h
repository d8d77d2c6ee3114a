// What both OSD controllers do for the special keys they share, and at the
// end of a selection OSD. Each answer pushes the key's commands and writes
// the OSD to show into the model; the controller starts the timer and
// notifies.
#pragma once

#include <ovelapi/named_command.h>

#include <ovelbase/Model.h>
#include <ovelbase/Timer.h>

#include <windows.h>

namespace osd {

using ovelapi::NamedCommand;
using ovelapi::Push;

// How long an OSD stays.
inline constexpr DWORD kDefaultPeriod = 1500;
inline constexpr DWORD kSelectionPeriod = 2000;

// Messages both OSD windows take.
inline constexpr UINT kMixerChange = 50;
inline constexpr UINT kDisplayConfigurationRequest = 0x978;
inline constexpr UINT kTurboModeRequest = 0x33BF;

// Before a key's OSD: "ERASE" 1 when none was up; else the timer stops and
// "ERASE" is 0, unless the OSD up is of another group: then the view clears
// first (a notification with "MAPCODE" -1) and "ERASE" is 1.
void ApplyEraseRule(Model& model, Timer& timer, int previous, int code);

// The battery level, or mapcode::kNoBattery.
void ShowBatteryLevel(Model& model);
void ToggleLcdBacklight(Model& model);
void ToggleWebcamMic(Model& model);
// Silent mode on or off, or mapcode::kSilentModeLocked.
void ToggleSilentMode(Model& model);
// The next entry on a repeat, else the plan in use.
void StepPowerScheme(Model& model, bool repeat);
// The next of the three entries on a repeat, else the first.
void StepPointingDevice(Model& model, bool repeat);
// One step up or down from the level `info` (CmdKeyBoardBacklit::GetInformation)
// reports, shown as mapcode::kKeyboardBacklightLevel.
void StepKeyboardBacklight(Model& model, bool up, const NamedCommand& info);

// At a selection OSD's end: its "INDEX" applied through the command that
// `commandFor` names for the map code (none: nothing), then "INDEX" 0.
void CommitSelection(Model& model, const wchar_t* (*commandFor)(int mapCode));

}  // namespace osd
