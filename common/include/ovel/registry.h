// The suite's registry: its settings key and the readers of values.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace ovel {

// HKEY_LOCAL_MACHINE: settings the suite's programs share.
inline constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Korvane\\OvelSettings";

// Registry views for RegOpenKeyEx: the values the 32-bit tools share with the
// engine live in the 32-bit view.
inline constexpr REGSAM kNativeView = 0;
inline constexpr REGSAM k32BitView = KEY_WOW64_32KEY;
inline constexpr REGSAM k64BitView = KEY_WOW64_64KEY;

// root\subKey opened for reading in `view`; empty when it cannot be opened.
inline UniqueRegKey OpenRegistryKey(HKEY root, const wchar_t* subKey, REGSAM view = kNativeView) noexcept {
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, subKey, 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) return UniqueRegKey();
    return key;
}

// A REG_DWORD value; nothing when the value is missing or of another type.
// `status`, when given, receives the read's own result.
inline std::optional<DWORD> ReadRegistryDword(HKEY key, const wchar_t* name, LSTATUS* status = nullptr) noexcept {
    DWORD value = 0, type = 0, size = sizeof(value);
    const LSTATUS read = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (status) *status = read;
    if (read != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
    return value;
}

inline std::optional<DWORD> ReadRegistryDword(HKEY root, const wchar_t* subKey, const wchar_t* name,
                                              REGSAM view = kNativeView) noexcept {
    const UniqueRegKey key = OpenRegistryKey(root, subKey, view);
    if (!key) return std::nullopt;
    return ReadRegistryDword(key.get(), name);
}

// A REG_DWORD value of exactly four bytes (as RegGetValue reads one with
// RRF_RT_REG_DWORD); nothing when the value is missing, of another type or size.
inline std::optional<DWORD> ReadRegistryFullDword(HKEY key, const wchar_t* name) noexcept {
    DWORD value = 0, type = 0, size = sizeof(value);
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return std::nullopt;
    return value;
}

inline std::optional<DWORD> ReadRegistryFullDword(HKEY root, const wchar_t* subKey, const wchar_t* name,
                                                  REGSAM view = kNativeView) noexcept {
    const UniqueRegKey key = OpenRegistryKey(root, subKey, view);
    if (!key) return std::nullopt;
    return ReadRegistryFullDword(key.get(), name);
}

// At most `maxBytes` bytes of a value of any type, as stored; nothing when the
// value is missing or longer. `type`, when given, receives the value's type.
inline std::optional<std::vector<BYTE>> ReadRegistryBinary(HKEY key, const wchar_t* name, DWORD maxBytes,
                                                           DWORD* type = nullptr) {
    std::vector<BYTE> data(maxBytes);
    DWORD size = maxBytes;
    if (::RegQueryValueExW(key, name, nullptr, type, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    data.resize(size);
    return data;
}

// A value of exactly four bytes, of any type, as a number; nothing when the
// value is missing or of another size.
inline std::optional<DWORD> ReadRegistryFourBytes(HKEY root, const wchar_t* subKey, const wchar_t* name,
                                                  REGSAM view = kNativeView) noexcept {
    const UniqueRegKey key = OpenRegistryKey(root, subKey, view);
    if (!key) return std::nullopt;
    DWORD value = 0, size = sizeof(value);
    if (::RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        size != sizeof(value))
        return std::nullopt;
    return value;
}

// The type and size of a value, without its data; `status` is the query's
// result (ERROR_FILE_NOT_FOUND for a missing value).
struct RegistryValueShape {
    LSTATUS status = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    [[nodiscard]] bool Present() const noexcept { return status == ERROR_SUCCESS; }
};

inline RegistryValueShape QueryRegistryValueShape(HKEY key, const wchar_t* name) noexcept {
    RegistryValueShape shape;
    shape.status = ::RegQueryValueExW(key, name, nullptr, &shape.type, nullptr, &shape.bytes);
    return shape;
}

// Which value types a text reader takes.
enum class RegistryTextType { kAny, kSz, kSzOrExpandSz };

// At most `maxBytes` bytes of a value read as text up to its first null (a
// REG_EXPAND_SZ value unexpanded); nothing when the value is missing, longer,
// or of a type not taken.
inline std::optional<std::wstring> ReadRegistryText(HKEY key, const wchar_t* name, DWORD maxBytes,
                                                    RegistryTextType types) {
    // Zeroed, with room past the value for a null it may lack.
    std::vector<wchar_t> buffer(maxBytes / sizeof(wchar_t) + 2, L'\0');
    DWORD type = 0, bytes = maxBytes;
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    const bool taken = types == RegistryTextType::kAny || type == REG_SZ ||
                       (types == RegistryTextType::kSzOrExpandSz && type == REG_EXPAND_SZ);
    if (!taken) return std::nullopt;
    return std::wstring(buffer.data());
}

// A value read by RegGetValue with these flags into `maxBytes` bytes; the
// system's rules hold (RRF_RT_REG_SZ: a REG_EXPAND_SZ value comes expanded, and
// the text must fit with its null). Nothing when the key or value is missing,
// of a type the flags refuse, or does not fit.
inline std::optional<std::vector<BYTE>> GetRegistryValue(HKEY root, const wchar_t* subKey, const wchar_t* name,
                                                         DWORD flags, DWORD maxBytes) {
    std::vector<BYTE> data(maxBytes);
    DWORD bytes = maxBytes;
    if (::RegGetValueW(root, subKey, name, flags, nullptr, data.data(), &bytes) != ERROR_SUCCESS) return std::nullopt;
    data.resize(bytes);
    return data;
}

// The text form: a string of up to `chars` characters with its null, read
// by RegGetValue (RRF_RT_REG_SZ unless told), up to its first null.
inline std::optional<std::wstring> GetRegistryText(HKEY root, const wchar_t* subKey, const wchar_t* name, DWORD chars,
                                                   DWORD flags = RRF_RT_REG_SZ) {
    std::vector<wchar_t> buffer(chars + 1, L'\0');
    DWORD bytes = chars * sizeof(wchar_t);
    if (::RegGetValueW(root, subKey, name, flags, nullptr, buffer.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer.data());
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
inline bool ReadRegistryNumber(HKEY key, const wchar_t* name, DWORD& number) noexcept {
    number = 0;
    DWORD bytes = sizeof(number);
    if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &bytes) == ERROR_SUCCESS)
        return true;
    number = 0;
    return false;
}

inline bool ReadRegistryNumber(HKEY key, const std::wstring& name, DWORD& number) noexcept {
    return ReadRegistryNumber(key, name.c_str(), number);
}

}  // namespace ovel
