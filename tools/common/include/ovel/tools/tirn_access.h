// The tool programs' own access to the notebook maker's BIOS-interface
// library. Requests of every tool process are made one at a time under the
// named semaphore "Tirv_Sema", which is not the engine's "Tirn_Sema": the
// tools serialise among themselves only.
#pragma once

#include <ovel/tirn/entry_points.h>
#include <ovel/unique_handle.h>

#include <windows.h>

namespace ovel::tools {

inline constexpr wchar_t kTirvSemaphoreName[] = L"Tirv_Sema";
// What a waiter and a releaser need of the semaphore: all the access list
// grants (to local system and interactive users).
inline constexpr DWORD kTirvSemaphoreAccess = SYNCHRONIZE | SEMAPHORE_MODIFY_STATE;
inline constexpr int kTirnRequestSize = 11;
inline constexpr int kTirnNotLoaded = 8;  // Call's status without a usable library

// Which library a tool loads for a Windows version.
enum class TirnLibraryRule {
    FastBootTools,   // QuickBootSet, HiberOff: TIRN3.dll on 6.1, else TIRN2.dll
    SpeedupManager,  // OvelSpeedupManager: WTIRN.dll on 6.2 (and GetBiosMode),
                     // TIRN3.dll on 6.1, TIRN2.dll on other 6.x, none below 6
};

struct TirnLibraryChoice {
    const wchar_t* file;  // null: no library for this version
    bool windows8;        // GetBiosMode must report a mode
};
[[nodiscard]] TirnLibraryChoice TirnLibraryFor(TirnLibraryRule rule, DWORD major, DWORD minor) noexcept;

// Opens "Tirv_Sema" (count 1) or creates it with the access list above, in
// the session's namespace; null when neither works.
[[nodiscard]] HANDLE OpenOrCreateTirvSemaphore() noexcept;

class TirnAccess {
public:
    explicit TirnAccess(TirnLibraryRule rule) noexcept;  // not loaded; opens or creates "Tirv_Sema"
    ~TirnAccess();
    TirnAccess(const TirnAccess&) = delete;
    TirnAccess& operator=(const TirnAccess&) = delete;

    // 1 ready, 0 not usable; no retry after a failure is meant. The loaded
    // flag ends equal to the result.
    int Load() noexcept;
    [[nodiscard]] bool IsLoaded() const noexcept { return loaded_ == 1; }

    // kTirnNotLoaded when not loaded (semaphore and library untouched);
    // otherwise one CallBIOSInterface while holding "Tirv_Sema", waited for
    // without time-out. `request` holds at least kTirnRequestSize bytes.
    int Call(int function, unsigned char* request) noexcept;

    // The support probe: a cleared request with the probe word; true when the
    // call returns 0 and the reply starts with the answer word.
    [[nodiscard]] bool IsFunctionSupported(int function) noexcept;
    // The probe request alone, its status and reply unread.
    void SendProbe(int function) noexcept;

    // Frees the library and closes the semaphore.
    void Release() noexcept;

private:
    TirnLibraryRule rule_;
    int loaded_ = 0;
    ovel::UniqueModule module_;
    ovel::UniqueHandle semaphore_;
    InitBIOSInterfaceFn initBiosInterface_ = nullptr;
    CallBIOSInterfaceFn callBiosInterface_ = nullptr;
    GetBiosModeFn getBiosMode_ = nullptr;
};

}  // namespace ovel::tools
