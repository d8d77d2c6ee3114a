// The power schemes as the command families share them: the active scheme,
// the walk over every installed scheme, and the display brightness backup of
// every scheme around the 3D mode.
#pragma once

#include <windows.h>

#include <string>

namespace ovelcmd {

// The active scheme; false when Windows does not answer.
bool GetActiveScheme(GUID& scheme);
// Braced upper-case text of the active scheme; empty when unknown.
std::wstring ActiveSchemeText();
// PowerSetActiveScheme with the GUID of a braced text; true when Windows took it.
bool ActivateSchemeText(const std::wstring& text);
// The scheme at an enumeration index; false when Windows has none there.
bool EnumerateScheme(unsigned long index, GUID& scheme);

// Calls `visit` for every scheme, index 0 upward until the enumeration ends.
template <typename Visit>
void ForEveryScheme(Visit visit) {
    GUID scheme{};
    for (unsigned long i = 0; EnumerateScheme(i, scheme); ++i) visit(scheme);
}

// A scheme's GUID as StringFromGUID2 writes it, without its braces.
std::wstring UnbracedSchemeText(const GUID& scheme);

// HKLM key of the brightness backups: "<scheme GUID without braces>_AC"/"_DC".
inline constexpr wchar_t kBrightnessBackupKey[] = L"Software\\Korvane\\pdlcore\\3Dbrightness";
// 1 from a backup until the restore after it (beside the backups).
inline constexpr wchar_t kBrightnessRaisedValue[] = L"Raised";

// Every scheme's display brightness saved and set to 100 (AC and DC).
void BackupSchemeBrightnessFor3D() noexcept;
// The saved brightness of every scheme that has a backup written back.
void RestoreSchemeBrightnessAfter3D() noexcept;
void WriteBrightnessBackup(const std::wstring& valueName, DWORD value) noexcept;
// 0 when the value is missing.
DWORD ReadBrightnessBackup(const std::wstring& valueName) noexcept;

}  // namespace ovelcmd
