// The vendor-library runner: one operation from the command line against the
// audio-effect COM server, the touchpad library or the disk-cache library, in
// a process of the system's own bitness. Results go to HKLM
// "Software\Korvane\settingshub" in the 32-bit view as REG_DWORD values; the
// exit code carries nothing.
#include <ovelmfc/app.h>

#include <ovel/com_apartment.h>
#include <ovel/hwcall_contract.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>

namespace {

using namespace ovel::hwcall;

constexpr wchar_t kResultsKey[] = L"Software\\Korvane\\settingshub";

// The results key, created when missing; null when it cannot be opened.
class Results {
public:
    // This program runs in the system's own bitness, so on 64-bit Windows it needs the flag to
    // reach the 32-bit view where the results belong.
    Results() {
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kResultsKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                              nullptr, key_.put(), nullptr) != ERROR_SUCCESS)
            key_.reset();
    }
    [[nodiscard]] bool Open() const { return key_.get() != nullptr; }
    // Does nothing when the key could not be opened, so the operations still run but leave no
    // result.
    void Write(const wchar_t* name, std::uint32_t value) const {
        if (!key_) return;
        const DWORD number = value;
        ::RegSetValueExW(key_.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    }

private:
    ovel::UniqueRegKey key_;
};

// The 64-bit view names the native Program Files folder whatever the bitness of this process. The
// result is empty when the key cannot be opened.
std::wstring ProgramFilesFolder() {
    ovel::UniqueRegKey key;
    std::wstring folder;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                        KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.put()) == ERROR_SUCCESS)
        ovel::ReadRegistryString(key.get(), L"ProgramFilesDir", 127, folder);
    return folder;
}

bool OpensForReading(const std::wstring& path) {
    const ovel::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null. The handle closes on
    // return, so this is only a probe; a file that another process holds open for writing also
    // fails it.
    return file.get() != INVALID_HANDLE_VALUE;
}

// ---- Audio effect ---------------------------------------------------------------

// The operations' calls on the two interfaces (181 and 182 need the extended one).
void PerformAudioOperation(int n, IAudioEffectMain* main, IAudioEffectExtended* extended) {
    if (n == 182) n = 181;
    // The number carries the preset: 112 selects preset 12 and 178 selects 78. Numbers in the
    // gaps, such as 130 or 177, match no case below either and change nothing.
    if ((n >= 100 && n <= 124) || (n >= 150 && n <= 153) || (n >= 170 && n <= 176) || n == 178) {
        main->SetEnable(1);
        main->SetPreset(n - 100);
        return;
    }
    switch (n) {
        case 180:
        case 181:
            // Leaves before the main interface is touched, so that without 3D support neither the
            // enable state nor the preset changes.
            if (!extended) return;
            main->SetEnable(1);
            main->SetPreset(55);
            // 180 turns 3D off; 181, and 182 which was mapped to it, turn it on.
            extended->Set3D(n == 180 ? 0 : 1);
            return;
        case 190: main->SetEnable(0); return;
        case 191: main->SetAmbience(0, 1); return;
        case 192: main->SetAmbience(0, 0); return;
        case 193:
        case 197:
            // The automatic volume and the level at (4, 57) move together here and in the opposite
            // case below. That level is read back later as Aurivox_ExtVolume, while (0, 0) is read
            // back as Aurivox_AdvVolume.
            main->SetAutoVolume(1);
            main->SetLevel(4, 57, 1);
            return;
        case 194:
        case 198:
            main->SetAutoVolume(0);
            main->SetLevel(4, 57, 0);
            return;
        case 195: main->SetLevel(0, 0, 1); return;
        case 196: main->SetLevel(0, 0, 0); return;
        default: return;
    }
}

// The interfaces stay with the caller, which releases them at the end.
struct AudioSession {
    // True only after a successful CoInitializeEx, which must be matched by one CoUninitialize.
    bool com = false;
    IUnknown* main = nullptr;
    IUnknown* extended = nullptr;
};

void RunAudioOperation(int n, const std::wstring& commandLine, AudioSession& session) {
    Results results;
    // The multithreaded apartment where the server's registration allows:
    // a single-threaded one costs a window of its own at start.
    const HRESULT com = ::CoInitializeEx(
        nullptr, ovel::ApartmentForThreadingModel(ovel::RegisteredThreadingModel(kAudioEffectClass)));
    // Recorded before the first early return, so that ExitInstance balances the call on every
    // path.
    session.com = SUCCEEDED(com);
    IAudioEffectMain* main = nullptr;
    // The order matters: no object is requested when COM did not start.
    if (FAILED(com) || FAILED(::CoCreateInstance(kAudioEffectClass, nullptr, CLSCTX_ALL, kAudioEffectMain,
                                                 reinterpret_cast<void**>(&main))) ||
        !main) {
        results.Write(L"Aurivox_Support", 0);
        return;
    }
    // Stored as soon as it exists, so the returns below need no release of their own.
    session.main = main;
    IAudioEffectExtended* extended = nullptr;
    // A failure here is no error: older functions work through the main interface, and a null
    // pointer marks the missing 3D part.
    if (FAILED(::CoCreateInstance(kAudioEffectClass, nullptr, CLSCTX_ALL, kAudioEffectExtended,
                                  reinterpret_cast<void**>(&extended))))
        extended = nullptr;
    session.extended = extended;
    // 999 only asks whether the server exists. It writes 1 even when the extended interface is
    // there, and changes no setting.
    if (n == 999) {
        results.Write(L"Aurivox_Support", 1);
        return;
    }
    if (extended) {
        // 2 stands for both interfaces, 1 for the main one alone, and 0 was written above when
        // there was none.
        results.Write(L"Aurivox_Support", 2);
    } else {
        if (commandLine == L"181") return;
        results.Write(L"Aurivox_Support", 1);
    }
    ovel::TraceFormat(L"Aurivox Input = %d", n);
    PerformAudioOperation(n, main, extended);

    // Read back after the operation, so the registry shows what the server now reports and not
    // what was asked for. The depth stays 0 without the extended interface.
    int enable = 0, autoVolume = 0, advVolume = 0, ambience = 0, extVolume = 0, depth = 0, preset = 0;
    main->GetEnable(&enable);
    main->GetAutoVolume(&autoVolume);
    main->GetLevel(0, 0, &advVolume);
    main->GetAmbience(0, &ambience);
    main->GetLevel(4, 57, &extVolume);
    if (extended) extended->Get3DDepth(&depth);
    main->GetPreset(&preset);
    if (results.Open()) {
        results.Write(L"Aurivox_Enable", enable);
        results.Write(L"Aurivox_AutoVolume", autoVolume);
        results.Write(L"Aurivox_AdvVolume", advVolume);
        results.Write(L"Aurivox_Ambience", ambience);
        results.Write(L"Aurivox_Preset", preset);
        results.Write(L"Aurivox_3DDepth", depth);
        results.Write(L"Aurivox_ExtVolume", extVolume);
    }
    // Packs the state for the trace: the flags sit above the low byte, which holds the preset.
    // With enable 1, automatic volume 1, ambience 0 and preset 12 it is ((1 * 2 + 1) * 2 + 0) *
    // 256 + 12 = 1548, shown as 60c.
    const int status = ((enable * 2 + autoVolume) * 2 + ambience) * 256 + preset;
    ovel::TraceFormat(L"Aurivox Setting : Status = %x Mode = %d", status, preset);
}

// ---- Touchpad -----------------------------------------------------------------------

int CallEtd(SetEtdConfigFn set, const wchar_t* command) {
    const int status = set(CString(command));
    ovel::TraceFormat(L"SetETDConfigResult = 0x%.4X\n", static_cast<unsigned>(status));
    return status;
}

void RunTouchpadOperation(const std::wstring& commandLine) {
    const std::wstring folder = ProgramFilesFolder() + L"\\Elantech";
    const std::wstring tool = folder + L"\\TouchPadEnableDisable.exe";
    const std::wstring libraryPath = folder + L"\\ETDApi.dll";
    ovel::Trace(tool.c_str());
    ovel::Trace(libraryPath.c_str());
    bool present = true;
    // Both files must open before the library is loaded; the trace names the first one that fails.
    if (!OpensForReading(tool)) {
        ovel::Trace(L"TouchpadEnableDisable.exe can not find");
        present = false;
    } else if (!OpensForReading(libraryPath)) {
        ovel::Trace(L"CheckElanTPInstalled");
        present = false;
    }
    ovel::UniqueModule library;
    SetEtdConfigFn set = nullptr;
    if (present) {
        // With this flag and a full path, Windows looks for the library's own dependencies in its
        // folder instead of this program's.
        library.reset(::LoadLibraryExW(libraryPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        if (library) {
            set = reinterpret_cast<SetEtdConfigFn>(
                reinterpret_cast<void*>(::GetProcAddress(library.get(), "SetETDConfig")));
            (void)::GetProcAddress(library.get(), "GetETDConfig");
        }
        ovel::Trace(library ? L"Load ETDApi.dll success" : L"Load ETDApi.dll error");
    }
    bool supported = false;
    if (set) {
        const int status = CallEtd(set, L"StatusTouchPad");
        // Any status other than on or off counts as no support, and then the get, on and off
        // commands are skipped.
        supported = status == kTouchpadOn || status == kTouchpadOff;
        if (!supported) ovel::Trace(L"ELAN INIT SUCCESS, GET FAILED");
    }
    Results results;
    // Only this command reports missing support. The others leave the registry as it was when the
    // touchpad cannot be driven.
    if (commandLine == L"/TP_INIT") {
        results.Write(L"Touchpad_Support", supported ? 1 : 0);
    } else if (commandLine == L"/TP_GET" && supported) {
        const int status = CallEtd(set, L"StatusTouchPad");
        if (status == kTouchpadOn) results.Write(L"Touchpad_Status", 1);
        else if (status == kTouchpadOff) results.Write(L"Touchpad_Status", 0);
    } else if (commandLine == L"/TP_ON" && supported) {
        // The status is written only when the library answers with the state asked for; otherwise
        // the earlier value stays.
        if (CallEtd(set, L"EnableTouchPad") == kTouchpadOn) results.Write(L"Touchpad_Status", 1);
    } else if (commandLine == L"/TP_OFF" && supported) {
        if (CallEtd(set, L"DisableTouchPad") == kTouchpadOff) results.Write(L"Touchpad_Status", 0);
    }
    // `set` points into the library, so no call may follow this.
    library.reset();
}

// ---- Disk cache ---------------------------------------------------------------------

// One loaded copy of the library and the functions of one interface version.
struct CacheInterface {
    // Kept after a failed query so that Load can try another version on the same module. The
    // functions in `api` are valid only while this object lives.
    ovel::UniqueModule library;
    ExpressCacheApi api{};
    bool loaded = false;
    // 0 on success, else the failure code.
    DWORD Load(const std::wstring& path, int version, std::uint32_t size) {
        if (!OpensForReading(path)) return 0x80110423;
        // A second call reuses the module already loaded, so `path` has an effect only until a
        // load succeeds.
        if (!library) library.reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        if (!library) {
            ovel::Trace(L"GetLastError");
            return ::GetLastError();
        }
        auto query = reinterpret_cast<EcQueryInterfaceFn>(
            reinterpret_cast<void*>(::GetProcAddress(library.get(), "ECQueryInterface")));
        if (!query) {
            ovel::Trace(L"ERROR_PROC_NOT_FOUND");
            return ERROR_PROC_NOT_FOUND;
        }
        // Cleared because an earlier failed query may have filled part of the record. Size and
        // module go in before the query, which receives the whole record.
        api = {};
        api.size = size;
        api.module = library.get();
        const int result = query(version, 0, &api);
        loaded = result == 0;
        return loaded ? 0 : static_cast<DWORD>(result);
    }
    // The major version, or 0 when it cannot be read.
    [[nodiscard]] std::uint32_t Major() const {
        // The version function is optional in the record, so it is checked as well as `loaded`.
        // The 0 returned here serves callers as "no version".
        if (!loaded || !api.version) return 0;
        ExpressCacheVersion version{}, driver{};
        return api.version(&version, &driver) == 0 ? version.major : 0;
    }
};

void WriteCacheInfo(const CacheInterface* chosen, bool second, const Results& results, const wchar_t* failure) {
    ExpressCacheInfo info{};
    // The record's size follows the interface version, and the same size later selects which words
    // hold the cache and mount states.
    info.size = second ? kInfoRecordSize2 : kInfoRecordSize1;
    if (chosen && chosen->api.info && chosen->api.info(&info) == 0) {
        results.Write(L"ExpressCache_Support_New", 1);
        results.Write(L"ExpressCache_Support", 1);
        results.Write(L"ExpressCache_DriverNumber", info.driverNumber);
        // Shifting by 20 bits turns bytes into whole megabytes: 1073741824 bytes become 1024, and
        // a remainder is dropped.
        results.Write(L"ExpressCache_PartitionSizeMB", static_cast<std::uint32_t>(info.partitionBytes >> 20));
        results.Write(L"ExpressCache_CacheSizeMB", static_cast<std::uint32_t>(info.cacheBytes >> 20));
        results.Write(L"ExpressCache_CacheON", info.words[CacheOnWord(info.size)]);
        results.Write(L"ExpressCache_Mounted", info.words[MountedWord(info.size)]);
        return;
    }
    ovel::Trace(failure);
    // Only the two support values are reset; sizes and states from an earlier run remain.
    results.Write(L"ExpressCache_Support_New", 0);
    results.Write(L"ExpressCache_Support", 0);
}

void RunCacheOperation(const std::wstring& commandLine) {
    const std::wstring programFiles = ProgramFilesFolder();
    std::wstring path = programFiles + L"\\Diskeeper Corporation\\ExpressCache\\ECAPI.dll";
    // The second folder is not probed here, because Load checks the file itself and fails if it is
    // missing.
    if (!OpensForReading(path)) path = programFiles + L"\\Condusiv Technologies\\ExpressCache\\ECAPI.dll";

    CacheInterface first, later;
    // `first` holds interface 1; `later` holds interface 2, or 3 if 2 is refused.
    first.Load(path, 1, kApiRecordSize1);
    // Version 3 is tried only when the library did load but refused version 2; with no library a
    // retry would be pointless. The last result is dropped because `loaded` keeps it.
    if (later.Load(path, 2, kApiRecordSize2) != 0 && later.library) later.Load(path, 3, kApiRecordSize2);

    // Stays null when no usable interface is found, which the commands below treat as no support.
    const CacheInterface* chosen = nullptr;
    bool second = false;
    if (const std::uint32_t major = first.Major()) {
        if (major >= 2) ovel::TraceFormat(L"Express cache2 : major version = %d", static_cast<int>(major));
        else ovel::Trace(L"Express cache : major version = 1");
        // A version-2 library is driven through the record of interface 2.
        chosen = major >= 2 ? (later.loaded ? &later : nullptr) : &first;
        second = major >= 2;
    } else if (const std::uint32_t major2 = later.Major()) {
        ovel::TraceFormat(L"Express cache2 : major version = %d", static_cast<int>(major2));
        chosen = major2 >= 2 ? &later : (first.loaded ? &first : nullptr);
        second = major2 >= 2;
    }

    Results results;
    if (commandLine == L"/info") {
        WriteCacheInfo(chosen, second, results, L"[ExpressCache] *********** Not Support1");
    } else if (commandLine == L"/enable" || commandLine == L"/disable") {
        const bool enable = commandLine == L"/enable";
        // The library takes 1 for on and 2 for off, while the registry stores 1 and 0. The
        // registry changes only after the call succeeds.
        if (chosen && chosen->api.cacheState && chosen->api.cacheState(enable ? 1 : 2) == 0) {
            results.Write(L"ExpressCache_CacheON", enable ? 1 : 0);
            if (!enable) ovel::Trace(L"[ExpressCache] Disabled");
        } else {
            ovel::Trace(L"[ExpressCache] Not Support");
        }
    } else if (commandLine == L"/format") {
        ovel::Trace(chosen && chosen->api.format && chosen->api.format() == 0 ? L"[ExpressCache] formated"
                                                                        : L"[ExpressCache] Format Fail");
        // Runs after a failed format too, so the registry reflects the cache as it is now.
        WriteCacheInfo(chosen, second, results, L"[ExpressCache] Not Support");
    } else {
        ovel::Trace(L"[ExpressCache] Unknwon Parameter");
    }
}

}  // namespace

class HwCallHostApp : public CWinApp {
public:
    BOOL InitInstance() override {
        const std::wstring commandLine = m_lpCmdLine ? m_lpCmdLine : L"";
        // Only a leading digit makes an audio number: "181" gives 181, while "/info" and an empty
        // line give 0. The `x` stands in for the missing first character.
        const int n = std::iswdigit(commandLine.empty() ? L'x' : commandLine[0]) ? _wtoi(commandLine.c_str()) : 0;
        // Tested first, so a line containing "TP" goes to the touchpad whatever else it holds. A
        // plain "0" is no audio operation and falls through to the disk cache.
        if (commandLine.find(L"TP") != std::wstring::npos) RunTouchpadOperation(commandLine);
        else if (n > 0) RunAudioOperation(n, commandLine, audio_);
        else RunCacheOperation(commandLine);
        // FALSE ends the program without a message loop; MFC still calls ExitInstance, which does
        // the COM clean-up.
        return FALSE;
    }
    int ExitInstance() override {
        // The interfaces must be released before CoUninitialize, which may unload the server's
        // code. Null pointers mean that the audio part did not run or did not get that far.
        if (audio_.extended) audio_.extended->Release();
        if (audio_.main) audio_.main->Release();
        if (audio_.com) ::CoUninitialize();
        // Cleared so that a second call would release nothing twice.
        audio_ = {};
        return 0;
    }

private:
    AudioSession audio_;
};

// MFC requires this one global object: its constructor registers the application before the
// framework's entry point calls InitInstance.
HwCallHostApp theApp;
