// The command log file: its switch and its lines.
#include <cmdtransport/command_log.h>
#include <cmdtransport/transport.h>

#include <xmlcmd/XmlCmdMessage.h>

#include "server_session.h"

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>
#include <thread>
#include <string>
#include <vector>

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
// job runs once per pair, and a probe stopped and resumed still tests.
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
        if (c.stop_before) {
            probe.Stop();
            probe.Resume();
        }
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

// Work set aside runs on the probe's thread in the order it was handed over,
// after a test asked for meanwhile (whose Finish never waits for it), and
// also once the probe is stopped; beyond kAsideLimit waiting jobs the caller
// runs the job itself.
struct AsideRecord {
    std::mutex lock;
    std::vector<int> order;
    std::vector<DWORD> threads;
    ovel::UniqueHandle started{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    ovel::UniqueHandle release{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    ovel::UniqueHandle all_ran{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::size_t expected = 0;
};
struct AsideJob {
    AsideRecord* record;
    int number;
    bool hold;
};
void RecordAside(void* context) noexcept {
    const auto* job = static_cast<const AsideJob*>(context);
    if (job->hold) {
        ::SetEvent(job->record->started.get());
        ::WaitForSingleObject(job->record->release.get(), 20000);
    }
    std::lock_guard<std::mutex> guard(job->record->lock);
    job->record->order.push_back(job->number);
    job->record->threads.push_back(::GetCurrentThreadId());
    if (job->record->order.size() == job->record->expected) ::SetEvent(job->record->all_ran.get());
}

TEST_F(CommandLogFile, WorkSetAsideRunsOnTheProbesThreadInTurn) {
    static cmdtransport::LogSwitchProbe probe;  // outlives the test, as above
    static AsideRecord record;
    constexpr int kQueued = cmdtransport::LogSwitchProbe::kAsideLimit;
    // The first job holds the thread; kQueued wait behind it, one more finds
    // the queue full.
    static AsideJob jobs[kQueued + 2];
    record.expected = kQueued + 2;
    for (int i = 0; i < kQueued + 2; ++i) jobs[i] = AsideJob{&record, i, i == 0};
    Switch(1);
    probe.RunAside(&RecordAside, &jobs[0]);
    ASSERT_EQ(::WaitForSingleObject(record.started.get(), 30000), WAIT_OBJECT_0);
    for (int i = 1; i <= kQueued; ++i) probe.RunAside(&RecordAside, &jobs[i]);
    probe.RunAside(&RecordAside, &jobs[kQueued + 1]);
    {
        std::lock_guard<std::mutex> guard(record.lock);
        ASSERT_EQ(record.order, std::vector<int>{kQueued + 1});
        EXPECT_EQ(record.threads.front(), ::GetCurrentThreadId());
    }
    // The thread is busy: the test is made in place, the held job still held.
    probe.Start();
    EXPECT_TRUE(probe.Finish());
    {
        std::lock_guard<std::mutex> guard(record.lock);
        EXPECT_EQ(record.order.size(), 1u);
    }
    probe.Stop();
    ::SetEvent(record.release.get());
    ASSERT_EQ(::WaitForSingleObject(record.all_ran.get(), 30000), WAIT_OBJECT_0);
    std::lock_guard<std::mutex> guard(record.lock);
    std::vector<int> expected{kQueued + 1};
    for (int i = 0; i <= kQueued; ++i) expected.push_back(i);
    EXPECT_EQ(record.order, expected);
    for (std::size_t i = 1; i < record.threads.size(); ++i) {
        EXPECT_NE(record.threads[i], ::GetCurrentThreadId()) << "job " << record.order[i];
        EXPECT_EQ(record.threads[i], record.threads[1]) << "job " << record.order[i];
    }
}

// A stopped probe makes no thread again until it is resumed, whichever
// thread calls it meanwhile (a request ending after its client was let go):
// the work is done in place, and the probe's thread ends.
TEST_F(CommandLogFile, AStoppedProbeWorksInPlaceUntilResumed) {
    static cmdtransport::LogSwitchProbe probe;  // outlives the test, as above
    static AsideRecord record;
    static AsideJob jobs[4];
    for (int i = 0; i < 4; ++i) jobs[i] = AsideJob{&record, i, false};
    const std::vector<DWORD> before = testsupport::ProcessThreads();
    record.expected = 1;
    probe.RunAside(&RecordAside, &jobs[0]);
    ASSERT_EQ(::WaitForSingleObject(record.all_ran.get(), 30000), WAIT_OBJECT_0);
    probe.Stop();
    DWORD caller = 0;
    std::thread([&] {
        caller = ::GetCurrentThreadId();
        probe.RunAside(&RecordAside, &jobs[1]);
        probe.Start(nullptr, &RecordAside, &jobs[2]);
        probe.Finish();
    }).join();
    {
        std::lock_guard<std::mutex> guard(record.lock);
        ASSERT_EQ(record.order, (std::vector<int>{0, 1, 2}));
        EXPECT_NE(record.threads[0], ::GetCurrentThreadId()) << "the first job ran in place";
        EXPECT_EQ(record.threads[1], caller) << "set aside while stopped, yet run by the probe's thread";
        EXPECT_EQ(record.threads[2], caller) << "tested while stopped, yet by the probe's thread";
        record.expected = 4;
        ::ResetEvent(record.all_ran.get());
    }
    EXPECT_TRUE(testsupport::WaitForThreadsEndedSince(before)) << "the probe's thread runs on after Stop";
    probe.Resume();
    probe.RunAside(&RecordAside, &jobs[3]);
    ASSERT_EQ(::WaitForSingleObject(record.all_ran.get(), 30000), WAIT_OBJECT_0);
    std::lock_guard<std::mutex> guard(record.lock);
    EXPECT_NE(record.threads[3], ::GetCurrentThreadId()) << "no thread after Resume";
    probe.Stop();
}

}  // namespace
