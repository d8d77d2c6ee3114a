// Library functions that meet the prefix's machine-wide state: the light
// sensor key, the sensor and device-configuration services, machine values
// (the maker's power scheme, the Synaptics key, the device-configuration
// choice), windows found by title, and the Bluetooth program with the radio
// support key. All tests here hold one lock and put back what they change.
#include "hwfeat_harness.h"

#include <testsupport/registry.h>
#include <testsupport/window.h>

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <vector>

using hwtest::HwFeatTest;
using Lines = std::vector<std::wstring>;

namespace {

// The key's existence is what counts: the tests create it without any values.
constexpr wchar_t kLightSensorKey[] = L"SYSTEM\\CurrentControlSet\\Enum\\ACPI\\ACPI0008";
constexpr wchar_t kSensorService[] = L"SensrSvc";
constexpr wchar_t kDeviceService[] = L"KorvaneDeviceConfiguration";
constexpr wchar_t kSettingsKey[] = L"Software\\Korvane\\OvelSettings";
constexpr wchar_t kBatteryManagerKey[] = L"Software\\Korvane\\OvelBatteryManager";
constexpr wchar_t kSynapticsKey[] = L"SOFTWARE\\Synaptics\\SynTPEnh";
constexpr wchar_t kPdlCore[] = L"Software\\Korvane\\pdlcore";
constexpr wchar_t kSensors[] = L"Sensors";
constexpr wchar_t kSchemes[] = L"PowerSchemes";

constexpr wchar_t kHighPerformance[] = L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
constexpr wchar_t kPowerSaver[] = L"{a1841308-3541-4fab-bc81-f71556f20b4a}";
constexpr wchar_t kBalanced[] = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";
// Stored with braces in lower case, the form in which the simulated scheme list and active scheme
// are compared.
constexpr wchar_t kMakerScheme[] = L"{5c4f1f4e-2b8a-4d3c-9e61-7a0d3b2c1e90}";

// ---- Services ----

struct ServiceHandleTraits {
    using pointer = SC_HANDLE;
    // The service manager functions report failure with a null handle, not INVALID_HANDLE_VALUE.
    static pointer invalid() noexcept { return nullptr; }
    static bool is_valid(pointer h) noexcept { return h != nullptr; }
    static void close(pointer h) noexcept { ::CloseServiceHandle(h); }
};
using UniqueService = ovel::UniqueResource<ServiceHandleTraits>;

// Both fields stay 0 when the service can't be opened. No Windows service state has the value 0,
// so such a result never equals a running or stopped one.
struct ServiceState {
    DWORD start_type = 0;
    DWORD current = 0;
    bool operator==(const ServiceState& o) const { return start_type == o.start_type && current == o.current; }
};

std::ostream& operator<<(std::ostream& os, const ServiceState& s) {
    return os << "{start " << s.start_type << ", state " << s.current << "}";
}

UniqueService OpenService(const wchar_t* name) {
    UniqueService manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    // The manager handle closes on return. The service handle stays usable, because it doesn't
    // depend on the manager handle remaining open.
    return UniqueService(manager ? ::OpenServiceW(manager.get(), name, SERVICE_ALL_ACCESS) : nullptr);
}

ServiceState QueryService(const wchar_t* name) {
    ServiceState s;
    UniqueService service = OpenService(name);
    if (!service) return s;
    // The configuration structure is followed in the same buffer by the strings it points to, so
    // it needs more room than its own size.
    std::vector<BYTE> buffer(4096);
    DWORD needed = 0;
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (::QueryServiceConfigW(service.get(), config, 4096, &needed)) s.start_type = config->dwStartType;
    SERVICE_STATUS status{};
    if (::QueryServiceStatus(service.get(), &status)) s.current = status.dwCurrentState;
    return s;
}

// Sets the start type and brings the service to running or stopped.
void SetService(const wchar_t* name, DWORD start_type, bool running) {
    // The start type is changed before the start or stop below, because a service left disabled by
    // an earlier step can't be started.
    UniqueService service = OpenService(name);
    ASSERT_TRUE(service) << "service " << testing::PrintToString(std::wstring(name)) << " is not in the prefix";
    ::ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, start_type, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr);
    SERVICE_STATUS status{};
    // The results are ignored on purpose: starting a running service or stopping a stopped one
    // fails, yet the service is already where it should be. The wait below decides.
    if (running) ::StartServiceW(service.get(), 0, nullptr);
    else ::ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    DWORD wanted = running ? SERVICE_RUNNING : SERVICE_STOPPED;
    // Up to 1200 polls of 50 ms allow about a minute for the pending states to pass.
    for (int i = 0; i < 1200 && QueryService(name).current != wanted; ++i) ::Sleep(50);
    ASSERT_EQ(QueryService(name).current, wanted);
}

// Waits for a service the library switched to settle.
ServiceState SettledService(const wchar_t* name) {
    // Start and stop requests return while the service may still be pending, so only running or
    // stopped ends the wait. After about a minute the last state seen is returned, whatever it is,
    // and the caller's comparison fails.
    for (int i = 0; i < 1200; ++i) {
        ServiceState s = QueryService(name);
        if (s.current == SERVICE_RUNNING || s.current == SERVICE_STOPPED) return s;
        ::Sleep(50);
    }
    return QueryService(name);
}

void SetLightSensorKey(bool present) {
    if (present) {
        HKEY key = nullptr;
        // The 64-bit view is named explicitly, so the key lands in the same place whatever the
        // bitness of the test program.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLightSensorKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY,
                                    nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    } else {
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kLightSensorKey);
    }
}

// Starts and ends each test from one baseline: no light sensor key, and both services stopped at
// manual start. Tests that need another state set it themselves.
class MachineTest : public HwFeatTest {
protected:
    void SetUp() override {
        SetLightSensorKey(false);
        SetService(kSensorService, SERVICE_DEMAND_START, false);
        SetService(kDeviceService, SERVICE_DEMAND_START, false);
    }
    void TearDown() override {
        // The library is unloaded before its surroundings change, so it isn't in the process while
        // the keys and services are reset.
        suite_.Unload();
        SetLightSensorKey(false);
        SetService(kSensorService, SERVICE_DEMAND_START, false);
        SetService(kDeviceService, SERVICE_DEMAND_START, false);
        // These values are deleted, not restored to earlier contents, so every test can begin from
        // their absence.
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"KorvaneDeviceConfiguration");
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kBatteryManagerKey, L"KorvaneMode");
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kSynapticsKey);
    }
};

// A window of this thread with a title, keeping the messages it is posted.
class TitledWindow {
public:
    // Registering the class again fails once an earlier window has done so, and creation then uses
    // the existing class. The object pointer is stored after creation, so messages sent while the
    // window is being created find no object and are not recorded.
    explicit TitledWindow(const wchar_t* title) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &TitledWindow::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HwFeatTestWindow";
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowW(L"HwFeatTestWindow", title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // DestroyWindow works only on the thread that created the window, so the object must end on
    // its own thread.
    ~TitledWindow() { ::DestroyWindow(hwnd_); }
    struct Message {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        bool operator==(const Message& o) const { return msg == o.msg && wp == o.wp && lp == o.lp; }
    };
    // The library posts before its call returns: what is queued now is all.
    std::vector<Message> Received() {
        // Posted messages wait in this thread's queue until they are dispatched to Proc. The list
        // is never cleared, so each call returns everything since the window was made.
        testsupport::PumpQueued();
        return received_;
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<TitledWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Codes below WM_USER (0x400) are system traffic and would upset exact comparisons; the
        // notices expected here, 0x8B1 and 0x5220, pass.
        if (self && msg >= WM_USER) self->received_.push_back({msg, wp, lp});
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }
    HWND hwnd_ = nullptr;
    std::vector<Message> received_;
};

// Lets a failed comparison show a message readably, for example {0x8b1, 73, 0}.
void PrintTo(const TitledWindow::Message& m, std::ostream* os) {
    *os << "{0x" << std::hex << m.msg << ", " << std::dec << m.wp << ", " << m.lp << "}";
}

}  // namespace

// ---- Ambient light sensor ----

TEST_F(MachineTest, NoLightSensorKeyMeansUnknownWithoutTouchingCom) {
    // -5 is no state the library is expected to report, so an export that leaves the variable
    // alone is noticed.
    int state = -5;
    EXPECT_EQ(HW(GetALSExistence)(&state), 1);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(HW(WrapperGetALSExistence)(), 0);
    EXPECT_EQ(HW(GetAmbientLightSensorEnableStatus)(&state), 1);
    EXPECT_EQ(state, 2);
    // COM was left alone: this thread can still pick its apartment.
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_OK is required exactly. S_FALSE would mean COM was already initialised on this thread, and
    // RPC_E_CHANGED_MODE that it had joined the other apartment kind.
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr)) ::CoUninitialize();
    // The library stays loaded here, so the 1 that follows shows that the earlier answer of 0 was
    // not kept.
    SetLightSensorKey(true);
    EXPECT_EQ(HW(WrapperGetALSExistence)(), 1);
}

TEST_F(MachineTest, LightSensorStatusNeedsAValidReadingAndTheRunningAutomaticService) {
    // The first four numbers describe the simulated sensors, the next two the service. The
    // expected state is 1 for enabled, 0 for disabled and 2 for unknown.
    struct Case {
        const char* what;
        DWORD sensors, state0, lux0, state1;
        DWORD start_type;
        bool running;
        int expected;
    };
    // A sensor state of 0 means data is available. With two sensors in states 2 and 0, the second
    // supplies the reading, so the result is 1; with 2 and 1 neither does, and the result is 2
    // although the service runs. Service settings matter only once a reading exists.
    const Case cases[] = {
        {"reading, service automatic and running", 1, 0, 300, 0, SERVICE_AUTO_START, true, 1},
        {"0 lux is a valid reading", 1, 0, 0, 0, SERVICE_AUTO_START, true, 1},
        {"service running at manual start", 1, 0, 300, 0, SERVICE_DEMAND_START, true, 0},
        {"service automatic but stopped", 1, 0, 300, 0, SERVICE_AUTO_START, false, 0},
        {"no sensor has data", 2, 2, 300, 1, SERVICE_AUTO_START, true, 2},
        {"one of two sensors has data", 2, 2, 300, 0, SERVICE_AUTO_START, true, 1},
        {"no sensor listed", 0, 0, 300, 0, SERVICE_AUTO_START, true, 2},
    };
    SetLightSensorKey(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        suite_.Unload();  // the monitor is made on the first query of a library
        // The sensors and the service are set before the first call below, which loads a fresh
        // library and makes its monitor.
        simnb::SetDword(kSensors, L"AmbientLight", c.sensors);
        simnb::SetDword(kSensors, L"Als0.State", c.state0);
        simnb::SetDword(kSensors, L"Als0.Lux", c.lux0);
        simnb::SetDword(kSensors, L"Als1.State", c.state1);
        SetService(kSensorService, c.start_type, c.running);
        int state = -5;
        EXPECT_EQ(HW(GetAmbientLightSensorEnableStatus)(&state), 1);
        EXPECT_EQ(state, c.expected);
        // The wrapper returns the state itself, whereas the plain export returns success and
        // writes the state through its pointer.
        EXPECT_EQ(HW(WrapperGetAmbientLightSensorEnableStatus)(), c.expected);
    }
}

// The library is never unloaded during this test, so each change must reach the monitor made by
// the first query.
TEST_F(MachineTest, LightSensorFollowsSensorEvents) {
    SetLightSensorKey(true);
    SetService(kSensorService, SERVICE_AUTO_START, true);
    simnb::SetDword(kSensors, L"Als0.State", 3);  // initialising: no data yet
    EXPECT_EQ(HW(WrapperGetAmbientLightSensorEnableStatus)(), 2);
    auto becomes = [&](int wanted) {
        // A sensor change arrives asynchronously, so the query is repeated while this thread's
        // messages are pumped, instead of being checked once.
        return testsupport::PumpUntil([&] { return HW(WrapperGetAmbientLightSensorEnableStatus)() == wanted; }, 30000);
    };
    simnb::SetDword(kSensors, L"Als0.State", 0);
    EXPECT_TRUE(becomes(1)) << "ready sensor";
    simnb::SetDword(kSensors, L"Als0.State", 1);
    EXPECT_TRUE(becomes(2)) << "sensor not available";
    simnb::SetDword(kSensors, L"Als0.State", 0);
    EXPECT_TRUE(becomes(1));
    // Removing the last sensor gives 2, not 0, even though the service is still running: without a
    // reading the state is unknown.
    simnb::SetDword(kSensors, L"AmbientLight", 0);
    EXPECT_TRUE(becomes(2)) << "sensor left";
    simnb::SetDword(kSensors, L"AmbientLight", 1);
    EXPECT_TRUE(becomes(1)) << "sensor entered";
}

TEST_F(MachineTest, SensorServiceSwitch) {
    // The plain export reports success as 1, while its wrapper uses 99 for success and -1 for
    // failure.
    EXPECT_EQ(HW(SetAmbientLightSensorEnable)(1), 1);
    EXPECT_EQ(SettledService(kSensorService), (ServiceState{SERVICE_AUTO_START, SERVICE_RUNNING}));
    // Already running counts as enabled.
    EXPECT_EQ(HW(WrapperSetAmbientLightSensorEnable)(1), 99);
    // Switching off does more than stop the service: it also disables it, so it can't be started
    // until the start type changes again.
    EXPECT_EQ(HW(SetAmbientLightSensorEnable)(0), 1);
    EXPECT_EQ(SettledService(kSensorService), (ServiceState{SERVICE_DISABLED, SERVICE_STOPPED}));
    // A stopped service: the stop fails and the start type stays.
    SetService(kSensorService, SERVICE_DEMAND_START, false);
    // The start type staying at manual shows that the library does not disable a service it failed
    // to stop.
    EXPECT_EQ(HW(WrapperSetAmbientLightSensorEnable)(0), -1);
    EXPECT_EQ(QueryService(kSensorService), (ServiceState{SERVICE_DEMAND_START, SERVICE_STOPPED}));
}

// ---- Device-configuration service ----

TEST_F(MachineTest, DeviceConfigurationStatusNeedsItsProgramBesideTheLibrary) {
    // Automatic and running would count as enabled, yet the state is 2 until the program file
    // exists.
    SetService(kDeviceService, SERVICE_AUTO_START, true);
    int state = -5;
    EXPECT_EQ(HW(GetDelayedDeviceExecutionEnableStatus)(&state), 1);
    EXPECT_EQ(state, 2);
    // Two bytes are no runnable program, so it is the file's presence that changes the answer.
    suite_.WriteFile(L"KorvaneDeviceConfiguration.exe", "MZ");
    EXPECT_EQ(HW(GetDelayedDeviceExecutionEnableStatus)(&state), 1);
    EXPECT_EQ(state, 1);
    // A running service still reads as 0 here, because the start type must be automatic as well.
    SetService(kDeviceService, SERVICE_DEMAND_START, true);
    EXPECT_EQ(HW(GetDelayedDeviceExecutionEnableStatus)(&state), 1);
    EXPECT_EQ(state, 0);
}

TEST_F(MachineTest, DeviceConfigurationSwitchStartsAndStopsTheServiceAndRecordsTheChoice) {
    EXPECT_EQ(HW(SetDelayedDeviceExecutionEnable)(1), 1);
    EXPECT_EQ(SettledService(kDeviceService), (ServiceState{SERVICE_AUTO_START, SERVICE_RUNNING}));
    // The choice is kept apart from the service's own settings, as 1 or 0 in a machine value.
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"KorvaneDeviceConfiguration"), 1u);
    EXPECT_EQ(HW(SetDelayedDeviceExecutionEnable)(0), 1);
    EXPECT_EQ(SettledService(kDeviceService), (ServiceState{SERVICE_DISABLED, SERVICE_STOPPED}));
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"KorvaneDeviceConfiguration"), 0u);
}

TEST_F(MachineTest, DeviceConfigurationOnAThreadWithComLeavesTheService) {
    suite_.WriteFile(L"KorvaneDeviceConfiguration.exe", "MZ");
    // This thread joins the multithreaded apartment before the library is called; the test expects
    // the switch and the status query to fail because of it.
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    EXPECT_EQ(HW(SetDelayedDeviceExecutionEnable)(1), 0);
    // The choice is recorded even though the switch returned 0 and the service stayed stopped, so
    // this value alone doesn't tell whether the service was switched.
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"KorvaneDeviceConfiguration"), 1u);
    EXPECT_EQ(QueryService(kDeviceService), (ServiceState{SERVICE_DEMAND_START, SERVICE_STOPPED}));
    int state = -5;
    // The program file is present, so the unknown state here comes from the thread's COM setup and
    // not from a missing file.
    EXPECT_EQ(HW(GetDelayedDeviceExecutionEnableStatus)(&state), 0);
    EXPECT_EQ(state, 2);
    ::CoUninitialize();
}

// ---- Power schemes ----

class PowerModeTest : public MachineTest {
protected:
    // Sets both what is installed, as a list separated by semicolons, and what is active.
    // Installed and active are independent, so a test can leave a scheme out of the list.
    void Schemes(const std::wstring& list, const wchar_t* active) {
        simnb::SetString(kSchemes, L"Schemes", list);
        simnb::SetString(kSchemes, L"Active", active);
    }
    void SetMakerValue(const wchar_t* text) {
        testsupport::RegSetString(HKEY_LOCAL_MACHINE, kBatteryManagerKey, L"KorvaneMode", text);
    }
    std::wstring Active() const { return simnb::GetString(kSchemes, L"Active", L""); }
    // The order is high performance, maker's scheme, power saver, so {0, 1, 0} means the maker's
    // scheme is active.
    std::vector<int> Status() {
        PowerModeStatus s = HW(WrapperGetPowerModeStatus)();
        return {s.highPerformance, s.makerScheme, s.powerSaver};
    }
    // The result code is checked inside, so a returned -1 is a reported mode and not a failed
    // call.
    int Mode() {
        int mode = -5;
        EXPECT_EQ(HW(GetPowerMode)(&mode), 1);
        return mode;
    }
    const std::wstring kAll = std::wstring(kBalanced) + L";" + kHighPerformance + L";" + kPowerSaver + L";" + kMakerScheme;
};

TEST_F(PowerModeTest, ActiveSchemeKindWithoutTheMakersScheme) {
    Schemes(std::wstring(kBalanced) + L";" + kHighPerformance + L";" + kPowerSaver, kHighPerformance);
    // Modes are 0 for high performance, 1 for the maker's scheme and 2 for power saver. Balanced
    // is none of them and gives -1.
    EXPECT_EQ(Mode(), 0);
    // The 2 in the middle means the maker's scheme is unknown, since no machine value names it.
    EXPECT_EQ(Status(), (std::vector<int>{1, 2, 0}));
    Schemes(std::wstring(kBalanced) + L";" + kHighPerformance + L";" + kPowerSaver, kBalanced);
    EXPECT_EQ(Mode(), -1);
    EXPECT_EQ(Status(), (std::vector<int>{0, 2, 0}));
    // Nines are outside the states in use, so a field the export failed to write would show.
    PowerModeStatus out{9, 9, 9};
    EXPECT_EQ(HW(GetPowerModeStatus)(&out), 1);
    EXPECT_EQ((std::vector<int>{out.highPerformance, out.makerScheme, out.powerSaver}), (std::vector<int>{0, 2, 0}));
}

TEST_F(PowerModeTest, SwitchingAmongTheThreeSchemes) {
    Schemes(kAll, kBalanced);
    // The scheme list holds the same identifier in lower case with braces, so the library must
    // match it regardless of case and braces.
    SetMakerValue(L"5C4F1F4E-2B8A-4D3C-9E61-7A0D3B2C1E90");  // upper case, no braces
    EXPECT_EQ(HW(SetPowerMode)(1), 1);
    EXPECT_EQ(Active(), kMakerScheme);
    // The log fixes the order: the scheme is activated first, then the default schemes are
    // replaced.
    EXPECT_EQ(simnb::GetLines(kSchemes, L"Calls"),
              (Lines{std::wstring(L"PowerSetActiveScheme ") + kMakerScheme, L"PowerReplaceDefaultPowerSchemes"}));
    EXPECT_EQ(Mode(), 1);
    EXPECT_EQ(Status(), (std::vector<int>{0, 1, 0}));

    EXPECT_EQ(HW(SetPowerMode)(2), 1);
    EXPECT_EQ(Active(), kPowerSaver);
    EXPECT_EQ(Status(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(HW(WrapperSetPowerMode)(0), 99);
    EXPECT_EQ(Active(), kHighPerformance);
    EXPECT_EQ(Mode(), 0);

    // Clearing the log first makes its emptiness below speak for the next call only. Mode 7 is
    // accepted with 99 yet makes no logged power call.
    simnb::DeleteValue(kSchemes, L"Calls");
    EXPECT_EQ(HW(WrapperSetPowerMode)(7), 99);
    EXPECT_TRUE(simnb::GetLines(kSchemes, L"Calls").empty());
}

TEST_F(PowerModeTest, MakersSchemeThatIsNotInstalledIsNotActivated) {
    Schemes(std::wstring(kBalanced) + L";" + kHighPerformance + L";" + kPowerSaver, kBalanced);
    SetMakerValue(L"5c4f1f4e-2b8a-4d3c-9e61-7a0d3b2c1e90");
    EXPECT_EQ(HW(SetPowerMode)(1), 1);
    EXPECT_EQ(Active(), kBalanced);
    // The maker's field is now 0, not 2: a machine value names the scheme, but it isn't the active
    // one.
    EXPECT_EQ(Status(), (std::vector<int>{0, 0, 0}));
    // Without the value there is no scheme to name, and the call still returns 1 and leaves the
    // active scheme alone.
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kBatteryManagerKey, L"KorvaneMode");
    EXPECT_EQ(HW(SetPowerMode)(1), 1);
    EXPECT_EQ(Active(), kBalanced);
}

// ---- Touchpad, windows found by title ----

TEST_F(MachineTest, SynapticsTouchpadLockWhenNoElanKey) {
    // With no touchpad key at all, both directions fail and the state is 2.
    int state = -5;
    EXPECT_EQ(HW(SetTouchpadAutoLockingEnable)(1), 0);
    EXPECT_EQ(HW(GetTouchpadAutoLockingEnableStatus)(&state), 0);
    EXPECT_EQ(state, 2);

    // Writing an unrelated value creates the key without the lock value. The key's existence is
    // enough for the library to report success.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSynapticsKey, L"Other", 0);
    state = -5;
    EXPECT_EQ(HW(GetTouchpadAutoLockingEnableStatus)(&state), 1);  // value missing: state untouched
    EXPECT_EQ(state, -5);
    EXPECT_EQ(HW(SetTouchpadAutoLockingEnable)(1), 1);
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSynapticsKey, L"DisableIntPDFeature"), 0x33u);
    EXPECT_EQ(HW(GetTouchpadAutoLockingEnableStatus)(&state), 1);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(HW(SetTouchpadAutoLockingEnable)(0), 1);
    EXPECT_EQ(HW(GetTouchpadAutoLockingEnableStatus)(&state), 1);
    EXPECT_EQ(state, 0);
    // Any content the library doesn't recognise, such as 7, gives failure and state 2, unlike a
    // missing value, which gives success.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSynapticsKey, L"DisableIntPDFeature", 7);
    EXPECT_EQ(HW(GetTouchpadAutoLockingEnableStatus)(&state), 0);
    EXPECT_EQ(state, 2);
}

TEST_F(MachineTest, RadioSwitchesTellTheDisplayManager) {
    // The window must exist before the switches are called, because the library looks it up by
    // title and posts nothing when it isn't found.
    TitledWindow osd(L"-Display Manager-");
    const TitledWindow::Message notice{0x8B1, 73, 0};
    // The flags are read when the library loads, so they must be written before the first HW call
    // of the test.
    SetPresence(true, true);
    EXPECT_EQ(HW(SetWirelessWanEnable)(0), 1);
    EXPECT_TRUE(osd.Received().empty());
    EXPECT_EQ(HW(SetWirelessLanEnable)(1), 1);
    EXPECT_EQ(osd.Received(), std::vector<TitledWindow::Message>{notice});
    EXPECT_EQ(HW(SetBluetoothEnable)(1), 1);
    EXPECT_EQ(HW(SetWirelessLanEnable_WINAPI)(1), 1);
    // One notice from the earlier switch plus one from each of the two calls above makes three, as
    // the list accumulates.
    EXPECT_EQ(osd.Received(), (std::vector<TitledWindow::Message>{notice, notice, notice}));
    EXPECT_EQ(HW(SetMbnSWRadioState)(1), 0);
    // The count stays at three, so the failed call posted nothing.
    EXPECT_EQ(osd.Received().size(), 3u);
}

TEST_F(MachineTest, MovieColourSwitchPostsToItsWindow) {
    EXPECT_EQ(HW(SetMovieColorEnhancerEnable)(1), 1);  // no window: nothing to do
    TitledWindow movie(L"-MovieColorEnhancer-");
    EXPECT_EQ(HW(SetMovieColorEnhancerEnable)(0), 1);
    EXPECT_EQ(HW(SetMovieColorEnhancerEnable)(3), 1);
    // The last parameter is inverted: switching off posts 1, and switching on posts 0. Any
    // argument other than 0 that is tried here, such as 3, counts as on. The very first call left
    // no message because the window didn't exist yet.
    EXPECT_EQ(movie.Received(), (std::vector<TitledWindow::Message>{{0x5220, 5000, 1}, {0x5220, 5000, 0}}));
}

TEST_F(MachineTest, AllDevicesStatusGathersEveryFamily) {
    // Bluetooth is marked absent, which gives its 2 in the first result even though the other
    // radios are readable.
    SetPresence(true, false);
    SetBios(L"Wlan", 1);
    SetBios(L"Wwan", 0);
    SetBios(L"BatteryLifeExtender", 1);
    SetBios(L"ChargeableUsb", 1);
    testsupport::RegSetDword(HKEY_CURRENT_USER, L"Software\\Korvane\\settingshub\\FastStart", L"FastStartMode", 1);
    testsupport::RegSetDword(HKEY_CURRENT_USER, L"Software\\Korvane\\MovieColorEnhancer\\Settings",
                             L"ColorEngineOnOff", 0);
    testsupport::RegSetDword(HKEY_CURRENT_USER, L"Software\\Korvane\\pdlcore\\VynKeyboardBacklit", L"KBD_backlit_Auto", 0);
    DeviceStatusSet set{};
    EXPECT_EQ(HW(GetAllDevicesEnableStatus)(&set, 1), 1);
    // The light sensor is 2 because SetUp removed its key. The colour enhancer is 1 although its
    // stored value is 0, so that value reads inverted, unlike the keyboard's 0, which stays 0.
    EXPECT_EQ((std::vector<int>{set.wlan, set.wwan, set.bt, set.batteryExtender, set.lightSensor, set.fastStart,
                                set.colourEnhancer, set.chargeableUsb, set.keyboardBacklight}),
              (std::vector<int>{1, 0, 2, 1, 2, 1, 1, 1, 0}));
    // With this status every radio becomes unknown, WLAN included, while the export as a whole
    // still returns 1.
    SetBios(L"Fn69.Status", 3);
    EXPECT_EQ(HW(GetAllDevicesEnableStatus)(&set, 1), 1);
    EXPECT_EQ((std::vector<int>{set.wlan, set.wwan, set.bt}), (std::vector<int>{2, 2, 2}));
}

// ---- Bluetooth program ----

class BluetoothProgramTest : public MachineTest {
protected:
    void SetUp() override {
        // This override replaces the base version, so the baseline has to be set up by an explicit
        // call.
        MachineTest::SetUp();
        suite_.AddProgram(L"BtToggle64.exe", L"BtToggle64.exe");
    }
};

TEST_F(BluetoothProgramTest, StateFromTheProgramsExitCode) {
    struct Case {
        DWORD radio;
        int result;
        unsigned state;
    };
    // Radio values 1 and 0 are reported as they are. With 5 the program gives no usable answer, so
    // the export returns 0 and state 2.
    for (Case c : {Case{1, 1, 1}, Case{0, 1, 0}, Case{5, 0, 2}}) {
        SCOPED_TRACE(c.radio);
        simnb::SetDword(L"Bluetooth", L"Radio", c.radio);
        unsigned state = 77;
        EXPECT_EQ(HW(GetBluetoothEnableStatus_Win8)(&state), c.result);
        EXPECT_EQ(state, c.state);
    }
}

TEST_F(BluetoothProgramTest, SwitchSucceedsUnlessTheProgramReportsFailure) {
    simnb::SetDword(L"Bluetooth", L"Radio", 0);
    EXPECT_EQ(HW(SetBluetoothEnable_Win8)(1), 1);
    // The fallback of 9 keeps a missing value from passing as a switched radio.
    EXPECT_EQ(simnb::GetDword(L"Bluetooth", L"Radio", 9), 1u);
    EXPECT_EQ(HW(SetBluetoothEnable_Win8)(0), 1);
    EXPECT_EQ(simnb::GetLines(L"Bluetooth", L"Calls"), (Lines{L"BluetoothEnableRadio 1", L"BluetoothEnableRadio 0"}));
    // Makes the simulated radio call fail, so that the program reports failure and the export
    // returns 0.
    simnb::SetDword(L"Bluetooth", L"Fail.BluetoothEnableRadio", 5);
    EXPECT_EQ(HW(SetBluetoothEnable_Win8)(1), 0);
}

TEST_F(BluetoothProgramTest, ProgramEndingWithZeroIsASuccessfulSwitchButNoState) {
    // Any program that ends with 0 in BtToggle's place.
    suite_.AddProgram(L"DevCon.exe", L"BtToggle64.exe");
    // The status query and the switch read the same exit code differently. An exit code of 0 is no
    // answer about the radio, so an off radio must be reported by another code, but for the switch
    // it isn't a failure.
    unsigned state = 77;
    EXPECT_EQ(HW(GetBluetoothEnableStatus_Win8)(&state), 0);
    EXPECT_EQ(state, 2u);
    EXPECT_EQ(HW(SetBluetoothEnable_Win8)(1), 1);
}

TEST_F(BluetoothProgramTest, SoftwareRadioSwitchRecordsTheProgramsAnswer) {
    simnb::SetDword(L"Bluetooth", L"Radio", 1);
    EXPECT_EQ(HW(SetWirelessLanEnable_WINAPI)(0), 1);
    // A missing value would read as the fallback 0xDEAD, so 121 can only come from a value written
    // to the private user hive.
    EXPECT_EQ(UserDword(kPdlCore, L"WirelessStatus"), 121u);
}
