// The main program's part in opening the Windows 8 settings window, for a
// user whose administrator flag is the number given: binds the public API
// to a window of its own and asks it for the settings window at that
// level. Ends once the settings window is gone.
#include <ovelapi/ovelapi.h>

#include <windows.h>

#include <cstdlib>

namespace {

constexpr UINT_PTR kWatch = 1;

}  // namespace

int main(int argc, char** argv) {
    const int level = argc > 1 ? std::atoi(argv[1]) : 0;
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"OvelUserHost", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    if (!owner) return 2;
    OVELAPI_Init(owner);
    OVELAPI_CreateSettingsHubDlg(level);
    bool seen = false;
    ::SetTimer(owner, kWatch, 200, nullptr);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == owner && msg.message == WM_TIMER && msg.wParam == kWatch) {
            const bool open = ::FindWindowW(nullptr, L"Settings") != nullptr;
            if (seen && !open) break;
            seen = seen || open;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    OVELAPI_EndProcess();
    ::DestroyWindow(owner);
    return seen ? 0 : 5;
}
