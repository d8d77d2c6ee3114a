// Folders that the local system account keeps for itself below the machine's
// program-data folder, and the checks of what it finds there: a user can
// create a folder of that name first (as a junction, say) or plant a file in
// it, and every later write of the system account would follow.
//
// A folder or file is trusted when it is no reparse point, is owned by local
// system, the administrators or this process's own account, and, for a file,
// has no second name (a hard link that a user made to a file elsewhere). A
// descriptor without an owner is not trusted: the program-data folder is on
// the system volume, which always keeps owners.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>
#include <aclapi.h>
#include <knownfolders.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace ovel {

// What this module's folders are made with: local system and administrators
// only, inherited by everything below.
inline constexpr wchar_t kSystemFolderAccess[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// The decision on one object, from what its handle reports.
inline bool IsTrustedSystemObject(DWORD attributes, DWORD links, PSECURITY_DESCRIPTOR descriptor,
                                  PSID self) noexcept {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && links > 1) return false;
    if (!descriptor) return false;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner) return false;
    return ::IsWellKnownSid(owner, WinLocalSystemSid) || ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
           (self && ::IsValidSid(self) && ::EqualSid(owner, self));
}

// The user of this process's token (a TOKEN_USER block); empty on failure.
inline std::vector<BYTE> ProcessTokenUser() {
    std::vector<BYTE> user;
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return user;
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return user;
    user.resize(size);
    if (!::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) user.clear();
    return user;
}

// Checks an open folder or file itself, not what its name leads to.
inline bool IsTrustedHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return false;
    PSID owner = nullptr;
    UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          descriptor.put()) != ERROR_SUCCESS)
        return false;
    std::vector<BYTE> user = ProcessTokenUser();
    PSID self = user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    return IsTrustedSystemObject(info.dwFileAttributes, info.nNumberOfLinks, descriptor.get(), self);
}

// A file that is no reparse point and has one name: what may be moved by
// the system account whatever its owner.
inline bool IsPlainSingleFile(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileInformationByHandle(handle, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
           info.nNumberOfLinks == 1;
}

// Opens a folder or file without following a reparse point.
inline UniqueHandle OpenItself(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags) {
    return UniqueHandle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The folder exists (made here with kSystemFolderAccess when missing and
// `create`) and is trusted. A refusal leaves one line for the debugger.
inline bool IsTrustedFolder(const std::wstring& path, bool create) {
    if (create) {
        UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(kSystemFolderAccess, SDDL_REVISION_1,
                                                                   descriptor.put(), nullptr)) {
            SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
            ::CreateDirectoryW(path.c_str(), &attributes);
        }
    }
    UniqueHandle folder =
        OpenItself(path, READ_CONTROL | FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!folder) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder.get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !IsTrustedHandle(folder.get())) {
        ::OutputDebugStringW((path + L" is a link or not the system's: not used\n").c_str());
        return false;
    }
    return true;
}

// The machine's program-data folder (known folder ProgramData); empty when
// it cannot be found.
inline std::wstring ProgramDataFolder() {
    PWSTR known = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &known)) && known) folder = known;
    ::CoTaskMemFree(known);
    return folder;
}

// "<program data>\<levels...>" with every level below the program-data
// folder checked (and, with `create`, made when missing); empty when one is
// refused or missing. No trailing backslash.
inline std::wstring SystemDataFolder(std::initializer_list<const wchar_t*> levels, bool create) {
    std::wstring path = ProgramDataFolder();
    if (path.empty()) return {};
    for (const wchar_t* level : levels) {
        path += L"\\";
        path += level;
        if (!IsTrustedFolder(path, create)) return {};
    }
    return path;
}

// Renames an open file (opened with DELETE) to `target`, a full path; an
// existing target is not replaced. The target folder is checked against the
// thread's token at this call: impersonating a user makes it that user's
// move, while the file itself was granted when it was opened.
inline bool MoveOpenedFile(HANDLE file, const std::wstring& target) {
    const std::wstring name = L"\\??\\" + target;
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    name.copy(rename->FileName, name.size());
    return ::SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != FALSE;
}

// Opens a file for a move: DELETE and its attributes, not following a
// reparse point.
inline UniqueHandle OpenForMove(const std::wstring& path) {
    return OpenItself(path, DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE, OPEN_EXISTING, 0);
}

}  // namespace ovel
