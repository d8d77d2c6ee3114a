// Commands for the suite's own windows and processes: the audit-state query,
// and opening, closing and ending the windows found by title or class.
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#include <ovel/awaited_program.h>

#include <windows.h>

class CmdIsAuditMode : public Command {
public:
    CmdIsAuditMode();
    Command* GetInstance() override { return new CmdIsAuditMode; }
    void Run() override;
};

class CmdSettingsHub {
public:
    // WM_SHOW_SETTINGS to the main program's hidden dialog.
    class ShowDialog : public Command {
    public:
        ShowDialog();
        Command* GetInstance() override { return new ShowDialog; }
        void Run() override;
    };

    class CloseDialog : public Command {
    public:
        CloseDialog();
        Command* GetInstance() override { return new CloseDialog; }
        void Run() override;
    };

    // Keeps running until its timer fires 3 s later, then closes the settings
    // windows unless the user gave input in the last 3 s.
    class CloseDialogIn3Seconds : public Command, public Timer {
    public:
        CloseDialogIn3Seconds();
        Command* GetInstance() override { return new CloseDialogIn3Seconds; }
        void Run() override;
        void OnTimer() override;
    };

    class DestroyKSettings : public Command {
    public:
        DestroyKSettings();
        Command* GetInstance() override { return new DestroyKSettings; }
        void Run() override;
    };

    class DestroyOvelSettingsCmdServer : public Command {
    public:
        DestroyOvelSettingsCmdServer();
        Command* GetInstance() override { return new DestroyOvelSettingsCmdServer; }
        void Run() override;
    };
};

namespace ovelcmd {

inline constexpr unsigned kWmShowSettings = 0x52C;
// How long a send waits for another process's window: a hung window must
// not hold the engine's thread.
inline constexpr unsigned kWindowSendTimeoutMs = 5000;
inline constexpr unsigned kCloseQuietMs = 3000;

// A send to another process's window that gives up on a hung or slow one
// after kWindowSendTimeoutMs; false when unanswered, and then `failure`, when
// given, goes to the debugger. While it waits, only the window's own program
// may have a request served (it may push a command while it handles this).
inline bool SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         const wchar_t* failure = nullptr) noexcept {
    DWORD_PTR answer = 0;
    const ovel::AwaitingProgram awaiting(window);
    if (::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG, kWindowSendTimeoutMs,
                              &answer))
        return true;
    if (failure) ::OutputDebugStringW(failure);
    return false;
}

// Closes the Windows 8 settings window (sent WM_DESTROY, wParam -1) and then
// the Windows 7 one (posted WM_DESTROY); either may be absent.
void CloseSettingsWindows() noexcept;

}  // namespace ovelcmd
