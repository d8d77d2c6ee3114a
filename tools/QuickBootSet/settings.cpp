#include "settings.h"

#include <ovel/registry.h>
#include <ovel/unique_handle.h>

namespace qbs {

DWORD ReadSetting(const wchar_t* name) {
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, 0, KEY_READ | KEY_WOW64_32KEY, &raw) != ERROR_SUCCESS)
        return 0;
    ovel::UniqueRegKey key(raw);
    DWORD value = 0, size = sizeof value, type = 0;
    if (::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return 0;
    return value;
}

void WriteSetting(const wchar_t* name, DWORD value) {
    HKEY raw = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                          &raw, nullptr) != ERROR_SUCCESS)
        return;
    ovel::UniqueRegKey key(raw);
    ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

}  // namespace qbs
