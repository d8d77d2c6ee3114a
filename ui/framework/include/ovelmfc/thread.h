// Worker threads and locks.
#pragma once

#include <windows.h>

using AFX_THREADPROC = UINT(__cdecl*)(LPVOID);

class CWinThread {
public:
    ~CWinThread();
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    // TRUE: the object deletes itself (closing its handle) when the thread
    // ends, so a caller keeps the pointer only when it cleared this flag
    // before resuming a thread created suspended.
    BOOL m_bAutoDelete = TRUE;
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
    BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
    operator HANDLE() const noexcept { return m_hThread; }
};

// Starts proc(param) on a new thread; null when the thread cannot be made.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);

// A re-entrant lock within one process.
class CCriticalSection {
public:
    CCriticalSection() { ::InitializeCriticalSection(&m_sect); }
    ~CCriticalSection() { ::DeleteCriticalSection(&m_sect); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    BOOL Lock() { ::EnterCriticalSection(&m_sect); return TRUE; }
    BOOL Unlock() { ::LeaveCriticalSection(&m_sect); return TRUE; }
    CRITICAL_SECTION m_sect;
};

// Holds a CCriticalSection for its lifetime (or from Lock to Unlock).
class CSingleLock {
public:
    explicit CSingleLock(CCriticalSection* section, BOOL initialLock = FALSE) : section_(section) {
        if (initialLock) Lock();
    }
    ~CSingleLock() { Unlock(); }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
    BOOL Lock() {
        if (!locked_ && section_) locked_ = section_->Lock();
        return locked_;
    }
    BOOL Unlock() {
        if (locked_) { section_->Unlock(); locked_ = FALSE; }
        return TRUE;
    }
    BOOL IsLocked() const { return locked_; }

private:
    CCriticalSection* section_;
    BOOL locked_ = FALSE;
};
