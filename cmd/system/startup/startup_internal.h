// Helpers shared by the startup manager's units.
#pragma once

#include <windows.h>

#include <string>

namespace ovelcmd {

// Switches WOW64 file-system redirection off for the thread while it lives.
// In a 64-bit process on 64-bit Windows there is none: that counts as off.
class FileSystemRedirectionOff {
public:
    FileSystemRedirectionOff() noexcept;
    ~FileSystemRedirectionOff();
    FileSystemRedirectionOff(const FileSystemRedirectionOff&) = delete;
    FileSystemRedirectionOff& operator=(const FileSystemRedirectionOff&) = delete;
    [[nodiscard]] bool Off() const noexcept { return off_; }

private:
    PVOID old_ = nullptr;
    bool switched_ = false;
    bool off_ = false;
};

// The readers' progress and failure lines. They go to the debugger output:
// a blocked standard output (the command server's is its log pipe) must not
// stop the command thread.

// The store folder of disabled shortcuts below the program-data folder.
inline constexpr wchar_t kShortcutStoreMaker[] = L"Korvane";
inline constexpr wchar_t kShortcutStoreName[] = L"OvelSpeedUpManager";

// "SOFTWARE\Korvane\Ovel SpeedUp Manager\<backupKey>".
std::wstring StoreSubKey(const wchar_t* backupKey);
// The store key of a LocalType, null for none.
const wchar_t* BackupKeyOf(int localType) noexcept;
// The WORKINGFOLDER text of an entry, empty when there is none.
std::wstring ReadStoredWorkingFolder(const std::wstring& name);

}  // namespace ovelcmd
