// Display colour modes: the maker's colour library, the stored mode of the
// logged-on user, and the movie colour engine that switches to the movie
// mode while a video player plays.
#pragma once

#include <ovelbase/Model.h>
#include <ovelbase/Subject.h>
#include <ovelbase/Timer.h>

#include <windows.h>

#include <list>
#include <string>

namespace ovelcmd::display {

// ---- Colour library ---------------------------------------------------------------

inline constexpr wchar_t kColourLibrary[] = L"QVDColorDll.dll";
inline constexpr wchar_t kColourModeProgram[] = L"GfxColorMode.exe";
inline constexpr DWORD kColourModeProgramWaitMs = 8000;

struct ColourLibraryState {
    HMODULE library = nullptr;  // loaded once, freed by OVELCMD_Release
    int intelColorSupport = 2;  // 2 before initialisation, then 1 ready or 0
    int nvidiaColorSupport = 2;
    bool initialised = false;
};
ColourLibraryState& TheColourLibrary() noexcept;

// Loads the library by full path from the suite's folder, once until
// released; a failed load is not retried.
void InitColorLibrary() noexcept;
// OVELCMD_Release's step: frees the library and forgets what its init said.
void ReleaseColorLibrary() noexcept;
// Nothing on a desktop; else the Intel program, the nVidia function or the
// gamma tables, storing the mode as each path allows.
void ApplyDisplayColorMode(int mode) noexcept;
// The stored mode; 0 when missing.
[[nodiscard]] int ReadDisplayColorMode() noexcept;
// As ReadDisplayColorMode, a stored 10 read as 0.
[[nodiscard]] int ReadDisplayColorModeNo10() noexcept;
void WriteDisplayColorMode(int mode) noexcept;
// Starts GfxColorMode with the mode and stores the mode when it reported
// success. Always 1.
int RunGfxColorMode(int mode) noexcept;
// 1 when the library took the mode (then stored), else 0.
int SetNVidiaColorMode(int mode) noexcept;

// Starts the program as the served session's shell user, hidden when asked,
// and waits for it: 1 only when it ended with exit code 1 within the wait. A
// program still running after the wait is not counted as a success.
int StartProcessInUserSession(const std::wstring& program, const std::wstring& arguments, bool hidden) noexcept;
// The wait of StartProcessInUserSession (kColourModeProgramWaitMs unless set).
void SetColourModeProgramWait(DWORD milliseconds) noexcept;

// ---- Movie colour on/off switch ---------------------------------------------------

// True when "ColorEngineOnOff" holds 0; writes 1 (off) when it is missing.
bool LoadColorEngineOnOff() noexcept;
void StoreColorEngineOnOff(bool on) noexcept;
// The cached switch, loaded on first use.
bool IsColorEngineOnCached() noexcept;
void SetColorEngineOnCached(bool on) noexcept;
// Cached switch off, 1 stored.
void ClearColorEngineOn() noexcept;

// ---- Movie colour engine ----------------------------------------------------------

// Colour modes that count as applied.
[[nodiscard]] bool IsAppliedColourMode(int mode) noexcept;

// The executable name of a process, lower-cased without its last four
// characters; empty when its modules cannot be read.
[[nodiscard]] std::wstring PlayerClassName(DWORD processId);
// Whether a name (as PlayerClassName gives it) may be a video player.
[[nodiscard]] bool IsPlayerCandidate(const std::wstring& name);
// Whether the process has loaded the modules of video playback.
[[nodiscard]] bool HasVideoPlayerModule(DWORD processId);
// The executable file name of a process from a process snapshot;
// "INVALID_HANDLE_VALUE" when no snapshot can be taken, empty when no
// process has the id.
[[nodiscard]] std::wstring ProcessExecutableName(DWORD processId);

}  // namespace ovelcmd::display

// The engine's classes below are outside the namespace: observers tell them
// apart by their class names.

class ProcessAliveChecker : public Subject, public Timer {
public:
    ProcessAliveChecker(std::list<DWORD>* applied, DWORD interval, bool repeat);
    void Start() { StartTimer(interval_); }
    void OnTimer() override;
    // Drops the ended processes; notifies when none is left.
    void CheckAlive();

private:
    std::list<DWORD>* applied_;
    DWORD interval_;
    bool repeat_;
};

class ColorSmoothEffector : public Subject, public Timer {
public:
    static constexpr DWORD kExaminedMs = 200;
    static constexpr DWORD kShortCheckMs = 3000;
    static constexpr DWORD kLongCheckMs = 600000;

    static ColorSmoothEffector& Instance();

    ColorSmoothEffector();
    ~ColorSmoothEffector() override;

    void DetectVideoPlayback(DWORD processId);
    void RestoreIfLastPlayer(DWORD processId);
    void ApplyColorMode(int mode);

    // The checkers' notice: every recognised player has ended.
    void Update(Subject* subject) override;
    void OnTimer() override;

    [[nodiscard]] bool IsApplied(DWORD processId) const;
    [[nodiscard]] bool MovieModeActive() const noexcept { return movieModeActive_; }
    [[nodiscard]] int CurrentColorMode() const noexcept { return currentColorMode_; }
    [[nodiscard]] const std::list<DWORD>& AppliedList() const noexcept { return applied_; }
    ProcessAliveChecker& ShortChecker() noexcept { return *shortChecker_; }
    ProcessAliveChecker& LongChecker() noexcept { return *longChecker_; }

private:
    // True when movie mode is on afterwards: never while the switch is off.
    bool SwitchToMovieMode();
    bool RestoreFromMovieMode(DWORD processId);
    void RestoreSavedModeAndScheme();
    void Pulse(const char* key);
    void StopCheckers();

    int currentColorMode_ = 0;
    bool movieModeActive_ = false;
    std::list<DWORD> examined_;
    std::list<DWORD> applied_;
    ProcessAliveChecker* shortChecker_;
    ProcessAliveChecker* longChecker_;
};

// The two queues of window events: a burst of ids is reported 300 ms after
// its last event, each run of equal ids once.
class PlayerWindowQueue : public Model, public Timer {
public:
    static constexpr DWORD kBurstMs = 300;

    explicit PlayerWindowQueue(DWORD ownProcessId) : ownProcessId_(ownProcessId) {}
    void AddWindow(DWORD processId);
    void OnTimer() override;

private:
    void ReportProcess(DWORD processId);

    std::list<DWORD> queue_;
    DWORD ownProcessId_;
};

class OnMoviePlayerWinCreate : public PlayerWindowQueue {
public:
    using PlayerWindowQueue::PlayerWindowQueue;
};

class OnMoviePlayerWinDestroy : public PlayerWindowQueue {
public:
    using PlayerWindowQueue::PlayerWindowQueue;
};
