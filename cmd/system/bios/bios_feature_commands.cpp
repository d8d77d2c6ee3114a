/*
 * Connects the engine's commands to the firmware-backed power features: battery life extender,
 * fast start, chargeable USB, FFSR and iSCT. Constructors register a description and, for queries,
 * a result slot; Run does the work and fills the slot. The features share a convention for status
 * values, 1 for on, 0 for off and 2 for not available, and several keep the last known value in an
 * atomic that the enable, disable and query commands share.
 */
#include <ovelcmd/system/bios_feature_commands.h>

#include <ovelcmd/system/battery_manager.h>
#include <ovelcmd/system/fast_start.h>
#include <ovelcmd/system/ffsr.h>
#include <ovelcmd/system/isct.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>

#include <hwfeat/HwFeat.h>

namespace ovelcmd {

namespace {
// Reads as "not available" until InitChargeableUsb or a status query has asked the hardware.
std::atomic<int> g_chargeable_usb_status{2};
}  // namespace

std::atomic<int>& ChargeableUsbStatus() noexcept { return g_chargeable_usb_status; }

// The library getter reports failure by returning 0, which is turned into status 2 here. The
// completion line is written in either case.
void InitChargeableUsb() noexcept {
    int status = g_chargeable_usb_status.load();
    if (GetChargeableUSBEnableStatus(&status) == 0) status = 2;
    g_chargeable_usb_status = status;
    WriteCompletionLine(L"ChargeableUSB");
}

}  // namespace ovelcmd

using namespace ovelcmd;

namespace {

// A getter of the hardware feature library into a status value: 2 when it fails.
template <typename Getter>
int Refresh(std::atomic<int>& status, Getter getter) {
    // The getter works on a local copy, so other threads see either the old status or the final
    // one, not a half-done query. Starting from the current value means that a getter which
    // succeeds without writing leaves the status as it was.
    int value = status.load();
    if (getter(&value) == 0) value = 2;
    status = value;
    return value;
}

}  // namespace

// ---- Battery life extender ------------------------------------------------------

CmdBatteryLifeExtend::OnEnable::OnEnable() { SetDesc(L"Enable Battery Life Extend."); }

// The cached status follows the hardware: it changes only if the setter returns 1, otherwise the
// earlier value stays.
void CmdBatteryLifeExtend::OnEnable::Run() {
    if (SetBatteryLifeExtenderEnable(1) == 1) BatteryLifeExtenderStatus() = 1;
}

CmdBatteryLifeExtend::OnDisable::OnDisable() { SetDesc(L"Disable Battery Life Extend"); }

void CmdBatteryLifeExtend::OnDisable::Run() {
    if (SetBatteryLifeExtenderEnable(0) == 1) BatteryLifeExtenderStatus() = 0;
}

CmdBatteryLifeExtend::GetStatus::GetStatus() {
    SetDesc(L"Get status of Battery Life Extend");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"result : 1. enable 0. disable 2. not support");
}

void CmdBatteryLifeExtend::GetStatus::Run() {
    SetResult(0, Refresh(BatteryLifeExtenderStatus(), GetBatteryLifeExtenderEnableStatus));
}

CmdBatteryLifeExtend::SetCountFile::SetCountFile() {
    SetDesc(L"Read and set Boot count / TIRN status of Battery Life Extend");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1. enable 0. disable 2. not support");
}

// Acts only if the counter reads as -1; with any other value there is nothing to do. Because state
// starts at 0, a getter that leaves it unwritten leads to the same disable call as a feature that
// is off.
void CmdBatteryLifeExtend::SetCountFile::Run() {
    if (ReadBatteryLifeExtenderCounter() != -1) return;
    int state = 0;
    GetBatteryLifeExtenderEnableStatus(&state);
    if (state == 0) SetBatteryLifeExtenderEnable(0);
}

// ---- Fast start -----------------------------------------------------------------

CmdFastStart::OnEnable::OnEnable() { SetDesc(L"Enable Fast Start"); }

void CmdFastStart::OnEnable::Run() { EnableFastStart(EngineFastStartModel()); }

CmdFastStart::OnDisable::OnDisable() { SetDesc(L"Disable Fast Start"); }

void CmdFastStart::OnDisable::Run() {
    // Status 2 is kept, so that switching off does not turn "not supported" into "disabled".
    if (FastStartStatus().load() != 2) FastStartStatus() = 0;
    FastStartModel& model = EngineFastStartModel();
    // The two routes differ: the desktop one also puts back the power-button settings saved when
    // fast start was enabled, so the chassis test here must agree with the one in EnableFastStart.
    if (ChassisKind() == kChassisDesktop) DisableFastStartDesktop(model);
    else DisableFastStartNonDesktop(model);
}

CmdFastStart::GetStatus::GetStatus() {
    SetDesc(L"Get status of Fast Start");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Enable 0. Disable 2. Not Support");
}

void CmdFastStart::GetStatus::Run() { SetResult(0, Refresh(FastStartStatus(), GetFastStartEnableStatus)); }

CmdFastStart::SetFastStartTirnCall::SetFastStartTirnCall() { SetDesc(L"Get status of Fast Start"); }

// Sends the enable call alone: power schemes, stored mode and cached status are not touched.
// Skipped while the status is 2.
void CmdFastStart::SetFastStartTirnCall::Run() {
    if (FastStartStatus().load() != 2) SetFastStartEnable(1);
}

// ---- Chargeable USB -------------------------------------------------------------

CmdChargeableUSB::OnEnable::OnEnable() { SetDesc(L"Enable chargeable USB"); }

void CmdChargeableUSB::OnEnable::Run() {
    SetChargeableUSBEnable(1);
    ChargeableUsbStatus() = 1;
}

CmdChargeableUSB::OnDisable::OnDisable() { SetDesc(L"Disable chargeable USB"); }

void CmdChargeableUSB::OnDisable::Run() {
    SetChargeableUSBEnable(0);
    ChargeableUsbStatus() = 0;
}

CmdChargeableUSB::GetStatus::GetStatus() {
    SetDesc(L"Get chargeable USB status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Enable 0. Disable 2. Not Exist");
}

void CmdChargeableUSB::GetStatus::Run() {
    SetResult(0, Refresh(ChargeableUsbStatus(), GetChargeableUSBEnableStatus));
}

// ---- FFSR -------------------------------------------------------------------------

CmdFFSR::OnEnable::OnEnable() { SetDesc(L"Enable FFSR"); }

void CmdFFSR::OnEnable::Run() { EnableFfsr(); }

CmdFFSR::OnDisable::OnDisable() { SetDesc(L"Disable FFSR"); }

void CmdFFSR::OnDisable::Run() { DisableFfsr(FfsrTirnInterface()); }

CmdFFSR::GetStatus::GetStatus() {
    SetDesc(L"Get status of FFSR");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Enable 0. Disable 2. Not support");
}

void CmdFFSR::GetStatus::Run() { SetResult(0, GetFfsrStatus(FfsrTirnInterface())); }

// ---- iSCT -------------------------------------------------------------------------

CmdISCT::OnEnable::OnEnable() { SetDesc(L"Enable iSCT funciton."); }

void CmdISCT::OnEnable::Run() {
    // Here any nonzero return counts as success, unlike the battery life extender, whose setter
    // must return exactly 1.
    if (SetIsctEnable(IsctTirnInterface(), 1) != 0) IsctStatus() = 1;
}

CmdISCT::OnDisable::OnDisable() { SetDesc(L"Disable iSCT funciton."); }

void CmdISCT::OnDisable::Run() {
    if (SetIsctEnable(IsctTirnInterface(), 0) != 0) IsctStatus() = 0;
}

CmdISCT::GetStatus::GetStatus() {
    SetDesc(L"Get the current iSCT on/off status.");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result value : 1. Enable 0. Disable 2. Device not exist");
}

// Installation is checked first; without it the status becomes 2 and the interface is not asked at
// all.
void CmdISCT::GetStatus::Run() {
    if (IsIsctInstalled() == 0) {
        IsctStatus() = 2;
        SetResult(0, 2);
        return;
    }
    // The answer is taken from the shared IsctStatus after this call, not from a return value, so
    // the order of the two lines matters.
    GetIsctStatus(IsctTirnInterface());
    SetResult(0, IsctStatus().load());
}
