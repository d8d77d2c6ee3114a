/*
 * Runs an overridable body on its own Windows thread and wraps named mutexes, reporting failures
 * as ThreadException. StartThread hands the object to the static ThreadEntry, which calls the
 * virtual OnThread. StopThread only joins: it sends no stop signal, so OnThread has to return by
 * itself. Mutex::create makes the named kernel object that Thread::wait and Thread::release open
 * again by name, so those two work while something keeps a handle to it open.
 */
#include <ovelbase/Mutex.h>
#include <ovelbase/Thread.h>

#include "Library.h"

#include <ovel/trace.h>

#include <process.h>

#include <utility>

// --- ThreadException -------------------------------------------------------------

ThreadException::ThreadException(const wchar_t* message) : m_message(message ? message : L"") {}
ThreadException::~ThreadException() = default;
std::wstring ThreadException::getMessage() const { return m_message; }

// --- Thread ----------------------------------------------------------------------

const int Thread::P_IDLE;
const int Thread::P_LOWEST;
const int Thread::P_BELOW_NORMAL;
const int Thread::P_NORMAL;
const int Thread::P_ABOVE_NORMAL;
const int Thread::P_HIGHEST;
const int Thread::P_CRITICAL;

Thread::Thread() : m_name(L"null") {}

Thread::Thread(const wchar_t* name) : m_name(name ? name : L"null") {}

Thread::~Thread() { StopThread(); }

void Thread::OnThread() {}

void Thread::setName(const wchar_t* name) { m_name = name ? name : L"null"; }
std::wstring Thread::getName() const { return m_name; }

unsigned __stdcall Thread::ThreadEntry(void* self) {
    // An exception must not unwind into the platform's thread start.
    try {
        static_cast<Thread*>(self)->OnThread();
    } catch (...) {
        ovel::Trace(L"\nThread::OnThread Exception!!!");
        return 1;
    }
    return 0;
}

void Thread::StartThread() {
    ovel::UniqueHandle thread(
        reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &Thread::ThreadEntry, this, 0, nullptr)));
    if (!thread) throw ThreadException(L"Failed to create thread");
    // A second start replaces the handle of the first thread, which runs on.
    m_hThread = std::move(thread);
    // Must follow the move, because setPriority throws while m_hThread is empty. OnThread may
    // already be running here.
    setPriority(P_NORMAL);
}

void Thread::StopThread() {
    if (!m_hThread) return;
    ::WaitForSingleObject(m_hThread.get(), INFINITE);
    m_hThread.reset();
}

void Thread::setPriority(int priority) {
    if (!m_hThread) throw ThreadException(L"Thread object is null");
    if (!::SetThreadPriority(m_hThread.get(), priority)) throw ThreadException(L"Failed to set priority");
}

void Thread::suspend() {
    if (!m_hThread) throw ThreadException(L"Thread object is null");
    ::SuspendThread(m_hThread.get());
}

void Thread::resume() {
    if (!m_hThread) throw ThreadException(L"Thread object is null");
    ::ResumeThread(m_hThread.get());
}

void Thread::sleep(long milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

// True means the calling thread owns the mutex. Ownership belongs to the thread, not to the local
// handle, so it outlasts the close on return. A milliseconds value of -1 casts to INFINITE.
bool Thread::wait(const wchar_t* mutexName, long milliseconds) {
    ovel::UniqueHandle mutex(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, mutexName));
    if (!mutex) throw ThreadException(L"Mutex not found");
    switch (::WaitForSingleObject(mutex.get(), static_cast<DWORD>(milliseconds))) {
    case WAIT_OBJECT_0:
        return true;
    case WAIT_ABANDONED:
        // The wait made this thread the owner; the caller is told of a
        // failure, so it must not be left holding the mutex.
        ::ReleaseMutex(mutex.get());
        throw ThreadException(L"Mutex not signaled");
    case WAIT_TIMEOUT:
        throw ThreadException(L"Wait timed out");
    // WAIT_FAILED ends up here, so that failure is a false result and not an exception.
    default:
        return false;
    }
}

void Thread::release(const wchar_t* mutexName) {
    ovel::UniqueHandle mutex(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, mutexName));
    if (!mutex) throw ThreadException(L"Invalid mutex handle");
    // Fails unless the calling thread owns the mutex, so release must run on the thread that
    // waited.
    if (!::ReleaseMutex(mutex.get())) throw ThreadException(L"Failed to release mutex");
}

// --- Mutex -----------------------------------------------------------------------

Mutex::Mutex() = default;

Mutex::Mutex(const wchar_t* name) { create(name); }

Mutex::~Mutex() = default;

void Mutex::create(const wchar_t* name) {
    m_hMutex.reset();
    m_name = name ? name : L"";
    // FALSE leaves the mutex unowned. If the name exists already, the call opens that mutex and
    // still succeeds; a null name makes an unnamed one that Thread::wait cannot find.
    m_hMutex.reset(::CreateMutexW(nullptr, FALSE, name));
    if (!m_hMutex) throw ThreadException(L"Failed to create mutex");
}

unsigned long* Mutex::getMutexHandle() const { return static_cast<unsigned long*>(m_hMutex.get()); }

std::wstring Mutex::getName() const { return m_name; }

// Closes the handle only; giving up ownership is the work of Thread::release.
void Mutex::release() { m_hMutex.reset(); }
