/*
 * Finds the lock files and reads and writes the saved holders. Every path starts from LockFolder,
 * looked up afresh on each call, and an unknown folder travels on as an empty string. Holders are
 * kept as an ini file: section List has Length, and sections 1 to Length each have a PID. Diagnose
 * serves the whole program and is silent unless switched on at start.
 */
#include "lock_files.h"

#include <ovel/module_path.h>
#include <ovel/protected_folder.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <ovelmfc/app.h>

#include <shellapi.h>

#include <string>

namespace autoturn {

namespace {

// Set before the dialog and its sensor callbacks exist, and only read after that.
bool g_diagnostics = false;

// The local Users group by its well-known SID: its localised name differs
// between Windows languages.
constexpr wchar_t kUsersGrant[] = L" /grant *S-1-5-32-545:(M)";

}  // namespace

void SetDiagnosticMode(bool on) { g_diagnostics = on; }

void Diagnose(const wchar_t* text) {
    // The box blocks the calling thread until it is dismissed, so do not call this with a lock
    // held.
    if (g_diagnostics) AfxMessageBox(text, MB_OK);
}

std::wstring LockFolder(const wchar_t* failure_text) {
    const std::wstring folder = ovel::UsersDataFolder({ovel::kRotationLockFolder}, true);
    if (folder.empty()) Diagnose(failure_text);
    return folder;
}

std::wstring HwLockPath() {
    const std::wstring folder = LockFolder(L"HwLockConfirm Fail to get ProgramData Path");
    // Appending to an empty folder would give "\hwlock.ini", a file in the root of the current
    // drive.
    return folder.empty() ? std::wstring() : folder + L"\\hwlock.ini";
}

std::wstring SwLockPath() {
    const std::wstring folder = LockFolder(L"SwLockConfirm Fail to get ProgramData Path");
    return folder.empty() ? std::wstring() : folder + L"\\swlock.ini";
}

void GrantLockFileAccess(const std::wstring& path) {
    const std::wstring tool = ovel::SystemFolder() + L"ICACLS.exe";
    // The quotes keep a path with spaces as one argument.
    const std::wstring arguments = L"\"" + path + L"\"" + kUsersGrant;
    const auto started = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", tool.c_str(), arguments.c_str(), nullptr, SW_HIDE));
    // ShellExecuteW reports success with a value above 32.
    if (started <= 32) ovel::Trace(L"ICACLS could not be started");
}

std::vector<DWORD> ReadSavedHolders(const std::wstring& path) {
    std::vector<DWORD> holders;
    wchar_t text[256] = {};
    ::GetPrivateProfileStringW(L"List", L"Length", L"", text, 255, path.c_str());
    // A missing file ends here; text that is not a number gives a count of 0 and skips the loop.
    if (!text[0]) return holders;
    const long count = std::wcstol(text, nullptr, 10);
    for (long i = 1; i <= count; ++i) {
        const std::wstring section = std::to_wstring(i);
        holders.push_back(::GetPrivateProfileIntW(section.c_str(), L"PID", 0, path.c_str()));
    }
    return holders;
}

void WriteSavedHolders(const std::wstring& path, const std::vector<DWORD>& holders) {
    ::WritePrivateProfileStringW(L"List", L"Length", std::to_wstring(holders.size()).c_str(), path.c_str());
    // The write above creates the file, so access cannot be granted any earlier.
    GrantLockFileAccess(path);
    for (size_t i = 0; i < holders.size(); ++i)
        ::WritePrivateProfileStringW(std::to_wstring(i + 1).c_str(), L"PID", std::to_wstring(holders[i]).c_str(),
                                     path.c_str());
}

std::vector<std::wstring> ReadLockListNames() {
    std::vector<std::wstring> names;
    std::wstring folder = ovel::UsersDataFolder({ovel::kRotationLockFolder}, true);
    if (folder.empty()) return names;
    folder += L"\\LockList";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    WIN32_FIND_DATAW entry = {};
    ovel::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*.*").c_str(), &entry));
    if (!find) return names;
    // FindFirstFileW has already filled in the first entry, so it is handled before asking for the
    // next.
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) continue;
        // The whole file name is kept: "Viewer" gives "Viewer.exe" and "a.txt" gives "a.txt.exe".
        names.push_back(name + L".exe");
    } while (::FindNextFileW(find.get(), &entry));
    return names;
}

}  // namespace autoturn
