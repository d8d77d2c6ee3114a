// Folders that the local system account keeps for itself below the machine's
// program-data folder, and the checks of what it finds there: a user can
// create a folder of that name first (as a junction, say) or plant a file in
// it, and every later write of the system account would follow.
//
// A folder or file is trusted when it is no reparse point, is owned by local
// system, the administrators or this process's own account, and, for a file,
// has no second name (a hard link that a user made to a file elsewhere). A
// descriptor without an owner is not trusted: the program-data folder is on
// the system volume, which always keeps owners. A folder must also let
// nobody else write: one that does is given its own list again when one of
// those accounts owns it (made by an installer with inherited rights, say)
// and all it holds is trusted so; one that holds anything else is refused.
// A folder another account made (a user's program, before the launcher
// first ran) is taken over when it holds nothing: owned by the
// administrators and given its own list; one that holds anything stays
// refused. A list is set on the folder alone, never passed on to what it
// holds: a hard link a user put there keeps its file's own list. A repaired
// folder's files are then given its list each on itself, once checked.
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
// The users' folders below the suite's own (the rotation tool's lock files,
// the on-screen display's log): the same, and the Users group may change
// what is in them (read, write, delete; no change of rights or owner).
inline constexpr wchar_t kUsersFolderAccess[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)";
// The suite's own folder below the program-data folder, which only the
// system side makes: a user's program that made it would own it.
inline constexpr wchar_t kSuiteDataFolder[] = L"Korvane";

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

// Rights that change a folder or what it holds.
inline constexpr ACCESS_MASK kFolderWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_EA |
                                                  FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC |
                                                  WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

// True when the list of `descriptor` lets nobody but local system, the
// administrators, `self` and the creator-owner placeholder write. No list at
// all lets everybody; an allowing entry of a kind without a plain SID counts
// as somebody else's.
inline bool ListLetsOnlyTheSystemWrite(PSECURITY_DESCRIPTOR descriptor, PSID self) noexcept {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!descriptor || !::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry)) return false;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == ACCESS_DENIED_OBJECT_ACE_TYPE ||
            header->AceType == SYSTEM_AUDIT_ACE_TYPE || header->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE)
            continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (!(allowed->Mask & kFolderWriteRights)) continue;
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if (::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
            ::IsWellKnownSid(sid, WinCreatorOwnerSid) || (self && ::IsValidSid(self) && ::EqualSid(sid, self)))
            continue;
        return false;
    }
    return true;
}

enum class FolderVerdict { kTrusted, kRepair, kTakeOver, kRefused };

// What a folder holds, as far as its verdict goes.
enum class FolderContents {
    kNothing,     // no file, folder or link
    kSystemsOwn,  // only what IsTrustedSystemObject trusts
    kForeign,     // another account's entry, a link, or what could not be read
};

// The decision on a system folder from what its handle reports: a trusted
// owner (IsTrustedSystemObject) with a list that lets only the system write
// is used; with a wider list it is repaired first, unless it holds anything
// foreign. A folder of any other owner, or of none, is taken over when it
// holds nothing (nothing in it could have been planted), and refused
// otherwise. Links are refused.
inline FolderVerdict JudgeSystemFolder(DWORD attributes, PSECURITY_DESCRIPTOR descriptor, PSID self,
                                       FolderContents contents) noexcept {
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !descriptor)
        return FolderVerdict::kRefused;
    if (!IsTrustedSystemObject(attributes, 1, descriptor, self))
        return contents == FolderContents::kNothing ? FolderVerdict::kTakeOver : FolderVerdict::kRefused;
    if (ListLetsOnlyTheSystemWrite(descriptor, self)) return FolderVerdict::kTrusted;
    return contents == FolderContents::kForeign ? FolderVerdict::kRefused : FolderVerdict::kRepair;
}

// Calls `visit` with every entry but "." and ".." of the folder open as
// `folder` (with FILE_LIST_DIRECTORY) while it returns true. False when the
// folder cannot be listed or `visit` stopped.
template <typename Visit>
inline bool ForEachFolderEntry(HANDLE folder, Visit visit) {
    alignas(LONGLONG) BYTE buffer[4096];
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!::GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer))
            return ::GetLastError() == ERROR_NO_MORE_FILES;
        kind = FileIdBothDirectoryInfo;
        const BYTE* at = buffer;
        for (;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L".." && !visit(*entry)) return false;
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
}

// Whether the folder open as `folder` (with FILE_LIST_DIRECTORY) holds
// nothing: no file, folder or link. False when it cannot be listed.
inline bool FolderHoldsNothing(HANDLE folder) {
    return ForEachFolderEntry(folder, [](const FILE_ID_BOTH_DIR_INFO&) { return false; });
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

// Opens an entry that `folder` listed by its file id, with `access`: the
// object listed, whatever its name names now, and never what a reparse point
// leads to.
inline UniqueHandle OpenListedEntry(HANDLE folder, const FILE_ID_BOTH_DIR_INFO& entry,
                                    DWORD access = READ_CONTROL | FILE_READ_ATTRIBUTES) {
    FILE_ID_DESCRIPTOR id = {sizeof id, FileIdType, {}};
    id.FileId = entry.FileId;
    return UniqueHandle(::OpenFileById(folder, &id, access,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
}

// What the folder open as `folder` (with FILE_LIST_DIRECTORY) holds, each
// entry opened through it and checked by IsTrustedHandle. A folder that
// cannot be listed, or an entry that cannot be opened, counts as foreign.
inline FolderContents FolderContentsOf(HANDLE folder) {
    FolderContents contents = FolderContents::kNothing;
    const bool listed = ForEachFolderEntry(folder, [&](const FILE_ID_BOTH_DIR_INFO& entry) {
        const UniqueHandle item = OpenListedEntry(folder, entry);
        contents = item && IsTrustedHandle(item.get()) ? FolderContents::kSystemsOwn : FolderContents::kForeign;
        return contents != FolderContents::kForeign;
    });
    return listed ? contents : FolderContents::kForeign;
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

// Makes a folder with the access list `access` (SDDL); an existing one is
// left as it is.
inline void MakeFolder(const std::wstring& path, const wchar_t* access) {
    UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(access, SDDL_REVISION_1, descriptor.put(), nullptr))
        return;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
    ::CreateDirectoryW(path.c_str(), &attributes);
}

// The owner and list of an open folder (with FILE_LIST_DIRECTORY), and its
// verdict for this process; what it holds is asked (the handle lists it)
// only when that decides.
inline FolderVerdict JudgeFolderHandle(HANDLE folder, BY_HANDLE_FILE_INFORMATION& info) {
    if (!::GetFileInformationByHandle(folder, &info)) return FolderVerdict::kRefused;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    if (::GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                          nullptr, &dacl, nullptr, descriptor.put()) != ERROR_SUCCESS)
        return FolderVerdict::kRefused;
    std::vector<BYTE> user = ProcessTokenUser();
    PSID self = user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    const FolderVerdict verdict =
        JudgeSystemFolder(info.dwFileAttributes, descriptor.get(), self, FolderContents::kNothing);
    if (verdict != FolderVerdict::kTakeOver && verdict != FolderVerdict::kRepair) return verdict;
    return JudgeSystemFolder(info.dwFileAttributes, descriptor.get(), self, FolderContentsOf(folder));
}

// Sets the protected list of `access` (SDDL), and with `withOwner` its
// owner, on the object open as `handle` alone. SetSecurityInfo would also
// give everything below it the list's inherited entries, a file a user
// linked into the folder among them.
inline bool SetOwnAccessList(HANDLE handle, const wchar_t* access, bool withOwner) {
    UniqueLocal<PSECURITY_DESCRIPTOR> given;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(access, SDDL_REVISION_1, given.put(), nullptr) &&
           ::GetSecurityDescriptorControl(given.get(), &control, &revision) && (control & SE_DACL_PRESENT) &&
           ::SetSecurityDescriptorControl(given.get(), SE_DACL_PROTECTED, SE_DACL_PROTECTED) &&
           (!withOwner || (::GetSecurityDescriptorOwner(given.get(), &owner, &defaulted) && owner)) &&
           ::SetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION | (withOwner ? OWNER_SECURITY_INFORMATION : 0),
                                     given.get());
}

// Gives each file in the folder open as `folder` (with FILE_LIST_DIRECTORY),
// just given the protected list `access`, that list on the file alone, once
// the handle that sets it shows the file is still the system's own: a file
// the system made while others could write there inherited their rights,
// and its readers check its owner and names, not its list. `access` is
// inherited as a whole (as kSystemFolderAccess is), so it is what the file
// would inherit now. A subfolder is judged but keeps its list and is not
// walked: each one the suite makes has a list of its own (MakeFolder) and is
// judged before use, the system's by SystemDataFolder at its level (which
// repairs it with what it holds) and the users' below the suite's folder as
// folders the Users group writes to. False at the first entry that is not
// the system's own or cannot be opened or given the list.
inline bool GiveFilesTheFolderList(HANDLE folder, const wchar_t* access) {
    return ForEachFolderEntry(folder, [&](const FILE_ID_BOTH_DIR_INFO& entry) {
        const bool subfolder = (entry.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const UniqueHandle item = OpenListedEntry(
            folder, entry, READ_CONTROL | FILE_READ_ATTRIBUTES | (subfolder ? 0 : WRITE_DAC));
        BY_HANDLE_FILE_INFORMATION info{};
        return item && ::GetFileInformationByHandle(item.get(), &info) &&
               ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == subfolder && IsTrustedHandle(item.get()) &&
               (subfolder || SetOwnAccessList(item.get(), access, false));
    });
}

// Gives the folder judged kRepair through `folder` the protected list of
// `access`, through a second handle to that same folder that may change its
// list, and then its files (GiveFilesTheFolderList). It must then be trusted
// and hold nothing foreign (something put there before its list was set),
// and every file must take the list: otherwise its former list is set
// back, so it stays refused rather than trusted with what was put there or
// with a file that others may still write.
inline bool RepairFolderList(HANDLE folder, const wchar_t* access) {
    UniqueHandle writable(::ReOpenFile(folder, READ_CONTROL | WRITE_DAC | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!writable || JudgeFolderHandle(writable.get(), info) != FolderVerdict::kRepair) return false;
    UniqueLocal<PSECURITY_DESCRIPTOR> before;
    if (::GetSecurityInfo(writable.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                          nullptr, before.put()) != ERROR_SUCCESS ||
        !SetOwnAccessList(writable.get(), access, false))
        return false;
    if (JudgeFolderHandle(writable.get(), info) == FolderVerdict::kTrusted &&
        GiveFilesTheFolderList(writable.get(), access))
        return true;
    ::SetKernelObjectSecurity(writable.get(), DACL_SECURITY_INFORMATION, before.get());
    return false;
}

// While it lives, this thread acts as this process's account with the
// privileges that open a folder whatever its list says and give it another
// owner (the local system holds them). Not while the thread acts as
// someone else: nothing is taken over for a user.
class FolderTakeOverRights {
public:
    FolderTakeOverRights() {
        UniqueHandle acting;
        if (::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, acting.put()) ||
            !::ImpersonateSelf(SecurityImpersonation))
            return;
        impersonating_ = true;
        UniqueHandle token;
        if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, TRUE, token.put()))
            return;
        for (const wchar_t* name : {SE_TAKE_OWNERSHIP_NAME, SE_BACKUP_NAME, SE_RESTORE_NAME}) {
            TOKEN_PRIVILEGES privileges = {};
            privileges.PrivilegeCount = 1;
            privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            if (::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
                ::AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr);
        }
    }
    ~FolderTakeOverRights() {
        if (impersonating_) ::RevertToSelf();
    }
    FolderTakeOverRights(const FolderTakeOverRights&) = delete;
    FolderTakeOverRights& operator=(const FolderTakeOverRights&) = delete;
    explicit operator bool() const noexcept { return impersonating_; }

private:
    bool impersonating_ = false;
};

// The take-over of a folder judged kTakeOver through `folder` (open with
// WRITE_OWNER, WRITE_DAC and FILE_LIST_DIRECTORY): the administrators
// become its owner and `access` its protected list, on the folder alone.
// From then on only the system and the administrators can add to it, so
// the emptiness check after the set is the one that counts: a folder that
// got something before (which keeps its own list) goes back to its former
// owner and list, and so stays refused. So it never holds the system's
// files to give its list, as a repair does.
inline bool TakeOverJudgedFolder(HANDLE folder, const wchar_t* access) {
    PSID former = nullptr;
    UniqueLocal<PSECURITY_DESCRIPTOR> before;  // both put back by one call
    if (::GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &former,
                          nullptr, nullptr, nullptr, before.put()) != ERROR_SUCCESS ||
        !SetOwnAccessList(folder, access, true))
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (JudgeFolderHandle(folder, info) == FolderVerdict::kTrusted && FolderHoldsNothing(folder)) return true;
    // One that had no owner keeps the administrators, with its former list.
    ::SetKernelObjectSecurity(folder, DACL_SECURITY_INFORMATION | (former ? OWNER_SECURITY_INFORMATION : 0),
                              before.get());
    return false;
}

// Takes over the folder at `path` when it is one that JudgeFolderHandle
// says to take over (another account's, holding nothing), with the
// privileges of FolderTakeOverRights, through the handle it was judged by.
inline bool TakeOverEmptyFolder(const std::wstring& path, const wchar_t* access) {
    const FolderTakeOverRights rights;
    if (!rights) return false;
    UniqueHandle folder =
        OpenItself(path, READ_CONTROL | WRITE_OWNER | WRITE_DAC | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION info{};
    return folder && JudgeFolderHandle(folder.get(), info) == FolderVerdict::kTakeOver &&
           TakeOverJudgedFolder(folder.get(), access);
}

// The folder exists (made here with kSystemFolderAccess when missing and
// `create`) and is trusted, its list repaired when it let others write and
// it holds nothing foreign, or taken over when another account made it and
// it holds nothing. A refusal leaves one line for the debugger.
inline bool IsTrustedFolder(const std::wstring& path, bool create) {
    if (create) MakeFolder(path, kSystemFolderAccess);
    UniqueHandle folder = OpenItself(path, READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS);
    if (!folder) {
        // Another account's folder may open to this one only with the
        // take-over's privileges.
        if (::GetLastError() != ERROR_ACCESS_DENIED || !TakeOverEmptyFolder(path, kSystemFolderAccess)) return false;
        ::OutputDebugStringW((path + L" was another account's and held nothing: taken over\n").c_str());
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const FolderVerdict verdict = JudgeFolderHandle(folder.get(), info);
    if (verdict == FolderVerdict::kTrusted) return true;
    if (verdict == FolderVerdict::kTakeOver) {
        folder.reset();
        if (TakeOverEmptyFolder(path, kSystemFolderAccess)) {
            ::OutputDebugStringW((path + L" was another account's and held nothing: taken over\n").c_str());
            return true;
        }
        ::OutputDebugStringW((path + L" is another account's and could not be taken over: not used\n").c_str());
        return false;
    }
    if (verdict == FolderVerdict::kRepair) {
        if (RepairFolderList(folder.get(), kSystemFolderAccess)) {
            ::OutputDebugStringW((path + L" let others write: its own access list is set again\n").c_str());
            return true;
        }
        ::OutputDebugStringW(
            (path + L" lets others write and it or a file in it could not be given its own list: not used\n").c_str());
        return false;
    }
    ::OutputDebugStringW((path + L" is a link, or another account's or open to others and holds what the system "
                                 L"did not make: not used\n")
                             .c_str());
    return false;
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

// "<program data>\Korvane\<levels...>", a folder of the users' files: the
// suite's folder is checked as SystemDataFolder checks it, each level below
// is no link and has a trusted owner, and the Users group may write there.
// With `create`, missing levels are made (kUsersFolderAccess), which only an
// administrator or the system can do: a user's program finds them made by
// the launcher service. Empty when one is refused or missing.
inline std::wstring UsersDataFolder(std::initializer_list<const wchar_t*> levels, bool create) {
    std::wstring path = SystemDataFolder({kSuiteDataFolder}, create);
    if (path.empty()) return {};
    for (const wchar_t* level : levels) {
        path += L"\\";
        path += level;
        if (create) MakeFolder(path, kUsersFolderAccess);
        UniqueHandle folder =
            OpenItself(path, READ_CONTROL | FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!folder || !::GetFileInformationByHandle(folder.get(), &info) ||
            !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsTrustedHandle(folder.get())) {
            ::OutputDebugStringW((path + L" is missing, a link or not the system's: not used\n").c_str());
            return {};
        }
    }
    return path;
}

// The users' folders of the rotation tool and of the on-screen display's
// log, below the suite's folder.
inline constexpr wchar_t kRotationLockFolder[] = L"AutoTurn";
inline constexpr const wchar_t* kDisplayManagerLogLevels[] = {L"Ovel Display Manager", L"2.0"};

// Made by the system side before any user's program looks for them.
inline void MakeUsersDataFolders() {
    UsersDataFolder({kRotationLockFolder}, true);
    UsersDataFolder({kDisplayManagerLogLevels[0], kDisplayManagerLogLevels[1]}, true);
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
