// OvelLauncher: "-i" installs the service, "-u" removes it, "-p <id>" is the
// service's hung-server probe; otherwise the program runs as the service
// "Ovel Launcher".
#include "install.h"
#include "launch.h"
#include "launch_record.h"
#include "service.h"

#include <ovel/text.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    switch (launcher::ParseLauncherSwitch(argc, argv)) {
    case launcher::LauncherSwitch::Install:
        launcher::InstallLauncherService();
        return 0;
    case launcher::LauncherSwitch::Uninstall:
        launcher::UninstallLauncherService();
        return 0;
    case launcher::LauncherSwitch::Probe:
        // The parser gives Probe only when argv[2] is there. The ProbeResult becomes the exit
        // code, which carries the answer out of the session; text that is no number is read as
        // process id 0.
        return static_cast<int>(launcher::ProbeServerWindow(std::wcstoul(argv[2], nullptr, 10)));
    case launcher::LauncherSwitch::None:
        break;
    }
    std::string name = ovel::Narrow(launcher::kServiceName, CP_ACP);
    std::printf("%s -i to install the main\n", name.c_str());
    std::printf("%s -u to Uninstall the main\n", name.c_str());
    std::printf("\nStartServiceCtrlDispatcher being called.\n");
    std::printf("This may take several seconds. Please wait.\n");
    std::fflush(stdout);
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(launcher::kServiceName), &launcher::LauncherServiceMain},
                                    {nullptr, nullptr}};
    // Blocks until the service has stopped, while LauncherServiceMain runs on a thread of its own.
    // It fails when the program was started from a console and not by the service manager; the
    // message then follows the usage lines above.
    if (!::StartServiceCtrlDispatcherW(table)) {
        std::printf("StartServiceCtrlDispatcher failed. Error Code%lu\n", ::GetLastError());
        std::fflush(stdout);
    }
    return 0;
}
