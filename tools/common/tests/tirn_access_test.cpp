// The tools' BIOS-interface access against the library stand-ins beside the
// suite: which library each rule loads, load failures, the support probe,
// and "Tirv_Sema" serialising requests of separate tool processes.
#include <ovel/tools/tirn_access.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <ovel/tirn/probe.h>
#include <ovel/unique_handle.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace ovel::tools;
using Lines = std::vector<std::wstring>;

namespace {

constexpr wchar_t kBios[] = L"Bios";

// Each recorded call reads "function: bytes" in hex. The expected values in this suite leave off
// the trailing zero bytes but keep inner ones, as in "32: 01 00 81".
Lines Calls() { return simnb::GetLines(kBios, L"Calls"); }
Lines Entries() { return simnb::GetLines(kBios, L"Entries"); }
bool Windows8() { return testsupport::PrefixTag() == L"win8"; }

// Builds the line expected in Calls() for a support probe. The request word goes out low byte
// first, so a word of 0x1234 sent to function 0x81 would read "81: 34 12".
std::wstring ProbeCall(int function) {
    wchar_t line[32];
    std::swprintf(line, 32, L"%02X: %02X %02X", function, tirn::kProbeRequest & 0xFF, tirn::kProbeRequest >> 8);
    return line;
}

// The client prints "\n" through a text-mode stdout, which Windows turns into "\r\n"; removing the
// CR lets the output be compared with plain "\n" literals.
std::string WithoutCr(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Takes "Tirv_Sema" for the test's lifetime of it.
class HeldSemaphore {
public:
    explicit HeldSemaphore(const wchar_t* name) {
        // Opens the semaphore if another process already made it, in which case the counts given
        // here are ignored; otherwise creates it free, with room for one holder.
        semaphore_.reset(::CreateSemaphoreExW(nullptr, 1, 1, name, 0, kTirvSemaphoreAccess));
        // Gives up after 30 seconds instead of hanging the suite, so a test must check Held()
        // before relying on the semaphore being taken.
        held_ = semaphore_ && ::WaitForSingleObject(semaphore_.get(), 30000) == WAIT_OBJECT_0;
    }
    // Gives the semaphore back when a failed ASSERT leaves the test early; after an explicit
    // Release() this does nothing.
    ~HeldSemaphore() { Release(); }
    [[nodiscard]] bool Held() const { return held_; }
    // The count before this release (-1 when the release failed).
    LONG Release() {
        // Clearing held_ first makes a second call return -1 without touching the count, which is
        // what happens when the destructor follows an explicit Release().
        if (!held_) return -1;
        held_ = false;
        LONG previous = -1;
        // A previous count of 0 shows that nobody else released the semaphore meanwhile. Had
        // someone done so, the count would already be at its maximum of 1, this release would fail
        // and the result would be -1.
        return ::ReleaseSemaphore(semaphore_.get(), 1, &previous) ? previous : -1;
    }

private:
    ovel::UniqueHandle semaphore_;
    bool held_ = false;
};

// GoogleTest builds a new fixture for each test, so sim_ is set up before the test body and torn
// down after it.
class TirnAccessTest : public ::testing::Test {
protected:
    testsupport::ScopedSimInstance sim_{L"tirv"};
};

// Checks the choice alone, without loading anything. The same version can give different files:
// for 6.2 the fast boot rule picks TIRN2.dll with windows8 false, the speedup rule WTIRN.dll with
// windows8 true. A null file means the rule has no library for that version, as for speedup on
// 5.2.
TEST(TirnLibraryChoiceTest, FileByRuleAndWindowsVersion) {
    const struct Row {
        TirnLibraryRule rule;
        DWORD major, minor;
        const wchar_t* file;
        bool windows8;
    } rows[] = {
        {TirnLibraryRule::FastBootTools, 6, 1, L"TIRN3.dll", false},
        {TirnLibraryRule::FastBootTools, 6, 2, L"TIRN2.dll", false},
        {TirnLibraryRule::FastBootTools, 6, 0, L"TIRN2.dll", false},
        {TirnLibraryRule::FastBootTools, 5, 1, L"TIRN2.dll", false},
        {TirnLibraryRule::FastBootTools, 10, 1, L"TIRN3.dll", false},
        {TirnLibraryRule::SpeedupManager, 6, 2, L"WTIRN.dll", true},
        {TirnLibraryRule::SpeedupManager, 6, 1, L"TIRN3.dll", false},
        {TirnLibraryRule::SpeedupManager, 6, 3, L"TIRN2.dll", false},
        {TirnLibraryRule::SpeedupManager, 6, 0, L"TIRN2.dll", false},
        {TirnLibraryRule::SpeedupManager, 5, 2, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(row.rule) << " " << row.major << "." << row.minor);
        const TirnLibraryChoice choice = TirnLibraryFor(row.rule, row.major, row.minor);
        if (row.file) {
            EXPECT_STREQ(choice.file, row.file);
        } else {
            EXPECT_EQ(choice.file, nullptr);
        }
        EXPECT_EQ(choice.windows8, row.windows8);
    }
}

// On Windows 8 the fast boot tools load TIRN2.dll, the quiet-mode program
// WTIRN.dll and asks it for the BIOS mode.
TEST_F(TirnAccessTest, EachRuleLoadsItsLibraryForThePrefix) {
    const struct Row {
        TirnLibraryRule rule;
        Lines win7, win8;
    } rows[] = {
        {TirnLibraryRule::FastBootTools, {L"TIRN3.dll InitBIOSInterface"}, {L"TIRN2.dll InitBIOSInterface"}},
        {TirnLibraryRule::SpeedupManager,
         {L"TIRN3.dll InitBIOSInterface"},
         {L"WTIRN.dll InitBIOSInterface", L"WTIRN.dll GetBiosMode"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.rule));
        simnb::DeleteValue(kBios, L"Entries");
        TirnAccess access(row.rule);
        // Construction only records the rule; the library is not loaded until Load().
        EXPECT_FALSE(access.IsLoaded());
        EXPECT_EQ(access.Load(), 1);
        EXPECT_TRUE(access.IsLoaded());
        EXPECT_EQ(Entries(), Windows8() ? row.win8 : row.win7);
        access.Release();
        EXPECT_FALSE(access.IsLoaded());
    }
}

// Each row: the rule, the stand-in's state, whether the record loads, and
// the debugger line it leaves (none: no line of this kind at all).
TEST_F(TirnAccessTest, LoadFailuresLeaveTheRecordUnusable) {
    const struct Row {
        const wchar_t* rule;
        DWORD init, absent, biosMode;
        int loaded;
        std::wstring line;  // leading part of the line; empty: none expected
        bool win8Only;
    } rows[] = {
        {L"boot", 1, 0, 1, 0, L"EZBOX_NOTSUPPORT", false},
        {L"boot", 2, 0, 1, 0, L"MEMIO LOAD ERROR", false},
        {L"boot", 4, 0, 1, 0, L"DRIVER_NOT_INSTALLED", false},
        {L"speedup", 4, 0, 1, 0, L"DRIVER_NOT_INSTALLED", false},
        {L"boot", 3, 0, 1, 1, L"", false},  // other statuses are success
        {L"boot", 0, 1, 1, 0, L"Can not load TIRN Dll err:", false},
        {L"speedup", 0, 1, 1, 0, L"", false},
        {L"boot", 0, 0, 0, 1, L"", false},  // the fast boot tools never ask the mode
        {L"speedup", 0, 0, 0, 0, L"WTIRN GetBiosMode false.", true},
    };
    // Every row is checked against this whole list, so a row proves both that its own line appears
    // and that the other four do not. A row with an empty line matches none of them, so all five
    // must be absent.
    const std::vector<std::wstring> lines = {L"EZBOX_NOTSUPPORT", L"MEMIO LOAD ERROR", L"DRIVER_NOT_INSTALLED",
                                             L"Can not load TIRN Dll err:", L"WTIRN GetBiosMode false."};
    for (const Row& row : rows) {
        // Only the Windows 8 choice of the speedup rule asks for the BIOS mode, so this failure
        // cannot arise under the other prefix.
        if (row.win8Only && !Windows8()) continue;
        SCOPED_TRACE(testing::Message() << std::wstring(row.rule) << " init " << row.init << " absent " << row.absent
                                        << " mode " << row.biosMode);
        // Also drops the calls recorded for the previous row, which would otherwise show up in the
        // Calls() check below.
        simnb::Clear();
        simnb::SetDword(kBios, L"InitResult", row.init);
        simnb::SetDword(kBios, L"Absent", row.absent);
        simnb::SetDword(kBios, L"BiosMode", row.biosMode);
        // Runs in a process of its own so that its debugger output can be captured; it tries
        // function 81 with the single byte 80 after loading.
        testsupport::DebugCapture traced = testsupport::CaptureDebugOutput(L"tirv_client.exe", {row.rule, L"call", L"81", L"80"});
        ASSERT_TRUE(traced.finished);
        for (const std::wstring& line : lines) {
            // rfind with position 0 matches only at the start of the string, so text after the
            // listed part, such as an error number, is ignored.
            const bool seen = std::any_of(traced.strings.begin(), traced.strings.end(),
                                          [&](const std::wstring& s) { return s.rfind(line, 0) == 0; });
            EXPECT_EQ(seen, line == row.line) << std::string(line.begin(), line.end());
        }
        // A failed record makes no call.
        EXPECT_EQ(Calls(), row.loaded ? Lines{L"81: 80"} : Lines{});
    }
}

// Not loaded: 8 at once, with neither the semaphore nor the library touched.
TEST_F(TirnAccessTest, UnusableRecordReturnsEightAndTouchesNothing) {
    // Makes the Load() in the second pass fail; the first pass never calls it.
    simnb::SetDword(kBios, L"Absent", 1);
    // With the semaphore taken here, a Call that waited for it could not return at once, and one
    // that released it would change the count checked at the end.
    HeldSemaphore held(kTirvSemaphoreName);
    ASSERT_TRUE(held.Held());
    for (bool tryLoad : {false, true}) {
        SCOPED_TRACE(tryLoad);
        TirnAccess access(TirnLibraryRule::FastBootTools);
        if (tryLoad) {
            EXPECT_EQ(access.Load(), 0);
        }
        unsigned char request[kTirnRequestSize] = {0x80, 0x81};
        EXPECT_EQ(access.Call(0x81, request), kTirnNotLoaded);
        // The buffer must come back as it went in, since a caller could otherwise take leftover
        // bytes for an answer.
        EXPECT_EQ(request[0], 0x80);
        EXPECT_EQ(request[1], 0x81);
        EXPECT_FALSE(access.IsFunctionSupported(0x81));
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(held.Release(), 0) << "the semaphore's count changed";
}

TEST_F(TirnAccessTest, SupportProbeSendsTheRequestWordAndReadsTheAnswer) {
    TirnAccess access(TirnLibraryRule::FastBootTools);
    ASSERT_EQ(access.Load(), 1);
    EXPECT_TRUE(access.IsFunctionSupported(0x81));
    // Function 81 has no such setting and is reported as supported, so the 0 here is what turns
    // the answer for 82 to false.
    simnb::SetDword(kBios, L"Fn82.Supported", 0);
    EXPECT_FALSE(access.IsFunctionSupported(0x82));
    access.SendProbe(0x32);
    // All three probes carry the same request word and are recorded in order; SendProbe differs
    // only in giving no answer to check.
    EXPECT_EQ(Calls(), (Lines{ProbeCall(0x81), ProbeCall(0x82), ProbeCall(0x32)}));
}

// Another process holds "Tirv_Sema": a tool's request waits, then goes
// through once it is released.
TEST_F(TirnAccessTest, RequestWaitsWhileAnotherProcessHoldsTirvSema) {
    // Starts from 0 so that the 1 read at the end can only come from the client's request.
    simnb::SetDword(kBios, L"FastBios", 0);
    HeldSemaphore held(kTirvSemaphoreName);
    ASSERT_TRUE(held.Held());

    testsupport::ProcessOptions capture;
    capture.capture_output = true;
    testsupport::Process client;
    ASSERT_TRUE(client.Start(L"tirv_client.exe", {L"boot", L"call", L"81", L"81", L"81"}, capture));
    // The client is expected to be still blocked after 1.5 seconds; finishing sooner would mean it
    // had skipped the semaphore.
    EXPECT_FALSE(client.Wait(1500)) << "the request went through while the semaphore was held";
    EXPECT_TRUE(Calls().empty());

    // Zero means the waiting client had not altered the count.
    EXPECT_EQ(held.Release(), 0);
    ASSERT_TRUE(client.Wait(60000));
    EXPECT_EQ(client.ExitCode(), 0u);
    // All 11 request bytes are printed: byte 0 now holds the answer 01, byte 1 is still the 81
    // that was sent, and the rest stay zero.
    EXPECT_EQ(WithoutCr(client.Output()), "load 1 status 0: 01 81 00 00 00 00 00 00 00 00 00\n");
    EXPECT_EQ(Calls(), Lines{L"81: 81 81"});
    EXPECT_EQ(simnb::GetDword(kBios, L"FastBios", 9), 1u);
}

// The engine's "Tirn_Sema" is another semaphore: holding it holds no tool.
TEST_F(TirnAccessTest, EngineSemaphoreDoesNotHoldTools) {
    HeldSemaphore engine(L"Tirn_Sema");
    ASSERT_TRUE(engine.Held());
    testsupport::RunResult run = testsupport::RunProgram(L"tirv_client.exe", {L"speedup", L"call", L"32", L"1", L"0", L"81"}, 60000);
    ASSERT_TRUE(run.finished);
    // The first 17 characters cover the load result and the status; the answer bytes after them
    // are not part of this check.
    EXPECT_EQ(WithoutCr(run.output).substr(0, 17), "load 1 status 0: ");
    EXPECT_EQ(Calls(), Lines{L"32: 01 00 81"});
}

}  // namespace
