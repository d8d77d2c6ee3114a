// A second client process for the tests.
//   (no arguments)      pushes the shielded test command with flag 1, before
//                       and after trying to clear its shield mark
//   echo [event]        pushes TestCmd::Echo with 41: "got <0|1> push <r> out <v>";
//                       with an event, once the event is set
//   hold <ms> <event>   pushes TestCmd::Hold, which keeps the server's thread
//                       until the event is set: "push <r> released <v>"
//   steps <ms> <event> <n>  pushes TestCmd::Steps, n waits for the auto-reset
//                       event: "push <r> steps <v>"
#include <ovelcmdclient/OvelSettingsCmdClient.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void Shielded() {
    const OVELCMD_HANDLE first = OVELCMD_GetCommand(L"TestCmd::Shielded");
    const int push = OVELCMD_PushCommand(first, 1);
    const int ran = OVELCMD_GetResultValue(first, 0);
    OVELCMD_EnableShield(L"TestCmd::Shielded", 0);
    const OVELCMD_HANDLE second = OVELCMD_GetCommand(L"TestCmd::Shielded");
    const int push_after = OVELCMD_PushCommand(second, 1);
    OVELCMD_EnableShield(L"TestCmd::Shielded", 1);
    std::printf("got %d push %d ran %d unshielded push %d\n", first != 0, push, ran, push_after);
}

void Echo(const wchar_t* event) {
    if (event) {
        HANDLE go = ::OpenEventW(SYNCHRONIZE, FALSE, event);
        if (!go) {
            std::printf("no event\n");
            return;
        }
        ::WaitForSingleObject(go, 120000);
        ::CloseHandle(go);
    }
    const OVELCMD_HANDLE echo = OVELCMD_GetCommand(L"TestCmd::Echo");
    OVELCMD_SetParamValue(echo, 0, 41);
    const int push = OVELCMD_PushCommand(echo, 1);
    std::printf("got %d push %d out %d\n", echo != 0, push, OVELCMD_GetResultValue(echo, 0));
}

void Hold(int ms, const wchar_t* event) {
    const OVELCMD_HANDLE hold = OVELCMD_GetCommand(L"TestCmd::Hold");
    OVELCMD_SetParamValue(hold, 0, ms);
    OVELCMD_SetParamString(hold, 1, event);
    const int push = OVELCMD_PushCommand(hold, 1);
    std::printf("push %d released %d\n", push, OVELCMD_GetResultValue(hold, 0));
}

void Steps(int ms, const wchar_t* event, int count) {
    const OVELCMD_HANDLE steps = OVELCMD_GetCommand(L"TestCmd::Steps");
    OVELCMD_SetParamValue(steps, 0, ms);
    OVELCMD_SetParamString(steps, 1, event);
    OVELCMD_SetParamValue(steps, 2, count);
    const int push = OVELCMD_PushCommand(steps, 1);
    std::printf("push %d steps %d\n", push, OVELCMD_GetResultValue(steps, 0));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    OVELCMD_Init();
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"echo")
        Echo(argc > 2 ? argv[2] : nullptr);
    else if (mode == L"hold" && argc > 3)
        Hold(_wtoi(argv[2]), argv[3]);
    else if (mode == L"steps" && argc > 4)
        Steps(_wtoi(argv[2]), argv[3], _wtoi(argv[4]));
    else
        Shielded();
    std::fflush(stdout);
    OVELCMD_Release();
    return 0;
}
