// The silent-mode model: the BIOS silent function (through HwFeat), slow
// optical drives and the Windows Power saver scheme, switched together; the
// scheme that was active before is kept as "PowerScheme" and made active
// again when silent mode is switched off.
//
// Values under HKEY_LOCAL_MACHINE "Software\Korvane\OvelSpeedUpManager":
//   "Mode"         DWORD, 1 while silent mode is on, 0 when off
//   "Option"       DWORD, the option last given to the BIOS: 0 automatic, 1 low
//   "PowerScheme"  REG_SZ, braced GUID of the scheme active before silent mode
//                  (the eco-mode model writes the same value)
// A missing value reads as 0 or as empty text.
#pragma once

#include <windows.h>

#include <atomic>

namespace ovelcmd {

inline constexpr wchar_t kSilentModeKey[] = L"Software\\Korvane\\OvelSpeedUpManager";
inline constexpr wchar_t kDisplayManagerTitle[] = L"-Display Manager-";
inline constexpr unsigned kWmSilentModeChanged = 0x33BF;  // to "-Display Manager-": wParam 1 on, 0 off

// Engine-wide words, refreshed by InitSilentMode and GetSilentModeSupport.
// 0 off, 1 on, 2 not available (2 when the engine loads).
std::atomic<int>& SilentModeStatus() noexcept;
// 1 when the BIOS supports function 0x31, else 0.
std::atomic<int>& SilentModeSupported() noexcept;
// 1 automatic option (stored "Option" 0), 0 low option.
std::atomic<int>& SilentOption() noexcept;

// Start-up of the model (OVELCMD_Init).
void InitSilentMode() noexcept;
// Refreshes the three words; returns SilentModeStatus.
int GetSilentModeSupport() noexcept;
// Menu-support probe: 1 unless GetSilentModeSupport answers 2.
int IsSilentMenuSupported() noexcept;

// Switches silent mode: drive speed, BIOS, power scheme, "Mode". Leaves
// SilentModeStatus to its callers.
void ApplySilentMode(int on, int option) noexcept;

// Silent mode on with the chosen option, or off: ApplySilentMode, the
// display manager told, SilentModeStatus set (the bodies of the on and off
// commands, shared with the start-up commands).
void EnableSilentMode() noexcept;
void DisableSilentMode() noexcept;

// Choose the automatic (One) or low (Zero) option; both switch silent mode
// on. Return the display manager's answer, 0 when it has no window.
int SetSilentOptionOne() noexcept;
int SetSilentOptionZero() noexcept;

// Sends kWmSilentModeChanged to "-Display Manager-" and waits for it;
// 0 when the window is absent or does not answer.
LRESULT NotifyDisplayManagerSilentMode(int on) noexcept;

int ReadSilentOption() noexcept;  // 1 when "option" reads 0, else 0
void WriteSilentOptionValue(int value) noexcept;
int ReadSilentModeValue() noexcept;
void WriteSpeedUpManagerMode(int value) noexcept;

// "PowerScheme" as a GUID; the all-zero GUID when it is missing or not a GUID.
void ReadSilentSavedScheme(GUID& scheme) noexcept;
// Stores the scheme's braced text as "PowerScheme".
void SaveSilentSavedScheme(const GUID& scheme) noexcept;

}  // namespace ovelcmd
