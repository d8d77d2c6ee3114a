// Radios through the BIOS: wireless LAN, WWAN and Bluetooth module states
// and the power sequencing of the combined wireless module.
#include "wireless.h"

#include "app.h"
#include "registry.h"

#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <shellapi.h>

#include <optional>

namespace hwfeat {
namespace {

// Each operation here is one BIOS call that passes three checks: the call was made, its status is
// 0, and reply byte 0 is not the refusal value. A radio switch first reads the three states,
// records them for the user and posts a notice. It then writes the set back with one state changed
// and may run a power sequence. In a set, 0 is off, 1 is on and 2 stands for unknown or absent,
// the value callers start from so that a failed read still leaves something usable. Switching WWAN
// takes the same path without the notice and the power step.
constexpr int kFnRadioRead = 0x69;
constexpr int kFnRadioWrite = 0x6A;
constexpr int kFnWirelessPower = 0x75;
constexpr unsigned char kPowerQuery = 0x80;
constexpr unsigned char kRadioUnchanged = 2;

constexpr UINT kSuiteEvent = 0x8B1;
constexpr WPARAM kRadioNotice = 73;

unsigned char Byte(int v) { return static_cast<unsigned char>(v); }

// All radios travel in one request, so the caller must fill in the states it does not mean to
// change. On success the set takes the states the BIOS replied; on failure it stays as passed.
bool WriteRadioStatus(WirelessStatusSet* set) {
    BiosCall c = App().Call(kFnRadioWrite, {Byte(set->wlan), Byte(set->wwan), Byte(set->bt), kRadioUnchanged,
                                            kRadioUnchanged});
    if (!c.made) return false;
    if (c.status != 0) {
        App().CheckBiosResult(c.status);
        return false;
    }
    if (c[0] == kBiosRefused) return false;
    *set = {c[0], c[1], c[2]};
    return true;
}

// One power sequencing request; its reply byte 0, or nullopt when it failed.
std::optional<unsigned char> PowerCall(unsigned char sub_command) {
    BiosCall c = App().Call(kFnWirelessPower, {sub_command, 0, 0});
    if (!c.made) return std::nullopt;
    if (c.status != 0) {
        App().CheckBiosResult(c.status);
        return std::nullopt;
    }
    if (c[0] == kBiosRefused) return std::nullopt;
    return c[0];
}

// How long the power sequence waits for a device rescan: the caller may be
// the command server's only thread.
constexpr DWORD kRescanWaitMs = 10000;

// "DevCon.exe /rescan" from the suite's folder, hidden; waits for its end,
// at most kRescanWaitMs (the sequence then goes on with it still running).
void RunDeviceRescan() {
    std::wstring program = LibraryFolder() + L"DevCon.exe";
    wchar_t folder[256] = {};
    ::GetCurrentDirectoryW(static_cast<DWORD>(std::size(folder)), folder);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // NOCLOSEPROCESS is what makes the shell hand back a process handle to wait on. FLAG_NO_UI
    // keeps a missing program from raising an error box.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = L"/rescan";
    info.lpDirectory = folder;
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info) || !info.hProcess) return;
    const ovel::UniqueHandle process(info.hProcess);
    // A timeout only ends the wait: closing the handle afterwards does not stop the program.
    if (::WaitForSingleObject(process.get(), kRescanWaitMs) != WAIT_OBJECT_0)
        ovel::TraceFormat(L"DevCon.exe /rescan not ended after %lu ms", kRescanWaitMs);
}

// Runs only when the query answers exactly 0. The replies of the later steps are ignored, so a
// failed one does not stop the sequence. The pauses alone block the caller for 50 + 300 + 500 +
// 500 = 1350 ms, and the rescan can add ten seconds.
void PowerUp() {
    auto state = PowerCall(kPowerQuery);
    // 0: the module is powered down; 2: the BIOS does not sequence it.
    if (!state || *state != 0) return;
    PowerCall(0x84);
    ::Sleep(50);
    PowerCall(0x81);
    ::Sleep(300);
    PowerCall(0x85);
    ::Sleep(500);
    RunDeviceRescan();
    ::Sleep(500);
    PowerCall(0x83);
}

// Runs for any state but 0 (already down) and 2 (not sequenced), again without looking at the step
// replies.
void PowerDown() {
    auto state = PowerCall(kPowerQuery);
    if (!state || *state == 0 || *state == 2) return;
    PowerCall(0x82);
    ::Sleep(50);
    PowerCall(0x84);
    ::Sleep(500);
    RunDeviceRescan();
}

// State 2 passes both tests, so an unknown radio never blocks a power step. A raw value such as 5
// passes neither, and so prevents one.
bool IsFree(int v) { return v == 0 || v == 2; }
bool IsUsed(int v) { return v == 1 || v == 2; }

enum class PowerStep { None, Up, Down };

// Wireless LAN or Bluetooth through the BIOS, with the power step of the
// combined module decided from the states before the change.
int SwitchRadio(bool bluetooth, int enable) {
    WirelessStatusSet set{2, 2, 2};
    ReadRadioStatus(&set);
    // Must come before the set is changed below, because the recorded code describes the radios as
    // they were.
    WriteWirelessStatus(set);
    NotifyDisplayManager();
    bool on = enable != 0;
    PowerStep step = PowerStep::None;
    // The other radio decides, since both share the module. LAN on from wlan 0, bt 0 gives Up, but
    // with bt 1 the module is already in use and gives None. LAN off from wlan 1, bt 0 gives Down.
    if (on && IsFree(set.wlan) && IsFree(set.bt)) step = PowerStep::Up;
    else if (!on && !bluetooth && IsUsed(set.wlan) && IsFree(set.bt)) step = PowerStep::Down;
    else if (!on && bluetooth && IsFree(set.wlan) && IsUsed(set.bt)) step = PowerStep::Down;
    (bluetooth ? set.bt : set.wlan) = on ? 1 : 0;
    bool written = WriteRadioStatus(&set);
    // The step follows the radio write and runs even when that write failed; only the write
    // decides the return value.
    if (step == PowerStep::Up) PowerUp();
    else if (step == PowerStep::Down) PowerDown();
    return written ? 1 : 0;
}

}  // namespace

bool ReadRadioStatus(WirelessStatusSet* set) {
    BiosCall c = App().Call(kFnRadioRead);
    if (!c.made) return false;
    if (c.status != 0) {
        App().CheckBiosResult(c.status);
        return false;
    }
    if (c[0] == kBiosRefused) return false;
    *set = {c[0], c[1], c[2]};
    // Absence overrides whatever the BIOS replied. After a failed read this point is not reached
    // and the caller's values stand.
    if (!App().WwanPresent()) {
        ovel::Trace(L"[ODM] WWAN not exist");
        set->wwan = 2;
    }
    if (!App().BtPresent()) {
        ovel::Trace(L"[ODM] BT not exist");
        set->bt = 2;
    }
    return true;
}

// For example, {1, 2, 0} gives 100 + 20 + 0 = 120, and {5, 0, 7} gives 200 + 0 + 2 = 202.
DWORD EncodeWirelessStatus(const WirelessStatusSet& s) {
    auto digit = [](int v, DWORD unit) -> DWORD { return v == 0 ? 0 : (v == 1 ? unit : 2 * unit); };
    return digit(s.wlan, 100) + digit(s.wwan, 10) + digit(s.bt, 1);
}

void WriteWirelessStatus(const WirelessStatusSet& set) {
    WriteUserDword(kPdlCoreKey, L"WirelessStatus", EncodeWirelessStatus(set));
}

void NotifyDisplayManager() {
    if (HWND window = ::FindWindowW(nullptr, L"-Display Manager-")) ::PostMessageW(window, kSuiteEvent, kRadioNotice, 0);
}

WirelessStatusSet SoftwareRadioSet() {
    WirelessStatusSet set{0, 2, 2};
    GetWirelessLanEnableStatus_WINAPI(&set.wlan);
    // Minus one marks "not written", so that it can be told from a real state and mapped to 2.
    unsigned wwan = static_cast<unsigned>(-1);
    GetMbnSWRadioState(&wwan);
    set.wwan = wwan == static_cast<unsigned>(-1) ? 2 : static_cast<int>(wwan);
    unsigned bt = 2;
    GetBluetoothEnableStatus_Win8(&bt);
    set.bt = static_cast<int>(bt);
    return set;
}

}  // namespace hwfeat

using hwfeat::ReadRadioStatus;

// Answers 1 even when the read fails; the caller sees the failure only as state 2. The two getters
// below do the same.
HWFEAT_API int HWFEAT_CALL GetWirelessLanEnableStatus(int* state) {
    WirelessStatusSet set{2, 2, 2};
    ReadRadioStatus(&set);
    if (state) *state = set.wlan;
    return 1;
}

HWFEAT_API int HWFEAT_CALL GetWirelessWanEnableStatus(int* state) {
    WirelessStatusSet set{2, 2, 2};
    ReadRadioStatus(&set);
    if (state) *state = set.wwan;
    return 1;
}

HWFEAT_API int HWFEAT_CALL GetBluetoothEnableStatus(int* state) {
    WirelessStatusSet set{2, 2, 2};
    ReadRadioStatus(&set);
    if (state) *state = set.bt;
    return 1;
}

HWFEAT_API int HWFEAT_CALL GetAllDevicesEnableStatus(DeviceStatusSet* out, int full) {
    if (!out) return 0;
    WirelessStatusSet set{2, 2, 2};
    bool read = ReadRadioStatus(&set);
    out->wlan = set.wlan;
    out->wwan = set.wwan;
    out->bt = set.bt;
    if (!full) return read ? 1 : 0;
    // Preset to unknown because the results of the getters below are ignored and a failing one may
    // leave its field alone. With full set, the function therefore answers 1 even if the radio
    // read failed.
    out->batteryExtender = out->lightSensor = out->fastStart = 2;
    out->colourEnhancer = out->chargeableUsb = out->keyboardBacklight = 2;
    GetBatteryLifeExtenderEnableStatus(&out->batteryExtender);
    GetAmbientLightSensorEnableStatus(&out->lightSensor);
    GetFastStartEnableStatus(&out->fastStart);
    GetMovieColorEnhancerEnableStatus(&out->colourEnhancer);
    GetChargeableUSBEnableStatus(&out->chargeableUsb);
    GetKeyboardBacklitEnableStatus(&out->keyboardBacklight);
    return 1;
}

HWFEAT_API int HWFEAT_CALL SetWirelessLanEnable(int enable) { return hwfeat::SwitchRadio(false, enable); }

HWFEAT_API int HWFEAT_CALL SetBluetoothEnable(int enable) { return hwfeat::SwitchRadio(true, enable); }

HWFEAT_API int HWFEAT_CALL SetWirelessWanEnable(int enable) {
    WirelessStatusSet set{2, 2, 2};
    ReadRadioStatus(&set);
    hwfeat::WriteWirelessStatus(set);
    set.wwan = enable != 0 ? 1 : 0;
    return hwfeat::WriteRadioStatus(&set) ? 1 : 0;
}
