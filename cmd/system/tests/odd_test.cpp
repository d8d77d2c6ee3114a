// The optical drive commands in this process: the eject worker with a door
// call the test holds open, its handle's closing, the drive timer ticked
// through the base framework's timer window, and the speed command on
// recording drives.
#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/system/odd_commands.h>
#include <ovelcmd/system/odd_speed.h>

#include <ovelbase/Timer.h>

#include <testsupport/process.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <ntddscsi.h>

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Each door call waits for the test's release (the first call for the
// first event, every later one for the second); the closes are recorded.
HANDLE g_doorRelease = nullptr;
HANDLE g_firstDoorRelease = nullptr;
std::atomic<int> g_doorCalls{0};
std::atomic<int> g_doorsDone{0};
std::atomic<DWORD> g_doorError{0};
std::mutex g_closeLock;
std::vector<HANDLE> g_closed;
std::atomic<int> g_failedCloses{0};  // CloseHandle refused a handle

DWORD HeldDoor(const wchar_t* command) {
    EXPECT_STREQ(command, L"Set CDAudio Door Open");
    const int call = g_doorCalls++;
    ::WaitForSingleObject(call == 0 ? g_firstDoorRelease : g_doorRelease, 60000);
    ++g_doorsDone;
    return g_doorError.load();
}

BOOL RecordClose(HANDLE worker) {
    const BOOL closed = ::CloseHandle(worker);
    if (!closed) ++g_failedCloses;
    std::lock_guard<std::mutex> hold(g_closeLock);
    g_closed.push_back(worker);
    return closed;
}

const ovelcmd::OddEjectIo kTestIo = {&HeldDoor, &RecordClose};

std::vector<HANDLE> Closed() {
    std::lock_guard<std::mutex> hold(g_closeLock);
    return g_closed;
}

// Waits for the end of the threads started between two marks, and of no
// other: one eject's worker while a later one still runs.
void WaitForWorkersBetween(const std::vector<DWORD>& before, const std::vector<DWORD>& after) {
    std::vector<DWORD> others = testsupport::ProcessThreads();
    others.erase(std::remove_if(others.begin(), others.end(),
                                [&](DWORD id) {
                                    return std::find(after.begin(), after.end(), id) != after.end() &&
                                           std::find(before.begin(), before.end(), id) == before.end();
                                }),
                 others.end());
    testsupport::WaitForThreadsEndedSince(others);
}

template <typename Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 1500; ++i) {
        if (condition()) return true;
        ::Sleep(20);
    }
    return condition();
}

// The procedure the timer window's ticks carry, learnt from one real tick.
class ProbeTimer : public Timer {
public:
    void OnTimer() override {}
};

LPARAM TickProcedure() {
    static LPARAM procedure = 0;
    if (procedure) return procedure;
    ProbeTimer probe;
    probe.StartTimer(1);
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (!procedure && ::GetTickCount() - start < 30000) {
        while (::PeekMessageW(&msg, Timer::GetWindow(), WM_TIMER, WM_TIMER, PM_REMOVE))
            if (msg.wParam == probe.GetTimerId()) procedure = msg.lParam;
        if (!procedure) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER);
    }
    probe.StopTimer();
    return procedure;
}

// One tick of the drive timer through the timer window.
void TickDriveTimer() {
    const LPARAM procedure = TickProcedure();
    ASSERT_NE(procedure, 0);
    ASSERT_TRUE(ovelcmd::OddControl().IsTimerOn());
    MSG tick = {};
    tick.hwnd = Timer::GetWindow();
    tick.message = WM_TIMER;
    tick.wParam = ovelcmd::OddControl().GetTimerId();
    tick.lParam = procedure;
    tick.time = ::GetTickCount();
    ::DispatchMessageW(&tick);
}

class OddTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ovelcmd::BuildCommandCatalogue(); }
    static void TearDownTestSuite() { OVELCMD_Release(); }

    void SetUp() override {
        threads_ = testsupport::ProcessThreads();
        g_doorRelease = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_firstDoorRelease = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_doorCalls = 0;
        g_doorsDone = 0;
        g_doorError = 0;
        g_closed.clear();
        g_failedCloses = 0;
        ovelcmd::SetOddEjectIo(&kTestIo);
    }
    void TearDown() override {
        ::SetEvent(g_doorRelease);
        ::SetEvent(g_firstDoorRelease);
        Eventually([] { return g_doorsDone.load() == g_doorCalls.load(); });
        testsupport::WaitForThreadsEndedSince(threads_);  // the workers' last steps after their door calls
        if (ovelcmd::OddControl().IsTimerOn()) TickDriveTimer();
        ovelcmd::OddControl().StopTimer();
        ovelcmd::SetOddEjectIo(nullptr);
        ::CloseHandle(g_doorRelease);
        ::CloseHandle(g_firstDoorRelease);
    }

    static void Eject() {
        const OVELCMD_HANDLE command = OVELCMD_GetCommand(L"CmdOddControl::CmdOddEject");
        ASSERT_NE(command, 0u);
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
    }

    std::vector<DWORD> threads_;  // before the test's workers
};

TEST_F(OddTest, TwoEjectsWithin15SecondsCloseEachWorkerHandleOnce) {
    Eject();
    ASSERT_TRUE(Eventually([] { return g_doorCalls.load() == 1; }));
    const std::vector<DWORD> withFirst = testsupport::ProcessThreads();
    Eject();
    ASSERT_TRUE(Eventually([] { return g_doorCalls.load() == 2; }));
    // The second eject forgot the first worker: its handle is closed.
    const std::vector<HANDLE> first = Closed();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(ovelcmd::IsOddEjectRecorded());
    EXPECT_TRUE(ovelcmd::OddControl().IsTimerOn());

    // The first worker ends: the record names the second one, and stays.
    ::SetEvent(g_firstDoorRelease);
    ASSERT_TRUE(Eventually([] { return g_doorsDone.load() == 1; }));
    WaitForWorkersBetween(threads_, withFirst);
    EXPECT_TRUE(ovelcmd::IsOddEjectRecorded());
    EXPECT_EQ(Closed().size(), 1u);
    // The second clears its own record and closes its handle.
    ::SetEvent(g_doorRelease);
    ASSERT_TRUE(Eventually([] { return Closed().size() == 2; }));
    EXPECT_TRUE(Eventually([] { return !ovelcmd::IsOddEjectRecorded(); }));
    TickDriveTimer();
    TickDriveTimer();
    testsupport::WaitForThreadsEndedSince(threads_);
    const std::vector<HANDLE> closed = Closed();
    EXPECT_EQ(closed.size(), 2u);
    EXPECT_EQ(g_failedCloses.load(), 0);
    // The timer keeps ticking until the next eject.
    EXPECT_TRUE(ovelcmd::OddControl().IsTimerOn());
}

TEST_F(OddTest, TheTimerTickReleasesAWorkerStillRunning) {
    Eject();
    ASSERT_TRUE(Eventually([] { return g_doorCalls.load() == 1; }));
    TickDriveTimer();
    EXPECT_EQ(Closed().size(), 1u);
    EXPECT_FALSE(ovelcmd::IsOddEjectRecorded());
    // The worker ends later and closes nothing more.
    ::SetEvent(g_firstDoorRelease);
    ASSERT_TRUE(Eventually([] { return g_doorsDone.load() == 1; }));
    testsupport::WaitForThreadsEndedSince(threads_);
    TickDriveTimer();
    EXPECT_EQ(Closed().size(), 1u);
    EXPECT_EQ(g_failedCloses.load(), 0);
}

TEST_F(OddTest, AFailingDoorCallStillEndsTheWorkerAndTheCommandAtOnce) {
    g_doorError = 0x113;  // MCIERR_INVALID_DEVICE_NAME: no drive
    const DWORD start = ::GetTickCount();
    Eject();
    EXPECT_LT(::GetTickCount() - start, 2000u) << "the command waits for nothing";
    ::SetEvent(g_firstDoorRelease);
    ASSERT_TRUE(Eventually([] { return Closed().size() == 1; }));
    EXPECT_FALSE(ovelcmd::IsOddEjectRecorded());
    TickDriveTimer();
    EXPECT_EQ(Closed().size(), 1u);
}

// ---- Speed ----------------------------------------------------------------------

std::vector<wchar_t> g_cdRoots;     // CD-ROM drive roots asked for
std::vector<std::string> g_sent;    // "<drive letter> <first cdb byte> <speed byte>"
wchar_t g_openLetter = 0;

UINT FakeDriveType(const wchar_t* root) {
    const bool cd = root[0] == L'E' || root[0] == L'G';
    if (cd) g_cdRoots.push_back(root[0]);
    return cd ? DRIVE_CDROM : DRIVE_FIXED;
}
HANDLE FakeOpen(const wchar_t* path) {
    g_openLetter = path[4];
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x1000 + path[4]));
}
BOOL FakeControl(HANDLE, DWORD code, void* in, DWORD, void*, DWORD, DWORD*) {
    const auto* request = static_cast<const SCSI_PASS_THROUGH_DIRECT*>(in);
    char line[32];
    std::snprintf(line, sizeof line, "%c %02X %02X", static_cast<char>(g_openLetter), request->Cdb[0],
                  request->Cdb[0] == 0xFF ? request->Cdb[6] : 0);
    if (code == IOCTL_SCSI_PASS_THROUGH_DIRECT) g_sent.push_back(line);
    return TRUE;
}
BOOL FakeClose(HANDLE) { return TRUE; }
const ovelcmd::OddDriveIo kDrives = {&FakeDriveType, &FakeOpen, &FakeControl, &FakeClose};

TEST(OddSpeedTest, StatusOneAndZeroReachEveryOpticalDriveAndOtherValuesNone) {
    ovelcmd::BuildCommandCatalogue();
    ovelcmd::SetOddDriveIo(&kDrives);
    struct Case {
        int status;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {1, {"E 12 00", "E FF 00", "G 12 00", "G FF 00"}},
        {0, {"E 12 00", "E FF FF", "G 12 00", "G FF FF"}},
        {2, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        g_sent.clear();
        g_cdRoots.clear();
        const OVELCMD_HANDLE command = OVELCMD_GetCommand(L"CmdOddControl::CmdSetODDSpeed");
        ASSERT_NE(command, 0u);
        OVELCMD_SetParamValue(command, 0, c.status);
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
        EXPECT_EQ(g_sent, c.sent);
        if (c.sent.empty()) {
            EXPECT_TRUE(g_cdRoots.empty());
        }
    }
    ovelcmd::SetOddDriveIo(nullptr);
    OVELCMD_Release();
}

}  // namespace
