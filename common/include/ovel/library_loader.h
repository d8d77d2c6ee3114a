// Loading the outside DLLs the suite calls by file name.
#pragma once

#include <ovel/module_path.h>

#include <windows.h>

#include <new>
#include <string>

namespace ovel {

// Loads `file` by full path from the host program's folder, else from the
// system folder; the current folder and PATH are never searched, so a DLL
// planted there is not picked up by a process with more rights than its
// planter. The DLL's own imports are looked for beside it first. Null with
// the last loader error when neither folder has it.
inline HMODULE LoadSuiteLibrary(const wchar_t* file) noexcept {
    try {
        DWORD error = ERROR_MOD_NOT_FOUND;
        for (const std::wstring& folder : {ProgramFolder(), SystemFolder()}) {
            if (folder.empty()) continue;
            if (HMODULE module = ::LoadLibraryExW((folder + file).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))
                return module;
            error = ::GetLastError();
        }
        ::SetLastError(error);
    } catch (const std::bad_alloc&) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return nullptr;
}

}  // namespace ovel
