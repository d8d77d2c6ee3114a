/*
 * Finds the Windows and Korvane power schemes at start-up, keeps their GUID texts in one shared
 * model, and later matches the active scheme against those texts or activates one of them.
 * InitPowerPlan has to fill the model before the functions that take it give useful answers.
 * Windows schemes are found by enumeration, while the Korvane texts start from registry values. A
 * scheme that was not found is held as kNullGuidText, not reported as an error.
 */
#include <ovelcmd/system/power_plan.h>

#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/user_context.h>

#include <ovel/never_destroyed.h>
#include <ovel/text.h>

#include <windows.h>

#include <powrprof.h>

namespace ovelcmd {

namespace {

constexpr unsigned long kWindowsSchemeTries = 8;
constexpr unsigned long kKorvaneSchemeTries = 15;

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(::towlower(c));
    return text;
}

// An index that cannot be enumerated is passed over, not taken as the end, so a later match is
// still found.
std::wstring FindWindowsScheme(const wchar_t* target) {
    for (unsigned long index = 0; index < kWindowsSchemeTries; ++index) {
        GUID scheme;
        if (!EnumerateScheme(index, scheme)) continue;
        if (ovel::EqualsNoCase(GuidToString(scheme), target)) return Lower(target);
    }
    return kNullGuidText;
}

bool IsSchemeOf(const GUID& scheme, const std::wstring& text) {
    // A text that parses to the all-zero GUID matches no scheme.
    const GUID other = StringToGuid(text);
    return other != GUID{} && ::IsEqualGUID(scheme, other);
}

}  // namespace

// Never destroyed: OVELCMD_Release frees its BIOS object's library.
PowerPlanModel& ThePowerPlanModel() noexcept {
    static ovel::NeverDestroyed<PowerPlanModel> model;
    return model.get();
}

namespace {
void ReleasePowerPlanBios() noexcept { ThePowerPlanModel().bios.reset(); }
}  // namespace

// ---- Start-up and look-ups ----------------------------------------------------------

void InitPowerPlan(PowerPlanModel& model) {
    model.bios = std::make_unique<TirnInterface>();
    model.bios->Load();
    // These two come first: FindKorvaneModeScheme reads both from the model and skips the schemes
    // equal to them.
    model.highPerformanceText = FindHighPerformanceScheme();
    model.powerSaverText = FindPowerSaverScheme();
    model.korvaneModeText = FindKorvaneModeScheme(model);
    model.korvaneEcoModeText = ReadKorvaneEcoModeScheme();
    model.balancedText = BalancedSchemeText();
    WriteCompletionLine(L"PowerPlan");
}

void InitPowerPlan() {
    AddReleaseStep(&ReleasePowerPlanBios);
    InitPowerPlan(ThePowerPlanModel());
}

std::wstring FindHighPerformanceScheme() { return FindWindowsScheme(kHighPerformanceText); }
std::wstring FindPowerSaverScheme() { return FindWindowsScheme(kPowerSaverText); }

std::wstring FindKorvaneModeScheme(const PowerPlanModel& model) {
    // The registry value is wrapped in braces to match the form GuidToString gives. An empty value
    // leaves "{}", which no scheme text equals.
    const std::wstring wanted =
        L"{" + ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kBatteryManagerKey, L"KorvaneMode", kUserValueText) + L"}";
    for (unsigned long index = 0; index < kKorvaneSchemeTries; ++index) {
        GUID scheme;
        if (!EnumerateScheme(index, scheme)) continue;
        if (IsSchemeOf(scheme, model.highPerformanceText) || IsSchemeOf(scheme, model.powerSaverText)) continue;
        const std::wstring text = GuidToString(scheme);
        if (ovel::EqualsNoCase(text, wanted)) return text;
    }
    return kNullGuidText;
}

std::wstring ReadKorvaneEcoModeScheme() {
    const std::wstring value =
        ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kBatteryManagerKey, L"KorvaneEcoMode", kUserValueText);
    return value.empty() ? std::wstring(kNullGuidText) : L"{" + value + L"}";
}

std::wstring BalancedSchemeText() { return kBalancedText; }

int GetActivePowerPlan(const PowerPlanModel& model) {
    const std::wstring active = ActiveSchemeText();
    // Leaves before the comparison, since an empty active text would equal an empty text in the
    // model.
    if (active.empty()) return kPlanNone;
    const std::wstring* texts[] = {&model.highPerformanceText, &model.powerSaverText, &model.korvaneModeText,
                                   &model.korvaneEcoModeText, &model.balancedText};
    // The position in the array plus one is the plan number, so the order is part of the result: a
    // match with balancedText at i = 4 gives 5. Of two equal texts the earlier wins.
    for (int i = 0; i < 5; ++i)
        if (ovel::EqualsNoCase(active, *texts[i])) return i + 1;
    return kPlanNone;
}

int IsKorvaneModeSchemeInstalled(PowerPlanModel& model) {
    // Scans again and stores the answer, so a scheme added or removed since start-up is noticed
    // and a later ActivateKorvaneModeScheme uses the new text.
    model.korvaneModeText = FindKorvaneModeScheme(model);
    return !model.korvaneModeText.empty() && model.korvaneModeText != kNullGuidText ? 1 : 0;
}

int IsBalancedSchemeInstalled() { return FindWindowsScheme(kBalancedText) != kNullGuidText ? 1 : 0; }

void ActivateHighPerformanceScheme(const PowerPlanModel& model) { ActivateSchemeText(model.highPerformanceText); }
void ActivatePowerSaverScheme(const PowerPlanModel& model) { ActivateSchemeText(model.powerSaverText); }
void ActivateKorvaneModeScheme(const PowerPlanModel& model) { ActivateSchemeText(model.korvaneModeText); }
void ActivateBalancedScheme() { ActivateSchemeText(kBalancedText); }

}  // namespace ovelcmd
