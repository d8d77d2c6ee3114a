// Power scheme and battery manager commands pushed from another process
// through the public API into the suite's command server.
#include <cmdtest/real_engine.h>

#include <scheme_store.h>

#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <powrprof.h>

#include <string>
#include <vector>

namespace {

// Path under HKEY_LOCAL_MACHINE where the tests seed and read the values KorvaneMode and
// KorvaneEcoMode. The fixture deletes the whole key around each test, so a test that needs the
// values has to write them or run the install first.
constexpr wchar_t kBatteryKey[] = L"SOFTWARE\\Korvane\\OvelBatteryManager";

// Opens the scheme store afresh on each call and reads it in the test process, so the result does
// not depend on what the server answered. With no active scheme it gives a text that no braced id
// can equal, and the comparison fails with readable output.
std::wstring ActiveText() {
    powersim::StoreAccess store;
    auto active = store.Active();
    return active ? powersim::GuidText(*active) : L"(none)";
}

// The maker's scheme files and language files in the "res" folder beside the
// server, copied from the battery manager tests' folder for one test and
// removed again.
class ServerResFiles {
public:
    ServerResFiles() {
        // The folder names are appended directly, so SuiteDir() has to end with a backslash.
        const std::wstring from = testsupport::SuiteDir() + L"..\\battery-manager-tests\\res\\";
        // CreateDirectoryW also fails when the folder already exists. Then created_ stays false,
        // the copying still goes on, and the destructor leaves the folder in place.
        created_ = ::CreateDirectoryW(folder_.c_str(), nullptr) != FALSE;
        for (const wchar_t* name : {L"Korvane.pow", L"KorvaneEco.pow", L"MultiLang.ini", L"MultiLangEco.ini"}) {
            const std::wstring to = folder_ + name;
            // FALSE lets the copy replace a file of the same name. Leaving early keeps ready_
            // false, but the object is fully constructed, so its destructor still deletes the
            // files copied up to then.
            if (!::CopyFileW((from + name).c_str(), to.c_str(), FALSE)) return;
            copied_.push_back(to);
        }
        ready_ = true;
    }
    ~ServerResFiles() {
        // The files have to go first, because RemoveDirectoryW only removes an empty folder.
        for (const std::wstring& file : copied_) ::DeleteFileW(file.c_str());
        if (created_) ::RemoveDirectoryW(folder_.c_str());
    }
    // A copy would delete the files when it is destroyed, while the original still needs them.
    ServerResFiles(const ServerResFiles&) = delete;
    ServerResFiles& operator=(const ServerResFiles&) = delete;

    // False when a file was missing there.
    [[nodiscard]] bool Ready() const { return ready_; }
    // Ends with a backslash, so a file name can be appended as it is.
    const std::wstring& Folder() const { return folder_; }

private:
    // Initialized before the constructor body runs, which already builds paths from it.
    std::wstring folder_ = testsupport::SuiteDir() + L"res\\";
    std::vector<std::wstring> copied_;
    bool created_ = false;
    bool ready_ = false;
};

// Gives each test its own simulated machine and an absent battery manager key. The tests then
// drive the server through a session and check both its text output and the state left in the
// store and registry.
class BatteryManagerTransport : public ::testing::Test {
protected:
    // Deleting here as well as in TearDown covers a run that was aborted before it could tidy up.
    void SetUp() override { testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey); }
    void TearDown() override { testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey); }

    // As a member it is built before SetUp and destroyed after TearDown, so both registry
    // deletions and the session local to a test fall within its lifetime.
    testsupport::ScopedSimInstance machine_{L"battmgr-transport"};
};

TEST_F(BatteryManagerTransport, PowerSchemePositionsAreSetAndReadInTheServer) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    // The steps of a session run in order, and those that report add a line to the returned text.
    // Here int:0=2 sets argument 0 to position 2 before the push, and position 2 has to activate
    // the 8c5e7fda scheme checked next.
    EXPECT_EQ(session.Run({L"get:CmdPowerSchemeControl::CmdSetPowerScheme", L"int:0=2", L"push"}),
              "get CmdPowerSchemeControl::CmdSetPowerScheme 1\npush 0\n");
    EXPECT_EQ(ActiveText(), L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}");
    EXPECT_EQ(session.Run({L"get:CmdPowerSchemeControl::CmdGetPowerSchemeInfo", L"push", L"rint:0", L"rint:1"}),
              "get CmdPowerSchemeControl::CmdGetPowerSchemeInfo 1\npush 0\nr0 2\nr1 2\n");
    // The whole list is compared, so activation must come before the default replacement, and the
    // info query must add no recorded call.
    EXPECT_EQ(simnb::GetLines(powersim::kComponent, L"Calls"),
              (std::vector<std::wstring>{L"PowerSetActiveScheme {8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}",
                                         L"PowerReplaceDefaultPowerSchemes"}));
}

TEST_F(BatteryManagerTransport, BatteryManagerCommandsAnswerThroughTheServer) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::CheckOBMInstalled", L"push", L"rint:0"}),
              "get CmdBatteryMgr::CheckOBMInstalled 1\npush 0\nr0 0\n");
    // These ids belong to no scheme created here, so the answer 1 that follows comes from the
    // stored values and not from an installed scheme.
    ASSERT_TRUE(testsupport::RegSetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneMode",
                                          L"11111111-2222-3333-4444-555555555555"));
    ASSERT_TRUE(testsupport::RegSetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneEcoMode",
                                          L"66666666-2222-3333-4444-555555555555"));
    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::CheckOBMInstalled", L"push", L"rint:0"}),
              "get CmdBatteryMgr::CheckOBMInstalled 1\npush 0\nr0 1\n");

    // A connected-standby machine keeps the Windows schemes: the install
    // only makes them the defaults.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey);
    // Changed while the server is already running, so the next command has to pick up the new
    // value.
    simnb::SetDword(powersim::kComponent, L"AoAc", 1);
    // Drops earlier calls, so that the last entry read below belongs to the install.
    simnb::DeleteValue(powersim::kComponent, L"Calls");
    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::OnInstall", L"push", L"rint:0"}),
              "get CmdBatteryMgr::OnInstall 1\npush 0\nr0 1\n");
    const auto calls = simnb::GetLines(powersim::kComponent, L"Calls");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), L"PowerReplaceDefaultPowerSchemes");
    // The install answers 1 here and yet stores no scheme id.
    EXPECT_FALSE(testsupport::RegGetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneMode"));
}

// The real installation in the server on Windows 7: both scheme files
// imported from the server's folder, the main scheme active, the power saver
// tuned, both schemes named and stored, the set made the Windows default.
TEST_F(BatteryManagerTransport, InstallThroughTheServerImportsTheSchemeFilesBesideIt) {
    // Declared before the session, so it is destroyed after it and the files stay in place as long
    // as the session lives.
    ServerResFiles files;
    ASSERT_TRUE(files.Ready()) << "the test res files";
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    simnb::DeleteValue(powersim::kComponent, L"Calls");

    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::OnInstall", L"push", L"rint:0"}),
              "get CmdBatteryMgr::OnInstall 1\npush 0\nr0 1\n");
    const auto mainId = testsupport::RegGetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneMode");
    const auto ecoId = testsupport::RegGetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneEcoMode");
    ASSERT_TRUE(mainId && ecoId);
    // The registry text has no braces and ParseGuid is given the braced form, so they are added
    // here. A value stored with braces would end up with two pairs.
    const auto main = powersim::ParseGuid(L"{" + *mainId + L"}");
    const auto eco = powersim::ParseGuid(L"{" + *ecoId + L"}");
    ASSERT_TRUE(main && eco) << "stored without braces";

    powersim::StoreAccess store;
    std::vector<std::wstring> schemes;
    for (const GUID& g : store.Schemes()) schemes.push_back(powersim::GuidText(g));
    const std::wstring mainText = powersim::GuidText(*main), ecoText = powersim::GuidText(*eco);
    // The order counts: the three schemes present from the start, then the main and the eco scheme
    // in the order of their import.
    EXPECT_EQ(schemes, (std::vector<std::wstring>{L"{381b4222-f694-41f0-9685-ff5bb260df2e}",
                                                  L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}",
                                                  L"{a1841308-3541-4fab-bc81-f71556f20b4a}", mainText, ecoText}));
    EXPECT_EQ(ActiveText(), mainText);
    EXPECT_EQ(store.Name(*main), L"Korvane Optimized Mode");
    EXPECT_EQ(store.Name(*eco), L"Korvane Eco Mode");

    // The same id as the third entry of the list above, so the tuning is checked on the existing
    // power saver and not on the imported eco scheme.
    constexpr GUID kPowerSaver = {0xa1841308, 0x3541, 0x4fab, {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};
    constexpr GUID kProcessor = {0x54533251, 0x82be, 0x4824, {0x96, 0xc1, 0x47, 0xb6, 0x0b, 0x74, 0x0d, 0x00}};
    constexpr GUID kMaxProcessorState = {0xbc5038f7, 0x23e0, 0x4960, {0x96, 0xda, 0x33, 0xab, 0xaf, 0x59, 0x35, 0xec}};
    constexpr GUID kVideo = {0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}};
    constexpr GUID kDimmedBrightness = {0xf1fbfde2, 0xa960, 0x4165, {0x9f, 0x88, 0x50, 0x66, 0x79, 0x11, 0xce, 0x96}};
    // Both start at values other than the expected 50 and 0, so a read that leaves its output
    // untouched cannot pass.
    DWORD maxState = 0, dimmed = 99;
    EXPECT_EQ(store.ReadIndex(kPowerSaver, &kProcessor, kMaxProcessorState, false, &maxState), 0u);
    EXPECT_EQ(store.ReadIndex(kPowerSaver, &kVideo, kDimmedBrightness, false, &dimmed), 0u);
    EXPECT_EQ(maxState, 50u);
    EXPECT_EQ(dimmed, 0u);

    const auto calls = simnb::GetLines(powersim::kComponent, L"Calls");
    // Guards the two indexed reads and back() below.
    ASSERT_GE(calls.size(), 2u);
    // Each entry joins the full source path with the id the import gave. This shows that the file
    // came from the server's folder and that its id is the one stored under KorvaneMode.
    EXPECT_EQ(calls[0], L"PowerImportPowerScheme " + files.Folder() + L"Korvane.pow " + mainText);
    EXPECT_EQ(calls[1], L"PowerImportPowerScheme " + files.Folder() + L"KorvaneEco.pow " + ecoText);
    EXPECT_EQ(calls.back(), L"PowerReplaceDefaultPowerSchemes");

    // Installed once: a second install changes nothing and answers 0.
    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::CheckOBMInstalled", L"push", L"rint:0"}),
              "get CmdBatteryMgr::CheckOBMInstalled 1\npush 0\nr0 1\n");
    // The scheme files are still in the folder, so the 0 does not come from missing files.
    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::OnInstall", L"push", L"rint:0"}),
              "get CmdBatteryMgr::OnInstall 1\npush 0\nr0 0\n");
    // Three initial schemes plus two imported ones; importing both again under new ids would make
    // seven.
    EXPECT_EQ(store.Schemes().size(), 5u);
}

// Removal and the LAN wake switches, pushed through the server: what the
// client sees and what the machine shows afterwards.
TEST_F(BatteryManagerTransport, RemovalAndLanWakeThroughTheServer) {
    constexpr GUID kHighPerformance = {0x8c5e7fda, 0xe8bf, 0x4a96, {0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c}};
    // Starts from a scheme other than Balanced, so the check after the removal proves a change.
    ASSERT_EQ(::PowerSetActiveScheme(nullptr, &kHighPerformance), static_cast<DWORD>(ERROR_SUCCESS));
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // Cleared after the activation above, so that the first entry read below belongs to the
    // removal.
    simnb::DeleteValue(powersim::kComponent, L"Calls");

    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::OnUnInstall", L"push"}), "get CmdBatteryMgr::OnUnInstall 1\npush 0\n");
    EXPECT_EQ(ActiveText(), L"{381b4222-f694-41f0-9685-ff5bb260df2e}") << "Balanced after the removal";
    const auto calls = simnb::GetLines(powersim::kComponent, L"Calls");
    ASSERT_FALSE(calls.empty());
    // Restoring the defaults has to be the first recorded call; later ones are left open.
    EXPECT_EQ(calls.front(), L"PowerRestoreDefaultPowerSchemes");
    EXPECT_FALSE(testsupport::RegGetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneMode"));

    // No listed adapter on this machine: both switches succeed on an en-US
    // user locale and start no tool.
    const char* wake = ::GetUserDefaultLCID() == 0x0409 ? "r0 1\n" : "r0 0\n";
    // The expected answer follows the locale of the test process: 0x0409 gives r0 1, while German,
    // 0x0407, gives r0 0. The push itself reports 0 in both cases.
    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::OnEnableWOL", L"push", L"rint:0"}),
              std::string("get CmdBatteryMgr::OnEnableWOL 1\npush 0\n") + wake);
    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::OnDisableWOL", L"push", L"rint:0"}),
              std::string("get CmdBatteryMgr::OnDisableWOL 1\npush 0\n") + wake);
    EXPECT_TRUE(simnb::GetLines(L"Recorder", L"powercfg.exe").empty());
}

}  // namespace
