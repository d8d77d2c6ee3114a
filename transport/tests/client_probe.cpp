// A second client process for the tests: pushes the shielded test command
// with flag 1, before and after trying to clear its shield mark.
#include <ovelcmdclient/OvelSettingsCmdClient.h>

#include <cstdio>

int wmain() {
    OVELCMD_Init();
    const OVELCMD_HANDLE first = OVELCMD_GetCommand(L"TestCmd::Shielded");
    const int push = OVELCMD_PushCommand(first, 1);
    const int ran = OVELCMD_GetResultValue(first, 0);
    OVELCMD_EnableShield(L"TestCmd::Shielded", 0);
    const OVELCMD_HANDLE second = OVELCMD_GetCommand(L"TestCmd::Shielded");
    const int push_after = OVELCMD_PushCommand(second, 1);
    OVELCMD_EnableShield(L"TestCmd::Shielded", 1);
    std::printf("got %d push %d ran %d unshielded push %d\n", first != 0, push, ran, push_after);
    std::fflush(stdout);
    OVELCMD_Release();
    return 0;
}
