/*
 * Switches the eco mode on and off and reports whether it is supported and active. Desktops go
 * through an external library and a BIOS call. Notebooks and slates save the active power scheme,
 * activate an eco scheme and switch radios, with one pair of functions for OS version code 9 (the
 * Win8 names) and one for code 8 (the Win7 names). SetPowerPlan picks the pair. The registry
 * carries the state between calls: the ecomode value and the scheme to return to, which the silent
 * mode shares.
 */
#include <ovelcmd/system/eco_mode.h>

#include <ovelcmd/engine/program_launch.h>
#include <ovelcmd/system/silent_mode.h>

#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/model_startup.h>
#include <ovelcmd/engine/user_context.h>

#include <ovel/library_loader.h>
#include <ovel/registry.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <hwfeat/HwFeat.h>

#include <windows.h>

#include <powrprof.h>

namespace ovelcmd {

namespace {

constexpr int kEcoModeFunction = 0x74;
constexpr int kPowerMeterFunction = 0x77;
constexpr DWORD kRadioPause = 200;

using LibraryEntry = int(__cdecl*)();

bool IsDesktop() { return ChassisKind() == kChassisDesktop; }
bool IsNotebookOrSlate() { return ChassisKind() == kChassisNotebook || ChassisKind() == kChassisSlate; }

// Loads the desktop library for one call and frees it again; false when the
// library or the export is missing.
bool CallLibrary(const char* entry, int* result = nullptr) {
    const ovel::UniqueModule library(ovel::LoadSuiteLibrary(kEcoModeLibrary));
    if (!library) return false;
    auto fn = reinterpret_cast<LibraryEntry>(reinterpret_cast<void*>(::GetProcAddress(library.get(), entry)));
    // A missing export leaves *result as the caller set it. The value is copied out before the
    // library is freed on return.
    if (fn) {
        const int value = fn();
        if (result) *result = value;
    }
    return fn != nullptr;
}

// The first request byte carries the state, 0x81 for on and 0x80 for off; the rest is zero.
// Without a loaded BIOS interface nothing is sent.
void TellBiosEcoMode(PowerPlanModel& model, bool on) {
    if (!model.bios || !model.bios->IsLoaded()) return;
    unsigned char request[kTirnBufferSize] = {static_cast<unsigned char>(on ? 0x81 : 0x80)};
    model.bios->Call(kEcoModeFunction, request);
}

void WriteDword(const wchar_t* key, const wchar_t* name, int value) {
    WriteUserRegistryValue(HKEY_LOCAL_MACHINE, key, name, kUserValueNumber, std::to_wstring(value), 0);
}

// Only the text "1" links Wi-Fi to the eco mode; with an empty or different value the Win8
// functions leave Wi-Fi as it is.
bool WifiFollowsEcoMode() {
    return ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kEcoModeKey, L"ECOWifiStatus", kUserValueNumber) == L"1";
}

// Hands out a reference to the one static pointer, so SetWifiSwitchRecorder can assign through it.
WifiSwitchRecorder& RegisteredWifiSwitchRecorder() noexcept {
    static WifiSwitchRecorder recorder = nullptr;
    return recorder;
}

void SwitchWifi(int on) {
    if (OsVersionCode() >= 9)
        SetWirelessLanEnable_WINAPI(on);
    else
        SetWirelessLanEnable(on);
    // The new state is recorded in one place: by the registered recorder if there is one,
    // otherwise in the Status_WIFI value.
    if (const WifiSwitchRecorder record = RegisteredWifiSwitchRecorder()) record(on);
    else WriteDword(ovel::kSettingsKey, L"Status_WIFI", on);
}

bool IsSchemeOf(const GUID& scheme, const std::wstring& text) {
    const GUID other = StringToGuid(text);
    // A text that yields the zero GUID matches no scheme, not even a zero one.
    return other != GUID{} && ::IsEqualGUID(scheme, other);
}

// Steps 1 and 2 of switching on. A second switch-on finds the eco scheme
// active: saving it would lose the scheme to return to, so it is kept.
void SaveSchemeAndMarkEcoOn(const std::wstring& ecoSchemeText) {
    GUID active;
    // This must run before ecomode is set to 1 below, because the test reads that value. If the
    // eco mode is marked on but the user has since chosen another scheme, that scheme is saved as
    // the new one to return to.
    if (GetActiveScheme(active) && !(ReadEcoModeRegistry() == 1 && IsSchemeOf(active, ecoSchemeText)))
        SavePowerSchemeBeforeEco(active);
    WriteDword(kEcoModeKey, L"ecomode", 1);
}

// Steps 1 and 2 of switching off.
void RestoreSchemeAndMarkEcoOff(PowerPlanModel& model) {
    const GUID previous = ReadPowerSchemeBeforeEco();
    // Tries the saved scheme first, then the Korvane mode scheme, then the balanced one. The mode
    // is marked off whichever of them is reached.
    if (::PowerSetActiveScheme(nullptr, &previous) != ERROR_SUCCESS && !ActivateSchemeText(model.korvaneModeText))
        ActivateBalancedScheme();
    WriteDword(kEcoModeKey, L"ecomode", 0);
}

void SetAllRadios(PowerPlanModel& model, int state) {
    if (!model.bios) return;
    // The same state goes to all five radio entries; the wireless power is switched after a pause
    // of 200 ms.
    int radios[5] = {state, state, state, state, state};
    model.bios->SetRadioState(radios);
    ::Sleep(kRadioPause);
    model.bios->SwitchWirelessPower(state != 0);
}

// The BIOS is told even when the library or its export is missing, as the result of CallLibrary is
// not used.
void DesktopEcoMode(PowerPlanModel& model, bool on) {
    CallLibrary(on ? "SetEcoMode" : "SetNormalMode");
    TellBiosEcoMode(model, on);
}

}  // namespace

void SetWifiSwitchRecorder(WifiSwitchRecorder recorder) noexcept { RegisteredWifiSwitchRecorder() = recorder; }

int GetEcoModeStatusFromLibrary() {
    int status = 0;
    return CallLibrary("GetEcoModeStatus", &status) ? status : 0;
}

// Returns 0 when the key cannot be opened, 2 when the key is there but no value can be read, and
// otherwise the stored number. Callers treat 1 as on and 2 as not available.
int ReadEcoModeRegistry() {
    const ovel::UniqueRegKey key = ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, kEcoModeKey);
    if (!key) return 0;
    const auto value = ovel::ReadRegistryFullDword(key.get(), L"ecomode");
    return value ? static_cast<int>(*value) : 2;
}

// Only OS version code 8 needs the scheme to be present; for other codes the answer is 1 without a
// search.
int IsKorvaneEcoSchemeInstalled() {
    if (OsVersionCode() != 8) return 1;
    const std::wstring wanted =
        ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kBatteryManagerKey, L"KorvaneEcoMode", kUserValueText);
    if (wanted.empty()) return 0;
    GUID scheme;
    for (unsigned long index = 0; EnumerateScheme(index, scheme); ++index) {
        const std::wstring text = GuidToString(scheme);
        // The first and last characters of the GUID text are cut off before comparing, so the
        // registry value has to hold the GUID without its enclosing braces.
        if (text.size() > 2 && ovel::EqualsNoCase(std::wstring_view(text).substr(1, text.size() - 2), wanted.c_str()))
            return 1;
    }
    return 0;
}

int IsEcoModeSupported(PowerPlanModel& model) {
    if (IsDesktop()) return IsShiftoraInstalled() ? 0 : GetEcoModeStatusFromLibrary();
    if (!IsNotebookOrSlate()) return 0;
    // Notebooks and slates need the BIOS power meter and the eco scheme. After that, version code
    // 9 is enough, code 8 also requires that Shiftora is not installed, and other codes are
    // refused.
    if (!model.bios || model.bios->IsFunctionSupported(kPowerMeterFunction) != 1) return 0;
    if (IsKorvaneEcoSchemeInstalled() != 1) return 0;
    switch (OsVersionCode()) {
        case 9: return 1;
        case 8: return IsShiftoraInstalled() ? 0 : 1;
        default: return 0;
    }
}

// An unsupported machine gives 2, the same number ReadEcoModeRegistry gives for a missing value.
int GetEcoModeState(PowerPlanModel& model) {
    if (IsEcoModeSupported(model) != 1) return 2;
    if (IsDesktop()) return GetEcoModeStatusFromLibrary();
    return ReadEcoModeRegistry();
}

void EcoModeOnWin8(PowerPlanModel& model) {
    if (IsDesktop()) {
        DesktopEcoMode(model, true);
        return;
    }
    // Has to come before the activation below: it saves whichever scheme is active at that moment,
    // and afterwards that would be the power saver scheme.
    SaveSchemeAndMarkEcoOn(model.powerSaverText);
    ActivatePowerSaverScheme(model);
    if (WifiFollowsEcoMode()) SwitchWifi(0);
}

void EcoModeRestoreWin8(PowerPlanModel& model) {
    if (IsDesktop()) {
        DesktopEcoMode(model, false);
        return;
    }
    RestoreSchemeAndMarkEcoOff(model);
    if (WifiFollowsEcoMode()) SwitchWifi(1);
}

void EcoModeOnWin7(PowerPlanModel& model) {
    if (IsDesktop()) {
        DesktopEcoMode(model, true);
        return;
    }
    SaveSchemeAndMarkEcoOn(model.korvaneEcoModeText);
    ActivateSchemeText(model.korvaneEcoModeText);
    // Unlike the Win8 variant, this switches the radios without asking the ECOWifiStatus value.
    SetAllRadios(model, 0);
}

void EcoModeRestoreWin7(PowerPlanModel& model) {
    if (IsDesktop()) {
        DesktopEcoMode(model, false);
        return;
    }
    RestoreSchemeAndMarkEcoOff(model);
    SetAllRadios(model, 1);
}

void SetPowerPlan(PowerPlanModel& model, int plan) {
    switch (plan) {
        case kPlanHighPerformance: ActivateHighPerformanceScheme(model); break;
        case kPlanPowerSaver: ActivatePowerSaverScheme(model); break;
        case kPlanKorvaneMode: ActivateKorvaneModeScheme(model); break;
        // The two eco plans do nothing for version codes other than 8 and 9.
        case kPlanEcoMode:
            if (OsVersionCode() == 9) EcoModeOnWin8(model);
            else if (OsVersionCode() == 8) EcoModeOnWin7(model);
            break;
        case kPlanBalanced: ActivateBalancedScheme(); break;
        case kPlanEcoModeRestore:
            if (OsVersionCode() == 9) EcoModeRestoreWin8(model);
            else if (OsVersionCode() == 8) EcoModeRestoreWin7(model);
            break;
        case kPlanRestoreDefaults: {
            ::PowerRestoreDefaultPowerSchemes();
            GUID active;
            // Setting the active scheme again makes Windows apply the settings that were just
            // restored.
            if (GetActiveScheme(active)) ::PowerSetActiveScheme(nullptr, &active);
            break;
        }
        default: break;
    }
}

// 2 switches on and 6 restores; other numbers are ignored. The OS version is not checked here,
// unlike in SetPowerPlan.
void SetEcoModeForWin8(PowerPlanModel& model, int number) {
    if (number == 2) EcoModeOnWin8(model);
    else if (number == 6) EcoModeRestoreWin8(model);
}

void SavePowerSchemeBeforeEco(const GUID& scheme) {
    WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kPreviousSchemeKey, L"PowerScheme", kUserValueGuid,
                           GuidToString(scheme), 0);
}

GUID ReadPowerSchemeBeforeEco() {
    std::wstring text = ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kPreviousSchemeKey, L"PowerScheme", kUserValueGuid);
    // With nothing saved, the scheme now active stands in, so a restore keeps the current scheme.
    if (text.empty()) {
        text = ActiveSchemeText();
        // The same value holds the scheme the silent mode returns to: one
        // that is stored there is not overwritten.
        GUID silentSaved;
        ReadSilentSavedScheme(silentSaved);
        const GUID active = StringToGuid(text);
        if (active != GUID{} && silentSaved == GUID{}) SaveSilentSavedScheme(active);
    }
    return StringToGuid(text);
}

int IsEcoModeMenuSupported() {
    int supported = 0;
    if (!IsDesktop() && IsEcoModeSupported(ThePowerPlanModel()) == 1 && IsNotebookOrSlate())
        supported = ReadEcoModeRegistry() != 2 ? 1 : 0;
    // A 0 is passed on as well, so the menu entry is also withdrawn when support is gone.
    SetMenuSupport(MenuEntry::EcoMode, supported);
    return supported;
}

}  // namespace ovelcmd
