// The airplane mode page in this process (no category offers it), the
// public API bound to the fake command module: the switch read on every
// showing, slid both ways, and the state that is not available.
#include "pages/ContentsChild_NET_Airplane.h"

#include <kit8/kit.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/fakecmd.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Handles what is queued and returns without waiting, so posted follow-ups of a sent message are
// done before the checks.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

// Gives the names only, without parameters. Callers take Mark first and test the whole list, so an
// unexpected extra push fails too.
std::vector<std::wstring> PushesSince(size_t from) {
    std::vector<std::wstring> lines;
    const std::vector<FakePush> all = FakeCmdPushes();
    for (size_t i = from; i < all.size(); ++i) lines.push_back(all[i].command);
    return lines;
}
size_t Mark() { return FakeCmdPushes().size(); }

// Message boxes of this thread answered while `action` runs; how many.
int AnswerMessageBoxes(const std::function<void()>& action) {
    // Static because the two callbacks capture nothing and could not reach a local; reset for each
    // call.
    static int s_seen = 0;
    s_seen = 0;
    // The action blocks while a box is open. The timer has no window, so the box's own message
    // loop dispatches it, and the callback closes the box from within.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND h, LPARAM) -> BOOL {
                wchar_t name[16] = {};
                ::GetClassNameW(h, name, 16);
                if (std::wstring(name) == L"#32770" && ::IsWindowVisible(h)) {
                    // WM_TIMER is delivered only when no posted message waits, so OK is handled
                    // before another tick and a box is counted once.
                    ++s_seen;
                    ::PostMessageW(h, WM_COMMAND, IDOK, 0);
                }
                return TRUE;
            },
            0);
    });
    action();
    ::KillTimer(nullptr, timer);
    return s_seen;
}

class Hub8AirplanePage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static locals start once, in this order, and stay for the process, whatever the number
        // of tests.
        static GdiplusSession gdiplus;
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-airplane");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    void SetUp() override {
        // Defined again for each test, since the tests redefine and remove these commands.
        FakeCmdDefine(L"CmdAirplane::GetStatus", {FakeResult::Value(0)});
        FakeCmdDefine(L"CmdAirplane::OnEnable");
        FakeCmdDefine(L"CmdAirplane::OnDisable");
        host_ = std::make_unique<CWnd>();
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8AirHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 520, 300}, nullptr, 0));
        page_ = std::make_unique<CViewContentsChild_NET_Airplane>(host_.get(), &model_);
        ASSERT_TRUE(page_->CreateWindowIn(host_.get()));
        page_->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // The child window goes before its object, and both before the host window it lives in.
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        host_->DestroyWindow();
    }
    kit8::CEvoSlideButton* Switch() { return page_->Switch(); }
    // Sends the page the switch's message without moving the switch itself; a test that needs it
    // displaced calls SetCheck first.
    void Slide(int state) {
        ::SendMessageW(page_->GetSafeHwnd(), kit8::kSwitchChanged, CViewContentsChild_NET_Airplane::kSwitch, state);
        Pump();
    }

    Model model_;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<CViewContentsChild_NET_Airplane> page_;
};

TEST_F(Hub8AirplanePage, ReadOnEveryShowingAndSlidBothWays) {
    ASSERT_NE(Switch(), nullptr);
    RECT r;
    ::GetWindowRect(Switch()->GetSafeHwnd(), &r);
    ::MapWindowPoints(nullptr, page_->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 77);
    EXPECT_EQ(r.top, 97);
    EXPECT_FALSE(::IsWindowVisible(page_->GetDlgItem(CViewContentsChild_NET_Airplane::kDefault)->GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(page_->GetDlgItem(CViewContentsChild_NET_Airplane::kHelp)->GetSafeHwnd()));

    // SetUp reported 0, so a checked switch below can only come from a read made by OnActivate.
    FakeCmdDefine(L"CmdAirplane::GetStatus", {FakeResult::Value(1)});
    size_t mark = Mark();
    page_->OnActivate(true);
    EXPECT_EQ(PushesSince(mark), std::vector<std::wstring>{L"CmdAirplane::GetStatus"});
    EXPECT_EQ(Switch()->m_nChecked, 1);

    mark = Mark();
    Slide(0);
    // Exactly one push: the setter, with no read of the status after it.
    EXPECT_EQ(PushesSince(mark), std::vector<std::wstring>{L"CmdAirplane::OnDisable"});
    EXPECT_EQ(model_.GetValue("AirplaneMode"), 0);
    EXPECT_EQ(Switch()->m_nChecked, 0);
    mark = Mark();
    Slide(1);
    EXPECT_EQ(PushesSince(mark), std::vector<std::wstring>{L"CmdAirplane::OnEnable"});
    EXPECT_EQ(Switch()->m_nChecked, 1);

    // Hidden: nothing read.
    mark = Mark();
    page_->OnActivate(false);
    EXPECT_TRUE(PushesSince(mark).empty());

    // Without the setter the stored state shows again.
    FakeCmdRemove(L"CmdAirplane::OnDisable");
    // Puts the switch where a user's slide would leave it, against the stored 1; without this the
    // last check would hold even if the page did nothing.
    Switch()->SetCheck(0);
    Slide(0);
    EXPECT_EQ(model_.GetValue("AirplaneMode"), 1);
    EXPECT_EQ(Switch()->m_nChecked, 1);
}

TEST_F(Hub8AirplanePage, StateNotAvailableSaysSoOnEveryShowingAndLeavesTheSwitch) {
    page_->OnActivate(true);
    ASSERT_EQ(Switch()->m_nChecked, 0);
    // Moved behind the page's back, away from the 0 it last read, so that a write of that state to
    // the switch would show in the loop.
    Switch()->SetCheck(1);
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "getter missing" : "result 2");
        if (missing)
            FakeCmdRemove(L"CmdAirplane::GetStatus");
        else
            FakeCmdDefine(L"CmdAirplane::GetStatus", {FakeResult::Value(2)});
        EXPECT_EQ(AnswerMessageBoxes([&] { page_->OnActivate(true); }), 1);
        // Both passes end in the same stored 2: a missing command counts as not available.
        EXPECT_EQ(model_.GetValue("AirplaneMode"), 2);
        EXPECT_EQ(Switch()->m_nChecked, 1) << "untouched";
    }
}

}  // namespace
