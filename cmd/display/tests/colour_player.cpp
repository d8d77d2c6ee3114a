// Stands for a video player: loads the DLLs named on its command line, then
// shows a hidden top-level window titled "colour-player <pid>" and runs
// until that window is closed or two minutes have passed. Copied under the
// names of players and browsers.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!::LoadLibraryW(argv[i])) return 2;
    }
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"colour-player";
    ::RegisterClassW(&wc);
    const std::wstring title = L"colour-player " + std::to_wstring(::GetCurrentProcessId());
    HWND window = ::CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                    wc.hInstance, nullptr);
    if (!window) return 3;
    ::SetTimer(nullptr, 0, 120000, nullptr);
    MSG msg;
    while (::IsWindow(window) && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) break;
        ::DispatchMessageW(&msg);
    }
    return 0;
}
