#include <cmdtransport/transport.h>

#include <ovel/unique_handle.h>

namespace cmdtransport {

std::wstring ReplyMappingName(int number) { return L"ReturnXML_" + std::to_wstring(number); }
std::wstring NotifyMappingName(int number) { return L"NotifyXML_" + std::to_wstring(number); }

std::wstring ServerWindowTitle(const std::wstring& user_name) { return L"OvelSettingsCmdServerMutex_" + user_name; }

bool ReadMachineDword(const wchar_t* name, DWORD& value) noexcept {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    DWORD type = 0, data = 0, size = sizeof data;
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return false;
    value = data;
    return true;
}

bool WriteMachineDword(const wchar_t* name, DWORD value) noexcept {
    ovel::UniqueRegKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS)
        return false;
    return ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

std::wstring ServerAccountName() {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
        wchar_t text[256] = {};
        DWORD type = 0, size = sizeof text - sizeof(wchar_t);
        if (::RegQueryValueExW(key.get(), kServerAccountValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ && text[0] != L'\0')
            return text;
    }
    return kDefaultServerAccount;
}

}  // namespace cmdtransport
