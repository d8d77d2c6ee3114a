// A screen saver for the page tests: appends its command line to the log
// named by OVEL_TEST_SAVER_LOG (inherited from the test program that started
// the page), or to "<its own path>.log". Started for a preview (/p), it then
// sets the event "ovel-test-saver-preview-<its process id>" and runs until
// it is ended; any other start returns at once.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring LogPath() {
    wchar_t named[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"OVEL_TEST_SAVER_LOG", named, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return named;
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::wstring(self) + L".log";
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring line = std::wstring(::GetCommandLineW()) + L"\n";
    HANDLE file = ::CreateFileW(LogPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(file, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written, nullptr);
        ::CloseHandle(file);
    }
    if (!std::wcsstr(::GetCommandLineW(), L" /p ")) return 0;
    const std::wstring ready = L"ovel-test-saver-preview-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE event = ::CreateEventW(nullptr, TRUE, TRUE, ready.c_str());
    ::Sleep(120000);
    if (event) ::CloseHandle(event);
    return 0;
}
