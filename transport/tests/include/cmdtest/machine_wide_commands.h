// The commands that change the machine for every user and that only the
// administrator's pages, elevated tools and the installer push: the server
// refuses them to a peer that is no administrator. The gate tests try each,
// apart from the server's own table of rules.
#pragma once

namespace cmdtest {

inline constexpr const wchar_t* kMachineWideCommands[] = {
    L"CmdDeployment::CmdInstallationTask",
    L"CmdDeployment::CmdInstallationTaskForWin8",
    L"CmdDeployment::CmdUninstallTask",
    L"CmdDeployment::CmdUninstallTaskForWin8",
    L"CmdDeployment::CmdCopyHiberOffCredProviderDll",
    L"CmdSpeedBoot::SetItemCheckStatus",
    L"CmdSpeedBoot::SetDelayExecutionStatus",
    L"CmdSpeedBoot::ConfigureSpeedBoot",
    L"CmdSpeedBoot::SimpleBootOptimize",
    L"CmdSpeedBoot::UninstallSpeedBoot",
    L"CmdFastBoot::OnEnable",
    L"CmdFastBoot::OnDisable",
    L"CmdFastBoot::OnSetDefault",
    L"CmdFastBoot::OnSetFastBiosMode",
    L"CmdFastBoot::OnSetFastWinAniMode",
    L"CmdFastOn::SetFastOnMode",
    L"CmdFastOn::SetHiberOffStatus",
    L"CmdFastStart::OnEnable",
    L"CmdFastStart::OnDisable",
    L"CmdFastStart::SetFastStartTirnCall",
    L"CmdFFSR::OnEnable",
    L"CmdFFSR::OnDisable",
    L"CmdSettingsHub::DestroyOvelSettingsCmdServer",
    L"CmdSystemEventHander::SystemReboot",
    L"CmdBatteryMgr::OnInstall",
    L"CmdBatteryMgr::OnUnInstall",
    L"CmdBatteryMgr::OnEnableWOL",
    L"CmdBatteryMgr::OnDisableWOL",
};

}  // namespace cmdtest
