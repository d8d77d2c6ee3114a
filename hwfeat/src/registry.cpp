#include "registry.h"

#include <ovel/unique_handle.h>

#include <objbase.h>
#include <sddl.h>
#include <wtsapi32.h>

#include <cwchar>
#include <mutex>
#include <vector>

namespace hwfeat {

std::optional<DWORD> ReadDword(HKEY root, const wchar_t* subkey, const wchar_t* name, REGSAM view, bool create) {
    ovel::UniqueRegKey key;
    LSTATUS r = create ? ::RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_READ | KEY_WRITE | view, nullptr,
                                           key.put(), nullptr)
                       : ::RegOpenKeyExW(root, subkey, 0, KEY_READ | view, key.put());
    if (r != ERROR_SUCCESS) return std::nullopt;
    DWORD value = 0, type = 0, size = sizeof(value);
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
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
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(root, subkey, 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) return std::nullopt;
    std::vector<BYTE> data(max_bytes + sizeof(wchar_t), 0);
    DWORD type = 0, size = max_bytes;
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    const auto* text = reinterpret_cast<const wchar_t*>(data.data());
    return std::wstring(text, wcsnlen(text, size / sizeof(wchar_t)));
}

bool KeyExists(HKEY root, const wchar_t* subkey, REGSAM view) {
    ovel::UniqueRegKey key;
    return ::RegOpenKeyExW(root, subkey, 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

namespace {

std::mutex g_sid_lock;
std::wstring g_console_user_sid;  // kept for the library's lifetime once found

bool RunsAsSystem() {
    wchar_t name[256] = {};
    DWORD size = static_cast<DWORD>(std::size(name));
    return ::GetUserNameW(name, &size) && _wcsicmp(name, L"SYSTEM") == 0;
}

// The text SID of the active console session's user; empty when unknown.
std::wstring GetConsoleUserSid() {
    std::lock_guard<std::mutex> lock(g_sid_lock);
    if (!g_console_user_sid.empty()) return g_console_user_sid;
    wchar_t* user = nullptr;
    DWORD bytes = 0;
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, ::WTSGetActiveConsoleSessionId(), WTSUserName, &user,
                                       &bytes))
        return {};
    std::wstring account = user ? user : L"";
    ::WTSFreeMemory(user);
    if (account.empty()) return {};
    std::vector<BYTE> sid(64);
    std::vector<wchar_t> domain(64);
    for (;;) {
        DWORD sid_size = static_cast<DWORD>(sid.size());
        DWORD domain_size = static_cast<DWORD>(domain.size());
        SID_NAME_USE use;
        if (::LookupAccountNameW(nullptr, account.c_str(), sid.data(), &sid_size, domain.data(), &domain_size, &use))
            break;
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
        sid.resize(std::max<size_t>(sid_size, sid.size()));
        domain.resize(std::max<size_t>(domain_size, domain.size()));
    }
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid.data(), &text)) return {};
    g_console_user_sid = text;
    ::LocalFree(text);
    return g_console_user_sid;
}

}  // namespace

int ReadUserRegistryText(const wchar_t* subkey, const wchar_t* name, int type, std::wstring* text) {
    text->clear();
    ovel::UniqueRegKey key;
    if (RunsAsSystem()) {
        std::wstring sid = GetConsoleUserSid();
        if (sid.empty()) return 0;
        if (::RegOpenKeyExW(HKEY_USERS, (sid + L"\\" + subkey).c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
            return 0;
    } else if (::RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
        return 0;
    }
    switch (type) {
    case kUserValueText: {
        wchar_t buffer[1024] = {};
        DWORD size = sizeof(buffer) - sizeof(wchar_t);
        DWORD kind = 0;
        if (::RegQueryValueExW(key.get(), name, nullptr, &kind, reinterpret_cast<BYTE*>(buffer), &size) ==
                ERROR_SUCCESS &&
            (kind == REG_SZ || kind == REG_EXPAND_SZ))
            *text = buffer;
        break;
    }
    case kUserValueByte:
    case kUserValueDword: {
        DWORD value = 0, size = sizeof(value);
        if (::RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS)
            *text = std::to_wstring(static_cast<int>(value));
        break;
    }
    case kUserValueGuid: {
        GUID guid{};
        DWORD size = sizeof(guid);
        wchar_t buffer[40] = {};
        if (::RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&guid), &size) ==
                ERROR_SUCCESS &&
            size == sizeof(guid) && ::StringFromGUID2(guid, buffer, 40) > 0)
            *text = buffer;
        break;
    }
    default:
        break;
    }
    return text->empty() ? 0 : 1;
}

}  // namespace hwfeat
