// The CmdBluetooth, CmdModem3G, CmdAirplane and hotkey toggle commands
// pushed from another process into the suite's command server with the real
// engine, on the simulated notebook: the BIOS stand-in on Windows 7, the
// Bluetooth switch program and the mobile-broadband stand-in on Windows 8.
#include <cmdtest/real_engine.h>

#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Sends named commands through a RealEngineSession and compares the text the client prints with
// the expected transcript, then checks what the commands left in the registry and the simulated
// state. In a script, "get:" looks a command up, "int:" sets an input, "push" runs it and "rint:"
// prints a result. State that the server reads while loading has to be set before the session is
// created. The Bluetooth and modem helpers hide which simulated source holds a radio, so the same
// tests serve Windows 7 and Windows 8.
constexpr wchar_t kSettingsKey[] = L"Software\\Korvane\\OvelSettings";
constexpr wchar_t kWifiManagerKey[] = L"Software\\Korvane\\pdlcore\\wifimanager";
constexpr wchar_t kPdlCoreKey[] = L"Software\\Korvane\\pdlcore";
constexpr wchar_t kRadioStateKey[] = L"SYSTEM\\CurrentControlSet\\Control\\RadioManagement\\SystemRadioState";

// Copies character by character, which is right only for ASCII such as the command names here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Version 6.2 is the first that counts: 6.1 gives false, while 6.2 and 10.0 give true. The radio
// helpers below choose their source by this answer.
bool Windows8() {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExW(&info);
#pragma GCC diagnostic pop
    return info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion >= 2);
}

// Returns 0xFFFFFFFF for a value that is missing or unreadable, which lets a test check that a
// choice was never stored.
DWORD ReadDword(const wchar_t* key, const wchar_t* name) {
    DWORD value = 0, size = sizeof(value);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return 0xFFFFFFFF;
    return value;
}

void WriteDword(HKEY root, const wchar_t* key, const wchar_t* name, DWORD value) {
    ::RegSetKeyValueW(root, key, name, REG_DWORD, &value, sizeof(value));
}

// Keeps the calls in logged order and matches the start of the line only, so a longer call with
// the same first bytes is included.
std::vector<std::wstring> BiosCalls(const wchar_t* prefix) {
    std::vector<std::wstring> out;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// 0xFF means the state was never set, which keeps it apart from off, on and absent.
DWORD Bios(const wchar_t* name) { return simnb::GetDword(L"Bios", name, 0xFF); }

// Makes a best effort: services that are missing or already stopped are passed over, and the
// function does not wait for a stop to finish.
void StopBluetoothServices() {
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return;
    for (const wchar_t* name : {L"Bluetooth OBEX Service", L"Bluetooth Media Service", L"Bluetooth Device Monitor"}) {
        if (SC_HANDLE service = ::OpenServiceW(manager, name, SERVICE_STOP)) {
            SERVICE_STATUS status = {};
            ::ControlService(service, SERVICE_CONTROL_STOP, &status);
            ::CloseServiceHandle(service);
        }
    }
    ::CloseServiceHandle(manager);
}

// Gives each test a simulated notebook with both radio modules fitted. A test that needs one
// absent changes that before it opens its session.
class RadiosThroughTheServer : public testing::Test {
protected:
    void SetUp() override {
        // Bluetooth and the 3G modem are fitted.
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            WriteDword(root, kWifiManagerKey, L"BT", 1);
            WriteDword(root, kWifiManagerKey, L"3G", 1);
        }
        // The modem is marked present in the mobile-broadband state as well, because the registry
        // flags alone do not describe it to the Windows 8 path.
        simnb::SetDword(L"Mbn", L"Present", 1);
    }
    void TearDown() override {
        // Values left here would change the next test: a keep flag read as 0 and a missing
        // Status_BT are both expected at a clean start.
        for (const wchar_t* v : {L"BTKeepStatus", L"Status_BT", L"3GKeepStatus", L"Status_3G", L"Status_WIFI"})
            ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSettingsKey, v);
        ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kPdlCoreKey, L"WirelessStatus");
        ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kPdlCoreKey, L"WebcamMicStatus");
        ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kPdlCoreKey, L"TPPSStatus");
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRadioStateKey);
        // Other programs' hardware library reads these at its load.
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            for (const wchar_t* v : {L"BT", L"3G"}) ::RegDeleteKeyValueW(root, kWifiManagerKey, v);
        // Switching Bluetooth on can leave its services running, and they live outside the
        // simulated instance.
        StopBluetoothServices();
    }
    // The state of the Bluetooth radio where this Windows version keeps it.
    static DWORD BluetoothRadio() {
        // The default of 1 on Windows 8 means a radio that nobody has set counts as on, whereas
        // the BIOS branch gives 0xFF.
        return Windows8() ? simnb::GetDword(L"Bluetooth", L"Radio", 1) : Bios(L"Bluetooth");
    }
    static void SetBluetoothRadio(DWORD on) {
        if (Windows8()) simnb::SetDword(L"Bluetooth", L"Radio", on);
        else simnb::SetDword(L"Bios", L"Bluetooth", on);
    }
    // Follows the same split as Bluetooth: the software radio of the mobile-broadband state on
    // Windows 8, the WWAN state of the BIOS before it.
    static DWORD ModemRadio() { return Windows8() ? simnb::GetDword(L"Mbn", L"SoftwareRadio", 1) : Bios(L"Wwan"); }
    static void SetModemRadio(DWORD on) {
        if (Windows8()) simnb::SetDword(L"Mbn", L"SoftwareRadio", on);
        else simnb::SetDword(L"Bios", L"Wwan", on);
    }

    testsupport::ScopedSimInstance machine_{L"radio-transport"};
};

}  // namespace

TEST_F(RadiosThroughTheServer, EveryCommandIsFoundByName) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const std::vector<std::wstring> names = {
        L"CmdBluetooth::GetStatus", L"CmdBluetooth::OnEnable", L"CmdBluetooth::OnDisable",
        L"CmdBluetooth::GetCheckStatusKeepBT", L"CmdBluetooth::SetCheckStatusKeepBT",
        L"CmdModem3G::GetStatus", L"CmdModem3G::OnEnable", L"CmdModem3G::OnDisable",
        L"CmdModem3G::GetCheckStatusKeep3G", L"CmdModem3G::SetCheckStatusKeep3G",
        L"CmdAirplane::GetStatus", L"CmdAirplane::OnEnable", L"CmdAirplane::OnDisable",
        L"CmdAirplane::AirplaneMonitorStart", L"CmdAirplane::AirplaneMonitorStop",
        L"CmdWirelessControl::CmdAirplaneModeToggle", L"CmdWirelessControl::CmdWirelessDeviceOnOff",
        L"CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus",
        L"CmdWebCamMicControl::CmdWebCamMicToggle",
    };
    std::vector<std::wstring> args;
    std::string expected;
    // Builds the script and its expected output together. The 1 after each name means that the
    // command was found; nothing is pushed, so no command runs.
    for (const std::wstring& name : names) {
        args.push_back(L"get:" + name);
        expected += "get " + Narrow(name) + " 1\n";
    }
    EXPECT_EQ(session.Run(args), expected);
}

TEST_F(RadiosThroughTheServer, BluetoothIsSwitchedReportedAndItsChoiceKept) {
    SetBluetoothRadio(1);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // One script reads the status, switches the radio off and reads again, so r0 goes from 1 to 0
    // within one client. The checks after it confirm that the radio itself changed and that the
    // choice was stored.
    EXPECT_EQ(session.Run({L"get:CmdBluetooth::GetStatus", L"push", L"rint:0", L"get:CmdBluetooth::OnDisable",
                           L"push", L"get:CmdBluetooth::GetStatus", L"push", L"rint:0"}),
              "get CmdBluetooth::GetStatus 1\npush 0\nr0 1\nget CmdBluetooth::OnDisable 1\npush 0\n"
              "get CmdBluetooth::GetStatus 1\npush 0\nr0 0\n");
    EXPECT_EQ(BluetoothRadio(), 0u);
    EXPECT_EQ(ReadDword(kSettingsKey, L"Status_BT"), 0u);
    // The first read of the keep flag gives 0 because the value does not exist yet. After input 0
    // is set to 1 and pushed, the second read gives 1.
    EXPECT_EQ(session.Run({L"get:CmdBluetooth::OnEnable", L"push", L"get:CmdBluetooth::GetCheckStatusKeepBT", L"push",
                           L"rint:0", L"get:CmdBluetooth::SetCheckStatusKeepBT", L"int:0=1", L"push",
                           L"get:CmdBluetooth::GetCheckStatusKeepBT", L"push", L"rint:0"}),
              "get CmdBluetooth::OnEnable 1\npush 0\nget CmdBluetooth::GetCheckStatusKeepBT 1\npush 0\nr0 0\n"
              "get CmdBluetooth::SetCheckStatusKeepBT 1\npush 0\nget CmdBluetooth::GetCheckStatusKeepBT 1\npush 0\nr0 1\n");
    EXPECT_EQ(BluetoothRadio(), 1u);
    EXPECT_EQ(ReadDword(kSettingsKey, L"Status_BT"), 1u);
    EXPECT_EQ(ReadDword(kSettingsKey, L"BTKeepStatus"), 1u);
}

TEST_F(RadiosThroughTheServer, TheModemIsSwitchedReportedAndItsChoiceKept) {
    SetModemRadio(1);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run({L"get:CmdModem3G::GetStatus", L"push", L"rint:0", L"get:CmdModem3G::OnDisable", L"push",
                           L"get:CmdModem3G::GetStatus", L"push", L"rint:0", L"get:CmdModem3G::SetCheckStatusKeep3G",
                           L"int:0=1", L"push", L"get:CmdModem3G::GetCheckStatusKeep3G", L"push", L"rint:0"}),
              "get CmdModem3G::GetStatus 1\npush 0\nr0 1\nget CmdModem3G::OnDisable 1\npush 0\n"
              "get CmdModem3G::GetStatus 1\npush 0\nr0 0\nget CmdModem3G::SetCheckStatusKeep3G 1\npush 0\n"
              "get CmdModem3G::GetCheckStatusKeep3G 1\npush 0\nr0 1\n");
    EXPECT_EQ(ModemRadio(), 0u);
    EXPECT_EQ(ReadDword(kSettingsKey, L"Status_3G"), 0u);
    // The keep flag and the last choice are separate values: the modem is off with the choice 0
    // while the flag is 1.
    EXPECT_EQ(ReadDword(kSettingsKey, L"3GKeepStatus"), 1u);
    EXPECT_EQ(session.Run({L"get:CmdModem3G::OnEnable", L"push"}), "get CmdModem3G::OnEnable 1\npush 0\n");
    EXPECT_EQ(ModemRadio(), 1u);
    EXPECT_EQ(ReadDword(kSettingsKey, L"Status_3G"), 1u);
}

TEST_F(RadiosThroughTheServer, WithoutAModemItsStatusIsTwo) {
    // Both sources are set to absent, so the test holds on either Windows version. The registry
    // flag still says fitted, and the status must be 2 all the same.
    simnb::SetDword(L"Mbn", L"Present", 0);
    simnb::SetDword(L"Bios", L"Wwan", 2);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run({L"get:CmdModem3G::GetStatus", L"push", L"rint:0"}),
              "get CmdModem3G::GetStatus 1\npush 0\nr0 2\n");
}

TEST_F(RadiosThroughTheServer, AirplaneModeSwitchesTheRadiosOffAndBack) {
    simnb::SetDword(L"Bios", L"Wlan", 1);
    SetBluetoothRadio(0);
    SetModemRadio(1);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // The status is 0 while a radio is on and 1 once they are off, read before and after the
    // switch in one client.
    EXPECT_EQ(session.Run({L"get:CmdAirplane::GetStatus", L"push", L"rint:0", L"get:CmdAirplane::OnEnable", L"push",
                           L"get:CmdAirplane::GetStatus", L"push", L"rint:0"}),
              "get CmdAirplane::GetStatus 1\npush 0\nr0 0\nget CmdAirplane::OnEnable 1\npush 0\n"
              "get CmdAirplane::GetStatus 1\npush 0\nr0 1\n");
    EXPECT_EQ(ModemRadio(), 0u);
    EXPECT_EQ(ReadDword(kSettingsKey, L"Status_3G"), 0u);
    EXPECT_EQ(ReadDword(kSettingsKey, L"Status_BT"), 0xFFFFFFFFu) << "Bluetooth was off";
    // The wireless LAN is the BIOS radio on Windows 7, the WLAN service's
    // software radio on Windows 8.
    const DWORD saved = ReadDword(kPdlCoreKey, L"WirelessStatus");
    // The last two digits are WAN and Bluetooth: on and off give 10. The LAN digit in front
    // depends on the machine under Windows 8, so it is left out here; with the simulated LAN on,
    // Windows 7 gives 110.
    EXPECT_EQ(saved % 100, 10u);
    if (!Windows8()) {
        EXPECT_EQ(saved, 110u);
        EXPECT_EQ(ReadDword(kSettingsKey, L"Status_WIFI"), 0u);
    }
    EXPECT_EQ(session.Run({L"get:CmdAirplane::OnDisable", L"push", L"get:CmdAirplane::GetStatus", L"push", L"rint:0"}),
              "get CmdAirplane::OnDisable 1\npush 0\nget CmdAirplane::GetStatus 1\npush 0\nr0 0\n");
    // Leaving airplane mode brings back only what was on: the modem returns, and Bluetooth, saved
    // as 0, stays off.
    EXPECT_EQ(ModemRadio(), 1u);
    EXPECT_EQ(BluetoothRadio(), 0u);
    // The LAN choice is written only if the LAN was saved as on, which is certain only under
    // Windows 7.
    if (saved / 100 == 1) {
        EXPECT_EQ(ReadDword(kSettingsKey, L"Status_WIFI"), 1u);
    }
}

TEST_F(RadiosThroughTheServer, TheMonitorSetsTheIndicatorOnChangesUntilStopped) {
    // The key is created and set to 0 before the monitor starts, so there is a key to watch and
    // the later write of 1 is a real change.
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRadioStateKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    auto set = [key](DWORD value) {
        ::RegSetValueExW(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    };
    set(0);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // The client stays while the server's watch arms itself, unseen from outside.
    EXPECT_EQ(session.Run({L"get:CmdAirplane::AirplaneMonitorStart", L"push", L"get:CmdAirplane::AirplaneMonitorStart",
                           L"push", L"wait:300"}),
              "get CmdAirplane::AirplaneMonitorStart 1\npush 0\nget CmdAirplane::AirplaneMonitorStart 1\npush 0\n");
    // Starting the monitor can itself set the indicator for state 0. The log is cleared so that
    // only the reaction to the write of 1 remains.
    simnb::DeleteValue(L"Bios", L"Calls");
    set(1);
    for (const DWORD start = ::GetTickCount(); BiosCalls(L"7A: 82 E6").empty() && ::GetTickCount() - start < 30000;)
        ::Sleep(50);
    EXPECT_EQ(BiosCalls(L"7A: 82 E6"), std::vector<std::wstring>{L"7A: 82 E6"});
    // The stop comes from a later client run than the start, so the watch has to belong to the
    // server and outlive the client that started it.
    EXPECT_EQ(session.Run({L"get:CmdAirplane::AirplaneMonitorStop", L"push"}),
              "get CmdAirplane::AirplaneMonitorStop 1\npush 0\n");
    set(0);
    ::Sleep(500);  // the time is the check: a running watch would call at once
    EXPECT_EQ(BiosCalls(L"7A: 82 E6").size(), 1u) << "no indicator call after the stop";
    ::RegCloseKey(key);
}

TEST_F(RadiosThroughTheServer, AirplaneToggleSavesSwitchesOffAndRunsThePowerSequence) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kWifiManagerKey, L"3G");
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kWifiManagerKey, L"3G");
    // The modem flags are deleted in both hives before the session exists, because the server
    // would otherwise take the modem as present when it loads.
    simnb::SetDword(L"Bios", L"Wlan", 1);
    simnb::SetDword(L"Bios", L"Wwan", 2);
    simnb::SetDword(L"Bios", L"Bluetooth", 0);
    simnb::SetDword(L"Bios", L"WirelessPower", 1);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // Cleared once the server is ready, so calls made while it was loading do not mix with those
    // of the toggle.
    simnb::DeleteValue(L"Bios", L"Calls");
    // The idle step stands before the results because the power sequence runs on by timer after
    // the command itself returns. Without it, the 0x75 calls checked below might not all be logged
    // yet.
    EXPECT_EQ(session.Run({L"get:CmdWirelessControl::CmdAirplaneModeToggle", L"push", L"idle:30000", L"rint:0",
                           L"rint:1", L"rint:2", L"rint:3", L"rint:4", L"rint:5"}),
              "get CmdWirelessControl::CmdAirplaneModeToggle 1\npush 0\nr0 2\nr1 0\nr2 2\nr3 0\nr4 2\nr5 2\n");
    // LAN on, WAN absent and Bluetooth off give the digits 1, 2 and 0.
    EXPECT_EQ(ReadDword(kPdlCoreKey, L"WirelessStatus"), 120u);
    EXPECT_EQ(BiosCalls(L"6A:"), std::vector<std::wstring>{L"6A: 00 00 00 02 02"});
    EXPECT_EQ(BiosCalls(L"75:"), (std::vector<std::wstring>{L"75: 80", L"75: 82", L"75: 84"}));
    EXPECT_EQ(Bios(L"Wlan"), 0u);

    // Back: the saved LAN comes on and the power sequence runs to its end.
    simnb::DeleteValue(L"Bios", L"Calls");
    // The second push of the same command goes the other way: the LAN is off now, so the saved 120
    // is restored and result 1 turns from 0 to 1.
    EXPECT_EQ(session.Run({L"get:CmdWirelessControl::CmdAirplaneModeToggle", L"push", L"idle:30000", L"rint:0",
                           L"rint:1"}),
              "get CmdWirelessControl::CmdAirplaneModeToggle 1\npush 0\nr0 2\nr1 1\n");
    EXPECT_EQ(BiosCalls(L"75:"), (std::vector<std::wstring>{L"75: 80", L"75: 84", L"75: 81", L"75: 85", L"75: 83"}));
    EXPECT_EQ(Bios(L"Wlan"), 1u);
    EXPECT_EQ(Bios(L"WirelessPower"), 1u);
}

TEST_F(RadiosThroughTheServer, WebcamAndMicrophoneToggleTogether) {
    // The two devices start out different. One of them being on is enough for the first toggle to
    // switch both off; with both off, the second switches both on.
    simnb::SetDword(L"Bios", L"Webcam", 0);
    simnb::SetDword(L"Bios", L"Microphone", 1);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run({L"get:CmdWebCamMicControl::CmdWebCamMicToggle", L"push", L"rint:0"}),
              "get CmdWebCamMicControl::CmdWebCamMicToggle 1\npush 0\nr0 0\n");
    EXPECT_EQ(Bios(L"Webcam"), 0u);
    EXPECT_EQ(Bios(L"Microphone"), 0u);
    EXPECT_EQ(ReadDword(kPdlCoreKey, L"WebcamMicStatus"), 0u);
    EXPECT_EQ(session.Run({L"get:CmdWebCamMicControl::CmdWebCamMicToggle", L"push", L"rint:0"}),
              "get CmdWebCamMicControl::CmdWebCamMicToggle 1\npush 0\nr0 1\n");
    EXPECT_EQ(Bios(L"Webcam"), 1u);
    EXPECT_EQ(Bios(L"Microphone"), 1u);
    // The stored value has one decimal digit for each device, so both on is 11 and both off,
    // above, is 0.
    EXPECT_EQ(ReadDword(kPdlCoreKey, L"WebcamMicStatus"), 11u);
}

TEST_F(RadiosThroughTheServer, TouchpadPointingStickIndexIsSentOnceTheBiosIsLoadedAndAlwaysStored) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // The first push loads the BIOS interface after its (skipped) call.
    session.Run({L"get:CmdWebCamMicControl::CmdWebCamMicToggle", L"push"});
    simnb::DeleteValue(L"Bios", L"Calls");
    EXPECT_EQ(session.Run({L"get:CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus", L"int:0=0",
                           L"push", L"get:CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus",
                           L"int:0=7", L"push"}),
              "get CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus 1\npush 0\n"
              "get CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus 1\npush 0\n");
    // Index 0 is sent to the BIOS as 03. Index 7 causes no 0x30 call, yet it is the value found in
    // the registry afterwards, so storing does not depend on sending.
    EXPECT_EQ(BiosCalls(L"30:"), std::vector<std::wstring>{L"30: 03"});
    EXPECT_EQ(ReadDword(kPdlCoreKey, L"TPPSStatus"), 7u);
}
