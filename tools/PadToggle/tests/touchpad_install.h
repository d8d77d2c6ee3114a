// Puts the touchpad library stand-in where PadToggle looks for it: the
// prefix's 64-bit Program Files, folder "Elantech", with the maker's switch
// program beside it (a copy of the library serves as that file). Removed
// again when the object goes.
#pragma once

#include <testsupport/process.h>
#include <testsupport/registry.h>

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace touchtest {

inline std::wstring ProgramFiles() {
    return testsupport::RegGetString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                     L"ProgramFilesDir", KEY_WOW64_64KEY)
        .value_or(L"C:\\Program Files");
}

inline std::wstring ElantechFolder() { return ProgramFiles() + L"\\Elantech"; }

class ScopedTouchpadLibrary {
public:
    explicit ScopedTouchpadLibrary(bool library = true, bool tool = true) {
        Remove();
        ::SHCreateDirectoryExW(nullptr, ElantechFolder().c_str(), nullptr);
        const std::wstring standIn = testsupport::SuiteDir() + L"..\\platform-bin\\ETDApi.dll";
        if (library) ok_ = ::CopyFileW(standIn.c_str(), (ElantechFolder() + L"\\ETDApi.dll").c_str(), FALSE) != 0;
        if (tool)
            ok_ = ::CopyFileW(standIn.c_str(), (ElantechFolder() + L"\\TouchpadEnableDisable.exe").c_str(), FALSE) &&
                  ok_;
    }
    ~ScopedTouchpadLibrary() { Remove(); }
    ScopedTouchpadLibrary(const ScopedTouchpadLibrary&) = delete;
    ScopedTouchpadLibrary& operator=(const ScopedTouchpadLibrary&) = delete;

    [[nodiscard]] bool Installed() const { return ok_; }

private:
    static void Remove() {
        for (const wchar_t* file : {L"\\ETDApi.dll", L"\\TouchpadEnableDisable.exe"})
            ::DeleteFileW((ElantechFolder() + file).c_str());
        ::RemoveDirectoryW(ElantechFolder().c_str());
    }
    bool ok_ = true;
};

}  // namespace touchtest
