/*
 * Maps the active power scheme to a small index and back, reads and writes DWORD settings under
 * one registry key, and runs bcdedit to bring back the standard boot animation. The index is 0 for
 * power saver, 1 for the scheme named by the KorvaneMode registry text, 2 for high performance and
 * 3 for anything else. Setting an index goes through the installed schemes, so one whose scheme is
 * absent changes nothing. Two commands at the end expose the index functions.
 */
#include <ovelcmd/system/power_scheme_control.h>

#include <ovelcmd/system/battery_manager.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/params.h>

#include <ovel/busy_mark.h>
#include <ovel/text.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <windows.h>
#include <powrprof.h>
#include <shellapi.h>

#include <new>
#include <string>

namespace ovelcmd {

namespace {

constexpr GUID kHighPerformance = {0x8c5e7fda, 0xe8bf, 0x4a96, {0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c}};
constexpr GUID kPowerSaver = {0xa1841308, 0x3541, 0x4fab, {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};

// "KorvaneMode" as any string value of up to 1020 bytes; empty when missing.
std::wstring ReadKorvaneModeText() {
    // RegGetValue accepts the REG_EXPAND_SZ filter only together with RRF_NOEXPAND, so such a text
    // comes back with its variables unexpanded.
    return ovel::GetRegistryText(HKEY_LOCAL_MACHINE, kBatteryManagerRegistryKey, L"KorvaneMode", 510,
                                 RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND)
        .value_or(std::wstring());
}

}  // namespace

int GetPowerSchemeMaxIndex() noexcept {
    // The mere presence of KorvaneMode, of whatever type, raises the maximum to 3; its text is not
    // looked at. Running out of memory counts as absent.
    try {
        return ovel::GetRegistryValue(HKEY_LOCAL_MACHINE, kBatteryManagerRegistryKey, L"KorvaneMode", RRF_RT_ANY, 255)
                   ? 3
                   : 2;
    } catch (const std::bad_alloc&) {
        return 2;
    }
}

int GetPowerSchemeIndex() noexcept {
    try {
        GUID active{};
        GetActiveScheme(active);
        const std::wstring korvaneMode = ReadKorvaneModeText();
        // The maker's scheme is tested first.
        if (ovel::EqualsNoCase(UnbracedSchemeText(active), korvaneMode.c_str())) return 1;
        // If KorvaneMode names one of these two GUIDs, the test above has already answered 1.
        if (IsEqualGUID(active, kHighPerformance)) return 2;
        if (IsEqualGUID(active, kPowerSaver)) return 0;
        return 3;
    } catch (...) {
        ovel::Trace(L"GetPowerSchemeIndex: failed (exception)\n");
        return 3;
    }
}

void SetPowerSchemeByIndex(int index) noexcept {
    try {
        switch (index) {
            case 0:
                ForEveryScheme([](const GUID& scheme) {
                    if (IsEqualGUID(scheme, kPowerSaver)) ::PowerSetActiveScheme(nullptr, &scheme);
                });
                break;
            case 1: {
                const std::wstring korvaneMode = ReadKorvaneModeText();
                if (korvaneMode.empty()) break;
                ForEveryScheme([&](const GUID& scheme) {
                    if (!ovel::EqualsNoCase(UnbracedSchemeText(scheme), korvaneMode.c_str())) return;
                    ::PowerSetActiveScheme(nullptr, &scheme);
                    // Makes the user's present schemes the defaults, so a later restore of the
                    // defaults returns to them. Case 2 does the same; case 0 leaves the defaults
                    // alone.
                    if (::PowerReplaceDefaultPowerSchemes() != ERROR_SUCCESS)
                        ::OutputDebugStringW(L"default setting fail");
                });
                break;
            }
            case 2:
                ForEveryScheme([](const GUID& scheme) {
                    if (!IsEqualGUID(scheme, kHighPerformance)) return;
                    ::PowerSetActiveScheme(nullptr, &scheme);
                    ::PowerReplaceDefaultPowerSchemes();
                });
                break;
            // Index 3, which GetPowerSchemeIndex gives for an unrecognised scheme, ends here, so
            // writing back a 3 leaves the scheme as it is.
            default: break;
        }
    } catch (...) {
        ovel::Trace(L"SetPowerSchemeByIndex: failed (exception)\n");
    }
}

DWORD ReadOvelSettingsDword(const std::wstring& valueName) noexcept {
    // A missing value reads as 0, the same as a stored 0.
    return ovel::ReadRegistryFourBytes(HKEY_LOCAL_MACHINE, kOvelSettingsKey, valueName.c_str()).value_or(0);
}

int WriteOvelSettingsDword(const std::wstring& valueName, DWORD value) noexcept {
    ovel::UniqueRegKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kOvelSettingsKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS)
        return 0;
    ::RegSetValueExW(key.get(), valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    return 0;
}

int RestoreStandardBootAnimation() noexcept {
    wchar_t folder[256] = {};
    if (::ExpandEnvironmentStringsW(L"%windir%\\System32\\", folder, 255) == 0) return 0;
    PVOID redirection = nullptr;
    // A 32-bit process on 64-bit Windows would be sent from System32 to SysWOW64. The switch holds
    // for the calling thread, so restore must run on this thread before returning; where the call
    // fails there is nothing to undo.
    const bool redirected = ::Wow64DisableWow64FsRedirection(&redirection) != FALSE;
    auto restore = [&] {
        if (redirected) ::Wow64RevertWow64FsRedirection(redirection);
    };
    // By full path: the tool must be the system's own, not one found elsewhere.
    const std::wstring program = std::wstring(folder) + L"bcdedit.exe";
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // No error box: nobody may be there to answer it, and the command's
    // thread would wait for an answer.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = L"/set bootux standard";
    info.lpDirectory = folder;
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) {
        ::OutputDebugStringW(L"Cannot run bcdedit to set the standard Windows boot animation\n");
        restore();
        return 0;
    }
    // SEE_MASK_NOCLOSEPROCESS leaves the process handle to this function to close, and the handle
    // can be empty even after a successful start.
    if (const ovel::UniqueHandle process(info.hProcess); process) {
        if (ovel::WaitAsWorkStep(process.get(), 3000) != WAIT_OBJECT_0)
            ::OutputDebugStringW(L"bcdedit still running after 3000 ms: no longer waited for\n");
    }
    restore();
    // 1 means that the tool was started: its exit code is not read, and a wait that ran out ends
    // here too.
    return 1;
}

}  // namespace ovelcmd

CmdPowerSchemeControl::CmdGetPowerSchemeInfo::CmdGetPowerSchemeInfo() {
    SetDesc(L"Check the current PowerScheme, and returns Max index and Current indexurn. This two values are not "
            L"window-defined value, just defined in OvelSettings UI(only 3)");
    AddResult("MAXINDEX", OVELCMD_TYPE_VALUE, L"PowerScheme Max index (int)");
    AddResult("CURRENTINDEX", OVELCMD_TYPE_VALUE, L"Current PowerScheme index (< maxindex)");
}

void CmdPowerSchemeControl::CmdGetPowerSchemeInfo::Run() {
    SetResult(0, ovelcmd::GetPowerSchemeMaxIndex());
    // Can be 3 while the maximum is 2: an unrecognised scheme gives 3 whether or not KorvaneMode
    // exists.
    SetResult(1, ovelcmd::GetPowerSchemeIndex());
}

CmdPowerSchemeControl::CmdSetPowerScheme::CmdSetPowerScheme() {
    SetDesc(L"Set PowerScheme with Index");
    AddParam("INDEX", OVELCMD_TYPE_VALUE, L"index");
}

void CmdPowerSchemeControl::CmdSetPowerScheme::Run() {
    // Without an INDEX the fallback is 0, which selects power saver.
    ovelcmd::SetPowerSchemeByIndex(ovelcmd::ParamOr(*this, 0, 0));
}
