// Helpers of the page tests on the fake command module: scripting commands,
// reading the pushes, answering a modal popup and the pictures' probes.
#pragma once

#include "Popups.h"
#include "view_host.h"

// The art_probes.h of the test program's own pictures.
#include "art_probes.h"

#include <testsupport/fakecmd.h>

#include <functional>
#include <string>
#include <vector>

namespace pagetest {

constexpr int kMissing = -1000;

// The command exists with these results, or is removed for {kMissing}.
inline void Define(const wchar_t* command, std::vector<int> results = {}) {
    if (!results.empty() && results[0] == kMissing) {
        testsupport::FakeCmdRemove(command);
        return;
    }
    std::vector<testsupport::FakeResult> scripted;
    for (int r : results) scripted.push_back(testsupport::FakeResult::Value(r));
    testsupport::FakeCmdDefine(command, scripted);
}

// Pushes from `from` on, as "name p0 p1 ...", of commands starting with
// `prefix`.
inline std::vector<std::wstring> Pushes(size_t from, const std::wstring& prefix) {
    std::vector<std::wstring> out;
    const std::vector<testsupport::FakePush> all = testsupport::FakeCmdPushes();
    for (size_t i = from; i < all.size(); ++i) {
        const testsupport::FakePush& p = all[i];
        if (p.command.rfind(prefix, 0) != 0) continue;
        std::wstring line = p.command;
        for (const std::wstring& param : p.params) line += L" " + param;
        out.push_back(line);
    }
    return out;
}

inline size_t PushMark() { return testsupport::FakeCmdPushes().size(); }

// Runs `action`; once a framed popup is up inside it, clicks `button` on
// it. True when a popup came up.
inline bool AnswerPopup(const std::function<void()>& action, UINT button) {
    static UINT s_button = 0;
    static bool s_seen = false;
    s_button = button;
    s_seen = false;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND popup = nullptr;
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND h, LPARAM out) -> BOOL {
                RECT rc;
                ::GetWindowRect(h, &rc);
                if (::IsWindowVisible(h) && rc.right - rc.left == CPopup_BaseDlg::kWidth &&
                    rc.bottom - rc.top == CPopup_BaseDlg::kHeight) {
                    *reinterpret_cast<HWND*>(out) = h;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&popup));
        if (!popup) return;
        ::KillTimer(nullptr, id);
        s_seen = true;
        ::SendMessageW(popup, kKitButtonClicked, s_button, 0);
    });
    action();
    if (!s_seen) ::KillTimer(nullptr, timer);
    return s_seen;
}

inline COLORREF ProbeColour(unsigned id) {
    for (const ArtProbe& p : kArtProbes)
        if (p.id == id) return static_cast<COLORREF>(p.colour);
    return CLR_INVALID;
}

inline ArtProbe Probe(unsigned id) {
    for (const ArtProbe& p : kArtProbes)
        if (p.id == id) return p;
    return ArtProbe{0, 0, 0, 0};
}

// Pumps this thread's messages until the thread that pushed `command` (from
// push `from` on) has ended, then once more, so that what it handed to this
// thread has run: a worker's last step. False when no such push came or the
// thread did not end within `timeout_ms`.
inline bool AwaitPusherEnd(size_t from, const std::wstring& command, DWORD timeout_ms = 30000) {
    const DWORD start = ::GetTickCount();
    DWORD thread = 0;
    while (!thread) {
        const std::vector<testsupport::FakePush> all = testsupport::FakeCmdPushes();
        for (size_t i = from; i < all.size() && !thread; ++i)
            if (all[i].command == command) thread = all[i].thread_id;
        if (thread) break;
        if (::GetTickCount() - start >= timeout_ms) return false;
        viewtest::Pump();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // No handle: the thread has already ended.
    const HANDLE handle = ::OpenThread(SYNCHRONIZE, FALSE, thread);
    bool ended = handle == nullptr;
    while (!ended && ::GetTickCount() - start < timeout_ms) {
        viewtest::Pump();
        ended = ::MsgWaitForMultipleObjects(1, &handle, FALSE, 10, QS_ALLINPUT) == WAIT_OBJECT_0;
    }
    if (handle) ::CloseHandle(handle);
    viewtest::Pump();
    return ended;
}

}  // namespace pagetest
