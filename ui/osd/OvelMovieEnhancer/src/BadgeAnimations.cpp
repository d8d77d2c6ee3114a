/*
 * Plays two badges on one layered window, each as an expand, a pause and a collapse. Show arms a
 * one-shot timer; its callback takes the frame lock, steps the animation, draws and arms the next
 * timer, so a run goes on only while its steps re-arm. The expand's first frame posts a message to
 * the window's thread, which starts the timer that later begins the collapse. The collapse's last
 * step hides the window and ends the expand's run. The four animations share one context, and
 * Release marks it as torn down before freeing anything, so that late callbacks do nothing.
 */
#include <movieenhancer/BadgeAnimations.h>

#include <cstdio>

namespace movie {

// Slow at the start, faster towards the end: index 10 gives 0.134, index 20 gives 0.5. Growth
// reads the table forwards, shrinking reads it backwards.
const float kEasing[kFrameCount + 1] = {0,     0.00137f, 0.00547f, 0.0123f, 0.0218f, 0.034f, 0.0489f, 0.0664f,
                                        0.0864f, 0.109f, 0.134f, 0.161f, 0.191f, 0.223f, 0.257f, 0.293f,
                                        0.331f, 0.37f,  0.412f, 0.455f, 0.5f,   0.546f, 0.593f, 0.641f,
                                        0.69f,  0.741f, 0.791f, 0.843f, 0.895f, 0.947f, 1.0f};

namespace {

// Relative paths, resolved against the process's current directory at the moment the pictures are
// loaded.
constexpr wchar_t kMovieModeBadge[] = L"res/movie_mode.bin";
constexpr wchar_t kOffBadge[] = L"res/hide.bin";
constexpr wchar_t kBlankFrame[] = L"res/bgBlank.bin";
constexpr int kHiddenPosition = 12000;

// A picture file read with GDI+; null when it cannot be read.
std::unique_ptr<Gdiplus::Bitmap> LoadBadge(const wchar_t* path) {
    // FromFile can return an object even when the file could not be read, so the status is tested
    // as well as the pointer.
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(path));
    if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
    return bitmap;
}

class MultimediaClock : public FrameClock {
public:
    UINT Arm(UINT period_ms, UINT flags, LPTIMECALLBACK callback, DWORD_PTR user) override {
        // The animations pass 0 as flags, which is TIME_ONESHOT: each frame has to arm the next
        // one.
        return ::timeSetEvent(period_ms, 0, callback, user, flags | TIME_CALLBACK_FUNCTION);
    }
    // A callback already on its way can still arrive after this returns, which is why OnFrameTimer
    // compares ids.
    void Cancel(UINT id) override { ::timeKillEvent(id); }
};

}  // namespace

FrameClock& MultimediaFrameClock() {
    static MultimediaClock clock;
    return clock;
}

// ---------------------------------------------------------------- lock

FrameLock::FrameLock() : mutex_(::CreateMutexW(nullptr, FALSE, nullptr)) {}

FrameLock::~FrameLock() = default;

void FrameLock::Lock() noexcept {
    if (!mutex_) return;
    const HANDLE mutex = mutex_.get();
    for (;;) {
        // Only sent messages end the wait early; posted ones stay in the queue for the window's
        // own message loop.
        const DWORD r = ::MsgWaitForMultipleObjects(1, &mutex, FALSE, INFINITE, QS_SENDMESSAGE);
        // An abandoned mutex belongs to the waiter all the same, so it counts as taken.
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0) return;
        if (r != WAIT_OBJECT_0 + 1) return;
        // Messages sent to this thread (a frame moving the window) are
        // handled inside PeekMessage.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// Must run on the thread that locked, once for each Lock, because the mutex counts nested locks.
void FrameLock::Unlock() noexcept {
    if (mutex_) ::ReleaseMutex(mutex_.get());
}

// ---------------------------------------------------------------- Animation

Animation::Animation(FrameContext& context, std::unique_ptr<Gdiplus::Bitmap> badge)
    : context_(context), badge_(std::move(badge)), screen_width_(::GetSystemMetrics(SM_CXSCREEN)) {}

// Cancels no timer itself: the set's destructor runs Release before its animations go.
Animation::~Animation() = default;

bool Animation::IsRunning() const { return running_; }

void Animation::Stop() {
    running_ = false;
    CancelFrameTimer();
}

UINT Animation::Start(UINT period_ms, UINT flags) {
    period_ms_ = period_ms;
    // There is room for one timer id, so an animation has at most one frame pending.
    CancelFrameTimer();
    // Callers hold the frame lock. A callback that fires before the id is stored waits for the
    // lock and then finds its id here.
    if (context_.clock) timer_id_ = context_.clock->Arm(period_ms, flags, &Animation::OnFrameTimer,
                                                        reinterpret_cast<DWORD_PTR>(this));
    return timer_id_;
}

void Animation::CancelFrameTimer() {
    if (timer_id_ && context_.clock) context_.clock->Cancel(timer_id_);
    timer_id_ = 0;
}

void CALLBACK Animation::OnFrameTimer(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* animation = reinterpret_cast<Animation*>(user);
    // The lock comes before the checks, since a stop or a release may change the id or the mark
    // while this callback waits.
    FrameLockGuard guard(animation->context_.lock);
    // A frame cancelled or replaced after its timer went off, or one of a
    // window being destroyed, does nothing.
    if (animation->context_.tearing_down || animation->timer_id_ == 0 || animation->timer_id_ != id) return;
    animation->Step();
}

void Animation::ShowAtTop() {
    // Centred on the primary screen's width as it was at construction: 1920 gives 960 - 142 = 818.
    const int x = screen_width_ / 2 - kBadgeWidth / 2;
    constexpr UINT flags = SWP_NOACTIVATE | SWP_SHOWWINDOW;
    if (!::SetWindowPos(context_.window, HWND_TOPMOST, x, 1, kBadgeWidth, kBadgeHeight, flags))
        ::SetWindowPos(context_.window, HWND_TOPMOST, x, 1, kBadgeWidth, kBadgeHeight, flags);
}

void Animation::Hide() {
    ::SetWindowPos(context_.window, HWND_TOPMOST, kHiddenPosition, kHiddenPosition, 0, 0,
                   SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

// Draws one frame, hands it to the window and then wipes the surface with the blank. Without the
// wipe, the wider frames of a collapse would still show around the narrower ones.
void Animation::Render() {
    Gdiplus::Rect dest;
    Gdiplus::Point source;
    GetDestRect(dest);
    GetSourceOrigin(source);
    const HDC frame_dc = context_.frame_dc.get();
    const HDC blank_dc = context_.blank_dc.get();
    if (frame_dc) {
        Gdiplus::Graphics graphics(frame_dc);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
        // The first expand step gives 284 x 0.00137, cut to width 0: the window is shown, but
        // nothing is drawn yet.
        if (badge_ && dest.Width > 0)
            graphics.DrawImage(badge_.get(), dest, source.X, source.Y, kBadgeWidth, kBadgeHeight, Gdiplus::UnitPixel);
    }
    SetShapeWnd(frame_dc);
    if (frame_dc && blank_dc) ::BitBlt(frame_dc, 0, 0, kBadgeWidth, kBadgeHeight, blank_dc, 0, 0, SRCCOPY);
}

void Animation::SetShapeWnd(HDC dc) {
    RECT rect = {};
    ::GetWindowRect(context_.window, &rect);
    // The window's own position is passed back, so the update changes the picture without moving
    // the window.
    POINT destination = {rect.left, rect.top};
    SIZE size = {kBadgeWidth, kBadgeHeight};
    POINT origin = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (::UpdateLayeredWindow(context_.window, nullptr, &destination, &size, dc, &origin, 0, &blend, ULW_ALPHA))
        return;
    // Read before the debug output calls, which could change the last error.
    const DWORD error = ::GetLastError();
    if (error == ERROR_INVALID_PARAMETER) ::OutputDebugStringA("\nUpdateLayeredWindow() nInvalidParameter");
    char line[64];
    std::snprintf(line, sizeof line, "fail: SetShapeWnd (errorCode=0x%lx)", static_cast<unsigned long>(error));
    ::OutputDebugStringA(line);
}

// ---------------------------------------------------------------- expand

AniColorOnOffExpand::AniColorOnOffExpand(FrameContext& context, std::unique_ptr<Gdiplus::Bitmap> badge,
                                         AniColorOnOffCollapse& partner)
    : Animation(context, std::move(badge)), starter_(context.lock), partner_(partner) {}

UINT AniColorOnOffExpand::Start(UINT period_ms, UINT flags) {
    const UINT id = Animation::Start(period_ms, flags);
    running_ = true;
    return id;
}

// Ends the whole badge, whichever part is playing: the running flag stays set through the pause
// and the collapse, so Show can call this during any of them.
void AniColorOnOffExpand::Stop() {
    running_ = false;
    hidden_ = true;
    starter_.StopTimer();
    partner_.Stop();
    step_ = kFrameCount;
    CancelFrameTimer();
    Hide();
}

void AniColorOnOffExpand::Step() {
    if (hidden_) Hide();
    // Steps 1 to 29 draw and the 30th ends the run. At 13 ms each the timers add up to 390 ms,
    // well within the 2300 ms before the collapse.
    if (++step_ >= kFrameCount) {
        // The badge stands; the running flag stays until its collapse ends.
        step_ = 0;
        CancelFrameTimer();
        return;
    }
    if (hidden_) return;
    if (step_ == 1) {
        starter_.delay_ms = kCollapseDelayMs;
        starter_.collapse = &partner_;
        // The base timer belongs to the window's thread.
        ::PostMessageW(context_.window, kStartCollapseStarter, badge_index_, 0);
    }
    // The window is moved before drawing because SetShapeWnd takes the target position from the
    // window, which after a Hide is still the parked one.
    ShowAtTop();
    Render();
    // Armed only after the drawing, so the frames of one animation do not overlap; a slow frame
    // delays the next.
    Start(period_ms_, 0);
}

void AniColorOnOffExpand::StartCollapseStarter() {
    // The flags tested here are also written by frames on the clock's thread.
    FrameLockGuard guard(context_.lock);
    // Stopped since its first frame: the collapse is not due.
    if (!running_ || hidden_ || !starter_.collapse) return;
    starter_.StartTimer(starter_.delay_ms);
}

void AniColorOnOffExpand::GetDestRect(Gdiplus::Rect& rect) const {
    // Widens from the middle: step 20 gives width 142 at x 71, step 29 width 268 at x 8.
    const int w = static_cast<int>(kBadgeWidth * kEasing[step_]);
    rect = Gdiplus::Rect(static_cast<int>(kBadgeWidth / 2.0f - w / 2.0f), 0, w, kBadgeHeight);
}

void AniColorOnOffExpand::GetSourceOrigin(Gdiplus::Point& point) const {
    // The source row moves up to 0, so the picture slides down into place as it widens: row 131 at
    // step 1, 18 at step 20, 0 at step 29.
    point = Gdiplus::Point(0, static_cast<int>(kBadgeHeight * kEasing[kFrameCount - step_]));
}

void AniColorOnOffCollapseStarter::OnTimer() {
    // Stopped first, so that one start gives one collapse.
    StopTimer();
    if (!collapse) return;
    FrameLockGuard guard(lock_);
    collapse->BeginCollapse();
}

// ---------------------------------------------------------------- collapse

void AniColorOnOffCollapse::BeginCollapse() {
    // Show resets only the expand's flag, so a collapse hidden by an earlier Stop is made visible
    // again here.
    hidden_ = false;
    CancelFrameTimer();
    step_ = 0;
    Start(kPeriodMs, 0);
}

void AniColorOnOffCollapse::Stop() {
    running_ = false;
    hidden_ = true;
    step_ = kFrameCount;
    Hide();
    // The expand's flag stands for the whole badge; left set, it would make Show ignore later
    // requests for it.
    if (partner_) partner_->running_ = false;
    CancelFrameTimer();
}

void AniColorOnOffCollapse::Step() {
    if (hidden_) Hide();
    // As in the expand, 29 frames are drawn and the 30th step ends the run, here after 30 x 23 =
    // 690 ms of timers.
    if (++step_ >= kFrameCount) {
        running_ = false;
        step_ = 0;
        CancelFrameTimer();
        Hide();
        if (partner_) partner_->running_ = false;
        return;
    }
    if (!hidden_) {
        Render();
        Start(period_ms_, 0);
    }
}

void AniColorOnOffCollapse::GetDestRect(Gdiplus::Rect& rect) const {
    // Step 1 reads index 29, width 268, which is where the expand stopped, so the badge does not
    // jump. Step 29 reads index 1, width 0.
    const int w = static_cast<int>(kBadgeWidth * kEasing[kFrameCount - step_]);
    rect = Gdiplus::Rect(static_cast<int>(kBadgeWidth / 2.0f - w / 2.0f), 0, w, kBadgeHeight);
}

// ---------------------------------------------------------------- the set

BadgeAnimations::BadgeAnimations(HWND window, FrameClock& clock)
    : movie_collapse_(context_, LoadBadge(kMovieModeBadge)),
      off_collapse_(context_, LoadBadge(kOffBadge)),
      movie_expand_(context_, LoadBadge(kMovieModeBadge), movie_collapse_),
      off_expand_(context_, LoadBadge(kOffBadge), off_collapse_) {
    // The animations refer to the context, so it can be filled after they are built: none starts
    // before Show.
    context_.window = window;
    context_.clock = &clock;
    movie_expand_.badge_index_ = kMovieMode;
    off_expand_.badge_index_ = kOff;
    // Set afterwards because the expands do not exist yet when the collapses are built.
    movie_collapse_.SetPartner(&movie_expand_);
    off_collapse_.SetPartner(&off_expand_);
    CreateFrameSurfaces();
}

// Does nothing more if Release has already run.
BadgeAnimations::~BadgeAnimations() { Release(false); }

void BadgeAnimations::CreateFrameSurfaces() {
    if (context_.surfaces_ready) return;
    {
        const ovel::WindowDc screen(nullptr);
        context_.frame_dc.reset(::CreateCompatibleDC(screen.get()));
        context_.blank_dc.reset(::CreateCompatibleDC(screen.get()));
    }
    if (!context_.blank) context_.blank = LoadBadge(kBlankFrame);
    if (context_.blank) {
        // Fully transparent where the blank frame is.
        context_.blank->GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), context_.frame_bitmap.put());
        // A second copy of the blank: frames are drawn on the first, and this one stays untouched
        // to wipe it.
        context_.blank->GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), context_.blank_bitmap.put());
    }
    if (context_.frame_bitmap)
        context_.frame_previous = ::SelectObject(context_.frame_dc.get(), context_.frame_bitmap.get());
    if (context_.blank_bitmap)
        context_.blank_previous = ::SelectObject(context_.blank_dc.get(), context_.blank_bitmap.get());
    context_.surfaces_ready = true;
}

void BadgeAnimations::ReleaseFrameSurfaces() {
    if (!context_.surfaces_ready) return;
    // A bitmap cannot be deleted while it is selected into a device context, so the previous ones
    // go back first.
    if (context_.frame_previous) ::SelectObject(context_.frame_dc.get(), context_.frame_previous);
    if (context_.blank_previous) ::SelectObject(context_.blank_dc.get(), context_.blank_previous);
    context_.frame_bitmap.reset();
    context_.blank_bitmap.reset();
    context_.frame_dc.reset();
    context_.blank_dc.reset();
    context_.frame_previous = context_.blank_previous = nullptr;
    context_.surfaces_ready = false;
}

void BadgeAnimations::Show(Badge show, Badge stop) {
    FrameLockGuard guard(context_.lock);
    if (context_.tearing_down) return;
    // Both badges use the same window, so the other one has to end before this one starts.
    if (Expand(stop).IsRunning()) Expand(stop).Stop();
    AniColorOnOffExpand& expand = Expand(show);
    // A repeated request neither restarts nor prolongs a badge that is still showing.
    if (expand.IsRunning()) return;
    // An earlier Stop leaves the animation hidden with step 30, and its next step would end the
    // run at once.
    expand.hidden_ = false;
    expand.step_ = 0;
    expand.Start(kExpandPeriodMs, 0);
}

void BadgeAnimations::ShowMovieColorOn() { Show(kMovieMode, kOff); }

void BadgeAnimations::ShowMovieColorOff() { Show(kOff, kMovieMode); }

void BadgeAnimations::OnStartCollapseStarter(WPARAM badge) {
    // Checked before the cast, because Expand takes any value but kMovieMode for the off badge.
    if (badge == kMovieMode || badge == kOff) Expand(static_cast<Badge>(badge)).StartCollapseStarter();
}

void BadgeAnimations::Release(bool end_gdiplus) {
    if (released_) return;
    {
        // Waits for a frame that is running; frames that go off later see
        // the mark or their cancelled id.
        FrameLockGuard guard(context_.lock);
        context_.tearing_down = true;
        for (Badge b : {kMovieMode, kOff}) {
            // Flags and timers are cleared directly, since Stop would also move and hide the
            // window.
            Expand(b).CollapseStarter().StopTimer();
            Expand(b).running_ = false;
            Expand(b).CancelFrameTimer();
            Collapse(b).running_ = false;
            Collapse(b).CancelFrameTimer();
        }
        // Still under the lock, so no frame can be drawing on the surfaces as they go.
        ReleaseFrameSurfaces();
        for (Animation* a : {static_cast<Animation*>(&movie_collapse_), static_cast<Animation*>(&off_collapse_),
                             static_cast<Animation*>(&movie_expand_), static_cast<Animation*>(&off_expand_)})
            a->ReleaseBadge();
        context_.blank.reset();
        released_ = true;
    }
    // Comes last because GDI+ pictures must be deleted before GDI+ is shut down.
    if (end_gdiplus) gdiplus_.Stop();
}

}  // namespace movie
