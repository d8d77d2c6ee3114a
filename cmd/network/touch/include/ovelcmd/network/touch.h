// Touchpad and touch screen: the touchpad through the switch program
// "PadToggle" in the user's session and the BIOS functions 0x2F/0x30, the
// touch screen through the user's "TouchGate" setting, and the two
// touch-controller configurations through the controller's configuration
// tool and "TouchCtl".
//
// Everything runs on the command's thread and waits for the programs it
// starts (up to 8000 ms per PadToggle run).
#pragma once

#include <ovelbase/Command.h>

#include <windows.h>

#include <string>

namespace ovelcmd {

// ---- Touchpad module ----------------------------------------------------------------

// Touchpad status 1 on, 0 off, 2 unknown or not supported; type 0 PadToggle
// answers, 1 the BIOS answers, 2 neither.
inline constexpr int kTouchpadOff = 0;
inline constexpr int kTouchpadOn = 1;
inline constexpr int kTouchpadUnknown = 2;
inline constexpr int kTouchpadTypePadToggle = 0;
inline constexpr int kTouchpadTypeBios = 1;
inline constexpr int kTouchpadTypeNone = 2;

inline constexpr DWORD kPadToggleWaitMs = 8000;

// True when this process runs on 64-bit Windows: a 64-bit process, or a
// 32-bit one under WOW64.
[[nodiscard]] bool RunsOn64BitWindows() noexcept;

// PadToggle relative to the host program's folder, for this process's Windows.
[[nodiscard]] const wchar_t* PadTogglePath() noexcept;

// Engine load (the users count is raised); works once until released.
void InitTouchpad() noexcept;
// OVELCMD_Init: the module's own BIOS-interface object, loaded.
void InitTouchpadBios() noexcept;
// OVELCMD_Release's step: lowers the users count; at 0 the BIOS object goes.
void ReleaseTouchpad() noexcept;

void EnableTouchpad() noexcept;
void DisableTouchpad() noexcept;
[[nodiscard]] int GetTouchpadStatus() noexcept;
[[nodiscard]] int GetTouchpadType() noexcept;

// Starts the program in the served session with the token of its
// explorer.exe that runs as the session's user (none: no start), and waits
// up to kPadToggleWaitMs. Exit code 1: status 1,
// answer 1; 2: status 0, answer 1; still running: status 2, answer 1;
// anything else (or no start): status 2, answer 0.
int StartProcessInUserSessionTp(int& status, const std::wstring& path, const std::wstring& argument,
                                bool hide) noexcept;

// ---- Touch screen -------------------------------------------------------------------

// The user's touch setting, Software\Microsoft\Wisp\Touch "TouchGate".
inline constexpr wchar_t kTouchSettingKey[] = L"Software\\Microsoft\\Wisp\\Touch";
inline constexpr wchar_t kTouchGateValue[] = L"TouchGate";

// SM_DIGITIZER bits that mean a touch screen: integrated touch, multi-input,
// ready.
inline constexpr int kDigitizerTouchBits = 0x01 | 0x40 | 0x80;

// GetSystemMetrics(SM_DIGITIZER). A unit of its own (digitizer.cpp): a test
// program may define this function itself in place of the library's.
int ReadDigitizerMetric() noexcept;

// 0 or 1 from "TouchGate": missing value 1, 1 gives 1, anything else 0; a key
// that does not open 0.
[[nodiscard]] int ReadTouchScreenEnabled() noexcept;
// Writes "TouchGate" into the key, which is not made when missing; 1 when it
// was written, else 0 and a line for the debugger.
int WriteTouchScreenEnabled(int value) noexcept;
// 2 without a touch digitizer, else ReadTouchScreenEnabled().
[[nodiscard]] int ReadTouchScreenStatus() noexcept;
// The last touch-screen status read (nothing reads it back).
int& TouchScreenStatus() noexcept;

// The folder above the host program's folder, with its trailing backslash.
[[nodiscard]] std::wstring TouchConfigurationRoot();
// Runs the configuration tool of "Sensitivity" or "Anti-Noise" (waits up to
// 4500 ms), then RunTouchCtlChecksum.
void SetTouchScreenSensitivity() noexcept;
void SetTouchScreenAntiNoise() noexcept;
// "TouchCtl.exe -f" in the configuration root; waits up to 2000 ms.
void RunTouchCtlChecksum() noexcept;

}  // namespace ovelcmd

#define OVELCMD_TOUCH_COMMAND(Name)                          \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }

#define OVELCMD_TOUCH_SCREEN_COMMAND(Name)                   \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        ~Name() override = default;                          \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }

class CmdTouchScreen {
public:
    OVELCMD_TOUCH_SCREEN_COMMAND(CmdGetStatus);
    OVELCMD_TOUCH_SCREEN_COMMAND(CmdOnDisable);
    OVELCMD_TOUCH_SCREEN_COMMAND(CmdOnEnable);
    OVELCMD_TOUCH_SCREEN_COMMAND(CmdOnRecover);
    OVELCMD_TOUCH_SCREEN_COMMAND(CmdSensitivity);
    OVELCMD_TOUCH_SCREEN_COMMAND(CmdAntiNoise);
};

class CmdTouchpad {
public:
    OVELCMD_TOUCH_COMMAND(OnDisable);
    OVELCMD_TOUCH_COMMAND(OnEnable);
    OVELCMD_TOUCH_COMMAND(GetStatus);
    OVELCMD_TOUCH_COMMAND(GetType);
    OVELCMD_TOUCH_COMMAND(SyncLED);
};

#undef OVELCMD_TOUCH_COMMAND
#undef OVELCMD_TOUCH_SCREEN_COMMAND
