// A client of the command server with an XML command monitor: prints every
// XML notification it receives, of starts and of ends or reports ("xml
// <text>"), in order. Arguments, in order:
//   start       pushes MovieColorEnhancer::CmdSetOn and CmdStart (prints "start <result>")
//   ready       creates the file named by the next argument once started
//   wait:<ms>   pumps messages for that long
//   until:<ms>=<text>  pumps messages until a printed event holds the text,
//               at most that long (prints "timeout <text>" then)
//   sync        a round trip through the server, then the messages it
//               queued: every event the server sent before is printed
#include <cmdtest/client_pump.h>

#include <ovelapi/ovelapi.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void OnXml(const char* xml) {
    const std::string line = std::string("xml ") + (xml ? xml : "") + "\n";
    cmdtest::PrintedEvents() += line;
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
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
        DWORD until_ms = 0;
        std::string text;
        if (arg == L"start") {
            const int on = Push(L"MovieColorEnhancer::CmdSetOn");
            std::printf("start %d %d\n", on, Push(L"MovieColorEnhancer::CmdStart"));
        } else if (arg == L"ready" && i + 1 < argc) {
            ::CloseHandle(::CreateFileW(argv[++i], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        } else if (std::swscanf(arg.c_str(), L"wait:%u", &ms) == 1) {
            cmdtest::PumpFor(ms);
        } else if (cmdtest::ParseUntil(arg, until_ms, text)) {
            cmdtest::PumpUntilPrinted(until_ms, text);
        } else if (arg == L"sync") {
            cmdtest::PumpThroughServer(0);
        }
        std::fflush(stdout);
    }
    OVELAPI_DetachXMLCmdMonitor(&OnXml, &OnXml);
    OVELAPI_EndProcess();
    return 0;
}
