// The ambient light sensor commands over the sensor stand-in, the prefix's
// sensor service and the power schemes' adaptive brightness.
#include "panel_fixture.h"

#include <ovelcmd/display/brightness.h>
#include <ovelcmd/display/panel_commands.h>

#include <scheme_store.h>
#include <testsupport/registry.h>
#include <testsupport/window.h>

#include <optional>

namespace paneltest {
namespace {

using namespace ovelcmd::display;

constexpr wchar_t kLightSensorKey[] = L"SYSTEM\\CurrentControlSet\\Enum\\ACPI\\ACPI0008";
constexpr wchar_t kSensorService[] = L"SensrSvc";
constexpr GUID kVideo = {0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}};
constexpr GUID kAdaptive = {0xfbd9aa66, 0x9553, 0x4097, {0xba, 0x44, 0xed, 0x6e, 0x9d, 0x65, 0xea, 0xb8}};

// Returns 0 when the service cannot be opened or queried. No real service state has that value, so
// it never matches a state the tests wait for.
DWORD ServiceState() {
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? ::OpenServiceW(manager, kSensorService, SERVICE_QUERY_STATUS) : nullptr;
    SERVICE_STATUS status{};
    const DWORD state = service && ::QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
    if (service) ::CloseServiceHandle(service);
    if (manager) ::CloseServiceHandle(manager);
    return state;
}

// Start type and running state of the sensor service, waited for.
bool SetService(DWORD startType, bool running) {
    // The start type is changed before the start request, because Windows refuses to start a
    // disabled service. The results of the control calls are not checked; the final state decides,
    // so asking for a state the service is already in also succeeds.
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager ? ::OpenServiceW(manager, kSensorService, SERVICE_ALL_ACCESS) : nullptr;
    if (!service) {
        if (manager) ::CloseServiceHandle(manager);
        return false;
    }
    ::ChangeServiceConfigW(service, SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr);
    SERVICE_STATUS status{};
    if (running) ::StartServiceW(service, 0, nullptr);
    else ::ControlService(service, SERVICE_CONTROL_STOP, &status);
    ::CloseServiceHandle(service);
    ::CloseServiceHandle(manager);
    const DWORD wanted = running ? SERVICE_RUNNING : SERVICE_STOPPED;
    // Starting and stopping complete asynchronously, so the state is polled for up to 60 seconds.
    return testsupport::PumpUntil([&] { return ServiceState() == wanted; }, 60000);
}

// The presence of this key is what the tests use to make the sensor exist or not for the status
// command.
void SetLightSensorKey(bool present) {
    if (present) {
        HKEY key = nullptr;
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLightSensorKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key,
                          nullptr);
        if (key) ::RegCloseKey(key);
    } else {
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kLightSensorKey);
    }
}

// An empty optional means that the value could not be read, which keeps it distinct from a stored
// 0 in comparisons.
struct Adaptive {
    std::optional<DWORD> ac, dc;
    bool operator==(const Adaptive& o) const { return ac == o.ac && dc == o.dc; }
};

// Takes a snapshot of the AC and DC values in the store's scheme order, so two snapshots can be
// compared index by index while the set of schemes stays the same.
std::vector<Adaptive> EveryScheme() {
    powersim::StoreAccess store;
    std::vector<Adaptive> out;
    for (const GUID& scheme : store.Schemes()) {
        DWORD ac = 0, dc = 0;
        Adaptive a;
        if (store.ReadIndex(scheme, &kVideo, kAdaptive, true, &ac) == ERROR_SUCCESS) a.ac = ac;
        if (store.ReadIndex(scheme, &kVideo, kAdaptive, false, &dc) == ERROR_SUCCESS) a.dc = dc;
        out.push_back(a);
    }
    return out;
}

// Each test starts with the simulated sensor switched on at fixed values, and then varies the
// registry key and the service itself. The destructor removes the key and stops the service, so
// neither carries over into the next test.
class AlsTest : public PanelTest {
protected:
    AlsTest() {
        simnb::SetDword(L"Sensors", L"AmbientLight", 1);
        simnb::SetDword(L"Sensors", L"Als0.State", 0);
        simnb::SetDword(L"Sensors", L"Als0.Lux", 300);
    }
    ~AlsTest() override {
        SetLightSensorKey(false);
        SetService(SERVICE_DEMAND_START, false);
    }
    // A new command object is run for each query, so no result is left from an earlier one. The
    // tests expect 2 without the key, 1 with the service running and 0 with it stopped.
    static int Status() {
        CmdLCDBrightness::GetALSStatus command;
        command.Run();
        return Result(command);
    }
};

TEST_F(AlsTest, StatusFollowsTheSensorAndItsService) {
    // The key is checked first on its own: without it the status is 2, and only with it does the
    // service decide between 1 and 0.
    SetLightSensorKey(false);
    EXPECT_EQ(Status(), 2);
    SetLightSensorKey(true);
    ASSERT_TRUE(SetService(SERVICE_AUTO_START, true));
    EXPECT_EQ(Status(), 1);
    ASSERT_TRUE(SetService(SERVICE_DEMAND_START, false));
    EXPECT_EQ(Status(), 0);
}

TEST_F(AlsTest, AcDcGettersReadTheSchemeOnlyWithASensor) {
    {
        // AC and DC get different values, so a getter that read the wrong source would fail below.
        // AC is 1 so that a result of 0 without a sensor cannot come from the scheme. The block
        // closes the store before the commands run.
        powersim::StoreAccess store;
        store.WriteIndex(*store.Active(), &kVideo, kAdaptive, true, 1);
        store.WriteIndex(*store.Active(), &kVideo, kAdaptive, false, 0);
    }
    SetLightSensorKey(false);
    ASSERT_EQ(Status(), 2);
    CmdLCDBrightness::GetALSACStatus noSensor;
    noSensor.Run();
    EXPECT_EQ(Result(noSensor), 0);  // the start value: the scheme was not read

    SetLightSensorKey(true);
    ASSERT_TRUE(SetService(SERVICE_AUTO_START, true));
    // Confirms that the sensor now counts as active, since the getters are expected to read the
    // scheme only then.
    ASSERT_EQ(Status(), 1);
    CmdLCDBrightness::GetALSACStatus ac;
    ac.Run();
    EXPECT_EQ(Result(ac), 1);
    CmdLCDBrightness::GetALSDCStatus dc;
    dc.Run();
    EXPECT_EQ(Result(dc), 0);
}

TEST_F(AlsTest, EnablingOneSourceStartsTheServiceAndDisablingLeavesItRunning) {
    SetLightSensorKey(true);
    // The service must be stopped at the start, or the wait for it to run below would prove
    // nothing.
    ASSERT_TRUE(SetService(SERVICE_DEMAND_START, false));
    ASSERT_EQ(Status(), 0);
    // The snapshot supplies the AC values that must survive both changes to DC.
    const std::vector<Adaptive> before = EveryScheme();

    CmdLCDBrightness::SetALSDCStatus on;
    on.SetParam(0, 1);
    on.Run();
    EXPECT_TRUE(testsupport::PumpUntil([] { return ServiceState() == SERVICE_RUNNING; }, 60000));
    EXPECT_EQ(TheBrightnessModule().alsStatus, 1);
    std::vector<Adaptive> now = EveryScheme();
    // Equal sizes are asserted first because the loop indexes both vectors with the same i.
    ASSERT_EQ(now.size(), before.size());
    // Every scheme must have DC at 1, not just the active one, with its AC value unchanged.
    for (std::size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], (Adaptive{before[i].ac, 1u})) << i;

    CmdLCDBrightness::SetALSDCStatus off;
    off.SetParam(0, 0);
    off.Run();
    // The same check in reverse: DC returns to 0 in every scheme and AC still matches the first
    // snapshot.
    now = EveryScheme();
    for (std::size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], (Adaptive{before[i].ac, 0u})) << i;
    // Switching DC off must not stop the service, so its state is read at once without waiting.
    EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));

    // Any non-zero value of the power setting's writer counts as on.
    WriteAlsPowerSetting(true, 5);
    // The value 5 must be stored as 1, and in the AC index of every scheme.
    for (const Adaptive& a : EveryScheme()) EXPECT_EQ(a.ac, std::optional<DWORD>(1));
}

}  // namespace
}  // namespace paneltest
