// Player-window hook library "RevADI.dll" of the simulated notebook. In
// place of a system-wide hook it posts the notices a test asks for.
//
// Simulated notebook component "WindowHook":
//   Calls    lines: "InitHooksDll <receiver>" and "FinishHook" (receiver in hex)
//   Notices  lines a test appends: "created <window>" or "destroyed <window>"
//            (window in hex). While the hook is started each new line is
//            posted once to the receiver: 0x467 for created, 0x468 for
//            destroyed, wParam = the window.
#include <simwatch/watcher.h>
#include <simnb/state.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kComponent[] = L"WindowHook";
constexpr UINT kWindowCreated = 0x467;
constexpr UINT kWindowDestroyed = 0x468;

std::mutex g_lock;
HWND g_receiver = nullptr;
std::size_t g_posted = 0;                   // notices already handled
simwatch::ComponentWatcher* g_watcher = nullptr;  // kept until the process ends

std::wstring Hex(const void* value) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%llX", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(value)));
    return text;
}

void PostNewNotices() {
    const std::vector<std::wstring> lines = simnb::GetLines(kComponent, L"Notices");
    std::lock_guard<std::mutex> guard(g_lock);
    for (; g_posted < lines.size(); ++g_posted) {
        if (!g_receiver) continue;
        const std::wstring& line = lines[g_posted];
        const std::size_t blank = line.find(L' ');
        if (blank == std::wstring::npos) continue;
        const std::wstring kind = line.substr(0, blank);
        const auto window = static_cast<WPARAM>(std::wcstoull(line.c_str() + blank + 1, nullptr, 16));
        if (kind == L"created") ::PostMessageW(g_receiver, kWindowCreated, window, 0);
        else if (kind == L"destroyed") ::PostMessageW(g_receiver, kWindowDestroyed, window, 0);
    }
}

}  // namespace

extern "C" {

__declspec(dllexport) void __cdecl InitHooksDll(HWND receiver) {
    simnb::AppendLine(kComponent, L"Calls", L"InitHooksDll " + Hex(receiver));
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_receiver = receiver;
        // Notices written before the start belong to an earlier hook.
        g_posted = simnb::GetLines(kComponent, L"Notices").size();
    }
    if (!g_watcher) {
        // The watcher's thread runs in this library: it stays mapped while the
        // process lives, even after its loader frees it.
        HMODULE self = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                             reinterpret_cast<LPCWSTR>(&PostNewNotices), &self);
        g_watcher = new simwatch::ComponentWatcher(kComponent, &PostNewNotices);
    }
}

__declspec(dllexport) void __cdecl FinishHook() {
    simnb::AppendLine(kComponent, L"Calls", L"FinishHook");
    std::lock_guard<std::mutex> guard(g_lock);
    g_receiver = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
    return TRUE;
}

}  // extern "C"
