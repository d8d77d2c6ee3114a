// iSCT, switched by the BIOS (function 0x84) on notebooks whose iSCT
// software is installed.
#pragma once

#include <ovelcmd/engine/tirn_interface.h>

#include <atomic>

namespace ovelcmd {

// HKEY_LOCAL_MACHINE key of the iSCT software, 64-bit view.
inline constexpr wchar_t kIsctKey[] = L"Software\\Intel\\Intel Smart Connect Technology";

// 0 off, 1 on, 2 not available; 0 when the engine loads.
std::atomic<int>& IsctStatus() noexcept;
TirnInterface* IsctTirnInterface() noexcept;

// OVELCMD_Init: creates and loads the unit's accessor, then the status
// (2 without a BIOS call when the software is not installed).
void InitIsct() noexcept;
void InitIsct(TirnInterface*& wrapper) noexcept;
int IsIsctInstalled() noexcept;
// Updates IsctStatus from the BIOS (2 when it gives no usable answer).
void GetIsctStatus(TirnInterface* wrapper) noexcept;
// 1 when the BIOS confirmed a state (on or off), else 0. Leaves IsctStatus.
int SetIsctEnable(TirnInterface* wrapper, int enable) noexcept;
// OVELCMD_Release's step (added by InitIsct): destroys the unit's accessor.
void ReleaseIsct() noexcept;

}  // namespace ovelcmd
