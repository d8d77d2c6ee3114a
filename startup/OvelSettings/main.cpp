// OvelSettings: the suite's main program. "/s" starts it for the logon
// session; a later start forwards its switch to the first one and ends.
#include "app.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
    ovelsettings::OvelSettings& app = ovelsettings::TheApp();
    int exit_code = 0;
    if (app.InitInstance(instance, command_line ? command_line : L"")) exit_code = app.Run();
    app.ExitInstance();
    return exit_code;
}
