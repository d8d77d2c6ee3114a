// The movie colour badges: an expand and a collapse animation per badge on
// the module's layered window, frames drawn with GDI+ on the frame clock's
// thread, the collapse started by a base-framework timer on the window's
// thread.
#pragma once

#include <movieenhancer/FrameClock.h>

#include <ovel/unique_handle.h>
#include <ovelbase/Timer.h>
#include <ovel/gdiplus_session.h>
#include <ovelmfc/gdiplus_headers.h>

#include <windows.h>

#include <memory>

namespace movie {

inline constexpr int kBadgeWidth = 284;
inline constexpr int kBadgeHeight = 139;
inline constexpr int kFrameCount = 30;
// Posted by an expand's first frame to the window (wParam: the badge), whose
// thread starts that badge's collapse starter.
inline constexpr UINT kStartCollapseStarter = WM_APP + 0x220;

// 1 - cos(3 degrees x index), index 0 to 30.
extern const float kEasing[kFrameCount + 1];

// Serialises the frames with the window thread's starts, stops and the
// surface release. A recursive kernel mutex: the window thread waits for it
// while handling messages sent to it, since a frame holding it moves the
// window, which sends messages to that thread.
class FrameLock {
public:
    FrameLock();
    ~FrameLock();
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;
    void Lock() noexcept;
    void Unlock() noexcept;

private:
    ovel::UniqueHandle mutex_;
};

class FrameLockGuard {
public:
    explicit FrameLockGuard(FrameLock& lock) : lock_(lock) { lock_.Lock(); }
    ~FrameLockGuard() { lock_.Unlock(); }
    FrameLockGuard(const FrameLockGuard&) = delete;
    FrameLockGuard& operator=(const FrameLockGuard&) = delete;

private:
    FrameLock& lock_;
};

// What the animations of one window share: the window, the two surfaces
// and the blank frame, the clock, the lock and the tear-down mark.
struct FrameContext {
    HWND window = nullptr;
    FrameClock* clock = nullptr;
    FrameLock lock;
    bool tearing_down = false;
    bool surfaces_ready = false;
    ovel::UniqueMemoryDc frame_dc;
    ovel::UniqueMemoryDc blank_dc;
    ovel::UniqueBitmap frame_bitmap;
    ovel::UniqueBitmap blank_bitmap;
    HGDIOBJ frame_previous = nullptr;
    HGDIOBJ blank_previous = nullptr;
    std::unique_ptr<Gdiplus::Bitmap> blank;
};

class Animation {
public:
    Animation(FrameContext& context, std::unique_ptr<Gdiplus::Bitmap> badge);
    virtual ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    virtual bool IsRunning() const;
    virtual void Stop();
    virtual int GetFrameCount() const = 0;
    virtual UINT Start(UINT period_ms, UINT flags);
    virtual void Step() = 0;
    virtual void GetDestRect(Gdiplus::Rect& rect) const = 0;
    virtual void GetSourceOrigin(Gdiplus::Point& point) const = 0;
    virtual int GetKind() const { return 3; }
    virtual void Render();
    virtual void SetShapeWnd(HDC dc);

    // The multimedia timer callback: Step, unless the window is being torn
    // down or the frame was cancelled.
    static void CALLBACK OnFrameTimer(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

    int CurrentStep() const { return step_; }
    bool IsHidden() const { return hidden_; }
    bool HasPendingFrame() const { return timer_id_ != 0; }
    void ReleaseBadge() { badge_.reset(); }

protected:
    void CancelFrameTimer();
    void ShowAtTop();
    void Hide();

    FrameContext& context_;
    int step_ = 0;
    UINT timer_id_ = 0;
    std::unique_ptr<Gdiplus::Bitmap> badge_;
    UINT period_ms_ = 13;
    bool running_ = false;
    bool hidden_ = false;
    int screen_width_;

    // A collapse ends its partner expand's run.
    friend class AniColorOnOffCollapse;
    friend class BadgeAnimations;
};

class AniColorOnOffCollapse;

class AniColorOnOffCollapseStarter : public Timer {
public:
    explicit AniColorOnOffCollapseStarter(FrameLock& lock) : lock_(lock) {}
    void OnTimer() override;
    DWORD delay_ms = 0;
    AniColorOnOffCollapse* collapse = nullptr;

private:
    FrameLock& lock_;
};

class AniColorOnOffExpand : public Animation {
public:
    static constexpr DWORD kCollapseDelayMs = 2300;
    AniColorOnOffExpand(FrameContext& context, std::unique_ptr<Gdiplus::Bitmap> badge,
                        AniColorOnOffCollapse& partner);

    void Stop() override;
    int GetFrameCount() const override { return kFrameCount; }
    UINT Start(UINT period_ms, UINT flags) override;
    void Step() override;
    void GetDestRect(Gdiplus::Rect& rect) const override;
    void GetSourceOrigin(Gdiplus::Point& point) const override;

    // On the window thread, for the expand's first frame.
    void StartCollapseStarter();
    AniColorOnOffCollapseStarter& CollapseStarter() { return starter_; }

private:
    AniColorOnOffCollapseStarter starter_;
    AniColorOnOffCollapse& partner_;
    int badge_index_ = 0;
    friend class BadgeAnimations;
};

class AniColorOnOffCollapse : public Animation {
public:
    static constexpr UINT kPeriodMs = 23;
    using Animation::Animation;

    void Stop() override;
    int GetFrameCount() const override { return kFrameCount; }
    void Step() override;
    void GetDestRect(Gdiplus::Rect& rect) const override;
    void GetSourceOrigin(Gdiplus::Point& point) const override { point = Gdiplus::Point(0, 0); }

    // The starter's tick: from step 0 at the collapse period.
    void BeginCollapse();
    void SetPartner(AniColorOnOffExpand* expand) { partner_ = expand; }

private:
    AniColorOnOffExpand* partner_ = nullptr;
};

// The four animations of one window and their drawing surfaces. The
// object holds its own GDI+ start-up while it has pictures, so that they
// never outlive GDI+ whoever else ends it.
class BadgeAnimations {
public:
    enum Badge { kMovieMode = 0, kOff = 1 };
    static constexpr UINT kExpandPeriodMs = 13;

    BadgeAnimations(HWND window, FrameClock& clock);  // BuildBadgeAnimations
    ~BadgeAnimations();
    BadgeAnimations(const BadgeAnimations&) = delete;
    BadgeAnimations& operator=(const BadgeAnimations&) = delete;

    void ShowMovieColorOn();
    void ShowMovieColorOff();
    // WM_DESTROY: marks tear-down, stops all four animations and both
    // collapse starters, cancels pending frames (waiting for one that runs),
    // then releases the surfaces, the pictures and, with end_gdiplus, this
    // object's GDI+ start-up.
    void Release(bool end_gdiplus = true);
    // kStartCollapseStarter.
    void OnStartCollapseStarter(WPARAM badge);

    AniColorOnOffExpand& Expand(Badge b) { return b == kMovieMode ? movie_expand_ : off_expand_; }
    AniColorOnOffCollapse& Collapse(Badge b) { return b == kMovieMode ? movie_collapse_ : off_collapse_; }
    bool SurfacesReady() const { return context_.surfaces_ready; }

private:
    void CreateFrameSurfaces();
    void ReleaseFrameSurfaces();
    void Show(Badge show, Badge stop);

    // First: the pictures below need it. Released by Release(true) only: a
    // module freed with its window still there is under the loader lock.
    ovel::GdiplusModuleSession gdiplus_;
    FrameContext context_;
    // Built in this order (the collapses first, then the expands with their
    // partners).
    AniColorOnOffCollapse movie_collapse_;
    AniColorOnOffCollapse off_collapse_;
    AniColorOnOffExpand movie_expand_;
    AniColorOnOffExpand off_expand_;
    bool released_ = false;
};

}  // namespace movie
