// Where the running program, a module and the system folder are.
#pragma once

#include <windows.h>

#include <string>

namespace ovel {

// Full path of a module (null: the program); empty when it does not fit.
inline std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH * 2);
    return std::wstring(path, n < MAX_PATH * 2 ? n : 0);
}

// The module that holds `address` (a function or variable of it); null (the
// program) when none does.
inline HMODULE ModuleOf(const void* address) {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(address), &module);
    return module;
}

// The folder part of a path, with its trailing backslash; empty without one.
inline std::wstring FolderOfPath(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Folders below end with a backslash; empty when unknown.
inline std::wstring ModuleFolder(HMODULE module) { return FolderOfPath(ModulePath(module)); }
inline std::wstring ProgramFolder() { return ModuleFolder(nullptr); }
inline std::wstring ModuleFolderOf(const void* address) { return ModuleFolder(ModuleOf(address)); }

inline std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return std::wstring(folder, n) + L"\\";
}

// For callers that join with their own backslash.
inline std::wstring WithoutTrailingSlash(std::wstring folder) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

}  // namespace ovel
