/*
 * Talks to the machine's BIOS through a library chosen by operating-system code, to query and set
 * device states, radio power and feature flags. LoadDisplayBiosInterface comes first and fills the
 * DisplayBiosAccess that the other functions receive; without its module they fail with 0.
 * Numbered BIOS functions go through CallBios with a zeroed buffer that carries the request out
 * and the answer back, and their error codes end in ReportBiosError. Several operations first
 * probe whether their function is supported. RunDisplayBiosExitStep closes the access and frees
 * the library.
 */
#include <ovelcmd/display/display_bios_access.h>

#include <ovelcmd/display/brightness.h>
#include <ovelcmd/display/display_changer.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>

#include <ovel/library_loader.h>
#include <ovel/never_destroyed.h>
#include <ovel/registry.h>
#include <ovel/tirn/entry_points.h>
#include <ovel/tirn/probe.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <ovelcmd/engine/model_table.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace ovelcmd::display {

namespace {

constexpr char kMarker[] = "$KORVANEPC";
// Without the terminating zero, so the comparison covers just the ten visible characters. From the
// marker's start these are bytes 0 to 9, byte 10 is skipped, and the text fills bytes 11 to 42.
constexpr std::size_t kMarkerLength = sizeof(kMarker) - 1;
constexpr std::size_t kMarkerTextOffset = 11;
constexpr std::size_t kMarkerTextLength = 32;
constexpr wchar_t kWifiManagerKey[] = L"Software\\Korvane\\pdlcore\\wifimanager";

constexpr int kFnModelName = 0x04;
constexpr int kFnDisplayManager = 0x09;
constexpr int kFnDeviceStatus = 0x69;
constexpr int kFnDeviceSet = 0x6A;
constexpr int kFnRadioPower = 0x75;
constexpr int kFnKeyboardBacklight = 0x78;
constexpr int kFnMuteLed = 0x79;
constexpr int kFnFeatureFlags = 0x86;

// One CallBIOSInterface, resolved afresh from the loaded library; 8 (not
// initialised) when the library or the entry is missing.
int CallBios(DisplayBiosAccess& access, int function, unsigned char* buffer) noexcept {
    if (!access.module) return kTirnNotLoaded;
    auto call = reinterpret_cast<CallBIOSInterfaceFn>(
        reinterpret_cast<void*>(::GetProcAddress(access.module, "CallBIOSInterface")));
    return call ? call(function, buffer) : kTirnNotLoaded;
}

// Asks with a buffer of its own, so the caller's request is untouched. A zero result alone is not
// enough; the buffer must also hold the expected probe answer.
bool IsSupported(DisplayBiosAccess& access, int function) noexcept {
    unsigned char buffer[kTirnBufferSize] = {};
    tirn::WriteProbeRequest(buffer);
    return CallBios(access, function, buffer) == 0 && tirn::IsProbeAnswer(buffer);
}

// Any code other than 8 and 9 gets TIRN2.dll.
const wchar_t* LibraryFor(int osCode) noexcept {
    if (osCode == 8) return L"TIRN3.dll";
    if (osCode == 9) return L"WTIRN.dll";
    return L"TIRN2.dll";
}

}  // namespace

DisplayBiosAccess::~DisplayBiosAccess() { RunDisplayBiosExitStep(*this); }

namespace {
void ReleaseDisplayBiosAccess() noexcept { RunDisplayBiosExitStep(TheDisplayBiosAccess()); }
}  // namespace

// The shared object's destructor does not run at process exit. The release step registered on
// first use closes it instead.
DisplayBiosAccess& TheDisplayBiosAccess() noexcept {
    static ovel::NeverDestroyed<DisplayBiosAccess> access;
    static const bool released = (AddReleaseStep(&ReleaseDisplayBiosAccess), true);
    (void)released;
    return access.get();
}

bool BiosDataNamesDisplayManager(const unsigned char* block, std::size_t size) noexcept {
    // Needs at least 43 bytes; a smaller size would make the unsigned subtraction below wrap to a
    // huge position.
    if (!block || size < kMarkerTextOffset + kMarkerTextLength) return false;
    // Only positions whose marker and text lie inside the block.
    const std::size_t last = size - (kMarkerTextOffset + kMarkerTextLength);
    // For a block of 50 bytes the last position is 7, whose text ends exactly at the block's end.
    for (std::size_t at = 0; at <= last; ++at) {
        if (std::memcmp(block + at, kMarker, kMarkerLength) != 0) continue;
        // Larger than the 32 bytes copied and zero-filled, so the text is terminated for strstr
        // even if the block has no zero there.
        char text[64] = {};
        std::memcpy(text, block + at + kMarkerTextOffset, kMarkerTextLength);
        // The first marker decides; later ones are not looked at.
        return std::strstr(text, "DISPMGR") != nullptr;
    }
    return false;
}

int LoadDisplayBiosInterface(DisplayBiosAccess& access) noexcept {
    if (access.loaded) return 1;
    const int osCode = OsVersionCode();
    access.tirn = &EngineTirnInterface();
    access.tirn->Load();
    access.tirn->QueryModelNumber();
    // The WMI level functions that use this code choose their level positions by it. It is set
    // even if the BIOS library then proves to be missing.
    g_nDisplayModelCode = access.tirn->ModelNumber();

    // A machine without the library: the access stays unloaded and every
    // operation fails; the host goes on.
    if (!access.module) access.module = ovel::LoadSuiteLibrary(LibraryFor(osCode));
    if (!access.module) {
        ovel::Trace(L"Display BIOS access: the BIOS-interface library is missing");
        return 0;
    }
    auto init = reinterpret_cast<InitBIOSInterfaceFn>(
        reinterpret_cast<void*>(::GetProcAddress(access.module, "InitBIOSInterface")));
    // A library without this entry is reported like one that is not initialised.
    const int initResult = init ? init() : kTirnNotLoaded;
    if (initResult != 0) {
        ReportBiosError(initResult, access);
        return 0;
    }
    if (osCode == 9) {
        auto getMode = reinterpret_cast<GetBiosModeFn>(
            reinterpret_cast<void*>(::GetProcAddress(access.module, "GetBiosMode")));
        // Stays 0 if the entry is missing, and the load stops just as it does for a reported mode
        // of 0.
        int mode = 0;
        if (getMode) getMode(&mode);
        if (mode == 0) return 0;
    }
    auto readData = reinterpret_cast<GetBiosDataThroughDrvrFn>(
        reinterpret_cast<void*>(::GetProcAddress(access.module, "GetBiosDataThroughDrvr")));
    if (!readData) return 4;
    try {
        // Zero-filled, so that no marker is found if the call writes nothing.
        std::vector<unsigned char> block(tirn::kBiosDataSize, 0);
        readData(block.data());
        MatchBiosModel(access);
        // Clearing this also keeps RunDisplayBiosExitStep from sending its two closing requests,
        // which depend on the value 1.
        if (BiosDataNamesDisplayManager(block.data(), block.size())) access.displayManager = 0;
    } catch (...) {
        ovel::Trace(L"Display BIOS access: no memory for the BIOS data block");
        return 0;
    }
    access.wwanPresent = 0;
    access.btPresent = 0;
    if (ReadWifiManagerFlag(L"3G") == 1) access.wwanPresent = 1;
    if (ReadWifiManagerFlag(L"BT") == 1) access.btPresent = 1;
    // Set only at the very end: after an early stop the next call goes through the steps again,
    // reusing a module that is already loaded.
    access.loaded = true;
    return 0;
}

// Can run more than once. With the module gone the BIOS calls return at once and there is nothing
// left to free.
void RunDisplayBiosExitStep(DisplayBiosAccess& access) noexcept {
    // The closing requests need the library, so they come before FreeLibrary.
    if (access.displayManager == 1) {
        int value = 0x83;
        CallBiosByteFunction(access, value, kFnDisplayManager);
        if (access.displayManager == 1) {
            // Has to be set again, because a successful first call has replaced it with the answer
            // byte.
            value = 0x82;
            CallBiosByteFunction(access, value, kFnDisplayManager);
        }
    }
    if (access.module) ::FreeLibrary(access.module);
    access.module = nullptr;
    access.loaded = false;
}

// Gives 1 for code 0 and 0 for any error, so callers can return its result as their own.
int ReportBiosError(int code, DisplayBiosAccess& access) noexcept {
    static const wchar_t* const kTexts[] = {
        L"ERROR! Tirn not supported",
        L"ERROR! Kmdfmemio driver load fail",
        L"ERROR! Function not supported",
        L"ERROR! Kmdfmemio driver not installed",
        L"ERROR! \"TIRN\" mutex creation fail",
        L"ERROR! Requesting Ownership of mutex fail",
        L"ERROR! MemIO function call fail",
        L"ERROR! Tirn not initialized yet",
        L"ERROR! Memory allocation fail\r\n",
    };
    if (code == 0) return 1;
    // Codes start at 1 and the table at 0: code 8, used for a missing library or entry, takes the
    // text at index 7.
    if (code >= 1 && code <= 9) {
        ovel::Trace(kTexts[code - 1]);
        return 0;
    }
    // Codes outside the table are put to the library itself, if it is loaded.
    if (access.module) {
        auto message = reinterpret_cast<GetTirnErrorMsgWFn>(
            reinterpret_cast<void*>(::GetProcAddress(access.module, "GetTirnErrorMsgW")));
        if (message) {
            wchar_t text[256] = {};
            message(code, text, 256);
            // Ends the text even if the library filled the whole buffer.
            text[255] = L'\0';
            ovel::Trace(text);
        }
    }
    return 0;
}

// `value` goes both ways. Only its low byte is sent, so 0x183 goes out as 0x83, and on success the
// first answer byte, 0 to 255, replaces it. On failure it keeps what the caller passed.
int CallBiosByteFunction(DisplayBiosAccess& access, int& value, int function) noexcept {
    if (!access.module) return 0;
    unsigned char buffer[kTirnBufferSize] = {};
    buffer[0] = static_cast<unsigned char>(value & 0xFF);
    const int result = CallBios(access, function, buffer);
    if (result != 0) return ReportBiosError(result, access);
    value = buffer[0];
    return 1;
}

int CallBiosModelQuery(DisplayBiosAccess& access, std::string& text) noexcept {
    if (!access.module) return 0;
    unsigned char buffer[kTirnBufferSize] = {};
    const int result = CallBios(access, kFnModelName, buffer);
    if (result != 0) return ReportBiosError(result, access);
    try {
        // An answer without a zero byte gives the end of the buffer, so the text can never run
        // past it.
        const auto* end = std::find(buffer, buffer + kTirnBufferSize, 0);
        text.assign(reinterpret_cast<const char*>(buffer), reinterpret_cast<const char*>(end));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void MatchBiosModel(DisplayBiosAccess& access) noexcept {
    std::string name;
    // If the query fails, g_nDisplayModelGroup keeps its earlier value.
    if (!CallBiosModelQuery(access, name)) return;
    ::OutputDebugStringA(name.c_str());
    g_nDisplayModelGroup = LookUpModelNumber(name, true);
}

int CheckRadioDevicesExist(DisplayBiosAccess& access, unsigned char out[3]) noexcept {
    if (!access.module) return 0;
    // These flags are only ever raised here: once 1, a device stays present even if the registry
    // value changes later.
    if (ReadWifiManagerFlag(L"3G") == 1) access.wwanPresent = 1;
    if (ReadWifiManagerFlag(L"BT") == 1) access.btPresent = 1;
    unsigned char buffer[kTirnBufferSize] = {};
    const int result = CallBios(access, kFnDeviceStatus, buffer);
    if (result != 0) return ReportBiosError(result, access);
    std::memcpy(out, buffer, 3);
    // The value 2 marks an absent device and overrules the BIOS answer. An answer of 1, 1, 0
    // without Bluetooth becomes 1, 1, 2 and still gives 1; only three times 2 gives 0.
    if (!access.wwanPresent) {
        ovel::Trace(L"[ODM] WWAN not exist");
        out[1] = 2;
    }
    if (!access.btPresent) {
        ovel::Trace(L"[ODM] BT not exist");
        out[2] = 2;
    }
    return out[0] == 2 && out[1] == 2 && out[2] == 2 ? 0 : 1;
}

// Sends five bytes and takes back three, so bytes[3] and bytes[4] keep what the caller put there.
// A first byte of 0xFF leads to another try, up to kBiosDeviceStatusTries.
int CallDeviceStatusFunction(DisplayBiosAccess& access, unsigned char bytes[5]) noexcept {
    if (!access.module) return 0;
    for (int attempt = 0; attempt < kBiosDeviceStatusTries; ++attempt) {
        unsigned char buffer[kTirnBufferSize] = {};
        std::memcpy(buffer, bytes, 5);
        const int result = CallBios(access, kFnDeviceSet, buffer);
        if (result == 0)
            std::memcpy(bytes, buffer, 3);
        else
            ReportBiosError(result, access);
        if (bytes[0] != 0xFF) return 1;
        ovel::Trace(L"fail: TIRN::SetRFOnOffStatus()");
    }
    return 0;
}

int InitDeviceStatusBios(DisplayBiosAccess& access) noexcept {
    if (!access.module) return 0;
    unsigned char bytes[5] = {1, 1, 1, 2, 2};
    CallDeviceStatusFunction(access, bytes);
    // Needed only as the place for the result; the purpose of the call is the registry value it
    // writes.
    int level = 0;
    WriteCurrentBrightnessLevel(level);
    return 1;
}

// Stores 1 to 8, or kWmiLevelUnknown if the brightness could not be matched to a level.
int WriteCurrentBrightnessLevel(int& level) noexcept {
    level = GetWmiBrightnessLevels();
    WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kBrightnessLevelKey, L"CurrentBrightnessLevel", kUserValueNumber,
                           std::to_wstring(level), sizeof(DWORD));
    return 1;
}

int ProbeKeyboardBacklightBios(DisplayBiosAccess& access) noexcept {
    if (!access.module) return 0;
    return IsSupported(access, kFnKeyboardBacklight) ? 1 : 0;
}

// Opening creates the key if it is missing, so even a query can leave an empty key behind. It asks
// for full access, and a caller without that right gets 0, the same as for a missing value.
int ReadWifiManagerFlag(const wchar_t* name) noexcept {
    ovel::UniqueRegKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kWifiManagerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS)
        return 0;
    const auto value = ovel::ReadRegistryDword(key.get(), name);
    key.reset();
    return value ? static_cast<int>(*value) : 0;
}

// Probes first, so each use costs two BIOS calls. On failure `bytes` is left unchanged.
int SetDeviceStatusBios(DisplayBiosAccess& access, int function, unsigned char bytes[2]) noexcept {
    if (!access.module || !IsSupported(access, function)) return 0;
    unsigned char buffer[kTirnBufferSize] = {};
    // Only the set function carries a request: 2 in the first three bytes and the caller's pair in
    // bytes 3 and 4. Other functions get an all-zero buffer, but the answer is read from bytes 3
    // and 4 either way.
    if (function == kFnDeviceSet) {
        buffer[0] = buffer[1] = buffer[2] = 2;
        buffer[3] = bytes[0];
        buffer[4] = bytes[1];
    }
    const int result = CallBios(access, function, buffer);
    if (result != 0) return ReportBiosError(result, access);
    bytes[0] = buffer[3];
    bytes[1] = buffer[4];
    return 1;
}

int GetWebMicStatus(DisplayBiosAccess& access, unsigned char bytes[2]) noexcept {
    for (int attempt = 0; attempt < kBiosDeviceStatusTries; ++attempt) {
        if (!SetDeviceStatusBios(access, kFnDeviceStatus, bytes)) return 0;
        // 0 and 1 both mean the device is there and give 1, while 2 gives 0. Anything above 2 is
        // no valid state and is asked for again.
        if (bytes[0] <= 2) return bytes[0] == 2 ? 0 : 1;
        ovel::Trace(L"fail: TIRN::GetWebMicStatus()");
    }
    return 0;
}

int SetWebMicStatus(DisplayBiosAccess& access, unsigned char bytes[2]) noexcept {
    // Each call overwrites `bytes` with the answer. Without this copy a retry would send back the
    // 0xFF that made it necessary.
    const unsigned char wanted[2] = {bytes[0], bytes[1]};
    for (int attempt = 0; attempt < kBiosDeviceStatusTries; ++attempt) {
        bytes[0] = wanted[0];
        bytes[1] = wanted[1];
        if (!SetDeviceStatusBios(access, kFnDeviceSet, bytes)) return 0;
        if (bytes[0] != 0xFF) return 1;
        ovel::Trace(L"fail: TIRN::SetRFOnOffStatus()");
    }
    return 0;
}

int SetMuteLedBios(DisplayBiosAccess& access, int state) noexcept {
    if (!access.module || !IsSupported(access, kFnMuteLed)) return 0;
    unsigned char buffer[kTirnBufferSize] = {};
    buffer[0] = 0x81;
    // Only the low byte of the state is sent.
    buffer[1] = static_cast<unsigned char>(state);
    const int result = CallBios(access, kFnMuteLed, buffer);
    return result == 0 ? 1 : ReportBiosError(result, access);
}

int QueryBiosStatusByte(DisplayBiosAccess& access, int& value) noexcept {
    if (!access.module) return 0;
    unsigned char buffer[kTirnBufferSize] = {};
    buffer[0] = 0x81;
    const int result = CallBios(access, kFnKeyboardBacklight, buffer);
    if (result != 0) return ReportBiosError(result, access);
    // The answer is in the second byte; the first one carried the request.
    value = buffer[1];
    return 1;
}

// The same three bytes carry request and answer, and they change only on success.
int CallRadioBiosFunction(DisplayBiosAccess& access, unsigned char bytes[3]) noexcept {
    if (!access.module) return 0;
    unsigned char buffer[kTirnBufferSize] = {};
    std::memcpy(buffer, bytes, 3);
    const int result = CallBios(access, kFnRadioPower, buffer);
    if (result != 0) return ReportBiosError(result, access);
    std::memcpy(bytes, buffer, 3);
    return 1;
}

// Any non-zero first byte counts as on. A failed call also gives 0, so the result cannot tell
// "off" from "no answer".
int GetRfOnOffStatus(DisplayBiosAccess& access) noexcept {
    unsigned char bytes[3] = {0x84, 0, 0};
    if (!CallRadioBiosFunction(access, bytes)) return 0;
    return bytes[0] != 0 ? 1 : 0;
}

int ConfigureBiosFeatureFlags(DisplayBiosAccess& access) noexcept {
    if (!access.module || !IsSupported(access, kFnFeatureFlags)) return 0;
    // Starts at 0xE7. The IME models add 0x08, giving 0xEF, and an all-in-one or slate adds 0x10,
    // giving 0xF7, or 0xFF with both.
    unsigned char flags = 0x07 | 0xE0;
    if (IsImeConfigureModel()) flags |= 0x08;
    const int pcType = ChassisKind();
    if (pcType == kChassisAllInOne || pcType == kChassisSlate) flags |= 0x10;
    unsigned char buffer[kTirnBufferSize] = {};
    buffer[0] = 0x80;
    buffer[1] = flags;
    const int result = CallBios(access, kFnFeatureFlags, buffer);
    // A failed call is only reported. The result 1 says that the function is supported and was
    // called.
    if (result != 0) ReportBiosError(result, access);
    return 1;
}

}  // namespace ovelcmd::display
