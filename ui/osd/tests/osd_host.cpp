// Hosts the OSD module as the main program does: binds the public API to the
// modules of its folder with a hidden window of its own as owner, creates the
// OSD window and pumps messages until its own window is closed.
#include <ovelapi/ovelapi.h>

#include <windows.h>

namespace {

constexpr wchar_t kHostTitle[] = L"OvelOsdHost";

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        ::DestroyWindow(hwnd);
        return 0;
    }
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &HostProc;
    wc.hInstance = instance;
    wc.lpszClassName = kHostTitle;
    ::RegisterClassW(&wc);
    HWND host = ::CreateWindowExW(0, kHostTitle, kHostTitle, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance,
                                  nullptr);
    if (!host) return 2;
    OVELAPI_Init(host);
    OVELAPI_CreateDisplayManagerDlg();
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    OVELAPI_EndProcess();
    OVELAPI_Exit();
    return 0;
}
