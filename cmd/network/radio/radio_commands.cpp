/*
 * Binds the Bluetooth, 3G and airplane commands to the radio functions. Each constructor describes
 * its command and declares its result or parameter, and Run makes a single call, placing what a
 * status call returns in result 0. No state is kept here: caches, saved choices and the monitor
 * belong to the functions called.
 */
#include <ovelcmd/network/radio_commands.h>

#include <ovelcmd/network/radio.h>

#include <ovelcmd/engine/params.h>
#include <ovelcmd/ovelcmd.h>

using namespace ovelcmd;

namespace {

// Shared by the three GetStatus commands, whose functions all use the 0, 1, 2 scale.
constexpr wchar_t kStatusText[] = L"Status 0.Disable 1.Enable 2.Not exist";

}  // namespace

// ---- CmdBluetooth ----

CmdBluetooth::GetStatus::GetStatus() {
    SetDesc(L"Get status of Bluetooth.");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, kStatusText);
}
// Reads the radio afresh instead of returning the cached value alone.
void CmdBluetooth::GetStatus::Run() { SetResult(0, RefreshBluetoothState()); }

CmdBluetooth::OnEnable::OnEnable() { SetDesc(L"Enable Bluetooth"); }
void CmdBluetooth::OnEnable::Run() { SwitchBluetooth(1); }

CmdBluetooth::OnDisable::OnDisable() { SetDesc(L"Disable Bluetooth"); }
void CmdBluetooth::OnDisable::Run() { SwitchBluetooth(0); }

CmdBluetooth::GetCheckStatusKeepBT::GetCheckStatusKeepBT() {
    SetDesc(L"Get whether BT maitain status checkbox is checked");
    AddResult("GetCheckStatusKeepBT", OVELCMD_TYPE_VALUE, L"Value: 0. Unchecked 1. Checked.");
}
void CmdBluetooth::GetCheckStatusKeepBT::Run() { SetResult(0, ReadBTKeepStatus()); }

CmdBluetooth::SetCheckStatusKeepBT::SetCheckStatusKeepBT() {
    SetDesc(L"Set checkbox status to maintain BT status.");
    AddParam("CHECKSTATUS", OVELCMD_TYPE_VALUE, L"1. Checked 0. Unchecked.");
}
// Index 0 is the CHECKSTATUS parameter declared above. The value is kept for
// RestoreBluetoothState, which acts only on 1; storing it switches no radio.
void CmdBluetooth::SetCheckStatusKeepBT::Run() { WriteBTKeepStatus(RequiredParam(*this, 0)); }

// ---- CmdModem3G ----

CmdModem3G::GetStatus::GetStatus() {
    SetDesc(L"Get 3G Modem Status(WWAN)");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, kStatusText);
}
void CmdModem3G::GetStatus::Run() { SetResult(0, GetModem3GStatus()); }

CmdModem3G::OnEnable::OnEnable() { SetDesc(L"Enable 3G Modem (WWAN)"); }
void CmdModem3G::OnEnable::Run() { SwitchModem3G(1); }

CmdModem3G::OnDisable::OnDisable() { SetDesc(L"Disable 3G Modem(WWAN)"); }
void CmdModem3G::OnDisable::Run() { SwitchModem3G(0); }

CmdModem3G::GetCheckStatusKeep3G::GetCheckStatusKeep3G() {
    SetDesc(L"Get whether 3G maitain status checkbox is checked");
    AddResult("GetCheckStatusKeep3G", OVELCMD_TYPE_VALUE, L"Value: 0. Unchecked 1. Checked.");
}
void CmdModem3G::GetCheckStatusKeep3G::Run() { SetResult(0, Read3GKeepStatus()); }

CmdModem3G::SetCheckStatusKeep3G::SetCheckStatusKeep3G() {
    SetDesc(L"Set checkbox status to maintain 3G status.");
    AddParam("CHECKSTATUS", OVELCMD_TYPE_VALUE, L"1. Checked 0. Unchecked.");
}
// Kept in the same way for RestoreModem3GState.
void CmdModem3G::SetCheckStatusKeep3G::Run() { Write3GKeepStatus(RequiredParam(*this, 0)); }

// ---- CmdAirplane ----

CmdAirplane::GetStatus::GetStatus() {
    SetDesc(L"Get status of Airplane mode.");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, kStatusText);
}
// Here 1 means airplane mode is on, the reverse of a radio's own state: one radio that is on gives
// 0, and 2 needs all three to be absent.
void CmdAirplane::GetStatus::Run() { SetResult(0, GetAirplaneStatus()); }

CmdAirplane::OnEnable::OnEnable() { SetDesc(L"Enable Airplane mode"); }
void CmdAirplane::OnEnable::Run() { EnterAirplaneMode(); }

CmdAirplane::OnDisable::OnDisable() { SetDesc(L"Disable Airplane mode"); }
// Brings back only the radios recorded as on, not every radio present.
void CmdAirplane::OnDisable::Run() { LeaveAirplaneMode(); }

CmdAirplane::AirplaneMonitorStart::AirplaneMonitorStart() { SetDesc(L"Start Airplane mode monitoring."); }
// Returns once the thread is started; a failed start throws out of Run.
void CmdAirplane::AirplaneMonitorStart::Run() { StartAirplaneMonitor(); }

CmdAirplane::AirplaneMonitorStop::AirplaneMonitorStop() { SetDesc(L"Stop Airplane mode monitoring."); }
// Returns only after the watch thread has ended.
void CmdAirplane::AirplaneMonitorStop::Run() { StopAirplaneMonitor(); }
