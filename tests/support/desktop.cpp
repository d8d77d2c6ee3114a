#include "testsupport/desktop.h"

#include "testsupport/registry.h"

#include <ovel/unique_handle.h>

namespace testsupport {

namespace {

const std::wstring kDesktopsKey = L"Software\\Wine\\Explorer\\Desktops\\";

BOOL CALLBACK IsVisibleTaskbar(HWND hwnd, LPARAM found) {
    wchar_t cls[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    // Its own style: IsWindowVisible asks the caller's desktop.
    if (std::wstring(cls) != L"Shell_TrayWnd" || !(::GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE)) return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

HWND FindVisibleTaskbar(HDESK desktop) {
    HWND found = nullptr;
    ::EnumDesktopWindows(desktop, &IsVisibleTaskbar, reinterpret_cast<LPARAM>(&found));
    return found;
}

struct StartJob {
    ShellDesktop* desktop;
    DWORD timeout_ms;
    bool ok;
};

}  // namespace

ShellDesktop::ShellDesktop(const std::wstring& tag)
    : name_(L"ovel-" + tag + L"-" + std::to_wstring(::GetCurrentProcessId())) {}

ShellDesktop::~ShellDesktop() {
    explorer_.Kill();
    if (desktop_) ::CloseDesktop(desktop_);
    if (joined_) ::CloseDesktop(joined_);
    RegDeleteTree(HKEY_CURRENT_USER, kDesktopsKey + name_);
}

DWORD WINAPI ShellDesktop::StartThread(void* job) {
    auto* j = static_cast<StartJob*>(job);
    j->ok = j->desktop->MakeReady(j->timeout_ms);
    return 0;
}

bool ShellDesktop::Start(DWORD timeout_ms) {
    // On a thread of its own: window calls tie a thread to its desktop, and
    // the caller's thread must stay free to join this one.
    StartJob job{this, timeout_ms, false};
    ovel::UniqueHandle worker(::CreateThread(nullptr, 0, &ShellDesktop::StartThread, &job, 0, nullptr));
    if (!worker) return false;
    ::WaitForSingleObject(worker.get(), INFINITE);
    return job.ok;
}

bool ShellDesktop::MakeReady(DWORD timeout_ms) {
    // Wine shows the taskbar on a named desktop whose EnableShell is 1.
    if (!RegSetDword(HKEY_CURRENT_USER, kDesktopsKey + name_, L"EnableShell", 1)) return false;
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    // Shown: a hidden desktop window hides everything on it, the taskbar too.
    ProcessOptions shown;
    shown.hidden = false;
    // Under load Wine's explorer now and then ends at once without making the
    // desktop: it is started again, three times at most.
    const DWORD start = ::GetTickCount();
    for (int tries = 0; tries < 3; ++tries) {
        if (!explorer_.Start(std::wstring(windows) + L"\\explorer.exe", {L"/desktop=" + name_ + L",1024x768"}, shown))
            return false;
        while (::GetTickCount() - start < timeout_ms) {
            if (!desktop_) desktop_ = ::OpenDesktopW(name_.c_str(), 0, FALSE, GENERIC_ALL);
            if (desktop_ && FindVisibleTaskbar(desktop_)) return true;
            if (!explorer_.Running()) break;
            ::Sleep(20);
        }
        if (explorer_.Running()) return false;
    }
    return false;
}

bool ShellDesktop::JoinCurrentThread() {
    // A handle of its own: Wine refuses one opened while explorer was still
    // making the desktop.
    if (!joined_) joined_ = ::OpenDesktopW(name_.c_str(), 0, FALSE, GENERIC_ALL);
    return joined_ && ::SetThreadDesktop(joined_);
}

ProcessOptions ShellDesktop::Options(ProcessOptions base) const {
    base.desktop = name_;
    return base;
}

HWND ShellDesktop::Taskbar() const {
    HDESK desktop = joined_ ? joined_ : desktop_;
    return desktop ? FindVisibleTaskbar(desktop) : nullptr;
}

}  // namespace testsupport
