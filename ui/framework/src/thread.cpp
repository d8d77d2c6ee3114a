/*
 * Starts worker threads. The thread is created suspended, so its CWinThread has handle, id and
 * priority before the procedure runs, and before m_bAutoDelete can delete the object.
 */
#include <ovelmfc/thread.h>

#include <process.h>

namespace {

struct Start {
    CWinThread* thread;
    AFX_THREADPROC proc;
    LPVOID param;
};

unsigned __stdcall ThreadEntry(void* arg) {
    // Copied and freed first, so nothing leaks if the procedure ends the thread itself.
    Start start = *static_cast<Start*>(arg);
    delete static_cast<Start*>(arg);
    UINT code = start.proc(start.param);
    if (start.thread->m_bAutoDelete) delete start.thread;
    return code;
}

}  // namespace

CWinThread::~CWinThread() {
    if (m_hThread) ::CloseHandle(m_hThread);
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES security) {
    auto* thread = new CWinThread;
    auto* start = new Start{thread, proc, param};
    unsigned id = 0;
    uintptr_t h = ::_beginthreadex(security, stackSize, &ThreadEntry, start, CREATE_SUSPENDED, &id);
    if (!h) {
        delete start;
        delete thread;
        return nullptr;
    }
    thread->m_hThread = reinterpret_cast<HANDLE>(h);
    thread->m_nThreadID = id;
    if (priority != THREAD_PRIORITY_NORMAL) ::SetThreadPriority(thread->m_hThread, priority);
    // Once resumed, the thread may finish and delete its object, so `thread` must not be
    // dereferenced after this.
    if (!(createFlags & CREATE_SUSPENDED)) ::ResumeThread(thread->m_hThread);
    return thread;
}
