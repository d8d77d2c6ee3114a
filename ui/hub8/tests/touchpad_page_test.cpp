// The touchpad page in this process, the public API bound to the fake
// command module: its keys, the status read on showing, the switch and
// "Default", and the model notifications it answers without a gate.
#include "pages/ContentsChild_IN_TouchPad.h"

#include <kit8/kit.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/fakecmd.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Page = CViewContentsChild_IN_TouchPad;
using Lines = std::vector<std::wstring>;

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

// Commands recorded from index from onward, in push order. With a mark of 3 and five pushes by
// now, it returns entries 3 and 4; with nothing new it returns an empty list.
Lines PushesSince(size_t from) {
    Lines lines;
    const std::vector<FakePush> all = FakeCmdPushes();
    for (size_t i = from; i < all.size(); ++i) lines.push_back(all[i].command);
    return lines;
}
// Taken just before an action, so that PushesSince leaves out everything pushed earlier, by this
// test or by a previous one.
size_t Mark() { return FakeCmdPushes().size(); }

// A second observer beside the page, which tells a change announced through the model from one the
// page makes on its own switch.
struct NotifyCounter : Observer {
    int count = 0;
    void Update(Subject*) override { ++count; }
};

class Hub8TouchpadPage : public ::testing::Test {
protected:
    // The function statics run once and in this order: GDI+, the simulated machine, then the
    // binding of the API. The machine is never deleted, so its destructor does not run between
    // tests.
    static void SetUpTestSuite() {
        static GdiplusSession gdiplus;
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-touchpad");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    // Defines all three commands again before each test, because tests change the status result
    // and remove commands.
    void SetUp() override {
        FakeCmdDefine(L"CmdTouchpad::GetStatus", {FakeResult::Value(1)});
        FakeCmdDefine(L"CmdTouchpad::OnEnable");
        FakeCmdDefine(L"CmdTouchpad::OnDisable");
        host_ = std::make_unique<CWnd>();
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8TouchpadHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 520, 300}, nullptr, 0));
    }
    // The window goes before its page object, and both before the host. The checks allow for a
    // test that has already destroyed or reset the page.
    void TearDown() override {
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        host_->DestroyWindow();
    }
    // Creates and shows the page but does not activate it. The status stays unread until a test
    // calls OnActivate(true), which lets tests choose the GetStatus result first.
    void Open() {
        page_ = std::make_unique<Page>(host_.get(), &model_);
        ASSERT_TRUE(page_->CreateWindowIn(host_.get()));
        page_->ShowWindow(SW_SHOW);
        Pump();
    }
    kit8::CEvoSlideButton* Switch() { return page_->Switch(); }
    // Sends the page the message of a changed switch without moving the control. A test that needs
    // the control in the new position calls SetCheck first.
    void Slide(int state) {
        ::SendMessageW(page_->GetSafeHwnd(), kit8::kSwitchChanged, Page::kSwitch, state);
        Pump();
    }
    void Click(UINT id) {
        ::SendMessageW(page_->GetSafeHwnd(), kit8::kButtonClicked, id, 0);
        Pump();
    }

    // Declared first, so it is destroyed last and outlives the page that holds its address.
    Model model_;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<Page> page_;
};

TEST_F(Hub8TouchpadPage, KeysStartAtZeroAndTheInitKeyStopsASecondBuild) {
    // Starts the keys at 7, so that reading 0 later proves the page wrote them and not merely that
    // they were unset.
    for (const char* key : {"TOUCHPADCHANGE", "TOUCHPAD_STATUS", "TP_INIT"}) model_.SetValue(key, 7);
    Open();
    for (const char* key : {"TOUCHPADCHANGE", "TOUCHPAD_STATUS", "TP_INIT"}) EXPECT_EQ(model_.GetValue(key), 0) << key;
    ASSERT_NE(Switch(), nullptr);
    EXPECT_NE(page_->GetDlgItem(Page::kDefault), nullptr);
    EXPECT_FALSE(::IsWindowVisible(page_->GetDlgItem(Page::kHelp)->GetSafeHwnd()));
    EXPECT_EQ(model_.GetValue("TP_INIT"), 0) << "the page never reports its initialisation";
    page_->DestroyWindow();
    page_.reset();

    // Set after the page is made and before its dialog: no section built.
    auto held = std::make_unique<Page>(host_.get(), &model_);
    model_.SetValue("TP_INIT", 1);
    ASSERT_TRUE(held->CreateWindowIn(host_.get()));
    // No switch means the 1 was still there when the dialog was built: the keys are zeroed when
    // the page is constructed, not at window creation.
    EXPECT_EQ(held->Switch(), nullptr);
    EXPECT_EQ(held->GetDlgItem(Page::kDefault), nullptr);
    held->DestroyWindow();
}

TEST_F(Hub8TouchpadPage, ShowingReadsTheStatusAndOnlyOneShowsOn) {
    Open();
    // A 1 stands between the other results, so each expected off is a real change from on. The
    // last row removes the command: nothing is pushed and the status becomes 2, the same value as
    // a reported 2.
    const struct {
        bool defined;
        int result, status, shown;
    } cases[] = {{true, 1, 1, 1}, {true, 0, 0, 0}, {true, 1, 1, 1}, {true, 2, 2, 0},
                 {true, 1, 1, 1}, {false, 0, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.defined << " " << c.result);
        if (c.defined)
            FakeCmdDefine(L"CmdTouchpad::GetStatus", {FakeResult::Value(c.result)});
        else
            FakeCmdRemove(L"CmdTouchpad::GetStatus");
        const size_t mark = Mark();
        page_->OnActivate(true);
        EXPECT_EQ(PushesSince(mark), c.defined ? Lines{L"CmdTouchpad::GetStatus"} : Lines{});
        EXPECT_EQ(model_.GetValue("TOUCHPAD_STATUS"), c.status);
        EXPECT_EQ(Switch()->m_nChecked, c.shown);
    }
    // Hidden: nothing read, nothing changed.
    FakeCmdDefine(L"CmdTouchpad::GetStatus", {FakeResult::Value(1)});
    // GetStatus would now give 1 while the switch is still off from the last case, so a read on
    // hiding would show up in both checks.
    const size_t mark = Mark();
    page_->OnActivate(false);
    EXPECT_TRUE(PushesSince(mark).empty());
    EXPECT_EQ(Switch()->m_nChecked, 0);
}

// Any notification of the category model, whoever sends it, shows the
// stored status: on only for 1.
TEST_F(Hub8TouchpadPage, EveryModelNotificationShowsTheStoredStatus) {
    Open();
    page_->OnActivate(true);
    ASSERT_EQ(Switch()->m_nChecked, 1);
    // The 5 shows that the test is for exactly 1, not for any nonzero status.
    for (const int status : {2, 1, 0, 1, 5}) {
        model_.SetValue("TOUCHPAD_STATUS", status);
        model_.Notify();
        EXPECT_EQ(Switch()->m_nChecked, status == 1 ? 1 : 0) << status;
    }
}

TEST_F(Hub8TouchpadPage, SwitchPushesAndNotifiesOnceDefaultTurnsOnWithoutANotification) {
    Open();
    // Starts from off, in place of the 1 from SetUp, so that Slide(1) is a real change.
    FakeCmdDefine(L"CmdTouchpad::GetStatus", {FakeResult::Value(0)});
    page_->OnActivate(true);
    NotifyCounter counter;
    // Attached after the showing, so a notification sent by the activation is not counted.
    model_.Attach(&counter);

    size_t mark = Mark();
    Slide(1);
    // The comparison is exact, so it also proves that the page does not read the status back after
    // the push.
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdTouchpad::OnEnable"});
    EXPECT_EQ(model_.GetValue("TOUCHPAD_STATUS"), 1);
    EXPECT_EQ(Switch()->m_nChecked, 1);
    EXPECT_EQ(counter.count, 1);

    mark = Mark();
    Slide(0);
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdTouchpad::OnDisable"});
    EXPECT_EQ(model_.GetValue("TOUCHPAD_STATUS"), 0);
    EXPECT_EQ(Switch()->m_nChecked, 0);
    EXPECT_EQ(counter.count, 2);

    // "Default": on, shown, nothing read back, no one else told.
    mark = Mark();
    // GetStatus still answers 0, so a read back would have stored 0. The switch turns on while the
    // count stays at 2, so the page sets it without going through the model's observers.
    Click(Page::kDefault);
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdTouchpad::OnEnable"});
    EXPECT_EQ(model_.GetValue("TOUCHPAD_STATUS"), 1);
    EXPECT_EQ(Switch()->m_nChecked, 1);
    EXPECT_EQ(counter.count, 2);
    // The counter is a local and the model belongs to the fixture, so it must be detached before
    // it goes out of scope.
    model_.Detach(&counter);
}

// Without a setter nothing is pushed and the stored status shows again.
TEST_F(Hub8TouchpadPage, MissingSettersKeepTheStoredStatus) {
    Open();
    FakeCmdDefine(L"CmdTouchpad::GetStatus", {FakeResult::Value(0)});
    page_->OnActivate(true);
    FakeCmdRemove(L"CmdTouchpad::OnEnable");
    FakeCmdRemove(L"CmdTouchpad::OnDisable");
    const size_t mark = Mark();
    // Puts the control where a user's slide would leave it. Without this the switch would already
    // be at 0 and the check below would pass even if the page did nothing.
    Switch()->SetCheck(1);
    Slide(1);
    EXPECT_EQ(model_.GetValue("TOUCHPAD_STATUS"), 0);
    EXPECT_EQ(Switch()->m_nChecked, 0);
    Switch()->SetCheck(1);
    Click(Page::kDefault);
    EXPECT_EQ(model_.GetValue("TOUCHPAD_STATUS"), 0);
    EXPECT_EQ(Switch()->m_nChecked, 0);
    // Covers both actions, since the mark was taken after the activation: neither a setter nor a
    // new status read was pushed.
    EXPECT_TRUE(PushesSince(mark).empty());
}

}  // namespace
