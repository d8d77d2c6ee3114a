/*
 * Turns registry values into the quiet-mode flag and power scheme GUIDs, and gets and sets the
 * active Windows scheme. Nothing is kept between calls: each function opens its own key and the
 * handle closes on return. On the way into quiet mode the caller saves ActiveScheme through
 * SaveSchemeGuid; on the way out RestoreSchemeGuid reads it back through ReadSchemeGuid. The old
 * flag has to be read before WriteQuietMode replaces it, as it decides whether the scheme is
 * saved.
 */
#include "quiet_mode_settings.h"

#include <ovel/file_exists.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <objbase.h>
#include <powrprof.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>
#include <string>

namespace speedup {

namespace {

// Added by OpenKey and CreateKey, so every key here is opened in the 32-bit view, whatever the
// program's own bitness.
constexpr REGSAM kView = KEY_WOW64_32KEY;
constexpr wchar_t kMode[] = L"Mode";
constexpr wchar_t kPowerScheme[] = L"PowerScheme";
constexpr DWORD kSchemeChars = 64;          // with the terminating zero
constexpr DWORD kBatteryManagerBytes = 200;

bool OpenKey(HKEY root, const wchar_t* path, REGSAM access, ovel::UniqueRegKey& key) noexcept {
    return ::RegOpenKeyExW(root, path, 0, access | kView, key.put()) == ERROR_SUCCESS;
}

// Opens a key that already exists and leaves its values alone.
bool CreateKey(HKEY root, const wchar_t* path, ovel::UniqueRegKey& key) noexcept {
    return ::RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS | kView, nullptr, key.put(), nullptr) ==
           ERROR_SUCCESS;
}

// One REG_BINARY byte, the only form ReadQuietMode accepts.
void StoreMode(HKEY key, unsigned char mode) noexcept { ::RegSetValueExW(key, kMode, 0, REG_BINARY, &mode, 1); }

// A missing quiet-mode key is made with "Mode" 0.
void CreateQuietModeKey() noexcept {
    ovel::UniqueRegKey key;
    if (!CreateKey(HKEY_CURRENT_USER, kQuietModeKey, key)) {
        ovel::Trace(L"Failed to create registry key");
        return;
    }
    StoreMode(key.get(), 0);
}

}  // namespace

// Answers 0 whenever no proper flag can be read. Full access is asked for because the read may
// also repair the value. The byte itself isn't limited to 0 and 1, so callers must compare it with
// the state they mean.
unsigned char ReadQuietMode() noexcept {
    ovel::UniqueRegKey key;
    if (!OpenKey(HKEY_CURRENT_USER, kQuietModeKey, KEY_ALL_ACCESS, key)) {
        CreateQuietModeKey();
        return 0;
    }
    const ovel::RegistryValueShape shape = ovel::QueryRegistryValueShape(key.get(), kMode);
    if (shape.Present() && shape.type == REG_BINARY) {
        // A binary value of another length, say two bytes, is reset to 0; a value of another type
        // is left as it is and only traced.
        if (shape.bytes != 1) {
            StoreMode(key.get(), 0);
            return 0;
        }
        // The function is noexcept, so an exception leaving it would end the program.
        try {
            DWORD type = 0;
            const auto mode = ovel::ReadRegistryBinary(key.get(), kMode, 1, &type);
            if (mode && type == REG_BINARY && mode->size() == 1) return mode->front();
        } catch (const std::bad_alloc&) {
            // Reported below as a failed query.
        }
    }
    wchar_t line[64];
    std::swprintf(line, 64, L"Failed to query registry key : [%ld]", static_cast<long>(shape.status));
    ovel::Trace(line);
    return 0;
}

void WriteQuietMode(unsigned char mode) noexcept {
    ovel::UniqueRegKey key;
    if (!OpenKey(HKEY_CURRENT_USER, kQuietModeKey, KEY_WRITE, key)) {
        // The requested value is not stored by this call.
        CreateQuietModeKey();
        return;
    }
    // Anything but 1 counts as off: 2 is stored as 0.
    StoreMode(key.get(), mode == 1 ? 1 : 0);
}

void SaveSchemeGuid(const GUID& scheme) noexcept {
    ovel::UniqueRegKey key;
    if (!OpenKey(HKEY_CURRENT_USER, kQuietModeKey, KEY_WRITE, key)) return;
    wchar_t text[kSchemeChars] = {};
    // The count includes the terminating zero: a braced GUID gives 39 characters, stored as 78
    // bytes. ReadSchemeGuid refuses text without that zero.
    const int chars = ::StringFromGUID2(scheme, text, kSchemeChars);
    if (chars <= 0) return;
    ::RegSetValueExW(key.get(), kPowerScheme, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                     static_cast<DWORD>(chars * sizeof(wchar_t)));
}

DWORD ReadSchemeGuid(GUID& scheme) noexcept {
    ovel::UniqueRegKey key;
    if (!OpenKey(HKEY_CURRENT_USER, kQuietModeKey, KEY_QUERY_VALUE, key)) return ERROR_INVALID_DATA;
    wchar_t text[kSchemeChars] = {};
    DWORD type = 0;
    std::optional<std::vector<BYTE>> data;
    try {
        // The limit is the size of text, 128 bytes, which the memcpy below relies on.
        data = ovel::ReadRegistryBinary(key.get(), kPowerScheme, sizeof text, &type);
    } catch (const std::bad_alloc&) {
        return ERROR_INVALID_DATA;
    }
    if (!data || (type != REG_SZ && type != REG_EXPAND_SZ)) return ERROR_INVALID_DATA;
    std::memcpy(text, data->data(), data->size());
    // The terminating zero must be stored with the text.
    const DWORD chars = static_cast<DWORD>(data->size() / sizeof(wchar_t));
    // The test for 0 must come first, as it guards text[chars - 1]; for 78 bytes that is text[38].
    // The brace is asked for because CLSIDFromString also accepts program names.
    if (chars == 0 || text[chars - 1] != L'\0' || text[0] != L'{') return ERROR_INVALID_DATA;
    return ::CLSIDFromString(text, &scheme) == NOERROR ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

std::optional<GUID> RestoreSchemeGuid() noexcept {
    ovel::UniqueRegKey key;
    // The key is created only when it can't be opened. Both a new key and one without a usable
    // scheme go on to the active scheme below; SaveSchemeGuid only opens the key, so it must exist
    // by then.
    if (OpenKey(HKEY_CURRENT_USER, kQuietModeKey, KEY_ALL_ACCESS, key)) {
        GUID saved = {};
        if (ReadSchemeGuid(saved) == ERROR_SUCCESS) return saved;
    } else if (!CreateKey(HKEY_CURRENT_USER, kQuietModeKey, key)) {
        ovel::Trace(L"Failed to create registry key");
        return std::nullopt;
    }
    const std::optional<GUID> active = ActiveScheme();
    if (active) SaveSchemeGuid(*active);
    return active;
}

DWORD ReadEcoModeFlag() noexcept {
    ovel::UniqueRegKey key;
    if (!CreateKey(HKEY_CURRENT_USER, kSettingsHubKey, key)) return 0;
    DWORD value = 0;
    ovel::ReadRegistryNumber(key.get(), L"ecomode", value);
    return value;
}

GUID ReadBatteryManagerScheme(const wchar_t* name) noexcept {
    GUID scheme = GUID_NULL;
    ovel::UniqueRegKey key;
    if (!OpenKey(HKEY_LOCAL_MACHINE, kBatteryManagerKey, KEY_QUERY_VALUE, key)) return scheme;
    try {
        const auto text =
            ovel::ReadRegistryText(key.get(), name, kBatteryManagerBytes, ovel::RegistryTextType::kSzOrExpandSz);
        if (!text) return scheme;
        // CLSIDFromString reads a GUID only with braces, and this value is stored without them.
        const std::wstring braced = L"{" + *text + L"}";
        if (::CLSIDFromString(braced.c_str(), &scheme) != NOERROR) scheme = GUID_NULL;
    } catch (const std::bad_alloc&) {
        scheme = GUID_NULL;
    }
    return scheme;
}

std::optional<GUID> ActiveScheme() noexcept {
    // Windows allocates the GUID and leaves freeing it to the caller; the holder does that after
    // the value has been copied into the result.
    ovel::UniqueLocal<GUID*> active;
    if (::PowerGetActiveScheme(nullptr, active.put()) != ERROR_SUCCESS || !active) return std::nullopt;
    return *active.get();
}

void SetActiveScheme(const GUID& scheme) noexcept { ::PowerSetActiveScheme(nullptr, &scheme); }

bool FindShiftoraProgram() noexcept {
    wchar_t programFiles[256] = {};
    const DWORD n = ::ExpandEnvironmentStringsW(L"%ProgramFiles%", programFiles, 256);
    // The count includes the terminating zero, so 256 still fits; a larger one means the path
    // didn't fit the buffer.
    if (n == 0 || n > 256) return false;
    return ovel::PathExists(std::wstring(programFiles) + L"\\Korvane\\Shiftora\\Shiftora.exe");
}

}  // namespace speedup
