// GDI+ for the process while the session lives. GDI+ objects must be gone
// before the session stops.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <mutex>
#include <utility>

namespace ovel {

class GdiplusSession {
public:
    GdiplusSession() noexcept { Start(); }
    explicit GdiplusSession(std::defer_lock_t) noexcept {}
    ~GdiplusSession() { Stop(); }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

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
    [[nodiscard]] bool Started() const noexcept { return token_ != 0; }

private:
    ULONG_PTR token_ = 0;
};

}  // namespace ovel
