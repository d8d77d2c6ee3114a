// The ambient light sensor (its presence, Windows' sensor service) and the
// three known power schemes.
#include "app.h"
#include "registry.h"
#include "sensor_monitor.h"
#include "services.h"

#include <hwfeat/HwFeat.h>
#include <ovel/text.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <objbase.h>
#include <powrprof.h>

#include <cwchar>
#include <optional>
#include <string>

namespace hwfeat {
namespace {

constexpr wchar_t kSensorService[] = L"SensrSvc";

constexpr GUID kHighPerformance = {0x8c5e7fda, 0xe8bf, 0x4a96, {0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c}};
constexpr GUID kPowerSaver = {0xa1841308, 0x3541, 0x4fab, {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};

// These numbers are part of the exported interface: SetPowerMode takes the first three and
// GetPowerMode returns any of the four.
constexpr int kModeHighPerformance = 0;
constexpr int kModeMaker = 1;
constexpr int kModePowerSaver = 2;
constexpr int kModeOther = -1;

// The maker's scheme GUID without braces, as the battery manager stores it.
std::optional<std::wstring> MakerScheme() {
    return ReadText(HKEY_LOCAL_MACHINE, kBatteryManagerKey, L"KorvaneMode", 255);
}

// StringFromGUID2 writes 38 characters with the braces, which fit into 40 with the terminator;
// cutting the first and last leaves 36. Text of two characters or fewer is returned as it is.
std::wstring BracelessText(const GUID& guid) {
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    std::wstring s(text);
    return s.size() > 2 ? s.substr(1, s.size() - 2) : s;
}

// Without a stored maker scheme nothing matches. Case is ignored because StringFromGUID2 writes
// capital hex digits and the stored text may not.
bool IsMakerScheme(const GUID& guid, const std::optional<std::wstring>& maker) {
    return maker && ovel::EqualsNoCase(BracelessText(guid), *maker);
}

int ActiveSchemeKind(const std::optional<std::wstring>& maker) {
    ovel::UniqueLocal<GUID*> active;
    if (::PowerGetActiveScheme(nullptr, active.put()) != ERROR_SUCCESS || !active) return kModeOther;
    // Refers into the memory that active owns, so it must not be used after active is gone.
    const GUID& scheme = *active.get();
    int kind = kModeOther;
    // Tested first, so when the maker's stored GUID is that of High performance, the scheme is
    // reported as the maker's.
    if (IsMakerScheme(scheme, maker)) kind = kModeMaker;
    else if (IsEqualGUID(scheme, kHighPerformance)) kind = kModeHighPerformance;
    else if (IsEqualGUID(scheme, kPowerSaver)) kind = kModePowerSaver;
    return kind;
}

}  // namespace
}  // namespace hwfeat

HWFEAT_API int HWFEAT_CALL GetALSExistence(int* state) {
    bool present = hwfeat::KeyExists(HKEY_LOCAL_MACHINE, hwfeat::kLightSensorKey, KEY_WOW64_64KEY);
    ovel::Trace(present ? L"HwFeat - ALS exists" : L"HwFeat - ALS Not exist");
    if (state) *state = present ? 1 : 0;
    return 1;
}

// State 2 means that no sensor was found. Without the registry key the monitor is not asked for,
// so COM is not initialised on the caller's thread. With the key, the monitor must also count at
// least one sensor before the state of the Windows service is read.
HWFEAT_API int HWFEAT_CALL GetAmbientLightSensorEnableStatus(int* state) {
    int value = 2;
    if (!hwfeat::KeyExists(HKEY_LOCAL_MACHINE, hwfeat::kLightSensorKey, KEY_WOW64_64KEY)) {
        ovel::Trace(L"Device not found");
    } else if (hwfeat::AmbientLightSensorMonitor* monitor = hwfeat::App().SensorMonitor();
               monitor && monitor->Recount() >= 1) {
        value = hwfeat::GetServiceRunning(hwfeat::kSensorService);
    }
    if (state) *state = value;
    return 1;
}

HWFEAT_API int HWFEAT_CALL SetAmbientLightSensorEnable(int enable) {
    return enable ? hwfeat::StartServiceEnabled(hwfeat::kSensorService)
                  : hwfeat::StopServiceDisabled(hwfeat::kSensorService);
}

// Returns 1 in every case; a scheme that is not one of the three, or cannot be read, shows only as
// mode -1.
HWFEAT_API int HWFEAT_CALL GetPowerMode(int* mode) {
    int kind = hwfeat::ActiveSchemeKind(hwfeat::MakerScheme());
    if (mode) *mode = kind;
    return 1;
}

// Activates a scheme only if Windows lists it. An unknown mode, a missing scheme or a failed
// activation changes nothing and still returns 1, so GetPowerMode is the way to see the outcome.
HWFEAT_API int HWFEAT_CALL SetPowerMode(int mode) {
    if (mode != hwfeat::kModeHighPerformance && mode != hwfeat::kModeMaker && mode != hwfeat::kModePowerSaver) return 1;
    // Read once before the loop, so each scheme is compared with the same text.
    auto maker = hwfeat::MakerScheme();
    for (ULONG index = 0;; ++index) {
        GUID scheme{};
        DWORD size = sizeof(scheme);
        if (::PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, index, reinterpret_cast<UCHAR*>(&scheme),
                             &size) != ERROR_SUCCESS)
            break;
        bool match = (mode == hwfeat::kModeHighPerformance && IsEqualGUID(scheme, hwfeat::kHighPerformance)) ||
                     (mode == hwfeat::kModePowerSaver && IsEqualGUID(scheme, hwfeat::kPowerSaver)) ||
                     (mode == hwfeat::kModeMaker && hwfeat::IsMakerScheme(scheme, maker));
        if (!match) continue;
        ::PowerSetActiveScheme(nullptr, &scheme);
        ::PowerReplaceDefaultPowerSchemes();
    }
    return 1;
}

HWFEAT_API int HWFEAT_CALL GetPowerModeStatus(PowerModeStatus* out) {
    if (!out) return 1;
    *out = PowerModeStatus{0, 0, 0};
    auto maker = hwfeat::MakerScheme();
    // 2 marks that no maker scheme is stored. ActiveSchemeKind cannot then answer kModeMaker, so
    // the switch below does not overwrite it.
    if (!maker) out->makerScheme = 2;
    switch (hwfeat::ActiveSchemeKind(maker)) {
    case hwfeat::kModeHighPerformance: out->highPerformance = 1; break;
    case hwfeat::kModeMaker: out->makerScheme = 1; break;
    case hwfeat::kModePowerSaver: out->powerSaver = 1; break;
    // Another active scheme sets no flag: the result is 0, 0, 0, or a 2 for the maker's scheme
    // alone.
    default: break;
    }
    return 1;
}
