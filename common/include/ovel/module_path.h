// The folder of the running program.
#pragma once

#include <windows.h>

#include <string>

namespace ovel {

// With its trailing backslash; empty when the path does not fit.
inline std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring p(path, n < MAX_PATH * 2 ? n : 0);
    const std::size_t slash = p.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash + 1);
}

}  // namespace ovel
