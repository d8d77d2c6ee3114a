// Text conversions with an explicit code page.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace ovel {

inline std::wstring Widen(std::string_view s, UINT code_page = CP_UTF8) {
    if (s.empty()) return {};
    int n = ::MultiByteToWideChar(code_page, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(code_page, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

inline std::string Narrow(std::wstring_view s, UINT code_page = CP_UTF8) {
    if (s.empty()) return {};
    int n = ::WideCharToMultiByte(code_page, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) ::WideCharToMultiByte(code_page, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Folder of the module that holds `address` (a function or variable of it),
// with a trailing backslash.
inline std::wstring ModuleFolderOf(const void* address) {
    HMODULE mod = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(address), &mod);
    wchar_t path[MAX_PATH * 2] = {};
    DWORD n = ::GetModuleFileNameW(mod, path, static_cast<DWORD>(std::size(path)));
    std::wstring p(path, n);
    size_t slash = p.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash + 1);
}

}  // namespace ovel
