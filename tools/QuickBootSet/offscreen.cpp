/*
 * Wraps one paint cycle of a window: the caller draws into a memory bitmap and a single BitBlt
 * shows the finished picture, without flicker.
 */
#include "offscreen.h"

#include <ovel/unique_handle.h>

namespace qbs {

void PaintOffscreen(HWND hwnd, const std::function<void(Gdiplus::Graphics&, const RECT&)>& draw) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    RECT client;
    ::GetClientRect(hwnd, &client);
    const int w = client.right - client.left, h = client.bottom - client.top;
    if (w > 0 && h > 0) {
        ovel::UniqueMemoryDc memory(::CreateCompatibleDC(dc));
        ovel::UniqueBitmap bitmap(::CreateCompatibleBitmap(dc, w, h));
        if (memory && bitmap) {
            HGDIOBJ old = ::SelectObject(memory.get(), bitmap.get());
            {
                // The inner block ends the Graphics before the BitBlt, so GDI+ has finished with
                // the memory DC by then.
                Gdiplus::Graphics g(memory.get());
                draw(g, client);
            }
            ::BitBlt(dc, 0, 0, w, h, memory.get(), 0, 0, SRCCOPY);
            ::SelectObject(memory.get(), old);
        }
    }
    ::EndPaint(hwnd, &ps);
}

}  // namespace qbs
