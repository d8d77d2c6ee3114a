/*
 * Registers the launcher executable as an automatically starting Windows service and removes it
 * again, reporting each outcome on the console. Both operations open the service control manager
 * first and then work through a service handle, and both handles are released on every return
 * path. Installation counts as done once the service exists, while removal attempts the deletion
 * whether or not the stop succeeded.
 */
#include "install.h"

#include "launch_record.h"

#include <ovel/module_path.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

namespace launcher {

namespace {

// At most 30 polls of 1000 ms, so a stopping service gets about 30 seconds.
constexpr int kStopPolls = 30;
constexpr DWORD kStopPollMs = 1000;

using UniqueScHandle = ovel::UniqueServiceHandle;

// The name is converted to the ANSI code page because the output goes through narrow printf.
std::string Name() { return ovel::Narrow(kServiceName, CP_ACP); }

// Formats without %s simply ignore the name. Flushing makes each message appear at once, even when
// the output is redirected.
void Print(const char* format, const std::string& name = {}) {
    std::printf(format, name.c_str());
    std::fflush(stdout);
}

}  // namespace

bool InstallLauncherService() {
    const std::wstring path = ovel::ModulePath(nullptr);
    if (path.empty()) {
        Print("Unable to install %s\n", Name());
        return false;
    }
    UniqueScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
    if (!manager) {
        Print("OpenSCManager failed \n");
        return false;
    }
    // The quotes keep a path with spaces in one piece; unquoted, Windows could take the part
    // before a space as the program.
    std::wstring command = L"\"" + path + L"\"";
    UniqueScHandle service(::CreateServiceW(manager.get(), kServiceName, L"", SERVICE_ALL_ACCESS,
                                            SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                            command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service) {
        Print("CreateService failed \n");
        return false;
    }
    SERVICE_DESCRIPTIONW description = {const_cast<wchar_t*>(kServiceDescription)};
    // A missing description is only reported, since the service works without it.
    if (!::ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description))
        Print("ChangeServiceConfig2 Error \n");
    Print("%s installed \n", Name());
    // A failed start leaves the service installed, so the result is still true; being an automatic
    // service, it is started at the next boot.
    if (!::StartServiceW(service.get(), 0, nullptr)) {
        std::printf("Start Error %lu Code\n", ::GetLastError());
        std::fflush(stdout);
    }
    return true;
}

void UninstallLauncherService() {
    UniqueScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) {
        Print("%s OpenSCManager failed \n", Name());
        return;
    }
    UniqueScHandle service(::OpenServiceW(manager.get(), kServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service) {
        Print("%s OpenService failed \n", Name());
        return;
    }
    SERVICE_STATUS status = {};
    // This fails for a service that is not running, for instance, and control then goes straight
    // to the deletion.
    if (::ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) {
        // Polling ends on any state other than stop pending, so the message below tells a real
        // stop from a timeout or another state.
        for (int poll = 0; status.dwCurrentState == SERVICE_STOP_PENDING && poll < kStopPolls; ++poll) {
            ::Sleep(kStopPollMs);
            if (!::QueryServiceStatus(service.get(), &status)) break;
        }
        Print(status.dwCurrentState == SERVICE_STOPPED ? "%s Stop \n" : "%s failed \n", Name());
    }
    // Windows only marks the service for deletion here; it disappears once it has stopped and its
    // last open handle is closed.
    if (::DeleteService(service.get())) Print("%s Uninstalled \n", Name());
    else Print("%s DeleteService failed \n", Name());
}

}  // namespace launcher
