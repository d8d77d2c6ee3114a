// A user's hive (HKEY_USERS\<SID>) worked on by an account with more rights
// than its user, such as the command server's. The user may make any key of
// the hive a registry link to a key elsewhere (the machine's Run key, say),
// and every later open of that path would follow it with the opener's
// rights. So each level of a path is opened as the key itself, never as
// what a link names; a level that is a link is refused. The key reached is
// then checked to lie where the path says, which also holds when a link was
// made between two steps.
#pragma once

#include <ovel/text.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ovel {

namespace user_hive_detail {

using NtQueryKeyFn = LONG(NTAPI*)(HANDLE key, int infoClass, void* info, ULONG length, ULONG* needed);
using NtDeleteKeyFn = LONG(NTAPI*)(HANDLE key);
constexpr int kKeyNameInformation = 3;
constexpr REGSAM kViews = KEY_WOW64_32KEY | KEY_WOW64_64KEY;
constexpr DWORD kMostSubkeyChars = 255;

template <typename Fn>
Fn NtEntry(const char* name) noexcept {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, name))) : nullptr;
}

// The levels of a path, empty ones (a doubled or trailing backslash) left out.
inline std::vector<std::wstring> Levels(const std::wstring& path) {
    std::vector<std::wstring> levels;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(L'\\', start), path.size());
        if (end > start) levels.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

inline LSTATUS Refuse(const std::wstring& sid, const std::wstring& path) {
    Trace(L"HKEY_USERS\\" + sid + L"\\" + path + L" is reached through a registry link: not used\n");
    return ERROR_ACCESS_DENIED;
}

}  // namespace user_hive_detail

// The key's full name in the registry ("\REGISTRY\USER\<SID>\..."): where
// the key is, whatever links a path took to it. Empty when unknown.
inline std::wstring RegistryKeyName(HKEY key) {
    static const auto query = user_hive_detail::NtEntry<user_hive_detail::NtQueryKeyFn>("NtQueryKey");
    if (!query) return {};
    std::vector<BYTE> info(512);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ULONG needed = 0;
        if (query(key, user_hive_detail::kKeyNameInformation, info.data(), static_cast<ULONG>(info.size()),
                  &needed) >= 0) {
            ULONG bytes = 0;
            std::memcpy(&bytes, info.data(), sizeof bytes);
            return std::wstring(reinterpret_cast<const wchar_t*>(info.data() + sizeof bytes), bytes / sizeof(wchar_t));
        }
        if (needed <= info.size()) return {};
        info.resize(needed);
    }
    return {};
}

// Whether a key opened as itself (REG_OPTION_OPEN_LINK, with KEY_QUERY_VALUE)
// is a registry link: its target is its value "SymbolicLinkValue" of type
// REG_LINK.
inline bool IsRegistryLink(HKEY key) noexcept {
    DWORD type = REG_NONE;
    return ::RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_LINK;
}

// Whether `name` (a key's full name) is the hive's name followed by the path.
inline bool IsKeyNameOf(const std::wstring& name, const std::wstring& hiveName, const std::wstring& path) {
    if (name.empty() || hiveName.empty()) return false;
    std::wstring expected = hiveName;
    for (const std::wstring& level : user_hive_detail::Levels(path)) expected += L"\\" + level;
    return EqualsNoCase(name, expected);
}

namespace user_hive_detail {

// Makes a missing level. REG_OPTION_OPEN_LINK: a link made at that name
// since the level was found missing is opened as the link it is, and what
// it names is neither made nor opened.
inline LSTATUS CreateLevel(HKEY parent, const std::wstring& level, REGSAM access, UniqueRegKey& key) {
    return ::RegCreateKeyExW(parent, level.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE | REG_OPTION_OPEN_LINK,
                             access, nullptr, key.put(), nullptr);
}

}  // namespace user_hive_detail

// OpenUserHiveKey with the step that makes a missing level given (the
// library's own tests make a link in that step).
template <typename CreateLevelFn>
inline LSTATUS OpenUserHiveKeyWith(const std::wstring& sid, const std::wstring& path, REGSAM access, bool create,
                                   UniqueRegKey& key, CreateLevelFn createLevel) {
    key.reset();
    if (sid.empty() || sid.find(L'\\') != std::wstring::npos) return ERROR_INVALID_PARAMETER;
    const REGSAM view = access & user_hive_detail::kViews;
    const std::vector<std::wstring> levels = user_hive_detail::Levels(path);
    // The hive itself may be a link the system made (S-1-5-18 names the
    // default hive): it is taken as it is, and its name is the path's root.
    UniqueRegKey current;
    LSTATUS status = ::RegOpenKeyExW(HKEY_USERS, sid.c_str(), 0, (levels.empty() ? access : view) | KEY_QUERY_VALUE,
                                     current.put());
    if (status != ERROR_SUCCESS) return status;
    const std::wstring hiveName = RegistryKeyName(current.get());
    std::wstring reached;  // the levels so far
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const bool last = i + 1 == levels.size();
        const REGSAM levelAccess = (last ? access : view | (create ? KEY_CREATE_SUB_KEY : 0)) | KEY_QUERY_VALUE;
        reached += (i ? L"\\" : L"") + levels[i];
        UniqueRegKey next;
        status = ::RegOpenKeyExW(current.get(), levels[i].c_str(), REG_OPTION_OPEN_LINK, levelAccess, next.put());
        if (status == ERROR_SUCCESS && IsRegistryLink(next.get())) return user_hive_detail::Refuse(sid, path);
        if (status == ERROR_FILE_NOT_FOUND && create) {
            status = createLevel(current.get(), levels[i], levelAccess, next);
            // A level made is checked as an opened one is before anything
            // is made below it: a link made at its name between the open
            // and the create would lead out of the hive.
            if (status == ERROR_SUCCESS &&
                (IsRegistryLink(next.get()) || !IsKeyNameOf(RegistryKeyName(next.get()), hiveName, reached)))
                return user_hive_detail::Refuse(sid, path);
        }
        if (status != ERROR_SUCCESS) return status;
        current = std::move(next);
    }
    if (!IsKeyNameOf(RegistryKeyName(current.get()), hiveName, path)) return user_hive_detail::Refuse(sid, path);
    key = std::move(current);
    return ERROR_SUCCESS;
}

// HKEY_USERS\<sid>\<path> opened with `access` (its registry-view bits held
// at every level), each missing level made first when `create`. A level
// that is a registry link, or a key that is not at that path, is refused
// with ERROR_ACCESS_DENIED and a trace line; any other failure is the
// registry's own code. An empty path is the hive itself.
inline LSTATUS OpenUserHiveKey(const std::wstring& sid, const std::wstring& path, REGSAM access, bool create,
                               UniqueRegKey& key) {
    return OpenUserHiveKeyWith(sid, path, access, create, key, &user_hive_detail::CreateLevel);
}

namespace user_hive_detail {

// Deletes `key` (opened as itself, with DELETE) and, with `tree`, every key
// below it first; a link below is deleted as the link it is.
inline LSTATUS DeleteOpenedKey(HKEY key, bool tree) {
    static const auto deleteKey = NtEntry<NtDeleteKeyFn>("NtDeleteKey");
    if (!deleteKey) return ERROR_PROC_NOT_FOUND;
    while (tree) {
        wchar_t name[kMostSubkeyChars + 1] = {};
        DWORD chars = kMostSubkeyChars + 1;
        const LSTATUS found = ::RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (found == ERROR_NO_MORE_ITEMS) break;
        if (found != ERROR_SUCCESS) return found;
        UniqueRegKey child;
        LSTATUS status = ::RegOpenKeyExW(key, name, REG_OPTION_OPEN_LINK,
                                         DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, child.put());
        if (status == ERROR_SUCCESS) status = DeleteOpenedKey(child.get(), true);
        if (status != ERROR_SUCCESS) return status;
    }
    const LONG deleted = deleteKey(key);
    return deleted >= 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace user_hive_detail

// Deletes HKEY_USERS\<sid>\<path>, with everything below it when `tree`
// (otherwise a key with subkeys stays). The path up to the key is opened as
// OpenUserHiveKey opens it; the key itself, and any key below it, is deleted
// as itself: a link there goes, what it names stays.
inline LSTATUS DeleteUserHiveKey(const std::wstring& sid, const std::wstring& path, bool tree) {
    std::vector<std::wstring> levels = user_hive_detail::Levels(path);
    if (levels.empty()) return ERROR_INVALID_PARAMETER;
    const std::wstring leaf = levels.back();
    std::wstring parentPath;
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) parentPath += (i ? L"\\" : L"") + levels[i];
    UniqueRegKey parent;
    LSTATUS status = OpenUserHiveKey(sid, parentPath, KEY_ENUMERATE_SUB_KEYS, false, parent);
    if (status != ERROR_SUCCESS) return status;
    UniqueRegKey key;
    status = ::RegOpenKeyExW(parent.get(), leaf.c_str(), REG_OPTION_OPEN_LINK,
                             DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, key.put());
    if (status != ERROR_SUCCESS) return status;
    return user_hive_detail::DeleteOpenedKey(key.get(), tree);
}

}  // namespace ovel
