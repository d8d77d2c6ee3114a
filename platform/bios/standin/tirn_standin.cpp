// Stand-in of the notebook maker's BIOS-interface library, built three times
// under the names the suite loads (WTIRN.dll, TIRN3.dll, TIRN2.dll); each
// file's .def lists its exports. Answers come from the simulated notebook
// (bios_functions.h).
#include "bios_functions.h"

#include <simnb/state.h>
#include <ovel/tirn/entry_points.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <type_traits>

namespace {

HMODULE g_module = nullptr;

std::wstring FileName() {
    wchar_t path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(g_module, path, MAX_PATH);
    std::wstring p(path, n);
    size_t slash = p.find_last_of(L"\\/");
    return slash == std::wstring::npos ? p : p.substr(slash + 1);
}

void RecordEntry(const std::wstring& what) { simnb::AppendLine(tirnsim::kComponent, L"Entries", FileName() + L" " + what); }

}  // namespace

extern "C" {

int __cdecl InitBIOSInterface() {
    RecordEntry(L"InitBIOSInterface");
    return static_cast<int>(simnb::GetDword(tirnsim::kComponent, L"InitResult", 0));
}

int __cdecl CallBIOSInterface(int function, unsigned char* buffer) { return tirnsim::CallFunction(function, buffer); }

int __cdecl GetBiosMode(int* mode) {
    RecordEntry(L"GetBiosMode");
    int m = static_cast<int>(simnb::GetDword(tirnsim::kComponent, L"BiosMode", 1));
    if (mode) *mode = m;
    return m;
}

int __cdecl GetTirnErrorMsgW(int code, wchar_t* text, int capacity) {
    RecordEntry(L"GetTirnErrorMsgW " + std::to_wstring(code));
    if (!text || capacity <= 0) return 0;
    wchar_t fallback[64];
    swprintf(fallback, std::size(fallback), L"BIOS error %d", code);
    std::wstring message = simnb::GetString(tirnsim::kComponent, L"ErrorText", fallback);
    size_t n = std::min(message.size(), static_cast<size_t>(capacity - 1));
    wmemcpy(text, message.data(), n);
    text[n] = L'\0';
    return 1;
}

int __cdecl GetBiosDataThroughDrvr(unsigned char* block) {
    if (!block) return 1;
    auto data = simnb::GetBinary(tirnsim::kComponent, L"BiosData");
    if (data) memcpy(block, data->data(), std::min(data->size(), static_cast<size_t>(tirn::kBiosDataSize)));
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        ::DisableThreadLibraryCalls(instance);
        // A machine without the maker's library: loading fails.
        if (simnb::GetDword(tirnsim::kComponent, L"Absent", 0) == 1) return FALSE;
    }
    return TRUE;
}

}  // extern "C"

// The exports keep the types the callers look them up with.
static_assert(std::is_same_v<decltype(&InitBIOSInterface), InitBIOSInterfaceFn>);
static_assert(std::is_same_v<decltype(&CallBIOSInterface), CallBIOSInterfaceFn>);
static_assert(std::is_same_v<decltype(&GetBiosMode), GetBiosModeFn>);
static_assert(std::is_same_v<decltype(&GetTirnErrorMsgW), GetTirnErrorMsgWFn>);
static_assert(std::is_same_v<decltype(&GetBiosDataThroughDrvr), GetBiosDataThroughDrvrFn>);
