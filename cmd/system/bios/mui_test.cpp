/*
 * Keeps one process-wide on/off flag, set at load by the presence of a text file, which commands
 * can then switch and report.
 */
#include <ovelcmd/system/mui_test.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/program_launch.h>

namespace ovelcmd {

// The function-local static is built on first use, so the load-time call below finds it ready.
std::atomic<int>& MuiTestMode() noexcept {
    static std::atomic<int> mode{0};
    return mode;
}

void InitMuiTest() noexcept { MuiTestMode() = FileExists(L"C:\\SettingsMuiTest.txt") ? 1 : 0; }

namespace {
// Its initialiser runs InitMuiTest when the module loads; the comma expression supplies the value.
[[maybe_unused]] const bool g_mui_test_at_load = (InitMuiTest(), true);
}  // namespace

}  // namespace ovelcmd

CmdMuiTest::OnEnable::OnEnable() { SetDesc(L"Enable MuiTestMode funciton."); }
void CmdMuiTest::OnEnable::Run() { ovelcmd::MuiTestMode() = 1; }

CmdMuiTest::OnDisable::OnDisable() { SetDesc(L"Disable MuiTestMode funciton."); }
void CmdMuiTest::OnDisable::Run() { ovelcmd::MuiTestMode() = 0; }

CmdMuiTest::GetStatus::GetStatus() {
    SetDesc(L"Get the current MuiTestMode on/off status.");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result value : 1. Enable 0. Disable");
}
void CmdMuiTest::GetStatus::Run() { SetResult(0, ovelcmd::MuiTestMode().load()); }
