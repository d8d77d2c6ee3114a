// A client of the command server with an XML command monitor: prints every
// XML notification it receives ("xml <text>"), in order. Arguments, in order:
//   start            pushes CmdKeyhook::CmdStart (prints "start <result>")
//   windows          prints "windows <n>": top-level windows titled "-KeyHook Dialog-"
//   usb:<page>:<id>  posts "TapHookUSB" (wParam the usage id, lParam the
//                    page) to the window titled "-KeyHook Dialog-"
//   key:<vk>:<scan>  presses and releases an extended key with SendInput
//   down:<vk>:<scan>, up:<vk>:<scan>
//                    one press or release of a key that is not extended
//   wait:<ms>        pumps messages for that long
//   until:<ms>=<text>  pumps messages until a printed notification holds the
//                    text, at most that long (prints "timeout <text>" then)
#include <cmdtest/client_pump.h>

#include <ovelapi/ovelapi.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <initializer_list>
#include <string>

namespace {

constexpr wchar_t kTitle[] = L"-KeyHook Dialog-";

void OnXml(const char* xml) {
    const std::string line = std::string("xml ") + (xml ? xml : "") + "\n";
    cmdtest::PrintedEvents() += line;
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

int CountWindows() {
    int n = 0;
    for (HWND w = ::FindWindowExW(nullptr, nullptr, nullptr, kTitle); w; w = ::FindWindowExW(nullptr, w, nullptr, kTitle))
        ++n;
    return n;
}

INPUT KeyInput(unsigned vk, unsigned scan, DWORD flags) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(vk);
    input.ki.wScan = static_cast<WORD>(scan);
    input.ki.dwFlags = flags;
    return input;
}

void Send(const char* what, std::initializer_list<INPUT> inputs) {
    const UINT sent = ::SendInput(static_cast<UINT>(inputs.size()), const_cast<INPUT*>(inputs.begin()), sizeof(INPUT));
    std::printf("%s %u\n", what, sent);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (OVELAPI_Init(nullptr) != 1) {
        std::printf("init failed\n");
        return 2;
    }
    OVELAPI_AttachXMLCmdMonitor(&OnXml, nullptr);
    const UINT usbMessage = ::RegisterWindowMessageW(L"TapHookUSB");
    std::string awaited;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        unsigned a = 0, b = 0;
        if (arg == L"start") {
            const OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdKeyhook::CmdStart");
            std::printf("start %d\n", command ? OVELAPI_PushCommand(command) : -100);
        } else if (arg == L"windows") {
            std::printf("windows %d\n", CountWindows());
        } else if (std::swscanf(arg.c_str(), L"usb:%x:%x", &a, &b) == 2) {
            HWND window = ::FindWindowW(nullptr, kTitle);
            std::printf("usb %d\n", window && ::PostMessageW(window, usbMessage, b, a) ? 1 : 0);
        } else if (std::swscanf(arg.c_str(), L"key:%x:%x", &a, &b) == 2) {
            Send("key", {KeyInput(a, b, KEYEVENTF_EXTENDEDKEY), KeyInput(a, b, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP)});
        } else if (std::swscanf(arg.c_str(), L"down:%x:%x", &a, &b) == 2) {
            Send("down", {KeyInput(a, b, 0)});
        } else if (std::swscanf(arg.c_str(), L"up:%x:%x", &a, &b) == 2) {
            Send("up", {KeyInput(a, b, KEYEVENTF_KEYUP)});
        } else if (std::swscanf(arg.c_str(), L"wait:%u", &a) == 1) {
            cmdtest::PumpFor(a);
        } else if (DWORD ms = 0; cmdtest::ParseUntil(arg, ms, awaited)) {
            cmdtest::PumpUntilPrinted(ms, awaited);
        }
        std::fflush(stdout);
    }
    OVELAPI_DetachXMLCmdMonitor(&OnXml, nullptr);
    OVELAPI_EndProcess();
    return 0;
}
