// Stand-in of Windows' winlogon.exe: Wine has none. It does nothing but exist
// in the session, so that the launcher service finds the session's winlogon
// process and takes its token, as on Windows. One per session.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    HANDLE one = ::CreateMutexW(nullptr, FALSE, L"OvelWinlogonStandIn");
    if (!one || ::GetLastError() == ERROR_ALREADY_EXISTS) return 0;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    ::CloseHandle(one);
    return 0;
}
