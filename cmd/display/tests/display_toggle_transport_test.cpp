// The display toggles pushed from another process through the command server
// into an engine that sees the simulated notebook's displays: after every
// push the simulated topology shows the toggle entry's combination.
#include "display_fixture.h"

#include <cmdtest/real_engine.h>

#include <simnb/state.h>

#include <algorithm>
#include <string>
#include <vector>

namespace displaytest {
namespace {

constexpr wchar_t kWmi[] = L"Wmi";
constexpr wchar_t kNvApi[] = L"NvApi";
// The profile store's monitor query, as the simulated WMI names its answer.
constexpr wchar_t kMonitorIds[] =
    L"Win32_PNPEntity WHERE ClassGuid = '{4D36E96E-E325-11CE-BFC1-08002BE10318}'.DeviceID";

std::wstring EngineDir() { return testsupport::SuiteDir() + L"cmdserver-display\\"; }

// The active outputs, each with the display device it shows.
std::vector<std::pair<UINT32, UINT32>> ActiveOutputs() {
    std::vector<std::pair<UINT32, UINT32>> active;
    for (const simnb::SimOutput& o : simnb::LoadDisplayTopology().outputs)
        if (o.active) active.emplace_back(o.targetId, o.source);
    std::sort(active.begin(), active.end());
    return active;
}

// The number after "r<index> " in the pushing program's output; -1 when missing.
int Result(const std::string& output, int index) {
    const std::string tag = "r" + std::to_string(index) + " ";
    const size_t at = output.find(tag);
    return at == std::string::npos ? -1 : std::stoi(output.substr(at + tag.size()));
}

struct Machine {
    const wchar_t* first;   // adapter of the first display device
    const wchar_t* second;  // adapter of the second
    int chassisType;        // what WMI reports: 10 notebook, 3 desktop
    UINT32 panel, crt;      // target ids
    int gpuMode;            // the arrangement the engine finds: 0 Intel, 1 discrete, 2 Optimus
};

// A simulated machine of the test's own, inherited by the server; no COM on
// the test's thread, which joins the server's desktop. The engine stores its
// profiles in the machine's registry: they are moved aside meanwhile.
class ToggleThroughServerTest : public ::testing::Test {
protected:
    // The machine's panel (active) and CRT (connected), then the server.
    void Start(const Machine& m) {
        machine_ = m;
        simnb::SimDisplayTopology t = Notebook(m.first);
        t.devices[1].deviceId = m.second;
        t.outputs = {Output(m.panel, kTechInternal, true, true, 0, 1366, 768),
                     Output(m.crt, kTechHd15, true, false, 0, 1280, 1024)};
        ASSERT_TRUE(simnb::SaveDisplayTopology(t));
        simnb::AppendLine(kWmi, L"Win32_SystemEnclosure.ChassisTypes", std::to_wstring(m.chassisType));
        // The monitors Windows lists, whose ids name the profiles.
        simnb::SetLines(kWmi, kMonitorIds,
                        {L"DISPLAY\\PNL1366\\4&1A2B3C&0&UID265988", L"DISPLAY\\CRT1280\\5&2B3C4D&0&UID256"});
        // Nothing on the NVIDIA processor's own outputs.
        simnb::SetDword(kNvApi, L"ConnectedOutputs", 0);
        session_ = std::make_unique<cmdtest::RealEngineSession>(EngineDir());
        ASSERT_TRUE(session_->Ready()) << "no command server window: " << session_->ServerOutput();
        const std::string installed =
            session_->Run({L"get:CmdDisplaySetting::GetInstalledDisplay", L"push", L"rint:0"});
        EXPECT_EQ(Result(installed, 0), m.gpuMode) << installed;
    }

    // GetConnectedDisplayMode as the on-screen display runs it before each
    // toggle: its connected code, active code and MAXINDEX.
    struct Connected {
        int connected = -1, active = -1, maxIndex = -1;
    };
    Connected Query() {
        const std::string out = session_->Run({L"get:CmdDisplayControl::GetConnectedDisplayMode", L"push", L"rint:1",
                                               L"rint:2", L"rint:5"});
        EXPECT_EQ(out.rfind("get CmdDisplayControl::GetConnectedDisplayMode 1\npush 0\n", 0), 0u) << out;
        return {Result(out, 1), Result(out, 2), Result(out, 5)};
    }

    void Toggle(int index) {
        EXPECT_EQ(session_->Run({L"get:CmdDisplayControl::ChangeDisplayConfiguration",
                                 L"int:0=" + std::to_wstring(index), L"push"}),
                  "get CmdDisplayControl::ChangeDisplayConfiguration 1\npush 0\n");
    }

    // What a combination of the panel and the CRT shows.
    std::vector<std::pair<UINT32, UINT32>> Shows(int code) const {
        switch (code) {
            case 1: return {{machine_.panel, 0}};
            case 2: return {{machine_.crt, 0}};
            case 3: return Sorted({{machine_.panel, 0}, {machine_.crt, 0}});
            case 0x103: return Sorted({{machine_.panel, 0}, {machine_.crt, 1}});
            default: return {};
        }
    }

    // Every toggle entry pushed in turn, each checked in the topology and in
    // the engine's next answer, then the list once more from its start.
    void ToggleThrough(const std::vector<int>& entries, int connected) {
        Connected c = Query();
        EXPECT_EQ(c.connected, connected);
        ASSERT_EQ(c.maxIndex, static_cast<int>(entries.size()));
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < entries.size(); ++i) {
                Toggle(static_cast<int>(i));
                EXPECT_EQ(ActiveOutputs(), Shows(entries[i])) << "entry " << entries[i] << " round " << round;
                c = Query();
                EXPECT_EQ(c.active, entries[i]) << "round " << round;
            }
        }
    }

    static std::vector<std::pair<UINT32, UINT32>> Sorted(std::vector<std::pair<UINT32, UINT32>> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    testsupport::ScopedSimInstance sim_{L"display-server"};
    ProfileKeysAside profileKeys_;
    Machine machine_{};
    std::unique_ptr<cmdtest::RealEngineSession> session_;
};

TEST_F(ToggleThroughServerTest, Intel) {
    ASSERT_NO_FATAL_FAILURE(Start({kIntelId, kIntelId, 10, kIntelLcd, kIntelCrt, 0}));
    ToggleThrough({1, 2, 3, 0x103}, 3);

    // The settings window's four projection modes.
    const std::pair<int, int> modes[] = {{2, 0x103}, {1, 2}, {3, 3}, {0, 1}};
    for (const auto& [displayMode, code] : modes) {
        EXPECT_EQ(session_->Run({L"get:CmdDisplaySetting::SetDisplayMode", L"int:0=" + std::to_wstring(displayMode),
                                 L"int:1=1", L"push", L"rint:0"}),
                  "get CmdDisplaySetting::SetDisplayMode 1\npush 0\nr0 1\n");
        EXPECT_EQ(ActiveOutputs(), Shows(code)) << "mode " << displayMode;
    }
    ASSERT_EQ(session_->Run({L"get:CmdDisplaySetting::SetDisplayMode", L"int:0=2", L"int:1=1", L"push"}),
              "get CmdDisplaySetting::SetDisplayMode 1\npush 0\n");

    // Reset from the extended desktop: the panel alone.
    EXPECT_EQ(session_->Run({L"get:CmdDisplayControl::CmdResetDisplay", L"push"}),
              "get CmdDisplayControl::CmdResetDisplay 1\npush 0\n");
    EXPECT_EQ(ActiveOutputs(), Shows(1));
}

TEST_F(ToggleThroughServerTest, Optimus) {
    ASSERT_NO_FATAL_FAILURE(Start({kIntelId, kNvidiaId, 10, kIntelLcd, kIntelCrt, 2}));
    ToggleThrough({1, 2, 3, 0x103}, 3);
}

TEST_F(ToggleThroughServerTest, Ati) {
    ASSERT_NO_FATAL_FAILURE(Start({kAtiId, kAtiId, 10, 0x100, 0x101, 1}));
    ToggleThrough({1, 2, 3, 0x103}, 3);
}

// A desktop counts no panel: the CRT is its one entry.
TEST_F(ToggleThroughServerTest, Desktop) {
    ASSERT_NO_FATAL_FAILURE(Start({kIntelId, kIntelId, 3, kIntelLcd, kIntelCrt, 0}));
    ToggleThrough({2}, 2);
}

}  // namespace
}  // namespace displaytest
