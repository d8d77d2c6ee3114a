/*
 * Implements the commands behind several toggles: silent mode, turbo mode, touchpad and pointing
 * stick, webcam with microphone, and the wireless devices. They act through registry values, a
 * library, the display BIOS access record or window messages, and those with a result hand it back
 * through SetResult. The turbo commands share one library record that is bound on first use, and
 * the BIOS commands share the record from TheDisplayBiosAccess. The airplane toggle leaves its
 * work to calls installed with SetAirplaneToggleCalls and can go on over timer ticks after Run has
 * returned.
 */
#include <ovelcmd/system/hotkey_toggles.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/system/silent_mode.h>
#include <ovelcmd/display/display_bios_access.h>

#include <ovelcmd/engine/suite_window_commands.h>
#include <ovel/tirn/entry_points.h>

#include <ovel/library_loader.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <cwchar>
#include <mutex>

namespace ovelcmd {

namespace {

constexpr int kWindows8 = 9;

template <typename Fn>
Fn Entry(HMODULE module, const char* name) {
    // GetProcAddress gives null for a missing export, so the caller has to test the pointer before
    // calling it.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

HWND SettingsWindow() {
    // Both searches want the exact window title; the hub wins when both windows exist.
    if (HWND hub = ::FindWindowW(nullptr, L"_Korvane Settings Hub")) return hub;
    return ::FindWindowW(nullptr, L"Settings");
}

// Holds the calls for the airplane command; it is written without a lock, and the command tests
// each member before using it.
AirplaneToggleCalls g_airplane_calls;

bool WriteMachineNumber(const wchar_t* name, int value) {
    // The number travels as decimal text, 11 as L"11", while the size given is that of the DWORD.
    return WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kTppsStatusKey, name, kUserValueNumber,
                                  std::to_wstring(value), sizeof(DWORD));
}

int ReadSpeedUpManagerNumber(const wchar_t* name) {
    // _wtoi turns empty or non-numeric text into 0, so such a value cannot be told from a stored
    // 0.
    return _wtoi(ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kSilentModeKey, name, kUserValueNumber).c_str());
}

}  // namespace

// Fills the record in an order the turbo commands depend on: they test only availability before
// calling through the pointers, so it is set last, once the three entry points are known to exist.
// Each early return leaves it at its reset value.
void LoadTurboModeLibrary(TurboModeLibrary& record, int osVersionCode) noexcept {
    record = {};
    if (osVersionCode == kWindows8) return;
    HMODULE module = ovel::LoadSuiteLibrary(kTurboModeLibrary);
    // The fallback searches the System32 folder alone, so a file of the same name in the current
    // folder is not picked up.
    if (!module) module = ::LoadLibraryExW(kTurboModeLibrary, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return;
    // Stored before the entry points are checked, so that ReleaseTurboModeLibrary can free the
    // module even when the library turns out not to be usable.
    record.module = module;
    record.DllInit = Entry<decltype(record.DllInit)>(module, "DllInit");
    record.DllGetCurrentMode = Entry<decltype(record.DllGetCurrentMode)>(module, "DllGetCurrentMode");
    record.DllSetTurboWallpaperOnOff = reinterpret_cast<void*>(::GetProcAddress(module, "DllSetTurboWallpaperOnOff"));
    record.DllSwitchToMode = Entry<decltype(record.DllSwitchToMode)>(module, "DllSwitchToMode");
    // The commands call the three: a library without one of them is not used.
    if (!record.DllInit || !record.DllGetCurrentMode || !record.DllSwitchToMode) return;
    record.availability = record.DllInit();
}

void ReleaseTurboModeLibrary(TurboModeLibrary& record) noexcept {
    if (record.module) ::FreeLibrary(record.module);
    // Drops the function pointers together with the module, since they point into unloaded code
    // after FreeLibrary. A second call finds no module and does nothing.
    record = {};
}

TurboModeLibrary& TheTurboModeLibrary() noexcept {
    static TurboModeLibrary record;
    static std::once_flag bound;
    try {
        // Concurrent first callers wait here until one of them has finished loading. An exception
        // leaves the flag unset and the next call tries again, but a library that was simply not
        // found counts as done and is not looked for again.
        std::call_once(bound, [] { LoadTurboModeLibrary(record, OsVersionCode()); });
    } catch (...) {
        ovel::Trace(L"TheTurboModeLibrary: the library was not loaded (exception)\n");
    }
    return record;
}

void SetAirplaneToggleCalls(const AirplaneToggleCalls& calls) noexcept { g_airplane_calls = calls; }

}  // namespace ovelcmd

using namespace ovelcmd;

CmdSilentModeControl::CmdSetSilentMode::CmdSetSilentMode() {
    SetDesc(L"Silent Mode On Off Command");
    AddParam("OnOff", OVELCMD_TYPE_VALUE, L"On: 1, Off: 0");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : true when succeeded, false when failed");
}
void CmdSilentModeControl::CmdSetSilentMode::Run() {
    const int option = ReadSpeedUpManagerNumber(L"Option");
    int onOff = 0;
    GetParam(0, onOff);
    // For on, the stored Option picks the call: 0 leads to SetSilentOptionOne, 1 to
    // SetSilentOptionZero, and with another value neither runs. Off does not look at Option.
    if (onOff != 0) {
        if (option == 0) SetSilentOptionOne();
        else if (option == 1) SetSilentOptionZero();
    } else {
        DisableSilentMode();
    }
    // Sent after the change, so a window that rereads the settings on this message finds the new
    // ones.
    if (HWND window = SettingsWindow())
        SendToWindow(window, kWmSilentModeSettingsChanged, 0, 0, L"Silent mode: the settings window did not answer\n");
    SetResult(0, 1);
}

CmdSilentModeControl::CmdGetSilentMode::CmdGetSilentMode() {
    SetDesc(L"Silent Mode On Off status Get");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : On(1) Off(0) status");
}
// Folds the stored number to the two documented results: a Mode of 2 also reports 1.
void CmdSilentModeControl::CmdGetSilentMode::Run() { SetResult(0, ReadSpeedUpManagerNumber(L"Mode") != 0 ? 1 : 0); }

CmdSilentModeControl::GetSilentModeDisableStatus::GetSilentModeDisableStatus() {
    SetDesc(L"Check the passibility of Silent Mode config change");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE,
              L"Result : True(Can NOT change configuration) / False(Can change it)");
}
void CmdSilentModeControl::GetSilentModeDisableStatus::Run() {
    // Starts at 0 so that a key that cannot be opened reports 0, meaning the configuration can be
    // changed.
    DWORD mode = 0;
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\Shiftora", 0, KEY_QUERY_VALUE, key.put()) ==
        ERROR_SUCCESS)
        ovel::ReadRegistryNumber(key.get(), L"CurrentMode", mode);
    else
        ::OutputDebugStringW(L"ERROR : Cannot access to Registry");
    SetResult(0, mode != 0 ? 1 : 0);
}

CmdTurboMode::CmdGetTurboModeStatus::CmdGetTurboModeStatus() {
    SetDesc(L"Get GPS Turbo mode configuration(return Toggle Menu index)");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result  : Current Turbo mode index return");
}
void CmdTurboMode::CmdGetTurboModeStatus::Run() {
    TurboModeLibrary& library = TheTurboModeLibrary();
    // The test must come before the call, because DllGetCurrentMode may be null while availability
    // is 0. The result -1 then stands for no mode index.
    SetResult(0, library.availability != 0 ? library.DllGetCurrentMode() : -1);
}

CmdTurboMode::CmdSetTurboModeStatus::CmdSetTurboModeStatus() {
    SetDesc(L"Set turbo mode with index that was selected on Turbo mdoe toggle window");
    AddParam("INDEX", OVELCMD_TYPE_VALUE, L"Turbo Mode index");
}
void CmdTurboMode::CmdSetTurboModeStatus::Run() {
    TurboModeLibrary& library = TheTurboModeLibrary();
    // Keeps a null DllSwitchToMode from being called; the command then ends without switching.
    if (library.availability == 0) return;
    int index = 0;
    GetParam(0, index);
    library.DllSwitchToMode(index);
}

CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus::CmdSetTouchPadPointingStickStatus() {
    SetDesc(L"Change TouchPad / Pointing stick configuration. this command for TPPS toggle");
    AddParam("INDEX", OVELCMD_TYPE_VALUE, L"index");
}
void CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus::Run() {
    int index = 0;
    GetParam(0, index);
    display::DisplayBiosAccess& access = display::TheDisplayBiosAccess();
    // Maps the command's index to the first request byte: 0 sends 3, 1 sends 1 and 2 sends 2.
    static constexpr unsigned char kRequest[] = {3, 1, 2};
    // The range test guards the table, which has entries for 0 to 2 only. Without a module the
    // BIOS call is skipped.
    if (access.module && index >= 0 && index <= 2) {
        auto call = reinterpret_cast<CallBIOSInterfaceFn>(
            reinterpret_cast<void*>(::GetProcAddress(access.module, "CallBIOSInterface")));
        // Only the first byte is given; the initializer sets the rest of the buffer to zero.
        unsigned char buffer[kTirnBufferSize] = {kRequest[index]};
        if (call) call(0x30, buffer);
    }
    display::LoadDisplayBiosInterface(access);
    WriteMachineNumber(L"TPPSStatus", index);
}

CmdWebCamMicControl::CmdWebCamMicToggle::CmdWebCamMicToggle() {
    SetDesc(L"Set WebCam Mic status toggle. turn on both devices when both devices are off, and turn off all if "
            L"one of them is on");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1 - Webcam/Mic On || 0: Webcam/Mic off");
}
void CmdWebCamMicControl::CmdWebCamMicToggle::Run() {
    display::DisplayBiosAccess& access = display::TheDisplayBiosAccess();
    display::LoadDisplayBiosInterface(access);
    unsigned char bytes[2] = {};
    if (!display::GetWebMicStatus(access, bytes)) {
        ::OutputDebugStringW(L"Cannot Get GetWebMicStatus.");
        return;
    }
    // The two devices are switched as a pair, and one that is on is enough to turn both off. Bytes
    // {1, 0} store 0, request {0, 0} and return 0; bytes {0, 0} store 11, request {1, 1} and
    // return 1.
    const bool anyOn = bytes[0] == 1 || bytes[1] == 1;
    ::OutputDebugStringW(anyOn ? L"WEBCAM OR MIC Trun Off" : L"WEBCAM OR MIC Trun On");
    // The registry is written before the devices are touched, so a failed write ends the command
    // with both unchanged and no result set.
    if (!WriteMachineNumber(L"WebcamMicStatus", anyOn ? 0 : 11)) return;
    unsigned char wanted[2] = {static_cast<unsigned char>(anyOn ? 0 : 1), static_cast<unsigned char>(anyOn ? 0 : 1)};
    if (!display::SetWebMicStatus(access, wanted)) {
        ::OutputDebugStringW(anyOn ? L"Cannot Set SetWebMicStatus_." : L"Cannot Set SetWebMicStatus.");
        return;
    }
    SetResult(0, anyOn ? 0 : 1);
}

CmdWirelessControl::CmdAirplaneModeToggle::CmdAirplaneModeToggle() {
    SetDesc(L"Command for Airplane Mode. Turn off all wireless Devices or roll back to previous status. It returns "
            L"status value of each devices");
    AddResult("MAXINDEX", OVELCMD_TYPE_VALUE, L"Wireless Device Maxindex, (default: 5)");
    AddResult("STATUS[0]", OVELCMD_TYPE_VALUE, L"Status[0] : Wireless LAN");
    AddResult("STATUS[1]", OVELCMD_TYPE_VALUE, L"Status[0] : Bluetooth");
    AddResult("STATUS[2]", OVELCMD_TYPE_VALUE, L"Status[0] : Wireless WAN");
    AddResult("STATUS[3]", OVELCMD_TYPE_VALUE, L"Status[0] : MIC");
    AddResult("STATUS[4]", OVELCMD_TYPE_VALUE, L"Status[0] : Webcam");
}
void CmdWirelessControl::CmdAirplaneModeToggle::Run() {
    display::LoadDisplayBiosInterface(display::TheDisplayBiosAccess());
    if (HWND hub = ::FindWindowW(nullptr, L"_Korvane Settings Hub"))
        ::PostMessageW(hub, kWmDisplayManagerKey, kAirplaneKey, 0);
    // Must be set before the toggle call, which may clear it again itself; set afterwards, it
    // would mark a finished run as still going.
    SetRunFlag(true);
    // The body ends the run itself unless it started the power sequence.
    if (g_airplane_calls.toggle) g_airplane_calls.toggle(*this);
    else SetRunFlag(false);
}
void CmdWirelessControl::CmdAirplaneModeToggle::OnTimer() {
    // While a tick call is installed, it has to end the run itself. Without one the timer is
    // stopped here, or it would keep firing for a run that nothing finishes.
    if (g_airplane_calls.tick) {
        g_airplane_calls.tick(*this);
        return;
    }
    StopTimer();
    SetRunFlag(false);
}

CmdWirelessControl::CmdWirelessDeviceOnOff::CmdWirelessDeviceOnOff() {
    SetDesc(L"Check TIRN function 69 and if supports, open SettingsHub Wireless page. \nNo return/Parameter");
}
void CmdWirelessControl::CmdWirelessDeviceOnOff::Run() {
    display::DisplayBiosAccess& access = display::TheDisplayBiosAccess();
    display::LoadDisplayBiosInterface(access);
    unsigned char radios[3] = {};
    // Only the success of the query counts; the bytes it fills are not looked at.
    if (!display::CheckRadioDevicesExist(access, radios)) return;
    HWND main = ::FindWindowW(nullptr, L"OvelSettingsMainDlg");
    // Without the main window the hub is not told either. The first message argument differs by
    // receiver: 1 for the main window, 2 for the hub.
    if (!main) return;
    SendToWindow(main, kWmOpenWirelessPage, 1, 0, L"Wireless page: the main window did not answer\n");
    if (HWND hub = ::FindWindowW(nullptr, L"_Korvane Settings Hub"))
        SendToWindow(hub, kWmOpenWirelessPage, 2, 0, L"Wireless page: the settings hub did not answer\n");
}
