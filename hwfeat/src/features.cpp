// Features that one BIOS function or one registry value controls: fast
// start, silent mode, brightness mode, chargeable USB, keyboard backlight,
// touchpad lock, movie colour, the device-configuration service and maximum
// performance.
#include "app.h"
#include "registry.h"
#include "services.h"

#include <hwfeat/HwFeat.h>

#include <ovel/com_ptr.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <objbase.h>
#include <powrprof.h>

#include <cwchar>
#include <string>

namespace hwfeat {
namespace {

constexpr int kFnFeatureFlags = 0x0B;
constexpr int kFnBrightnessRead = 0x10;
constexpr int kFnBrightnessWrite = 0x11;
constexpr int kFnSilentRead = 0x31;
constexpr int kFnSilentWrite = 0x32;
constexpr int kFnUsbRead = 0x67;
constexpr int kFnUsbWrite = 0x68;
constexpr int kFnFastStart = 0x6E;
constexpr int kFnKeyboard = 0x78;

// These feature bits are inverted: a clear bit in the reply to kFnFeatureFlags lets the getters go
// on, a set bit makes them report state 2.
constexpr unsigned char kFlagChargeableUsb = 0x10;
constexpr unsigned char kFlagFastStart = 0x20;

constexpr unsigned char kOn = 0x81;
constexpr unsigned char kOff = 0x80;
// The same byte as kOff, so the function number decides its meaning: 0x80 sent to 0x68 switches
// chargeable USB off, sent to 0x67 it reads the state.
constexpr unsigned char kRead = 0x80;

constexpr unsigned char kKeyboardState = 0x80;
constexpr unsigned char kKeyboardLevel = 0x82;
// Its value byte is inverted as well: SetKeyboardBacklitEnable sends 0 for automatic and 1 to
// leave it.
constexpr unsigned char kKeyboardAuto = 0x83;

constexpr wchar_t kDeviceConfigurationService[] = L"KorvaneDeviceConfiguration";
constexpr wchar_t kDeviceConfigurationProgram[] = L"KorvaneDeviceConfiguration.exe";

// A switch request (0x81 on, 0x80 off) that took: reply byte 0 holds the new state.
int SwitchTook(const BiosCall& c, int enable) {
    // A reply the BIOS left untouched still holds 0x81 or 0x80 from the request, which equals
    // neither 1 nor 0, so it counts as not taken. The status is not looked at here; a caller that
    // needs it tests it first.
    return c.made && c.reply[0] == (enable ? 1 : 0) ? 1 : 0;
}

// Read of a one-byte state with the rule shared by etiquette and brightness
// mode: status failure leaves the state; 0xFF is stored but fails.
int ReadModeByte(int function, int* state) {
    // Shared with the unsupported case: state 2 and return 0 when the library could not be called.
    BiosCall c = App().Call(function);
    if (!c.made) {
        if (state) *state = 2;
        return 0;
    }
    // Only the low byte is tested, so a status of 0x100 passes and 0x101 fails.
    if ((c.status & 0xFF) != 0) {
        App().CheckBiosResult(c.status);
        return 0;
    }
    if (state) *state = c[0];
    return c[0] == kBiosRefused ? 0 : 1;
}

// The keyboard backlight calls: a non-zero status fails.
BiosCall KeyboardCall(unsigned char sub_command, unsigned char value = 0) {
    // The call is returned even after a failed status, so callers that use the reply must test
    // StatusOk themselves.
    BiosCall c = App().Call(kFnKeyboard, {sub_command, value});
    if (c.made && c.status != 0) App().CheckBiosResult(c.status);
    return c;
}

bool KeyboardSupported() {
    // Asks the BIOS afresh each time; the answer is not kept.
    if (App().Probe(kFnKeyboard)) return true;
    ovel::Trace(L"HwFeat - TIRN 78 is not supported on this system");
    return false;
}

// A missing value reads as 0, which means level 0 or automatic off, depending on the name asked
// for.
DWORD KeyboardValue(const wchar_t* name) {
    return ReadUserDword(kKeyboardKey, name, 0, true).value_or(0);
}

void WriteKeyboardAuto(DWORD value) { WriteUserDword(kKeyboardKey, L"KBD_backlit_Auto", value); }

// The 64-bit view is named explicitly, so that a 32-bit process is not redirected to the
// Wow6432Node branch.
bool LightSensorPresent() { return KeyExists(HKEY_LOCAL_MACHINE, kLightSensorKey, KEY_WOW64_64KEY); }

bool FileReadable(const std::wstring& path) {
    // Sharing read and write lets the open succeed while another process has the file open, for
    // example while the program is running.
    const ovel::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so a null test would take a
    // missing file for a readable one.
    return file.get() != INVALID_HANDLE_VALUE;
}

// Minimum processor state: 100 % for maximum performance; otherwise each
// scheme's Windows default (100 % in High performance, 5 % elsewhere).
constexpr GUID kProcessorSubgroup = {0x54533251, 0x82be, 0x4824, {0x96, 0xc1, 0x47, 0xb6, 0x0b, 0x74, 0x0d, 0x00}};
constexpr GUID kProcessorMinimum = {0x893dee8e, 0x2bef, 0x41e0, {0x89, 0xc6, 0xb5, 0x5d, 0x09, 0x29, 0x96, 0x4c}};
constexpr GUID kHighPerformance = {0x8c5e7fda, 0xe8bf, 0x4a96, {0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c}};

}  // namespace
}  // namespace hwfeat

using hwfeat::App;
using hwfeat::BiosCall;

HWFEAT_API int HWFEAT_CALL SetFastStartEnable(int enable) {
    BiosCall c = App().Call(hwfeat::kFnFastStart, {enable ? hwfeat::kOn : hwfeat::kOff});
    return hwfeat::SwitchTook(c, enable);
}

// Two sources are combined: the BIOS flag says whether the feature can be reported, the registry
// value says which state it is in. A missing FastStartMode reads as 0 and gives state 0 with
// return 1; a value of 5 gives state 2 with return 0.
HWFEAT_API int HWFEAT_CALL GetFastStartEnableStatus(int* state) {
    int value = 2, result = 0;
    BiosCall c = App().Call(hwfeat::kFnFeatureFlags, {hwfeat::kFlagFastStart});
    // Succeeded rules out a refused call. If the BIOS wrote nothing, byte 0 would still be the
    // 0x20 of the request, which reads as a set bit and so as state 2.
    if (c.Succeeded() && !(c[0] & hwfeat::kFlagFastStart)) {
        DWORD mode = hwfeat::ReadUserDword(hwfeat::kFastStartKey, L"FastStartMode").value_or(0);
        if (mode == 0 || mode == 1) {
            value = static_cast<int>(mode);
            result = 1;
        }
    }
    if (state) *state = value;
    return result;
}

// Only enable 1 switches on; any other value sends three zero bytes. The option is inverted in the
// third byte: option 0 sends 1, 0, 0x81, option 1 sends 1, 0, 0x80, and another option leaves that
// byte 0.
HWFEAT_API int HWFEAT_CALL SetSilentModeWithOption(int enable, int option) {
    unsigned char mode = 0, option_byte = 0;
    if (enable == 1) {
        mode = 1;
        if (option == 0) option_byte = 0x81;
        else if (option == 1) option_byte = 0x80;
    }
    BiosCall c = App().Call(hwfeat::kFnSilentWrite, {mode, 0, option_byte});
    if (!c.made) return 0;
    // A non-zero low byte means a non-zero status, so CheckBiosResult returns 0 here.
    if ((c.status & 0xFF) != 0) return App().CheckBiosResult(c.status);
    return c[0] == hwfeat::kBiosRefused ? 0 : 1;
}

HWFEAT_API int HWFEAT_CALL GetEtiquetteMode(int* state) { return hwfeat::ReadModeByte(hwfeat::kFnSilentRead, state); }

HWFEAT_API int HWFEAT_CALL GetBrightnessMode(int* state) {
    return hwfeat::ReadModeByte(hwfeat::kFnBrightnessRead, state);
}

// Only the low byte of the mode is sent, so 0x101 goes out as 1. The reply is not compared with
// the request; any first byte but 0xFF counts as success.
HWFEAT_API int HWFEAT_CALL SetBrightnessMode(int mode) {
    BiosCall c = App().Call(hwfeat::kFnBrightnessWrite, {static_cast<unsigned char>(mode & 0xFF)});
    if (!c.made) return 0;
    if ((c.status & 0xFF) != 0) return App().CheckBiosResult(c.status);
    return c[0] == hwfeat::kBiosRefused ? 0 : 1;
}

// Stricter than SetFastStartEnable: the status must be 0 as well as the reply showing the new
// state.
HWFEAT_API int HWFEAT_CALL SetChargeableUSBEnable(int enable) {
    BiosCall c = App().Call(hwfeat::kFnUsbWrite, {enable ? hwfeat::kOn : hwfeat::kOff});
    return c.StatusOk() ? hwfeat::SwitchTook(c, enable) : 0;
}

HWFEAT_API int HWFEAT_CALL GetChargeableUSBEnableStatus(int* state) {
    int value = 2, result = 0;
    BiosCall flags = App().Call(hwfeat::kFnFeatureFlags, {hwfeat::kFlagChargeableUsb});
    if (flags.Succeeded() && !(flags[0] & hwfeat::kFlagChargeableUsb)) {
        BiosCall c = App().Call(hwfeat::kFnUsbRead, {hwfeat::kRead});
        // Any byte but 0 or 1, the refusal 0xFF included, leaves state 2 and return 0.
        if (c.StatusOk() && (c[0] == 0 || c[0] == 1)) {
            value = c[0];
            result = 1;
        }
    }
    if (state) *state = value;
    return result;
}

// Modes other than 0 and 1 only probe. The return is 0 on every path, so it tells nothing about
// the outcome. With save 0 the BIOS is switched but the stored choice stays as it was.
HWFEAT_API int HWFEAT_CALL SetKeyboardBacklitEnable(int mode, int save) {
    if (!hwfeat::KeyboardSupported()) return 0;
    if (mode == 0) {
        ovel::Trace(L"KBD_backlit_Dozeguard");
        if (save) hwfeat::WriteKeyboardAuto(0);
        hwfeat::KeyboardCall(hwfeat::kKeyboardAuto, 1);
    } else if (mode == 1) {
        ovel::Trace(L"KBD_backlit_Auto On");
        DWORD level = hwfeat::KeyboardValue(L"KBD_backlit_Level");
        if (save) hwfeat::WriteKeyboardAuto(1);
        hwfeat::KeyboardCall(hwfeat::kKeyboardAuto, 0);
        // Asked after automatic mode is on: the user's level is put back only when the BIOS
        // answers 1. The level is cut to one byte, so a stored 0x102 is sent as 2.
        BiosCall state = hwfeat::KeyboardCall(hwfeat::kKeyboardState);
        if (state.StatusOk() && state[0] == 1)
            hwfeat::KeyboardCall(hwfeat::kKeyboardLevel, static_cast<unsigned char>(level));
    }
    return 0;
}

// Works through the level alone and never sends the automatic command. Mode 0 sets level 0; any
// other mode restores the stored level, and with a light sensor present it does so only if the
// BIOS reports state 1. Returns 0 on every path.
HWFEAT_API int HWFEAT_CALL SetKeyboardBacklitLevel(int mode, int save) {
    bool light_sensor = hwfeat::LightSensorPresent();
    if (!hwfeat::KeyboardSupported()) return 0;
    if (mode == 0) {
        ovel::Trace(L"KBD_backlit_Dozeguard");
        if (save) hwfeat::WriteKeyboardAuto(0);
        hwfeat::KeyboardCall(hwfeat::kKeyboardLevel, 0);
        return 0;
    }
    ovel::Trace(L"KBD_backlit_Auto On");
    auto level = static_cast<unsigned char>(hwfeat::KeyboardValue(L"KBD_backlit_Level"));
    if (save) hwfeat::WriteKeyboardAuto(1);
    if (light_sensor) {
        BiosCall state = hwfeat::KeyboardCall(hwfeat::kKeyboardState);
        if (state.StatusOk() && state[0] == 1) hwfeat::KeyboardCall(hwfeat::kKeyboardLevel, level);
    } else {
        hwfeat::KeyboardCall(hwfeat::kKeyboardLevel, level);
    }
    return 0;
}

HWFEAT_API int HWFEAT_CALL GetKeyboardBacklitEnableStatus(int* state) {
    if (!App().Probe(hwfeat::kFnKeyboard)) {
        if (state) *state = 2;
        return 0;
    }
    // The answer is the stored choice, not a BIOS reading, so a change made with save 0 does not
    // show here. A missing value gives 0 and a value above 1 gives state 2, both with return 1.
    DWORD automatic = hwfeat::KeyboardValue(L"KBD_backlit_Auto");
    if (state) *state = automatic <= 1 ? static_cast<int>(automatic) : 2;
    return 1;
}

// The Elan key of the user is tried first, then the machine-wide Synaptics key, and only the first
// one found is written. The return says that a key exists; whether the write worked is not
// reported.
HWFEAT_API int HWFEAT_CALL SetTouchpadAutoLockingEnable(int enable) {
    if (hwfeat::UserKeyExists(hwfeat::kElanKey, KEY_WOW64_64KEY)) {
        hwfeat::WriteUserDword(hwfeat::kElanKey, L"DisableWhenDetectUSBMouse", enable ? 1 : 0, KEY_WOW64_64KEY);
        return 1;
    }
    if (hwfeat::KeyExists(HKEY_LOCAL_MACHINE, hwfeat::kSynapticsKey, KEY_WOW64_64KEY)) {
        hwfeat::WriteDword(HKEY_LOCAL_MACHINE, hwfeat::kSynapticsKey, L"DisableIntPDFeature", enable ? 0x33 : 0x22,
                           KEY_WOW64_64KEY);
        return 1;
    }
    return 0;
}

// Must look in the same order as the setter, or it would report the other driver's value.
HWFEAT_API int HWFEAT_CALL GetTouchpadAutoLockingEnableStatus(int* state) {
    if (hwfeat::UserKeyExists(hwfeat::kElanKey, KEY_WOW64_64KEY)) {
        auto v = hwfeat::ReadUserDword(hwfeat::kElanKey, L"DisableWhenDetectUSBMouse", KEY_WOW64_64KEY);
        // Passed on as stored. When the value is missing, state keeps what the caller put there
        // although 1 is returned, so the caller should preset it.
        if (v && state) *state = static_cast<int>(*v);
        return 1;
    }
    if (hwfeat::KeyExists(HKEY_LOCAL_MACHINE, hwfeat::kSynapticsKey, KEY_WOW64_64KEY)) {
        auto v = hwfeat::ReadDword(HKEY_LOCAL_MACHINE, hwfeat::kSynapticsKey, L"DisableIntPDFeature", KEY_WOW64_64KEY);
        if (!v) return 1;
        // The setter's two values map back, 0x33 to 1 and 0x22 to 0; anything else is state 2 and
        // fails.
        int value = *v == 0x33 ? 1 : (*v == 0x22 ? 0 : 2);
        if (state) *state = value;
        return value == 2 ? 0 : 1;
    }
    if (state) *state = 2;
    return 0;
}

HWFEAT_API int HWFEAT_CALL SetMovieColorEnhancerEnable(int enable) {
    // The window is found by its title, and the last parameter is inverted: 1 for off, 0 for on.
    // The message is posted, not waited for, and 1 is returned even when there is no such window.
    if (HWND window = ::FindWindowW(nullptr, L"-MovieColorEnhancer-")) ::PostMessageW(window, 0x5220, 5000, enable == 0 ? 1 : 0);
    return 1;
}

HWFEAT_API int HWFEAT_CALL GetMovieColorEnhancerEnableStatus(int* state) {
    std::wstring text;
    int value = 2;
    if (hwfeat::ReadUserRegistryText(hwfeat::kMovieColorKey, L"ColorEngineOnOff", hwfeat::kUserValueDword, &text)) {
        int stored = static_cast<int>(wcstol(text.c_str(), nullptr, 10));
        // Stored inverted: 0 means on and 1 means off. Another number such as 3 passes through
        // unchanged, and text that is not a number parses as 0 and reads as on.
        value = stored == 0 ? 1 : (stored == 1 ? 0 : stored);
    }
    if (state) *state = value;
    return 1;
}

// The service is switched only if this thread had not initialised COM before. If it had, the
// result stays 0, yet the setting below is still written.
HWFEAT_API int HWFEAT_CALL SetDelayedDeviceExecutionEnable(int enable) {
    int result = 0;
    {
        ovel::ComScope com;
        if (com.Result() == S_OK) {  // the thread's first initialisation
            ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
            result = enable ? hwfeat::StartServiceEnabled(hwfeat::kDeviceConfigurationService)
                            : hwfeat::StopServiceDisabled(hwfeat::kDeviceConfigurationService);
        }
    }
    hwfeat::WriteDword(HKEY_LOCAL_MACHINE, hwfeat::kSettingsKey, L"KorvaneDeviceConfiguration",
                       static_cast<DWORD>(enable));
    return result;
}

HWFEAT_API int HWFEAT_CALL GetDelayedDeviceExecutionEnableStatus(int* state) {
    if (state) *state = 2;
    // Without the program file there is nothing to report: state 2 counts as a valid answer and
    // returns 1. A COM result other than S_OK also leaves state 2 but returns 0.
    if (!hwfeat::FileReadable(hwfeat::LibraryFolder() + hwfeat::kDeviceConfigurationProgram)) return 1;
    ovel::ComScope com;
    if (com.Result() != S_OK) return 0;
    int running = hwfeat::GetServiceRunning(hwfeat::kDeviceConfigurationService);
    if (state) *state = running;
    return 1;
}

namespace {

// The minimum processor states that switching on replaced, per scheme and
// power source, so switching off can put them back.
constexpr wchar_t kMaxPerformanceBackupKey[] = L"Software\\Korvane\\OvelSettings\\MaxPerformanceBackup";

// Gives names such as "{8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C}.AC". Switching on and off must build
// the same name, or the kept value is not found again.
std::wstring BackupName(const GUID& scheme, bool ac) {
    wchar_t text[64] = {};
    ::StringFromGUID2(scheme, text, 64);
    return std::wstring(text) + (ac ? L".AC" : L".DC");
}

DWORD ReadMinimumState(const GUID& scheme, bool ac, DWORD& value) {
    return ac ? ::PowerReadACValueIndex(nullptr, &scheme, &hwfeat::kProcessorSubgroup, &hwfeat::kProcessorMinimum,
                                        &value)
              : ::PowerReadDCValueIndex(nullptr, &scheme, &hwfeat::kProcessorSubgroup, &hwfeat::kProcessorMinimum,
                                        &value);
}

DWORD WriteMinimumState(const GUID& scheme, bool ac, DWORD value) {
    return ac ? ::PowerWriteACValueIndex(nullptr, &scheme, &hwfeat::kProcessorSubgroup, &hwfeat::kProcessorMinimum,
                                         value)
              : ::PowerWriteDCValueIndex(nullptr, &scheme, &hwfeat::kProcessorSubgroup, &hwfeat::kProcessorMinimum,
                                         value);
}

// On: the first switch-on keeps the value found, then 100 %.
bool SwitchMinimumStateOn(const GUID& scheme, bool ac) {
    const std::wstring name = BackupName(scheme, ac);
    // Without this test a second switch-on would read the 100 set by the first and overwrite the
    // original. With 5 found at first, the backup stays 5 however often it is switched on.
    if (!hwfeat::ReadDword(HKEY_LOCAL_MACHINE, kMaxPerformanceBackupKey, name.c_str())) {
        DWORD found = 0;
        // If the value found cannot be stored, stop before 100 replaces it, as switching off could
        // not bring it back.
        if (ReadMinimumState(scheme, ac, found) == ERROR_SUCCESS &&
            !hwfeat::WriteDword(HKEY_LOCAL_MACHINE, kMaxPerformanceBackupKey, name.c_str(), found))
            return false;
    }
    return WriteMinimumState(scheme, ac, 100) == ERROR_SUCCESS;
}

// Off: the kept value back; a scheme that was never switched on stays as it is.
bool SwitchMinimumStateOff(const GUID& scheme, bool ac) {
    const std::wstring name = BackupName(scheme, ac);
    const std::optional<DWORD> kept = hwfeat::ReadDword(HKEY_LOCAL_MACHINE, kMaxPerformanceBackupKey, name.c_str());
    if (!kept) return true;
    // The backup is deleted only after the value is back, so a failed switch-off can be repeated.
    // Once it is gone, the next switch-on records the current value anew.
    if (WriteMinimumState(scheme, ac, *kept) != ERROR_SUCCESS) return false;
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kMaxPerformanceBackupKey, name.c_str());
    return true;
}

}  // namespace

// Changes every scheme it enumerates, for mains and battery, not just the active one. A failure
// does not stop the rest; it only turns the return into 0.
HWFEAT_API int HWFEAT_CALL SetMaxPerformanceStatus(int enable) {
    bool all = true;
    for (ULONG index = 0;; ++index) {
        GUID scheme{};
        // Set again in each round because PowerEnumerate overwrites it with the size it returned.
        DWORD size = sizeof(scheme);
        if (::PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, index, reinterpret_cast<UCHAR*>(&scheme),
                             &size) != ERROR_SUCCESS)
            break;
        // With &= the switch runs for each scheme even after one has failed; && would skip the
        // remaining ones.
        for (bool ac : {true, false}) all &= enable ? SwitchMinimumStateOn(scheme, ac) : SwitchMinimumStateOff(scheme, ac);
    }
    // Activating the active scheme again makes Windows apply the values.
    ovel::UniqueLocal<GUID*> active;
    // PowerGetActiveScheme allocates the GUID, and the caller has to release it with LocalFree,
    // hence the owning wrapper.
    if (::PowerGetActiveScheme(nullptr, active.put()) == ERROR_SUCCESS && active) {
        all &= ::PowerSetActiveScheme(nullptr, active.get()) == ERROR_SUCCESS;
        active.reset();
    } else {
        all = false;
    }
    return all ? 1 : 0;
}
