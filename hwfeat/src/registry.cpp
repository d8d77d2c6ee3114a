#include "registry.h"

#include <ovel/account.h>
#include <ovel/registry.h>
#include <ovel/security_ids.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>
#include <ovel/user_hive.h>

#include <objbase.h>
#include <sddl.h>
#include <wtsapi32.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

namespace hwfeat {

std::optional<DWORD> ReadDword(HKEY root, const wchar_t* subkey, const wchar_t* name, REGSAM view, bool create) {
    ovel::UniqueRegKey key;
    // With create set, the call opens an existing key or makes a missing one, and it asks for
    // write access even though only a read follows. A caller without write rights therefore gets
    // nullopt in this mode, though a plain read could succeed.
    LSTATUS r = create ? ::RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_READ | KEY_WRITE | view, nullptr,
                                           key.put(), nullptr)
                       : ::RegOpenKeyExW(root, subkey, 0, KEY_READ | view, key.put());
    if (r != ERROR_SUCCESS) return std::nullopt;
    return ovel::ReadRegistryDword(key.get(), name);
}

bool WriteDword(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD value, REGSAM view) {
    ovel::UniqueRegKey key;
    if (::RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_WRITE | view, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    return ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
           ERROR_SUCCESS;
}

std::optional<std::wstring> ReadText(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD max_bytes,
                                     REGSAM view) {
    const ovel::UniqueRegKey key = ovel::OpenRegistryKey(root, subkey, view);
    if (!key) return std::nullopt;
    return ovel::ReadRegistryText(key.get(), name, max_bytes, ovel::RegistryTextType::kSzOrExpandSz);
}

bool KeyExists(HKEY root, const wchar_t* subkey, REGSAM view) {
    ovel::UniqueRegKey key;
    // A key that exists but denies read access also gives false.
    return ::RegOpenKeyExW(root, subkey, 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

namespace {

constexpr DWORD kUserTextChars = 1023;

std::mutex g_sid_lock;
std::wstring g_served_user_sid;  // kept for the library's lifetime once found

// By the token's user, not the account's name, which is translated on some
// language versions of Windows. A process keeps its account for life.
bool RunsAsSystem() {
    // The static local runs the check on the first call only, and its initialization is safe when
    // several threads arrive together.
    static const bool system = ovel::ProcessRunsAsLocalSystem();
    return system;
}

// The text SID of the user of the session this process serves (its own,
// whoever is at the console); empty when unknown.
std::wstring ServedUserSid() {
    std::lock_guard<std::mutex> lock(g_sid_lock);
    // Only a found SID is kept. While the text is empty each call asks again, so a process that
    // started before its user was known can still find one later.
    if (g_served_user_sid.empty()) {
        const DWORD session = ovel::ServedSessionId();
        // 0xFFFFFFFF stands for no session, so no SID is looked up for it and the text stays
        // empty.
        if (session != 0xFFFFFFFF) g_served_user_sid = ovel::SidText(ovel::SessionUserSid(session));
    }
    return g_served_user_sid;
}

std::atomic<seams::RunsAsSystemFn> g_runs_as_system{nullptr};
std::atomic<seams::UserSidFn> g_user_sid{nullptr};

// The per-user key `subkey`: under the served user's hive in a process of
// the local system, else under HKEY_CURRENT_USER.
LSTATUS OpenUserKey(const wchar_t* subkey, REGSAM access, bool create, ovel::UniqueRegKey& key) {
    // Loaded once into a local, so the null test and the call use the same pointer even if the
    // seam is changed in between.
    const seams::RunsAsSystemFn runsAsSystem = g_runs_as_system.load();
    if (runsAsSystem ? runsAsSystem() : RunsAsSystem()) {
        const seams::UserSidFn userSid = g_user_sid.load();
        const std::wstring sid = userSid ? userSid() : ServedUserSid();
        // Failing here matters: falling through to HKEY_CURRENT_USER would read or write the
        // system account's own hive instead of a user's.
        if (sid.empty()) return ERROR_NO_SUCH_USER;
        return ovel::OpenUserHiveKey(sid, subkey, access, create, key);
    }
    if (!create) return ::RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, access, key.put());
    return ::RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, nullptr, 0, access, nullptr, key.put(), nullptr);
}

}  // namespace

int ReadUserRegistryText(const wchar_t* subkey, const wchar_t* name, int type, std::wstring* text) {
    // The text is cleared first because the return value is derived from it at the end: a missing
    // key, a wrong type or an unknown kind all leave it empty and give 0. A stored but empty
    // string gives 0 as well.
    text->clear();
    ovel::UniqueRegKey key;
    if (OpenUserKey(subkey, KEY_READ, false, key) != ERROR_SUCCESS) return 0;
    switch (type) {
    case kUserValueText:
        ovel::ReadRegistryString(key.get(), name, kUserTextChars, *text);
        break;
    case kUserValueByte:
    case kUserValueDword: {
        DWORD value = 0;
        // The cast makes large values negative: 0xFFFFFFFF becomes "-1".
        if (ovel::ReadRegistryNumber(key.get(), name, value)) *text = std::to_wstring(static_cast<int>(value));
        break;
    }
    case kUserValueGuid: {
        GUID guid{};
        wchar_t buffer[40] = {};
        const auto data = ovel::ReadRegistryBinary(key.get(), name, sizeof(guid));
        // Only data of exactly 16 bytes is taken as a GUID. Its braced text has 38 characters and
        // a terminator, which fits the buffer of 40.
        if (data && data->size() == sizeof(guid)) {
            std::memcpy(&guid, data->data(), sizeof(guid));
            if (::StringFromGUID2(guid, buffer, 40) > 0) *text = buffer;
        }
        break;
    }
    default:
        break;
    }
    return text->empty() ? 0 : 1;
}

std::optional<DWORD> ReadUserDword(const wchar_t* subkey, const wchar_t* name, REGSAM view, bool create) {
    ovel::UniqueRegKey key;
    // Write access is requested only when the key may have to be created, so a plain read works on
    // a key the process cannot change.
    if (OpenUserKey(subkey, KEY_READ | (create ? KEY_WRITE : 0) | view, create, key) != ERROR_SUCCESS)
        return std::nullopt;
    return ovel::ReadRegistryDword(key.get(), name);
}

bool WriteUserDword(const wchar_t* subkey, const wchar_t* name, DWORD value, REGSAM view) {
    ovel::UniqueRegKey key;
    if (OpenUserKey(subkey, KEY_WRITE | view, true, key) != ERROR_SUCCESS) return false;
    return ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
           ERROR_SUCCESS;
}

bool UserKeyExists(const wchar_t* subkey, REGSAM view) {
    ovel::UniqueRegKey key;
    return OpenUserKey(subkey, KEY_READ | view, false, key) == ERROR_SUCCESS;
}

namespace seams {
void SetUserHiveSources(RunsAsSystemFn runsAsSystem, UserSidFn userSid) noexcept {
    g_runs_as_system = runsAsSystem;
    g_user_sid = userSid;
}
}  // namespace seams

}  // namespace hwfeat
