/*
 * Starts, stops and queries a Windows service by name, reporting each result as 1 or 0. The two
 * changing functions first pass through OpenLocked, which opens the service manager, takes the
 * database lock and opens the service; whatever it acquired is released when the LockedService
 * goes out of scope. The query takes no lock and asks for fewer rights. Each failing step leaves a
 * trace text and ends the call, so a later step runs only after the earlier ones worked.
 */
#include "services.h"

#include "app.h"

#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <optional>
#include <vector>

namespace hwfeat {
namespace {

using ovel::UniqueServiceHandle;

// The service database lock, released on every path once taken.
class DatabaseLock {
public:
    explicit DatabaseLock(SC_HANDLE manager) : lock_(::LockServiceDatabase(manager)) {}
    ~DatabaseLock() { Unlock(); }
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;
    explicit operator bool() const { return lock_ != nullptr; }
    // Clearing the handle lets a caller unlock early; the destructor then finds null and does not
    // unlock a second time.
    void Unlock() {
        if (lock_) ::UnlockServiceDatabase(lock_);
        lock_ = nullptr;
    }

private:
    SC_LOCK lock_;
};

bool SetStartType(SC_HANDLE service, DWORD start_type) {
    // SERVICE_NO_CHANGE and the null pointers leave the rest of the service's configuration as it
    // is.
    return ::ChangeServiceConfigW(service, SERVICE_NO_CHANGE, start_type, SERVICE_NO_CHANGE, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr) != FALSE;
}

// The manager, its database lock and the service, opened in that order;
// a failing step is written to the debugger output.
struct LockedService {
    // The member order matters: destruction runs backwards, so the service closes first, then the
    // lock is released, and the manager it was taken from closes last.
    UniqueServiceHandle manager;
    std::optional<DatabaseLock> lock;
    UniqueServiceHandle service;
};

bool OpenLocked(const wchar_t* name, LockedService& out) {
    out.manager.reset(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!out.manager) {
        ovel::Trace(L"Start Service - NOT FIXED : OpenSCManager");
        return false;
    }
    // The lock is built in place because it needs the open manager and cannot be copied. The
    // optional is filled even when locking failed, so the test below looks at the lock inside it.
    out.lock.emplace(out.manager.get());
    if (!*out.lock) {
        ovel::Trace(L"Start Service - NOT FIXED : LockServiceDatabase");
        return false;
    }
    out.service.reset(::OpenServiceW(out.manager.get(), name, SERVICE_ALL_ACCESS));
    if (!out.service) {
        ovel::Trace(L"Start Service - NOT FIXED : OpenService");
        return false;
    }
    return true;
}

}  // namespace

int StartServiceEnabled(const wchar_t* name) {
    LockedService opened;
    if (!OpenLocked(name, opened)) return 0;
    SC_HANDLE service = opened.service.get();
    if (!SetStartType(service, SERVICE_AUTO_START)) {
        ovel::Trace(L"Start Service - NOT FIXED : ChangeServiceConfig");
        return 0;
    }
    // The lock has to go before the start, since the service manager refuses to start a service
    // while its database is locked. Keeping it until the end of the scope would make the next call
    // fail.
    opened.lock->Unlock();
    // A service that already runs is as enabled as one started now.
    if (!::StartServiceW(service, 0, nullptr) && ::GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
        ovel::Trace(L"Start Service - NOT FIXED : StartService");
        return 0;
    }
    return 1;
}

int StopServiceDisabled(const wchar_t* name) {
    LockedService opened;
    if (!OpenLocked(name, opened)) return 0;
    SC_HANDLE service = opened.service.get();
    SERVICE_STATUS status{};
    // Success means that the service accepted the stop request; it may still be shutting down when
    // the start type is changed.
    if (!::ControlService(service, SERVICE_CONTROL_STOP, &status)) {
        ovel::Trace(L"Stop Service Fail");
        return 0;
    }
    if (!SetStartType(service, SERVICE_DISABLED)) {
        ovel::Trace(L"Start Service - NOT FIXED : ChangeServiceConfig");
        return 0;
    }
    return 1;
}

int GetServiceRunning(const wchar_t* name) {
    UniqueServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) {
        ovel::Trace(L"DiagnosticsWin7::DetectServiceStatus -    NULL");
        return 0;
    }
    UniqueServiceHandle service(::OpenServiceW(manager.get(), name, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS));
    if (!service) {
        ovel::Trace(L"GetServiceStatus -  schService NUL");
        return 0;
    }
    constexpr DWORD kQueryBytes = 4096;
    // The configuration's strings are placed behind the structure in the same buffer, so it must
    // be larger than the structure alone. A configuration beyond 4096 bytes fails the query and
    // gives 0.
    std::vector<BYTE> config_buffer(kQueryBytes);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config_buffer.data());
    DWORD needed = 0;
    if (!::QueryServiceConfigW(service.get(), config, kQueryBytes, &needed)) {
        ovel::Trace(L"GetServiceStatus -   QueryServiceConfig Fail");
        return 0;
    }
    SERVICE_STATUS status{};
    if (!::QueryServiceStatus(service.get(), &status)) {
        ovel::Trace(L"GetServiceStatus -   QueryServiceStatus Fail");
        return 0;
    }
    // Both conditions must hold: a running service with manual start gives 0, the same answer as a
    // failed query.
    return config->dwStartType == SERVICE_AUTO_START && status.dwCurrentState == SERVICE_RUNNING ? 1 : 0;
}

}  // namespace hwfeat
