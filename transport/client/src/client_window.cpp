// The client's hidden window: event messages from the server become calls of
// the local monitors; a timer watches that the server is there.
#include "client.h"

#include <cmdtransport/command_log.h>
#include <cmdtransport/transport.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/account.h>
#include <ovel/busy_mark.h>
#include <ovel/launcher_request.h>
#include <ovel/text.h>
#include <ovel/trace.h>

#include <cstdio>
#include <cstring>

namespace cmdclient {

namespace {

constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchMs = 10000;
constexpr UINT kHungProbeMs = 2000;
// A server busy on one command (a bounded wait for a started program) does
// not answer either: only one that stays silent this long is taken as hung.
constexpr DWORD kHungAfterMs = 30000;
constexpr int kRestartWaits = 12;
constexpr DWORD kRestartWaitMs = 2000;

// The notification text of mapping n, when it is a complete message written
// by the server's account; empty otherwise.
std::string ReadNotification(LPARAM number) {
    ClientState& state = State();
    if (number < 0 || number >= cmdtransport::kMappingCount) return {};
    const std::wstring name = cmdtransport::NotifyMappingName(static_cast<int>(number));
    ovel::UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, name.c_str()));
    if (!mapping) return {};
    const cmdtransport::Sid server = state.server.ServerSid();
    if (server.empty() || cmdtransport::ObjectOwner(mapping.get()) != server) {
        cmdtransport::WriteCommandLog(name + L" refused: not made by the server's account");
        return {};
    }
    ovel::UniqueMapView view(::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, cmdtransport::kMappingSize));
    if (!view) return {};
    std::string text = xmlcmd::CutReceivedText(view.get(), cmdtransport::kMappingSize);
    if (!xmlcmd::HasClosingTag(text)) return {};
    return text;
}

void CallXml(const CallbackList<OVELCMD_XMLCALLBACK>& list, const std::string& text) {
    for (OVELCMD_XMLCALLBACK callback : list.Snapshot()) callback(text.c_str());
}

void CallHandle(const CallbackList<OVELCMD_CALLBACK>& list, OVELCMD_HANDLE handle) {
    for (OVELCMD_CALLBACK callback : list.Snapshot()) callback(handle);
}

void OnEnter(WPARAM wp, LPARAM lp) {
    ClientState& state = State();
    ovel::TraceFormat("OnEnter %ld/%ld\n", static_cast<long>(wp), static_cast<long>(lp));
    if (wp == 1) {
        const std::string text = ReadNotification(lp);
        if (!text.empty()) CallXml(state.xml_enter, text);
        return;
    }
    const auto handle = static_cast<OVELCMD_HANDLE>(lp);
    HandleRecord entry = state.records.Find(handle).value_or(HandleRecord{});
    entry.handle = handle;
    state.running.Add(entry);
    CallHandle(state.enter, handle);
}

// An end, or a report of a command that is still running.
void OnExit(WPARAM wp, LPARAM lp) {
    ClientState& state = State();
    if (wp == 1) {
        const std::string text = ReadNotification(lp);
        if (!text.empty()) CallXml(state.xml_exit, text);
        return;
    }
    const auto handle = static_cast<OVELCMD_HANDLE>(lp);
    state.running.Remove(handle);
    CallHandle(state.exit, handle);
}

// Notices in message form, accepted only from the verified server's window.
void OnNoticeCopyData(WPARAM wp, const COPYDATASTRUCT* data) {
    ClientState& state = State();
    DWORD pid = 0;
    ::GetWindowThreadProcessId(reinterpret_cast<HWND>(wp), &pid);
    if (!data || !data->lpData || pid == 0 || pid != state.server.VerifiedPid()) return;
    const char* bytes = static_cast<const char*>(data->lpData);
    XmlCmdMessage message;
    if (!message.Read(std::string(bytes, strnlen(bytes, data->cbData)))) return;
    UINT post = 0;
    if (ovel::EqualsNoCase(std::string_view(message.Name), "OnEnter"))
        post = cmdtransport::WM_CMD_ENTER;
    else if (ovel::EqualsNoCase(std::string_view(message.Name), "OnExit"))
        post = cmdtransport::WM_CMD_EXIT;
    else if (ovel::EqualsNoCase(std::string_view(message.Name), "OnRun"))
        post = cmdtransport::WM_CMD_EVENT;
    if (post)
        ::PostMessageW(state.window, post, 0, static_cast<LPARAM>(static_cast<OVELCMD_HANDLE>(message.ParamValue(0))));
}

// A server whose window thread does not take a harmless message within a
// short while is hung: every request would wait its full time-out.
bool Answers(HWND server) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(server, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kHungProbeMs, &result) != 0;
}

// A server that does not answer because its thread is in a command (its
// busy mark says so, for less than the longest a command takes) is waited
// for however long the command runs.
bool BusyInACommand(HWND window) {
    ClientState& state = State();
    DWORD pid = 0;
    if (!::GetWindowThreadProcessId(window, &pid) || pid != state.server.VerifiedPid()) return false;
    const cmdtransport::Sid server = state.server.ServerSid();
    const ovel::BusyReading reading =
        ovel::ReadBusyMark(window, server.empty() ? ovel::SidBytes() : ovel::CopySid(server.get()));
    if (!ovel::BusyNotHung(reading)) return false;
    char line[96];
    std::snprintf(line, sizeof line, "The server is busy in a command (%lu s): waiting",
                  static_cast<unsigned long>(reading.busy_ms / 1000));
    cmdtransport::WriteCommandLogAnsi(line);
    return true;
}

void OnWatchTimer() {
    ClientState& state = State();
    static DWORD silentSince = 0;
    static bool silent = false;
    HWND server = state.server.Find();
    if (server) {
        if (Answers(server) || BusyInACommand(server)) {
            silent = false;
            return;
        }
        const DWORD now = ::GetTickCount();
        if (!silent) {
            silent = true;
            silentSince = now;
        }
        if (now - silentSince < kHungAfterMs) {
            cmdtransport::WriteCommandLogAnsi("The server does not answer: waiting");
            return;
        }
        cmdtransport::WriteCommandLogAnsi("The server does not answer (hung): asking for a new one");
    }
    silent = false;
    state.running.WriteDiagnostics(state.records);
    RequestServerRestart(server);
}

LRESULT CALLBACK ClientWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    try {
        switch (msg) {
            case WM_CREATE:
                // No message filter change: the server runs at the same or a
                // higher level, and admitting these messages would only let
                // lower-level processes send them.
                ::SetTimer(hwnd, kWatchTimer, kWatchMs, nullptr);
                return 0;
            case WM_COPYDATA:
                OnNoticeCopyData(wp, reinterpret_cast<const COPYDATASTRUCT*>(lp));
                return 0;
            case WM_TIMER:
                OnWatchTimer();
                break;
            case cmdtransport::WM_CMD_ENTER:
                OnEnter(wp, lp);
                break;
            case cmdtransport::WM_CMD_EXIT:
                ovel::TraceFormat("OnExit %ld\n", static_cast<long>(lp));
                OnExit(wp, lp);
                break;
            case cmdtransport::WM_CMD_EVENT:
                ovel::TraceFormat("OnEvent %ld/%ld\n", static_cast<long>(wp), static_cast<long>(lp));
                OnExit(wp, lp);
                break;
            case cmdtransport::WM_CMD_TRASH:
                ovel::TraceFormat("OnTrash %ld\n", static_cast<long>(lp));
                State().records.Retire(static_cast<OVELCMD_HANDLE>(lp));
                break;
            default:
                break;
        }
    } catch (...) {
        ovel::Trace(L"Command client: a window message was not handled (exception)\n");
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

ClientState& State() {
    static ClientState state;
    return state;
}

bool CreateClientWindow() {
    ClientState& state = State();
    if (state.window) return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &ClientWindowProc;
    wc.hInstance = state.instance;
    wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = cmdtransport::kClientClass;
    ::RegisterClassExW(&wc);
    state.window = ::CreateWindowExW(0, cmdtransport::kClientClass, cmdtransport::kClientTitle, WS_OVERLAPPED, 0, 0, 0,
                                     0, nullptr, nullptr, state.instance, nullptr);
    return state.window != nullptr;
}

void DestroyClientWindow() {
    ClientState& state = State();
    if (state.window) {
        ::KillTimer(state.window, kWatchTimer);
        ::DestroyWindow(state.window);
        state.window = nullptr;
    }
    ::UnregisterClassW(cmdtransport::kClientClass, state.instance);
}

void RequestServerRestart(HWND hung) {
    ClientState& state = State();
    {
        ovel::UniqueHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, ovel::kLauncherEventName));
        if (!event) return;  // no launcher: the next tick tries again
        ovel::UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, ovel::kLauncherMappingName));
        if (mapping) {
            ovel::UniqueMapView view(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, ovel::kLaunchRecordSize));
            if (view) {
                auto* record = static_cast<unsigned char*>(view.get());
                std::memset(record, 0, ovel::kLaunchRecordSize);
                // This client's own session, whose server it asks for,
                // whoever is at the console.
                const DWORD session = ovel::ServedSessionId();
                std::memcpy(record + ovel::kLaunchRecordSessionOffset, &session, sizeof session);
                ::SetEvent(event.get());
            }
        }
    }
    state.records.Clear();
    state.running.Clear();
    const char* rule = "======================================================================";
    cmdtransport::WriteCommandLogAnsi(rule);
    cmdtransport::WriteCommandLogAnsi("|                 Server ReStart From Client!!!!                     |");
    cmdtransport::WriteCommandLogAnsi(rule);

    // A hung server's window stays until the launcher has ended it: only
    // another window is the new server.
    for (int wait = 0; wait < kRestartWaits; ++wait) {
        HWND found = state.server.Find();
        if (found && found != hung) break;
        ::Sleep(kRestartWaitMs);
    }

    XmlCmdMessage notice;
    notice.Name = "RestartServer";
    CallXml(state.xml_enter, notice.Write());
}

}  // namespace cmdclient

using namespace cmdclient;

extern "C" {

void OVELCMD_Init(void) noexcept {
    try {
        State().probe.Resume();
        State().spare.Open();
        State().initialised = CreateClientWindow();
    } catch (...) {
        ovel::Trace(L"OVELCMD_Init: the client window was not made (exception)\n");
    }
}

void OVELCMD_Release(void) noexcept {
    ClientState& state = State();
    if (!state.initialised) return;
    state.probe.Stop();
    state.spare.Close();
    DestroyClientWindow();
    state.initialised = false;
}

void OVELCMD_AttachCmdMonitor(OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit) noexcept {
    try {
        State().enter.Add(enter);
        State().exit.Add(exit);
    } catch (...) {
        ovel::Trace(L"OVELCMD_AttachCmdMonitor: the monitor was not attached (exception)\n");
    }
}
void OVELCMD_DetachCmdMonitor(OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit) noexcept {
    try {
        State().enter.Remove(enter);
        State().exit.Remove(exit);
    } catch (...) {
        ovel::Trace(L"OVELCMD_DetachCmdMonitor: the monitor was not detached (exception)\n");
    }
}
void OVELCMD_AttachXMLCmdMonitor(OVELCMD_XMLCALLBACK enter, OVELCMD_XMLCALLBACK exit) noexcept {
    try {
        State().xml_enter.Add(enter);
        State().xml_exit.Add(exit);
    } catch (...) {
        ovel::Trace(L"OVELCMD_AttachXMLCmdMonitor: the monitor was not attached (exception)\n");
    }
}
void OVELCMD_DetachXMLCmdMonitor(OVELCMD_XMLCALLBACK enter, OVELCMD_XMLCALLBACK exit) noexcept {
    try {
        State().xml_enter.Remove(enter);
        State().xml_exit.Remove(exit);
    } catch (...) {
        ovel::Trace(L"OVELCMD_DetachXMLCmdMonitor: the monitor was not detached (exception)\n");
    }
}
void OVELCMD_AttachCmdObserver(OVELCMD_CALLBACK callback) noexcept {
    try {
        State().exit.Add(callback);
    } catch (...) {
        ovel::Trace(L"OVELCMD_AttachCmdObserver: the observer was not attached (exception)\n");
    }
}
void OVELCMD_DetachCmdObserver(OVELCMD_CALLBACK callback) noexcept {
    try {
        State().exit.Remove(callback);
    } catch (...) {
        ovel::Trace(L"OVELCMD_DetachCmdObserver: the observer was not detached (exception)\n");
    }
}

}  // extern "C"

// The window is made by OVELCMD_Init on the caller's thread, not here under
// the loader lock. At process end (reserved non-null) nothing is torn down.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        State().instance = instance;
        ::DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        OVELCMD_Release();
    }
    return TRUE;
}
