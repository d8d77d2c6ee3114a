/*
 * Checks the Thread wrapper and named mutexes, first inside one process and then against a helper
 * process. Thread tests hold the body at an event so that the object can be examined while its
 * thread is certainly alive, and then rely on StopThread or the destructor to wait for the body.
 * Mutex tests create a kernel object through Mutex and then wait for it and release it by name
 * through Thread. Windows ties mutex ownership to a thread, so several checks need a second thread
 * or process to see that a mutex is held or free.
 */
#include <ovelbase/Mutex.h>
#include <ovelbase/Thread.h>

#include "test_util.h"

#include <testsupport/process.h>

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Joins the tag, the process id and a counter, for example OvelBaseTest_own_1234_1, so that
// neither another test nor another run meets the same kernel object.
std::wstring UniqueName(const wchar_t* tag) {
    static std::atomic<int> counter{0};
    return std::wstring(L"OvelBaseTest_") + tag + L"_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
           std::to_wstring(++counter);
}

// --- Thread ----------------------------------------------------------------------

class GatedThread : public Thread {
public:
    using Thread::Thread;
    // Stays blocked until the test sets gate. A test must set it and call StopThread before the
    // object goes out of scope, because these members are destroyed before the Thread base.
    void OnThread() override {
        ran_on = ::GetCurrentThreadId();
        ::WaitForSingleObject(gate.get(), INFINITE);
        done = true;
    }
    // Manual reset and initially unset: once set it stays set, so it does not matter whether the
    // body is already waiting.
    ovel::UniqueHandle gate{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<DWORD> ran_on{0};
    std::atomic<bool> done{false};
};

TEST(Thread, RunsBodyOnItsOwnThreadAndStopWaitsForIt) {
    GatedThread t(L"worker");
    EXPECT_EQ(t.getName(), L"worker");
    t.StopThread();  // nothing held: nothing to wait for
    t.StartThread();
    ::SetEvent(t.gate.get());
    t.StopThread();
    EXPECT_TRUE(t.done);
    EXPECT_NE(t.ran_on, ::GetCurrentThreadId());
    // After StopThread the object no longer holds a thread, so resume is refused as on a fresh
    // object.
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { t.resume(); }), L"Thread object is null");
}

TEST(Thread, DestroyingWaitsForTheBodyToReturn) {
    struct Body : Thread {
        Body(HANDLE started, HANDLE gate, std::atomic<bool>& done) : started(started), gate(gate), done(done) {}
        void OnThread() override {
            ::SetEvent(started);
            ::WaitForSingleObject(gate, INFINITE);
            done = true;
        }
        HANDLE started;
        HANDLE gate;
        // Refers to a flag in the test, which can still be read after the object has been deleted.
        std::atomic<bool>& done;
    };
    std::atomic<bool> done{false};
    ovel::UniqueHandle started(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ovel::UniqueHandle gate(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    auto* t = new Body(started.get(), gate.get(), done);
    t->StartThread();
    // The body must be running before the object starts to go away.
    ASSERT_EQ(::WaitForSingleObject(started.get(), 30000), WAIT_OBJECT_0);
    // Opens the gate about 50 ms later, so that delete normally begins while the body is still
    // blocked. If the destructor did not wait, done would probably still be false when it is
    // checked.
    std::thread opener([&] {
        ::Sleep(50);
        ::SetEvent(gate.get());
    });
    delete t;
    EXPECT_TRUE(done);
    opener.join();
}

TEST(Thread, OperationsWithoutThreadThrow) {
    Thread t;
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { t.setPriority(Thread::P_HIGHEST); }), L"Thread object is null");
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { t.suspend(); }), L"Thread object is null");
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { t.resume(); }), L"Thread object is null");
}

TEST(Thread, PriorityConstantsAndRefusedPriority) {
    EXPECT_EQ(Thread::P_IDLE, THREAD_PRIORITY_IDLE);
    EXPECT_EQ(Thread::P_LOWEST, THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(Thread::P_BELOW_NORMAL, THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(Thread::P_NORMAL, THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(Thread::P_ABOVE_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL);
    EXPECT_EQ(Thread::P_HIGHEST, THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(Thread::P_CRITICAL, THREAD_PRIORITY_TIME_CRITICAL);

    GatedThread t;
    // The gate stays shut during the calls below, so they act on a thread that is still running.
    t.StartThread();
    EXPECT_NO_THROW(t.setPriority(Thread::P_BELOW_NORMAL));
    // Windows accepts a small fixed set of thread priorities and 1000 is not among them, so the
    // failure comes from the system call.
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { t.setPriority(1000); }), L"Failed to set priority");
    EXPECT_NO_THROW(t.suspend());
    // Has to balance the suspend: a thread left suspended would never finish, and StopThread would
    // wait for it.
    EXPECT_NO_THROW(t.resume());
    ::SetEvent(t.gate.get());
    t.StopThread();
}

// The debugger's view of the same (the text written, the process going on)
// is in debug_output_test.cpp.
TEST(Thread, ExceptionInBodyEndsOnlyTheThread) {
    struct Throwing : Thread {
        void OnThread() override {
            ++runs;
            throw ThreadException(L"from the body");
        }
        // A plain int is enough because the test reads it only after StopThread has waited for the
        // body.
        int runs = 0;
    } t;
    t.StartThread();
    t.StopThread();
    EXPECT_EQ(t.runs, 1);
    t.StartThread();  // the object stays usable
    t.StopThread();
    EXPECT_EQ(t.runs, 2);
}

// --- named mutexes in one process -------------------------------------------------

TEST(NamedMutex, UnknownNamesAreReported) {
    std::wstring name = UniqueName(L"absent");
    // The same unknown name gives different texts: wait says the mutex was not found, release says
    // the handle is invalid.
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { Thread::wait(name.c_str(), 0); }), L"Mutex not found");
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { Thread::release(name.c_str()); }), L"Invalid mutex handle");
}

TEST(NamedMutex, WaitAndReleaseByName) {
    std::wstring name = UniqueName(L"own");
    Mutex m(name.c_str());
    EXPECT_EQ(m.getName(), name);
    EXPECT_NE(m.getMutexHandle(), nullptr);
    // Created without ownership: releasing before a wait is refused.
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { Thread::release(name.c_str()); }), L"Failed to release mutex");
    EXPECT_TRUE(Thread::wait(name.c_str(), 30000));
    // Held by this thread: another thread times out.
    std::wstring other;
    // A separate thread is needed because the owning thread may take a mutex again at once. The
    // join comes before other is read, so the string is not shared while it is written.
    std::thread([&] {
        try {
            Thread::wait(name.c_str(), 20);
        } catch (const ThreadException& e) {
            other = e.getMessage();
        }
    }).join();
    EXPECT_EQ(other, L"Wait timed out");
    EXPECT_NO_THROW(Thread::release(name.c_str()));
    // The one wait has been paid back, so this thread owns nothing and a second release is
    // refused.
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { Thread::release(name.c_str()); }), L"Failed to release mutex");
}

TEST(NamedMutex, CreateOpensExistingAndReleaseClosesTheHandle) {
    std::wstring name = UniqueName(L"shared");
    Mutex a(name.c_str());
    Mutex b;
    EXPECT_EQ(b.getMutexHandle(), nullptr);
    EXPECT_EQ(b.getName(), L"");
    b.create(name.c_str());  // the same kernel object, opened
    EXPECT_TRUE(Thread::wait(name.c_str(), 0));
    // Ownership is counted on the kernel object, not per handle. The thread now holds it twice,
    // once by name and once through b, and needs the two releases that follow.
    EXPECT_EQ(::WaitForSingleObject(reinterpret_cast<HANDLE>(b.getMutexHandle()), 0), WAIT_OBJECT_0);  // recursive
    ::ReleaseMutex(reinterpret_cast<HANDLE>(b.getMutexHandle()));
    Thread::release(name.c_str());
    b.release();
    EXPECT_EQ(b.getMutexHandle(), nullptr);
    b.release();  // twice is harmless
    // Closes the last open handle; the kernel object goes with it and the name is unknown again.
    a.release();
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { Thread::wait(name.c_str(), 0); }), L"Mutex not found");
}

TEST(NamedMutex, NameTakenByAnotherKindOfObject) {
    std::wstring name = UniqueName(L"event");
    // Kernel objects of different kinds share one set of names, so creating a mutex fails while
    // this event is open.
    ovel::UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
    ASSERT_TRUE(event);
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { Mutex m(name.c_str()); }), L"Failed to create mutex");
    Mutex m;
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { m.create(name.c_str()); }), L"Failed to create mutex");
    EXPECT_EQ(m.getMutexHandle(), nullptr);
}

// --- named mutexes across processes -------------------------------------------------

// A second process that owns a named mutex until told to quit.
class MutexHolder {
public:
    MutexHolder(const std::wstring& mutexName, bool releaseOnQuit)
        : ready_name_(UniqueName(L"ready")), quit_name_(UniqueName(L"quit")),
          ready_(::CreateEventW(nullptr, TRUE, FALSE, ready_name_.c_str())),
          quit_(::CreateEventW(nullptr, TRUE, FALSE, quit_name_.c_str())) {
        // Started after both events exist, since the helper is given their names. The last
        // argument decides whether it releases the mutex or ends while still owning it.
        started_ = process_.Start(L"base_test_helper.exe",
                                  {L"hold", mutexName, ready_name_, quit_name_, releaseOnQuit ? L"release" : L"abandon"});
    }
    // The started_ test comes first, so a helper that failed to start is reported at once and not
    // after 60 seconds.
    bool WaitReady() { return started_ && ::WaitForSingleObject(ready_.get(), 60000) == WAIT_OBJECT_0; }
    // Tells the holder to quit and waits for it to end.
    bool Quit() {
        ::SetEvent(quit_.get());
        return process_.Wait(30000) && process_.ExitCode() == 0;
    }

private:
    // Members are initialised in declaration order, so the names must stay ahead of the events
    // created from them.
    std::wstring ready_name_, quit_name_;
    ovel::UniqueHandle ready_, quit_;
    testsupport::Process process_;
    bool started_ = false;
};

TEST(NamedMutexAcrossProcesses, HeldElsewhereTimesOutThenIsAcquired) {
    std::wstring name = UniqueName(L"xproc");
    MutexHolder holder(name, /*releaseOnQuit=*/true);
    ASSERT_TRUE(holder.WaitReady());
    Mutex keep(name.c_str());  // keeps the kernel object alive after the holder ends
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { Thread::wait(name.c_str(), 50); }), L"Wait timed out");

    std::atomic<bool> acquired{false};
    // The result does not depend on whether this wait begins before or after the holder quits. The
    // release happens in the same thread because no other may do it.
    std::thread waiter([&] {
        acquired = Thread::wait(name.c_str(), 60000);
        if (acquired) Thread::release(name.c_str());
    });
    EXPECT_TRUE(holder.Quit());
    waiter.join();
    EXPECT_TRUE(acquired);
}

// The holder ends without releasing: the wait reports it, and the caller
// does not keep the mutex it was told it did not get.
TEST(NamedMutexAcrossProcesses, AbandonedMutexIsReportedAndLeftFree) {
    std::wstring name = UniqueName(L"abandon");
    MutexHolder holder(name, /*releaseOnQuit=*/false);
    ASSERT_TRUE(holder.WaitReady());
    // Opened before the holder ends; otherwise the last handle would close with that process and
    // the wait would report an unknown name instead.
    Mutex keep(name.c_str());
    ASSERT_TRUE(holder.Quit());

    // Windows makes the waiter the owner of an abandoned mutex. The next check shows that this
    // ownership was given up before the exception, since the thread can no longer release the
    // mutex.
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { Thread::wait(name.c_str(), 30000); }), L"Mutex not signaled");
    EXPECT_EQ(ThrownMessage<ThreadException>([&] { Thread::release(name.c_str()); }), L"Failed to release mutex");

    bool otherThreadGotIt = false;
    std::thread([&] {
        // A wait on the first thread could succeed merely because it still owned the mutex, so a
        // different thread tries, with no waiting time.
        otherThreadGotIt = Thread::wait(name.c_str(), 0);
        if (otherThreadGotIt) Thread::release(name.c_str());
    }).join();
    EXPECT_TRUE(otherThreadGotIt);
}

}  // namespace
