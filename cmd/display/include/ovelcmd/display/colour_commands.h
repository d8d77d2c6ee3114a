// The display colour commands, the movie colour enhancer commands and the
// engine's hidden window "-MovieColorEnhancer-" that ties them together.
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/Observer.h>
#include <ovelbase/Timer.h>

#include <windows.h>

#include <memory>
#include <string>

class OnMoviePlayerWinCreate;
class OnMoviePlayerWinDestroy;

#define OVEL_COLOUR_COMMAND(Name)                            \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }

class CmdDisplayColor {
public:
    OVEL_COLOUR_COMMAND(GetStatus);
    OVEL_COLOUR_COMMAND(GetColorMode);
    OVEL_COLOUR_COMMAND(SetColorMode);
    OVEL_COLOUR_COMMAND(SetAutoColorMode);
    OVEL_COLOUR_COMMAND(GetIntelSupport);
    OVEL_COLOUR_COMMAND(RecoverColorMode);
};

class MovieColorEnhancer {
public:
    OVEL_COLOUR_COMMAND(CmdStart);
    OVEL_COLOUR_COMMAND(CmdStop);
    OVEL_COLOUR_COMMAND(CmdIsRunning);
    OVEL_COLOUR_COMMAND(CmdSetOn);
    OVEL_COLOUR_COMMAND(CmdSetOff);
    OVEL_COLOUR_COMMAND(CmdIsOn);
    OVEL_COLOUR_COMMAND(CmdApplyEffect);
    OVEL_COLOUR_COMMAND(CmdSetColorMode);

    // Kept running until the player process is gone, 15 ticks have passed,
    // or the engine cancels it.
    class CmdRestoreEffect : public Command, public Timer {
    public:
        CmdRestoreEffect();
        Command* GetInstance() override { return new CmdRestoreEffect; }
        void Run() override;
        void Cancel() override;
        void OnTimer() override;

    private:
        DWORD processId_ = 0;
        int ticks_ = 0;
        DWORD interval_ = 300;
    };

    // Every instance attaches the one relay to the effector; the relay turns
    // movie-colour changes into events of its own observers.
    class CmdEffectorObserver : public Command {
    public:
        CmdEffectorObserver();
        Command* GetInstance() override { return new CmdEffectorObserver; }
        void Run() override;
        void Update(Subject* subject) override;
    };
};

#undef OVEL_COLOUR_COMMAND

namespace ovelcmd::display {

inline constexpr wchar_t kMovieColorEnhancerTitle[] = L"-MovieColorEnhancer-";
inline constexpr UINT kWmPlayerWindowCreated = 0x467;
inline constexpr UINT kWmPlayerWindowDestroyed = 0x468;
inline constexpr UINT kWmMovieColorEnable = 0x5220;
inline constexpr WPARAM kMovieColorEnableCode = 5000;

// The engine's hidden movie colour window object; at most one, created on
// demand and deleted when its window is destroyed.
class MovieColorEnhancerWnd : public Observer {
public:
    // The object, created when there is none.
    static MovieColorEnhancerWnd& Instance();
    // The object when there is one, else null.
    static MovieColorEnhancerWnd* Existing() noexcept;

    MovieColorEnhancerWnd();
    ~MovieColorEnhancerWnd() override;

    void Create(HINSTANCE instance);
    // Destroys the window, which deletes this object.
    void Destroy();
    [[nodiscard]] HWND Window() const noexcept { return window_; }

    void Update(Subject* subject) override;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate(HWND hwnd);
    void OnDestroy();
    void OnMonitorPowerChange();
    void OnSessionChange(WPARAM code);

    std::unique_ptr<OnMoviePlayerWinCreate> created_;
    std::unique_ptr<OnMoviePlayerWinDestroy> destroyed_;
    HINSTANCE instance_ = nullptr;
    HWND window_ = nullptr;
    bool auditMode_ = false;
};

// The player-window hook library, loaded with the engine.
struct HookLibraryState {
    HMODULE library = nullptr;
    void(__cdecl* initHooks)(HWND receiver) = nullptr;
    void(__cdecl* finishHook)() = nullptr;
    int hookStarted = 0;
    int users = 0;
};
HookLibraryState& TheHookLibrary() noexcept;
void LoadHooksDll() noexcept;
void UnloadHooksDll() noexcept;

}  // namespace ovelcmd::display
