// Top-level windows that other processes find by title or class, for the
// suite window commands' tests.
//
//   suite_window_peer <title> <class> [hang]
//
// Records every WM_SHOW_SETTINGS (0x52C), WM_DESTROY and WM_QUIT the window
// gets in the simulated notebook, component "Windows", lines "Messages":
// "<title>: <message hex> <wParam hex> <lParam hex>". WM_QUIT ends the
// program with exit code 7, WM_CLOSE with 0. A posted kPeerMark (WM_APP + 1)
// stores its lParam as the value "Handled:<title>": the messages posted
// before it have been handled then. With "hang" the window's thread stops
// pumping messages once the window exists.
#include <simnb/state.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT kPeerMark = WM_APP + 1;

std::wstring g_title;
bool g_closed = false;

void Record(UINT message, WPARAM wParam, LPARAM lParam) {
    wchar_t line[160];
    std::swprintf(line, 160, L"%ls: %X %llX %llX", g_title.c_str(), message, static_cast<unsigned long long>(wParam),
                  static_cast<unsigned long long>(lParam));
    simnb::AppendLine(L"Windows", L"Messages", line);
}

LRESULT CALLBACK PeerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case 0x52C:
            Record(message, wParam, lParam);
            return 1;
        case WM_DESTROY:
            // Recorded only: the window stays, as the suite's own windows
            // decide for themselves what a foreign WM_DESTROY means.
            Record(message, wParam, lParam);
            return 0;
        case kPeerMark:
            simnb::SetDword(L"Windows", L"Handled:" + g_title, static_cast<DWORD>(lParam));
            return 0;
        case WM_CLOSE:
            g_closed = true;
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    g_title = argv[1];
    const std::wstring window_class = *argv[2] ? argv[2] : L"SuiteWindowPeer";
    const bool hang = argc >= 4 && std::wstring(argv[3]) == L"hang";
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PeerProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = window_class.c_str();
    if (!::RegisterClassW(&wc)) return 3;
    HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, g_title.c_str(), WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    if (!hwnd) return 3;
    if (hang) ::Sleep(INFINITE);
    MSG msg;
    for (;;) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) return 4;
        if (got == 0) break;
        ::DispatchMessageW(&msg);
    }
    if (g_closed) return 0;
    // A WM_QUIT posted from outside.
    Record(WM_QUIT, msg.wParam, msg.lParam);
    return 7;
}
