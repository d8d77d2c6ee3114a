/*
 * Finds and drives windows for tests and captures their pixels. Input is posted, while text is
 * fetched with messages that wait for an answer. The captures share ReadPixels and differ in
 * source: those from the screen include whatever covers the window, and those from a window's own
 * device context accept only windows of this process. A capture that fails is empty, and
 * SavePixelsPng turns a capture into a PNG.
 */
#include "testsupport/ui.h"

#include "testsupport/process.h"
#include "testsupport/window.h"

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <objidl.h>
#include <gdiplus.h>

namespace testsupport {

namespace {

struct ProcessWindowSearch {
    DWORD pid;
    const std::wstring* title;
    HWND found;
};

BOOL CALLBACK MatchProcessWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<ProcessWindowSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    // TRUE goes on to the next window. With an empty title, the first visible top-level window of
    // the process is taken.
    if (pid != search->pid || !::IsWindowVisible(hwnd)) return TRUE;
    if (!search->title->empty() && WindowText(hwnd) != *search->title) return TRUE;
    search->found = hwnd;
    return FALSE;
}

}  // namespace

HWND WaitForProcessWindow(DWORD pid, const std::wstring& title, DWORD timeout_ms) {
    HWND found = nullptr;
    WaitFor(
        [&] {
            ProcessWindowSearch search{pid, &title, nullptr};
            ::EnumWindows(&MatchProcessWindow, reinterpret_cast<LPARAM>(&search));
            found = search.found;
            return found != nullptr;
        },
        timeout_ms);
    return found;
}

// Asks by message because GetWindowTextW does not fetch the text of a control in another process.
// A failed send and an empty text both give an empty string.
std::wstring WindowText(HWND hwnd) {
    LRESULT length = 0;
    if (!Send(hwnd, WM_GETTEXTLENGTH, 0, 0, &length) || length <= 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    LRESULT copied = 0;
    if (!Send(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), &copied)) return {};
    // The count leaves out the terminating null, and may differ from the length asked for earlier
    // if the text changed in between.
    text.resize(static_cast<size_t>(copied));
    return text;
}

bool WaitForText(HWND hwnd, const std::wstring& text, DWORD timeout_ms) {
    return WaitFor([&] { return WindowText(hwnd) == text; }, timeout_ms);
}

// Posted and not sent: a click that opens a modal dialog would hold a sent message until the
// dialog closes.
bool ClickButton(HWND button) { return Post(button, BM_CLICK); }

// The position is in client coordinates, and the messages go out in the order a real click gives
// them.
bool ClickAt(HWND hwnd, int x, int y) {
    LPARAM at = MAKELPARAM(x, y);
    return Post(hwnd, WM_MOUSEMOVE, 0, at) && Post(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at) &&
           Post(hwnd, WM_LBUTTONUP, 0, at);
}

bool TypeText(HWND control, const std::wstring& text) {
    for (wchar_t c : text)
        if (!Post(control, WM_CHAR, c, 1)) return false;
    return true;
}

bool PressKey(HWND control, UINT virtual_key) {
    // The repeat count 1 sits in the low word and the scan code above it; the release also sets
    // the two top bits. Scan code 0x1C gives 0x001C0001 for the press and 0xC01C0001 for the
    // release.
    UINT scan = ::MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC);
    return Post(control, WM_KEYDOWN, virtual_key, 1 | (scan << 16)) &&
           Post(control, WM_KEYUP, virtual_key, 1 | (scan << 16) | (3u << 30));
}

namespace {

// The build's one screenshots folder (OVEL_SCREENSHOTS, set by the test
// registration: programs that run from folders of their own keep theirs
// there too), or the one beside the program.
std::wstring ScreenshotFolder() {
    wchar_t folder[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"OVEL_SCREENSHOTS", folder, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(folder, n) : SuiteDir() + L"screenshots";
}

}  // namespace

std::wstring SaveScreenshot(HWND hwnd, const std::wstring& name) {
    std::wstring folder = ScreenshotFolder();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // Windows 8 prefix runs keep theirs apart from the Windows 7 ones.
    const std::wstring tag = PrefixTag() == L"win8" ? L"-win8" : L"";
    std::wstring path = folder + L"\\" + name + tag + L".png";
    return SaveWindowPng(hwnd, path) ? path : std::wstring();
}

COLORREF ClientPixels::At(int x, int y) const {
    // Pixels made with RGB() have a zero top byte, so CLR_INVALID cannot be mistaken for one.
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    return pixels[static_cast<size_t>(y) * width + x];
}

namespace {

// The w by h pixels at (x, y) of a device context.
ClientPixels ReadPixels(HDC source, int x, int y, int w, int h) {
    ClientPixels result;
    HDC memory = ::CreateCompatibleDC(source);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory && bitmap && bits) {
        // Selected back before the cleanup, since a bitmap cannot be deleted while a device
        // context holds it.
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        // GDI may batch the copy, so it is flushed before the bits are read directly. Width and
        // height are set only on success, which leaves a failed read empty.
        if (::BitBlt(memory, 0, 0, w, h, source, x, y, SRCCOPY)) {
            ::GdiFlush();
            const auto* quads = static_cast<const RGBQUAD*>(bits);
            result.width = w;
            result.height = h;
            result.pixels.resize(static_cast<size_t>(w) * h);
            for (size_t i = 0; i < result.pixels.size(); ++i)
                result.pixels[i] = RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue);
        }
        ::SelectObject(memory, old);
    }
    if (bitmap) ::DeleteObject(bitmap);
    if (memory) ::DeleteDC(memory);
    return result;
}

}  // namespace

// Reads at least twice. If the pixels keep changing until the timeout, the last read is returned
// all the same, so a result does not prove that the picture settled.
ClientPixels ReadScreenSettled(const RECT& area, DWORD timeout_ms) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return {};
    // A window's pixels reach the screen when its thread flushes them, just
    // after it painted: two reads a moment apart that agree show them.
    HDC screen = ::GetDC(nullptr);
    ClientPixels last = ReadPixels(screen, area.left, area.top, w, h);
    const DWORD start = ::GetTickCount();
    for (;;) {
        ::Sleep(kScreenSettleMs);
        ClientPixels next = ReadPixels(screen, area.left, area.top, w, h);
        const bool settled = next.pixels == last.pixels;
        last = std::move(next);
        if (settled || ::GetTickCount() - start >= timeout_ms) break;
    }
    ::ReleaseDC(nullptr, screen);
    return last;
}

ClientPixels CaptureClient(HWND hwnd) {
    RECT client;
    if (!::IsWindow(hwnd) || !::GetClientRect(hwnd, &client)) return {};
    POINT origin = {0, 0};
    ::ClientToScreen(hwnd, &origin);
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0) return {};
    ::BringWindowToTop(hwnd);
    ::SetForegroundWindow(hwnd);
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME | RDW_UPDATENOW);
    // WM_NULL asks for nothing, but its answer shows that the window's thread is handling messages
    // again before the screen is read.
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 30000, &ignored);
    return ReadScreenSettled({origin.x, origin.y, origin.x + w, origin.y + h});
}

// Repaints the window and reads its client area from its own device context, so no settling on the
// screen is awaited.
ClientPixels CaptureOwnClient(HWND hwnd) {
    RECT client;
    if (!::IsWindow(hwnd) || !::GetClientRect(hwnd, &client) || client.right <= 0 || client.bottom <= 0) return {};
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != ::GetCurrentProcessId()) return {};
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HDC dc = ::GetDC(hwnd);
    if (!dc) return {};
    ClientPixels result = ReadPixels(dc, 0, 0, client.right, client.bottom);
    ::ReleaseDC(hwnd, dc);
    return result;
}

// Takes the window with its frame in a single read, as the screen shows it now: it is neither
// raised nor repainted.
ClientPixels CaptureShownWindow(HWND hwnd) {
    RECT rect;
    if (!::IsWindow(hwnd) || !::GetWindowRect(hwnd, &rect)) return {};
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return {};
    HDC screen = ::GetDC(nullptr);
    ClientPixels result = ReadPixels(screen, rect.left, rect.top, w, h);
    ::ReleaseDC(nullptr, screen);
    return result;
}

std::wstring SavePixelsPng(const ClientPixels& pixels, const std::wstring& name) {
    if (pixels.width <= 0 || pixels.height <= 0) return {};
    std::wstring folder = ScreenshotFolder();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring tag = PrefixTag() == L"win8" ? L"-win8" : L"";
    const std::wstring path = folder + L"\\" + name + tag + L".png";
    Gdiplus::GdiplusStartupInput input = {};
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return {};
    bool ok = false;
    {
        // One pixel at a time through GDI+ takes seconds under Wine.
        std::vector<DWORD> rows(pixels.pixels.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const COLORREF c = pixels.pixels[i];
            // Swaps red and blue and makes the pixel opaque: the COLORREF 0x0000FF, pure red,
            // becomes 0xFFFF0000.
            rows[i] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
        // The bitmap uses the memory of rows without copying it, so rows must outlive it. The
        // enclosing block destroys both before GDI+ is shut down.
        Gdiplus::Bitmap bitmap(pixels.width, pixels.height, pixels.width * 4, PixelFormat32bppARGB,
                               reinterpret_cast<BYTE*>(rows.data()));
        static const CLSID kPngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        ok = bitmap.Save(path.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    return ok ? path : std::wstring();
}

// Both corners are mapped in one call, which lets Windows keep left and right in order when the
// parent is mirrored.
RECT ChildRect(HWND parent, HWND child) {
    RECT rect = {};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// One read with no wait for settling, so the caller must know that the painting is done, for
// instance from WaitForPainted.
ClientPixels CaptureScreen(const RECT& area) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return {};
    HDC screen = ::GetDC(nullptr);
    ClientPixels result = ReadPixels(screen, area.left, area.top, w, h);
    ::ReleaseDC(nullptr, screen);
    return result;
}

namespace {

// Whether the window or a visible descendant waits for a paint.
bool PaintPending(HWND hwnd) {
    // With a null rectangle and FALSE this only asks; it neither erases nor validates anything.
    if (::GetUpdateRect(hwnd, nullptr, FALSE)) return true;
    bool pending = false;
    ::EnumChildWindows(
        hwnd,
        [](HWND child, LPARAM found) -> BOOL {
            // Hidden children are passed over: they are not painted while hidden, so an update
            // region of theirs could hold up the wait.
            if (!::IsWindowVisible(child) || !::GetUpdateRect(child, nullptr, FALSE)) return TRUE;
            *reinterpret_cast<bool*>(found) = true;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&pending));
    return pending;
}

}  // namespace

bool WaitForPainted(HWND hwnd, DWORD timeout_ms) {
    // The first answer ends the paint the thread was in; the second comes
    // after the thread went idle, which puts its window's surface on the screen.
    return WaitFor(
        [&] {
            // Looked at again after the first answer, because messages handled until then may have
            // invalidated something. If so, the next poll starts over.
            return ::IsWindow(hwnd) && !PaintPending(hwnd) && Send(hwnd, WM_NULL, 0, 0) && !PaintPending(hwnd) &&
                   Send(hwnd, WM_NULL, 0, 0);
        },
        timeout_ms);
}

// Reads what has been drawn so far, frame included, and forces no repaint.
ClientPixels DrawnWindow(HWND hwnd) {
    RECT rect;
    if (!::IsWindow(hwnd) || !::GetWindowRect(hwnd, &rect)) return {};
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != ::GetCurrentProcessId()) return {};
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return {};
    // The window's own surface; unmirrored, so its pixels stand as on the screen.
    HDC dc = ::GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_CACHE);
    if (!dc) return {};
    ::SetLayout(dc, 0);
    ClientPixels result = ReadPixels(dc, 0, 0, w, h);
    ::ReleaseDC(hwnd, dc);
    return result;
}

// Handles this thread's paints and leaves other posted messages queued. WM_PAINT keeps coming
// while a window has an update region, so the loop ends only once the window procedures have
// validated theirs.
void PumpPaints() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) ::DispatchMessageW(&msg);
}

}  // namespace testsupport
