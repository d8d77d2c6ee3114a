/*
 * Keeps single DWORDs under one machine-wide key, with reads and writes both using the 32-bit view
 * so they meet at the same values.
 */
#include "settings.h"

#include <ovel/registry.h>
#include <ovel/unique_handle.h>

namespace qbs {

DWORD ReadSetting(const wchar_t* name) {
    return ovel::ReadRegistryDword(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, name, ovel::k32BitView).value_or(0);
}

// A failed open or write goes unreported to the caller.
void WriteSetting(const wchar_t* name, DWORD value) {
    HKEY raw = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                          &raw, nullptr) != ERROR_SUCCESS)
        return;
    ovel::UniqueRegKey key(raw);
    ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

}  // namespace qbs
