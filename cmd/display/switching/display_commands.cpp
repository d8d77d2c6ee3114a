/*
 * Carries out the display commands: counting monitors, reporting and switching the display
 * combination, opening a display control panel, and reading or writing the DPI setting. Each
 * constructor declares a description with any parameters and results, and Run addresses these by
 * the position in which they were added. Setting commands and control commands work on two
 * separate CDisplayChanger objects, created on first use and dropped by one release step. The
 * control side depends on call order: GetConnectedDisplayMode builds the toggle table that
 * ChangeDisplayConfiguration later indexes.
 */
#include <ovelcmd/display/display_commands.h>

#include <ovelcmd/display/brightness.h>
#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_bios_access.h>
#include <ovelcmd/display/display_changer.h>
#include <ovelcmd/display/display_topology.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/program_launch.h>

#include <ovel/never_destroyed.h>
#include <ovel/registry.h>
#include <ovel/trace.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ovelcmd::display {
namespace {

constexpr int kDesktop = 3;
constexpr int kIntelMultiDisplayModel = 26;

// The flag sits beside the changer because the object can exist before Init has succeeded: Setting
// only creates it, and ReadySetting calls Init.
struct SettingInstance {
    std::unique_ptr<CDisplayChanger> changer;
    bool initialised = false;
};

// The changers hold the graphics vendors' libraries: never destroyed at
// unload, released by OVELCMD_Release.
SettingInstance& SettingSlot() {
    static ovel::NeverDestroyed<SettingInstance> instance;
    return instance.get();
}

// A second changer, apart from the setting one, so a refresh by a setting command leaves alone the
// toggle table and counts the control commands read.
std::unique_ptr<CDisplayChanger>& ControlSlot() {
    static ovel::NeverDestroyed<std::unique_ptr<CDisplayChanger>> slot;
    return slot.get();
}

// Empties both slots, whichever of them registered the step. Replacing the whole SettingInstance
// also clears initialised, so a changer created later goes through Init again.
void ReleaseDisplayChangers() noexcept {
    SettingSlot() = SettingInstance{};
    ControlSlot().reset();
}

SettingInstance& Setting() {
    SettingInstance& instance = SettingSlot();
    if (!instance.changer) {
        instance.changer = std::make_unique<CDisplayChanger>();
        AddReleaseStep(&ReleaseDisplayChangers);
    }
    return instance;
}

// Init until it has succeeded once, then the refresh the commands read from.
CDisplayChanger& ReadySetting(bool refresh = true) {
    SettingInstance& s = Setting();
    // A result other than 1 leaves the flag false and the next command tries again; the refresh
    // below runs whether or not Init succeeded.
    if (!s.initialised) s.initialised = s.changer->Init() == 1;
    if (refresh) s.changer->RefreshConnectedDisplays();
    return *s.changer;
}

// Works from the counts the changer already holds, since neither this function nor GetDisplayMode
// refreshes them. Fewer than two displays settle the answer without querying the topology.
int DisplayTopologyMode(CDisplayChanger& c) {
    if (c.m_nInternalConnected + c.m_nExternalConnected < 2) return LCD_ONLY;
    const int topology = c.Topology() ? c.Topology()->QueryDisplayTopology() : kTopologyUnknown;
    switch (topology) {
        case DISPLAYCONFIG_TOPOLOGY_CLONE: return CLONE;
        case DISPLAYCONFIG_TOPOLOGY_EXTEND: return MULTI_VIEW;
        case DISPLAYCONFIG_TOPOLOGY_EXTERNAL: return c.Facts().pcType == kDesktop ? LCD_ONLY : PROJECT_ONLY;
        default: return LCD_ONLY;
    }
}

// Returns 4, 3 or 2, and the later test wins: with three displays and m_nGpuMode 2 the result is
// 2, even if m_bAtiMultiGpu had just made it 3. m_bMultiDisplay is raised here but not lowered.
int SettingsHubCandidates(CDisplayChanger& c) {
    c.RefreshConnectedDisplays();
    if (c.m_nGpuMode == 2 && c.Facts().osVersion >= 7) c.RefreshExternalGpu();
    // One internal and five external displays give min(6, 4) = 4 and go on to the tests below; one
    // and one give 2 and return at once, leaving the flags untouched.
    c.m_nAllConnectedDisplayNum = std::min(c.m_nInternalConnected + c.m_nExternalConnected, 4);
    if (c.m_nAllConnectedDisplayNum <= 2) return 4;
    int page = 4;
    if (c.Vendor() == kVendorIntel && c.Facts().osVersion >= 7)
        c.m_bIntelMultiDisplay = c.Facts().pcModel == kIntelMultiDisplayModel ? 1 : 0;
    if (c.m_bAtiMultiGpu || c.m_bIntelMultiDisplay) {
        c.m_bMultiDisplay = 1;
        page = 3;
    }
    if (c.m_nGpuMode == 2) {
        c.m_bMultiDisplay = 1;
        page = 2;
    }
    return page;
}

// The model test comes first, so that model gets GfxUI.exe whatever m_nGpuMode says. Otherwise
// mode 2 leads to the NVIDIA panel and other modes open desk.cpl through control.exe.
void RunDisplayPanel(CDisplayChanger& c) {
    if (c.Facts().pcModel == kIntelMultiDisplayModel) {
        RunInUserSession(SystemToolPath(L"GfxUI.exe"), L"", 1);
        return;
    }
    if (c.m_nGpuMode != 2) {
        RunInUserSession(SystemToolPath(L"control.exe"), L"desk.cpl", 0);
        return;
    }
    const auto folder = ovel::GetRegistryText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                              L"ProgramFilesDir", MAX_PATH);
    // An unreadable folder or a program that can't be opened ends the command quietly; only a
    // failed launch is traced.
    if (!folder) return;
    const std::wstring program = *folder + L"\\NVIDIA Corporation\\Control Panel Client\\nvcplui.exe";
    if (!CanOpenFileForReading(program)) return;
    if (!RunInUserSession(program, L"", 0)) ovel::Trace(L"NVIDIA CONTROL PANEL");
}

// The user the DPI values belong to; false when the name was refused.
bool AdoptUser(const Command& command, int index) {
    std::wstring name;
    command.GetParam(index, name);
    return AdoptNamedUser(name, L"Command: display DPI, user");
}

}  // namespace

// Init runs once, straight after creation, and its result is ignored. Unlike ReadySetting, later
// calls neither retry it nor refresh the displays.
CDisplayChanger& DisplayControlChanger() {
    std::unique_ptr<CDisplayChanger>& slot = ControlSlot();
    if (!slot) {
        slot = std::make_unique<CDisplayChanger>();
        AddReleaseStep(&ReleaseDisplayChangers);
        slot->Init();
    }
    return *slot;
}

bool DisplayControlChangerCreated() noexcept { return ControlSlot() != nullptr; }

// Starts from the monitor service's device count and, for the desktop type only, takes off default
// monitors found in the first two entries. With Count 3 and defaults in values 0 and 1, n goes 3,
// 2, 1; with Count 2 it stops at 1 and value 1 isn't examined. An unreadable count gives 0.
int ReadMonitorCount(int pcType) {
    constexpr wchar_t kEnum[] = L"SYSTEM\\CurrentControlSet\\services\\monitor\\Enum";
    const auto count = ovel::ReadRegistryFullDword(HKEY_LOCAL_MACHINE, kEnum, L"Count");
    if (!count) return 0;
    int n = static_cast<int>(*count & 0xFF);
    if (pcType != kDesktop) return n;
    auto isDefault = [&](const wchar_t* value) {
        const auto text = ovel::GetRegistryText(HKEY_LOCAL_MACHINE, kEnum, value, 512);
        // In an entry such as DISPLAY\Default_Monitor, the first 8 characters are DISPLAY and its
        // backslash, so the 7 letters of Default start at position 8. The length test of 8 + 7 =
        // 15 comes first because compare throws when its start lies beyond the end.
        return text && text->size() >= 15 && text->compare(8, 7, L"Default") == 0;
    };
    if (isDefault(L"0")) {
        --n;
        if (n == 2 && isDefault(L"1")) --n;
    }
    return n;
}

}  // namespace ovelcmd::display

using namespace ovelcmd::display;

// ---- CmdDisplaySetting -------------------------------------------------------------------

CmdDisplaySetting::GetConnectMonitorCount::GetConnectMonitorCount() {
    SetDesc(L"Get the connected monitor count");
    AddResult("GETCOUNT", OVELCMD_TYPE_VALUE, L"Connected monitor count");
}
void CmdDisplaySetting::GetConnectMonitorCount::Run() {
    CDisplayChanger& c = ReadySetting();
    SetResult(0, ReadMonitorCount(c.Facts().pcType));
}

CmdDisplaySetting::GetAllDeviceMonitorCount::GetAllDeviceMonitorCount() {
    SetDesc(L"Get All monitor count");
    AddResult("GETCOUNT", OVELCMD_TYPE_VALUE, L"All monitor counts");
}
void CmdDisplaySetting::GetAllDeviceMonitorCount::Run() {
    CDisplayChanger& c = ReadySetting();
    SetResult(0, std::min(c.m_nInternalConnected + c.m_nExternalConnected, 4));
}

CmdDisplaySetting::GetDisplaySettingsHubUI::GetDisplaySettingsHubUI() {
    SetDesc(L"Get Settings Hub UI configuration. (Get the candidate UI configuration)");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result");
}
void CmdDisplaySetting::GetDisplaySettingsHubUI::Run() { SetResult(0, SettingsHubCandidates(ReadySetting())); }

CmdDisplaySetting::GetDisplayMode::GetDisplayMode() {
    SetDesc(L"Get Current display configuration mode");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 0.LCD_ONLY 1.PROJECT_ONLY 2.MULTI_VIEW 3.CLONE 4.ETC");
}
void CmdDisplaySetting::GetDisplayMode::Run() { SetResult(0, DisplayTopologyMode(*Setting().changer)); }

CmdDisplaySetting::GetInstalledDisplay::GetInstalledDisplay() {
    SetDesc(L"Get the internal(installed) moniter number");
    AddResult("GETCOUNT", OVELCMD_TYPE_VALUE, L"Internal moniter number");
}
void CmdDisplaySetting::GetInstalledDisplay::Run() { SetResult(0, ReadySetting().m_nGpuMode); }

CmdDisplaySetting::RunDisplaySettingDetail::RunDisplaySettingDetail() {
    SetDesc(L"Open Control Panel display page or intel Graphic Control Panel");
}
void CmdDisplaySetting::RunDisplaySettingDetail::Run() { RunDisplayPanel(ReadySetting()); }

CmdDisplaySetting::SetDisplayMode::SetDisplayMode() {
    SetDesc(L"Set Display Mode");
    AddParam("DISPLAYMODE", OVELCMD_TYPE_VALUE, L"Configuration");
    AddParam("ChangeModebyUI", OVELCMD_TYPE_VALUE, L"IsChangedbyUI");
    AddResult("RESULT", OVELCMD_TYPE_VALUE, L"Functino success/fail");
}
void CmdDisplaySetting::SetDisplayMode::Run() {
    int mode = 0, fromUi = 0;
    GetParam(0, mode);
    GetParam(1, fromUi);
    SettingInstance& s = Setting();
    // The qualification is needed because inside this class the plain name SetDisplayMode means
    // the class itself, not the function.
    SetResult(0, ovelcmd::display::SetDisplayMode(*s.changer, s.initialised, mode, fromUi));
}

// ---- CmdDisplayControl -------------------------------------------------------------------

CmdDisplayControl::CmdGetIsTopologyExternal::CmdGetIsTopologyExternal() {
    SetDesc(L"Check whether System only shows External monitor or not");
    AddResult("STATUS", OVELCMD_TYPE_VALUE, L"Result : External Monitor only - False, others true");
}
// Gives 1 for an external-only topology and 0 for everything else, including absent API functions
// and failed queries.
void CmdDisplayControl::CmdGetIsTopologyExternal::Run() {
    const DisplayApi& api = DisplayFunctions();
    int external = 0;
    UINT32 np = 0, nm = 0;
    if (api.GetDisplayConfigBufferSizes && api.QueryDisplayConfig &&
        api.GetDisplayConfigBufferSizes(QDC_ALL_PATHS, &np, &nm) == ERROR_SUCCESS) {
        std::vector<DISPLAYCONFIG_PATH_INFO> paths(std::max(np, 1u));
        std::vector<DISPLAYCONFIG_MODE_INFO> modes(std::max(nm, 1u));
        DISPLAYCONFIG_TOPOLOGY_ID topology{};
        // QueryDisplayConfig reports a topology id only with QDC_DATABASE_CURRENT; with its other
        // query types the last argument has to be null.
        if (api.QueryDisplayConfig(QDC_DATABASE_CURRENT, &np, paths.data(), &nm, modes.data(), &topology) ==
            ERROR_SUCCESS)
            external = topology == DISPLAYCONFIG_TOPOLOGY_EXTERNAL ? 1 : 0;
    }
    SetResult(0, external);
}

CmdDisplayControl::CmdResetDisplay::CmdResetDisplay() {
    SetDesc(L"Reset LCD Display. LCD Only / Backlit on / set Brightness level to 8");
}
void CmdDisplayControl::CmdResetDisplay::Run() {
    ovelcmd::TirnInterface& tirn = ovelcmd::EngineTirnInterface();
    tirn.Load();
    tirn.QueryModelNumber();
    g_nDisplayModelCode = tirn.ModelNumber();
    DisplayControlChanger().ResetDisplay();
    // Backlight on through the display BIOS access, as an earlier command
    // loaded it (nothing is loaded here), then full brightness.
    int backlightOn = 1;
    CallBiosByteFunction(TheDisplayBiosAccess(), backlightOn, 0x2E);
    SetWmiBrightnessLevel();
}

CmdDisplayControl::GetConnectedDisplayMode::GetConnectedDisplayMode() {
    SetDesc(L"Get Connected information for Display Toggle. This command must be called before "
            L"ChangeDisplayConfiguration");
    AddResult("DisplayMode", OVELCMD_TYPE_VALUE, L"Result : Currently connected Display Mode(int) return");
    AddResult("ConnectedDisplayConfig", OVELCMD_TYPE_VALUE,
              L"Result : Currently connected Display config value(int) return");
    AddResult("ActiveDisplay", OVELCMD_TYPE_VALUE, L"Result : current Active Display(int) return");
    AddResult("ProfileModeOn", OVELCMD_TYPE_VALUE, L"Result : Profile Mode on / off status");
    AddResult("AllConnectedDisplayNum", OVELCMD_TYPE_VALUE, L"Result : all connected display Number");
    AddResult("MAXINDEX", OVELCMD_TYPE_VALUE, L"MAX Index for toggle");
}
// The toggle table is built before the results are copied, because they include m_nMaxIndex, the
// bound ChangeDisplayConfiguration checks. The table stays on the control changer for that later
// command.
void CmdDisplayControl::GetConnectedDisplayMode::Run() {
    CDisplayChanger& c = DisplayControlChanger();
    int mode = 0;
    c.GetConnectedDisplayMode(mode);
    BuildDisplayToggleTable(c);
    SetResult(0, mode);
    SetResult(1, c.m_nConnectedDisplay);
    SetResult(2, c.m_nActiveDisplay);
    SetResult(3, c.m_bProfileModeOn);
    SetResult(4, std::min(c.m_nAllConnectedDisplayNum, 4));
    SetResult(5, c.m_nMaxIndex);
}

CmdDisplayControl::ChangeDisplayConfiguration::ChangeDisplayConfiguration() {
    SetDesc(L"Do the Display toggle with pre-defined Configuration. Before call this command, program must call "
            L"GetConnectedDisplayMode command.");
    AddParam("INDEX", OVELCMD_TYPE_VALUE, L"index for Toggle command");
}
void CmdDisplayControl::ChangeDisplayConfiguration::Run() {
    CDisplayChanger& c = DisplayControlChanger();
    // Starts outside the valid range, so an index that isn't filled in is rejected below instead
    // of selecting position 0.
    int index = -1;
    GetParam(0, index);
    // Only positions of the table the last GetConnectedDisplayMode built.
    if (index < 0 || index >= c.m_nMaxIndex || index >= 14) return;
    int target = c.m_nToggle[index];
    c.ChangeDisplayCombination(target, 0);
}

CmdDisplayControl::ChangeMultiDisplayConfiguration::ChangeMultiDisplayConfiguration() {
    SetDesc(L"Do the Display toggle with pre-defined Configuration. Before call this command, program must call "
            L"GetConnectedDisplayMode command. This command is for Multi Display");
    AddParam("INDEX", OVELCMD_TYPE_VALUE, L"index for Toggle command");
}
void CmdDisplayControl::ChangeMultiDisplayConfiguration::Run() {
    CDisplayChanger& c = DisplayControlChanger();
    int index = 0;
    GetParam(0, index);
    // Index 1 becomes 3 and other values pass unchanged, so 0, 1, 2 arrive as 0, 3, 2.
    // ChangeDisplayConfigurationByMessage passes lParam on without this step, so its callers must
    // already send 3.
    c.ChangeMultiDisplayCombination(index == 1 ? 3 : index);
}

CmdDisplayControl::ChangeDisplayConfigurationByMessage::ChangeDisplayConfigurationByMessage() {
    SetDesc(L"Do the Display toggle with pre-defined Configuration. It toggle with Message information, Multi "
            L"Display uses lParam, normal toggle uses wParam.");
    AddParam("WPARAM", OVELCMD_TYPE_VALUE, L"TOGGLE Info(wParam)");
    AddParam("LPARAM", OVELCMD_TYPE_VALUE, L"TOGGLE Info(lParam)");
}
void CmdDisplayControl::ChangeDisplayConfigurationByMessage::Run() {
    CDisplayChanger& c = DisplayControlChanger();
    int wParam = 0, lParam = 0;
    GetParam(0, wParam);
    GetParam(1, lParam);
    // The refresh result picks the route at the time of the call, and the parameter belonging to
    // the other route is ignored.
    if (c.RefreshExternalGpu()) {
        c.ChangeMultiDisplayCombination(lParam);
        return;
    }
    c.ChangeDisplayCombination(wParam, 0);
}

CmdDisplayControl::GetDisplayDPI::GetDisplayDPI() {
    SetDesc(L"Get display DPI for OS. 0: 100%, 1: 125%, 2: 150%");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
    AddResult("DPIMODE", OVELCMD_TYPE_VALUE, L"0: 100%, 1: 125%, 2: 150%");
}
void CmdDisplayControl::GetDisplayDPI::Run() {
    if (!AdoptUser(*this, 0)) return;
    const std::wstring text = ovelcmd::ReadUserRegistryValue(HKEY_CURRENT_USER, L"Control Panel\\Desktop\\WindowMetrics",
                                                             L"AppliedDPI", ovelcmd::kUserValueNumber);
    const long dpi = std::wcstol(text.c_str(), nullptr, 10);
    // The scales follow from 96 as 100%: 120 / 96 = 1.25 and 144 / 96 = 1.5. Empty or non-numeric
    // text converts to 0 and so reports 3, like any other DPI.
    SetResult(0, dpi == 96 ? 0 : dpi == 120 ? 1 : dpi == 144 ? 2 : 3);
}

CmdDisplayControl::SetDisplayDPI::SetDisplayDPI() {
    SetDesc(L"Set display DPI for OS. 0: 100%, 1: 125%, 2: 150%");
    AddParam("DPIMode", OVELCMD_TYPE_VALUE, L"Set DPI mode. 0: 100%, 1: 125%, 2: 150%");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void CmdDisplayControl::SetDisplayDPI::Run() {
    int mode = 0;
    GetParam(0, mode);
    if (!AdoptUser(*this, 1)) return;
    // Also the value an unknown mode ends up with: mode 7 is traced and stores 96, while mode 2
    // stores 144.
    int dpi = 96;
    if (mode == 1) dpi = 120;
    else if (mode == 2) dpi = 144;
    else if (mode != 0) ovel::Trace(L"Command: SetDisplayDPI, Wrong DPI mode.");
    ovelcmd::WriteUserRegistryValue(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels",
                                    ovelcmd::kUserValueNumber, std::to_wstring(dpi), sizeof(DWORD));
}

CmdDisplayControl::IsHighDPISupport::IsHighDPISupport() {
    SetDesc(L"Get 150% DPI support. 0: not support, 1: support");
    AddResult("HighDPISupport", OVELCMD_TYPE_VALUE, L"0: not support, 1: support");
}
// Divides the widest mode by the narrowest one between 1024 and 1999 pixels and asks whether the
// ratio reaches 1.5. Widths 1920 and 1024 give 1.875 and the result 1; 1366 and 1024 give about
// 1.33 and the result 0.
void CmdDisplayControl::IsHighDPISupport::Run() {
    const DisplayApi& api = DisplayFunctions();
    // 2000 lies above the widths the filter admits, so the first admitted mode replaces it. With
    // no modes at all, 0 / 2000 gives the result 0.
    DWORD largest = 0, smallest = 2000;
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    for (DWORD i = 0; api.EnumDisplaySettingsW(nullptr, i, &mode); ++i) {
        largest = std::max(largest, mode.dmPelsWidth);
        if (mode.dmPelsWidth >= 1024 && mode.dmPelsWidth < 2000) smallest = std::min(smallest, mode.dmPelsWidth);
    }
    SetResult(0, static_cast<double>(largest) / static_cast<double>(smallest) >= 1.5 ? 1 : 0);
}
