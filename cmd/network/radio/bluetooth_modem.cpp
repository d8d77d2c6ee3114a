/*
 * Reads, caches and switches the Bluetooth and 3G radios, and keeps their last chosen states in
 * the registry. Each operation picks its route by Windows version: separate calls from Windows 8
 * on, the BIOS device status and enable calls before it. The status readers refresh the two atomic
 * caches, while the switch functions write just the saved choice, so a cache follows a switch at
 * the next status read.
 */
#include <ovelcmd/network/radio.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/engine/program_launch.h>

#include <hwfeat/HwFeat.h>

#include <iterator>

namespace ovelcmd {

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Korvane\\OvelSettings";
constexpr wchar_t kWifiManagerKey[] = L"Software\\Korvane\\pdlcore\\wifimanager";
constexpr int kWindows8 = 9;

std::atomic<RadioSleep> g_sleep{nullptr};
std::atomic<int> g_bluetooth{2};
std::atomic<int> g_modem{2};

void Wait(DWORD ms) {
    // Loaded once into a local, so a concurrent SetRadioSleep(nullptr) cannot clear the pointer
    // between the test and the call.
    if (RadioSleep sleep = g_sleep.load()) sleep(ms);
    else ::Sleep(ms);
}

int ReadNumber(const wchar_t* key, const wchar_t* name) {
    const std::wstring text = ReadUserRegistryValue(HKEY_LOCAL_MACHINE, key, name, kUserValueNumber);
    // A missing value reads as 0, the same as a stored 0.
    return text.empty() ? 0 : _wtoi(text.c_str());
}

bool WriteNumber(const wchar_t* key, const wchar_t* name, int value) {
    return WriteUserRegistryValue(HKEY_LOCAL_MACHINE, key, name, kUserValueNumber, std::to_wstring(value),
                                  sizeof(DWORD));
}

bool Windows8() { return OsVersionCode() >= kWindows8; }

// The BIOS device status with the three radios preset to 2; false when the
// read failed (the set is then as preset).
bool ReadDeviceStatus(DeviceStatusSet& status) {
    status = {};
    status.wlan = status.wwan = status.bt = 2;
    return GetAllDevicesEnableStatus(&status, 0) == 1;
}

}  // namespace

void SetRadioSleep(RadioSleep sleep) noexcept { g_sleep = sleep; }

// ---- Bluetooth ----

std::atomic<int>& BluetoothState() noexcept { return g_bluetooth; }

void InitBluetooth() {
    // From Windows 8 on nothing is read here, and the cache stays at 2 until the first
    // RefreshBluetoothState.
    if (!Windows8()) {
        DeviceStatusSet status;
        if (ReadDeviceStatus(status)) g_bluetooth = status.bt;
    }
    WriteCompletionLine(L"Bluetooth");
}

int RefreshBluetoothState() noexcept {
    if (Windows8()) {
        // Preset to 2, so a call that leaves it untouched caches "absent or unknown".
        unsigned state = 2;
        GetBluetoothEnableStatus_Win8(&state);
        g_bluetooth = static_cast<int>(state);
    } else {
        DeviceStatusSet status;
        if (ReadDeviceStatus(status)) g_bluetooth = status.bt;
    }
    return g_bluetooth;
}

int ReadBTKeepStatus() { return ReadNumber(kSettingsKey, L"BTKeepStatus"); }
void WriteBTKeepStatus(int value) { WriteNumber(kSettingsKey, L"BTKeepStatus", value); }
int ReadBluetoothStatus() { return ReadNumber(kSettingsKey, L"Status_BT"); }
void WriteBluetoothStatus(int value) { WriteNumber(kSettingsKey, L"Status_BT", value); }
int ReadFirstOOBE() { return ReadNumber(kWifiManagerKey, L"FirstOOBE"); }
int ReadBluetoothPresence() { return ReadNumber(kWifiManagerKey, L"BT"); }
bool WriteBluetoothPresence(int value) { return WriteNumber(kWifiManagerKey, L"BT", value); }

void RestoreBluetoothState() {
    // Acts only when the keep option is 1 and the saved state is off; a saved 1 switches nothing
    // on.
    if (ReadBTKeepStatus() != 1 || ReadBluetoothStatus() != 0) return;
    SetBluetoothEnable(0);
    g_bluetooth = 0;
}

bool DetectBluetoothModule() {
    bool present = DetectBluetoothModuleWmi();
    // The registry is searched only when WMI finds nothing. The earlier BT value must be read
    // before the return line overwrites it: with no match, FirstOOBE 0 and BT 1, the result
    // written is 1 again.
    if (!present) present = DetectBluetoothModuleRegistry();
    // An earlier positive detection holds after the first start-up.
    if (ReadFirstOOBE() == 0 && ReadBluetoothPresence() == 1) present = true;
    return WriteBluetoothPresence(present ? 1 : 0);
}

bool StartBluetoothServices() {
    Wait(kBluetoothServiceWaitMs);
    bool started = false;
    for (const wchar_t* name : kBluetoothServices)
        if (StartServiceAndWait(name)) started = true;
    return started;
}

bool StopBluetoothServices() {
    bool stopped = false;
    // Walks the list backwards, so the service started last is stopped first.
    for (auto it = std::rbegin(kBluetoothServices); it != std::rend(kBluetoothServices); ++it)
        if (StopServiceAndWait(*it)) stopped = true;
    if (stopped) Wait(kBluetoothServiceWaitMs);
    return stopped;
}

void SwitchBluetooth(int on) {
    if (Windows8()) {
        SetBluetoothEnable_Win8(on);
    } else if (on) {
        // The radio is enabled before its services start and, in the branch below, disabled only
        // after they have stopped. StartBluetoothServices begins with its own wait, which also
        // separates the two steps here.
        SetBluetoothEnable(1);
        StartBluetoothServices();
    } else {
        StopBluetoothServices();
        SetBluetoothEnable(0);
    }
    WriteBluetoothStatus(on);
}

// ---- 3G modem ----

std::atomic<int>& Modem3GState() noexcept { return g_modem; }

void InitModem3G() {
    GetModem3GStatus();
    WriteCompletionLine(L"Modem3G");
}

int GetModem3GStatus() noexcept {
    if (Windows8()) {
        // Starts as -1, so a call that fills in nothing can be told from a real state; the check
        // after the branches turns -1 into 2.
        unsigned state = static_cast<unsigned>(-1);
        GetMbnSWRadioState(&state);
        g_modem = static_cast<int>(state);
    } else {
        DeviceStatusSet status;
        if (ReadDeviceStatus(status)) g_modem = status.wwan;
    }
    if (g_modem == -1) g_modem = 2;
    return g_modem;
}

int Read3GKeepStatus() { return ReadNumber(kSettingsKey, L"3GKeepStatus"); }
void Write3GKeepStatus(int value) { WriteNumber(kSettingsKey, L"3GKeepStatus", value); }
int ReadModem3GStatus() { return ReadNumber(kSettingsKey, L"Status_3G"); }
void WriteModem3GStatus(int value) { WriteNumber(kSettingsKey, L"Status_3G", value); }
bool WriteModem3GPresence(int value) { return WriteNumber(kWifiManagerKey, L"3G", value); }

void RestoreModem3GState() {
    // The same rule as for Bluetooth: only a kept "off" is applied again.
    if (Read3GKeepStatus() != 1 || ReadModem3GStatus() != 0) return;
    SetWirelessWanEnable(0);
    g_modem = 0;
}

void SwitchModem3G(int on) {
    if (Windows8()) SetMbnSWRadioState(on);
    else SetWirelessWanEnable(on);
    // Saved whatever the switch call did, since its result is not checked.
    WriteModem3GStatus(on);
}

}  // namespace ovelcmd
