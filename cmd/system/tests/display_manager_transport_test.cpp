// The display-manager start-up commands and the system event commands pushed
// from another process through the public API into the suite's command
// server with the real engine, on a simulated notebook of the test's own.
// Nothing here pushes the log-off or a resume that could hibernate: the
// server makes the real calls.
#include <cmdtest/real_engine.h>

#include <audio_store.h>
#include <scheme_store.h>
#include <simnb/state.h>
#include <ovel/unique_handle.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr wchar_t kPdlcore[] = L"Software\\Korvane\\pdlcore";

bool Windows8() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExW(&version);
    return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

std::vector<std::wstring> BiosCalls(int function) {
    wchar_t prefix[8];
    std::swprintf(prefix, 8, L"%02X:", function);
    std::vector<std::wstring> out;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

void SetChassis(int chassisType) {
    simnb::DeleteValue(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", std::to_wstring(chassisType));
}

// The engine staged with the simulated notebook's display functions; the
// chassis comes through WMI from the simulated notebook.
std::wstring EngineDir() { return testsupport::SuiteDir() + L"cmdserver-display\\"; }

std::string Pushed(const char* command) { return std::string("get ") + command + " 1\npush 0\n"; }

class StartupMachine {
public:
    StartupMachine() { testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kPdlcore, L"WebcamMicStatus"); }
    ~StartupMachine() { testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kPdlcore, L"WebcamMicStatus"); }
    testsupport::ScopedSimInstance sim{L"odm-startup"};
};

// A slate's Windows 7 start-up starts the suite's rotation program, which
// runs until it is ended: a copy left behind would be the first copy for
// the next test that starts one.
void EndRotationPrograms() { testsupport::EndProgramsNamed(L"AutoTurn.exe"); }

// The start-up by PC type: the keyboard levels, the radio buffer (Windows 7)
// or the feature flags (Windows 8) and the stored webcam state of notebooks
// and slates only. One machine per case: a process makes one shell desktop.
struct StartupCase {
    int chassis;
    DWORD maxLevel;
    const char* levels;
    bool notebookSteps;
};

void CheckStartup(const StartupCase& c) {
    const bool win8 = Windows8();
    const std::string command = win8 ? "CmdDisplayManager::CmdInitODMforWin8" : "CmdDisplayManager::CmdInitODM";
    const std::wstring wide(command.begin(), command.end());
    StartupMachine machine;
    SetChassis(c.chassis);
    simnb::SetDword(L"Bios", L"KeyboardBacklightMaxLevel", c.maxLevel);
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    simnb::DeleteValue(L"Bios", L"Calls");
    EXPECT_EQ(session.Run({L"get:" + wide, L"str:0=", L"push", win8 ? L"rint:1" : L"rint:2"}),
              Pushed(command.c_str()) + (win8 ? "r1 " : "r2 ") + c.levels + "\n");
    if (c.notebookSteps) {
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kPdlcore, L"WebcamMicStatus"), 11u);
    } else {
        EXPECT_FALSE(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kPdlcore, L"WebcamMicStatus"));
    }
    if (win8) {
        EXPECT_EQ(BiosCalls(0x86).empty(), !c.notebookSteps);
    } else {
        const std::vector<std::wstring> deviceSets = BiosCalls(0x6A);
        EXPECT_EQ(std::count(deviceSets.begin(), deviceSets.end(), L"6A: 01 01 01 02 02") > 0,
                  c.notebookSteps || c.chassis == 13)
            << "the radio buffer (an all-in-one sets the device status too)";
        EXPECT_EQ(session.Run({L"get:CmdDisplayManager::CmdInitODM", L"push", L"rint:0"}), Pushed(command.c_str()) + "r0 0\n")
            << "not a Starter edition";
    }
}

TEST(DisplayManagerStartupThroughTheServer, Notebook) { CheckStartup({10, 5, "4", true}); }
TEST(DisplayManagerStartupThroughTheServer, Slate) {
    CheckStartup({8, 0, "8", true});
    EndRotationPrograms();
}
TEST(DisplayManagerStartupThroughTheServer, Desktop) { CheckStartup({3, 7, "8", false}); }
TEST(DisplayManagerStartupThroughTheServer, AllInOne) { CheckStartup({13, 5, "4", false}); }

// The restart starts the key hook and runs the start-up on a fresh
// instance with the same user; on Windows 8 the language it sets reaches
// the BIOS feature flags ("0422" configures the IME keys).
TEST(DisplayManagerStartupThroughTheServer, RestartStartsTheKeyHookAndRunsTheStartup) {
    StartupMachine machine;
    SetChassis(10);
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const bool win8 = Windows8();
    const wchar_t* restart = win8 ? L"CmdDisplayManager::CmdRestartInitODMforWin8" : L"CmdDisplayManager::CmdRestartInitODM";
    const std::string restartName(restart, restart + std::wcslen(restart));
    for (const wchar_t* language : {L"0409", L"0422"}) {
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kPdlcore, L"WebcamMicStatus");
        simnb::DeleteValue(L"Bios", L"Calls");
        EXPECT_EQ(session.Run({std::wstring(L"get:") + restart, L"str:0=", std::wstring(L"str:1=") + language, L"push"}),
                  Pushed(restartName.c_str()));
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kPdlcore, L"WebcamMicStatus"), 11u) << "the start-up ran";
        if (win8) {
            const std::vector<std::wstring> flags = BiosCalls(0x86);
            ASSERT_FALSE(flags.empty());
            EXPECT_EQ(flags.back(), std::wstring(L"86: 80 ") + (std::wstring(language) == L"0422" ? L"EF" : L"E7"));
        }
    }
    EXPECT_EQ(session.Run({L"get:CmdKeyhook::CmdIsRunning", L"push", L"rint:0"}),
              Pushed("CmdKeyhook::CmdIsRunning") + "r0 1\n");
}

// The mode-shift program installed, with the machine values of a mode
// request: the maker's two schemes (in the battery manager's key and in the
// simulated notebook), the stored keyboard level. All gone afterwards.
class ShiftoraMachine : public StartupMachine {
public:
    static constexpr wchar_t kMaker[] = L"{5c2d1a40-0b7e-4f3a-9d61-2e8f0c4b7a10}";
    static constexpr wchar_t kMakerEco[] = L"{5c2d1a41-0b7e-4f3a-9d61-2e8f0c4b7a10}";
    static constexpr wchar_t kBalanced[] = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";
    static constexpr wchar_t kHighPerformance[] = L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
    static constexpr wchar_t kPowerSaver[] = L"{a1841308-3541-4fab-bc81-f71556f20b4a}";

    ShiftoraMachine() {
        ClearKeys();
        wchar_t files[MAX_PATH] = {};
        ::ExpandEnvironmentStringsW(L"%ProgramFiles%", files, MAX_PATH);
        folder_ = std::wstring(files) + L"\\Korvane\\Shiftora";
        ::CreateDirectoryW((std::wstring(files) + L"\\Korvane").c_str(), nullptr);
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        ovel::UniqueHandle program(::CreateFileW((folder_ + L"\\Shiftora.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_TRUE(program) << "the mode-shift program's file";
        testsupport::RegSetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneMode", Bare(kMaker));
        testsupport::RegSetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneEcoMode", Bare(kMakerEco));
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kKeyboardKey, L"KBD_backlit_Level", 3);
        powersim::StoreAccess store;
        store.AddScheme(*powersim::ParseGuid(kMaker), L"Maker");
        store.AddScheme(*powersim::ParseGuid(kMakerEco), L"Maker eco");
    }
    ~ShiftoraMachine() {
        ::DeleteFileW((folder_ + L"\\Shiftora.exe").c_str());
        ::RemoveDirectoryW(folder_.c_str());
        ClearKeys();
    }

    // What the mode-shift program recorded, and the machine before the start-up.
    static void Prepare(int mode, int changed, int silent, const wchar_t* active) {
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kShiftoraKey, L"CurrentMode", static_cast<DWORD>(mode));
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kShiftoraKey, L"ModeChanged", static_cast<DWORD>(changed));
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSpeedUpKey, L"Mode", static_cast<DWORD>(silent));
        simnb::SetDword(L"Bios", L"SilentMode", static_cast<DWORD>(silent));
        simnb::SetDword(L"Bios", L"KeyboardBacklightLevel", 1);
        powersim::StoreAccess().SetActive(*powersim::ParseGuid(active));
    }
    static std::wstring Active() {
        const auto active = powersim::StoreAccess().Active();
        return active ? powersim::GuidText(*active) : L"(none)";
    }

private:
    static constexpr wchar_t kShiftoraKey[] = L"Software\\Korvane\\Shiftora";
    static constexpr wchar_t kSpeedUpKey[] = L"Software\\Korvane\\OvelSpeedUpManager";
    static constexpr wchar_t kBatteryKey[] = L"SOFTWARE\\Korvane\\OvelBatteryManager";
    static constexpr wchar_t kKeyboardKey[] = L"Software\\Korvane\\pdlcore\\VynKeyboardBacklit";

    static std::wstring Bare(const wchar_t* braced) {
        const std::wstring text = braced;
        return text.substr(1, text.size() - 2);
    }
    static void ClearKeys() {
        for (const wchar_t* key : {kShiftoraKey, kSpeedUpKey, kBatteryKey, kKeyboardKey})
            testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, key);
    }

    std::wstring folder_;
};

// With the mode-shift program installed, each start-up of a notebook returns
// to the mode it recorded: the keyboard level for normal and game, silent
// mode switched off (by the start-up's own step) or on, and the mode's scheme.
TEST(DisplayManagerStartupThroughTheServer, ReturnsToTheRecordedModeOfTheModeShiftProgram) {
    if (Windows8()) GTEST_SKIP() << "the Windows 8 start-up has no mode request step";
    using M = ShiftoraMachine;
    ShiftoraMachine machine;
    SetChassis(10);
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const struct {
        const char* name;
        int mode, changed, silent;
        const wchar_t* before;
        const wchar_t* after;
        DWORD keyboard, silentAfter;
    } cases[] = {
        {"normal, changed", 0, 1, 0, M::kHighPerformance, M::kMaker, 3, 0},
        {"game", 1, 0, 0, M::kBalanced, M::kHighPerformance, 3, 0},
        {"eco from silent", 2, 0, 1, M::kPowerSaver, M::kMakerEco, 1, 0},
        {"silent", 3, 0, 0, M::kBalanced, M::kPowerSaver, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        M::Prepare(c.mode, c.changed, c.silent, c.before);
        simnb::DeleteValue(L"Bios", L"Calls");
        EXPECT_EQ(session.Run({L"get:CmdDisplayManager::CmdInitODM", L"str:0=", L"push"}),
                  Pushed("CmdDisplayManager::CmdInitODM"));
        EXPECT_EQ(M::Active(), powersim::GuidText(*powersim::ParseGuid(c.after)));
        EXPECT_EQ(simnb::GetDword(L"Bios", L"KeyboardBacklightLevel", 0), c.keyboard) << "keyboard level";
        EXPECT_EQ(simnb::GetDword(L"Bios", L"SilentMode", 9), c.silentAfter) << "BIOS silent mode";
        if (c.mode == 3) {
            EXPECT_EQ(simnb::GetDword(L"Bios", L"SilentOption", 0), 0x81u) << "the flag was off";
        }
    }
}

// The event commands through the server: the display-manager pairs, any
// monitor value, the restart recorded, and a machine without the BIOS
// library keeps its server.
TEST(SystemEventsThroughTheServer, EventsPowerChangeAndRestart) {
    testsupport::ScopedSimInstance sim(L"events-transport");
    SetChassis(10);
    simnb::DeleteValue(L"Recorder", L"shutdown.exe");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    simnb::DeleteValue(L"Bios", L"Calls");
    EXPECT_EQ(session.Run({L"get:CmdSystemEventHander::CmdOnSuspend", L"push", L"get:CmdSystemEventHander::CmdOnSessionChange",
                           L"int:0=1", L"push"}),
              Pushed("CmdSystemEventHander::CmdOnSuspend") + Pushed("CmdSystemEventHander::CmdOnSessionChange"));
    if (Windows8()) {
        EXPECT_THAT(BiosCalls(0x09), IsEmpty());
    } else {
        EXPECT_THAT(BiosCalls(0x09), ElementsAre(L"09: 83", L"09: 82", L"09: 03", L"09: 02"));
    }

    for (const wchar_t* value : {L"0", L"1", L"-1", L"2147483647", L"-2147483648", L"4096"}) {
        EXPECT_EQ(session.Run({L"get:CmdSystemEventHander::CmdOnPowerChange", std::wstring(L"int:0=") + value, L"push"}),
                  Pushed("CmdSystemEventHander::CmdOnPowerChange"));
    }
    EXPECT_EQ(session.Run({L"get:CmdSystemEventHander::SystemReboot", L"push"}),
              Pushed("CmdSystemEventHander::SystemReboot"));
    std::vector<std::wstring> lines;
    for (int waited = 0; waited < 60000 && lines.empty(); waited += 50) {
        ::Sleep(50);
        lines = simnb::GetLines(L"Recorder", L"shutdown.exe");
    }
    EXPECT_THAT(lines, ElementsAre(L"-r -t 00"));
    EXPECT_EQ(session.Run({L"get:CmdKeyhook::CmdIsRunning", L"push"}), Pushed("CmdKeyhook::CmdIsRunning"))
        << "the server still answers";
}

// The Windows 7 resume of a notebook on mains (nothing to hibernate for)
// sends the default playback endpoint's mute state to the mute LED, read by
// the server's engine from the Core Audio stand-in.
TEST(SystemEventsThroughTheServer, ResumeSendsTheEndpointsMuteStateToTheLed) {
    if (Windows8()) GTEST_SKIP() << "the Windows 8 resume waits 3 s for its first step";
    constexpr wchar_t kSpeakers[] = L"{0.0.0.00000000}.{speakers}";
    StartupMachine machine;
    SetChassis(10);
    simnb::SetDword(L"Power", L"ACLineStatus", 1);
    simnb::SetDword(L"Bios", L"FastStartFlags", 0);
    audiosim::SetEndpoints({kSpeakers});
    audiosim::SetDefaultEndpoint(kSpeakers);
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    for (const bool muted : {true, false}) {
        audiosim::SetMuted(kSpeakers, muted);
        simnb::DeleteValue(L"Bios", L"Calls");
        EXPECT_EQ(session.Run({L"get:CmdSystemEventHander::CmdOnResume", L"push"}),
                  Pushed("CmdSystemEventHander::CmdOnResume"));
        std::vector<std::wstring> led;
        for (const std::wstring& call : BiosCalls(0x79))
            if (call.rfind(L"79: 81", 0) == 0) led.push_back(call);
        EXPECT_THAT(led, ElementsAre(muted ? L"79: 81 01" : L"79: 81")) << (muted ? "muted" : "not muted");
    }
}

TEST(SystemEventsThroughTheServer, AMissingBiosLibraryLeavesTheServerRunning) {
    testsupport::ScopedSimInstance sim(L"events-no-bios");
    SetChassis(10);
    simnb::SetDword(L"Bios", L"Absent", 1);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run({L"get:CmdSystemEventHander::CmdOnSuspend", L"push", L"get:CmdSystemEventHander::CmdOnLogOff",
                           L"push", L"get:CmdSystemEventHander::CmdOnQueryEndSession", L"push"}),
              Pushed("CmdSystemEventHander::CmdOnSuspend") + Pushed("CmdSystemEventHander::CmdOnLogOff") +
                  Pushed("CmdSystemEventHander::CmdOnQueryEndSession"));
    EXPECT_EQ(session.Run({L"get:CmdDisplayManager::CmdInitODM", L"push", L"rint:2"}),
              Pushed("CmdDisplayManager::CmdInitODM") + "r2 8\n");
    EXPECT_EQ(session.Run({L"get:CmdKeyhook::CmdIsRunning", L"push"}), Pushed("CmdKeyhook::CmdIsRunning"));
}

}  // namespace
