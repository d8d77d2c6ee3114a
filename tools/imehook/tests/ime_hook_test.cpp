// The IME switch hook loaded in this process: language keys injected with
// SendInput and counted by a low-level hook of the test's own, installed
// after the library's so it sees the library's injected keys too.
#include <testsupport/process.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using HookStartFn = HHOOK(WINAPI*)();
using HookStopFn = BOOL(WINAPI*)();

struct Seen {
    DWORD vk;
    DWORD scan;
    bool up;
};
std::vector<Seen> g_seen;

LRESULT CALLBACK Counter(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        g_seen.push_back({key->vkCode, key->scanCode, wParam == WM_KEYUP || wParam == WM_SYSKEYUP});
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void Pump(DWORD ms) {
    const DWORD end = ::GetTickCount() + ms;
    MSG msg;
    while (static_cast<LONG>(end - ::GetTickCount()) > 0) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void Press(WORD vk, WORD scan, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = scan;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ASSERT_EQ(::SendInput(1, &input, sizeof input), 1u);
}

int WinDowns() {
    int n = 0;
    for (const Seen& s : g_seen) n += (s.vk == VK_LWIN && !s.up) ? 1 : 0;
    return n;
}

class ImeHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = ::LoadLibraryW((testsupport::SuiteDir() + L"VynImeSupporter.dll").c_str());
        ASSERT_NE(library_, nullptr);
        start_ = reinterpret_cast<HookStartFn>(reinterpret_cast<void*>(::GetProcAddress(library_, "HookStart")));
        stop_ = reinterpret_cast<HookStopFn>(reinterpret_cast<void*>(::GetProcAddress(library_, "HookStop")));
        ASSERT_TRUE(start_ && stop_);
        g_seen.clear();
    }
    void TearDown() override {
        if (counter_) ::UnhookWindowsHookEx(counter_);
        if (stop_) stop_();
        if (library_) ::FreeLibrary(library_);
    }
    // The library's hook first, then the counter (hooks run newest first).
    void StartWithCounter(int starts) {
        for (int i = 0; i < starts; ++i) ASSERT_NE(start_(), nullptr);
        counter_ = ::SetWindowsHookExW(WH_KEYBOARD_LL, &Counter, ::GetModuleHandleW(nullptr), 0);
        ASSERT_NE(counter_, nullptr);
    }
    // The language key's down and up; the events the counter saw.
    void LanguageKey(WORD vk = 0xFF, WORD scan = 0x3E) {
        Press(vk, scan, false);
        Press(vk, scan, true);
        Pump(400);
    }

    HMODULE library_ = nullptr;
    HookStartFn start_ = nullptr;
    HookStopFn stop_ = nullptr;
    HHOOK counter_ = nullptr;
};

TEST_F(ImeHookTest, LanguageKeyGivesOneWindowsSpace) {
    StartWithCounter(1);
    LanguageKey();
    ASSERT_EQ(WinDowns(), 1);
    // The language key passes on, then Win down, Space down, Space up, Win up.
    std::vector<std::pair<DWORD, bool>> order;
    for (const Seen& s : g_seen) order.emplace_back(s.vk, s.up);
    const std::vector<std::pair<DWORD, bool>> expected = {
        {0xFF, false}, {VK_LWIN, false}, {VK_SPACE, false}, {VK_SPACE, true}, {VK_LWIN, true}, {0xFF, true}};
    EXPECT_EQ(order, expected);
}

// A second start, as after a resume, still switches once per key.
TEST_F(ImeHookTest, SecondStartKeepsOneHook) {
    StartWithCounter(2);
    LanguageKey();
    EXPECT_EQ(WinDowns(), 1);
    ASSERT_TRUE(stop_());
    g_seen.clear();
    LanguageKey();
    EXPECT_EQ(WinDowns(), 0) << "a hook stayed after the stop";
}

TEST_F(ImeHookTest, OtherKeysPassUnchanged) {
    StartWithCounter(1);
    LanguageKey(0xFF, 0x3F);
    LanguageKey(0x41, 0x3E);
    EXPECT_EQ(WinDowns(), 0);
    EXPECT_EQ(g_seen.size(), 4u);
}

TEST_F(ImeHookTest, StopWithoutStartAnswersZero) {
    EXPECT_FALSE(stop_());
    ASSERT_NE(start_(), nullptr);
    EXPECT_TRUE(stop_());
    EXPECT_FALSE(stop_());
}

}  // namespace
