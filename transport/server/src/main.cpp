// OvelSettingsCmdServer: hosts the command engine for the user of its own
// session (the launcher starts one in each user's session; it keeps serving
// that user when another takes the console) and serves the command clients'
// requests on its window thread.
#include "server.h"

#include <cmdtransport/command_log.h>
#include <cmdtransport/transport.h>

#include <ovelcmdwrapper/OvelSettingsCmdWrapper.h>

#include <ovel/account.h>
#include <ovel/busy_mark.h>
#include <ovel/text.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <wtsapi32.h>

#include <string>

namespace {

constexpr DWORD kTaskbarPollMs = 1000;
constexpr int kReceiveFailureLimit = 100;  // in a row
constexpr const char* kRule = "======================================================================";

void Print(const char* text) { cmdserver::ConsoleWrite(text); }

// Libraries loaded by name come from System32 or the server's own folder,
// never from the current folder or PATH: the server runs as the local
// system. Windows 7 has the call only with its loader update (KB2533623);
// without it, the current folder at least leaves the search.
void RestrictLibrarySearch() {
    using SetDirectoriesFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    auto set_directories = reinterpret_cast<SetDirectoriesFn>(
        reinterpret_cast<void*>(::GetProcAddress(kernel32, "SetDefaultDllDirectories")));
    if (!set_directories ||
        !set_directories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR)) {
        ::SetDllDirectoryW(L"");
        cmdtransport::WriteCommandLogAnsi("Library search not restricted: SetDefaultDllDirectories is missing");
    }
}

// HKEY_CURRENT_USER is opened afresh at each use, as whom the thread runs
// then: the first use would otherwise bind it for the whole process, to the
// system account's hive or, made while impersonating, to one user's.
void DisablePredefinedKeyCache() {
    using DisableFn = LONG(WINAPI*)();
    HMODULE advapi32 = ::GetModuleHandleW(L"advapi32.dll");
    auto disable_all = reinterpret_cast<DisableFn>(
        reinterpret_cast<void*>(advapi32 ? ::GetProcAddress(advapi32, "RegDisablePredefinedCacheEx") : nullptr));
    if ((disable_all ? disable_all() : ::RegDisablePredefinedCache()) != ERROR_SUCCESS)
        cmdtransport::WriteCommandLogAnsi("The predefined registry keys are still cached");
}

// The desktop is ready once the taskbar is visible.
void WaitForTaskbar() {
    for (;;) {
        HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
        if (tray && ::IsWindowVisible(tray)) return;
        ::Sleep(kTaskbarPollMs);
    }
}

void AllowCopyData(HWND hwnd) {
    // Per window and for WM_COPYDATA only: clients run below the server's
    // level when it runs as the local system.
    using FilterEx = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    auto filter =
        reinterpret_cast<FilterEx>(reinterpret_cast<void*>(::GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
    if (filter) filter(hwnd, WM_COPYDATA, 1 /* MSGFLT_ALLOW */, nullptr);
}

LRESULT CALLBACK ServerWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // A step of the work under way, told by the engine on this thread. A
    // sender elsewhere reaches the window only while its thread takes
    // messages, when it answers the watchdogs' own message as well.
    if (msg == ovel::WorkStepMessage() && msg != 0) {
        cmdserver::RefreshBusyMark();
        return 0;
    }
    switch (msg) {
        case WM_CREATE:
            AllowCopyData(hwnd);
            break;
        case WM_COPYDATA:
            try {
                cmdserver::ServeRequest(reinterpret_cast<HWND>(wp), reinterpret_cast<const COPYDATASTRUCT*>(lp));
            } catch (...) {
                ovel::Trace(L"Command server: a request was not served (exception)\n");
            }
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

void RunWindow(HINSTANCE instance, const std::wstring& title) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &ServerWindowProc;
    wc.cbWndExtra = sizeof(LONG);  // the busy mark's number
    wc.hInstance = instance;
    wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = cmdtransport::kServerClass;
    if (!::RegisterClassExW(&wc)) return;
    HWND hwnd = ::CreateWindowExW(0, cmdtransport::kServerClass, title.c_str(), WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    if (!hwnd) return;
    cmdserver::PublishBusyMark(hwnd);
    ::ShowWindow(hwnd, SW_HIDE);
    MSG msg;
    int failures = 0;
    for (;;) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) break;
        // A message that could not be received (under Wine a WM_COPYDATA
        // of 2 MiB or more) is lost; the loop serves the next one. Only a
        // queue that keeps failing ends it.
        if (got != TRUE) {
            const DWORD error = ::GetLastError();
            cmdtransport::WriteCommandLogAnsi("A message could not be received: error " + std::to_string(error));
            if (++failures >= kReceiveFailureLimit) break;
            continue;
        }
        failures = 0;
        const cmdserver::BusyScope busy;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void Serve(HINSTANCE instance) {
    const DWORD session = ovel::ServedSessionId();
    if (session == 0 || session == 0xFFFFFFFF) return;
    const std::wstring user = ovel::SessionUserName(session);
    if (user.empty() || user == L"SYSTEM") return;

    const std::wstring mutex_name = cmdtransport::ServerWindowTitle(user);
    const cmdtransport::ServerMutex mutex = cmdtransport::CreateServerMutex(mutex_name);
    if (!mutex.handle || mutex.existed) {
        if (mutex.foreign)
            cmdtransport::WriteCommandLogAnsi(
                ("Mutex " + ovel::Narrow(mutex_name) + " exists and is not the server's: another program holds the name"));
        Print("Another process already started.\n");
        return;
    }

    WaitForTaskbar();

    cmdtransport::WriteCommandLogAnsi(kRule);
    cmdtransport::WriteCommandLogAnsi("|                        Server Start!!!!                            |");
    cmdtransport::WriteCommandLogAnsi(kRule);

    cmdserver::SetServedSession(cmdserver::ServedSession{session, cmdtransport::SessionUserSid(session)});
    cmdserver::CreateBusyMark(cmdserver::Served().user);
    if (OVELCMD_Init() == 0) {
        Print("OvelSettingsCmd Init Error...\n");
        return;
    }
    OVELCMD_AttachCmdMonitor(&cmdserver::OnCommandEnter, &cmdserver::OnCommandExit);
    Print("OvelSettings Command Server has started...\n");
    cmdtransport::WriteMachineDword(cmdtransport::kServerStartValue, 1);

    RunWindow(instance, mutex_name);

    OVELCMD_DetachCmdMonitor(&cmdserver::OnCommandEnter, &cmdserver::OnCommandExit);
    OVELCMD_Exit();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    RestrictLibrarySearch();
    DisablePredefinedKeyCache();  // before the engine's first use of a key
    try {
        Serve(instance);
    } catch (...) {
        ovel::Trace(L"Command server: ended by an exception\n");
    }
    cmdserver::ConsoleStop();
    return 0;
}
