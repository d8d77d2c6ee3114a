// The engine's access to the notebook maker's BIOS-interface library: one
// object per feature model, every BIOS function the engine uses as one
// operation, every library call serialised across objects and processes by
// the named semaphore "Tirn_Sema".
#pragma once

#include <ovel/tirn/entry_points.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <atomic>

namespace ovelcmd {

inline constexpr wchar_t kTirnSemaphoreName[] = L"Tirn_Sema";
inline constexpr int kTirnBufferSize = 16;
inline constexpr int kTirnNotLoaded = 8;  // result of a call without a library

// The library file for a Windows version: NT 6.2 "WTIRN.dll" (whose BIOS mode
// is checked), NT 6.1 "TIRN3.dll", any other "TIRN2.dll".
struct TirnLibraryChoice {
    const wchar_t* file;
    bool windows8;
};
[[nodiscard]] TirnLibraryChoice TirnLibraryFor(DWORD major, DWORD minor) noexcept;

// How long a library call waits for "Tirn_Sema" (the command server's only
// thread must not hang on a semaphore another process keeps).
inline constexpr DWORD kTirnSemaphoreWaitMs = 10000;
// Sets the wait for tests; 0 restores kTirnSemaphoreWaitMs.
void SetTirnSemaphoreWait(DWORD ms) noexcept;

// The rights that the semaphore's access list grants to local system and to
// interactive users, and the one thing either may open it for.
inline constexpr DWORD kTirnSemaphoreAccess = SYNCHRONIZE | SEMAPHORE_MODIFY_STATE;
// Opens "Tirn_Sema" with kTirnSemaphoreAccess, or creates it with that access
// list, owned by this process's account; null when neither works.
[[nodiscard]] HANDLE OpenOrCreateTirnSemaphore() noexcept;
// The same for a semaphore of any name. One that exists already is used only
// when its owner is this process's account, the local system or the
// administrators: any other process could have made it first, to hold every
// call or to let calls through together. Null then, with `foreign` true and a
// line to the debugger.
[[nodiscard]] HANDLE OpenOrCreateTirnSemaphore(const wchar_t* name, bool& foreign) noexcept;

class TirnInterface;

// Holds the interface's "Tirn_Sema" for one library call. Acquired() is false
// when the wait ran out or the semaphore of the name was someone else's (a
// line goes to the debugger): the call must then not be made.
class TirnSemaphoreHold {
public:
    explicit TirnSemaphoreHold(TirnInterface& bios) noexcept;
    ~TirnSemaphoreHold();
    TirnSemaphoreHold(const TirnSemaphoreHold&) = delete;
    TirnSemaphoreHold& operator=(const TirnSemaphoreHold&) = delete;

    // Held, or there is no semaphore to wait for (none could be made).
    [[nodiscard]] bool Acquired() const noexcept { return held_ || (!semaphore_ && !refused_); }

private:
    HANDLE semaphore_;
    bool refused_;
    bool held_;
};

class TirnInterface {
public:
    TirnInterface() noexcept;  // not loaded; opens or creates "Tirn_Sema"
    // The same with the semaphore of this name (a string that outlives it).
    explicit TirnInterface(const wchar_t* semaphoreName) noexcept;
    ~TirnInterface();          // frees the library, closes the semaphore
    TirnInterface(const TirnInterface&) = delete;
    TirnInterface& operator=(const TirnInterface&) = delete;

    // 1 when the library is loaded and usable. A failed attempt can be
    // retried; a success is kept.
    int Load() noexcept;
    // Frees the library (a later Load loads it again); the semaphore stays.
    void Unload() noexcept;
    [[nodiscard]] bool IsLoaded() const noexcept { return loaded_ == 1; }
    [[nodiscard]] int ModelNumber() const noexcept { return modelNumber_; }
    // The semaphore for a call: one found foreign is looked for again, as
    // its maker may have let the name go. Null when there is none.
    [[nodiscard]] HANDLE SemaphoreForCall() noexcept;
    [[nodiscard]] bool SemaphoreRefused() const noexcept { return semaphoreForeign_; }

    // One CallBIOSInterface under the semaphore (the buffer holds at least 16
    // bytes); 8 without a call when not loaded or the semaphore stays taken.
    int Call(int function, unsigned char* buffer) noexcept;
    // The support probe of a function: 1 when the probe's answer comes back.
    int IsFunctionSupported(int function) noexcept;

    int ReadPowerMeter(unsigned short values[5]) noexcept;      // 0x77
    int SetRadioState(int values[5]) noexcept;                  // 0x6A
    int CallFunction75(unsigned char bytes[3]) noexcept;        // 0x75
    bool IsWirelessPowerOn() noexcept;                          // 0x75, 0x84
    int SwitchWirelessPower(bool on) noexcept;                  // 0x75 sequence
    int QueryModelNumber() noexcept;                            // 0x04
    int GetKeyboardBacklightInfo() noexcept;                    // 0x78, 0x81
    int GetKeyboardBacklightLevel(int* level) noexcept;         // 0x78, 0x80
    int GetFastBiosMode() noexcept;                             // 0x81
    bool SetFastBiosMode(bool enable) noexcept;                 // 0x81
    bool GetFfsrState() noexcept;                               // 0x7F, 0x80
    int QueryFfsrState() noexcept;                              // 0x7F, 0x81
    int CallFunction7F() noexcept;                              // 0x7F, 0x81
    int CallFunction7FFfsr() noexcept;                          // 0x7F, 0x82
    int GetFastOnState() noexcept;                              // 0x82
    int SetFastOnState(unsigned char value) noexcept;           // 0x82
    int SetSilentMode(bool enable, int option) noexcept;        // 0x32
    int SetRadioOnFlag(bool on) noexcept;                       // 0x7A
    int GetTouchpadState(int* state) noexcept;                  // 0x2F

private:
    // The probe made inside an operation: the call must also return 0.
    // 0 supported; else the call's non-zero result, or -1 for a wrong answer.
    int ProbeInline(int function) noexcept;

    int loaded_ = 0;
    const wchar_t* semaphoreName_ = kTirnSemaphoreName;
    bool semaphoreForeign_ = false;  // before semaphore_: its open sets it
    ovel::UniqueHandle semaphore_;
    ovel::UniqueModule module_;  // freed before the semaphore closes
    InitBIOSInterfaceFn initBiosInterface_ = nullptr;
    CallBIOSInterfaceFn callBiosInterface_ = nullptr;
    GetBiosModeFn getBiosMode_ = nullptr;
    int modelNumber_ = 0;
};

// The engine's own access object, built when the module loads and never
// destroyed; OVELCMD_Release unloads its library.
TirnInterface& EngineTirnInterface() noexcept;

// 0 off, 1 on, 2 undetermined (the start value); shared with the fast-boot model.
std::atomic<int>& FastBiosState() noexcept;
// Levels of the keyboard backlight; 0 while unknown.
std::atomic<int>& KeyboardBacklightLevelCount() noexcept;

// Runs the device console tool "DevCon.exe /rescan" from the suite's
// "CmdServer" folder (the engine's own folder when the suite's path is not
// recorded) and waits for it to end, at most kDevConWaitMs.
inline constexpr DWORD kDevConWaitMs = 60000;
void RunDevConRescan() noexcept;

// The waits between the steps of SwitchWirelessPower; null restores Sleep.
using TirnSleep = void (*)(DWORD ms);
void SetTirnSleep(TirnSleep sleep) noexcept;

}  // namespace ovelcmd
