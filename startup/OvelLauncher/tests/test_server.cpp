// Stands in for the command server in the launcher's tests. Each start
// appends one line to "server-starts.log" in its own folder:
//   pid=<n>|session=<n>|desktop=<station>\<desktop>|cwd=<folder>|cmd=<command line>
// and then waits (at most five minutes) until it is killed.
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

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    wchar_t cwd[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, cwd);
    std::wstring cwd_text = cwd;
    // GetCurrentDirectory drops the trailing backslash of a folder given with one.
    std::wstring line = L"pid=" + std::to_wstring(::GetCurrentProcessId()) + L"|session=" + std::to_wstring(session) +
                        L"|desktop=" + ObjectName(::GetProcessWindowStation()) + L"\\" +
                        ObjectName(::GetThreadDesktop(::GetCurrentThreadId())) + L"|cwd=" + cwd_text +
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
    ::Sleep(5 * 60 * 1000);
    return 0;
}
