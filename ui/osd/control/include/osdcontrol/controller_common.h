// What the two OSD controllers do alike: the OSD timer, reading command
// events into the model, the system messages both windows answer, the
// start-up pushes and clearing the OSD.
#pragma once

#include <osdcontrol/events.h>

#include <ovelbase/Model.h>
#include <ovelbase/Timer.h>

#include <windows.h>

#include <optional>

namespace osd {

// A timer that remembers the period it was last started with.
class OsdTimer : public Timer {
public:
    // The period the OSD timer was last started with (0: never).
    [[nodiscard]] DWORD OsdPeriod() const { return m_dwPeriod; }

protected:
    void StartOsdTimer(DWORD milliseconds) {
        m_dwPeriod = milliseconds;
        StartTimer(milliseconds);
    }

private:
    DWORD m_dwPeriod = 0;
};

inline constexpr char kHidInputEvent[] = "CmdKeyhook::CmdGetHIDInput";

// The keys both windows only start a command for; null for others.
const wchar_t* CommonStartOnlyCommand(int code);
// The commands both windows apply a selection's entry with; null for others.
const wchar_t* CommonCommitCommand(int mapCode);

// Calls take(xml), tracing whatever it throws.
void DeliverXmlCommand(void (*take)(const char*), const char* xml) noexcept;

// False when the event ends here: the restart event pushes `restartCommand`
// with the user's name and UI language (never dropped, or the hot keys
// would stay dead), and every other event is dropped while keys are blocked.
bool AdmitCommandEvent(const Model& model, const CommandEvent& event, const wchar_t* restartCommand);
// Copies a key-hook input ("PREV_MAPCODE" from "MAPCODE" first), a key-hook
// notice or a sound event into the model; false for any other event.
bool StoreCommandEvent(Model& model, const CommandEvent& event);

// The display-configuration and turbo-mode requests and the end-session
// query; other messages are left alone.
void AnswerCommonMessage(UINT message, WPARAM wParam, LPARAM lParam);
// Suspend and resume broadcasts; others are left alone.
void PushSuspendOrResume(WPARAM wParam);
void PushSessionChange(int active);
HPOWERNOTIFY RegisterPowerNotification(HWND hwnd, const GUID& setting);

// The OOBE task `oobeCommand`, the audio notification and the key hook.
void PushStartCommands(const wchar_t* oobeCommand);
// Stores the PC type in the model and returns it.
int StorePcType(Model& model);
// The hot-lane program, when the permission level allows it.
void RunHotlaneIfPermitted();
// A notebook's express cache, eco-mode keep-going, keyboard-backlight idle
// and USB monitor.
void PushNotebookServices();

// The OSD up before the key `code`, once "MAPCODE" is `code` and "LEVEL" 0;
// nothing, and no change, while keys are blocked.
std::optional<int> BeginKeyOsd(Model& model, int code);

// "MAPCODE" -1, "LEVEL" 0, then a notification.
void ClearOsd(Model& model);

}  // namespace osd
