// Stand-in of Windows' power management library (powrprof.dll) for the
// simulated notebook: the power-scheme functions the suite calls, backed by
// the scheme store (scheme_store.h). Signatures are Windows' own; the export
// list is powrprof.def. Root power keys are ignored: there is one store.
#include "scheme_store.h"

#include <windows.h>
#include <objbase.h>
#include <powrprof.h>

#include <simnb/state.h>

#include <cstddef>
#include <cwchar>
#include <string>

using powersim::GuidText;
using powersim::InjectedFailure;
using powersim::RecordCall;
using powersim::StoreAccess;

namespace {

// Copies a text with its terminating zero into a caller's byte buffer, with
// the size protocol of the PowerRead* text functions.
DWORD CopyText(const std::wstring& text, UCHAR* buffer, DWORD* size) {
    // The size is in bytes, both ways. For "Balanced" 18 are needed (8 characters and the zero, 2
    // bytes each): a null buffer gets 18 and success, a 10-byte buffer gets 18 and
    // ERROR_MORE_DATA.
    if (!size) return ERROR_INVALID_PARAMETER;
    DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    if (!buffer) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    // An exact fit is accepted. A buffer that is too small is left untouched, not filled with a
    // shortened text.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    memcpy(buffer, text.c_str(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// Writes "(none)" for a null GUID, so a call with missing arguments can be recorded before it is
// refused.
std::wstring SettingText(const GUID* scheme, const GUID* subgroup, const GUID* setting) {
    auto text = [](const GUID* g) { return g ? GuidText(*g) : std::wstring(L"(none)"); };
    return text(scheme) + L" " + text(subgroup) + L" " + text(setting);
}

// Shared by the AC and DC read functions; ac chooses which of the two values is read. The subgroup
// goes on as a pointer and may be null, while the scheme and setting are required. Reads are not
// recorded.
DWORD ReadIndex(const wchar_t* function, const GUID* scheme, const GUID* subgroup, const GUID* setting, bool ac,
                DWORD* value) {
    if (DWORD fail = InjectedFailure(function)) return fail;
    if (!scheme || !setting || !value) return ERROR_INVALID_PARAMETER;
    StoreAccess store;
    return store.ReadIndex(*scheme, subgroup, *setting, ac, value);
}

// Shared by the AC and DC write functions. The call is recorded first, then the injected failure
// and the arguments are checked, so the record holds refused writes as well, and a refused write
// changes no value.
DWORD WriteIndex(const wchar_t* function, const GUID* scheme, const GUID* subgroup, const GUID* setting, bool ac,
                 DWORD value) {
    StoreAccess store;
    RecordCall(std::wstring(function) + L" " + SettingText(scheme, subgroup, setting) + L" " + std::to_wstring(value));
    if (DWORD fail = InjectedFailure(function)) return fail;
    if (!scheme || !setting) return ERROR_INVALID_PARAMETER;
    return store.WriteIndex(*scheme, subgroup, *setting, ac, value);
}

// A GUID in memory that the caller frees with LocalFree, as Windows does.
GUID* LocalGuid(const GUID& g) {
    // Null when the allocation fails; the callers turn that into ERROR_NOT_ENOUGH_MEMORY.
    auto* p = static_cast<GUID*>(::LocalAlloc(LMEM_FIXED, sizeof(GUID)));
    if (p) *p = g;
    return p;
}

// The folder is cut off first, so a dot in a folder name does not count. Only the last extension
// goes: "C:\plans\Quiet.v2.pow" gives "Quiet.v2", and a name without a dot stays whole.
std::wstring BaseNameWithoutExtension(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// A wide text from a caller's byte buffer of the PowerWrite* text functions,
// up to its terminating zero or the buffer's end.
std::wstring TextFromBuffer(const UCHAR* buffer, DWORD size) {
    std::wstring text;
    const auto* p = reinterpret_cast<const wchar_t*>(buffer);
    // size counts bytes, so 5 bytes hold at most 2 characters and the odd byte is ignored. The
    // bound is tested before p[i] is read, because the text may fill the buffer without a
    // terminating zero.
    for (DWORD i = 0; i < size / sizeof(wchar_t) && p[i]; ++i) text.push_back(p[i]);
    return text;
}

// Common part of the two text writers; name chooses between the scheme's name and its description.
// The checks run in a fixed order: injected failure, arguments, then whether the scheme exists.
DWORD WriteSchemeText(const wchar_t* function, const GUID* scheme, const GUID* subgroup, const GUID* setting,
                      const UCHAR* buffer, DWORD size, bool name) {
    StoreAccess store;
    // A null buffer becomes an empty text here just so the call can be recorded; it is refused
    // below.
    const std::wstring text = buffer ? TextFromBuffer(buffer, size) : std::wstring();
    RecordCall(std::wstring(function) + L" " + (scheme ? GuidText(*scheme) : std::wstring(L"(none)")) + L" " + text);
    if (DWORD fail = InjectedFailure(function)) return fail;
    if (!scheme || subgroup || setting || !buffer) return ERROR_INVALID_PARAMETER;
    if (!store.Exists(*scheme)) return ERROR_FILE_NOT_FOUND;
    if (name) store.SetName(*scheme, text);
    else store.SetDescription(*scheme, text);
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

DWORD WINAPI PowerGetActiveScheme(HKEY, GUID** ActivePolicyGuid) {
    if (DWORD fail = InjectedFailure(L"PowerGetActiveScheme")) return fail;
    if (!ActivePolicyGuid) return ERROR_INVALID_PARAMETER;
    StoreAccess store;
    auto active = store.Active();
    // Without an active scheme the caller's pointer is not touched.
    if (!active) return ERROR_FILE_NOT_FOUND;
    *ActivePolicyGuid = LocalGuid(*active);
    // On success the caller owns the GUID and frees it with LocalFree.
    return *ActivePolicyGuid ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

// Recorded before any check, so attempts with a null or unknown scheme also appear. Only an
// existing scheme can become active.
DWORD WINAPI PowerSetActiveScheme(HKEY, const GUID* SchemeGuid) {
    StoreAccess store;
    RecordCall(L"PowerSetActiveScheme " + (SchemeGuid ? GuidText(*SchemeGuid) : std::wstring(L"(none)")));
    if (DWORD fail = InjectedFailure(L"PowerSetActiveScheme")) return fail;
    if (!SchemeGuid) return ERROR_INVALID_PARAMETER;
    if (!store.Exists(*SchemeGuid)) return ERROR_FILE_NOT_FOUND;
    store.SetActive(*SchemeGuid);
    return ERROR_SUCCESS;
}

// Returns one scheme GUID per call; the caller counts Index up from 0. With 3 schemes, indexes 0
// to 2 deliver and index 3 gives ERROR_NO_MORE_ITEMS. The scheme and subgroup arguments are
// ignored.
DWORD WINAPI PowerEnumerate(HKEY, const GUID*, const GUID*, POWER_DATA_ACCESSOR AccessFlags, ULONG Index,
                            UCHAR* Buffer, DWORD* BufferSize) {
    if (DWORD fail = InjectedFailure(L"PowerEnumerate")) return fail;
    // The suite enumerates schemes only.
    if (AccessFlags != ACCESS_SCHEME || !BufferSize) return ERROR_INVALID_PARAMETER;
    StoreAccess store;
    auto schemes = store.Schemes();
    // Tested before the buffer, so a size query beyond the last scheme ends the enumeration
    // instead of asking for 16 bytes.
    if (Index >= schemes.size()) return ERROR_NO_MORE_ITEMS;
    // Unlike CopyText, a null buffer gives ERROR_MORE_DATA here, not success.
    if (!Buffer || *BufferSize < sizeof(GUID)) {
        *BufferSize = sizeof(GUID);
        return ERROR_MORE_DATA;
    }
    memcpy(Buffer, &schemes[Index], sizeof(GUID));
    *BufferSize = sizeof(GUID);
    return ERROR_SUCCESS;
}

// The function name passed along is the key under which ReadIndex looks for an injected failure,
// so it must match the export's name; true selects the AC value.
DWORD WINAPI PowerReadACValueIndex(HKEY, const GUID* SchemeGuid, const GUID* SubGroupOfPowerSettingsGuid,
                                   const GUID* PowerSettingGuid, LPDWORD AcValueIndex) {
    return ReadIndex(L"PowerReadACValueIndex", SchemeGuid, SubGroupOfPowerSettingsGuid, PowerSettingGuid, true,
                     AcValueIndex);
}

DWORD WINAPI PowerReadDCValueIndex(HKEY, const GUID* SchemeGuid, const GUID* SubGroupOfPowerSettingsGuid,
                                   const GUID* PowerSettingGuid, LPDWORD DcValueIndex) {
    return ReadIndex(L"PowerReadDCValueIndex", SchemeGuid, SubGroupOfPowerSettingsGuid, PowerSettingGuid, false,
                     DcValueIndex);
}

// The name serves WriteIndex twice, as the first word of the recorded line and as the key for an
// injected failure.
DWORD WINAPI PowerWriteACValueIndex(HKEY, const GUID* SchemeGuid, const GUID* SubGroupOfPowerSettingsGuid,
                                    const GUID* PowerSettingGuid, DWORD AcValueIndex) {
    return WriteIndex(L"PowerWriteACValueIndex", SchemeGuid, SubGroupOfPowerSettingsGuid, PowerSettingGuid, true,
                      AcValueIndex);
}

DWORD WINAPI PowerWriteDCValueIndex(HKEY, const GUID* SchemeGuid, const GUID* SubGroupOfPowerSettingsGuid,
                                    const GUID* PowerSettingGuid, DWORD DcValueIndex) {
    return WriteIndex(L"PowerWriteDCValueIndex", SchemeGuid, SubGroupOfPowerSettingsGuid, PowerSettingGuid, false,
                      DcValueIndex);
}

// Scheme names only (no subgroup or setting names in the store).
DWORD WINAPI PowerReadFriendlyName(HKEY, const GUID* SchemeGuid, const GUID* SubGroupOfPowerSettingsGuid,
                                   const GUID* PowerSettingGuid, PUCHAR Buffer, LPDWORD BufferSize) {
    if (!SchemeGuid || SubGroupOfPowerSettingsGuid || PowerSettingGuid) return ERROR_INVALID_PARAMETER;
    StoreAccess store;
    if (!store.Exists(*SchemeGuid)) return ERROR_FILE_NOT_FOUND;
    // CopyText checks BufferSize, so an unknown scheme is reported before a missing size pointer.
    return CopyText(store.Name(*SchemeGuid), Buffer, BufferSize);
}

DWORD WINAPI PowerReadDescription(HKEY, const GUID* SchemeGuid, const GUID* SubGroupOfPowerSettingsGuid,
                                  const GUID* PowerSettingGuid, PUCHAR Buffer, LPDWORD BufferSize) {
    if (!SchemeGuid || SubGroupOfPowerSettingsGuid || PowerSettingGuid) return ERROR_INVALID_PARAMETER;
    StoreAccess store;
    if (!store.Exists(*SchemeGuid)) return ERROR_FILE_NOT_FOUND;
    return CopyText(store.Description(*SchemeGuid), Buffer, BufferSize);
}

DWORD WINAPI PowerWriteFriendlyName(HKEY, const GUID* SchemeGuid, const GUID* SubGroupOfPowerSettingsGuid,
                                    const GUID* PowerSettingGuid, UCHAR* Buffer, DWORD BufferSize) {
    // The last argument selects the name; PowerWriteDescription passes false for the description.
    return WriteSchemeText(L"PowerWriteFriendlyName", SchemeGuid, SubGroupOfPowerSettingsGuid, PowerSettingGuid,
                           Buffer, BufferSize, true);
}

DWORD WINAPI PowerWriteDescription(HKEY, const GUID* SchemeGuid, const GUID* SubGroupOfPowerSettingsGuid,
                                   const GUID* PowerSettingGuid, UCHAR* Buffer, DWORD BufferSize) {
    return WriteSchemeText(L"PowerWriteDescription", SchemeGuid, SubGroupOfPowerSettingsGuid, PowerSettingGuid,
                           Buffer, BufferSize, false);
}

// The copy gets a new GUID unless the caller gives one, as PowerImportPowerScheme.
DWORD WINAPI PowerDuplicateScheme(HKEY, const GUID* SourceSchemeGuid, GUID** DestinationSchemeGuid) {
    StoreAccess store;
    // Checked before recording, unlike in PowerSetActiveScheme, because the recorded line needs
    // both GUIDs; a call with a null argument therefore leaves no line.
    if (!SourceSchemeGuid || !DestinationSchemeGuid) return ERROR_INVALID_PARAMETER;
    GUID target{};
    // The caller's pointer is input as well as output: it must be null, to have a GUID allocated,
    // or point to the GUID to use. An uninitialised pointer would be read as a GUID.
    const bool allocate = *DestinationSchemeGuid == nullptr;
    if (allocate) {
        if (FAILED(::CoCreateGuid(&target))) return ERROR_NOT_ENOUGH_MEMORY;
    } else {
        target = **DestinationSchemeGuid;
    }
    // The target is recorded too, which makes a newly created GUID visible in the record even if
    // the call fails afterwards.
    RecordCall(L"PowerDuplicateScheme " + GuidText(*SourceSchemeGuid) + L" " + GuidText(target));
    if (DWORD fail = InjectedFailure(L"PowerDuplicateScheme")) return fail;
    if (!store.Exists(*SourceSchemeGuid)) return ERROR_FILE_NOT_FOUND;
    if (store.Exists(target)) return ERROR_ALREADY_EXISTS;
    // Allocated before the store is changed: if memory runs out, no scheme is left behind whose
    // GUID the caller never received.
    if (allocate && !(*DestinationSchemeGuid = LocalGuid(target))) return ERROR_NOT_ENOUGH_MEMORY;
    store.DuplicateScheme(*SourceSchemeGuid, target);
    return ERROR_SUCCESS;
}

// The file must exist; its content is not interpreted: the new scheme has
// Balanced's values and the file's name (without folder and extension).
DWORD WINAPI PowerImportPowerScheme(HKEY, LPCWSTR ImportFileNamePath, GUID** DestinationSchemeGuid) {
    StoreAccess store;
    if (!ImportFileNamePath || !DestinationSchemeGuid) return ERROR_INVALID_PARAMETER;
    GUID target{};
    bool allocate = *DestinationSchemeGuid == nullptr;
    if (allocate) {
        if (FAILED(::CoCreateGuid(&target))) return ERROR_NOT_ENOUGH_MEMORY;
    } else {
        target = **DestinationSchemeGuid;
    }
    RecordCall(std::wstring(L"PowerImportPowerScheme ") + ImportFileNamePath + L" " + GuidText(target));
    if (DWORD fail = InjectedFailure(L"PowerImportPowerScheme")) return fail;
    // Only the file's presence is tested. The error code is fetched directly after the failed
    // call, before another API call can replace it, and reaches the caller unchanged; a folder is
    // refused separately.
    DWORD attributes = ::GetFileAttributesW(ImportFileNamePath);
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
    if (store.Exists(target)) return ERROR_ALREADY_EXISTS;
    // As in PowerDuplicateScheme, the GUID is allocated before the scheme is added, and the caller
    // frees it with LocalFree.
    if (allocate && !(*DestinationSchemeGuid = LocalGuid(target))) return ERROR_NOT_ENOUGH_MEMORY;
    // A file "D:\import\Turbo.pow" adds a scheme named "Turbo".
    store.AddScheme(target, BaseNameWithoutExtension(ImportFileNamePath));
    return ERROR_SUCCESS;
}

DWORD WINAPI PowerDeleteScheme(HKEY, const GUID* SchemeGuid) {
    StoreAccess store;
    RecordCall(L"PowerDeleteScheme " + (SchemeGuid ? GuidText(*SchemeGuid) : std::wstring(L"(none)")));
    if (DWORD fail = InjectedFailure(L"PowerDeleteScheme")) return fail;
    if (!SchemeGuid) return ERROR_INVALID_PARAMETER;
    if (!store.Exists(*SchemeGuid)) return ERROR_FILE_NOT_FOUND;
    auto active = store.Active();
    // The active scheme cannot be deleted; another one has to be activated first. If none is
    // active, this check blocks nothing.
    if (active && IsEqualGUID(*active, *SchemeGuid)) return ERROR_ACCESS_DENIED;
    store.DeleteScheme(*SchemeGuid);
    return ERROR_SUCCESS;
}

DWORD WINAPI PowerRestoreDefaultPowerSchemes(void) {
    StoreAccess store;
    RecordCall(L"PowerRestoreDefaultPowerSchemes");
    // An injected failure returns before RestoreDefaults, so the schemes stay as they are,
    // although the call has been recorded.
    if (DWORD fail = InjectedFailure(L"PowerRestoreDefaultPowerSchemes")) return fail;
    store.RestoreDefaults();
    return ERROR_SUCCESS;
}

DWORD WINAPI PowerReplaceDefaultPowerSchemes(void) {
    StoreAccess store;
    RecordCall(L"PowerReplaceDefaultPowerSchemes");
    // Here too the recorded call may fail by injection, and then SaveAsDefaults does not run.
    if (DWORD fail = InjectedFailure(L"PowerReplaceDefaultPowerSchemes")) return fail;
    store.SaveAsDefaults();
    return ERROR_SUCCESS;
}

BOOLEAN WINAPI GetPwrCapabilities(PSYSTEM_POWER_CAPABILITIES lpspc) {
    // On failure the caller's structure is left untouched, because the answer is built in a local
    // and copied at the end.
    if (!lpspc || InjectedFailure(L"GetPwrCapabilities")) return FALSE;
    // A notebook with lid, buttons, battery, sleep and hibernation.
    SYSTEM_POWER_CAPABILITIES caps{};
    caps.PowerButtonPresent = TRUE;
    caps.SleepButtonPresent = TRUE;
    caps.LidPresent = TRUE;
    // S3 is sleep, S4 hibernation and S5 soft off. S1 and S2 keep the FALSE from the
    // initialisation, so S3 is the only sleep state below hibernation.
    caps.SystemS3 = TRUE;
    caps.SystemS4 = TRUE;
    caps.SystemS5 = TRUE;
    caps.HiberFilePresent = TRUE;
    caps.SystemBatteriesPresent = TRUE;
    // AoAc (connected standby) is byte 20, which MinGW's declaration calls spare2[2].
    static_assert(offsetof(SYSTEM_POWER_CAPABILITIES, spare2) + 2 == 20);
    // The comparison reduces the DWORD to 0 or 1. Stored directly in a byte, a value such as 256
    // would be cut to 0 and read as off.
    caps.spare2[2] = simnb::GetDword(powersim::kComponent, L"AoAc", 0) != 0;
    *lpspc = caps;
    return TRUE;
}

// Recorded only: the simulated notebook does not sleep.
BOOLEAN WINAPI SetSuspendState(BOOLEAN bHibernate, BOOLEAN bForce, BOOLEAN bWakeupEventsDisabled) {
    // Each flag is reduced to 1 or 0, so any non-zero BOOLEAN gives the same line: hibernate
    // without the other two is "SetSuspendState 1 0 0".
    RecordCall(L"SetSuspendState " + std::to_wstring(bHibernate ? 1 : 0) + L" " + std::to_wstring(bForce ? 1 : 0) +
               L" " + std::to_wstring(bWakeupEventsDisabled ? 1 : 0));
    // The result is a BOOLEAN, so an injected code only turns it into FALSE; its number does not
    // reach the caller.
    return InjectedFailure(L"SetSuspendState") ? FALSE : TRUE;
}

}  // extern "C"
