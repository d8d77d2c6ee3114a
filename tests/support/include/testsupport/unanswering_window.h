// A window that never answers, and running a call beside this thread's
// message loop.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>

#include <functional>
#include <string>
#include <thread>

namespace testsupport {

// A top-level window with this title, made on a thread of its own that never
// reads its messages: a window of another owner that does not answer. A send
// to it returns only on its sender's limit.
class UnansweringWindow {
public:
    explicit UnansweringWindow(const std::wstring& title);
    ~UnansweringWindow();
    UnansweringWindow(const UnansweringWindow&) = delete;
    UnansweringWindow& operator=(const UnansweringWindow&) = delete;
    HWND hwnd() const { return hwnd_; }
    // Ends the window and its thread: a send still waiting on it returns.
    void Release();

private:
    ovel::UniqueHandle release_;
    HWND hwnd_ = nullptr;
    std::thread thread_;
};

// Runs fn on a thread of its own while this thread pumps its messages, so
// that this thread's windows answer fn's sends. True when fn returned within
// timeout_ms; otherwise unblock() runs and fn is still waited for.
bool RunPumping(const std::function<void()>& fn, DWORD timeout_ms, const std::function<void()>& unblock);

}  // namespace testsupport
