// GDI+ start-up owners. GDI+ objects must be gone before GDI+ stops.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <mutex>
#include <utility>

namespace ovel {

// GDI+ for a DLL module: started at construction or when asked, and stopped
// only by Stop().
// The destructor leaves GDI+ running, by design: a module's statics are
// destroyed when it is freed, under the loader lock, where GdiplusShutdown
// waits for GDI+'s background thread, which cannot run there.
class GdiplusModuleSession {
public:
    GdiplusModuleSession() noexcept { Start(); }
    explicit GdiplusModuleSession(std::defer_lock_t) noexcept {}
    ~GdiplusModuleSession() = default;
    GdiplusModuleSession(const GdiplusModuleSession&) = delete;
    GdiplusModuleSession& operator=(const GdiplusModuleSession&) = delete;

    // Starts GDI+ unless this session already has; false when it failed.
    bool Start() noexcept {
        if (!token_) {
            Gdiplus::GdiplusStartupInput input;
            if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
        }
        return token_ != 0;
    }
    void Stop() noexcept {
        if (token_) Gdiplus::GdiplusShutdown(std::exchange(token_, 0));
    }
    // Forgets the start-up without stopping GDI+ (the module is going).
    void Leave() noexcept { token_ = 0; }
    [[nodiscard]] bool Started() const noexcept { return token_ != 0; }

private:
    ULONG_PTR token_ = 0;
};

// GDI+ for the process while the session lives.
class GdiplusSession {
public:
    GdiplusSession() noexcept { Start(); }
    explicit GdiplusSession(std::defer_lock_t) noexcept {}
    ~GdiplusSession() { Stop(); }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

    // Starts GDI+ unless this session already has; false when it failed.
    bool Start() noexcept { return session_.Start(); }
    void Stop() noexcept { session_.Stop(); }
    [[nodiscard]] bool Started() const noexcept { return session_.Started(); }

private:
    GdiplusModuleSession session_{std::defer_lock};
};

}  // namespace ovel
