// The suite's registry: its settings key and the readers of a user's hive.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace ovel {

// HKEY_LOCAL_MACHINE: settings the suite's programs share.
inline constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Korvane\\OvelSettings";

// The path of subKey in the hive of the user with this SID text, below
// HKEY_USERS.
inline std::wstring UserHivePath(const std::wstring& sid, const std::wstring& subKey) {
    return subKey.empty() ? sid : sid + L"\\" + subKey;
}

// A string value as stored (REG_SZ, or REG_EXPAND_SZ unexpanded): at most
// `chars` characters, cut at the first null (registry strings need not be
// terminated). False when the value is missing, longer, or not a string.
inline bool ReadRegistryString(HKEY key, const std::wstring& name, DWORD chars, std::wstring& text) {
    // Room for the text and its null; a longer value does not fit and fails.
    std::vector<wchar_t> buffer(chars + 1, L'\0');
    DWORD type = 0;
    DWORD bytes = (chars + 1) * sizeof(wchar_t);
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    const std::size_t stored = bytes / sizeof(wchar_t);
    text.assign(buffer.data(), wcsnlen(buffer.data(), stored < chars ? stored : chars));
    return true;
}

// Up to four bytes of a value of any type, as a number (a one-byte value is
// that byte). False when the value is missing or longer.
inline bool ReadRegistryNumber(HKEY key, const std::wstring& name, DWORD& number) {
    number = 0;
    DWORD bytes = sizeof(number);
    if (::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &bytes) ==
        ERROR_SUCCESS)
        return true;
    number = 0;
    return false;
}

}  // namespace ovel
