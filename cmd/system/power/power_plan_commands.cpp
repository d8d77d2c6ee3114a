/*
 * Offers the power plan functions as commands. A constructor sets the description and declares the
 * results, and Run calls into the shared power plan model and stores the answers. The number given
 * to SetResult is the position of the matching AddResult call, so the two orders must agree. Some
 * status commands answer from texts found at start-up, others scan the installed schemes again.
 * The CO2 commands share a count that a timer keeps adding to.
 */
#include <ovelcmd/system/power_plan_commands.h>

#include <ovelcmd/system/eco_mode.h>
#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/engine/program_launch.h>
#include <ovelcmd/system/shiftora_mode.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>

#include <windows.h>

#include <powrprof.h>

#include <cwchar>

using namespace ovelcmd;

namespace {

constexpr wchar_t kCanSetText[] = L"Result : 1.Passible 0.Impassible";
constexpr wchar_t kCanSetOptimizedDesc[] = L"Check program can set Korvane Optimized or not";
constexpr DWORD kCo2TickMs = 60000;

PowerPlanModel& Model() { return ThePowerPlanModel(); }

// Both an empty text and kNullGuidText mean that no scheme was found, so either gives 0.
int IsKnownText(const std::wstring& text) { return !text.empty() && text != kNullGuidText ? 1 : 0; }

}  // namespace

CmdPowerPlan::OnHighPerfomance::OnHighPerfomance() { SetDesc(L"Set PowerScheme as High performance"); }
void CmdPowerPlan::OnHighPerfomance::Run() { ActivateHighPerformanceScheme(Model()); }

CmdPowerPlan::OnPowerSave::OnPowerSave() { SetDesc(L"Set PowerScheme as PowerSaver"); }
void CmdPowerPlan::OnPowerSave::Run() { ActivatePowerSaverScheme(Model()); }

CmdPowerPlan::OnKorvaneOptimalMode::OnKorvaneOptimalMode() { SetDesc(L"Set PowerScheme as Korvane Optimized"); }
void CmdPowerPlan::OnKorvaneOptimalMode::Run() { ActivateKorvaneModeScheme(Model()); }

CmdPowerPlan::OnBalanced::OnBalanced() { SetDesc(L"Set PowerScheme as Balanced"); }
void CmdPowerPlan::OnBalanced::Run() { ActivateBalancedScheme(); }

CmdPowerPlan::OnEcoMode::OnEcoMode() { SetDesc(L"Set PowerScheme as ECO Mode"); }
void CmdPowerPlan::OnEcoMode::Run() {
    // Version codes 9 and 8 pick the Windows 8 and Windows 7 way of setting Eco mode; on another
    // code nothing is changed and nothing is reported.
    if (OsVersionCode() == 9) EcoModeOnWin8(Model());
    else if (OsVersionCode() == 8) EcoModeOnWin7(Model());
}

CmdPowerPlan::OnEcoModeRestore::OnEcoModeRestore() {
    SetDesc(L"Restore PowerScheme to previous Setting(before Eco mode setting)");
}
void CmdPowerPlan::OnEcoModeRestore::Run() {
    // Has to branch on the same codes as OnEcoMode, so that a setting is undone by the counterpart
    // of what made it.
    if (OsVersionCode() == 9) EcoModeRestoreWin8(Model());
    else if (OsVersionCode() == 8) EcoModeRestoreWin7(Model());
}

CmdPowerPlan::OnDefaultSetting::OnDefaultSetting() { SetDesc(L"Set Default PowerScheme"); }
void CmdPowerPlan::OnDefaultSetting::Run() {
    ::PowerRestoreDefaultPowerSchemes();
    // Without an active scheme to read back there is nothing to re-apply.
    GUID active;
    // Setting the scheme active again makes Windows apply the values just restored to it.
    if (GetActiveScheme(active)) ::PowerSetActiveScheme(nullptr, &active);
}

CmdPowerPlan::GetPowerPlanStatus::GetPowerPlanStatus() {
    SetDesc(L"Get Current PowerScheme");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE,
              L"Result : 1.High Performance 2.Power Saver 3.Korvane Optimized 4.Eco Mode 5. balance mode");
}
void CmdPowerPlan::GetPowerPlanStatus::Run() { SetResult(0, GetActivePowerPlan(Model())); }

CmdPowerPlan::GetECOModeStatus::GetECOModeStatus() {
    SetDesc(L"Get Ecomode Status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1.Enable 0.Disable 2.Not Exist");
    AddResult("CURRENTMODE", OVELCMD_TYPE_VALUE, L"Result of CurrentMode");
    AddResult("HASSHIFTORA", OVELCMD_TYPE_VALUE, L"Result: 1. Has Shiftora installed 0. No Shiftora.");
}
void CmdPowerPlan::GetECOModeStatus::Run() {
    // 2 stays when Eco mode is not supported or the chassis is none of the three kinds tested
    // below. Notebooks and slates take the answer from the registry, desktops from the library.
    int status = 2;
    if (IsEcoModeSupported(Model()) == 1) {
        const int pcType = ChassisKind();
        if (pcType == kChassisNotebook || pcType == kChassisSlate) status = ReadEcoModeRegistry();
        else if (pcType == kChassisDesktop) status = GetEcoModeStatusFromLibrary();
    }
    SetResult(0, status);
    SetResult(1, ReadShiftoraCurrentMode());
    SetResult(2, IsShiftoraInstalled());
}

CmdPowerPlan::GetKorvaneOptimalMode::GetKorvaneOptimalMode() {
    SetDesc(L"Check program can set Korvane Optimized or not");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, kCanSetText);
}
void CmdPowerPlan::GetKorvaneOptimalMode::Run() { SetResult(0, IsKorvaneModeSchemeInstalled(Model())); }

CmdPowerPlan::SetEcoModeData::SetEcoModeData() {
    SetDesc(L"Set EcoMode data periodically. Please call this function only once.");
}
void CmdPowerPlan::SetEcoModeData::Run() {
    SetRunFlag(true);
    // bios is empty before InitPowerPlan and after the release step, so it is tested first. The
    // timer below starts even when the count was not reset.
    if (Model().bios && Model().bios->IsFunctionSupported(0x77) == 1) ResetEcoModeCo2(Model());
    StartTimer(kCo2TickMs);
}
void CmdPowerPlan::SetEcoModeData::OnTimer() { AccumulateEcoModeCo2(Model()); }

CmdPowerPlan::GetHighPerformStatus::GetHighPerformStatus() {
    SetDesc(kCanSetOptimizedDesc);
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, kCanSetText);
}
// Answers from the text found at start-up; unlike GetKorvaneOptimalMode it does not scan again.
void CmdPowerPlan::GetHighPerformStatus::Run() { SetResult(0, IsKnownText(Model().highPerformanceText)); }

CmdPowerPlan::GetPowSaverStatus::GetPowSaverStatus() {
    SetDesc(kCanSetOptimizedDesc);
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, kCanSetText);
}
void CmdPowerPlan::GetPowSaverStatus::Run() { SetResult(0, IsKnownText(Model().powerSaverText)); }

CmdPowerPlan::GeBalancedStatus::GeBalancedStatus() {
    SetDesc(L"Check program can set Balanced or not");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, kCanSetText);
}
void CmdPowerPlan::GeBalancedStatus::Run() { SetResult(0, IsBalancedSchemeInstalled()); }

CmdPowerPlan::OnEcoModeForWin8::OnEcoModeForWin8() { SetDesc(L"Ovel Setting 2.0 ECO Mode On."); }
// Goes straight to the Windows 8 path without looking at the version code, unlike OnEcoMode.
void CmdPowerPlan::OnEcoModeForWin8::Run() { EcoModeOnWin8(Model()); }

CmdPowerPlan::OnEcoModeRestoreForWin8::OnEcoModeRestoreForWin8() {
    SetDesc(L"For Ovel Settings 2.0: Restore PowerScheme to previous Setting(before Eco mode setting)");
}
void CmdPowerPlan::OnEcoModeRestoreForWin8::Run() { EcoModeRestoreWin8(Model()); }

CmdPowerPlan::GetCurrentPowerCO2ConsumeValue::GetCurrentPowerCO2ConsumeValue() {
    SetDesc(L"Get current CO2 and Power consuming value from PowerMeter.");
    AddResult("EMITCO2VALUE", OVELCMD_TYPE_VALUE, L"Result : the value of the current CO2 emmiting.");
    AddResult("POWERVALUE", OVELCMD_TYPE_VALUE, L"Result : the value of current power consuming.");
}
void CmdPowerPlan::GetCurrentPowerCO2ConsumeValue::Run() {
    // Runs the same step as the timer before reading, so the figures below do not wait for the
    // next tick.
    AccumulateEcoModeCo2(Model());
    const std::wstring stored =
        ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kEcoModeKey, L"EcoMode_CO2_Integer", kUserValueNumber);
    // The stored figure is text: wcstol reads it as a decimal number, and an empty text gives 0.
    SetResult(0, stored.empty() ? 0 : static_cast<int>(std::wcstol(stored.c_str(), nullptr, 10)));
    const double pending = Model().co2PendingGrams;
    // Converting a double outside the int range is undefined, so such a value becomes 0, as does
    // NaN, which fails both comparisons. A value in range is cut, not rounded: 12.9 gives 12.
    SetResult(1, pending >= 0.0 && pending < 2147483647.0 ? static_cast<int>(pending) : 0);
}
