#pragma once

#include <ovelbase/OvelBaseApi.h>
#include <ovelbase/ThreadException.h>

#include <ovel/unique_handle.h>

#include <string>

// Runs OnThread on a platform thread of its own. The owner makes OnThread
// return; StopThread and the destructor only wait for it.
class OVELBASE_API Thread {
public:
    static const int P_IDLE = -15;
    static const int P_LOWEST = -2;
    static const int P_BELOW_NORMAL = -1;
    static const int P_NORMAL = 0;
    static const int P_ABOVE_NORMAL = 1;
    static const int P_HIGHEST = 2;
    static const int P_CRITICAL = 15;

    Thread();                             // name "null"
    explicit Thread(const wchar_t* name);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    virtual void OnThread();              // the thread body; empty here
    virtual ~Thread();                    // waits for a held thread to end

    void setName(const wchar_t* name);
    std::wstring getName() const;

    void StartThread();                   // "Failed to create thread"
    void StopThread();
    void setPriority(int priority);       // "Thread object is null", "Failed to set priority"
    void suspend();                       // "Thread object is null"
    void resume();                        // "Thread object is null"

    static void sleep(long milliseconds);
    // Waits for the named mutex: true when acquired; "Mutex not found",
    // "Mutex not signaled" (abandoned), "Wait timed out"; false otherwise.
    static bool wait(const wchar_t* mutexName, long milliseconds);
    // Releases the calling thread's ownership of the named mutex:
    // "Invalid mutex handle", "Failed to release mutex".
    static void release(const wchar_t* mutexName);

private:
    static unsigned __stdcall ThreadEntry(void* self);

    ovel::UniqueHandle m_hThread;
    std::wstring m_name;
};
