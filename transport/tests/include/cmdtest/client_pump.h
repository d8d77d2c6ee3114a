// Message pumping for the programs tests run as clients of the command
// server (the pushing program and the monitors): for a time, until what the
// monitors printed holds a text, and through a round trip to the server.
// The server posts its events to the client's window, so a round trip
// followed by the messages queued by then brings every event the server
// sent before the round trip.
#pragma once

#include <ovelapi/ovelapi.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace cmdtest {

inline void PumpQueued() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

inline void PumpFor(DWORD ms) {
    const DWORD start = ::GetTickCount();
    do {
        PumpQueued();
        ::Sleep(5);
    } while (::GetTickCount() - start < ms);
}

// Pumps until done() holds or ms pass; false on time-out.
template <typename Done>
bool PumpUntil(DWORD ms, Done done) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        PumpQueued();
        if (done()) return true;
        if (::GetTickCount() - start >= ms) return false;
        ::Sleep(5);
    }
}

// A request the server answers (whether `command` runs; any handle), then
// the messages queued by its answer.
inline void PumpThroughServer(OVELAPI_HANDLE command) {
    (void)OVELAPI_IsCommandRunning(command);
    PumpQueued();
}

// What a program printed of the events, for the waits on a text.
inline std::string& PrintedEvents() {
    static std::string printed;
    return printed;
}

// Pumps until the printed events hold `text`, at most ms; prints
// "timeout <text>" when they do not.
inline void PumpUntilPrinted(DWORD ms, const std::string& text) {
    if (!PumpUntil(ms, [&] { return PrintedEvents().find(text) != std::string::npos; }))
        std::printf("timeout %s\n", text.c_str());
}

// An argument "until:<ms>=<text>" (the text in ASCII): its parts.
inline bool ParseUntil(const std::wstring& arg, DWORD& ms, std::string& text) {
    if (arg.compare(0, 6, L"until:") != 0) return false;
    const std::size_t eq = arg.find(L'=');
    if (eq == std::wstring::npos) return false;
    ms = std::wcstoul(arg.substr(6, eq - 6).c_str(), nullptr, 10);
    text.clear();
    for (std::size_t i = eq + 1; i < arg.size(); ++i) text += static_cast<char>(arg[i]);
    return true;
}

}  // namespace cmdtest
