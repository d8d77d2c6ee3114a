/*
 * Reads, lists and switches Windows power schemes, and raises the display brightness of the
 * schemes to 100 for 3D and puts it back later. The backup call stores each scheme's mains and
 * battery brightness in the registry under the scheme's id, then sets a raised mark there. The
 * restore call writes the stored values back and clears the mark. The state between the two calls
 * lives in the registry alone, so it outlasts the process.
 */
#include <ovelcmd/engine/power_schemes.h>

#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/engine/user_context.h>

#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <windows.h>
#include <objbase.h>
#include <powrprof.h>

#include <cwchar>
#include <new>
#include <string>

namespace ovelcmd {

namespace {

constexpr GUID kVideoSubgroup = {0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}};
constexpr GUID kDisplayBrightness = {0xaded5e82, 0xb909, 0x4619, {0x99, 0x49, 0xf5, 0xd7, 0x1d, 0xac, 0x0b, 0xcb}};

}  // namespace

bool GetActiveScheme(GUID& scheme) {
    ovel::UniqueLocal<GUID*> active;
    if (::PowerGetActiveScheme(nullptr, active.put()) != ERROR_SUCCESS || !active) return false;
    // Windows allocates the GUID and the wrapper frees it on return, so the value is copied out
    // first.
    scheme = *active.get();
    return true;
}

std::wstring ActiveSchemeText() {
    GUID scheme;
    return GetActiveScheme(scheme) ? GuidToString(scheme) : std::wstring();
}

bool ActivateSchemeText(const std::wstring& text) {
    const GUID scheme = StringToGuid(text);
    return ::PowerSetActiveScheme(nullptr, &scheme) == ERROR_SUCCESS;
}

// Counting index up from 0 until the result is false walks through the schemes; false stands for
// the end of the list and for other failures alike.
bool EnumerateScheme(unsigned long index, GUID& scheme) {
    DWORD size = sizeof(scheme);
    return ::PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, index, reinterpret_cast<UCHAR*>(&scheme),
                            &size) == ERROR_SUCCESS;
}

std::wstring UnbracedSchemeText(const GUID& scheme) {
    // A braced GUID takes 38 characters and a terminator, so 64 leaves room.
    wchar_t text[64] = {};
    ::StringFromGUID2(scheme, text, 64);
    return FormatGuidText(text, 0);
}

void BackupSchemeBrightnessFor3D() noexcept {
    try {
        // A second backup before the restore would save the raised values
        // over the user's: the backups of the first one stay.
        const bool raised = ReadBrightnessBackup(kBrightnessRaisedValue) == 1;
        // Backups of schemes removed since the last time must not survive.
        if (!raised) ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kBrightnessBackupKey);
        GUID noted{};
        const bool haveNoted = GetActiveScheme(noted);
        ForEveryScheme([raised](const GUID& scheme) {
            const std::wstring id = UnbracedSchemeText(scheme);
            if (!raised) {
                DWORD ac = 0;
                DWORD dc = 0;
                ::PowerReadACValueIndex(nullptr, &scheme, &kVideoSubgroup, &kDisplayBrightness, &ac);
                // A stored 40 comes back as 40 on restore. A value of 0, or a failed read that
                // leaves ac at 0, is stored as 100, because 0 is how the restore recognises a
                // missing backup.
                WriteBrightnessBackup(id + L"_AC", ac == 0 ? 100 : ac);
                ::PowerReadDCValueIndex(nullptr, &scheme, &kVideoSubgroup, &kDisplayBrightness, &dc);
                WriteBrightnessBackup(id + L"_DC", dc == 0 ? 100 : dc);
            }
            ::PowerWriteACValueIndex(nullptr, &scheme, &kVideoSubgroup, &kDisplayBrightness, 100);
            ::PowerWriteDCValueIndex(nullptr, &scheme, &kVideoSubgroup, &kDisplayBrightness, 100);
        });
        WriteBrightnessBackup(kBrightnessRaisedValue, 1);
        // Values written to the active scheme take effect only when it is activated again; without
        // this the screen would keep its old brightness.
        if (haveNoted) ::PowerSetActiveScheme(nullptr, &noted);
    } catch (...) {
        ovel::Trace(L"BackupSchemeBrightnessFor3D: failed (exception)\n");
    }
}

void RestoreSchemeBrightnessAfter3D() noexcept {
    try {
        GUID noted{};
        const bool haveNoted = GetActiveScheme(noted);
        ForEveryScheme([](const GUID& scheme) {
            const std::wstring id = UnbracedSchemeText(scheme);
            // Backups are never 0: a missing one reads as 0 and changes nothing.
            if (const DWORD ac = ReadBrightnessBackup(id + L"_AC"))
                ::PowerWriteACValueIndex(nullptr, &scheme, &kVideoSubgroup, &kDisplayBrightness, ac);
            if (const DWORD dc = ReadBrightnessBackup(id + L"_DC"))
                ::PowerWriteDCValueIndex(nullptr, &scheme, &kVideoSubgroup, &kDisplayBrightness, dc);
        });
        // Cleared after the loop: from here on, the next backup call discards the stored values
        // and takes new ones.
        WriteBrightnessBackup(kBrightnessRaisedValue, 0);
        if (haveNoted) ::PowerSetActiveScheme(nullptr, &noted);
    } catch (...) {
        ovel::Trace(L"RestoreSchemeBrightnessAfter3D: failed (exception)\n");
    }
}

void WriteBrightnessBackup(const std::wstring& valueName, DWORD value) noexcept {
    try {
        // The number travels as decimal text with the size of a DWORD; ReadBrightnessBackup turns
        // it back.
        WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kBrightnessBackupKey, valueName, kUserValueNumber,
                               std::to_wstring(value), sizeof(DWORD));
    } catch (const std::bad_alloc&) {
    }
}

DWORD ReadBrightnessBackup(const std::wstring& valueName) noexcept {
    try {
        const std::wstring text = ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kBrightnessBackupKey, valueName, kUserValueNumber);
        // long has 32 bits on Windows, so wcstol would cap values above 2147483647; the 64-bit
        // parse covers the whole DWORD range.
        return text.empty() ? 0 : static_cast<DWORD>(std::wcstoll(text.c_str(), nullptr, 10));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace ovelcmd
