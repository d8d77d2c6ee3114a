// Who may push each command of the catalogue through the server: every
// command's name with its rule. The server's gate is this table; a name it
// does not hold is refused to a user who is no administrator. The gate tests
// hold it to the engine's catalogue, and the soak pushes each command that
// needs an administrator, and each that changes the shared machine from a
// session away from the console, as a user who is none.
//
// An administrator pushes them all. A client of the served user who is no
// administrator pushes the commands that read, that act for that user alone
// (the user's hive: wallpaper, screen saver, DPI, touch screen gate, movie
// colour switch; the suite's windows and programs in the served session; the
// engine's own watches, timers and meter readings), but not:
// - those that switch the elevation gate off or move it (the engine-wide UAC
//   flag, the shield marks) or write the machine's UAC policy;
// - the program permission level above the user level (the shield icon reads
//   it); the user level may still be declared by anyone, as lowering one's
//   own level gives nothing;
// - the machine-wide commands that only the administrator's pages, elevated
//   tools and the installer push: the installation and removal tasks, the
//   battery manager's installation, removal and wake-on-LAN switch (which
//   replace the machine's default power schemes, delete its key and run
//   powercfg), the boot items and their optimisation, fast boot, the power
//   button's fast-on, fast start, FFSR, the server's end and the restart;
// - the hotspot's key, name, store and switch: on a notebook its page is the
//   administrator's, and the Windows 8 window shows it only at the
//   administrator's permission level; the Windows 7 window's desktop page is
//   every user's, so there the served session's user may, while that session
//   is the one at the console;
// - the setters that change the machine every session shares, while the
//   served session is not the one at the console or not connected there (a
//   user switched away, or a remote session): the BIOS switches and the
//   hardware behind them (camera and microphone, radios and airplane mode,
//   their kept states, the panel's backlight, brightness, light sensor and
//   colour, silent mode, turbo, game and maximum performance, USB charging,
//   battery life extender, keyboard backlight, touchpad, pointing stick,
//   touch controller, 3D), the disc's eject and speed, the volume, mute LED
//   and audio effect, the dock sound, the disk cache, the active power scheme
//   and its values, the Wi-Fi connection and profiles, the wired address,
//   DNS and profiles, the display mode, the pages' Default buttons and the
//   start-up, resume and end-of-session sequences. The user at the console
//   pushes them as before.
#pragma once

#include <cstddef>
#include <cwchar>

namespace cmdserver {

enum class PushRule {
    Anyone,
    Administrator,
    // Parameter 0 at the user level for anyone, any other value for an
    // administrator.
    RaiseNeedsAdministrator,
    // An administrator, or the served session's user on a desktop (PCTYPE 3) of the
    // Windows 7 window (the engine's Windows version 8) while the served
    // session is the one at the console.
    AdministratorOrDesktopConsoleUser,
    // Anyone while the served session is the one at the console and
    // connected there; an administrator otherwise.
    SharedMachine,
};

struct CommandRule {
    const wchar_t* name;
    PushRule rule;
};

namespace rules {
constexpr PushRule kAnyone = PushRule::Anyone;
constexpr PushRule kAdministrator = PushRule::Administrator;
constexpr PushRule kRaise = PushRule::RaiseNeedsAdministrator;
constexpr PushRule kHotspot = PushRule::AdministratorOrDesktopConsoleUser;
constexpr PushRule kShared = PushRule::SharedMachine;

// By family, in the catalogue's order of first registration.
inline constexpr CommandRule kCommandRules[] = {
    {L"MovieColorEnhancer::CmdSetColorMode", kShared}, {L"MovieColorEnhancer::CmdStart", kAnyone},
    {L"MovieColorEnhancer::CmdStop", kAnyone}, {L"MovieColorEnhancer::CmdIsRunning", kAnyone},
    {L"MovieColorEnhancer::CmdSetOn", kAnyone}, {L"MovieColorEnhancer::CmdSetOff", kAnyone},
    {L"MovieColorEnhancer::CmdIsOn", kAnyone}, {L"MovieColorEnhancer::CmdApplyEffect", kShared},
    {L"MovieColorEnhancer::CmdRestoreEffect", kShared}, {L"MovieColorEnhancer::CmdEffectorObserver", kAnyone},
    {L"CmdDisplaySetting::GetConnectMonitorCount", kAnyone},
    {L"CmdDisplaySetting::GetAllDeviceMonitorCount", kAnyone},
    {L"CmdDisplaySetting::GetDisplaySettingsHubUI", kAnyone}, {L"CmdDisplaySetting::GetDisplayMode", kAnyone},
    {L"CmdDisplaySetting::GetInstalledDisplay", kAnyone}, {L"CmdDisplaySetting::RunDisplaySettingDetail", kAnyone},
    {L"CmdDisplaySetting::SetDisplayMode", kShared},
    {L"CmdDisplayControl::CmdGetIsTopologyExternal", kAnyone}, {L"CmdDisplayControl::CmdResetDisplay", kShared},
    {L"CmdDisplayControl::GetConnectedDisplayMode", kAnyone},
    {L"CmdDisplayControl::ChangeDisplayConfiguration", kShared},
    {L"CmdDisplayControl::ChangeMultiDisplayConfiguration", kShared},
    {L"CmdDisplayControl::ChangeDisplayConfigurationByMessage", kShared},
    {L"CmdDisplayControl::GetDisplayDPI", kAnyone}, {L"CmdDisplayControl::SetDisplayDPI", kAnyone},
    {L"CmdDisplayControl::IsHighDPISupport", kAnyone},
    {L"CmdTurboMode::CmdGetTurboModeStatus", kAnyone}, {L"CmdTurboMode::CmdSetTurboModeStatus", kShared},
    {L"CmdVardexDisplay::GetStatus", kAnyone},
    {L"CmdSoundControl::CmdGetMuteStatus", kAnyone}, {L"CmdSoundControl::CmdSetAudioNotification", kAnyone},
    {L"CmdSoundControl::CmdSetMuteLED", kShared}, {L"CmdSoundControl::CmdOnVolumeChangeMutLED", kShared},
    {L"CmdSoundControl::CmdSetVolumeDOWN", kShared}, {L"CmdSoundControl::CmdSetVolumeUP", kShared},
    {L"CmdSoundControl::CmdGetEvent", kAnyone}, {L"CmdSoundControl::CmdGetVolumeLevel", kAnyone},
    {L"CmdSoundControl::CmdVolumeBannerNotification", kAnyone},
    {L"CmdDockSound::OnEnable", kShared}, {L"CmdDockSound::OnDisable", kShared},
    {L"CmdDockSound::GetStatus", kAnyone}, {L"CmdDockSound::OnBooting", kAnyone},
    {L"CmdDockSound::GetDockConnectedStatus", kAnyone}, {L"CmdDockSound::GetRegDockStatus", kAnyone},
    {L"CmdMobileAP::GetStatus", kAnyone}, {L"CmdMobileAP::GetMobileAPName", kAnyone},
    {L"CmdMobileAP::GetMobileAPKey", kHotspot}, {L"CmdMobileAP::SetRegMobileAPSetting", kHotspot},
    {L"CmdMobileAP::OnEnable", kHotspot}, {L"CmdMobileAP::OnDisable", kHotspot},
    {L"CmdMobileAP::SetRegMobileAPNameAndPWD", kHotspot}, {L"CmdMobileAP::SetNotify", kAnyone},
    {L"CmdWirelessNetwork::GetStatus", kAnyone}, {L"CmdWirelessNetwork::OnEnable", kShared},
    {L"CmdWirelessNetwork::OnDisable", kShared}, {L"CmdWirelessNetwork::OnConnect", kShared},
    {L"CmdWirelessNetwork::OnReConnect", kShared}, {L"CmdWirelessNetwork::OnDisConnect", kShared},
    {L"CmdWirelessNetwork::GetWIFIList", kAnyone}, {L"CmdWirelessNetwork::DeleteWIFIProfile", kShared},
    {L"CmdWirelessNetwork::SaveTempProfile", kShared}, {L"CmdWirelessNetwork::GetDeviceGUID", kAnyone},
    {L"CmdWirelessNetwork::GetCheckStatusKeepWifi", kAnyone},
    {L"CmdWirelessNetwork::SetCheckStatusKeepWifi", kShared},
    {L"CmdWirelessNetwork::GetProfileInfoFromSSID", kAnyone}, {L"CmdWirelessNetwork::SetNotify", kAnyone},
    {L"CmdWirelessControl::CmdAirplaneModeToggle", kShared},
    {L"CmdWirelessControl::CmdWirelessDeviceOnOff", kAnyone},
    {L"CmdWiredNetwork::GetStatus", kAnyone}, {L"CmdWiredNetwork::GetInformaion", kAnyone},
    {L"CmdWiredNetwork::GetProfileList", kAnyone}, {L"CmdWiredNetwork::GetCurrentIPInfo", kAnyone},
    {L"CmdWiredNetwork::GetProfileNameValid", kAnyone}, {L"CmdWiredNetwork::GetIPSettingValid", kAnyone},
    {L"CmdWiredNetwork::OnDeleteProfile", kShared}, {L"CmdWiredNetwork::OnAddProfile", kShared},
    {L"CmdWiredNetwork::OnModifyProfile", kShared}, {L"CmdWiredNetwork::OnDHCP", kShared},
    {L"CmdWiredNetwork::OnStatic", kShared},
    {L"CmdIsAuditMode", kAnyone}, {L"CmdSetCurrentUserName", kAnyone}, {L"CmdGetCurrentUserName", kAnyone},
    {L"CmdGetCurrentUserSID", kAnyone}, {L"CmdGetUserPermissionLevel", kAnyone},
    {L"CmdSetProgramPermissionLevel", kRaise}, {L"CmdGetProgramPermissionLevel", kAnyone},
    {L"CmdEnableUAC", kAdministrator}, {L"CmdIsUACEnabled", kAnyone}, {L"CmdEnableShield", kAdministrator},
    {L"CmdIsShieldEnabled", kAnyone},
    {L"CmdPCInfo::GetIsSystemWow64", kAnyone}, {L"CmdPCInfo::GetPCType", kAnyone},
    {L"CmdPCInfo::GetPCModeID", kAnyone}, {L"CmdPCInfo::GetAmbientLightSensorSupport", kAnyone},
    {L"CmdPCInfo::GetWindowsVersion", kAnyone}, {L"CmdPCInfo::SetLanguageID", kAnyone},
    {L"CmdPCInfo::GetLanguageID", kAnyone},
    {L"CmdUAC::GetLevel", kAnyone}, {L"CmdUAC::SetLevel", kAdministrator},
    {L"CmdExpressCache::OnEnable", kShared}, {L"CmdExpressCache::OnDisable", kShared},
    {L"CmdExpressCache::OnClear", kShared}, {L"CmdExpressCache::GetStatus", kAnyone},
    {L"CmdExpressCache::GetCacheInfo", kAnyone},
    {L"CmdPowerPlan::OnHighPerfomance", kShared}, {L"CmdPowerPlan::OnPowerSave", kShared},
    {L"CmdPowerPlan::OnKorvaneOptimalMode", kShared}, {L"CmdPowerPlan::OnBalanced", kShared},
    {L"CmdPowerPlan::OnEcoMode", kShared}, {L"CmdPowerPlan::OnEcoModeRestore", kShared},
    {L"CmdPowerPlan::OnDefaultSetting", kShared}, {L"CmdPowerPlan::GetPowerPlanStatus", kAnyone},
    {L"CmdPowerPlan::GetECOModeStatus", kAnyone}, {L"CmdPowerPlan::GetKorvaneOptimalMode", kAnyone},
    {L"CmdPowerPlan::SetEcoModeData", kAnyone}, {L"CmdPowerPlan::GetHighPerformStatus", kAnyone},
    {L"CmdPowerPlan::GetPowSaverStatus", kAnyone}, {L"CmdPowerPlan::GeBalancedStatus", kAnyone},
    {L"CmdPowerPlan::OnEcoModeForWin8", kShared}, {L"CmdPowerPlan::OnEcoModeRestoreForWin8", kShared},
    {L"CmdPowerPlan::GetCurrentPowerCO2ConsumeValue", kAnyone},
    {L"CmdPowerAndDisplay::GetECOModeData", kAnyone}, {L"CmdPowerAndDisplay::GetMaxPower", kAnyone},
    {L"CmdPowerAndDisplay::GetInformation", kAnyone}, {L"CmdPowerAndDisplay::OnACDimGet", kShared},
    {L"CmdPowerAndDisplay::OnACPutSleep", kShared}, {L"CmdPowerAndDisplay::OnACTurnOff", kShared},
    {L"CmdPowerAndDisplay::OnDCDimGet", kShared}, {L"CmdPowerAndDisplay::OnDCPutSleep", kShared},
    {L"CmdPowerAndDisplay::OnDCTurnOff", kShared},
    {L"CmdWallpaper::GetWallpaperFileName", kAnyone}, {L"CmdWallpaper::GetWallpaperType", kAnyone},
    {L"CmdWallpaper::GetBackgroundColor", kAnyone}, {L"CmdWallpaper::SetWallpaper", kAnyone},
    {L"CmdWallpaper::SetWallpaperStyle", kAnyone}, {L"CmdWallpaper::SetWallpaperBackground", kAnyone},
    {L"CmdScreenSaver::GetList", kAnyone}, {L"CmdScreenSaver::GetSecure", kAnyone},
    {L"CmdScreenSaver::GetWaitTime", kAnyone}, {L"CmdScreenSaver::SetScreenSaver", kAnyone},
    {L"CmdScreenSaver::SetWaitTime", kAnyone}, {L"CmdScreenSaver::SetSecure", kAnyone},
    {L"CmdAurivox::GetAurivoxSupport", kAnyone}, {L"CmdAurivox::GetAurivoxExtendSupport", kAnyone},
    {L"CmdAurivox::GetAurivox3DDepth", kAnyone}, {L"CmdAurivox::GetAmbience", kAnyone},
    {L"CmdAurivox::GetAutoVolume", kAnyone}, {L"CmdAurivox::GetAdvVolume", kAnyone},
    {L"CmdAurivox::GetPreset", kAnyone}, {L"CmdAurivox::Get3DDepthLevel", kAnyone},
    {L"CmdAurivox::SetPreset", kShared}, {L"CmdAurivox::SetAutoVolume", kShared},
    {L"CmdAurivox::SetAdvVolume", kShared}, {L"CmdAurivox::SetAmbience", kShared},
    {L"CmdAurivox::SetSound3DDepth", kShared}, {L"CmdAurivox::SetSoundAdvence", kShared},
    {L"CmdAurivox::Set3DDepthLevel", kShared},
    {L"CmdGameMode::OnEnable", kShared}, {L"CmdGameMode::OnDisable", kShared}, {L"CmdGameMode::GetStatus", kAnyone},
    {L"CmdUSBMonitor::USBMonitorStart", kAnyone}, {L"CmdUSBMonitor::USBMonitorStop", kAnyone},
    {L"CmdSpeedBoot::GetDelayExecutionStatus", kAnyone}, {L"CmdSpeedBoot::SetDelayExecutionStatus", kAdministrator},
    {L"CmdSpeedBoot::GetItemList", kAnyone}, {L"CmdSpeedBoot::GetItemPageCount", kAnyone},
    {L"CmdSpeedBoot::GetItemPage", kAnyone}, {L"CmdSpeedBoot::SetItemCheckStatus", kAdministrator},
    {L"CmdSpeedBoot::ConfigureSpeedBoot", kAdministrator}, {L"CmdSpeedBoot::BootOptimize", kShared},
    {L"CmdSpeedBoot::SimpleBootOptimize", kAdministrator}, {L"CmdSpeedBoot::UninstallSpeedBoot", kAdministrator},
    {L"Cmd3DOnOffControl::Cmd3DOnOff", kShared},
    {L"CmdBatteryCapacity::CmdGetBatteryCapacity", kAnyone},
    {L"CmdOnImeChange::CmdOnImeChange", kAnyone},
    {L"CmdLCDBrightness::CmdSetLCDBrightness", kShared}, {L"CmdLCDBrightness::CmdGetLCDBrightness", kAnyone},
    {L"CmdLCDBrightness::GetStatus", kAnyone}, {L"CmdLCDBrightness::GetALSStatus", kAnyone},
    {L"CmdLCDBrightness::GetALSACStatus", kAnyone}, {L"CmdLCDBrightness::GetALSDCStatus", kAnyone},
    {L"CmdLCDBrightness::SetALS", kShared}, {L"CmdLCDBrightness::SetALSACStatus", kShared},
    {L"CmdLCDBrightness::SetALSDCStatus", kShared}, {L"CmdLCDBrightness::GetBrightnessLevel", kAnyone},
    {L"CmdLCDBrightness::SetBrightnessLevel", kShared}, {L"CmdLCDBrightness::GetBrightnessSupportMode", kAnyone},
    {L"CmdProgramExecution::CmdExecuteSPDIFOnOff", kAnyone},
    {L"CmdProgramExecution::CmdExecuteBatteryReplace", kAnyone},
    {L"CmdProgramExecution::CmdExecuteProtectionCenter", kAnyone},
    {L"CmdProgramExecution::CmdExecuteDozeguard", kAnyone},
    {L"CmdProgramExecution::CmdExecuteOvelFileShare", kAnyone},
    {L"CmdProgramExecution::CmdExecuteCarepoint", kAnyone}, {L"CmdProgramExecution::CmdExecuteHotlane", kAnyone},
    {L"CmdProgramExecution::CmdExecuteBatteryLifeExtenderPopup", kAnyone},
    {L"CmdProgramExecution::CmdExecuteExpressCacheRun", kAnyone},
    {L"CmdProgramExecution::CmdExecuteHiberOff", kAnyone}, {L"CmdProgramExecution::CmdExecuteHelp", kAnyone},
    {L"CmdProgramExecution::CmdExecuteExtendProgram", kAnyone},
    {L"CmdBatteryLifeExtend::OnEnable", kShared}, {L"CmdBatteryLifeExtend::OnDisable", kShared},
    {L"CmdBatteryLifeExtend::GetStatus", kAnyone}, {L"CmdBatteryLifeExtend::SetCountFile", kShared},
    {L"CmdFastStart::OnEnable", kAdministrator}, {L"CmdFastStart::OnDisable", kAdministrator},
    {L"CmdFastStart::GetStatus", kAnyone}, {L"CmdFastStart::SetFastStartTirnCall", kAdministrator},
    {L"CmdChargeableUSB::OnEnable", kShared}, {L"CmdChargeableUSB::OnDisable", kShared},
    {L"CmdChargeableUSB::GetStatus", kAnyone},
    {L"CmdSilentMode::OnEnable", kShared}, {L"CmdSilentMode::OnDisable", kShared},
    {L"CmdSilentMode::GetInformation", kAnyone}, {L"CmdSilentMode::onRadioButton", kShared},
    {L"CmdKeyBoardBacklit::OnSetBrightnessLevel", kShared}, {L"CmdKeyBoardBacklit::onSetIdleLevel", kShared},
    {L"CmdKeyBoardBacklit::GetInformation", kAnyone}, {L"CmdKeyBoardBacklit::GetBrightnessCurrentLevel", kAnyone},
    {L"CmdKeyBoardBacklit::OnIdle", kShared}, {L"CmdKeyBoardBacklit::OnIdleDisable", kShared},
    {L"CmdKeyBoardBacklit::OnIdleEnable", kShared},
    {L"CmdFFSR::OnEnable", kAdministrator}, {L"CmdFFSR::OnDisable", kAdministrator},
    {L"CmdFFSR::GetStatus", kAnyone},
    {L"CmdISCT::OnEnable", kShared}, {L"CmdISCT::OnDisable", kShared}, {L"CmdISCT::GetStatus", kAnyone},
    {L"CmdDisplayColor::GetStatus", kAnyone}, {L"CmdDisplayColor::GetColorMode", kAnyone},
    {L"CmdDisplayColor::SetColorMode", kShared}, {L"CmdDisplayColor::SetAutoColorMode", kAnyone},
    {L"CmdDisplayColor::GetIntelSupport", kAnyone}, {L"CmdDisplayColor::RecoverColorMode", kShared},
    {L"CmdBluetooth::GetStatus", kAnyone}, {L"CmdBluetooth::OnEnable", kShared},
    {L"CmdBluetooth::OnDisable", kShared}, {L"CmdBluetooth::GetCheckStatusKeepBT", kAnyone},
    {L"CmdBluetooth::SetCheckStatusKeepBT", kShared},
    {L"CmdModem3G::GetStatus", kAnyone}, {L"CmdModem3G::OnEnable", kShared}, {L"CmdModem3G::OnDisable", kShared},
    {L"CmdModem3G::GetCheckStatusKeep3G", kAnyone}, {L"CmdModem3G::SetCheckStatusKeep3G", kShared},
    {L"CmdAirplane::GetStatus", kAnyone}, {L"CmdAirplane::OnEnable", kShared}, {L"CmdAirplane::OnDisable", kShared},
    {L"CmdAirplane::AirplaneMonitorStart", kAnyone}, {L"CmdAirplane::AirplaneMonitorStop", kAnyone},
    {L"CmdLCDBacklitOnOff::OnEnable", kShared}, {L"CmdLCDBacklitOnOff::OnDisable", kShared},
    {L"CmdLCDBacklitOnOff::GetStatus", kAnyone},
    {L"CmdSilentModeControl::CmdSetSilentMode", kShared}, {L"CmdSilentModeControl::CmdGetSilentMode", kAnyone},
    {L"CmdSilentModeControl::GetSilentModeDisableStatus", kAnyone},
    {L"CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus", kShared},
    {L"CmdWebCamMicControl::CmdWebCamMicToggle", kShared},
    {L"CmdOddControl::CmdOddEject", kShared}, {L"CmdOddControl::CmdSetODDSpeed", kShared},
    {L"CmdPowerSchemeControl::CmdGetPowerSchemeInfo", kAnyone},
    {L"CmdPowerSchemeControl::CmdSetPowerScheme", kShared},
    {L"CmdBatteryMgr::CheckOBMInstalled", kAnyone}, {L"CmdBatteryMgr::OnInstall", kAdministrator},
    {L"CmdBatteryMgr::OnUnInstall", kAdministrator}, {L"CmdBatteryMgr::OnEnableWOL", kAdministrator},
    {L"CmdBatteryMgr::OnDisableWOL", kAdministrator},
    {L"CmdEcoMode::CallEcomodeKeepGoing_5secs", kAnyone}, {L"CmdEcoMode::CallEcomodeKeepGoing_1min", kAnyone},
    {L"CmdEcoMode::GetEcoModeRunningTimer5Sec", kAnyone}, {L"CmdEcoMode::GetEcoModeRunningTimer1min", kAnyone},
    {L"CmdEcoMode::GetECOModeData", kAnyone},
    {L"CmdMaxPerformance::OnEnable", kShared}, {L"CmdMaxPerformance::OnDisable", kShared},
    {L"CmdMaxPerformance::GetStatus", kAnyone}, {L"CmdMaxPerformance::SaveAndCallMaxPerformanceMode", kShared},
    {L"CmdFastBoot::GetInformation", kAnyone}, {L"CmdFastBoot::OnEnable", kAdministrator},
    {L"CmdFastBoot::OnDisable", kAdministrator}, {L"CmdFastBoot::OnSetDefault", kAdministrator},
    {L"CmdFastBoot::OnSetFastBiosMode", kAdministrator}, {L"CmdFastBoot::OnSetFastWinAniMode", kAdministrator},
    {L"CmdFastOn::GetInformation", kAnyone}, {L"CmdFastOn::SetFastOnMode", kAdministrator},
    {L"CmdFastOn::SetHiberOffStatus", kAdministrator},
    {L"CmdTouchScreen::CmdGetStatus", kAnyone}, {L"CmdTouchScreen::CmdOnDisable", kAnyone},
    {L"CmdTouchScreen::CmdOnEnable", kAnyone}, {L"CmdTouchScreen::CmdOnRecover", kAnyone},
    {L"CmdTouchScreen::CmdSensitivity", kShared}, {L"CmdTouchScreen::CmdAntiNoise", kShared},
    {L"CmdTouchpad::OnDisable", kShared}, {L"CmdTouchpad::OnEnable", kShared}, {L"CmdTouchpad::GetStatus", kAnyone},
    {L"CmdTouchpad::GetType", kAnyone}, {L"CmdTouchpad::SyncLED", kShared},
    {L"CmdSettingsHub::ShowDialog", kAnyone}, {L"CmdSettingsHub::CloseDialog", kAnyone},
    {L"CmdSettingsHub::CloseDialogIn3Seconds", kAnyone}, {L"CmdSettingsHub::DestroyKSettings", kAnyone},
    {L"CmdSettingsHub::DestroyOvelSettingsCmdServer", kAdministrator},
    {L"CmdPageInitialization::OnNetworkWifiInitial", kShared},
    {L"CmdPageInitialization::OnNetworkWireless3GInitial", kShared},
    {L"CmdPageInitialization::OnNetworkWirelessBTInitial", kShared},
    {L"CmdPageInitialization::OnPageDPBrightnessInitial", kShared},
    {L"CmdPageInitialization::OnPageDPColorInitial", kShared},
    {L"CmdPageInitialization::OnPageGENKBDbacklitInitial", kShared},
    {L"CmdPageInitialization::OnPageGENSlientInitial", kShared},
    {L"CmdPageInitialization::OnPageGENUACInitial", kAdministrator},
    {L"CmdPageInitialization::OnPowManageBLEInitial", kShared},
    {L"CmdPageInitialization::OnPowManageEcoModeInitial", kShared},
    {L"CmdPageInitialization::OnPowManageTypeInitial", kShared},
    {L"CmdPageInitialization::OnPowManageUSBChargeInitial", kShared},
    {L"CmdPageInitialization::OnAurivoxInitial", kShared},
    {L"CmdPageInitialization::OnGenUACPageInitial", kAdministrator},
    {L"CmdPageInitialization::OnDockSoundInitial", kShared},
    {L"CmdMuiTest::OnEnable", kAnyone}, {L"CmdMuiTest::OnDisable", kAnyone}, {L"CmdMuiTest::GetStatus", kAnyone},
    {L"CmdShiftora::HasShiftoraStatus", kAnyone},
    {L"CmdDisplayManager::CmdInitODM", kShared}, {L"CmdDisplayManager::CmdRestartInitODM", kShared},
    {L"CmdDisplayManager::CmdInitODMforWin8", kShared}, {L"CmdDisplayManager::CmdRestartInitODMforWin8", kShared},
    {L"CmdSystemEventHander::CmdOnSuspend", kAnyone}, {L"CmdSystemEventHander::CmdOnResume", kShared},
    {L"CmdSystemEventHander::CmdOnQueryEndSession", kShared}, {L"CmdSystemEventHander::CmdOnLogOff", kAnyone},
    {L"CmdSystemEventHander::CmdOnSessionChange", kAnyone}, {L"CmdSystemEventHander::SystemLogOff", kAnyone},
    {L"CmdSystemEventHander::SystemReboot", kAdministrator}, {L"CmdSystemEventHander::CmdOnPowerChange", kShared},
    {L"CmdKeyhook::CmdStart", kAnyone}, {L"CmdKeyhook::CmdStop", kAnyone}, {L"CmdKeyhook::CmdIsRunning", kAnyone},
    {L"CmdKeyhook::CmdGetInput", kAnyone}, {L"CmdKeyhook::CmdGetNotify", kAnyone},
    {L"CmdKeyhook::CmdGetHIDInput", kAnyone},
    {L"CmdDeployment::CmdOOBEtask", kShared}, {L"CmdDeployment::CmdInstallationTask", kAdministrator},
    {L"CmdDeployment::CmdUninstallTask", kAdministrator},
    {L"CmdDeployment::CmdCopyHiberOffCredProviderDll", kAdministrator},
    {L"CmdDeployment::CmdOOBEtaskForWin8", kShared}, {L"CmdDeployment::CmdInstallationTaskForWin8", kAdministrator},
    {L"CmdDeployment::CmdUninstallTaskForWin8", kAdministrator},
    {L"CmdMenuInitalize::ShowSubMenu", kAnyone}, {L"CmdMenuInitalize::SupportBootMenu", kAnyone},
    {L"CmdMenuInitalize::SupportNetworkMenu", kAnyone}, {L"CmdMenuInitalize::SupportSoundMenu", kAnyone},
    {L"CmdMenuInitalize::SupportInputMenu", kAnyone}, {L"CmdMenuInitalize::SupportGeneralMenu", kAnyone},
    {L"CmdMenuInitalize::SupportPowerMenu", kAnyone}, {L"CmdMenuInitalize::SupportDisplayMenu", kAnyone},
    {L"CmdSupportKbdBacklitMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportSilentMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportMaxPerformanceMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportDockChimeMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportExpressCacheMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportIRSTMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportEcomodeMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportBLEMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportChargeableUSBMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportWiFiMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportWirelessMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportWirelessMenu::GetBT3GExistStatus", kAnyone},
    {L"CmdSupportWiredMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportMobileAPMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportBrightnessMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportColorMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportAurivoxMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportTouchpadMenu::GetMenuExistStatus", kAnyone},
    {L"CmdSupportTouchScreenMenu::GetMenuExistStatus", kAnyone},

};
}  // namespace rules
using rules::kCommandRules;

// The rule of a command name (exact, as the engine names it); null for a name
// the table does not hold, which the catalogue has none of.
inline const CommandRule* FindCommandRule(const wchar_t* name) noexcept {
    for (const CommandRule& entry : kCommandRules)
        if (std::wcscmp(name, entry.name) == 0) return &entry;
    return nullptr;
}

// The commands an engine registers beside the catalogue, with their rules.
// The server links engine_own_rules.cpp, which names none; a test program
// that serves a test engine links that engine's own list in its place.
struct CommandRuleList {
    const CommandRule* rules;
    std::size_t count;
};
CommandRuleList EngineOwnCommandRules() noexcept;

}  // namespace cmdserver
