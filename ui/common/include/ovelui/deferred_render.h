// A window's picture rendered once it can be seen. While a settings window
// is built, its pages are sized several times before the window first shows
// (made at their template's size, then placed, in parents that are placed
// after them), and each size would render the page's picture again. While
// renders are held, the render of a window that is not on show waits; when
// the hold ends, the waiting windows then on show render once, at the size
// they have by then, and the others at their next render or paint. A
// render that throws is left waiting, for its next read or paint.
#pragma once

#include <windows.h>

#include <ovel/trace.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace ovelui {

// Whether the window and each of its parents up to its top-level window
// carry WS_VISIBLE: it is seen as soon as its top-level window is.
inline bool ShownInTopLevel(HWND window) noexcept {
    if (!::IsWindow(window)) return false;
    for (HWND w = window; w; w = ::GetParent(w)) {
        const LONG_PTR style = ::GetWindowLongPtrW(w, GWL_STYLE);
        if (!(style & WS_CHILD)) return true;
        if (!(style & WS_VISIBLE)) return false;
    }
    return true;
}

// One window's render, held or run at once. Window thread only.
class DeferredRender {
public:
    // `render` renders the window's picture at its client size.
    explicit DeferredRender(std::function<void()> render) : m_render(std::move(render)) {}
    ~DeferredRender() { Forget(); }
    DeferredRender(const DeferredRender&) = delete;
    DeferredRender& operator=(const DeferredRender&) = delete;

    // True when the render of `window` is to wait (renders are held and the
    // window is not on show): it is then waiting. False: the caller renders
    // now, and nothing waits.
    bool Defer(HWND window) {
        if (m_rendering || HoldDepth() == 0 || ShownInTopLevel(window)) {
            Forget();
            return false;
        }
        m_window = window;
        if (!m_isWaiting) Waiting().push_back(this);
        m_isWaiting = true;
        return true;
    }
    bool IsWaiting() const noexcept { return m_isWaiting; }
    // The waiting render, if any, runs now, held or not (the picture is
    // about to be painted or read). One that throws is waiting again.
    void RenderNow() {
        if (!m_isWaiting) return;
        Forget();
        m_rendering = true;
        struct Done {
            bool& rendering;
            ~Done() { rendering = false; }
        } done{m_rendering};
        try {
            m_render();
        } catch (...) {
            WaitAgain();
            throw;
        }
    }

    // Holds renders until the matching Release.
    static void Hold() noexcept { ++HoldDepth(); }
    // Ends a hold; at the last, the waiting windows that are on show render.
    // A render that throws ends the renders: it and those not run yet wait
    // on.
    static void Release() {
        if (HoldDepth() == 0 || --HoldDepth() > 0) return;
        // A render leaves the list; the list is read afresh after each.
        std::vector<DeferredRender*>& waiting = Waiting();
        for (size_t i = 0; i < waiting.size();) {
            if (ShownInTopLevel(waiting[i]->m_window))
                waiting[i]->RenderNow();
            else
                ++i;
        }
    }

private:
    void WaitAgain() {
        Waiting().push_back(this);
        m_isWaiting = true;
    }
    void Forget() noexcept {
        if (!m_isWaiting) return;
        m_isWaiting = false;
        std::vector<DeferredRender*>& waiting = Waiting();
        waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
    }
    static int& HoldDepth() noexcept {
        static int depth = 0;
        return depth;
    }
    static std::vector<DeferredRender*>& Waiting() {
        static std::vector<DeferredRender*> waiting;
        return waiting;
    }

    std::function<void()> m_render;
    HWND m_window = nullptr;
    bool m_isWaiting = false;
    bool m_rendering = false;  // in RenderNow: the render does not wait again
};

// Renders held for as long as it lives.
class RenderHold {
public:
    RenderHold() noexcept { DeferredRender::Hold(); }
    // An exception would end the process here: a render that throws waits
    // for its next read or paint.
    ~RenderHold() {
        try {
            DeferredRender::Release();
        } catch (const std::exception& e) {
            ovel::TraceFormat("render: a render failed at the end of a hold (%s); it waits for its next paint\n",
                              e.what());
        } catch (...) {
            ovel::Trace("render: a render failed at the end of a hold; it waits for its next paint\n");
        }
    }
    RenderHold(const RenderHold&) = delete;
    RenderHold& operator=(const RenderHold&) = delete;
};

}  // namespace ovelui
