// The 32-bit engine, loaded as the suite's programs load it, answers after
// exceptions that the base framework throws and the engine catches: a
// command's parameter read that fails inside its run, and a read through
// the exported interface. With an unwinder per module the first of them ends
// the process (std::terminate). Prints one line per check; exits with the
// number of wrong answers.
#include <ovelcmd/ovelcmd.h>

#include <ovel/module_path.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

template <typename F>
F* Bind(HMODULE module, const char* name) {
    return reinterpret_cast<F*>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// Binds an export to a local of its own name, typed from the interface header.
#define BIND(fn) auto fn = Bind<decltype(::fn)>(engine.get(), #fn)

int wrong = 0;

void Report(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "WRONG", what);
    std::fflush(stdout);  // seen even when a later check ends the process
    if (!ok) ++wrong;
}

}  // namespace

int main() {
    const ovel::UniqueModule engine(::LoadLibraryW((ovel::ProgramFolder() + L"OvelSettingsCmd.dll").c_str()));
    if (!engine) {
        std::printf("WRONG: OvelSettingsCmd.dll did not load (%lu)\n", ::GetLastError());
        return 1;
    }
    BIND(OVELCMD_Init);
    BIND(OVELCMD_Release);
    BIND(OVELCMD_GetCommand);
    BIND(OVELCMD_PushCommand);
    BIND(OVELCMD_GetParamValue);
    BIND(OVELCMD_GetResultString);
    OVELCMD_Init();
    Report(true, "OVELCMD_Init returns");

    // Pushed without their number parameter: the read throws in the base
    // framework, through the command's run in the engine and in a command
    // family (a missing text parameter reads as empty and throws nothing).
    for (const wchar_t* name : {L"CmdSetProgramPermissionLevel", L"CmdSpeedBoot::SetDelayExecutionStatus"}) {
        const OVELCMD_HANDLE command = OVELCMD_GetCommand(name);
        Report(command != 0 && OVELCMD_PushCommand(command, 1) == 0, "a push whose parameter read throws is handled");
    }
    // A read of a parameter the command does not have, through the export.
    const OVELCMD_HANDLE level = OVELCMD_GetCommand(L"CmdSetProgramPermissionLevel");
    Report(level != 0 && OVELCMD_GetParamValue(level, 7) == 0, "a read of a parameter it lacks answers 0");

    // And the engine still answers.
    const OVELCMD_HANDLE user = OVELCMD_GetCommand(L"CmdGetCurrentUserName");
    wchar_t name[300] = {}, own[300] = {};
    DWORD size = 300;
    ::GetUserNameW(own, &size);
    if (user != 0 && OVELCMD_PushCommand(user, 1) == 0) OVELCMD_GetResultString(user, 0, name, 300);
    Report(own[0] != L'\0' && std::wstring(name) == own, "the engine answers: CmdGetCurrentUserName is the user");
    OVELCMD_Release();
    return wrong;
}
