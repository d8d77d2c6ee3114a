// A client of the command server with an XML command monitor: prints every
// XML notification it receives ("xml <text>"), in order. Arguments, in order:
//   push:<name>            pushes a command (prints "push <name> <result 0>")
//   level:<endpoint>=<v>   sets the simulated endpoint's level to v / 65535
//   wait:<ms>              pumps messages for that long
//   look:<ms>              asks the stand-in's watching processes for a look
//                          and pumps messages until one has made it, at most
//                          that long (prints "timeout look" then): every
//                          change made before has reached the callbacks, and
//                          the events they pushed are printed
#include <audio_store.h>

#include <cmdtest/client_pump.h>

#include <ovelapi/ovelapi.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void OnXml(const char* xml) {
    std::printf("xml %s\n", xml ? xml : "");
    std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (OVELAPI_Init(nullptr) != 1) {
        std::printf("init failed\n");
        return 2;
    }
    OVELAPI_AttachXMLCmdMonitor(&OnXml, nullptr);
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        unsigned ms = 0;
        if (arg.rfind(L"push:", 0) == 0) {
            const OVELAPI_HANDLE command = OVELAPI_GetCommand(arg.c_str() + 5);
            const int pushed = command ? OVELAPI_PushCommand(command) : -100;
            std::printf("push %ls %d %d\n", arg.c_str() + 5, pushed, command ? OVELAPI_GetResultValue(command, 0) : 0);
        } else if (arg.rfind(L"level:", 0) == 0) {
            const std::size_t eq = arg.find(L'=');
            const std::wstring id = arg.substr(6, eq - 6);
            audiosim::SetLevel(id, static_cast<float>(_wtoi(arg.c_str() + eq + 1) / 65535.0));
            std::printf("level %ls\n", id.c_str());
        } else if (std::swscanf(arg.c_str(), L"wait:%u", &ms) == 1) {
            cmdtest::PumpFor(ms);
        } else if (std::swscanf(arg.c_str(), L"look:%u", &ms) == 1) {
            const DWORD look = audiosim::AskForLook();
            // The server posts the events from the callbacks, before the look is done.
            if (cmdtest::PumpUntil(ms, [look] { return audiosim::LookDone() >= look; })) cmdtest::PumpQueued();
            else std::printf("timeout look\n");
        }
        std::fflush(stdout);
    }
    OVELAPI_DetachXMLCmdMonitor(&OnXml, nullptr);
    OVELAPI_EndProcess();
    return 0;
}
