// Helpers of the engine context tests.
#pragma once

#include <testsupport/registry.h>

#include <ovel/unique_handle.h>

#include <windows.h>

#include <string>

namespace {

// "win7" or "win8": the version the test prefix is pinned to.
inline std::wstring PrefixVersion() {
    return testsupport::RegGetString(HKEY_CURRENT_USER, L"Software\\Wine", L"Version").value_or(L"");
}

inline int ExpectedOsVersionCode() { return PrefixVersion() == L"win8" ? 9 : 8; }

inline std::wstring Unique(const wchar_t* stem) { return stem + std::to_wstring(::GetCurrentProcessId()); }

// Serialises the tests of one prefix that change the same machine-wide state
// (HKLM keys, files beside the suite); ctest runs every test in a process
// of its own and in parallel.
class MachineStateLock {
public:
    explicit MachineStateLock(const wchar_t* what)
        : mutex_(::CreateMutexW(nullptr, FALSE, (std::wstring(L"OvelEngineTest_") + what).c_str())) {
        if (mutex_) ::WaitForSingleObject(mutex_.get(), 60000);
    }
    ~MachineStateLock() {
        if (mutex_) ::ReleaseMutex(mutex_.get());
    }
    MachineStateLock(const MachineStateLock&) = delete;
    MachineStateLock& operator=(const MachineStateLock&) = delete;

private:
    ovel::UniqueHandle mutex_;
};

}  // namespace
