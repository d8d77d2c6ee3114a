// Runs the command module binder of its own folder and tells what each
// action returned.
#include <ovelcmdwrapper/OvelSettingsCmdWrapper.h>

#include <windows.h>

#include "probe_io.h"

#include <string>

using probe::Say;

int wmain(int argc, wchar_t** argv) {
    // Actions start at the first argument, as no module path is passed: the binder's functions are
    // called directly.
    for (int i = 1; i < argc; ++i) {
        const std::wstring action = argv[i];
        if (action == L"init") {
            Say("init " + std::to_string(OVELCMD_Init()));
        } else if (action == L"name") {
            // Stays "untouched" in the output when no module is bound to fill it.
            wchar_t name[64] = L"untouched";
            OVELCMD_GetCommandName(5, name, 64);
            char text[64] = {};
            ::WideCharToMultiByte(CP_ACP, 0, name, -1, text, sizeof text, nullptr, nullptr);
            Say(std::string("name ") + text);
        } else if (action == L"calls") {
            Say("push " + std::to_string(OVELCMD_PushCommand(5, 0)) + " params " +
                std::to_string(OVELCMD_GetParamCount(5)) + " trash " + std::to_string(OVELCMD_IsTrashCommand(5)) +
                " result " + std::to_string(OVELCMD_GetResultValue(4, 3)));
        } else if (action == L"modinit") {
            OVELCMD_ModuleInit();
            Say("modinit");
        } else if (action == L"exit") {
            OVELCMD_Exit();
            Say("exit");
        }
    }
    return 0;
}
