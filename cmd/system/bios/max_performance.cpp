/*
 * Switches the maximum-performance mode and keeps the user's choice in the registry.
 * InitMaxPerformance makes the mode available when the chassis is kChassisSlate and the BIOS
 * accessor loads; until then the status word is 2. Switching passes one gate, which refuses it
 * while eco or silent mode stands in the way. Saved choice and applied state are separate:
 * OnEnable and OnDisable change the applied state alone, and do so when the saved choice is 1.
 */
#include <ovelcmd/system/max_performance.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/system/eco_mode.h>
#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/engine/power_status.h>
#include <ovelcmd/system/silent_mode.h>

#include <hwfeat/HwFeat.h>

#include <ovel/registry.h>
#include <ovel/trace.h>

#include <cwchar>
#include <new>

namespace ovelcmd {

namespace {

constexpr wchar_t kValue[] = L"MaxPerformance";

TirnInterface* g_accessor = nullptr;

// A failed read and an unknown line status both count as not on mains.
bool OnMains() {
    SYSTEM_POWER_STATUS status = {};
    return QuerySystemPowerStatus(status) && status.ACLineStatus == 1;
}

void Switch(int value, const wchar_t* blocked) {
    if (!MaxPerformanceGateOpen()) {
        ::OutputDebugStringW(blocked);
        return;
    }
    SetMaxPerformanceStatus(value);
    ::OutputDebugStringW(value ? L"[Settings] Set MaxPerformanceStatus Enable"
                               : L"[Settings] Set MaxPerformanceStatus Disable");
}

// The saved choice is on and the mode is available.
bool ChoiceOn() { return MaxPerformanceStatus().load() != 2 && ReadMaxPerformance() == 1; }

}  // namespace

std::atomic<int>& MaxPerformanceStatus() noexcept {
    static std::atomic<int> status{2};
    return status;
}

TirnInterface* MaxPerformanceTirnInterface() noexcept { return g_accessor; }

void InitMaxPerformance() noexcept {
    AddReleaseStep(&ReleaseMaxPerformance);
    InitMaxPerformance(g_accessor);
}

// The status becomes 0 here only once the accessor is loaded, so a failed allocation or load
// leaves it as it was. An accessor that already exists is reused.
void InitMaxPerformance(TirnInterface*& accessor) noexcept {
    try {
        if (ChassisKind() == kChassisSlate) {
            if (!accessor) accessor = new (std::nothrow) TirnInterface;
            if (accessor) accessor->Load();
            if (accessor && accessor->IsLoaded()) MaxPerformanceStatus() = 0;
        } else {
            MaxPerformanceStatus() = 2;
        }
    } catch (...) {
        // Caught here because an exception leaving a noexcept function would end the process.
        ovel::Trace(L"InitMaxPerformance: failed (exception)\n");
    }
    WriteCompletionLine(L"MaxPerformance");
}

int ReadMaxPerformance() noexcept {
    return _wtoi(ReadUserRegistryValue(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, kValue, kUserValueNumber).c_str());
}

// Eco state 0 or 2 together with silent state 0 opens the gate; eco 1 closes it, and so does an
// exception. GetSilentModeSupport reads its state anew, so the answer does not rest on an old
// word.
bool MaxPerformanceGateOpen() noexcept {
    try {
        const int eco = GetEcoModeState(ThePowerPlanModel());
        const int silent = GetSilentModeSupport();
        return (eco == 0 || eco == 2) && silent == 0;
    } catch (...) {
        ovel::Trace(L"MaxPerformanceGateOpen: failed (exception)\n");
        return false;
    }
}

void EnableMaxPerformance() noexcept { Switch(1, L"[Settings] Eco Mode or Silent Mode On"); }

void DisableMaxPerformance() noexcept { Switch(0, L"[Settings] Eco Mode or Silent Mode Onf"); }

// Switching on needs mains power; switching off is let through on battery too. Both still have to
// pass the gate.
void ApplyMaxPerformanceOnPower(int value) noexcept {
    if (value != 0 && !OnMains()) return;
    Switch(value, L"[Settings] Eco Mode or Silent Mode COnf");
}

// Saved before it is applied: on battery a 1 is stored without being switched on, and a later
// OnEnable can still act on it because ChoiceOn reads the stored value.
void SaveMaxPerformance(int value) noexcept {
    MaxPerformanceStatus() = value;
    WriteUserRegistryValue(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, kValue, kUserValueNumber, std::to_wstring(value),
                           sizeof(DWORD));
    ApplyMaxPerformanceOnPower(value);
}

int IsMaxPerformanceMenuSupported() noexcept {
    return MaxPerformanceStatus().load() != 2 && ReadMaxPerformance() != 2 ? 1 : 0;
}

// The null makes a second call harmless and lets InitMaxPerformance build a new accessor.
void ReleaseMaxPerformance() noexcept {
    delete g_accessor;
    g_accessor = nullptr;
}

}  // namespace ovelcmd

using namespace ovelcmd;

CmdMaxPerformance::OnEnable::OnEnable() { SetDesc(L"Enable MaxPerformance mode"); }
void CmdMaxPerformance::OnEnable::Run() {
    if (ChoiceOn()) EnableMaxPerformance();
}

CmdMaxPerformance::OnDisable::OnDisable() { SetDesc(L"Disable MaxPerformance mode"); }
// The stored choice stays 1, so a later OnEnable can switch the mode on again.
void CmdMaxPerformance::OnDisable::Run() {
    if (ChoiceOn()) DisableMaxPerformance();
}

CmdMaxPerformance::GetStatus::GetStatus() {
    SetDesc(L"Get MaxPerformancestatus");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Enable 0. Disable 2. Not Exist");
}
void CmdMaxPerformance::GetStatus::Run() {
    SetResult(0, MaxPerformanceStatus().load() == 2 ? 2 : ReadMaxPerformance());
}

CmdMaxPerformance::SaveAndCallMaxPerformanceMode::SaveAndCallMaxPerformanceMode() {
    SetDesc(L"Save current Max performance mode");
    AddParam("Value", OVELCMD_TYPE_VALUE, L"1. On,  0. Off");
}
void CmdMaxPerformance::SaveAndCallMaxPerformanceMode::Run() {
    int value = 0;
    GetParam(0, value);
    SaveMaxPerformance(value);
}
