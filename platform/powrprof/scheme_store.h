// Power schemes of the simulated notebook, behind the powrprof.dll stand-in.
//
// Simulated notebook component "PowerSchemes":
//   Schemes                 string, the scheme GUIDs in enumeration order,
//                           "{...};{...}" (braced, lower case)
//   Active                  string, the active scheme's GUID
//   {scheme}/Name           string, friendly name
//   {scheme}/Description    string
//   {scheme}/Base           string, the Windows default scheme whose built-in
//                           values a setting without a stored value reads
//   {scheme}/{subgroup}/{setting}/AC and .../DC
//                           DWORD value indexes (NO_SUBGROUP_GUID for a null
//                           subgroup)
//   AoAc                    DWORD, GetPwrCapabilities' connected standby flag (0)
//   Fail.<function>         DWORD, non-zero: that export fails with this code
//                           (BOOLEAN exports return FALSE)
//   Calls                   lines, one per changing call, e.g.
//                           "PowerSetActiveScheme {a1841308-...}",
//                           "PowerWriteDCValueIndex {scheme} {subgroup} {setting} 300",
//                           "PowerImportPowerScheme <path> {scheme}",
//                           "PowerDeleteScheme {scheme}",
//                           "PowerDuplicateScheme {source} {new scheme}",
//                           "PowerWriteFriendlyName {scheme} <name>",
//                           "PowerWriteDescription {scheme} <text>",
//                           "PowerRestoreDefaultPowerSchemes",
//                           "PowerReplaceDefaultPowerSchemes",
//                           "SetSuspendState 1 0 0"
// Tests link the store (target powersim_store) to set up and inspect a
// machine directly; a StoreAccess puts the default machine in place first.
//
// Until a process first touches it, the machine holds the three Windows
// schemes (Balanced active, High performance, Power saver) with Windows 7's
// notebook values. PowerReplaceDefaultPowerSchemes keeps a copy of the scheme
// data in component "PowerSchemeDefaults"; PowerRestoreDefaultPowerSchemes
// brings that copy back, or the three Windows schemes when there is none.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace powersim {

inline constexpr wchar_t kComponent[] = L"PowerSchemes";

std::wstring GuidText(const GUID& guid);
std::optional<GUID> ParseGuid(const std::wstring& text);

// Serialises the read-modify-write of the scheme data across processes and
// puts the default machine in place on first use.
class StoreAccess {
public:
    StoreAccess();
    ~StoreAccess();
    StoreAccess(const StoreAccess&) = delete;
    StoreAccess& operator=(const StoreAccess&) = delete;

    std::vector<GUID> Schemes() const;
    [[nodiscard]] bool Exists(const GUID& scheme) const;
    std::optional<GUID> Active() const;
    void SetActive(const GUID& scheme);

    // ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND for an unknown scheme or setting.
    DWORD ReadIndex(const GUID& scheme, const GUID* subgroup, const GUID& setting, bool ac, DWORD* value) const;
    DWORD WriteIndex(const GUID& scheme, const GUID* subgroup, const GUID& setting, bool ac, DWORD value);

    std::wstring Name(const GUID& scheme) const;
    std::wstring Description(const GUID& scheme) const;
    void SetName(const GUID& scheme, const std::wstring& name);
    void SetDescription(const GUID& scheme, const std::wstring& description);

    // A new scheme with the values of Balanced, named name.
    void AddScheme(const GUID& scheme, const std::wstring& name);
    // A new scheme holding a copy of source's name, description and values,
    // enumerated last.
    void DuplicateScheme(const GUID& source, const GUID& copy);
    void DeleteScheme(const GUID& scheme);

    void SaveAsDefaults();
    void RestoreDefaults();

private:
    HANDLE mutex_;
};

void RecordCall(const std::wstring& line);
// The failure code set for an export, 0 when it is to work.
DWORD InjectedFailure(const wchar_t* function);

}  // namespace powersim
