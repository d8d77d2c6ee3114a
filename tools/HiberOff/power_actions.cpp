/*
 * Carries out the two choices HiberOff offers and keeps the remembered settings in the 32-bit
 * registry view. StartPowerButtonAction reads the active power scheme, picks one of three thread
 * routines and leaves the thread's handle in g_worker. WaitForPowerButtonAction joins that thread
 * and must be called before the process ends. RunHybridShutdown works on the caller's thread
 * instead: the BIOS request first, then the registry changes, and the log-off last because it ends
 * the session.
 */
#include "power_actions.h"

#include <ovel/registry.h>
#include <ovel/tools/exit_windows.h>
#include <ovel/unique_handle.h>

#include <powrprof.h>

#include <string>

namespace hiberoff {
namespace {

constexpr GUID kPowerButtonSubgroup = {0x4F971E89, 0xEEBD, 0x4455, {0xA8, 0xDE, 0x9E, 0x59, 0x07, 0x0E, 0x73, 0x47}};
constexpr GUID kPowerButtonAction = {0x7648EFA3, 0xDD9C, 0x4E3E, {0xB5, 0x66, 0x50, 0xF9, 0x29, 0x38, 0x62, 0x80}};

constexpr int kHybridFunction = 0x82;
constexpr wchar_t kProviderClsid[] = L"{34ACEC1D-5B7E-4a59-8F66-B323776BBC79}";
constexpr wchar_t kProviderName[] = L"HiberOffCredProvider";
constexpr wchar_t kSystemPolicyKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr wchar_t kBootProgramKey[] = L"SOFTWARE\\Korvane\\Blinkstart";

// Filled by StartPowerButtonAction and emptied by WaitForPowerButtonAction. No lock guards it, so
// both belong on one thread.
ovel::UniqueHandle g_worker;

// An empty result means the key could not be opened or created; callers test it and skip their
// write.
ovel::UniqueRegKey CreateKey(HKEY root, const std::wstring& path, REGSAM view) {
    HKEY raw = nullptr;
    if (::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE | view, nullptr, &raw, nullptr) !=
        ERROR_SUCCESS)
        return {};
    return ovel::UniqueRegKey(raw);
}

// The byte count includes the terminator: "Apartment" is 9 characters, so (9 + 1) * 2 = 20 bytes.
// A null name sets the key's default value.
void SetString(HKEY key, const wchar_t* name, const std::wstring& text) {
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void SetDword(HKEY key, const wchar_t* name, DWORD value) {
    ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool NativeX64() {
    SYSTEM_INFO info = {};
    using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);
    // In a 32-bit process on 64-bit Windows, GetSystemInfo describes the emulated x86 processor,
    // so the native variant is preferred and looked up at run time.
    auto native = reinterpret_cast<GetNativeSystemInfoFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetNativeSystemInfo")));
    if (native)
        native(&info);
    else
        ::GetSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

DWORD WINAPI SleepNow(void*) {
    ::SetSuspendState(FALSE, FALSE, FALSE);
    return 0;
}

DWORD WINAPI Hibernate(void*) {
    ::SetSuspendState(TRUE, FALSE, FALSE);
    return 0;
}

DWORD WINAPI ShutDown(void*) {
    HANDLE raw = nullptr;
    // ExitWindowsEx needs the shutdown privilege enabled, and a token normally holds it disabled.
    // If the token cannot be opened, the shutdown is still attempted.
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) {
        ovel::UniqueHandle token(raw);
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid))
            ::AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
    } else {
        ::OutputDebugStringW(L"Openprocesstoken failed.");
    }
    ovel::tools::EndSession(EWX_SHUTDOWN | EWX_FORCE, 0);
    return 0;
}

// The credential provider for the logon screen, in the 64-bit view. The
// library is registered by its full path in the system folder, where the
// deployment copies it: the logon screen runs as the local system account
// and must not look for a bare name elsewhere.
void RegisterCredentialProvider() {
    const REGSAM view = KEY_WOW64_64KEY;
    const std::wstring providers =
        std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Authentication\\Credential Providers\\") +
        kProviderClsid;
    if (auto key = CreateKey(HKEY_LOCAL_MACHINE, providers, view)) SetString(key.get(), nullptr, kProviderName);
    const std::wstring clsid = std::wstring(L"CLSID\\") + kProviderClsid;
    // CLSID is split between the registry views, so a 32-bit process needs the explicit 64-bit
    // view to register for the 64-bit logon screen.
    if (auto key = CreateKey(HKEY_CLASSES_ROOT, clsid, view)) SetString(key.get(), nullptr, kProviderName);
    if (auto key = CreateKey(HKEY_CLASSES_ROOT, clsid + L"\\InprocServer32", view)) {
        wchar_t system[MAX_PATH + 1] = {};
        const DWORD n = ::ExpandEnvironmentStringsW(L"%windir%\\System32\\", system, MAX_PATH);
        const std::wstring file = NativeX64() ? L"HiberOffCredProvider64.dll" : L"HiberOffCredProvider32.dll";
        SetString(key.get(), nullptr, (n == 0 || n > MAX_PATH ? std::wstring() : std::wstring(system)) + file);
        SetString(key.get(), L"ThreadingModel", L"Apartment");
    }
}

// Only a requirement that is set (DisableCAD present and 0) is lifted, and
// marked for the maker's boot program to reset.
void LiftCtrlAltDel() {
    HKEY raw = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSystemPolicyKey, 0, KEY_READ | KEY_WRITE | KEY_WOW64_64KEY, &raw) !=
        ERROR_SUCCESS)
        return;
    ovel::UniqueRegKey policy(raw);
    DWORD value = 0;
    // A missing value and a value other than 0 both end here, so neither gets the reset mark.
    if (!ovel::ReadRegistryNumber(policy.get(), L"DisableCAD", value) || value != 0) return;
    SetDword(policy.get(), L"DisableCAD", 1);
    if (auto mark = CreateKey(HKEY_LOCAL_MACHINE, kBootProgramKey, KEY_WOW64_64KEY))
        SetDword(mark.get(), L"CADResetNeed", 1);
}

}  // namespace

DWORD ReadSetting(const wchar_t* name, DWORD fallback) {
    return ovel::ReadRegistryDword(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, name, ovel::k32BitView).value_or(fallback);
}

void WriteSetting(const wchar_t* name, DWORD value) {
    // Uses the 32-bit view on purpose: HKLM\SOFTWARE differs between the views, and ReadSetting
    // looks in this one.
    if (auto key = CreateKey(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, KEY_WOW64_32KEY)) SetDword(key.get(), name, value);
}

DWORD ReadPowerButtonAction() {
    ovel::UniqueLocal<GUID*> scheme;
    // Without an active scheme the answer is 1, sleep, the same value the reads below start from.
    if (::PowerGetActiveScheme(nullptr, scheme.put()) != ERROR_SUCCESS || !scheme) return 1;
    SYSTEM_POWER_STATUS status = {};
    DWORD value = 1;
    // ACLineStatus is 0 on battery, 1 on mains and 255 when unknown, so unknown counts as mains. A
    // failed status query takes the battery value.
    if (::GetSystemPowerStatus(&status) && status.ACLineStatus != 0)
        ::PowerReadACValueIndex(nullptr, scheme.get(), &kPowerButtonSubgroup, &kPowerButtonAction, &value);
    else
        ::PowerReadDCValueIndex(nullptr, scheme.get(), &kPowerButtonSubgroup, &kPowerButtonAction, &value);
    return value;
}

void StartPowerButtonAction() {
    if (g_worker) return;
    LPTHREAD_START_ROUTINE work = nullptr;
    switch (ReadPowerButtonAction()) {
    // g_worker stays empty here, so the later wait returns at once.
    case 0: return;
    case 2: work = Hibernate; break;
    case 3: work = ShutDown; break;
    // Takes 1 and also unlisted values: 7, for example, ends in sleep.
    default: work = SleepNow; break;
    }
    g_worker.reset(::CreateThread(nullptr, 0, work, nullptr, 0, nullptr));
}

void WaitForPowerButtonAction() {
    if (!g_worker) return;
    ::WaitForSingleObject(g_worker.get(), INFINITE);
    g_worker.reset();
}

void RunHybridShutdown(std::unique_ptr<ovel::tools::TirnAccess>& holder) {
    PVOID redirection = nullptr;
    // Turned off so that a 32-bit process reaches the real System32 while it looks for libraries.
    // The flag records success, since only then is there something to revert.
    const bool redirectionOff = NativeX64() && ::Wow64DisableWow64FsRedirection(&redirection);

    // The caller owns the record, so it outlives this function.
    holder = std::make_unique<ovel::tools::TirnAccess>(ovel::tools::TirnLibraryRule::FastBootTools);
    holder->Load();
    // An absent library or unsupported function skips only the request; the registration and the
    // log-off still follow.
    if (holder->IsLoaded() && holder->IsFunctionSupported(kHybridFunction)) {
        // The first byte repeats the function number and the rest are zero.
        unsigned char request[ovel::tools::kTirnRequestSize] = {0x82};
        holder->Call(kHybridFunction, request);
    }

    RegisterCredentialProvider();
    LiftCtrlAltDel();

    if (redirectionOff) ::Wow64RevertWow64FsRedirection(redirection);
    ovel::tools::EndSession(EWX_LOGOFF, 0);
}

}  // namespace hiberoff
