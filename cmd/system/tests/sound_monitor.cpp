// A client of the command server with an XML command monitor: prints every
// XML notification it receives ("xml <text>"), in order. Arguments, in order:
//   push:<name>            pushes a command (prints "push <name> <result 0>")
//   level:<endpoint>=<v>   sets the simulated endpoint's level to v / 65535
//   wait:<ms>              pumps messages for that long
#include <audio_store.h>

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

void Pump(DWORD ms) {
    const DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::Sleep(5);
    } while (::GetTickCount() - start < ms);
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
            Pump(ms);
        }
        std::fflush(stdout);
    }
    OVELAPI_DetachXMLCmdMonitor(&OnXml, nullptr);
    OVELAPI_EndProcess();
    return 0;
}
