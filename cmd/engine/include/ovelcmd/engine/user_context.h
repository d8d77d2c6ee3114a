// The logged-on user as the engine knows it, and the registry helpers that
// redirect HKEY_CURRENT_USER to that user's hive (HKEY_USERS\<SID>): the
// engine runs under another account than the user whose settings it changes.
// In a process of the local system, HKEY_CURRENT_USER with no user known
// fails rather than reach the local system's own hive.
// In the user's hive no key is reached through a registry link (see
// ovel/user_hive.h): such a path fails as a missing key does.
#pragma once

#include <ovel/security_ids.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <mutex>
#include <string>

namespace ovelcmd {

class UserContext {
public:
    // Stores the name, its SID text (empty when the account is unknown) and
    // its privilege (0 guest, 1 user, 2 administrator; 0 when unknown). An
    // empty name stores no SID and privilege 0.
    void SetUser(const std::wstring& name) noexcept;

    // With no name stored yet, these first store the account of this process,
    // or in a process of the local system the served session's user: the
    // local system's own hive is not a user's.
    [[nodiscard]] std::wstring GetUserName() noexcept;
    [[nodiscard]] std::wstring GetUserSid() noexcept;
    [[nodiscard]] int GetPrivilege() noexcept;

    // The level a client declared (0 user, 1 administrator), any value kept.
    void SetProgramPermissionLevel(int level) noexcept;
    // The declared level, or until one is declared whether this process's
    // account is an administrator (administrator.h: a UAC-filtered token
    // counts, as it does for the command server's gate).
    [[nodiscard]] int GetProgramPermissionLevel() noexcept;

private:
    void FillIfEmpty() noexcept;

    std::mutex lock_;  // the user-context lock
    std::wstring userName_;
    std::wstring userSid_;
    int privilegeLevel_ = 0;
    int programPermissionLevel_ = 0;
    bool programPermissionSet_ = false;
};

// The engine's one record; empty until first used.
UserContext& TheUserContext() noexcept;

// The session the engine serves and its user. The engine acts for this user
// only, whoever is at the console: the command server runs in its user's
// session and keeps running there when the user is switched away.
struct ServedSession {
    DWORD id = 0xFFFFFFFF;
    ovel::SidBytes user;  // empty when no one is logged on there
};
// This process's own session (ovel::ServedSessionId) and the user logged on
// at it.
[[nodiscard]] ServedSession Served() noexcept;

// The account name of this process (GetUserNameW); empty on failure.
[[nodiscard]] std::wstring OwnAccountName() noexcept;
// True when this process runs as the local system (the command server):
// its own account is then nobody's user.
[[nodiscard]] bool RunsAsLocalSystem() noexcept;

// The name under which `name` may become the logged-on user: only a name
// of the served session's user, the account it resolves to (as the record
// resolves it) being that user. The engine writes into that account's hive
// with more rights than the user has, so no other account is taken: not
// the console's user when another session is served, not the engine's own
// (the local system in the command server), and not a local account that
// shares its bare name with the session's domain user. That user's bare
// name, which resolves to the local account first, is given with the
// session's domain. Empty when the name is refused.
[[nodiscard]] std::wstring ServedSessionAccountName(const std::wstring& name) noexcept;
// The decision on what the lookups return: the SID text the name resolved
// to (empty when none) and the session user's SID (empty when no one is
// logged on). The local system is never taken.
[[nodiscard]] bool IsSessionUserSid(const std::wstring& namedSid, const ovel::SidBytes& sessionUser) noexcept;

// The one way a command that names its user takes it: an empty name or the
// stored one keeps the stored user; another name becomes the logged-on user
// under the name ServedSessionAccountName gives, unless it gives none.
// False when the name was refused (with a line for the debugger naming
// `what`): the command then does nothing, for no user.
[[nodiscard]] bool AdoptNamedUser(const std::wstring& name, const wchar_t* what) noexcept;

// A primary token of the served session's user, for starting programs as
// the user and for acting as the user: the token of a shell (explorer.exe)
// of `session` whose user is `user`. Empty when there is none or `user` is
// empty; `why` then says what failed.
[[nodiscard]] ovel::UniqueHandle SessionUserToken(DWORD session, const ovel::SidBytes& user,
                                                  std::wstring& why) noexcept;

// The same token for the stored user, only when that user is the served
// session's. Empty when there is none; `why` then says what failed.
[[nodiscard]] ovel::UniqueHandle LoggedOnUserToken(std::wstring& why) noexcept;

// SID text of the local system account (S-1-5-18).
[[nodiscard]] std::wstring GetSystemAccountSid() noexcept;

// Copies the record's SID text into the helpers' cache; true when not empty.
bool RefreshLoggedOnUserSid() noexcept;

// Value kinds of the read and write helpers.
enum UserValueKind : int {
    kUserValueGuid = -1,    // REG_SZ holding a GUID in braces
    kUserValueText = 1,     // REG_SZ (a REG_EXPAND_SZ is read unexpanded)
    kUserValueByte = 3,     // REG_BINARY of one byte, as a decimal number
    kUserValueNumber = 4,   // REG_DWORD, as a signed decimal number
};

// HKEY_CURRENT_USER means the logged-on user's hive once its SID is known;
// any other root is used as given. Empty text on any failure.
[[nodiscard]] std::wstring ReadUserRegistryValue(HKEY root, const std::wstring& subKey,
                                                 const std::wstring& valueName, int kind) noexcept;
// Creates the key when missing; true when the value was written. size is the
// length of a kind 3 value in bytes.
bool WriteUserRegistryValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName, int kind,
                            const std::wstring& text, DWORD size) noexcept;
// Deletes the key `path` (no subkeys) under the user key root.
bool DeleteUserRegistryKey(const std::wstring& path) noexcept;
// Opens subKey under the user key root with the access given.
bool OpenUserRegistryKey(const std::wstring& subKey, REGSAM access, ovel::UniqueRegKey& key) noexcept;

}  // namespace ovelcmd
