// Stands in for the command server in the launcher's tests. Each start
// appends one line to "server-starts.log" in its own folder:
//   pid=<n>|session=<n>|desktop=<station>\<desktop>|cwd=<folder>|first=<0|1>|cmd=<command line>
// As the server does, a second one (first=0) quits at once; the first keeps a
// hidden window of the server's class and serves it (at most five minutes)
// until it is killed.
#include <startup_names.h>
#include <ovel/module_path.h>

#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <string>

namespace {

std::wstring ObjectName(HANDLE object) {
    wchar_t name[256] = {};
    DWORD needed = 0;
    ::GetUserObjectInformationW(object, UOI_NAME, name, sizeof name - sizeof(wchar_t), &needed);
    return name;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    ovel::UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, L"OvelLauncherTestServer"));
    const bool first = mutex && ::GetLastError() != ERROR_ALREADY_EXISTS;
    // The window is up before the start is logged: a test that sees the line
    // finds the window.
    HWND window = nullptr;
    if (first) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &::DefWindowProcW;
        wc.hInstance = instance;
        wc.lpszClassName = ovelstartup::kServerWindowClass;
        ::RegisterClassExW(&wc);
        window = ::CreateWindowExW(0, ovelstartup::kServerWindowClass, L"test server", WS_OVERLAPPED, 0, 0, 0, 0,
                                   nullptr, nullptr, instance, nullptr);
    }
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    wchar_t cwd[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, cwd);
    std::wstring cwd_text = cwd;
    // GetCurrentDirectory drops the trailing backslash of a folder given with one.
    std::wstring line = L"pid=" + std::to_wstring(::GetCurrentProcessId()) + L"|session=" + std::to_wstring(session) +
                        L"|desktop=" + ObjectName(::GetProcessWindowStation()) + L"\\" +
                        ObjectName(::GetThreadDesktop(::GetCurrentThreadId())) + L"|cwd=" + cwd_text + L"|first=" + (first ? L"1" : L"0") +
                        L"|cmd=" + ::GetCommandLineW() + L"\r\n";

    std::wstring log = ovel::ModuleFolderOf(reinterpret_cast<const void*>(&ObjectName)) + L"server-starts.log";
    ovel::UniqueHandle file(::CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
        std::string utf8 = ovel::Narrow(line);
        DWORD written = 0;
        ::WriteFile(file.get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    }
    file.reset();
    if (!first) return 1;

    ::SetTimer(window, 1, 5 * 60 * 1000, nullptr);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != WM_TIMER) ::DispatchMessageW(&msg);
    return 0;
}
