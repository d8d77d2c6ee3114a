#include "hub_module.h"

int RightToLeftLayout = 0;
CString UiFontFace = L"Segoe UI";
int DisplayDpiMode = 0;

void ApplyRightToLeftLayout(HWND hwnd) {
    if (RightToLeftLayout != 1 || !hwnd) return;
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, style | WS_EX_LAYOUTRTL | WS_EX_NOINHERITLAYOUT);
}
