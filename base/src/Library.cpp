// Start-up and shut-down of the library, and its hidden timer window.
#include "Library.h"

#include <ovelbase/OvelBase.h>

namespace {

constexpr wchar_t kTimerWindowName[] = L"OvelSettingsBaseTimerWin";

HINSTANCE g_module = nullptr;
bool g_started = false;
HWND g_startupWindow = nullptr;
// Init, Exit and a first StartTimer may come from different threads.
SRWLOCK g_lock = SRWLOCK_INIT;

LRESULT CALLBACK BaseWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        Timer::SetWindow(hwnd);
        break;
    case WM_NCDESTROY:
        // A destroyed window's handle value may be reused by another window.
        if (Timer::m_hWnd == hwnd) Timer::SetWindow(nullptr);
        break;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND CreateTimerWindow() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = BaseWndProc;
    wc.hInstance = g_module;
    wc.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kTimerWindowName;
    ::RegisterClassExW(&wc);  // fails harmlessly when the class exists

    HWND hwnd = ::CreateWindowExW(0, kTimerWindowName, kTimerWindowName, WS_OVERLAPPEDWINDOW,
                                  0, 0, 0, 0, nullptr, nullptr, g_module, nullptr);
    if (hwnd) ::ShowWindow(hwnd, SW_HIDE);
    return hwnd;
}

}  // namespace

namespace ovelbase {

bool IsLibraryStarted() noexcept {
    ::AcquireSRWLockShared(&g_lock);
    bool started = g_started;
    ::ReleaseSRWLockShared(&g_lock);
    return started;
}

void StartLibrary() noexcept {
    ::AcquireSRWLockExclusive(&g_lock);
    if (!g_started) {
        g_started = true;
        g_startupWindow = CreateTimerWindow();
    }
    ::ReleaseSRWLockExclusive(&g_lock);
}

}  // namespace ovelbase

extern "C" void OVELBASE_Init() noexcept {
    ovelbase::StartLibrary();
}

extern "C" void OVELBASE_Exit() noexcept {
    ::AcquireSRWLockExclusive(&g_lock);
    if (g_started) {
        if (g_startupWindow) {
            // Only the owning thread can destroy the window; from any other
            // thread ask it to close itself.
            if (!::DestroyWindow(g_startupWindow)) ::PostMessageW(g_startupWindow, WM_CLOSE, 0, 0);
            ::UnregisterClassW(kTimerWindowName, g_module);
            Timer::SetWindow(nullptr);
        }
        g_startupWindow = nullptr;
        g_started = false;
    }
    ::ReleaseSRWLockExclusive(&g_lock);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_module = instance;
        ::DisableThreadLibraryCalls(instance);
        break;
    case DLL_PROCESS_DETACH:
        // At process end the system takes the window down itself; user32
        // calls from here are only safe on an explicit unload.
        if (reserved == nullptr) OVELBASE_Exit();
        break;
    default:
        break;
    }
    return TRUE;
}
