/*
 * Drives windows from a test and reads back what they painted. HostDialog::Open starts GDI+, moves
 * the pointer to the far corner and shows a popup. Post queues a message and pumps until the
 * thread is quiet; Capture forces a repaint, pumps, reads the client pixels and saves them as a
 * PNG. Near and Hex compare and print the colours read.
 */
#include "view_host.h"

#include "resource.h"

#include <testsupport/process.h>

#include <cstdio>
#include <cstdlib>

namespace viewtest {

void StartGdiplus() {
    // The initialiser of the static runs once, so later calls do not start GDI+ again.
    static ULONG_PTR token = [] {
        ULONG_PTR t = 0;
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&t, &input, nullptr);
        return t;
    }();
    (void)token;
}

void Pump() {
    MSG msg;
    // After the last dispatched message two more passes have to stay empty, each after a 5 ms
    // sleep: the reset to 0 becomes 1 at the loop's end, then 2, then 3 stops it. This also
    // catches messages that arrive a moment late.
    for (int idle = 0; idle < 3; ++idle) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Timers the controls set for real are not part of these tests;
            // a short one would otherwise keep the pump from ever idling.
            if (msg.message == WM_TIMER) continue;
            idle = 0;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(5);
    }
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ::PostMessageW(hwnd, message, wParam, lParam);
    Pump();
}

bool Near(COLORREF c, COLORREF want, int tolerance) {
    // CLR_INVALID is refused first, since its three channels read as 255 and would match white.
    return c != CLR_INVALID && std::abs(GetRValue(c) - GetRValue(want)) <= tolerance &&
           std::abs(GetGValue(c) - GetGValue(want)) <= tolerance &&
           std::abs(GetBValue(c) - GetBValue(want)) <= tolerance;
}

std::string Hex(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

testsupport::ClientPixels Capture(CWnd& window, const std::wstring& name) {
    window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    Pump();
    testsupport::ClientPixels pixels = testsupport::CaptureOwnClient(window.m_hWnd);
    if (pixels.width > 0 && pixels.height > 0) {
        Gdiplus::Bitmap image(pixels.width, pixels.height, PixelFormat24bppRGB);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x) {
                const COLORREF c = pixels.At(x, y);
                image.SetPixel(x, y, Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c)));
            }
        const std::wstring folder = testsupport::SuiteDir() + L"screenshots";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        static const CLSID kPngEncoder = {0x557cf406, 0x1a04, 0x11d3,
                                          {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        image.Save((folder + L"\\" + name + L".png").c_str(), &kPngEncoder, nullptr);
    }
    return pixels;
}

bool HostDialog::Open(int width, int height) {
    StartGdiplus();
    // The pointer stays away: no real mouse moves reach the windows.
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    if (!Create(IDD_POPUP_MESSAGE)) return false;
    SetWindowPos(&CWnd::wndTop, 0, 0, width, height, SWP_SHOWWINDOW);
    Pump();
    return true;
}

}  // namespace viewtest
