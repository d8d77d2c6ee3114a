// A client of the command server with an XML command monitor: prints every
// XML notification it receives, of starts and of ends or reports ("xml
// <text>"), in order. Arguments, in order:
//   start       pushes MovieColorEnhancer::CmdSetOn and CmdStart (prints "start <result>")
//   ready       creates the file named by the next argument once started
//   wait:<ms>   pumps messages for that long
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

int Push(const wchar_t* name) {
    const OVELAPI_HANDLE command = OVELAPI_GetCommand(name);
    return command ? OVELAPI_PushCommand(command) : -100;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (OVELAPI_Init(nullptr) != 1) {
        std::printf("init failed\n");
        return 2;
    }
    OVELAPI_AttachXMLCmdMonitor(&OnXml, &OnXml);
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        unsigned ms = 0;
        if (arg == L"start") {
            const int on = Push(L"MovieColorEnhancer::CmdSetOn");
            std::printf("start %d %d\n", on, Push(L"MovieColorEnhancer::CmdStart"));
        } else if (arg == L"ready" && i + 1 < argc) {
            ::CloseHandle(::CreateFileW(argv[++i], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        } else if (std::swscanf(arg.c_str(), L"wait:%u", &ms) == 1) {
            Pump(ms);
        }
        std::fflush(stdout);
    }
    OVELAPI_DetachXMLCmdMonitor(&OnXml, &OnXml);
    OVELAPI_EndProcess();
    return 0;
}
