// Second process for the base library tests.
//   hold <mutex> <ready-event> <quit-event> abandon|release
//       owns the named mutex, signals ready, waits for quit, then either
//       releases the mutex or ends while still owning it.
//   debug-output
//       raises a PropertyException before and after OVELBASE_Init and lets
//       an observer throw inside Notify, for a debugger to read the texts.
//   throwing-thread
//       runs a thread whose body throws, then ends with 7.
#include <ovelbase/OvelBase.h>

#include <ovel/unique_handle.h>

#include <windows.h>

#include <stdexcept>
#include <string>

namespace {

int Hold(const wchar_t* mutexName, const wchar_t* readyName, const wchar_t* quitName, bool release) {
    ovel::UniqueHandle mutex(::CreateMutexW(nullptr, TRUE, mutexName));
    ovel::UniqueHandle ready(::OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName));
    ovel::UniqueHandle quit(::OpenEventW(SYNCHRONIZE, FALSE, quitName));
    if (!mutex || !ready || !quit) return 2;
    ::SetEvent(ready.get());
    if (::WaitForSingleObject(quit.get(), 60000) != WAIT_OBJECT_0) return 3;
    if (release) ::ReleaseMutex(mutex.get());
    return 0;
}

struct ThrowingObserver : Observer {
    void Update(Subject*) override { throw std::runtime_error("observer failed"); }
};

int DebugOutput() {
    Property store;
    try {
        store.GetValue("before-init");
    } catch (const PropertyException&) {
    }
    OVELBASE_Init();
    try {
        store.GetValue("after-init");
    } catch (const PropertyException&) {
    }
    ThrowingObserver observer;
    Model model;
    model.Attach(&observer);
    model.Notify();
    OVELBASE_Exit();
    return 0;
}

int ThrowingThread() {
    struct Throwing : Thread {
        void OnThread() override { throw ThreadException(L"from the body"); }
    } thread;
    thread.StartThread();
    thread.StopThread();
    return 7;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"hold" && argc == 6) return Hold(argv[2], argv[3], argv[4], std::wstring(argv[5]) == L"release");
    if (mode == L"debug-output") return DebugOutput();
    if (mode == L"throwing-thread") return ThrowingThread();
    return 1;
}
