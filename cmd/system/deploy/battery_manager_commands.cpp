/*
 * Installs the battery manager as one ordered sequence and exposes that, with removal, the
 * installed check and wake on LAN, as commands. Each command declares its result in the
 * constructor and fills slot 0 in Run, passing on the shared model from TheBatteryManagerModel.
 * The installation steps work on that one model and use its scheme ids and GUIDs, so their order
 * matters. A 0 from the installation also covers a machine where the schemes are already
 * registered.
 */
#include <ovelcmd/system/battery_manager_commands.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/engine/environment.h>

#include <ovel/trace.h>

#include <windows.h>
#include <powrprof.h>

namespace ovelcmd {

namespace {

// Gives the failed steps one exit: the text goes to the debugger, and the 0 returned becomes the
// result of the installation.
int Fail(const wchar_t* line) {
    ::OutputDebugStringW(line);
    return 0;
}

}  // namespace

int InstallBatteryManager(BatteryManagerModel& model) noexcept {
    try {
        // On version code 9 only the main scheme is recorded and renamed; the eco scheme steps
        // further down are skipped.
        const bool windows8 = OsVersionCode() == 9;
        if (windows8) SetPowerSchemeGuidValues();
        // A connected-standby machine keeps only the Windows schemes.
        if (IsConnectedStandby()) {
            ::PowerReplaceDefaultPowerSchemes();
            return 1;
        }
        // A nonzero read means that the schemes are already there, so a second run stops here with
        // 0 and imports nothing.
        if (ReadBatteryManagerSchemeIds(model)) return Fail(L"CheckBatteryMgrInstalled");
        if (!SetModuleDirectoryCurrent(model)) return Fail(L"!InitOBM");
        if (!ImportBatteryManagerSchemes(model)) return Fail(L"!ImportPowerScheme");
        // Has to follow the import, because Windows can only activate a scheme that it already
        // knows.
        if (::PowerSetActiveScheme(nullptr, &model.mainSchemeGuid) != ERROR_SUCCESS) {
            ::OutputDebugStringW(L"Call Install PowerSetActiveScheme Error");
            return Fail(L"!KorvanePowerSetActiveScheme");
        }
        if (!SetBatteryManagerSchemeValues(model, 1)) return Fail(L"!ChangePowerSchemeValue");
        if (!WriteBatteryManagerInstalled(L"KorvaneMode", model.mainSchemeId)) return Fail(L"!CreateBatteryMgrToReg");
        if (!windows8 && !WriteBatteryManagerInstalled(L"KorvaneEcoMode", model.ecoSchemeId)) return Fail(L"");
        if (!model.mainSchemeId.empty()) RenameBatteryManagerSchemes(model, model.mainSchemeId, 1);
        if (!windows8 && !model.ecoSchemeId.empty()) RenameBatteryManagerSchemes(model, model.ecoSchemeId, 0);
        if (::PowerReplaceDefaultPowerSchemes() != ERROR_SUCCESS) return Fail(L"!ReplaceDefaultSchemetoOBM");
        return 1;
    } catch (...) {
        ovel::Trace(L"InstallBatteryManager: failed (exception)\n");
        return 0;
    }
}

int InstallBatteryManager() noexcept { return InstallBatteryManager(TheBatteryManagerModel()); }

}  // namespace ovelcmd

using ovelcmd::TheBatteryManagerModel;

CmdBatteryMgr::OnInstall::OnInstall() {
    SetDesc(L"install BatteryMgr.");
    AddResult("RESULT", OVELCMD_TYPE_VALUE, L"fail : 0 , success : 1");
}

void CmdBatteryMgr::OnInstall::Run() { SetResult(0, ovelcmd::InstallBatteryManager(TheBatteryManagerModel())); }

CmdBatteryMgr::OnUnInstall::OnUnInstall() {
    SetDesc(L"remove BatteryMgr.");
    AddResult("RESULT", OVELCMD_TYPE_VALUE, L"fail: 0, success: 1");
}

void CmdBatteryMgr::OnUnInstall::Run() { SetResult(0, ovelcmd::UninstallBatteryManager(TheBatteryManagerModel())); }

CmdBatteryMgr::CheckOBMInstalled::CheckOBMInstalled() {
    SetDesc(L"get the BatteryMgr install status.");
    AddResult("RESULT", OVELCMD_TYPE_VALUE, L"Not exist: 0, Exist : 1");
}

void CmdBatteryMgr::CheckOBMInstalled::Run() {
    // The same read guards InstallBatteryManager: where it gives nonzero here, an installation
    // would stop with 0, except on a connected-standby machine, which returns 1 before that check.
    SetResult(0, ovelcmd::ReadBatteryManagerSchemeIds(TheBatteryManagerModel()));
}

CmdBatteryMgr::OnEnableWOL::OnEnableWOL() {
    SetDesc(L"Enable BatteryMgr WOL configuration(on OOBE)");
    AddResult("RESULT", OVELCMD_TYPE_VALUE, L"Not exist :0 , Exist : 1");
}

void CmdBatteryMgr::OnEnableWOL::Run() { SetResult(0, ovelcmd::SetLanDeviceWake(TheBatteryManagerModel(), 1)); }

CmdBatteryMgr::OnDisableWOL::OnDisableWOL() {
    SetDesc(L"Disable BatteryMgr WOL");
    AddResult("RESULT", OVELCMD_TYPE_VALUE, L"Not Exist :0 , Exist : 1");
}

void CmdBatteryMgr::OnDisableWOL::Run() { SetResult(0, ovelcmd::SetLanDeviceWake(TheBatteryManagerModel(), 0)); }
