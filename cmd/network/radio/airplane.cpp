/*
 * Follows the system radio state in the registry to drive an indicator through TirnInterface, and
 * switches wireless LAN, 3G and Bluetooth off together and back on. One AirplaneMonitor owns the
 * BIOS object and the watch thread, and InitAirplaneMonitor has to run before the indicator can
 * change. The switching code saves which radios were on as a three-digit WirelessStatus code,
 * which LeaveAirplaneMode or a later toggle decodes. ToggleAirplaneMode switches at once and
 * leaves the timed rest to AirplaneToggleTick, linked by command.step.
 */
#include <ovelcmd/network/radio.h>

#include <ovelcmd/network/wireless_network.h>
#include <ovelcmd/network/wireless_network_commands.h>

#include <ovelcmd/display/display_bios_access.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/user_context.h>

#include <ovel/never_destroyed.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <ovelbase/Thread.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace ovelcmd {

namespace {

constexpr DWORD kNotifyFilter =
    REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES | REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_SECURITY;

bool ReadRadioState(HKEY key, DWORD& value) {
    const auto read = ovel::ReadRegistryFullDword(key, nullptr);
    if (!read) return false;
    value = *read;
    return true;
}

// Watches the system radio state and keeps the airplane indicator in step.
class AirplaneMonitor : public Thread {
public:
    AirplaneMonitor() : Thread(L"AirplaneMonitor") {}
    ~AirplaneMonitor() override { Release(); }

    void Init() {
        std::lock_guard<std::mutex> hold(lock_);
        if (!bios_) bios_ = std::make_unique<TirnInterface>();
        bios_->Load();
    }

    // Takes no lock: Stop holds lock_ while it waits for the watch thread, and that thread calls
    // this, so locking here could deadlock. Without a BIOS object the call does nothing.
    void SetIndicator(bool radiosOn) {
        if (bios_) bios_->SetRadioOnFlag(radiosOn);
    }

    void Start() {
        std::lock_guard<std::mutex> hold(lock_);
        if (running_) return;  // already watching
        // A watch that ended by itself, say because the key could not be opened, still has its
        // thread and stop event to clear away.
        Reap();
        stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!stop_) ovel::TraceFormat("Error in 2nd CreateEvent (%ld)", static_cast<long>(::GetLastError()));
        // Set before the thread exists, because OnThread clears it on exit; set afterwards, it
        // could report a finished watch as running.
        running_ = true;
        try {
            StartThread();
        } catch (...) {
            // No thread ran to clear the flag; left true, it would make later starts return early.
            running_ = false;
            throw;
        }
    }

    void Stop() noexcept {
        std::lock_guard<std::mutex> hold(lock_);
        if (stop_) ::SetEvent(stop_);
        Reap();
    }

    // The watch ended and the indicator's BIOS object gone.
    void Release() noexcept {
        // Stop takes lock_ itself and std::mutex is not recursive, so the lock below must wait
        // until it returns. By then the watch thread no longer uses bios_.
        Stop();
        std::lock_guard<std::mutex> hold(lock_);
        bios_.reset();
    }

    bool Running() const noexcept { return running_; }
    AirplaneWatchPasses Passes() const noexcept { return {armed_, read_}; }

    void OnThread() override;

private:
    // Waits for the last watch's thread and closes its stop event.
    void Reap() noexcept {
        StopThread();
        if (stop_) ::CloseHandle(stop_);
        stop_ = nullptr;
    }

    std::mutex lock_;
    std::unique_ptr<TirnInterface> bios_;
    HANDLE stop_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<unsigned> armed_{0};
    std::atomic<unsigned> read_{0};
};

// Never destroyed: its thread and its BIOS object go with OVELCMD_Release.
AirplaneMonitor& Monitor() {
    static ovel::NeverDestroyed<AirplaneMonitor> monitor;
    return monitor.get();
}

void ReleaseAirplaneMonitor() noexcept { Monitor().Release(); }

void AirplaneMonitor::OnThread() {
    struct Finished {
        std::atomic<bool>& running;
        ~Finished() { running = false; }
    } finished{running_};
    HKEY key = nullptr;
    const LONG opened = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSystemRadioStateKey, 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) {
        ovel::TraceFormat("Error in RegOpenKeyEx (%ld)", opened);
        return;
    }
    HANDLE change = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!change) ovel::TraceFormat("Error in CreateEvent (%ld)", static_cast<long>(::GetLastError()));
    // The order matters: index 0 means a change, and any other wait result ends the loop. When
    // both are signalled the change is reported first, and the stop is seen on a later wait.
    const HANDLE events[2] = {change, stop_};
    auto request = [&]() {
        // A registry notice fires once, so each pass must request it again. The final TRUE makes
        // the call return at once and signal the event later.
        const LONG status = ::RegNotifyChangeKeyValue(key, TRUE, kNotifyFilter, change, TRUE);
        if (status != ERROR_SUCCESS) ovel::TraceFormat("Error in RegNotifyChangeKeyValue (%ld).\n", status);
        if (status == ERROR_SUCCESS) ++armed_;
        return status == ERROR_SUCCESS;
    };
    // Each read follows the arming of the watch: a change between a read and
    // a later arming would otherwise go unseen. A first read that fails leaves
    // the state unknown: the next read that succeeds sets the indicator.
    DWORD last = 0;
    if (change && stop_ && request()) {
        bool known = ReadRadioState(key, last);
        ++read_;
        for (;;) {
            // A failed wait ends the watch as the stop event does.
            if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) break;
            ::ResetEvent(change);
            // Requested only after the reset; the other way round, the reset could wipe out the
            // signal of a change arriving in between.
            const bool armed = request();
            DWORD value = 0;
            // A notice can come without a new value, so an equal one is ignored. Going from 0 to 1
            // passes false to the indicator, and going back passes true.
            if (ReadRadioState(key, value) && (!known || value != last)) {
                ::OutputDebugStringA(value == 0 ? "Airplane on => off." : "Airplane off => on.");
                SetIndicator(value == 0);
                last = value;
                known = true;
            }
            // With no notice pending, no further change could wake the loop. The value above is
            // still applied, but the pass counts in neither armed_ nor read_.
            if (!armed) break;
            ++read_;
        }
    }
    // Closing the key signals a notice still pending on it, so the key goes before the event.
    if (::RegCloseKey(key) != ERROR_SUCCESS) ::OutputDebugStringA("Error in RegCloseKey.\n");
    if (change && !::CloseHandle(change)) ::OutputDebugStringA("Error in CloseHandle.\n");
}

}  // namespace

// ---- The monitor ----

void InitAirplaneMonitor() {
    Monitor().Init();
    // Needs Init first: without the BIOS object SetIndicator would drop the value.
    ReadSystemRadioState();
    AddReleaseStep(&ReleaseAirplaneMonitor);
    WriteCompletionLine(L"AirplaneMonitor");
}

void ReadSystemRadioState() {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSystemRadioStateKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
    DWORD value = 0;
    const bool read = ReadRadioState(key.get(), value);
    key.reset();
    if (read) Monitor().SetIndicator(value == 0);
}

void StartAirplaneMonitor() { Monitor().Start(); }
void StopAirplaneMonitor() noexcept { Monitor().Stop(); }
bool AirplaneMonitorRunning() noexcept { return Monitor().Running(); }
AirplaneWatchPasses AirplaneMonitorPasses() noexcept { return Monitor().Passes(); }

// ---- Saved radio states ----

bool StoreWirelessStatus(const wchar_t* valueName, int code) {
    return WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kWirelessStatusKey, valueName, kUserValueNumber,
                                  std::to_wstring(code), sizeof(DWORD));
}

int LoadWirelessStatus(const wchar_t* valueName) {
    const std::wstring text = ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kWirelessStatusKey, valueName, kUserValueNumber);
    // A missing value counts as 0, which has no digit 1, so leaving airplane mode then switches
    // nothing on.
    return text.empty() ? 0 : _wtoi(text.c_str());
}

// Packs one digit per radio with weights 100, 10 and 1, in the order wireless LAN, 3G, Bluetooth.
// The bytes {1, 2, 0} give 100 + 20 + 0 = 120.
int WirelessStatusCode(const unsigned char radios[3]) noexcept {
    int code = 0;
    for (int i = 0, weight = 100; i < 3; ++i, weight /= 10)
        code += weight * (radios[i] == 1 ? 1 : radios[i] == 0 ? 0 : 2);
    return code;
}

// ---- CmdAirplane ----

int GetAirplaneStatus() {
    WirelessNetwork().InstallHandler();
    const int lan = GetWirelessLanStatus();
    const int bluetooth = RefreshBluetoothState();
    const int modem = GetModem3GStatus();
    if (lan == 2 && bluetooth == 2 && modem == 2) return 2;
    if (lan == 1 || bluetooth == 1 || modem == 1) return 0;
    return 1;
}

void EnterAirplaneMode() {
    WirelessNetwork().InstallHandler();
    const int lan = GetWirelessLanStatus();
    const int bluetooth = RefreshBluetoothState();
    const int modem = GetModem3GStatus();
    // Saved as the toggle saves them, for the way back.
    if (lan == 1 || bluetooth == 1 || modem == 1) {
        // The modem goes in the middle to match the digits LeaveAirplaneMode decodes. With no
        // radio on nothing is saved, so entering twice keeps the first code instead of overwriting
        // it with one that restores nothing.
        const unsigned char radios[3] = {static_cast<unsigned char>(lan), static_cast<unsigned char>(modem),
                                         static_cast<unsigned char>(bluetooth)};
        StoreWirelessStatus(L"WirelessStatus", WirelessStatusCode(radios));
    }
    if (lan == 1) SwitchWirelessLan(0);
    if (bluetooth == 1) SwitchBluetooth(0);
    if (modem == 1) SwitchModem3G(0);
}

void LeaveAirplaneMode() {
    const int code = LoadWirelessStatus(L"WirelessStatus");
    // Only a digit of 1 switches a radio on: 120 turns on the wireless LAN and leaves the other
    // two alone.
    if (code / 100 == 1) SwitchWirelessLan(1);
    if ((code / 10) % 10 == 1) SwitchModem3G(1);
    if (code % 10 == 1) SwitchBluetooth(1);
}

// ---- The toggle ----

namespace {

void ReadBackResults(Command& command, display::DisplayBiosAccess& access) {
    unsigned char record[5] = {2, 2, 2, 2, 2};
    display::CheckRadioDevicesExist(access, record);
    for (int i = 0; i < 5; ++i) command.SetResult(1 + i, record[i]);
}

void RadioStep(display::DisplayBiosAccess& access, unsigned char subCommand) {
    unsigned char bytes[3] = {subCommand, 0, 0};
    display::CallRadioBiosFunction(access, bytes);
}

}  // namespace

int ToggleAirplaneMode(CmdWirelessControl::CmdAirplaneModeToggle& command) {
    display::DisplayBiosAccess& access = display::TheDisplayBiosAccess();
    unsigned char radios[5] = {2, 2, 2, 2, 2};
    if (!display::CheckRadioDevicesExist(access, radios)) {
        ::OutputDebugStringW(L"Cannot Get RFOnOffStatus.");
        command.SetRunFlag(false);
        return 0;
    }
    int absent = 0;
    for (int i = 0; i < 3; ++i)
        if (radios[i] == 2) ++absent;
    command.SetResult(0, 3 - absent);
    unsigned char power[3] = {0x80, 0, 0};
    if (radios[0] == 1 || radios[1] == 1 || radios[2] == 1) {
        // Saved before any radio is touched, so a failed write ends the toggle with the radios as
        // they were.
        if (!StoreWirelessStatus(L"WirelessStatus", WirelessStatusCode(radios))) {
            command.SetRunFlag(false);
            return 0;
        }
        if (radios[2] == 1) StopBluetoothServices();
        unsigned char off[5] = {0, 0, 0, 2, 2};
        display::CallDeviceStatusFunction(access, off);
        ReadBackResults(command, access);
        // The first byte carries the request in and the reply out. A reply of 0 or 2 ends the
        // command here, without timed steps.
        if (display::CallRadioBiosFunction(access, power) && power[0] != 2 && power[0] != 0) {
            RadioStep(access, 0x82);
            command.powerOnPending = false;
            command.step = 1008;
            command.StartTimer(50);
        } else {
            command.SetRunFlag(false);
        }
    } else {
        const int code = LoadWirelessStatus(L"WirelessStatus");
        unsigned char saved[5] = {static_cast<unsigned char>(code / 100), static_cast<unsigned char>((code / 10) % 10),
                                  static_cast<unsigned char>(code % 10), 2, 2};
        display::CallDeviceStatusFunction(access, saved);
        if (saved[2] == 1) StartBluetoothServices();
        ReadBackResults(command, access);
        if (display::CallRadioBiosFunction(access, power) && power[0] == 0) {
            display::GetRfOnOffStatus(access);
            command.powerOnPending = true;
            command.step = 1006;
            command.StartTimer(50);
        } else {
            command.SetRunFlag(false);
        }
    }
    return 1;
}

// Runs one step per tick, then schedules the next or clears the run flag. Switching on goes
// through 1006, 1007, 1005 and 1004 after timers of 50, 300, 500 and 500; switching off goes
// through 1008 and 1005 after 50 and 500.
void AirplaneToggleTick(CmdWirelessControl::CmdAirplaneModeToggle& command) {
    display::DisplayBiosAccess& access = display::TheDisplayBiosAccess();
    command.StopTimer();
    switch (command.step) {
        case 1004:
            RadioStep(access, 0x83);
            command.SetRunFlag(false);
            return;
        case 1005:
            RunDevConRescan();
            // Both directions share this step; the flag sends only the switch-on path to 1004.
            if (command.powerOnPending) {
                command.powerOnPending = false;
                command.step = 1004;
                command.StartTimer(500);
            } else {
                command.SetRunFlag(false);
            }
            return;
        case 1006:
            RadioStep(access, 0x81);
            command.step = 1007;
            command.StartTimer(300);
            return;
        case 1007:
            RadioStep(access, 0x85);
            command.step = 1005;
            command.StartTimer(500);
            return;
        case 1008:
            display::GetRfOnOffStatus(access);
            command.step = 1005;
            command.StartTimer(500);
            return;
        default:
            command.SetRunFlag(false);
            return;
    }
}

}  // namespace ovelcmd
