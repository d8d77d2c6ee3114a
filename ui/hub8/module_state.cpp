/*
 * Mirrors a window for a right-to-left layout, adding to its extended styles without dropping any.
 */
#include "hub_module.h"

#include <kit8/module_look.h>

int DisplayDpiMode = 0;

void ApplyRightToLeftLayout(HWND hwnd) {
    if (kit8::RightToLeftLayout() != 1 || !hwnd) return;
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, style | WS_EX_LAYOUTRTL | WS_EX_NOINHERITLAYOUT);
}
