// The command log file: its switch and its lines.
#include <cmdtransport/command_log.h>
#include <cmdtransport/transport.h>

#include <xmlcmd/XmlCmdMessage.h>

#include "server_session.h"

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::string Message(const char* name, std::vector<std::string> params, std::vector<std::string> results = {}) {
    XmlCmdMessage m;
    m.Name = name;
    m.Params = std::move(params);
    m.Results = std::move(results);
    return m.Write();
}

// The switch is machine-wide: these tests run under the command server lock.
class CommandLogFile : public ::testing::Test {
protected:
    void SetUp() override {
        ::DeleteFileW(LogPath().c_str());
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kWriteLogValue, 0);
    }
    void TearDown() override {
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kWriteLogValue, 0);
        ::DeleteFileW(LogPath().c_str());
    }
    static std::wstring LogPath() { return transport_test::ClientLogPath(); }
    std::string LogText() const { return transport_test::ReadFileText(LogPath()); }
    static void Switch(DWORD value) {
        ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey,
                                             cmdtransport::kWriteLogValue, value, 0));
    }
};

TEST_F(CommandLogFile, WrittenOnlyWhileTheSwitchIsOne) {
    cmdtransport::WriteCommandLog(L"absent switch");
    Switch(0);
    cmdtransport::WriteCommandLog(L"switch 0");
    EXPECT_EQ(::GetFileAttributesW(LogPath().c_str()), INVALID_FILE_ATTRIBUTES);

    Switch(1);
    cmdtransport::WriteCommandLog(L"first");
    cmdtransport::WriteMessageLog(Message("OVELCMD_SetParamString", {"3", "1", "hotspot key"}));
    Switch(2);
    cmdtransport::WriteCommandLog(L"switch 2");
    Switch(1);
    cmdtransport::WriteCommandLogAnsi("second");

    const std::string log = LogText();
    EXPECT_NE(log.find("] first\r\n["), std::string::npos) << log;
    EXPECT_NE(log.find("<Param>***</Param>"), std::string::npos);
    EXPECT_EQ(log.find("hotspot key"), std::string::npos);
    EXPECT_EQ(log.find("switch"), std::string::npos);
    EXPECT_NE(log.find("] second\r\n"), std::string::npos);
    EXPECT_EQ(log.size() - log.rfind('['), std::string("[2013-04-09 07:05:03] second\r\n").size());
}

TEST_F(CommandLogFile, TheFileIsBesideTheProgramWhateverTheCurrentFolder) {
    Switch(1);
    const std::wstring folder = transport_test::MakeFolder(L"ovel-cmdlog");
    wchar_t previous[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ::SetCurrentDirectoryW(folder.c_str());
    cmdtransport::WriteCommandLog(L"after a change of folder");
    ::SetCurrentDirectoryW(previous);
    EXPECT_EQ(::GetFileAttributesW((folder + L"\\Command.log").c_str()), INVALID_FILE_ATTRIBUTES);
    ::RemoveDirectoryW(folder.c_str());
    EXPECT_NE(LogText().find("after a change of folder"), std::string::npos);
}

TEST_F(CommandLogFile, ALineIsLostWhileAnotherWriterHoldsTheFile) {
    Switch(1);
    cmdtransport::WriteCommandLog(L"kept");
    {
        ovel::UniqueHandle holder(
            ::CreateFileW(LogPath().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        cmdtransport::WriteCommandLog(L"lost");
    }
    cmdtransport::WriteCommandLog(L"after");
    const std::string log = LogText();
    EXPECT_NE(log.find("kept"), std::string::npos);
    EXPECT_EQ(log.find("lost"), std::string::npos);
    EXPECT_NE(log.find("after"), std::string::npos);
}

// The switch read together with another object in one wait: a change of the
// switch is never hidden by the other object being signalled, nor the other
// object's state by a change of the switch.
TEST_F(CommandLogFile, TheSwitchReadWithAnotherObjectSeesBothChanges) {
    ovel::UniqueHandle other(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(other);
    Switch(0);
    bool signalled = true;
    EXPECT_FALSE(cmdtransport::CommandLogEnabled(other.get(), signalled));
    EXPECT_FALSE(signalled);
    struct Case {
        DWORD set_switch;  // 2: left as it is
        bool set_other;
        bool log;
        bool other_signalled;
    };
    const Case cases[] = {
        {2, false, false, false}, {1, false, true, false}, {2, true, true, true},
        {0, true, false, true},   {1, true, true, true},   {2, false, true, false},
    };
    for (const Case& c : cases) {
        if (c.set_switch != 2) Switch(c.set_switch);
        if (c.set_other)
            ::SetEvent(other.get());
        else
            ::ResetEvent(other.get());
        const bool log = cmdtransport::CommandLogEnabled(other.get(), signalled);
        EXPECT_EQ(log, c.log) << "switch " << c.set_switch << " other " << c.set_other;
        EXPECT_EQ(signalled, c.other_signalled) << "switch " << c.set_switch << " other " << c.set_other;
        EXPECT_EQ(cmdtransport::CommandLogEnabled(), c.log);
    }
}

// The probe's test, made by its thread between Start and Finish: a change
// made just before Start is seen at once, so is the other object's state, the
// job runs once per pair, and a probe stopped and started again still tests.
void CountJob(void* context) noexcept { ++*static_cast<int*>(context); }

TEST_F(CommandLogFile, TheProbeSeesAChangeMadeJustBeforeItStarts) {
    ovel::UniqueHandle other(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(other);
    // Outlives the test: its thread may still be leaving after Stop.
    static cmdtransport::LogSwitchProbe probe;
    struct Case {
        DWORD set_switch;  // 2: left as it is
        bool set_other;
        bool log;
        bool stop_before;
    };
    const Case cases[] = {
        {0, false, false, false}, {1, false, true, false}, {2, true, true, false}, {0, true, false, true},
        {1, false, true, false},  {2, false, true, true},  {0, false, false, false},
    };
    int jobs = 0, pairs = 0;
    for (const Case& c : cases) {
        if (c.stop_before) probe.Stop();
        if (c.set_switch != 2) Switch(c.set_switch);
        if (c.set_other)
            ::SetEvent(other.get());
        else
            ::ResetEvent(other.get());
        probe.Start(other.get(), &CountJob, &jobs);
        bool signalled = !c.set_other;
        EXPECT_EQ(probe.Finish(signalled), c.log) << "switch " << c.set_switch << " other " << c.set_other;
        EXPECT_EQ(signalled, c.set_other) << "switch " << c.set_switch << " other " << c.set_other;
        EXPECT_EQ(jobs, ++pairs);
        // Without another object, and at once after the pair.
        probe.Start();
        EXPECT_EQ(probe.Finish(), c.log);
    }
    probe.Stop();
}

}  // namespace
