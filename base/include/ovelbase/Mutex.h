#pragma once

#include <ovelbase/OvelBaseApi.h>
#include <ovelbase/ThreadException.h>

#include <ovel/unique_handle.h>

#include <string>

// A named mutex, created without ownership (or opened when it exists).
// Ownership is taken and given back by name with Thread::wait / Thread::release.
class OVELBASE_API Mutex {
public:
    Mutex();
    explicit Mutex(const wchar_t* name);  // "Failed to create mutex"
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void create(const wchar_t* name);     // closes the current handle first
    unsigned long* getMutexHandle() const;
    std::wstring getName() const;
    void release();                       // closes the handle

private:
    ovel::UniqueHandle m_hMutex;
    std::wstring m_name;
};
