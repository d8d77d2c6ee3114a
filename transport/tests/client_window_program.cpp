// A process with nothing but a client-class window, ended by closing it.
#include <cmdtransport/transport.h>

#include <windows.h>

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // DefWindowProcW would only destroy the window on WM_CLOSE and leave the loop in wmain
    // waiting; the posted WM_QUIT ends it.
    if (msg == WM_CLOSE) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int wmain() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = cmdtransport::kClientClass;
    ::RegisterClassW(&wc);
    ::CreateWindowExW(0, cmdtransport::kClientClass, L"OvelPeerCacheWindow", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                      nullptr, wc.hInstance, nullptr);
    // GetMessageW returns 0 for WM_QUIT and -1 on failure, so the test for above 0 ends the loop
    // either way.
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
}
