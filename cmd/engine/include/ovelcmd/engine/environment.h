// Facts about the machine and its Windows that the engine's models read:
// Windows version, interface language, chassis, maker's model, graphics
// vendor, editions, audit state and the maker's power schemes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ovelcmd {

// ---- Windows version and language ----------------------------------------------

// 3 NT 4.0, 4 Windows 2000, 5 XP (6 with Media Center), 7 Vista, 8 Windows 7
// and every other 6.x, 9 Windows 8 (6.2); 1 and 2 the Windows 95 family.
// Computed when the engine loads; 0 for any other version.
[[nodiscard]] int OsVersionCode() noexcept;
// "%04X" of the user's interface language, computed when the engine loads.
[[nodiscard]] std::wstring UiLanguageId();
void SetUiLanguageId(const std::wstring& id);

// The engine's version computation: 1 and the code when Windows answered the
// version query, else 0 with the code unchanged.
int GetOsVersionCode(int& code) noexcept;
// The code of one version; `code` is left alone for a version outside the table.
void OsVersionCodeFor(DWORD platform, DWORD major, DWORD minor, bool mediaCenter, int& code) noexcept;

// Module load: OsVersionCode and UiLanguageId.
void InitEnvironmentInfo() noexcept;

// ---- Chassis and model ----------------------------------------------------------

enum ChassisKindValue : int { kChassisUnknown = 0, kChassisNotebook = 1, kChassisAllInOne = 2,
                              kChassisDesktop = 3, kChassisSlate = 4 };

[[nodiscard]] int ChassisKind() noexcept;
// The chassis kind of one WMI chassis type; 0 for a type of none of the kinds.
[[nodiscard]] int ChassisKindOf(int chassisType) noexcept;

// First start-up step of OVELCMD_Init: the chassis kind from WMI.
void InitPcModelInfo() noexcept;
[[nodiscard]] bool IsAllInOneChassis() noexcept;

// WMI's Win32_ComputerSystem.Model; kept once found.
[[nodiscard]] std::wstring GetPCModelNameFromWMI();
// The model text of BIOS function 4 (at most 15 characters).
[[nodiscard]] bool QueryBiosModelName(std::string& text) noexcept;
// Reads the model text and looks its number up: PcModelNumber and PcModelName.
void LookUpPcModel() noexcept;
[[nodiscard]] bool IsModelInHookGroup() noexcept;
[[nodiscard]] int GetPcModelNumber() noexcept;   // looks the model up again
[[nodiscard]] std::wstring GetPcModelName();     // looks up while the number is 0
[[nodiscard]] bool IsImeConfigureModel() noexcept;

// ---- Editions and graphics -------------------------------------------------------

[[nodiscard]] bool IsStarterEdition() noexcept;
[[nodiscard]] bool IsNot64BitWindows() noexcept;
// "ColorMode" = 1 under HKLM Software\Korvane\OvelSettings.
bool SetColorModeRegistry() noexcept;

enum GraphicsVendorValue : int { kVendorUnknown = 0, kVendorAmd = 1, kVendorNvidia = 2, kVendorIntel = 3 };

// Detects the vendor of the first display device once per process.
void GetGraphicsVendor() noexcept;
[[nodiscard]] int GraphicsVendor() noexcept;
[[nodiscard]] std::vector<std::wstring> GraphicsDriverNames();
// The vendor and user-mode driver names of a display device id.
void GraphicsVendorOf(const std::wstring& deviceId, int& vendor, std::vector<std::wstring>& driverNames);
// Whether a module name holds one of the vendor's driver names.
[[nodiscard]] bool HasGraphicsDriver(const std::wstring& moduleName) noexcept;

// ---- Audit state -------------------------------------------------------------------

// Whether Windows is still in the maker's audit (factory) state.
[[nodiscard]] bool IsAuditMode() noexcept;
// The first answer of IsAuditMode, kept for the life of the engine; shared
// by CmdIsAuditMode and the deployment commands.
[[nodiscard]] bool CachedAuditMode() noexcept;

// ---- Power schemes -----------------------------------------------------------------

// 0 High performance, 1 Power saver, 2 the maker's scheme or the null GUID.
struct PowerSchemeTable {
    GUID schemes[3];
};
inline constexpr GUID kHighPerformanceScheme = {0x8c5e7fda, 0xe8bf, 0x4a96,
                                                {0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c}};
inline constexpr GUID kPowerSaverScheme = {0xa1841308, 0x3541, 0x4fab,
                                           {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};

void GetBatteryManagerSchemes(PowerSchemeTable& table) noexcept;
// 0, 1 or 2 when the active scheme is that entry of a fresh table, else -1.
[[nodiscard]] int GetActivePowerSchemeIndex() noexcept;

}  // namespace ovelcmd
