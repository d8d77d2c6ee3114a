/*
 * Keeps the record of the logged-on user (name, SID and privilege), decides which account may
 * become that user, and directs registry access to that user's hive. The record is filled on the
 * first query if nobody has set it; a local-system process takes the user of the served session,
 * any other process its own account. The registry helpers copy the SID into a cache of their own
 * before each access and build a target from it. Names given from outside pass AdoptNamedUser,
 * which compares SIDs with the session's user.
 */
#include <ovelcmd/engine/user_context.h>

#include <ovelcmd/engine/account_text.h>
#include <ovel/administrator.h>

#include <ovel/account.h>
#include <ovel/registry.h>
#include <ovel/session_start.h>
#include <ovel/text.h>
#include <ovel/trace.h>
#include <ovel/user_hive.h>

#include "engine_seams.h"

#include <windows.h>
#include <lm.h>
#include <shlobj.h>
#include <wtsapi32.h>

#include <atomic>
#include <cwchar>

namespace ovelcmd {

namespace {

constexpr DWORD kTextChars = 1023;   // longest text value read
constexpr DWORD kGuidTextChars = 64;

// Runs in FillIfEmpty between the account lookups and the store, the moment at which another
// thread may set a user.
std::atomic<seams::Hook> g_user_fill_hook{nullptr};

// What the tests put in place of this process's session, user and account.
struct StandInValues {
    // Held while a flag is tested and its value copied, so a reader never pairs a new flag with an
    // old value.
    std::mutex lock;
    bool servedSet = false;
    DWORD servedSession = 0;
    std::wstring servedUserSid;
    bool ownSet = false;
    std::wstring ownAccount;
};
StandInValues& StandIns() noexcept {
    static StandInValues standIns;
    return standIns;
}

// Guards CachedSid only. It is not the user context's lock, and the two are never held together
// here, so they cannot block each other.
std::mutex& CacheLock() noexcept {
    static std::mutex lock;
    return lock;
}

// The helpers' own copy of the record's SID text.
std::wstring& CachedSid() noexcept {
    static std::wstring sid;
    return sid;
}

// Returns a copy made under the lock; a reference would let another thread change the text while
// it is read.
std::wstring CopyCachedSid() {
    std::lock_guard<std::mutex> guard(CacheLock());
    return CachedSid();
}

int PrivilegeOf(const std::wstring& name) noexcept {
    BYTE* buffer = nullptr;
    // Stays 0 when the lookup fails, the same number Windows uses for a guest. 1 is a user and 2
    // an administrator.
    int privilege = 0;
    if (::NetUserGetInfo(nullptr, name.c_str(), 1, &buffer) == NERR_Success && buffer) {
        privilege = static_cast<int>(reinterpret_cast<USER_INFO_1*>(buffer)->usri1_priv);
    }
    if (buffer) ::NetApiBufferFree(buffer);
    return privilege;
}

// Where a helper works: the user's hive (the SID known) or a root as given.
struct Target {
    HKEY root;
    std::wstring path;
    std::wstring sid;      // not empty: HKEY_USERS\<sid>\<path>
    bool refused = false;  // nowhere: no user known in a local-system process
};

// With no user known, a local-system process's HKEY_CURRENT_USER is the
// local system's own hive, the logon desktop's settings: never a user's.
Target Redirect(HKEY root, const std::wstring& subKey) {
    // Refreshed on each call, so that a user set since the last access is followed at once.
    RefreshLoggedOnUserSid();
    const std::wstring sid = CopyCachedSid();
    // Only HKEY_CURRENT_USER is redirected; other roots are used as given even when a user is
    // known.
    if (root != HKEY_CURRENT_USER) return {root, subKey, {}};
    if (!sid.empty()) return {HKEY_USERS, subKey, sid};
    return {root, subKey, {}, RunsAsLocalSystem()};
}

// Under the user key root: HKEY_USERS\<SID> when the SID is known, else this
// process's HKEY_CURRENT_USER.
Target UnderUserKeyRoot(const std::wstring& subKey) { return Redirect(HKEY_CURRENT_USER, subKey); }

// The user's hive is the user's to change: its keys are opened through the
// checks of OpenUserHiveKey, so that none leads out of it.
LSTATUS OpenTarget(const Target& target, REGSAM access, bool create, ovel::UniqueRegKey& key) {
    // Reported as an ordinary open error, so callers need no special case for it.
    if (target.refused) return ERROR_ACCESS_DENIED;
    if (!target.sid.empty()) return ovel::OpenUserHiveKey(target.sid, target.path, access, create, key);
    if (!create) return ::RegOpenKeyExW(target.root, target.path.c_str(), 0, access, key.put());
    // Opens the key if it exists and creates it otherwise.
    return ::RegCreateKeyExW(target.root, target.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                             key.put(), nullptr);
}

// The text's leading decimal integer (white space, sign, digits); 0 without one.
long LeadingInteger(const std::wstring& text) noexcept { return std::wcstol(text.c_str(), nullptr, 10); }

// Goes through int, so a stored 0xFFFFFFFF is given as "-1" and not as 4294967295.
std::wstring Decimal(long value) { return std::to_wstring(static_cast<int>(value)); }

}  // namespace

// ---- UserContext -------------------------------------------------------------

void UserContext::SetUser(const std::wstring& name) noexcept {
    try {
        // An empty name is no account: its lookup would give a domain's SID
        // (the computer's), which would stand as the user's until the record
        // is filled again. The lookups run outside the lock: they may be slow.
        std::wstring sid = name.empty() ? std::wstring() : GetUserSidString(name);
        const int privilege = name.empty() ? 0 : PrivilegeOf(name);
        std::lock_guard<std::mutex> guard(lock_);
        // The name is the only assignment that can throw. Being first, it leaves the whole old
        // record in place if it does, so name, SID and privilege always belong together.
        userName_ = name;
        userSid_ = std::move(sid);
        privilegeLevel_ = privilege;
    } catch (...) {
        ovel::Trace(L"UserContext: the user was not set (exception)\n");
    }
}

// Looks under the lock whether a user is set, does the slow lookups without it, then takes it
// again to store. Setting a user is therefore never held up by a lookup.
void UserContext::FillIfEmpty() noexcept {
    try {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!userName_.empty()) return;
        }
        // The local system is nobody's user: a process of it serves the
        // user of its session.
        const std::wstring account = RunsAsLocalSystem()
                                         ? ServedSessionAccountName(ovel::SessionUserName(Served().id))
                                         : OwnAccountName();
        // Nothing is stored without an account, so the next query tries again.
        if (account.empty()) return;
        std::wstring sid = GetUserSidString(account);
        const int privilege = PrivilegeOf(account);
        if (seams::Hook hook = g_user_fill_hook.load()) hook();
        std::lock_guard<std::mutex> guard(lock_);
        // The user set meanwhile wins; storing here would overwrite it with the default account.
        if (!userName_.empty()) return;  // a user was set during the lookups
        userName_ = account;
        userSid_ = std::move(sid);
        privilegeLevel_ = privilege;
    } catch (...) {
        ovel::Trace(L"UserContext: no account was taken as the user (exception)\n");
    }
}

namespace seams {
void SetUserFillHook(Hook hook) noexcept { g_user_fill_hook = hook; }

void SetServedSession(DWORD session, const wchar_t* userSid) noexcept {
    try {
        StandInValues& values = StandIns();
        std::lock_guard<std::mutex> guard(values.lock);
        values.servedSet = userSid != nullptr;
        values.servedSession = session;
        values.servedUserSid = userSid ? userSid : L"";
    } catch (const std::bad_alloc&) {
        ovel::Trace(L"SetServedSession: out of memory\n");
    }
}

void SetOwnAccount(const wchar_t* name) noexcept {
    try {
        StandInValues& values = StandIns();
        std::lock_guard<std::mutex> guard(values.lock);
        values.ownSet = name != nullptr;
        values.ownAccount = name ? name : L"";
    } catch (const std::bad_alloc&) {
        ovel::Trace(L"SetOwnAccount: out of memory\n");
    }
}
}  // namespace seams

// An empty result means that no user is set and no account could be taken.
std::wstring UserContext::GetUserName() noexcept {
    FillIfEmpty();
    try {
        std::lock_guard<std::mutex> guard(lock_);
        return userName_;
    } catch (...) {
        ovel::Trace(L"UserContext: the user name was not read (exception)\n");
        return {};
    }
}

std::wstring UserContext::GetUserSid() noexcept {
    FillIfEmpty();
    try {
        std::lock_guard<std::mutex> guard(lock_);
        return userSid_;
    } catch (...) {
        ovel::Trace(L"UserContext: the user SID was not read (exception)\n");
        return {};
    }
}

// Also 0 when no account is known, so a 0 alone does not prove a guest.
int UserContext::GetPrivilege() noexcept {
    FillIfEmpty();
    std::lock_guard<std::mutex> guard(lock_);
    return privilegeLevel_;
}

void UserContext::SetProgramPermissionLevel(int level) noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    programPermissionLevel_ = level;
    // Needed because 0 is a valid level: without the flag a declared 0 would look like none
    // declared, and the token would be asked.
    programPermissionSet_ = true;
}

int UserContext::GetProgramPermissionLevel() noexcept {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (programPermissionSet_) return programPermissionLevel_;
    }
    // No level was declared, so the token decides: 1 for an administrator, else 0. A token that
    // cannot be opened gives the lower level. The answer is not stored and is worked out again on
    // each call.
    ovel::UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return 0;
    return IsAdministratorToken(token.get()) ? 1 : 0;
}

UserContext& TheUserContext() noexcept {
    static UserContext context;
    return context;
}

namespace {
// Built, empty, when the module loads.
[[maybe_unused]] const bool g_user_context_at_load = (TheUserContext(), true);
}  // namespace

// ---- Accounts ----------------------------------------------------------------

ServedSession Served() noexcept {
    try {
        {
            StandInValues& values = StandIns();
            std::lock_guard<std::mutex> guard(values.lock);
            if (values.servedSet) {
                // An empty text: no one logged on there.
                if (values.servedUserSid.empty()) return {values.servedSession, {}};
                return {values.servedSession, ovel::AccountSid(values.servedUserSid)};
            }
        }
        ServedSession served;
        served.id = ovel::ServedSessionId();
        // 0xFFFFFFFF is the id for no session. The user then stays empty, and an empty SID matches
        // nobody in IsSessionUserSid.
        if (served.id != 0xFFFFFFFF) served.user = ovel::SessionUserSid(served.id);
        return served;
    } catch (const std::bad_alloc&) {
        ovel::Trace(L"Served: out of memory\n");
        return {};
    }
}

std::wstring OwnAccountName() noexcept {
    try {
        {
            StandInValues& values = StandIns();
            std::lock_guard<std::mutex> guard(values.lock);
            if (values.ownSet) return values.ownAccount;
        }
        return ovel::CurrentUserName();
    } catch (...) {
        ovel::Trace(L"OwnAccountName: the account name was not read (exception)\n");
        return {};
    }
}

bool RunsAsLocalSystem() noexcept {
    try {
        {
            StandInValues& values = StandIns();
            std::lock_guard<std::mutex> guard(values.lock);
            if (values.ownSet) return ovel::IsLocalSystemSid(ovel::AccountSid(values.ownAccount));
        }
        // A process keeps its account for life.
        static const bool system = ovel::ProcessRunsAsLocalSystem();
        return system;
    } catch (const std::bad_alloc&) {
        ovel::Trace(L"RunsAsLocalSystem: out of memory\n");
        return false;
    }
}

bool IsSessionUserSid(const std::wstring& namedSid, const ovel::SidBytes& sessionUser) noexcept {
    try {
        // Two empty SIDs are no match: an unknown account must not pass as the user of a session
        // without one.
        if (namedSid.empty() || sessionUser.empty()) return false;
        ovel::SidBytes named = ovel::AccountSid(namedSid);
        // The local system is turned down even when the SIDs are equal, so it never becomes the
        // logged-on user.
        return ovel::SameSid(sessionUser, named.data()) && !ovel::IsLocalSystemSid(named);
    } catch (const std::bad_alloc&) {
        ovel::Trace(L"IsSessionUserSid: out of memory\n");
        return false;
    }
}

// Returns the name in a form that resolves to the served session's user, or an empty text. Names
// are compared by the SIDs they resolve to, because one bare name can belong to both a local and a
// domain account.
std::wstring ServedSessionAccountName(const std::wstring& name) noexcept {
    try {
        const ServedSession served = Served();
        if (served.id == 0xFFFFFFFF || name.empty()) return {};
        if (IsSessionUserSid(GetUserSidString(name), served.user)) return name;
        if (name.find(L'\\') != std::wstring::npos || !ovel::EqualsNoCase(name, ovel::SessionUserName(served.id)))
            return {};
        const std::wstring domain = ovel::SessionText(served.id, WTSDomainName);
        if (domain.empty()) return {};
        std::wstring qualified = domain + L"\\" + name;
        // The qualified name must pass the same SID check before it is returned.
        return IsSessionUserSid(GetUserSidString(qualified), served.user) ? qualified : std::wstring();
    } catch (...) {
        ovel::Trace(L"ServedSessionAccountName: the accounts were not compared (exception)\n");
        return {};
    }
}

// Makes the named account the stored user if it is the served session's user. what names the
// caller in the debug line.
bool AdoptNamedUser(const std::wstring& name, const wchar_t* what) noexcept {
    UserContext& context = TheUserContext();
    // An empty name or the one already stored is accepted without a lookup and changes nothing.
    // GetUserName may itself fill an empty record first, so the default user's name also ends
    // here.
    if (name.empty() || name == context.GetUserName()) return true;
    const std::wstring account = ServedSessionAccountName(name);
    if (account.empty()) {
        ::OutputDebugStringW((std::wstring(what) + L": the named user is not the served session's: refused\n").c_str());
        return false;
    }
    // Stores the checked form, which may be DOMAIN\name where only the name was given. The refresh
    // has to follow, as it copies the SID from this record.
    context.SetUser(account);
    RefreshLoggedOnUserSid();
    return true;
}

// Gives an empty handle on failure, with the reason in why. The caller owns the token.
ovel::UniqueHandle SessionUserToken(DWORD session, const ovel::SidBytes& user, std::wstring& why) noexcept {
    try {
        if (user.empty()) {
            why = L"no user at session " + std::to_wstring(session);
            return {};
        }
        // The shell's token only when it is the session user's own.
        return ovel::SessionProgramToken(L"explorer.exe", session, user, why);
    } catch (const std::bad_alloc&) {
        why = L"out of memory";
        return {};
    }
}

// Gives a token only when the stored user is also the served session's user, so a record left from
// an earlier user does not lead to the present one's token.
ovel::UniqueHandle LoggedOnUserToken(std::wstring& why) noexcept {
    try {
        const std::wstring stored = TheUserContext().GetUserSid();
        if (stored.empty()) {
            why = L"the logged-on user's account is unknown";
            return {};
        }
        const ServedSession served = Served();
        const ovel::SidBytes storedSid = ovel::AccountSid(stored);
        if (served.user.empty() || !ovel::SameSid(served.user, const_cast<BYTE*>(storedSid.data()))) {
            why = L"the stored user is not the served session's user";
            return {};
        }
        return SessionUserToken(served.id, served.user, why);
    } catch (const std::bad_alloc&) {
        why = L"out of memory";
        return {};
    }
}

// The well-known SID, not a lookup of the name: the account's name is
// translated on some language versions of Windows.
std::wstring GetSystemAccountSid() noexcept {
    try {
        return ovel::SidText(ovel::AccountSid(L"SYSTEM"));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool RefreshLoggedOnUserSid() noexcept {
    try {
        // Read before the cache lock is taken, because it may fill the record through slow account
        // lookups.
        std::wstring sid = TheUserContext().GetUserSid();
        std::lock_guard<std::mutex> guard(CacheLock());
        CachedSid() = std::move(sid);
        // False means that no user is known; the cached SID is then empty, and Redirect falls back
        // to the root as given.
        return !CachedSid().empty();
    } catch (...) {
        ovel::Trace(L"RefreshLoggedOnUserSid: the SID was not refreshed (exception)\n");
        return false;
    }
}

// ---- Registry helpers ----------------------------------------------------------

std::wstring ReadUserRegistryValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName,
                                   int kind) noexcept {
    try {
        const Target target = Redirect(root, subKey);
        ovel::UniqueRegKey key;
        const REGSAM access = target.sid.empty() ? KEY_READ : KEY_READ | KEY_WRITE;
        if (OpenTarget(target, access, false, key) != ERROR_SUCCESS) return {};
        switch (kind) {
            case kUserValueGuid: {
                std::wstring text;
                // Text that does not begin with a brace is emptied before it is parsed, so this
                // kind returns what GuidToString makes and never the raw value.
                if (!ovel::ReadRegistryString(key.get(), valueName, kGuidTextChars, text) || text.empty() ||
                    text[0] != L'{')
                    text.clear();
                return GuidToString(StringToGuid(text));
            }
            case kUserValueText: {
                std::wstring text;
                return ovel::ReadRegistryString(key.get(), valueName, kTextChars, text) ? text : std::wstring();
            }
            case kUserValueByte:
            case kUserValueNumber: {
                // Up to four bytes of any type; a one-byte value is that byte.
                DWORD number = 0;
                // A value that cannot be read leaves number at 0 and gives "0". A key that cannot
                // be opened has already given an empty text above, so the two cases can be told
                // apart.
                ovel::ReadRegistryNumber(key.get(), valueName, number);
                return Decimal(static_cast<long>(static_cast<int>(number)));
            }
            default:
                return {};
        }
    } catch (...) {
        ovel::Trace(L"ReadUserRegistryValue: the value was not read (exception)\n");
        return {};
    }
}

bool WriteUserRegistryValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName, int kind,
                            const std::wstring& text, DWORD size) noexcept {
    try {
        const Target target = Redirect(root, subKey);
        ovel::UniqueRegKey key;
        // Unlike reading, writing creates a missing key.
        if (OpenTarget(target, KEY_READ | KEY_WRITE, true, key) != ERROR_SUCCESS) return false;
        LONG status = ERROR_INVALID_PARAMETER;
        switch (kind) {
            case kUserValueGuid:
            case kUserValueText: {
                // A GUID is parsed and written out again, so it is stored in the one form that
                // GuidToString produces.
                const std::wstring stored = kind == kUserValueGuid ? GuidToString(StringToGuid(text)) : text;
                // The size is in bytes and includes the closing zero: "abc" is (3 + 1) * 2 = 8
                // bytes.
                status = ::RegSetValueExW(key.get(), valueName.c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(stored.c_str()),
                                          static_cast<DWORD>((stored.size() + 1) * sizeof(wchar_t)));
                break;
            }
            case kUserValueByte: {
                // The low byte first; a longer value is padded with zeros.
                BYTE bytes[4] = {static_cast<BYTE>(LeadingInteger(text) & 0xFF), 0, 0, 0};
                // A size of 0 means one byte, and more than four is cut to four. The text "300"
                // with size 2 is stored as 2C 00, since 300 is 0x12C and only its low byte is
                // kept.
                const DWORD length = size == 0 ? 1 : (size > sizeof(bytes) ? sizeof(bytes) : size);
                status = ::RegSetValueExW(key.get(), valueName.c_str(), 0, REG_BINARY, bytes, length);
                break;
            }
            case kUserValueNumber: {
                // A negative text is stored as its 32-bit pattern: "-1" becomes 0xFFFFFFFF, which
                // ReadUserRegistryValue turns back into "-1".
                const DWORD number = static_cast<DWORD>(LeadingInteger(text));
                status = ::RegSetValueExW(key.get(), valueName.c_str(), 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&number), sizeof(number));
                break;
            }
            default:
                return false;
        }
        return status == ERROR_SUCCESS;
    } catch (...) {
        ovel::Trace(L"WriteUserRegistryValue: the value was not written (exception)\n");
        return false;
    }
}

bool DeleteUserRegistryKey(const std::wstring& path) noexcept {
    try {
        const Target target = UnderUserKeyRoot(path);
        if (target.refused) return false;
        if (!target.sid.empty()) return ovel::DeleteUserHiveKey(target.sid, path, false) == ERROR_SUCCESS;
        // RegDeleteKeyW does not delete a key that has subkeys, so on this path such a key stays
        // and the answer is false.
        return ::RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS;
    } catch (...) {
        ovel::Trace(L"DeleteUserRegistryKey: the key was not deleted (exception)\n");
        return false;
    }
}

// Opens only an existing key and never creates one. False also covers a local-system process that
// knows no user.
bool OpenUserRegistryKey(const std::wstring& subKey, REGSAM access, ovel::UniqueRegKey& key) noexcept {
    try {
        return OpenTarget(UnderUserKeyRoot(subKey), access, false, key) == ERROR_SUCCESS;
    } catch (...) {
        ovel::Trace(L"OpenUserRegistryKey: the key was not opened (exception)\n");
        return false;
    }
}

}  // namespace ovelcmd
