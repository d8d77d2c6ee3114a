/*
 * Builds a tree of command categories and fills it with command prototypes, both taken from
 * constant tables. BuildCommandCatalogue drives the work behind a "built" flag: it attaches the
 * processor's relays, hands callbacks to other modules, asks COM to initialise, creates the
 * categories and then runs the registration blocks in table order. CreateCategories and Register
 * are its helpers, and Catalogue hands the same two tables to other code. The radio functions are
 * not called here; they are passed on as callbacks, and the noexcept ones turn an exception into a
 * trace line so that it does not reach whoever calls them.
 */
#include <ovelcmd/catalogue/catalogue.h>

#include <ovelcmd/engine/category_tree.h>
#include <ovelcmd/engine/command_processor.h>
#include <ovelcmd/engine/engine.h>

#include <ovelbase/Command.h>

#include <ovelcmd/engine/log_cleanup.h>

#include <ovel/trace.h>

#include <objbase.h>
#include <windows.h>

#include <iterator>
#include <memory>

// Command families add their headers here, in block order.
#include <ovelcmd/engine/user_commands.h>
#include <ovelcmd/engine/suite_window_commands.h>
#include <ovelcmd/engine/shield_commands.h>
#include <ovelcmd/system/silent_keyboard_commands.h>
#include <ovelcmd/system/power_plan_commands.h>
#include <ovelcmd/system/power_display_commands.h>
#include <ovelcmd/system/power_scheme_control.h>
#include <ovelcmd/system/battery_manager_commands.h>
#include <ovelcmd/system/bios_feature_commands.h>
#include <ovelcmd/system/fast_boot.h>
#include <ovelcmd/system/keyhook.h>
#include <ovelcmd/display/display_commands.h>
#include <ovelcmd/display/panel_commands.h>
#include <ovelcmd/system/sound_commands.h>
#include <ovelcmd/system/odd_commands.h>
#include <ovelcmd/display/wallpaper.h>
#include <ovelcmd/display/screen_saver.h>
#include <ovelcmd/display/audio_effect.h>
#include <ovelcmd/display/dock_sound.h>
#include <ovelcmd/display/panel_3d_commands.h>
#include <ovelcmd/display/colour_commands.h>
#include <ovelcmd/system/program_execution.h>
#include <ovelcmd/system/uac_level.h>
#include <ovelcmd/system/game_mode_commands.h>
#include <ovelcmd/system/mui_test.h>
#include <ovelcmd/system/express_cache.h>
#include <ovelcmd/system/max_performance.h>
#include <ovelcmd/system/shiftora_mode.h>
#include <ovelcmd/system/hotkey_toggles.h>
#include <ovelcmd/system/speed_boot_commands.h>
#include <ovelcmd/network/touch.h>
#include <ovelcmd/system/system_events.h>
#include <ovelcmd/system/deployment.h>
#include <ovelcmd/system/display_manager_startup.h>
#include <ovelcmd/network/pc_info.h>
#include <ovelcmd/network/menu_support.h>
#include <ovelcmd/network/page_init.h>
#include <ovelcmd/network/mobile_ap.h>
#include <ovelcmd/network/wireless_network_commands.h>
#include <ovelcmd/network/wireless_network.h>
#include <ovelcmd/network/radio_commands.h>
#include <ovelcmd/network/radio.h>
#include <ovelcmd/network/wired_network_commands.h>
#include <ovelcmd/system/eco_mode.h>

namespace ovelcmd {

namespace {

// In creation order, which is also each parent's child order.
const CategorySpec kCategories[] = {
    {L"Department", L"\uBD80\uC11C", nullptr},           // "department"
    {L"Debug", L"\uB514\uBC84\uAE45", nullptr},          // "debugging"
    {L"UI", L"UI \uBAA8\uB4C8", nullptr},                // "UI module"
    {L"Graphic", L"Graphic", L"Department"},
    {L"Bios", L"Bios", L"Department"},
    {L"Sound", L"Sound", L"Department"},
    {L"WLan", L"Wireless Lan", L"Department"},
    {L"Lan", L"Lan", L"Department"},
    {L"OS(API)", L"OS(API), UAC", L"Department"},
    {L"OS(Shell)", L"OS(Shell)", L"Department"},
    {L"Tirn", L"Tirn", L"Department"},
    {L"Odd", L"Odd", L"Department"},
    {L"Power", L"Power", L"Department"},
    {L"FastBoot", L"FastBoot", L"Department"},
    {L"Input", L"Input", L"Department"},
    {L"SettingsHub", L"SettingsHub", L"UI"},
    {L"DisplayManager", L"DisplayManager", L"UI"},
    {L"MovieColorEnhancer", L"MovieColorEnhancer", L"UI"},
    {L"CmdDeployment", L"CmdDeployment", L"UI"},
    {L"Settings", L"Settings", L"UI"},
};

// The blocks run in this order, which is the order in which prototypes are
// constructed; within a category, blocks append one after another. Each
// family puts its classes into its block, as MakePrototype<Class>, in the
// order of the category's listing (the engine's catalogue tests hold it).
// The comment of each block names the families that belong there and how
// many classes each brings.
const RegistrationBlock kRegistrationBlocks[] = {
    // 1. MovieColorEnhancer::CmdSetColorMode.
    {L"Graphic", {MakePrototype<MovieColorEnhancer::CmdSetColorMode>}},
    // 2. CmdIsAuditMode, CmdSetCurrentUserName, CmdGetCurrentUserName,
    //    CmdGetCurrentUserSID, CmdGetUserPermissionLevel,
    //    CmdSetProgramPermissionLevel, CmdGetProgramPermissionLevel,
    //    CmdPCInfo::GetIsSystemWow64 (8).
    {L"OS(API)",
     {MakePrototype<CmdIsAuditMode>, MakePrototype<CmdSetCurrentUserName>, MakePrototype<CmdGetCurrentUserName>,
      MakePrototype<CmdGetCurrentUserSID>, MakePrototype<CmdGetUserPermissionLevel>,
      MakePrototype<CmdSetProgramPermissionLevel>, MakePrototype<CmdGetProgramPermissionLevel>,
      MakePrototype<CmdPCInfo::GetIsSystemWow64>}},
    // 3. MovieColorEnhancer (10).
    {L"MovieColorEnhancer",
     {MakePrototype<MovieColorEnhancer::CmdStart>, MakePrototype<MovieColorEnhancer::CmdStop>,
      MakePrototype<MovieColorEnhancer::CmdIsRunning>, MakePrototype<MovieColorEnhancer::CmdSetOn>,
      MakePrototype<MovieColorEnhancer::CmdSetOff>, MakePrototype<MovieColorEnhancer::CmdIsOn>,
      MakePrototype<MovieColorEnhancer::CmdApplyEffect>, MakePrototype<MovieColorEnhancer::CmdRestoreEffect>,
      MakePrototype<MovieColorEnhancer::CmdSetColorMode>, MakePrototype<MovieColorEnhancer::CmdEffectorObserver>}},
    // 4. CmdSettingsHub (5), CmdPageInitialization (15), CmdMuiTest (3),
    //    CmdShiftora::HasShiftoraStatus (24).
    {L"SettingsHub",
     {MakePrototype<CmdSettingsHub::ShowDialog>, MakePrototype<CmdSettingsHub::CloseDialog>,
      MakePrototype<CmdSettingsHub::CloseDialogIn3Seconds>, MakePrototype<CmdSettingsHub::DestroyKSettings>,
      MakePrototype<CmdSettingsHub::DestroyOvelSettingsCmdServer>,
      // CmdPageInitialization
      MakePrototype<CmdPageInitialization::OnNetworkWifiInitial>,
      MakePrototype<CmdPageInitialization::OnNetworkWireless3GInitial>,
      MakePrototype<CmdPageInitialization::OnNetworkWirelessBTInitial>,
      MakePrototype<CmdPageInitialization::OnPageDPBrightnessInitial>,
      MakePrototype<CmdPageInitialization::OnPageDPColorInitial>,
      MakePrototype<CmdPageInitialization::OnPageGENKBDbacklitInitial>,
      MakePrototype<CmdPageInitialization::OnPageGENSlientInitial>,
      MakePrototype<CmdPageInitialization::OnPageGENUACInitial>,
      MakePrototype<CmdPageInitialization::OnPowManageBLEInitial>,
      MakePrototype<CmdPageInitialization::OnPowManageEcoModeInitial>,
      MakePrototype<CmdPageInitialization::OnPowManageTypeInitial>,
      MakePrototype<CmdPageInitialization::OnPowManageUSBChargeInitial>,
      MakePrototype<CmdPageInitialization::OnAurivoxInitial>,
      MakePrototype<CmdPageInitialization::OnGenUACPageInitial>,
      MakePrototype<CmdPageInitialization::OnDockSoundInitial>,
      // CmdMuiTest
      MakePrototype<CmdMuiTest::OnEnable>, MakePrototype<CmdMuiTest::OnDisable>, MakePrototype<CmdMuiTest::GetStatus>,
      MakePrototype<CmdShiftora::HasShiftoraStatus>}},
    // 5. CmdSettingsHub::ShowDialog (second prototype), CmdMenuInitalize (8),
    //    the CmdSupport*Menu probes (19) (28).
    {L"Settings",
     {MakePrototype<CmdSettingsHub::ShowDialog>,
      // CmdMenuInitalize
      MakePrototype<CmdMenuInitalize::ShowSubMenu>, MakePrototype<CmdMenuInitalize::SupportBootMenu>,
      MakePrototype<CmdMenuInitalize::SupportNetworkMenu>, MakePrototype<CmdMenuInitalize::SupportSoundMenu>,
      MakePrototype<CmdMenuInitalize::SupportInputMenu>, MakePrototype<CmdMenuInitalize::SupportGeneralMenu>,
      MakePrototype<CmdMenuInitalize::SupportPowerMenu>, MakePrototype<CmdMenuInitalize::SupportDisplayMenu>,
      // the menu probes
      MakePrototype<CmdSupportKbdBacklitMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportSilentMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportMaxPerformanceMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportDockChimeMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportExpressCacheMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportIRSTMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportEcomodeMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportBLEMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportChargeableUSBMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportWiFiMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportWirelessMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportWirelessMenu::GetBT3GExistStatus>,
      MakePrototype<CmdSupportWiredMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportMobileAPMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportBrightnessMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportColorMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportAurivoxMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportTouchpadMenu::GetMenuExistStatus>,
      MakePrototype<CmdSupportTouchScreenMenu::GetMenuExistStatus>}},
    // 6. CmdUAC (2), CmdExpressCache (5), CmdPowerPlan (17),
    //    CmdPowerAndDisplay (9), CmdWallpaper (6), CmdScreenSaver (6),
    //    CmdAurivox (15), CmdGameMode (3), CmdUSBMonitor (2), CmdSpeedBoot (10) (75).
    {L"OS(API)",
     {// CmdUAC
      MakePrototype<CmdUAC::GetLevel>, MakePrototype<CmdUAC::SetLevel>,
      // CmdExpressCache
      MakePrototype<CmdExpressCache::OnEnable>, MakePrototype<CmdExpressCache::OnDisable>,
      MakePrototype<CmdExpressCache::OnClear>, MakePrototype<CmdExpressCache::GetStatus>,
      MakePrototype<CmdExpressCache::GetCacheInfo>,
      // CmdPowerPlan
      MakePrototype<CmdPowerPlan::OnHighPerfomance>, MakePrototype<CmdPowerPlan::OnPowerSave>,
      MakePrototype<CmdPowerPlan::OnKorvaneOptimalMode>, MakePrototype<CmdPowerPlan::OnBalanced>,
      MakePrototype<CmdPowerPlan::OnEcoMode>, MakePrototype<CmdPowerPlan::OnEcoModeRestore>,
      MakePrototype<CmdPowerPlan::OnDefaultSetting>, MakePrototype<CmdPowerPlan::GetPowerPlanStatus>,
      MakePrototype<CmdPowerPlan::GetECOModeStatus>, MakePrototype<CmdPowerPlan::GetKorvaneOptimalMode>,
      MakePrototype<CmdPowerPlan::SetEcoModeData>, MakePrototype<CmdPowerPlan::GetHighPerformStatus>,
      MakePrototype<CmdPowerPlan::GetPowSaverStatus>, MakePrototype<CmdPowerPlan::GeBalancedStatus>,
      MakePrototype<CmdPowerPlan::OnEcoModeForWin8>, MakePrototype<CmdPowerPlan::OnEcoModeRestoreForWin8>,
      MakePrototype<CmdPowerPlan::GetCurrentPowerCO2ConsumeValue>,
      // CmdPowerAndDisplay
      MakePrototype<CmdPowerAndDisplay::GetECOModeData>, MakePrototype<CmdPowerAndDisplay::GetMaxPower>,
      MakePrototype<CmdPowerAndDisplay::GetInformation>, MakePrototype<CmdPowerAndDisplay::OnACDimGet>,
      MakePrototype<CmdPowerAndDisplay::OnACPutSleep>, MakePrototype<CmdPowerAndDisplay::OnACTurnOff>,
      MakePrototype<CmdPowerAndDisplay::OnDCDimGet>, MakePrototype<CmdPowerAndDisplay::OnDCPutSleep>,
      MakePrototype<CmdPowerAndDisplay::OnDCTurnOff>,
      // CmdWallpaper
      MakePrototype<CmdWallpaper::GetWallpaperFileName>, MakePrototype<CmdWallpaper::GetWallpaperType>,
      MakePrototype<CmdWallpaper::GetBackgroundColor>, MakePrototype<CmdWallpaper::SetWallpaper>,
      MakePrototype<CmdWallpaper::SetWallpaperStyle>, MakePrototype<CmdWallpaper::SetWallpaperBackground>,
      // CmdScreenSaver
      MakePrototype<CmdScreenSaver::GetList>, MakePrototype<CmdScreenSaver::GetSecure>,
      MakePrototype<CmdScreenSaver::GetWaitTime>, MakePrototype<CmdScreenSaver::SetScreenSaver>,
      MakePrototype<CmdScreenSaver::SetWaitTime>, MakePrototype<CmdScreenSaver::SetSecure>,
      // CmdAurivox
      MakePrototype<CmdAurivox::GetAurivoxSupport>, MakePrototype<CmdAurivox::GetAurivoxExtendSupport>,
      MakePrototype<CmdAurivox::GetAurivox3DDepth>, MakePrototype<CmdAurivox::GetAmbience>,
      MakePrototype<CmdAurivox::GetAutoVolume>, MakePrototype<CmdAurivox::GetAdvVolume>,
      MakePrototype<CmdAurivox::GetPreset>, MakePrototype<CmdAurivox::Get3DDepthLevel>,
      MakePrototype<CmdAurivox::SetPreset>, MakePrototype<CmdAurivox::SetAutoVolume>,
      MakePrototype<CmdAurivox::SetAdvVolume>, MakePrototype<CmdAurivox::SetAmbience>,
      MakePrototype<CmdAurivox::SetSound3DDepth>, MakePrototype<CmdAurivox::SetSoundAdvence>,
      MakePrototype<CmdAurivox::Set3DDepthLevel>,
      // CmdGameMode
      MakePrototype<CmdGameMode::OnEnable>, MakePrototype<CmdGameMode::OnDisable>, MakePrototype<CmdGameMode::GetStatus>,
      // CmdUSBMonitor
      MakePrototype<CmdUSBMonitor::USBMonitorStart>, MakePrototype<CmdUSBMonitor::USBMonitorStop>,
      // CmdSpeedBoot
      MakePrototype<CmdSpeedBoot::GetDelayExecutionStatus>, MakePrototype<CmdSpeedBoot::SetDelayExecutionStatus>,
      MakePrototype<CmdSpeedBoot::GetItemList>, MakePrototype<CmdSpeedBoot::GetItemPageCount>,
      MakePrototype<CmdSpeedBoot::GetItemPage>, MakePrototype<CmdSpeedBoot::SetItemCheckStatus>,
      MakePrototype<CmdSpeedBoot::ConfigureSpeedBoot>, MakePrototype<CmdSpeedBoot::BootOptimize>,
      MakePrototype<CmdSpeedBoot::SimpleBootOptimize>, MakePrototype<CmdSpeedBoot::UninstallSpeedBoot>}},
    // 7. CmdDisplaySetting (7).
    {L"Graphic",
     {MakePrototype<CmdDisplaySetting::GetConnectMonitorCount>, MakePrototype<CmdDisplaySetting::GetAllDeviceMonitorCount>,
      MakePrototype<CmdDisplaySetting::GetDisplaySettingsHubUI>, MakePrototype<CmdDisplaySetting::GetDisplayMode>,
      MakePrototype<CmdDisplaySetting::GetInstalledDisplay>, MakePrototype<CmdDisplaySetting::RunDisplaySettingDetail>,
      MakePrototype<CmdDisplaySetting::SetDisplayMode>}},
    // 8. CmdBatteryLifeExtend (4), CmdFastStart (4), CmdChargeableUSB (3),
    //    CmdSilentMode (4), CmdKeyBoardBacklit (7), CmdFFSR (3), CmdISCT (3),
    //    CmdLCDBrightness (10), CmdDisplayColor (6), CmdBluetooth (5),
    //    CmdModem3G (5), CmdAirplane (5), CmdPCInfo (3) (62).
    {L"Tirn",
     {MakePrototype<CmdBatteryLifeExtend::OnEnable>, MakePrototype<CmdBatteryLifeExtend::OnDisable>,
      MakePrototype<CmdBatteryLifeExtend::GetStatus>, MakePrototype<CmdBatteryLifeExtend::SetCountFile>,
      MakePrototype<CmdFastStart::OnEnable>, MakePrototype<CmdFastStart::OnDisable>,
      MakePrototype<CmdFastStart::GetStatus>, MakePrototype<CmdFastStart::SetFastStartTirnCall>,
      MakePrototype<CmdChargeableUSB::OnEnable>, MakePrototype<CmdChargeableUSB::OnDisable>,
      MakePrototype<CmdChargeableUSB::GetStatus>,
      MakePrototype<CmdSilentMode::OnEnable>, MakePrototype<CmdSilentMode::OnDisable>,
      MakePrototype<CmdSilentMode::GetInformation>, MakePrototype<CmdSilentMode::onRadioButton>,
      MakePrototype<CmdKeyBoardBacklit::OnSetBrightnessLevel>, MakePrototype<CmdKeyBoardBacklit::onSetIdleLevel>,
      MakePrototype<CmdKeyBoardBacklit::GetInformation>, MakePrototype<CmdKeyBoardBacklit::GetBrightnessCurrentLevel>,
      MakePrototype<CmdKeyBoardBacklit::OnIdle>, MakePrototype<CmdKeyBoardBacklit::OnIdleDisable>,
      MakePrototype<CmdKeyBoardBacklit::OnIdleEnable>,
      MakePrototype<CmdFFSR::OnEnable>, MakePrototype<CmdFFSR::OnDisable>, MakePrototype<CmdFFSR::GetStatus>,
      MakePrototype<CmdISCT::OnEnable>, MakePrototype<CmdISCT::OnDisable>, MakePrototype<CmdISCT::GetStatus>,
      // CmdLCDBrightness
      MakePrototype<CmdLCDBrightness::GetStatus>, MakePrototype<CmdLCDBrightness::GetALSStatus>,
      MakePrototype<CmdLCDBrightness::GetALSACStatus>, MakePrototype<CmdLCDBrightness::GetALSDCStatus>,
      MakePrototype<CmdLCDBrightness::SetALS>, MakePrototype<CmdLCDBrightness::SetALSACStatus>,
      MakePrototype<CmdLCDBrightness::SetALSDCStatus>, MakePrototype<CmdLCDBrightness::GetBrightnessLevel>,
      MakePrototype<CmdLCDBrightness::SetBrightnessLevel>, MakePrototype<CmdLCDBrightness::GetBrightnessSupportMode>,
      // CmdDisplayColor
      MakePrototype<CmdDisplayColor::GetStatus>, MakePrototype<CmdDisplayColor::GetColorMode>,
      MakePrototype<CmdDisplayColor::SetColorMode>, MakePrototype<CmdDisplayColor::SetAutoColorMode>,
      MakePrototype<CmdDisplayColor::GetIntelSupport>, MakePrototype<CmdDisplayColor::RecoverColorMode>,
      // CmdBluetooth, CmdModem3G, CmdAirplane
      MakePrototype<CmdBluetooth::GetStatus>, MakePrototype<CmdBluetooth::OnEnable>,
      MakePrototype<CmdBluetooth::OnDisable>, MakePrototype<CmdBluetooth::GetCheckStatusKeepBT>,
      MakePrototype<CmdBluetooth::SetCheckStatusKeepBT>,
      MakePrototype<CmdModem3G::GetStatus>, MakePrototype<CmdModem3G::OnEnable>,
      MakePrototype<CmdModem3G::OnDisable>, MakePrototype<CmdModem3G::GetCheckStatusKeep3G>,
      MakePrototype<CmdModem3G::SetCheckStatusKeep3G>,
      MakePrototype<CmdAirplane::GetStatus>, MakePrototype<CmdAirplane::OnEnable>,
      MakePrototype<CmdAirplane::OnDisable>, MakePrototype<CmdAirplane::AirplaneMonitorStart>,
      MakePrototype<CmdAirplane::AirplaneMonitorStop>,
      // CmdPCInfo
      MakePrototype<CmdPCInfo::GetPCType>, MakePrototype<CmdPCInfo::GetPCModeID>,
      MakePrototype<CmdPCInfo::GetAmbientLightSensorSupport>}},
    // 9. CmdWiredNetwork (11).
    {L"Lan",
     {MakePrototype<CmdWiredNetwork::GetStatus>, MakePrototype<CmdWiredNetwork::GetInformaion>,
      MakePrototype<CmdWiredNetwork::GetProfileList>, MakePrototype<CmdWiredNetwork::GetCurrentIPInfo>,
      MakePrototype<CmdWiredNetwork::GetProfileNameValid>, MakePrototype<CmdWiredNetwork::GetIPSettingValid>,
      MakePrototype<CmdWiredNetwork::OnDeleteProfile>, MakePrototype<CmdWiredNetwork::OnAddProfile>,
      MakePrototype<CmdWiredNetwork::OnModifyProfile>, MakePrototype<CmdWiredNetwork::OnDHCP>,
      MakePrototype<CmdWiredNetwork::OnStatic>}},
    // 10. CmdMobileAP (8), CmdWirelessNetwork (14) (22).
    {L"WLan",
     {// CmdMobileAP
      MakePrototype<CmdMobileAP::GetStatus>, MakePrototype<CmdMobileAP::GetMobileAPName>,
      MakePrototype<CmdMobileAP::GetMobileAPKey>, MakePrototype<CmdMobileAP::SetRegMobileAPSetting>,
      MakePrototype<CmdMobileAP::OnEnable>, MakePrototype<CmdMobileAP::OnDisable>,
      MakePrototype<CmdMobileAP::SetRegMobileAPNameAndPWD>, MakePrototype<CmdMobileAP::SetNotify>,
      // CmdWirelessNetwork
      MakePrototype<CmdWirelessNetwork::GetStatus>, MakePrototype<CmdWirelessNetwork::OnEnable>,
      MakePrototype<CmdWirelessNetwork::OnDisable>, MakePrototype<CmdWirelessNetwork::OnConnect>,
      MakePrototype<CmdWirelessNetwork::OnReConnect>, MakePrototype<CmdWirelessNetwork::OnDisConnect>,
      MakePrototype<CmdWirelessNetwork::GetWIFIList>, MakePrototype<CmdWirelessNetwork::DeleteWIFIProfile>,
      MakePrototype<CmdWirelessNetwork::SaveTempProfile>, MakePrototype<CmdWirelessNetwork::GetDeviceGUID>,
      MakePrototype<CmdWirelessNetwork::GetCheckStatusKeepWifi>,
      MakePrototype<CmdWirelessNetwork::SetCheckStatusKeepWifi>,
      MakePrototype<CmdWirelessNetwork::GetProfileInfoFromSSID>, MakePrototype<CmdWirelessNetwork::SetNotify>}},
    // 11. CmdTouchScreen (6), CmdTouchpad (5) (11).
    {L"Input",
     {MakePrototype<CmdTouchScreen::CmdGetStatus>, MakePrototype<CmdTouchScreen::CmdOnDisable>,
      MakePrototype<CmdTouchScreen::CmdOnEnable>, MakePrototype<CmdTouchScreen::CmdOnRecover>,
      MakePrototype<CmdTouchScreen::CmdSensitivity>, MakePrototype<CmdTouchScreen::CmdAntiNoise>,
      // CmdTouchpad
      MakePrototype<CmdTouchpad::OnDisable>, MakePrototype<CmdTouchpad::OnEnable>,
      MakePrototype<CmdTouchpad::GetStatus>, MakePrototype<CmdTouchpad::GetType>,
      MakePrototype<CmdTouchpad::SyncLED>}},
    // 12. CmdDisplayControl (9), CmdTurboMode (2), CmdVardexDisplay (1) (12).
    {L"Graphic",
     {MakePrototype<CmdDisplayControl::CmdGetIsTopologyExternal>, MakePrototype<CmdDisplayControl::CmdResetDisplay>,
      MakePrototype<CmdDisplayControl::GetConnectedDisplayMode>,
      MakePrototype<CmdDisplayControl::ChangeDisplayConfiguration>,
      MakePrototype<CmdDisplayControl::ChangeMultiDisplayConfiguration>,
      MakePrototype<CmdDisplayControl::ChangeDisplayConfigurationByMessage>,
      MakePrototype<CmdDisplayControl::GetDisplayDPI>, MakePrototype<CmdDisplayControl::SetDisplayDPI>,
      MakePrototype<CmdDisplayControl::IsHighDPISupport>,
      // CmdTurboMode
      MakePrototype<CmdTurboMode::CmdGetTurboModeStatus>, MakePrototype<CmdTurboMode::CmdSetTurboModeStatus>,
      MakePrototype<CmdVardexDisplay::GetStatus>}},
    // 13. Cmd3DOnOffControl::Cmd3DOnOff, CmdBatteryCapacity::CmdGetBatteryCapacity,
    //     CmdOnImeChange::CmdOnImeChange, CmdLCDBrightness::CmdSetLCDBrightness,
    //     CmdLCDBrightness::CmdGetLCDBrightness, CmdEnableUAC, CmdIsUACEnabled,
    //     CmdEnableShield, CmdIsShieldEnabled (9).
    {L"OS(API)",
     {MakePrototype<Cmd3DOnOffControl::Cmd3DOnOff>, MakePrototype<CmdBatteryCapacity::CmdGetBatteryCapacity>,
      MakePrototype<CmdOnImeChange::CmdOnImeChange>, MakePrototype<CmdLCDBrightness::CmdSetLCDBrightness>,
      MakePrototype<CmdLCDBrightness::CmdGetLCDBrightness>,
      MakePrototype<CmdEnableUAC>, MakePrototype<CmdIsUACEnabled>, MakePrototype<CmdEnableShield>,
      MakePrototype<CmdIsShieldEnabled>}},
    // 14. CmdProgramExecution (12).
    {L"OS(Shell)",
     {MakePrototype<CmdProgramExecution::CmdExecuteSPDIFOnOff>, MakePrototype<CmdProgramExecution::CmdExecuteBatteryReplace>,
      MakePrototype<CmdProgramExecution::CmdExecuteProtectionCenter>, MakePrototype<CmdProgramExecution::CmdExecuteDozeguard>,
      MakePrototype<CmdProgramExecution::CmdExecuteOvelFileShare>, MakePrototype<CmdProgramExecution::CmdExecuteCarepoint>,
      MakePrototype<CmdProgramExecution::CmdExecuteHotlane>,
      MakePrototype<CmdProgramExecution::CmdExecuteBatteryLifeExtenderPopup>,
      MakePrototype<CmdProgramExecution::CmdExecuteExpressCacheRun>, MakePrototype<CmdProgramExecution::CmdExecuteHiberOff>,
      MakePrototype<CmdProgramExecution::CmdExecuteHelp>, MakePrototype<CmdProgramExecution::CmdExecuteExtendProgram>}},
    // 15. CmdLCDBacklitOnOff (3), CmdSilentModeControl (3),
    //     CmdTouchPadPointingStickControl (1), CmdWebCamMicControl (1) (8).
    {L"Tirn",
     {MakePrototype<CmdLCDBacklitOnOff::OnEnable>, MakePrototype<CmdLCDBacklitOnOff::OnDisable>,
      MakePrototype<CmdLCDBacklitOnOff::GetStatus>,
      MakePrototype<CmdSilentModeControl::CmdSetSilentMode>, MakePrototype<CmdSilentModeControl::CmdGetSilentMode>,
      MakePrototype<CmdSilentModeControl::GetSilentModeDisableStatus>,
      MakePrototype<CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus>,
      MakePrototype<CmdWebCamMicControl::CmdWebCamMicToggle>}},
    // 16. CmdSoundControl (9), CmdDockSound (6) (15).
    {L"Sound",
     {MakePrototype<CmdSoundControl::CmdGetMuteStatus>, MakePrototype<CmdSoundControl::CmdSetAudioNotification>,
      MakePrototype<CmdSoundControl::CmdSetMuteLED>, MakePrototype<CmdSoundControl::CmdOnVolumeChangeMutLED>,
      MakePrototype<CmdSoundControl::CmdSetVolumeDOWN>, MakePrototype<CmdSoundControl::CmdSetVolumeUP>,
      MakePrototype<CmdSoundControl::CmdGetEvent>, MakePrototype<CmdSoundControl::CmdGetVolumeLevel>,
      MakePrototype<CmdSoundControl::CmdVolumeBannerNotification>,
      // CmdDockSound
      MakePrototype<CmdDockSound::OnEnable>, MakePrototype<CmdDockSound::OnDisable>,
      MakePrototype<CmdDockSound::GetStatus>, MakePrototype<CmdDockSound::OnBooting>,
      MakePrototype<CmdDockSound::GetDockConnectedStatus>, MakePrototype<CmdDockSound::GetRegDockStatus>}},
    // 17. CmdWirelessControl (2).
    {L"WLan",
     {MakePrototype<CmdWirelessControl::CmdAirplaneModeToggle>,
      MakePrototype<CmdWirelessControl::CmdWirelessDeviceOnOff>}},
    // 18. CmdOddControl (2).
    {L"Odd", {MakePrototype<CmdOddControl::CmdOddEject>, MakePrototype<CmdOddControl::CmdSetODDSpeed>}},
    // 19. Cmd3DOnOffControl::Cmd3DOnOff and CmdBatteryCapacity::CmdGetBatteryCapacity
    //     (second prototypes), CmdPowerSchemeControl (2), CmdBatteryMgr (5),
    //     CmdEcoMode (5), CmdMaxPerformance (4) (18).
    {L"Power",
     {MakePrototype<Cmd3DOnOffControl::Cmd3DOnOff>, MakePrototype<CmdBatteryCapacity::CmdGetBatteryCapacity>,
      MakePrototype<CmdPowerSchemeControl::CmdGetPowerSchemeInfo>, MakePrototype<CmdPowerSchemeControl::CmdSetPowerScheme>,
      MakePrototype<CmdBatteryMgr::CheckOBMInstalled>, MakePrototype<CmdBatteryMgr::OnInstall>,
      MakePrototype<CmdBatteryMgr::OnUnInstall>, MakePrototype<CmdBatteryMgr::OnEnableWOL>,
      MakePrototype<CmdBatteryMgr::OnDisableWOL>,
      // CmdEcoMode
      MakePrototype<CmdEcoMode::CallEcomodeKeepGoing_5secs>, MakePrototype<CmdEcoMode::CallEcomodeKeepGoing_1min>,
      MakePrototype<CmdEcoMode::GetEcoModeRunningTimer5Sec>, MakePrototype<CmdEcoMode::GetEcoModeRunningTimer1min>,
      MakePrototype<CmdEcoMode::GetECOModeData>,
      // CmdMaxPerformance
      MakePrototype<CmdMaxPerformance::OnEnable>, MakePrototype<CmdMaxPerformance::OnDisable>,
      MakePrototype<CmdMaxPerformance::GetStatus>, MakePrototype<CmdMaxPerformance::SaveAndCallMaxPerformanceMode>}},
    // 20. CmdDisplayManager (4), CmdSystemEventHander (8), CmdKeyhook (6) (18).
    {L"DisplayManager",
     {// CmdDisplayManager
      MakePrototype<CmdDisplayManager::CmdInitODM>, MakePrototype<CmdDisplayManager::CmdRestartInitODM>,
      MakePrototype<CmdDisplayManager::CmdInitODMforWin8>, MakePrototype<CmdDisplayManager::CmdRestartInitODMforWin8>,
      // CmdSystemEventHander
      MakePrototype<CmdSystemEventHander::CmdOnSuspend>, MakePrototype<CmdSystemEventHander::CmdOnResume>,
      MakePrototype<CmdSystemEventHander::CmdOnQueryEndSession>, MakePrototype<CmdSystemEventHander::CmdOnLogOff>,
      MakePrototype<CmdSystemEventHander::CmdOnSessionChange>, MakePrototype<CmdSystemEventHander::SystemLogOff>,
      MakePrototype<CmdSystemEventHander::SystemReboot>, MakePrototype<CmdSystemEventHander::CmdOnPowerChange>,
      // CmdKeyhook
      MakePrototype<CmdKeyhook::CmdStart>, MakePrototype<CmdKeyhook::CmdStop>, MakePrototype<CmdKeyhook::CmdIsRunning>,
      MakePrototype<CmdKeyhook::CmdGetInput>, MakePrototype<CmdKeyhook::CmdGetNotify>,
      MakePrototype<CmdKeyhook::CmdGetHIDInput>}},
    // 21. CmdDeployment (7), CmdPCInfo::GetWindowsVersion, SetLanguageID,
    //     GetLanguageID (10).
    {L"CmdDeployment",
     {MakePrototype<CmdDeployment::CmdOOBEtask>, MakePrototype<CmdDeployment::CmdInstallationTask>,
      MakePrototype<CmdDeployment::CmdUninstallTask>, MakePrototype<CmdDeployment::CmdCopyHiberOffCredProviderDll>,
      MakePrototype<CmdDeployment::CmdOOBEtaskForWin8>, MakePrototype<CmdDeployment::CmdInstallationTaskForWin8>,
      MakePrototype<CmdDeployment::CmdUninstallTaskForWin8>,
      MakePrototype<CmdPCInfo::GetWindowsVersion>, MakePrototype<CmdPCInfo::SetLanguageID>,
      MakePrototype<CmdPCInfo::GetLanguageID>}},
    // 22. CmdFastBoot (6), CmdFastOn (3), CmdFastStart (3, second prototypes) (12).
    {L"FastBoot",
     {MakePrototype<CmdFastBoot::GetInformation>, MakePrototype<CmdFastBoot::OnEnable>,
      MakePrototype<CmdFastBoot::OnDisable>, MakePrototype<CmdFastBoot::OnSetDefault>,
      MakePrototype<CmdFastBoot::OnSetFastBiosMode>, MakePrototype<CmdFastBoot::OnSetFastWinAniMode>,
      MakePrototype<CmdFastOn::GetInformation>, MakePrototype<CmdFastOn::SetFastOnMode>,
      MakePrototype<CmdFastOn::SetHiberOffStatus>,
      MakePrototype<CmdFastStart::GetStatus>, MakePrototype<CmdFastStart::OnEnable>,
      MakePrototype<CmdFastStart::OnDisable>}},
};

// Adds one level of the tree by scanning the whole table and creating the rows whose parent
// matches. A null parent_id selects the three top-level rows (Department, Debug, UI), "Department"
// selects twelve and "UI" five, which together make up the table's 20 rows. The function does not
// descend into what it creates, so the caller must run it again for each parent, once that parent
// exists. It makes no check for records that are already there, so it is meant to run once per
// parent.
void CreateCategories(const wchar_t* parent_id, CategoryRecord& parent) {
    // The scan runs front to back and adds each match at once, so children arrive in table order
    // whatever rows of other parents lie between them. Under UI, for example, SettingsHub comes
    // first and Settings last. Moving a row therefore changes the order of its siblings, but not
    // that of another parent's children.
    for (const CategorySpec& spec : kCategories) {
        // Null stands for "top level" on both sides, so the two null cases are settled before any
        // text is compared. The check of spec.parent must stay in front of the std::wstring,
        // because building a string from a null pointer is undefined. The string is there to
        // compare characters: a plain == between two wchar_t pointers would compare addresses, and
        // equal literals need not share one. For the row Lan with parent_id "UI", the text
        // "Department" differs and the row is passed over.
        const bool here = parent_id == nullptr ? spec.parent == nullptr
                                               : spec.parent != nullptr && std::wstring(spec.parent) == parent_id;
        // The new record is handed over as a unique_ptr, so ownership leaves this function with
        // the call. An allocation failure here is not caught locally: it ends the scan and goes to
        // the caller, while the records added by earlier passes stay in the tree.
        if (here) AddChildCategory(parent, std::make_unique<CategoryRecord>(spec.id, spec.title));
    }
}

// Builds one prototype and puts it into the category. The function is noexcept and catches
// everything a factory or the insertion throws, so the caller can loop over a block without any
// handling of its own, and one failing class costs only its own entry. There is no return value: a
// caller cannot tell from the call whether the command was added.
void Register(CategoryRecord& category, PrototypeFactory factory) noexcept {
    try {
        // The unique_ptr takes the object as soon as the factory returns. If the insertion below
        // throws, unwinding deletes the prototype instead of leaking it. Deletion goes through a
        // Command pointer, whatever the concrete class is.
        std::unique_ptr<Command> prototype(factory());
        // A factory may also decline by giving null. That case is skipped without the debug
        // message, which is kept for exceptions.
        if (!prototype) return;
        // The category gets the raw pointer while the unique_ptr still owns the object, so
        // ownership is not given up until the insertion has succeeded.
        AddCommandToCategory(category, prototype.get());
        // From here on this function no longer deletes the prototype, and the pointer held by the
        // category stays valid. Releasing before the insertion would leak the object if the
        // insertion threw; leaving the release out would destroy the prototype at the end of the
        // try block and leave the category with a dangling pointer.
        prototype.release();
    } catch (...) {
        // A prototype that cannot be built is left out; the others still register.
        ::OutputDebugStringW(L"Command catalogue: a prototype could not be built\n");
    }
}

// Callback for the radio calls set in BuildCommandCatalogue. Both detections share one try block,
// so an exception in the Bluetooth step also skips the 3G step, and no 3G presence is written in
// that run. The caller gets no result; the trace line is the one sign of a failure given here.
void DetectRadioModules() noexcept {
    try {
        // Called for its effect alone: unlike the 3G detection below, nothing is done with a
        // result here, and no presence value is written for Bluetooth at this point.
        DetectBluetoothModule();
        // The detection runs first, as the argument of the write, so a throw leaves the recorded
        // presence as it was. The outcome is stored as exactly 1 or 0. Absence is written too, so
        // a 1 from an earlier run does not survive once the module is no longer detected.
        WriteModem3GPresence(DetectModem3GModule() ? 1 : 0);
    } catch (...) {
        ovel::Trace(L"DetectRadioModules: the radio modules were not detected (exception)\n");
    }
}

// Callback that restores Wi-Fi, Bluetooth and 3G one after another inside a single try block. An
// exception stops the sequence: if the Bluetooth step throws, Wi-Fi has already been handled and
// 3G is not attempted. Nothing is rolled back, and the trace line does not say which step failed.
// A radio that must be restored regardless of the others would need a try block of its own.
void RestoreKeptRadios() noexcept {
    try {
        RestoreWifiState();
        // Reached only when the Wi-Fi step returned normally. A failure that RestoreWifiState
        // reports in some way other than an exception does not stop the sequence, because no
        // result is looked at here.
        RestoreBluetoothState();
        RestoreModem3GState();
    } catch (...) {
        ovel::Trace(L"RestoreKeptRadios: the kept radio states were not restored (exception)\n");
    }
}

// Callback that wraps TurnOnRadiosBios to give it the parameterless, non-throwing form the radio
// calls use. An exception ends in the trace line, so the caller carries on as if the call had
// finished and cannot learn from it whether the radios were switched.
void TurnOnRadios() noexcept {
    try {
        TurnOnRadiosBios();
    } catch (...) {
        ovel::Trace(L"TurnOnRadios: the radios were not turned on (exception)\n");
    }
}

// Callback that runs ReadSystemRadioState behind the same exception barrier as its neighbours. It
// returns nothing, so whatever the read produces has to reach its users by another way than this
// call.
void ShowSystemRadioState() noexcept {
    try {
        ReadSystemRadioState();
    } catch (...) {
        ovel::Trace(L"ShowSystemRadioState: the radio state was not read (exception)\n");
    }
}

// Callback through which eco mode's Wi-Fi switches reach the wireless module. It keeps two places
// in step, the WifiState held in memory and the status that WriteWifiStatus records, and both get
// the same value unchanged. Unlike the four functions above it has no try block and is not
// noexcept, so an exception from either step goes on to the code that called the recorder.
void RecordWifiSwitch(int on) {
    // The field in memory is set before the write, so code that reads WifiState during or after
    // WriteWifiStatus already sees the new value, even if the write throws. The value is not
    // reduced to 0 or 1 here; the caller decides what is stored.
    WirelessNetwork().WifiState = on;
    WriteWifiStatus(on);
}

}  // namespace

// Gives other code a view of the two tables without building anything, so it can be called whether
// or not BuildCommandCatalogue has run. It describes what should be registered, not what was: a
// prototype that failed to build, or a block whose category was not found, still appears in it.
CatalogueTables Catalogue() noexcept {
    // The tables have static storage, so the pointers stay valid after the return and the caller
    // must not free them. std::size takes each count from the array type, 20 categories and 22
    // blocks at present, so a row added to a table is counted without a change here. The order is
    // positional: each pointer is followed by its own count.
    return {kCategories, std::size(kCategories), kRegistrationBlocks, std::size(kRegistrationBlocks)};
}

// Fills the catalogue on the first call and returns at once on later ones. The order matters: the
// callbacks are in place before the first prototype is constructed, and the categories exist
// before the blocks look them up. Since the function is noexcept, an exception that leaves it ends
// the process through std::terminate. Only the category creation and the work inside Register are
// guarded here, so a step added outside them must handle its own exceptions.
void BuildCommandCatalogue() noexcept {
    // This test comes before every side effect, so a repeated call neither attaches the relays a
    // second time nor registers a second set of prototypes.
    if (CatalogueBuilt()) return;
    // Placed behind the guard, so the clean-up runs with the first build and is not repeated by
    // later calls.
    CleanOldEngineLogs();
    // The two relays are attached before any prototype is constructed. The processor receives
    // plain addresses, so the relay objects returned by MonitorRelay and ObserverRelay have to
    // outlive their attachment.
    Processor().Monitors().Attach(&MonitorRelay());
    Processor().Observers().Attach(&ObserverRelay());
    // The flag goes up before the work below is done, so a nested call, for instance from a
    // prototype's constructor, returns at the check above instead of starting a second build. It
    // therefore means "the build has begun", not "every command is registered". If creating the
    // categories fails, the flag stays set and a later call does not try again.
    SetCatalogueBuilt(true);
    // The system events and the deployment reach the touchpad model here.
    SetTouchpadCalls({&GetTouchpadType, &GetTouchpadStatus, &EnableTouchpad, &DisableTouchpad});
    // Eco mode records its Wi-Fi switches in the wireless module.
    SetWifiSwitchRecorder(&RecordWifiSwitch);
    // The airplane toggle's body and ticks are the radio family's.
    SetAirplaneToggleCalls({&ToggleAirplaneMode, &AirplaneToggleTick});
    // The four entries are matched by position: detect, restore, turn on, show. All four functions
    // have the same signature, so the compiler would accept them in a wrong order and, say, a
    // request to restore would run the detection. Keep this list in step with the structure that
    // SetRadioCalls takes.
    SetRadioCalls({&DetectRadioModules, &RestoreKeptRadios, &TurnOnRadios, &ShowSystemRadioState});

    // Both results are ignored: the host may have chosen its apartment or
    // its security already.
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                           RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_SECURE_REFS, nullptr);

    // An exception in this block does not stop the build. Categories created before it stay, and
    // the registration below still runs for those it can find. If the failure comes while the
    // children of UI are being added, for example, the twelve children of Department are complete
    // and their blocks register as usual, while blocks naming a UI child that was not created are
    // skipped.
    try {
        // Every category exists before the first registration, and none is
        // added afterwards.
        CreateCategories(nullptr, RootCategory());
        // These two ids are the only parents named in the category table. A row with any other
        // parent would match neither this loop nor the top-level call and would not be created, so
        // a new parent has to be added here as well, after its own parent. Going through
        // Department before UI also gives the creation order the table promises: three top-level
        // records, then Graphic to Input, then SettingsHub to Settings.
        for (const wchar_t* parent_id : {L"Department", L"UI"}) {
            // The parent is looked up again because CreateCategories does not return the records
            // it makes. If the lookup gives null, that parent's children are left out and the loop
            // goes on with the next id.
            if (CategoryRecord* parent = FindCategoryById(parent_id)) CreateCategories(parent_id, *parent);
        }
    } catch (...) {
        ::OutputDebugStringW(L"Command catalogue: out of memory while creating categories\n");
    }
    // Several blocks may name the same category, and their commands then follow one another in
    // block order. Graphic is filled by blocks 1, 7 and 12, which bring 1 + 7 + 12 = 20 prototypes
    // if all of them can be built. In between, other categories are filled, so merging such blocks
    // would change the order of construction. No block names Debug or Bios, so this loop adds
    // nothing to them.
    for (const RegistrationBlock& block : kRegistrationBlocks) {
        // Blocks refer to a category by its id, not by its title: the wireless blocks say "WLan",
        // although the title is "Wireless Lan". The id alone is enough, without the parent, so ids
        // have to be unique across the whole tree.
        CategoryRecord* category = FindCategoryById(block.category);
        // An unknown id drops the whole block before any of its factories is called, and no
        // message is written. A misspelled id in a block therefore shows up only as missing
        // commands.
        if (!category) continue;
        // Each entry is a factory, so a class listed in two blocks gets a separate object in each:
        // CmdSettingsHub::ShowDialog is built once for SettingsHub and again for Settings.
        // Register does not throw, so a failed entry leaves the rest of the block and the later
        // blocks unaffected, and the commands after it simply move up one place.
        for (PrototypeFactory factory : block.prototypes) Register(*category, factory);
    }
}

}  // namespace ovelcmd
