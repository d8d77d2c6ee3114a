// The IME switch hook: a low-level keyboard hook that turns the language key
// (virtual key 0xFF, scan code 0x3E, key down) into Windows key + Space. The
// key itself passes on.
#include <windows.h>

namespace {

constexpr DWORD kLanguageKey = 0xFF;
constexpr DWORD kLanguageScanCode = 0x3E;

HINSTANCE g_module = nullptr;
HHOOK g_hook = nullptr;

void SwitchInputLanguage() {
    INPUT inputs[4] = {};
    const WORD keys[4] = {VK_LWIN, VK_SPACE, VK_SPACE, VK_LWIN};
    for (int i = 0; i < 4; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = keys[i];
        inputs[i].ki.dwFlags = (i >= 2) ? KEYEVENTF_KEYUP : 0;
    }
    if (::SendInput(4, inputs, sizeof(INPUT)) < 4) ::OutputDebugStringW(L"Fail to change IME");
}

LRESULT CALLBACK ImeHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && wParam == WM_KEYDOWN && lParam) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        if (key->scanCode == kLanguageScanCode && key->vkCode == kLanguageKey) {
            ::OutputDebugStringW(L"Virtual-ALT IME change");
            SwitchInputLanguage();
        }
    }
    return ::CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

extern "C" {

// Installs the hook. A hook this library already holds is removed first, so
// a second start (after a resume) never leaves two hooks each switching.
HHOOK WINAPI HookStart() {
    if (g_hook) {
        ::UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
    g_hook = ::SetWindowsHookExW(WH_KEYBOARD_LL, &ImeHookProc, g_module, 0);
    return g_hook;
}

BOOL WINAPI HookStop() {
    if (!g_hook) return FALSE;
    const BOOL removed = ::UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    return removed;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

}  // extern "C"
