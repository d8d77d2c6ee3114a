// PC information, battery charge, the IME change of the right ALT key, the
// USB mouse monitor and the optical-drive eject record.
#pragma once

#include <ovelcmd/network/command_class.h>

#include <ovel/unique_handle.h>

#include <ovelbase/Command.h>
#include <ovelbase/Thread.h>
#include <ovelbase/Timer.h>

#include <windows.h>

#include <string>

namespace ovelcmd {

// The text SetLanguageID stores: the three language aliases applied; any text
// that is not four hexadecimal digits is refused (empty result), so the id
// in use stays.
[[nodiscard]] std::wstring AcceptedLanguageId(const std::wstring& text);

// The IME change: when this model takes part and the language is "0804" or
// "0419", the foreground thread's focus window is asked to switch to the next
// keyboard layout. The input attachment is undone after the post. Returns
// the focus window posted to (null when nothing was posted).
HWND ChangeImeOfForegroundWindow() noexcept;

// ---- USB mouse monitor ---------------------------------------------------------

inline constexpr wchar_t kMouseEnumKey[] = L"SYSTEM\\CurrentControlSet\\services\\mouhid\\Enum";
inline constexpr UINT kWmDisplayManagerEvent = 0x8B1;
inline constexpr WPARAM kUsbMouseEvent = 74;  // lParam 0 first mouse in, 1 last mouse out

// The engine's one monitor. Start is ignored while the watch runs; Stop
// signals the watch and waits for it. OVELCMD_Release stops it.
class USBMonitorThread : public Thread {
public:
    USBMonitorThread();
    ~USBMonitorThread() override;
    void Start();
    void Stop();
    [[nodiscard]] bool IsWatching() const noexcept;
    void OnThread() override;

private:
    CRITICAL_SECTION lock_;
    ovel::UniqueHandle stop_;  // signalled by Stop; owned while the watch runs
    volatile LONG watching_ = 0;
};
USBMonitorThread& TheUsbMonitor() noexcept;


}  // namespace ovelcmd

class CmdPCInfo {
public:
    OVELCMD_NETWORK_COMMAND(GetPCType);
    OVELCMD_NETWORK_COMMAND(GetPCModeID);
    OVELCMD_NETWORK_COMMAND(GetAmbientLightSensorSupport);
    OVELCMD_NETWORK_COMMAND(GetWindowsVersion);
    OVELCMD_NETWORK_COMMAND(SetLanguageID);
    OVELCMD_NETWORK_COMMAND(GetLanguageID);
    OVELCMD_NETWORK_COMMAND(GetIsSystemWow64);
};

class CmdBatteryCapacity {
public:
    OVELCMD_NETWORK_COMMAND(CmdGetBatteryCapacity);
};

// A class may not hold a member of its own name: the command's outer name is
// a namespace, which gives the same run-time type name.
namespace CmdOnImeChange {
class CmdOnImeChange : public Command {
public:
    CmdOnImeChange();
    ~CmdOnImeChange() override = default;
    Command* GetInstance() override { return new CmdOnImeChange; }
    void Run() override;
};
}  // namespace CmdOnImeChange

class CmdUSBMonitor {
public:
    OVELCMD_NETWORK_COMMAND(USBMonitorStart);
    OVELCMD_NETWORK_COMMAND(USBMonitorStop);
};
