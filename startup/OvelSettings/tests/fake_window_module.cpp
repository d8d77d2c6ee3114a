// A window module for the main program's tests. One DLL, copied under the
// file names the public API binds: its type follows from its own file name
// (OvelDisplayManager*.dll 1, OvelSettingsHub*.dll 2, any other 3). Every
// call is logged in the test's simulated notebook (component
// "StartupFakeWindows", lines "Calls"):
//   <file>|create|<argument>   Ovel_CreateWindow; the argument as a number
//                              (the owner window's handle or the level)
//   <file>|destroy             Ovel_DestroyWindow
//   <title>|message|<hex>|<wParam>
//                              0x52C or 0x473 reached the settings window
// The settings module's window is a top-level window titled as the real
// one: "_Korvane Settings Hub" (OvelSettingsHub.dll) or "Settings"
// (OvelSettingsHub2.dll).
#include <simnb/state.h>

#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <string>

namespace {

constexpr wchar_t kComponent[] = L"StartupFakeWindows";
constexpr wchar_t kCalls[] = L"Calls";
constexpr wchar_t kClass[] = L"StartupFakeSettingsWindow";

HMODULE g_module = nullptr;
HWND g_window = nullptr;

std::wstring FileName() {
    wchar_t path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(g_module, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(p.find_last_of(L'\\') + 1);
}

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

int TypeOfThisFile() {
    std::wstring name = Lower(FileName());
    if (name.rfind(L"oveldisplaymanager", 0) == 0) return 1;
    if (name.rfind(L"ovelsettingshub", 0) == 0) return 2;
    return 3;
}

void Log(const std::wstring& line) { simnb::AppendLine(kComponent, kCalls, line); }

LRESULT CALLBACK SettingsProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == 0x52C || msg == 0x473) {
        wchar_t title[64] = {};
        ::GetWindowTextW(hwnd, title, 64);
        wchar_t hex[16] = {};
        std::swprintf(hex, 16, L"0x%X", msg);
        Log(std::wstring(title) + L"|message|" + hex + L"|" + std::to_wstring(wp));
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

extern "C" {

int GetOvelSettingsModuleType() { return TypeOfThisFile(); }

int Ovel_CreateWindow(INT_PTR argument) {
    // A level arrives as a 32-bit int; only its low half is defined.
    long long value = TypeOfThisFile() == 2 ? static_cast<int>(argument) : static_cast<long long>(argument);
    Log(FileName() + L"|create|" + std::to_wstring(value));
    if (TypeOfThisFile() == 2 && !g_window) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &SettingsProc;
        wc.hInstance = g_module;
        wc.lpszClassName = kClass;
        ::RegisterClassW(&wc);
        const wchar_t* title = Lower(FileName()) == L"ovelsettingshub2.dll" ? L"Settings" : L"_Korvane Settings Hub";
        g_window = ::CreateWindowExW(0, kClass, title, WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr, g_module,
                                     nullptr);
    }
    return 1;
}

void Ovel_DestroyWindow() {
    Log(FileName() + L"|destroy");
    if (g_window) ::DestroyWindow(g_window);
    g_window = nullptr;
}

HWND Ovel_GetWindowHandle() { return g_window; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

}  // extern "C"
