// A Wine shell desktop of a test's own: a named virtual desktop with a
// visible taskbar, made by explorer, that the test's processes share.
#pragma once

#include <testsupport/process.h>

#include <windows.h>

#include <string>

namespace testsupport {

class ShellDesktop {
public:
    // The desktop is named after the tag and this process.
    explicit ShellDesktop(const std::wstring& tag = L"test");
    ~ShellDesktop();  // ends explorer and forgets the desktop's settings
    ShellDesktop(const ShellDesktop&) = delete;
    ShellDesktop& operator=(const ShellDesktop&) = delete;

    // Starts explorer on the desktop and waits until its taskbar is visible.
    bool Start(DWORD timeout_ms = 60000);
    // Moves the calling thread onto the desktop; it must own no window yet.
    bool JoinCurrentThread();

    [[nodiscard]] const std::wstring& Name() const { return name_; }
    // Options that start a process on this desktop.
    [[nodiscard]] ProcessOptions Options(ProcessOptions base = {}) const;
    // The desktop's taskbar window, null until it is visible.
    [[nodiscard]] HWND Taskbar() const;

private:
    static DWORD WINAPI StartThread(void* job);
    bool MakeReady(DWORD timeout_ms);

    std::wstring name_;
    Process explorer_;
    HDESK desktop_ = nullptr;
    HDESK joined_ = nullptr;
};

}  // namespace testsupport
