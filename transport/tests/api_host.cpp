// A program that reaches commands only through the public API; it lies in a
// folder with the API, the base framework and the command client.
#include <ovelapi/ovelapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Takes one command through the API from init to exit and prints what came back. The callbacks are
// attached before the push and gather their notices in g_lines, while g_ended stops the message
// loop. g_command must be set before the push, since Enter and Exit pass over other handles. The
// exit code is 0 only when the command's exit notice arrived.
OVELAPI_HANDLE g_command = 0;
std::vector<std::string> g_lines;
bool g_ended = false;

// Without last, gives the text inside the first pair: A for <Name>A</Name>. With last, keeps the
// tags and runs to the final closing one, so several results come out as one string. A missing or
// misplaced tag gives an empty string.
std::string Between(const std::string& text, const std::string& open, const std::string& close, bool last) {
    const std::size_t a = text.find(open);
    const std::size_t b = last ? text.rfind(close) : text.find(close);
    if (a == std::string::npos || b == std::string::npos || b < a) return {};
    return last ? text.substr(a, b + close.size() - a) : text.substr(a + open.size(), b - a - open.size());
}

void Enter(OVELAPI_HANDLE h) {
    if (h == g_command) g_lines.push_back("enter");
}
void Exit(OVELAPI_HANDLE h) {
    if (h != g_command) return;
    g_lines.push_back("exit");
    g_ended = true;
}
void XmlEnter(const char* xml) { g_lines.push_back("xml-enter " + Between(xml, "<Name>", "</Name>", false)); }
void XmlExit(const char* xml) {
    g_lines.push_back("xml-exit " + Between(xml, "<Name>", "</Name>", false) + " " +
                      Between(xml, "<Result>", "</Result>", true));
}

}  // namespace

int wmain() {
    std::printf("init %d\n", OVELAPI_Init(nullptr));
    OVELAPI_AttachCmdMonitor(&Enter, &Exit);
    OVELAPI_AttachXMLCmdMonitor(&XmlEnter, &XmlExit);

    g_command = OVELAPI_GetCommand(L"TestCmd::Notify");
    OVELAPI_SetParamValue(g_command, 0, 41);
    OVELAPI_SetParamString(g_command, 1, L"from  the API");
    std::printf("push %d\n", OVELAPI_PushCommand(g_command));
    std::printf("value %d\n", OVELAPI_GetResultValue(g_command, 0));
    wchar_t text[64] = {};
    OVELAPI_GetResultString(g_command, 2, text, 64);
    std::printf("text %ls\n", text);
    wchar_t name[64] = {};
    OVELAPI_GetCommandParamName(g_command, 0, name, 64);
    std::printf("params %d %ls\n", OVELAPI_GetCommandParamCount(g_command), name);

    const DWORD start = ::GetTickCount();
    // The unsigned difference keeps the 30-second limit right even when the tick count wraps.
    while (!g_ended && ::GetTickCount() - start < 30000) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::Sleep(10);
    }
    // Printed only now, so the notices follow the result lines whenever they arrived.
    for (const std::string& line : g_lines) std::printf("%s\n", line.c_str());
    std::fflush(stdout);

    OVELAPI_DetachXMLCmdMonitor(&XmlEnter, &XmlExit);
    OVELAPI_DetachCmdMonitor(&Enter, &Exit);
    OVELAPI_EndProcess();
    OVELAPI_Exit();
    return g_ended ? 0 : 1;
}
