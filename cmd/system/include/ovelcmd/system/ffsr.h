// FFSR (BIOS function 0x7F): whether this notebook has it, its state, and
// switching it through the maker's FFSR tool (named in the registry) or,
// when switching off on Windows 8, through the BIOS. The same unit answers
// whether the mode-shift program is in its game mode.
#pragma once

#include <ovelcmd/engine/tirn_interface.h>

#include <ovel/registry.h>

#include <atomic>
#include <string>

namespace ovelcmd {

// HKEY_LOCAL_MACHINE "FFSRPath" (REG_SZ): full path of the FFSR tool.
inline constexpr wchar_t kFfsrKey[] = L"Software\\Korvane\\FFSR";
// HKEY_LOCAL_MACHINE "GameMode" (REG_DWORD), non-zero while in game mode.
inline constexpr const auto& kGameModeKey = ovel::kSettingsKey;
inline constexpr wchar_t kShiftoraWindowClass[] = L"_Shiftora_";
// How long a run of the FFSR tool is waited for.
inline constexpr unsigned long kFfsrToolWaitMs = 60000;

// 0 off, 1 on, 2 not supported; 0 when the engine loads.
std::atomic<int>& FfsrStatus() noexcept;
// The unit's BIOS accessor (null until InitFfsr).
TirnInterface* FfsrTirnInterface() noexcept;
// The unit's copy of the OS version code (8 Windows 7, 9 Windows 8).
int FfsrOsVersionCode() noexcept;
void SetFfsrOsVersionCode(int code) noexcept;

// OVELCMD_Init: creates and loads the unit's accessor and sets the status.
void InitFfsr() noexcept;
void InitFfsr(TirnInterface*& wrapper) noexcept;
// Recomputes, stores and returns FfsrStatus.
int GetFfsrStatus(TirnInterface* wrapper) noexcept;
// Status 1, then the tool with "/on".
void EnableFfsr() noexcept;
// Status 0, then the tool with "/off" (Windows 7) or the BIOS (Windows 8).
void DisableFfsr(TirnInterface* wrapper) noexcept;
int IsFfsrToolPresent() noexcept;
// "IsECSSD" of "ModelEnvironment.ini" in the tool's folder (0 without the file).
int IsEcSsdModel() noexcept;
// 1 when "GameMode" is non-zero and a "_Shiftora_" window exists, else 2.
int GetGameModeStatus() noexcept;
// OVELCMD_Release's step (added by InitFfsr): destroys the unit's accessor.
void ReleaseFfsr() noexcept;

}  // namespace ovelcmd
