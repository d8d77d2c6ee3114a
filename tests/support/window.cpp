/*
 * Finds, messages, pumps and captures windows for tests, in this process or another. The waits
 * poll: they test a condition, compare GetTickCount with the start, then sleep briefly, so a
 * timeout can overrun by about one sleep. Pumping rests on PumpQueued, which PumpMessages repeats
 * for a given time. WaitForHostHandled finds another process's host window by title and posts it a
 * numbered mark, which comes back as a window property once the messages posted before it were
 * handled.
 */
#include "testsupport/window.h"
#include "testsupport/ui.h"
#include "testsupport/unanswering_window.h"
#include "testsupport/window_host.h"

#include <ovel/unique_handle.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <iterator>
#include <utility>
#include <vector>
namespace Gdiplus { using std::min; using std::max; }
#include <gdiplus.h>

namespace testsupport {

namespace {

HWND Find(const std::wstring& title, const std::wstring& window_class) {
    return ::FindWindowW(window_class.empty() ? nullptr : window_class.c_str(),
                         title.empty() ? nullptr : title.c_str());
}

}  // namespace

// The new thread runs no message loop: once the window exists it blocks on release_, so messages
// sent from other threads get no answer. The constructor waits for the made event, so hwnd_ is
// assigned before it returns.
UnansweringWindow::UnansweringWindow(const std::wstring& title)
    : release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    ovel::UniqueHandle made(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread_ = std::thread([this, title, event = made.get()] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OvtUnansweringWindow";
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
        ::SetEvent(event);
        ::WaitForSingleObject(release_.get(), INFINITE);
        ::DestroyWindow(hwnd_);
    });
    ::WaitForSingleObject(made.get(), INFINITE);
}

UnansweringWindow::~UnansweringWindow() { Release(); }

// May run twice, as the destructor calls it too: setting the event again changes nothing, and
// joinable() is false after the first join. The window is destroyed on its own thread, as
// DestroyWindow requires.
void UnansweringWindow::Release() {
    ::SetEvent(release_.get());
    if (thread_.joinable()) thread_.join();
}

HWND WaitForWindow(const std::wstring& title, const std::wstring& window_class, DWORD timeout_ms) {
    DWORD start = ::GetTickCount();
    for (;;) {
        // Looked up before the clock is checked, so a timeout of 0 still gets one attempt.
        if (HWND h = Find(title, window_class)) return h;
        // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10
        // gives 0x20, 32 ms.
        if (::GetTickCount() - start >= timeout_ms) return nullptr;
        ::Sleep(20);
    }
}

bool WaitForWindowGone(const std::wstring& title, const std::wstring& window_class, DWORD timeout_ms) {
    DWORD start = ::GetTickCount();
    while (Find(title, window_class)) {
        if (::GetTickCount() - start >= timeout_ms) return false;
        ::Sleep(20);
    }
    return true;
}

bool Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result, DWORD timeout_ms) {
    DWORD_PTR r = 0;
    // On failure or timeout *result stays untouched, so the return value must be checked first.
    if (!::SendMessageTimeoutW(hwnd, msg, wp, lp, SMTO_ABORTIFHUNG, timeout_ms, &r)) return false;
    if (result) *result = static_cast<LRESULT>(r);
    return true;
}

bool Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return ::PostMessageW(hwnd, msg, wp, lp) != FALSE; }

bool SendCopyData(HWND to, HWND from, ULONG_PTR dw_data, const void* data, DWORD size, LRESULT* result,
                  DWORD timeout_ms) {
    COPYDATASTRUCT cds = {dw_data, size, const_cast<void*>(data)};
    // Sent and not posted, because cds lives on this stack frame and the receiver reads it during
    // the call.
    return Send(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&cds), result, timeout_ms);
}

void PumpMessages(DWORD ms) {
    DWORD start = ::GetTickCount();
    // Drains the queue at least once, even when ms is 0; between passes the wait ends on new input
    // or after 5 ms.
    do {
        PumpQueued();
        if (::GetTickCount() - start >= ms) break;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (::GetTickCount() - start < ms);
}

bool RunPumping(const std::function<void()>& fn, DWORD timeout_ms, const std::function<void()>& unblock) {
    std::atomic<bool> done{false};
    std::thread runner([&] {
        fn();
        done = true;
    });
    const bool in_time = PumpUntil([&] { return done.load(); }, timeout_ms);
    if (!in_time && unblock) unblock();
    // The runner uses this function's locals by reference, so even after a timeout it must end
    // before the return. This wait has no limit: fn has to finish by itself or through unblock.
    // The result was fixed earlier, so a late finish still returns false.
    PumpUntil([&] { return done.load(); }, INFINITE);
    runner.join();
    return in_time;
}

bool SaveWindowPng(HWND hwnd, const std::wstring& path) {
    RECT rc;
    if (!::IsWindow(hwnd) || !::GetWindowRect(hwnd, &rc)) return false;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return false;

    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    bool own_window = owner == ::GetCurrentProcessId();
    if (!own_window) {
        // Another process's window is read off the screen, as a person sees
        // it: bring it up and let its thread finish painting first.
        ::BringWindowToTop(hwnd);
        ::SetForegroundWindow(hwnd);
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
        // The paint comes after the first answer (sent messages go first);
        // the second answer comes after the paint.
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 30000, &ignored);
        ::SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 30000, &ignored);
        ReadScreenSettled(rc);
    } else {
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    }
    ovel::WindowDc screen(nullptr);
    ovel::UniqueMemoryDc mem(::CreateCompatibleDC(screen.get()));
    ovel::UniqueBitmap bmp(::CreateCompatibleBitmap(screen.get(), w, h));
    if (!mem || !bmp) return false;
    {
        // The guard's scope ends before GDI+ reads the bitmap, which must not be selected into a
        // DC at that point.
        ovel::SelectGuard sel(mem.get(), bmp.get());
        // A window of this process can paint itself into the bitmap even
        // when covered; the screen holds what others show.
        if (!own_window || !::PrintWindow(hwnd, mem.get(), 0))
            ::BitBlt(mem.get(), 0, 0, w, h, screen.get(), rc.left, rc.top, SRCCOPY);
    }

    Gdiplus::GdiplusStartupInput input = {};
    input.GdiplusVersion = 1;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    bool ok = false;
    Gdiplus::GpBitmap* image = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bmp.get(), nullptr, &image) == Gdiplus::Ok) {
        static const CLSID kPngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        ok = Gdiplus::DllExports::GdipSaveImageToFile(image, path.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
        // Disposed before GdiplusShutdown, which no GDI+ object may outlive.
        Gdiplus::DllExports::GdipDisposeImage(image);
    }
    Gdiplus::GdiplusShutdown(token);
    return ok;
}

void PumpQueued() {
    std::vector<std::pair<HWND, WPARAM>> ticked;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        bool again = false;
        if (msg.message == WM_TIMER) {
            const std::pair<HWND, WPARAM> timer{msg.hwnd, msg.wParam};
            // Windows produces WM_TIMER when the queue is otherwise empty, so a timer faster than
            // its handler could keep this loop going for ever. A repeated window and id pair is
            // still dispatched but ends the pass: ticks A, B, A return after the third.
            again = std::find(ticked.begin(), ticked.end(), timer) != ticked.end();
            ticked.push_back(timer);
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        if (again) return;
    }
}

namespace {

struct HostSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchHostWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<HostSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    wchar_t title[64] = {};
    ::GetWindowTextW(hwnd, title, 64);
    // std::size counts the terminating null; comparing it too would match only a title equal to
    // the bare prefix.
    const size_t prefix = std::size(window_host::kTitlePrefix) - 1;
    if (pid != search->pid || std::wcsncmp(title, window_host::kTitlePrefix, prefix) != 0) return TRUE;
    search->found = hwnd;
    return FALSE;
}

}  // namespace

bool WaitForHostHandled(DWORD pid, DWORD timeout_ms) {
    HostSearch search{pid, nullptr};
    ::EnumWindows(&MatchHostWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return false;
    static std::atomic<LONG_PTR> marks{0};
    // Marks start at 1, so a missing property, read as 0, never matches, nor does one left by an
    // earlier call in this process.
    const LONG_PTR mark = ++marks;
    if (!Post(search.found, window_host::kMarkMessage, 0, mark)) return false;
    const DWORD start = ::GetTickCount();
    while (reinterpret_cast<LONG_PTR>(::GetPropW(search.found, window_host::kMarkProperty)) != mark) {
        if (::GetTickCount() - start >= timeout_ms || !::IsWindow(search.found)) return false;
        ::Sleep(10);
    }
    return true;
}

}  // namespace testsupport
