// The server's sender check keeps a verified client process only while the
// process lives: a window value of a peer that ended is checked afresh.
#include "server.h"

#include <cmdtransport/security.h>
#include <cmdtransport/transport.h>

#include <testsupport/process.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Runs the server's CheckClientWindow against real windows and watches KnownPeerCount to see when
// a verified process is kept and when it is dropped. One test starts a separate client program,
// found by this title and the client class, and closes it again; the other uses windows of the
// test process itself. Both set the served session first, to this process's session and user, as
// the check is made for that session.
constexpr const wchar_t* kTitle = L"OvelPeerCacheWindow";

// The separator stays at the end, so a file name can be appended directly. Without one in the
// path, npos + 1 wraps to 0 and the result is empty.
std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// The count is polled because a peer's entry need not be gone at the moment its process ends. 1200
// rounds of 25 ms give it about 30 seconds.
bool WaitForPeerCount(std::size_t count) {
    for (int i = 0; i < 1200; ++i) {
        if (cmdserver::KnownPeerCount() == count) return true;
        ::Sleep(25);
    }
    return false;
}

TEST(PeerCacheTest, APeerIsKeptWhileItLivesAndItsWindowCheckedAfreshAfterItEnds) {
    DWORD session = 0;
    ASSERT_TRUE(::ProcessIdToSessionId(::GetCurrentProcessId(), &session));
    cmdserver::SetServedSession({session, cmdtransport::CurrentUserSid()});

    testsupport::Process peer;
    ASSERT_TRUE(peer.Start(ProgramFolder() + L"transport_client_window.exe", {}));
    const HWND window = testsupport::WaitForWindow(kTitle, cmdtransport::kClientClass, 60000);
    ASSERT_NE(window, nullptr);

    // Counts are compared with this start value and not with 0, since another test in the same
    // process may have left a peer known.
    const std::size_t before = cmdserver::KnownPeerCount();
    cmdserver::Peer first, again;
    ASSERT_TRUE(cmdserver::CheckClientWindow(window, first));
    EXPECT_EQ(cmdserver::KnownPeerCount(), before + 1);
    ASSERT_TRUE(cmdserver::CheckClientWindow(window, again));  // from the kept result
    EXPECT_EQ(again.pid, first.pid);
    EXPECT_EQ(again.user, cmdtransport::CurrentUserSid());
    EXPECT_EQ(cmdserver::KnownPeerCount(), before + 1);

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(peer.Wait(30000));
    EXPECT_TRUE(WaitForPeerCount(before));
    cmdserver::Peer gone;
    // The handle's value is still the one that passed twice above; with its process gone, the
    // earlier result must not vouch for it, and the refusal must add no entry.
    EXPECT_FALSE(cmdserver::CheckClientWindow(window, gone));
    EXPECT_EQ(cmdserver::KnownPeerCount(), before);
}

TEST(PeerCacheTest, AWindowOfAnotherClassIsRefusedThoughItsProcessIsKnown) {
    DWORD session = 0;
    ASSERT_TRUE(::ProcessIdToSessionId(::GetCurrentProcessId(), &session));
    cmdserver::SetServedSession({session, cmdtransport::CurrentUserSid()});

    // This process as the peer: a client window, then a window of another class.
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = cmdtransport::kClientClass;
    ::RegisterClassW(&wc);
    wc.lpszClassName = L"OvelPeerCacheOther";
    ::RegisterClassW(&wc);
    const HWND client = ::CreateWindowExW(0, cmdtransport::kClientClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                          nullptr, wc.hInstance, nullptr);
    const HWND other = ::CreateWindowExW(0, L"OvelPeerCacheOther", L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                         wc.hInstance, nullptr);
    ASSERT_NE(client, nullptr);
    ASSERT_NE(other, nullptr);
    cmdserver::Peer peer;
    // This makes the process known, so the refusal that follows can only come from looking at the
    // window itself. The third check shows that a refused window does not cost the process its
    // standing.
    EXPECT_TRUE(cmdserver::CheckClientWindow(client, peer));
    EXPECT_FALSE(cmdserver::CheckClientWindow(other, peer));
    EXPECT_TRUE(cmdserver::CheckClientWindow(client, peer));
    ::DestroyWindow(other);
    ::DestroyWindow(client);
}

}  // namespace
