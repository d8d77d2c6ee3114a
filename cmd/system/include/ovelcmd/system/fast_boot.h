// Fast boot (the BIOS fast mode, the Windows boot animation and the delay of
// the startup entries) and fast-on (the BIOS hybrid shutdown and the user's
// power-button choice), with their command classes.
//
// Values live under HKLM "Software\Korvane\OvelSettings" as REG_DWORDs. The
// fast boot dialog is the top-level window titled "_Korvane Fast Boot"; it
// gets message 0x4D2 (wParam 1 on, 0 off) when fast boot is switched.
// Everything runs on the command thread; nothing here throws.
#pragma once

#include <ovelbase/Command.h>

#include <windows.h>

#include <atomic>

namespace ovelcmd {

class TirnInterface;

inline constexpr wchar_t kFastBootWindowTitle[] = L"_Korvane Fast Boot";
inline constexpr UINT kFastBootSwitchedMessage = 0x4D2;
// How long the boot-animation change waits for bcdedit.
inline constexpr DWORD kBootAnimationWaitMs = 3000;

// ---- Fast boot ----------------------------------------------------------------

// Null before InitFastBoot; released by OVELCMD_Release.
TirnInterface* FastBootWrapper() noexcept;
// OVELCMD_Init: the wrapper, loaded, and FastBiosState from the BIOS.
void InitFastBoot() noexcept;

// The fast BIOS on when the state is known (FastBiosState 1 and
// "FastBiosMode" 1 only when the BIOS accepted), the basic animation, the
// dialog told, every startup entry delayed and the boot marker set to "2".
void EnableFastBoot(TirnInterface* wrapper) noexcept;
// The fast BIOS off when the state is known ("FastBiosMode" 0 when the BIOS
// accepted), the standard animation, FastBiosState 0 unless it is 2, the
// dialog told.
void DisableFastBoot(TirnInterface* wrapper) noexcept;
// The fast BIOS on as EnableFastBoot, the standard animation, the dialog
// told, then the boot optimiser's simple optimisation. 1.
int RestoreFastBootDefaults(TirnInterface* wrapper) noexcept;
// The BIOS fast mode alone, also while FastBiosState is 2; "FastBiosMode"
// follows when the BIOS accepted.
void SetFastBiosModeOnly(TirnInterface* wrapper, int enable) noexcept;
// System32's bcdedit "/set bootux basic" (non-zero) or "standard", elevated
// and hidden, waited for up to kBootAnimationWaitMs; "FastWinAni" 1 or 0 only
// when it ended with exit code 0. True when it was written.
bool SetWindowsBootAnimation(int basic) noexcept;
[[nodiscard]] int ReadFastBiosMode() noexcept;  // 0 when unreadable
[[nodiscard]] int ReadFastWinAni() noexcept;    // 0 when unreadable
// "FastBiosMode" = FastBiosState (1, 0, or 2 for anything else).
void WriteFastBiosMode() noexcept;
// The suite's "QVDSpeedBoot.exe /simpleOptimize", elevated and hidden, in the
// current folder; waited for up to ProgramWaitLimit(). True when it started
// and ended within that time.
bool RunSimpleBootOptimize() noexcept;

// ---- Fast-on ------------------------------------------------------------------

TirnInterface* FastOnWrapper() noexcept;
// 1 on, 0 off or not available; 2 until InitFastOn.
std::atomic<int>& FastOnState() noexcept;
void InitFastOn() noexcept;

[[nodiscard]] int ReadHiberOffNotAsk() noexcept;        // 0 when unreadable
// True when written.
bool WriteHiberOffNotAsk(int value) noexcept;
[[nodiscard]] int ReadHiberOffChosenOption() noexcept;  // -1 when unreadable
bool WriteHiberOffChosenOption(int value) noexcept;
// The power-button action of the active scheme: the mains index on mains,
// the battery index otherwise; 0 when it cannot be read.
[[nodiscard]] int ReadActiveSchemeValue() noexcept;
// The user's choice: 2 ask, else 0 fast-on when "HiberOff_ChosenOption" is
// greater than 0, else 1 the Windows setting.
[[nodiscard]] int ReadFastOnMode() noexcept;

}  // namespace ovelcmd

#define OVEL_FAST_BOOT_COMMAND(Name)                      \
    class Name : public Command {                         \
    public:                                               \
        Name();                                           \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                              \
    }

class CmdFastBoot {
public:
    OVEL_FAST_BOOT_COMMAND(GetInformation);
    OVEL_FAST_BOOT_COMMAND(OnEnable);
    OVEL_FAST_BOOT_COMMAND(OnDisable);
    OVEL_FAST_BOOT_COMMAND(OnSetDefault);
    OVEL_FAST_BOOT_COMMAND(OnSetFastBiosMode);
    OVEL_FAST_BOOT_COMMAND(OnSetFastWinAniMode);
};

class CmdFastOn {
public:
    OVEL_FAST_BOOT_COMMAND(GetInformation);
    OVEL_FAST_BOOT_COMMAND(SetFastOnMode);
    OVEL_FAST_BOOT_COMMAND(SetHiberOffStatus);
};

#undef OVEL_FAST_BOOT_COMMAND
