/*
 * Answers questions about the machine: Windows version, UI language, chassis, model, graphics
 * vendor, audit state and power schemes. Version and language are read while the module loads, the
 * chassis when InitPcModelInfo runs, and the rest on request, with some answers kept. The model
 * name comes from a BIOS library, with WMI as the fallback. The language, the model record, the
 * kept WMI name and the library record share one lock; it is not recursive, so it must be released
 * before calling a function that takes it.
 */
#include <ovelcmd/engine/environment.h>

#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/tirn_interface.h>

#include <ovel/com_ptr.h>
#include <ovel/file_exists.h>
#include <ovel/library_loader.h>
#include <ovel/module_path.h>
#include <ovel/registry.h>
#include <ovel/text.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <ovelcmd/engine/model_table.h>
#include <ovelcmd/engine/wmi_query.h>

#include <objbase.h>
#include <powrprof.h>

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <mutex>

namespace ovelcmd {

namespace {

// Serves both as the index of the terminator in the BIOS buffer and as the cut for the WMI name,
// so both sources give at most 15 characters.
constexpr int kModelTextChars = 15;

// Stays 0 when the version query fails or the version has no code. Being constant-initialised, it
// is not reset after InitEnvironmentInfo fills it during dynamic initialisation.
int g_os_version_code = 0;
int g_chassis_kind = kChassisUnknown;

std::mutex& EnvironmentLock() noexcept {
    static std::mutex lock;
    return lock;
}

// Built on first use, so it exists however early in the module load it is set. Callers hold
// EnvironmentLock while they use the reference.
std::wstring& UiLanguageIdSlot() {
    static std::wstring id;
    return id;
}

// A number of 0 is read as "not looked up yet", so a model that yields 0 is looked up again on the
// next request.
struct PcModel {
    int number = 0;
    std::wstring name;
};
PcModel& PcModelSlot() {
    static PcModel model;
    return model;
}

// The fields are written inside the call_once on detected and read without a lock, so readers rely
// on GetGraphicsVendor having returned first.
struct Graphics {
    std::once_flag detected;
    int vendor = kVendorUnknown;
    std::vector<std::wstring> driverNames;
};
Graphics& GraphicsSlot() {
    static Graphics graphics;
    return graphics;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// The size field tells GetVersionExW that the longer structure is passed. From Windows 8.1 on, the
// answer depends on the host program's manifest: without an entry for the newer system it reports
// 6.2.
bool QueryVersion(OSVERSIONINFOEXW& info) noexcept {
    info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    return ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)) != FALSE;
}
#pragma GCC diagnostic pop

// Folder of the host program, with a trailing backslash.
std::wstring HostProgramFolder() { return ovel::ProgramFolder(); }

bool SameGuid(const GUID& a, const GUID& b) noexcept { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// Constructed while the engine module loads.
[[maybe_unused]] const bool g_environment_at_load = (InitEnvironmentInfo(), true);

}  // namespace

// ---- Windows version and language ----------------------------------------------

void OsVersionCodeFor(DWORD platform, DWORD major, DWORD minor, bool mediaCenter, int& code) noexcept {
    // A version without a branch leaves code as the caller set it; 10.0, for example, changes
    // nothing. Minor 2 is tested before the general major 6 case, which would otherwise claim it:
    // 6.2 gives 9, while 6.1 and 6.3 both give 8.
    if (platform == VER_PLATFORM_WIN32_NT) {
        if (major == 4 && minor == 0) code = 3;
        else if (major == 5 && minor == 0) code = 4;
        else if (major == 5 && (minor == 1 || minor == 2)) code = mediaCenter ? 6 : 5;
        else if (major == 6 && minor == 0) code = 7;
        else if (major == 6 && minor == 2) code = 9;
        else if (major == 6) code = 8;
    } else if (platform == VER_PLATFORM_WIN32_WINDOWS) {
        // Windows 95 reports minor 0 and gives 1; 98 and Me report 10 and 90 and give 2.
        code = minor == 0 ? 1 : 2;
    }
}

// Returns 0 when the version query fails, with code untouched, and 1 otherwise, even if no branch
// set a code.
int GetOsVersionCode(int& code) noexcept {
    OSVERSIONINFOEXW info;
    if (!QueryVersion(info)) return 0;
    bool mediaCenter = false;
    // Media Center shares its version number with other XP editions, so it is recognised by its
    // tray program on disk. Other versions skip the file check.
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5 &&
        (info.dwMinorVersion == 1 || info.dwMinorVersion == 2)) {
        wchar_t windows[MAX_PATH] = {};
        if (::GetWindowsDirectoryW(windows, MAX_PATH)) {
            // The appended path is 17 characters long, so even a 259-character Windows folder
            // needs 277 with the terminator, within the 292 here.
            wchar_t path[MAX_PATH + 32];
            std::swprintf(path, MAX_PATH + 32, L"%ls\\ehome\\ehtray.exe", windows);
            mediaCenter = ovel::FileExists(path);
        }
    }
    OsVersionCodeFor(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, mediaCenter, code);
    return 1;
}

int OsVersionCode() noexcept { return g_os_version_code; }

std::wstring UiLanguageId() {
    std::lock_guard<std::mutex> guard(EnvironmentLock());
    return UiLanguageIdSlot();
}

void SetUiLanguageId(const std::wstring& id) {
    std::lock_guard<std::mutex> guard(EnvironmentLock());
    UiLanguageIdSlot() = id;
}

void InitEnvironmentInfo() noexcept {
    GetOsVersionCode(g_os_version_code);
    wchar_t id[16];
    // Four upper-case hex digits, the form IsImeConfigureModel compares and builds section names
    // from: language 0x0409 becomes "0409".
    std::swprintf(id, 16, L"%04X", static_cast<unsigned>(::GetUserDefaultUILanguage()));
    try {
        SetUiLanguageId(id);
    } catch (...) {
        ovel::Trace(L"InitEnvironmentInfo: the UI language was not read (exception)\n");
    }
}

// ---- Chassis and model ----------------------------------------------------------

int ChassisKind() noexcept { return g_chassis_kind; }

// Takes enclosure types as Win32_SystemEnclosure reports them. A type not listed, such as 7 for a
// tower, comes out as unknown, not as desktop.
int ChassisKindOf(int chassisType) noexcept {
    switch (chassisType) {
        case 3: return kChassisDesktop;
        case 9:
        case 10: return kChassisNotebook;
        case 13: return kChassisAllInOne;
        case 8: return kChassisSlate;
        default: return kChassisUnknown;
    }
}

void InitPcModelInfo() noexcept {
    // Indexed by the chassis kind constant, so the order must follow the values of those
    // constants.
    static const wchar_t* const kKindNames[] = {L"", L"NP", L"AIO", L"DT", L"SLATE"};
    try {
        ovel::ComScope com;
        ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                               nullptr, EOAC_NONE, nullptr);
        std::vector<int> types;
        switch (wmi::FirstArrayElements(L"SELECT * FROM Win32_SystemEnclosure", L"ChassisTypes", types)) {
            case wmi::Status::NoLocator:
                ::OutputDebugStringW(L"fail: Instantiation of IWbemLocator - CoCreateInstance()");
                // The early returns leave the chassis kind as it was and skip the completion line
                // at the end.
                return;
            case wmi::Status::NoConnection:
                ::OutputDebugStringW(L"fail: CDisplayProfile::Init()");
                return;
            case wmi::Status::QueryFailed:
                return;
            case wmi::Status::Ok:
                break;
        }
        // The last enclosure of a known kind decides.
        for (int type : types) {
            // With types 3, 1 and 10, the 3 sets desktop, the 1 is skipped as unknown and the 10
            // replaces desktop with notebook.
            const int kind = ChassisKindOf(type);
            if (kind == kChassisUnknown) continue;
            g_chassis_kind = kind;
            ::OutputDebugStringW(kKindNames[kind]);
        }
    } catch (...) {
        ovel::Trace(L"InitPcModelInfo: the model was not read (exception)\n");
    }
    // Also reached after an exception or when no enclosure had a known kind, so the line does not
    // prove that a chassis was found.
    WriteCompletionLine(L"PCModelInfo");
}

bool IsAllInOneChassis() noexcept { return ChassisKind() == kChassisAllInOne; }

std::wstring GetPCModelNameFromWMI() {
    // The lock is dropped during the WMI query so that a slow query does not hold up the other
    // users of the lock. Two threads may therefore both query, and the later one stores its answer
    // over the first. An empty result is not remembered: the next call queries again.
    static std::wstring kept;
    {
        std::lock_guard<std::mutex> guard(EnvironmentLock());
        if (!kept.empty()) return kept;
    }
    std::vector<std::wstring> models;
    {
        ovel::ComScope com;
        if (wmi::TextValues(L"SELECT * FROM Win32_ComputerSystem", L"Model", models) != wmi::Status::Ok ||
            models.empty())
            return {};
    }
    std::lock_guard<std::mutex> guard(EnvironmentLock());
    kept = models.front();
    return kept;
}

namespace {

// The model-name query's library of its own: loaded on the first query and
// kept until OVELCMD_Release frees it (never at unload: the loader lock).
struct ModelNameLibrary {
    HMODULE module = nullptr;
    // Separates "not tried yet" from "tried and failed", so a library that cannot be loaded is not
    // searched for on each query.
    bool tried = false;
};
ModelNameLibrary g_model_name_library;

void ReleaseModelNameLibrary() noexcept {
    std::lock_guard<std::mutex> guard(EnvironmentLock());
    if (g_model_name_library.module) ::FreeLibrary(g_model_name_library.module);
    // Clearing tried along with the module lets a query after the release load the library and
    // register the release step again.
    g_model_name_library = ModelNameLibrary{};
}

HMODULE ModelNameModule() noexcept {
    std::lock_guard<std::mutex> guard(EnvironmentLock());
    if (!g_model_name_library.tried) {
        g_model_name_library.tried = true;
        const int code = OsVersionCode();
        // The library depends on the Windows code: 8 and 9 have their own, and the other codes, 0
        // included, share TIRN2.dll.
        g_model_name_library.module =
            ovel::LoadSuiteLibrary(code == 8 ? L"TIRN3.dll" : code == 9 ? L"WTIRN.dll" : L"TIRN2.dll");
        // Registered once per load attempt, even a failed one; the release step then finds a null
        // module and just resets the record.
        AddReleaseStep(&ReleaseModelNameLibrary);
    }
    return g_model_name_library.module;
}

}  // namespace

// Clears text before the first check, so a failure gives false and an empty string, and
// LookUpPcModel turns to WMI.
bool QueryBiosModelName(std::string& text) noexcept {
    const HMODULE library = ModelNameModule();
    text.clear();
    if (!library) return false;
    auto init = reinterpret_cast<InitBIOSInterfaceFn>(
        reinterpret_cast<void*>(::GetProcAddress(library, "InitBIOSInterface")));
    auto call = reinterpret_cast<CallBIOSInterfaceFn>(
        reinterpret_cast<void*>(::GetProcAddress(library, "CallBIOSInterface")));
    if (!init || !call || init() != 0) return false;
    // Code 9 uses WTIRN.dll, which must also report a nonzero mode. Since mode starts at 0, a call
    // that writes nothing counts as a refusal.
    if (OsVersionCode() == 9) {
        auto mode_of = reinterpret_cast<GetBiosModeFn>(
            reinterpret_cast<void*>(::GetProcAddress(library, "GetBiosMode")));
        int mode = 0;
        if (!mode_of) return false;
        mode_of(&mode);
        if (mode == 0) return false;
    }
    unsigned char buffer[kTirnBufferSize] = {};
    int result;
    {
        // The inner scope limits the semaphore to the BIOS call itself; the buffer is local and is
        // read after the release.
        TirnSemaphoreHold hold(EngineTirnInterface());
        if (!hold.Acquired()) return false;
        result = call(0x04, buffer);
    }
    if (result != 0) return false;
    // Bounds the text even if the BIOS fills the buffer without a terminator; a shorter name ends
    // at its own zero.
    buffer[kModelTextChars] = 0;
    try {
        text.assign(reinterpret_cast<const char*>(buffer));
    } catch (...) {
        ovel::Trace(L"QueryBiosModelName: the BIOS model name was not read (exception)\n");
        return false;
    }
    return true;
}

void LookUpPcModel() noexcept {
    try {
        std::string text;
        if (!QueryBiosModelName(text)) {
            text = ovel::Narrow(GetPCModelNameFromWMI(), CP_ACP);
            // Cut to the BIOS length, so that LookUpModelNumber gets names of the same maximum
            // length from either source.
            if (text.size() > kModelTextChars) text.resize(kModelTextChars);
        }
        std::wstring name;
        // Going through unsigned char avoids sign extension: byte 0xC7 becomes 0x00C7, not 0xFFC7.
        // Bytes are widened one by one, without a code page.
        for (char c : text) name += static_cast<wchar_t>(static_cast<unsigned char>(c));
        const int number = LookUpModelNumber(text, false);
        // Taken after the slow queries, so name and number are replaced together and a reader
        // holding the lock sees a matching pair. An exception before this point keeps the previous
        // record.
        std::lock_guard<std::mutex> guard(EnvironmentLock());
        PcModelSlot().name = std::move(name);
        PcModelSlot().number = number;
    } catch (...) {
        ovel::Trace(L"LookUpPcModel: the model was not looked up (exception)\n");
    }
}

namespace {
// Takes the lock itself, so a caller must not already hold it.
int StoredModelNumber() {
    std::lock_guard<std::mutex> guard(EnvironmentLock());
    return PcModelSlot().number;
}
}  // namespace

bool IsModelInHookGroup() noexcept {
    try {
        // Unlike GetPcModelNumber, uses the stored number when there is one and looks the model up
        // only while it is 0.
        if (StoredModelNumber() == 0) LookUpPcModel();
        return IsHookGroupNumber(StoredModelNumber());
    } catch (...) {
        ovel::Trace(L"IsModelInHookGroup: the model was not read (exception)\n");
        return false;
    }
}

int GetPcModelNumber() noexcept {
    try {
        // Repeats the lookup on each call, BIOS query included; what is saved is the loading of
        // the library and, once known, the WMI name.
        LookUpPcModel();
        return StoredModelNumber();
    } catch (...) {
        ovel::Trace(L"GetPcModelNumber: the model number was not read (exception)\n");
        return 0;
    }
}

std::wstring GetPcModelName() {
    // The check releases the lock before LookUpPcModel takes it. The name is returned even if its
    // number is still 0.
    if (StoredModelNumber() == 0) LookUpPcModel();
    std::lock_guard<std::mutex> guard(EnvironmentLock());
    return PcModelSlot().name;
}

bool IsImeConfigureModel() noexcept {
    try {
        // Depends on InitPcModelInfo having run: until then the kind is unknown and a desktop
        // passes this test.
        if (ChassisKind() == kChassisDesktop) return false;
        const std::wstring language = UiLanguageId();
        if (language == L"0422" && OsVersionCode() == 9) return true;
        wchar_t list[260] = {};
        // The section is named after the UI language, for example IME_CONFIGURE_0409. A missing
        // file, section or key gives the empty default, which answers false below.
        const std::wstring file = HostProgramFolder() + L"res\\IME_ModelList.ini";
        ::GetPrivateProfileStringW((L"IME_CONFIGURE_" + language).c_str(), L"ModelNameList", L"", list, 260,
                                   file.c_str());
        const std::wstring models(list);
        if (models.empty()) return false;
        // The list names the models that are excluded: a model found in it gives false. This is a
        // substring search, so "CD3" is found in "AB12,CD34", and an empty model name is found in
        // whatever the list holds.
        return models.find(GetPcModelName()) == std::wstring::npos;
    } catch (...) {
        ovel::Trace(L"IsImeConfigureModel: the model list was not read (exception)\n");
        return false;
    }
}

// ---- Editions and graphics -------------------------------------------------------

bool IsStarterEdition() noexcept {
    OSVERSIONINFOEXW info;
    if (!QueryVersion(info)) return false;
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT || info.dwMajorVersion != 6 || info.dwMinorVersion == 0)
        return false;
    using GetProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    // Looked up at run time because GetProductInfo first appeared in Vista; a static import would
    // keep the module from loading on older systems.
    auto product_info = kernel ? reinterpret_cast<GetProductInfoFn>(
                                     reinterpret_cast<void*>(::GetProcAddress(kernel, "GetProductInfo")))
                               : nullptr;
    if (!product_info) return false;
    DWORD type = 0;
    if (!product_info(info.dwMajorVersion, info.dwMinorVersion, info.wServicePackMajor, info.wServicePackMinor,
                      &type))
        return false;
    return type == 0x0B || type == 0x2F || type == 0x42;
}

bool IsNot64BitWindows() noexcept {
    using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    // In a 32-bit process on x64 Windows, GetSystemInfo describes the emulated x86 processor, so
    // the native variant is preferred where it exists.
    auto native = kernel ? reinterpret_cast<GetNativeSystemInfoFn>(
                               reinterpret_cast<void*>(::GetProcAddress(kernel, "GetNativeSystemInfo")))
                         : nullptr;
    SYSTEM_INFO info = {};
    if (native) native(&info);
    else ::GetSystemInfo(&info);
    // Only AMD64 counts as 64-bit here; another architecture gives true.
    return info.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_AMD64;
}

bool SetColorModeRegistry() noexcept {
    ovel::UniqueRegKey key;
    // Opens the key if it exists and creates it otherwise. Writing under HKEY_LOCAL_MACHINE
    // normally needs administrator rights; without them the result is false.
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD one = 1;
    return ::RegSetValueExW(key.get(), L"ColorMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                            sizeof(one)) == ERROR_SUCCESS;
}

void GraphicsVendorOf(const std::wstring& deviceId, int& vendor, std::vector<std::wstring>& driverNames) {
    // Matches the end of the "VEN_8086" part of a PCI device id. An empty id matches neither test
    // and ends in the last branch.
    if (deviceId.find(L"N_8086") != std::wstring::npos) {
        vendor = kVendorIntel;
        driverNames = {L"igdumd", L"igdaux"};
    } else if (deviceId.find(L"N_10DE") != std::wstring::npos) {
        vendor = kVendorNvidia;
        driverNames = {L"nvd3dum"};
    } else {
        // AMD (N_1002) and every vendor not recognised.
        vendor = kVendorAmd;
        driverNames = {L"atiumdva"};
    }
}

void GetGraphicsVendor() noexcept {
    Graphics& graphics = GraphicsSlot();
    try {
        // If the detection throws, the flag stays unset and the next call tries again; after a
        // success, later calls return at once.
        std::call_once(graphics.detected, [&graphics] {
            DISPLAY_DEVICEW device = {};
            device.cb = sizeof(device);
            std::wstring id;
            // Looks at the first display device alone. If it cannot be read, id stays empty and
            // GraphicsVendorOf takes its default branch.
            if (::EnumDisplayDevicesW(nullptr, 0, &device, 0)) {
                id.assign(device.DeviceID, wcsnlen(device.DeviceID, std::size(device.DeviceID)));
            }
            GraphicsVendorOf(id, graphics.vendor, graphics.driverNames);
        });
    } catch (...) {
        ovel::Trace(L"GetGraphicsVendor: the graphics vendor was not read (exception)\n");
    }
}

// Does not start the detection: until GetGraphicsVendor has run this is kVendorUnknown, and
// GraphicsDriverNames is empty.
int GraphicsVendor() noexcept { return GraphicsSlot().vendor; }

std::vector<std::wstring> GraphicsDriverNames() { return GraphicsSlot().driverNames; }

bool HasGraphicsDriver(const std::wstring& moduleName) noexcept {
    GetGraphicsVendor();
    for (const std::wstring& name : GraphicsSlot().driverNames) {
        // A case-sensitive substring match, so "igdumd64.dll" matches the name "igdumd".
        if (moduleName.find(name) != std::wstring::npos) return true;
    }
    return false;
}

// ---- Audit state -------------------------------------------------------------------

bool IsAuditMode() noexcept {
    // Codes below 7 are the systems before Vista, and also 0 for an unknown version; these are
    // judged by the Sysprep program on disk.
    if (OsVersionCode() < 7) return ovel::FileExists(L"C:\\SYSPREP\\SYSPREP.EXE");
    const ovel::UniqueRegKey key =
        ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Setup\\State");
    if (!key) return false;
    // A missing key gives false, but a missing value is read as empty text, which differs from the
    // complete state and gives true.
    return ovel::ReadRegistryText(key.get(), L"ImageState", 130 * sizeof(wchar_t),
                                  ovel::RegistryTextType::kSzOrExpandSz)
               .value_or(std::wstring()) != L"IMAGE_STATE_COMPLETE";
}

bool CachedAuditMode() noexcept {
    // The answer is fixed at the first call; a later change of the setup state shows only through
    // IsAuditMode.
    static const bool answer = IsAuditMode();
    return answer;
}

// ---- Power schemes -----------------------------------------------------------------

void GetBatteryManagerSchemes(PowerSchemeTable& table) noexcept {
    // The positions matter, as GetActivePowerSchemeIndex returns them. Slot 2 stays the zero GUID
    // unless the configured scheme is found.
    table.schemes[0] = kHighPerformanceScheme;
    table.schemes[1] = kPowerSaverScheme;
    table.schemes[2] = GUID{};
    try {
        const ovel::UniqueRegKey key = ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\OvelBatteryManager");
        if (!key) return;
        const std::wstring mode =
            ovel::ReadRegistryText(key.get(), L"KorvaneMode", 258, ovel::RegistryTextType::kSzOrExpandSz)
                .value_or(std::wstring());
        // The stored value is wrapped in braces and upper-cased to compare with GuidToString. A
        // missing value gives "{}", which matches no scheme.
        const std::wstring target = Upper(L"{" + mode + L"}");
        for (ULONG index = 0; index < 10; ++index) {
            GUID scheme = {};
            DWORD size = sizeof(scheme);
            if (::PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, index, reinterpret_cast<UCHAR*>(&scheme),
                                 &size) != ERROR_SUCCESS)
                continue;
            // The two fixed schemes are skipped before the comparison, so a setting that names one
            // of them leaves slot 2 at zero instead of listing it twice.
            if (SameGuid(scheme, table.schemes[0]) || SameGuid(scheme, table.schemes[1])) continue;
            if (GuidToString(scheme) == target) {
                table.schemes[2] = scheme;
                return;
            }
            table.schemes[2] = GUID{};
        }
    } catch (...) {
        ovel::Trace(L"GetBatteryManagerSchemes: the power schemes were not read (exception)\n");
    }
}

int GetActivePowerSchemeIndex() noexcept {
    PowerSchemeTable table;
    GetBatteryManagerSchemes(table);
    // PowerGetActiveScheme allocates the GUID and leaves it to the caller to free with LocalFree,
    // hence the owning wrapper.
    ovel::UniqueLocal<GUID*> active;
    if (::PowerGetActiveScheme(nullptr, active.put()) != ERROR_SUCCESS || !active) {
        ::OutputDebugStringW(L"Fail PowerGetActiveScheme\r\n");
        return -1;
    }
    // Stays -1, the same answer as for a failed query, when the active scheme is none of the
    // three. A match in slot 1 sets 1 and ends the loop.
    int index = -1;
    for (int i = 0; i < 3 && index < 0; ++i) {
        if (SameGuid(*active.get(), table.schemes[i])) index = i;
    }
    return index;
}

}  // namespace ovelcmd
