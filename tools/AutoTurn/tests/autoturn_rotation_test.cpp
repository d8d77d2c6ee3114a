// The rotation engine in a running AutoTurn.exe: simulated accelerometer
// readings, timer 101 by WM_TIMER, the graphics component's record. Each run
// ends with WM_CLOSE posted after the test's messages, so everything posted
// before has been handled when the process is gone.
#include "autoturn_fixture.h"

#include "autoturn_messages.h"

#include <testsupport/ui.h>

#include <simnb/display.h>
#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace autoturn_test {
namespace {

using namespace autoturn;

constexpr wchar_t kSensors[] = L"Sensors";
constexpr wchar_t kIntel[] = L"IntelComponent";
constexpr DWORD kPanelUid = 0x4070400;

class RotationTest : public AutoTurnTest {
protected:
    void SetUp() override {
        AutoTurnTest::SetUp();
        simnb::SetDword(kSensors, L"Accelerometer", 1);
        Hold(0, -1, 0);
        // The notebook's panel, active on the first display.
        simnb::SimDisplayTopology topology;
        simnb::SimDisplayDevice device;
        device.name = L"\\\\.\\DISPLAY1";
        device.deviceId = L"PCI\\VEN_8086&DEV_0046";
        device.mode = {1366, 768, 32, 60};
        topology.devices.push_back(device);
        simnb::SimOutput panel;
        panel.targetId = 0x100;
        panel.technology = 0x80000000u;  // internal
        panel.connected = panel.active = true;
        panel.prefWidth = 1366;
        panel.prefHeight = 768;
        topology.outputs.push_back(panel);
        topology.UpdateAttachment();
        ASSERT_TRUE(simnb::SaveDisplayTopology(topology));
    }

    // One write: the sensor reports the three axes together, never a
    // reading half old and half new.
    static void Hold(double x, double y, double z) {
        simnb::SetString(kSensors, L"Acc0.G",
                         std::to_wstring(x) + L" " + std::to_wstring(y) + L" " + std::to_wstring(z));
    }

    // A new reading, once the dialog has been handed what it decided.
    void Turn(double x, double y, double z) {
        const DWORD before = simnb::GetDword(kSensors, L"Acc0.Reports", 0);
        Hold(x, y, z);
        ASSERT_TRUE(testsupport::WaitFor([&] { return simnb::GetDword(kSensors, L"Acc0.Reports", 0) > before; }, 30000));
    }

    // Timer 101 fires, then the run ends.
    void ApplyAndClose() {
        ASSERT_TRUE(::PostMessageW(autoturn_.Dialog(), WM_TIMER, 101, 0));
        ASSERT_TRUE(autoturn_.Close());
        EXPECT_EQ(autoturn_.ExitCode(), 0u);
    }

    static std::vector<std::wstring> Requests() {
        std::vector<std::wstring> requests;
        for (const std::wstring& line : simnb::GetLines(kIntel, L"Calls"))
            if (line.rfind(L"SetConfiguration", 0) == 0) requests.push_back(line);
        return requests;
    }

    static std::wstring Request(DWORD code) {
        wchar_t line[96];
        swprintf(line, 96, L"SetConfiguration 0x%lx flags=0x100 orientation=%lu", kPanelUid, code);
        return line;
    }
};

TEST_F(RotationTest, EachAngleIsSentAsItsRecord) {
    const struct {
        double x, y;
        DWORD code;
    } cases[] = {{0.9, 0.0, 1}, {0.0, 0.9, 2}, {-0.9, 0.0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        simnb::Clear(kIntel);
        Hold(0, -1, 0);
        Run();
        Turn(c.x, c.y, 0.3);
        ApplyAndClose();
        EXPECT_EQ(Requests(), std::vector<std::wstring>{Request(c.code)});
        const auto record = simnb::GetBinary(kIntel, L"LastConfiguration");
        ASSERT_TRUE(record && record->size() == 68u);
        DWORD words[17] = {};
        std::memcpy(words, record->data(), sizeof words);
        EXPECT_EQ(words[0], 68u);
        EXPECT_EQ(words[1], kPanelUid);
        EXPECT_EQ(words[2], 0x100u);
        EXPECT_EQ(words[16], c.code);
    }
}

// 0 -> 90 -> 0 before timer 101: one request, for 0.
TEST_F(RotationTest, AngleChangedBackBeforeTheTimerGivesOneRequestForTheNewerAngle) {
    Run();
    Turn(-0.9, 0.0, 0.3);
    Turn(0.0, -0.9, 0.3);
    ApplyAndClose();
    EXPECT_EQ(Requests(), std::vector<std::wstring>{Request(0)});
}

// Held at 180 from the start: the first reading decides; held upright
// (the starting angle) nothing is requested, and a tick of timer 101 with
// nothing armed applies nothing.
TEST_F(RotationTest, FirstReadingDecidesOnlyWhenItDiffersFromUpright) {
    Hold(0, 0.9, 0);
    Run();
    ApplyAndClose();
    EXPECT_EQ(Requests(), std::vector<std::wstring>{Request(2)});

    simnb::Clear(kIntel);
    Hold(0, -0.9, 0);
    Run();
    ApplyAndClose();
    EXPECT_TRUE(Requests().empty());
}

TEST_F(RotationTest, LocksStopTheRotation) {
    HolderWindow window;
    const struct {
        const char* name;
        void (*arrange)();
        bool send_lock;
    } cases[] = {
        {"hardware lock", [] { Touch(HwLock()); }, false},
        {"software lock by message", [] {}, true},
        {"lock list names this test program",
         [] {
             wchar_t path[MAX_PATH] = {};
             ::GetModuleFileNameW(nullptr, path, MAX_PATH);
             std::wstring name = std::wcsrchr(path, L'\\') + 1;
             name.resize(name.size() - 4);  // the list names programs without ".exe"
             ::CreateDirectoryW(LockList().c_str(), nullptr);
             Touch(LockList() + L"\\" + name);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simnb::Clear(kIntel);
        Hold(0, -1, 0);
        c.arrange();
        Run();
        if (c.send_lock) SendToDialog(WM_ROTATION_LOCK, kLockMessageGuard, ::GetCurrentProcessId());
        Turn(0.9, 0.0, 0.0);
        ApplyAndClose();
        EXPECT_TRUE(Requests().empty());
        ::DeleteFileW(HwLock().c_str());
        ::DeleteFileW(SwLock().c_str());
    }
}

// A lock-list name with ".exe" stands for "<name>.exe.exe"; hidden files
// and folders name nothing.
TEST_F(RotationTest, LockListEntriesThatNameNoRunningProgramDoNotLock) {
    HolderWindow window;
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring file = std::wcsrchr(path, L'\\') + 1;
    std::wstring bare = file;
    bare.resize(bare.size() - 4);
    ::CreateDirectoryW(LockList().c_str(), nullptr);
    Touch(LockList() + L"\\" + file);
    Touch(LockList() + L"\\" + bare + L"x");
    ::CreateDirectoryW((LockList() + L"\\" + bare).c_str(), nullptr);
    Run();
    Turn(0.9, 0.0, 0.0);
    ApplyAndClose();
    EXPECT_EQ(Requests(), std::vector<std::wstring>{Request(1)});
}

// Only "\\.\Display2" reports the panel: its uid is used; neither: no
// request.
TEST_F(RotationTest, PanelFoundOnTheSecondDisplayWhenTheFirstHasNone) {
    const struct {
        DWORD hidden;
        bool requested;
    } cases[] = {{1, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        simnb::Clear(kIntel);
        Hold(0, -1, 0);
        simnb::SetDword(kIntel, L"HiddenDisplays", c.hidden);
        Run();
        Turn(-0.9, 0.0, 0.0);
        ApplyAndClose();
        EXPECT_EQ(Requests(), c.requested ? std::vector<std::wstring>{Request(3)} : std::vector<std::wstring>{});
    }
}

// The report interval: 100 ms at start, then what message 0x8222 asks
// (with the guard).
TEST_F(RotationTest, ReportIntervalSetAtStartAndByMessage) {
    Run();
    EXPECT_EQ(simnb::GetDword(kSensors, L"Acc0.ReportInterval", 0), 100u);
    SendToDialog(WM_SENSOR_REPORT_INTERVAL, 0, 40);
    EXPECT_EQ(simnb::GetDword(kSensors, L"Acc0.ReportInterval", 0), 100u);
    SendToDialog(WM_SENSOR_REPORT_INTERVAL, kLockMessageGuard, 40);
    EXPECT_EQ(simnb::GetDword(kSensors, L"Acc0.ReportInterval", 0), 40u);
    ASSERT_TRUE(autoturn_.Close());
}

}  // namespace
}  // namespace autoturn_test
