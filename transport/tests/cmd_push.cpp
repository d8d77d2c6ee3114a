// Runs commands of the real engine through the public API, from a folder
// holding only the API, the base framework and the command client, so every
// request crosses to the command server. Arguments, in order:
//   get:<name>      gets the command (prints "get <name> <0|1>")
//   int:<i>=<v>     sets parameter i to a number
//   str:<i>=<text>  sets parameter i to a text
//   push            pushes it (prints "push <result>")
//   rint:<i>        prints "r<i> <number>"
//   rstr:<i>        prints "r<i> <text>"
//   events          prints "events <count>" and "e<i> <type> <value> <text>"
//   xml             attaches an XML monitor: each event it receives while
//                   messages are pumped prints "xml enter <xml>" or
//                   "xml exit <xml>"
//   wait:<ms>       pumps messages for that long
//   until:<ms>=<text>  pumps messages until a printed XML event holds the
//                   text, at most that long (prints "timeout <text>" then)
//   idle:<ms>       pumps messages until the command no longer runs, at most
//                   that long (prints "timeout idle" then)
//   sync            a round trip through the server, then the messages it
//                   queued: every event the server sent before is printed
//   delete          discards the command
#include <cmdtest/client_pump.h>

#include <ovelapi/ovelapi.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void PrintXml(const char* kind, const char* xml) {
    const std::string line = std::string("xml ") + kind + " " + (xml ? xml : "") + "\n";
    cmdtest::PrintedEvents() += line;
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

void PrintXmlEnter(const char* xml) { PrintXml("enter", xml); }
void PrintXmlExit(const char* xml) { PrintXml("exit", xml); }

bool Split(const std::wstring& arg, const wchar_t* prefix, int& index, std::wstring& value) {
    const std::size_t n = std::wcslen(prefix);
    if (arg.compare(0, n, prefix) != 0) return false;
    const std::wstring rest = arg.substr(n);
    const std::size_t eq = rest.find(L'=');
    index = _wtoi(rest.substr(0, eq).c_str());
    value = eq == std::wstring::npos ? std::wstring() : rest.substr(eq + 1);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (OVELAPI_Init(nullptr) != 1) {
        std::printf("init failed\n");
        return 2;
    }
    OVELAPI_HANDLE command = 0;
    int index = 0;
    std::wstring value;
    std::string awaited;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg.compare(0, 4, L"get:") == 0) {
            command = OVELAPI_GetCommand(arg.c_str() + 4);
            std::printf("get %ls %d\n", arg.c_str() + 4, command != 0 ? 1 : 0);
        } else if (Split(arg, L"int:", index, value)) {
            OVELAPI_SetParamValue(command, index, _wtoi(value.c_str()));
        } else if (Split(arg, L"str:", index, value)) {
            OVELAPI_SetParamString(command, index, value.c_str());
        } else if (arg == L"push") {
            std::printf("push %d\n", OVELAPI_PushCommand(command));
        } else if (Split(arg, L"rint:", index, value)) {
            std::printf("r%d %d\n", index, OVELAPI_GetResultValue(command, index));
        } else if (Split(arg, L"rstr:", index, value)) {
            wchar_t text[1024] = {};
            OVELAPI_GetResultString(command, index, text, 1024);
            std::printf("r%d %ls\n", index, text);
        } else if (arg == L"events") {
            const int count = OVELAPI_GetEventCount(command);
            std::printf("events %d\n", count);
            for (int e = 0; e < count; ++e) {
                wchar_t text[1024] = {};
                OVELAPI_GetEventString(command, e, text, 1024);
                std::printf("e%d %d %d %ls\n", e, OVELAPI_GetEventType(command, e), OVELAPI_GetEventValue(command, e),
                            text);
            }
        } else if (Split(arg, L"wait:", index, value)) {
            cmdtest::PumpFor(static_cast<DWORD>(index));
        } else if (DWORD ms = 0; cmdtest::ParseUntil(arg, ms, awaited)) {
            cmdtest::PumpUntilPrinted(ms, awaited);
        } else if (Split(arg, L"idle:", index, value)) {
            if (!cmdtest::PumpUntil(static_cast<DWORD>(index), [&] { return OVELAPI_IsCommandRunning(command) == 0; }))
                std::printf("timeout idle\n");
        } else if (arg == L"sync") {
            cmdtest::PumpThroughServer(command);
        } else if (arg == L"xml") {
            OVELAPI_AttachXMLCmdMonitor(&PrintXmlEnter, &PrintXmlExit);
        } else if (arg == L"delete") {
            OVELAPI_DeleteCommand(command);
            command = 0;
        } else {
            std::printf("bad argument %ls\n", arg.c_str());
            return 3;
        }
        std::fflush(stdout);
    }
    OVELAPI_DetachXMLCmdMonitor(&PrintXmlEnter, &PrintXmlExit);
    OVELAPI_EndProcess();
    OVELAPI_Exit();
    return 0;
}
