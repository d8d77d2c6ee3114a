// The mobile hotspot page over a settings window of this process, the
// public API bound to the fake command module: names and keys typed and the
// switch worked with real mouse and key messages, the wait popup ended by
// the engine's event or by its limit, the page's pixels in both reading
// directions.
#include "Popups.h"
#include "SettingsHub2Dlg.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "resource.h"
#include "pages/ContentsChild_NET_MobileAP.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include "display_test_support.h"
#include "test_module.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using namespace display_test;

namespace {

using Page = CViewContentsChild_NET_MobileAP;
// The event that ends the wait popup. The name is compared with its case, as the test with
// "setNotify" shows.
constexpr wchar_t kNotify[] = L"CmdMobileAP::SetNotify";

// Looks at the pushes of every thread, so it can wait for the worker's command. `from` is a count
// taken with Mark() before the action, which keeps pushes of earlier steps out.
bool PushedOn(size_t from, const std::wstring& name) {
    const std::vector<FakePush> all = FakeCmdPushes();
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].command == name) return true;
    return false;
}

// The pushes after `from` made on this thread (onThisThread) or on others,
// with their parameters: the switch worker's start has no order against the
// window thread's pushes.
Lines PushesSinceOn(size_t from, bool onThisThread) {
    Lines lines;
    const std::vector<FakePush> all = FakeCmdPushes();
    for (size_t i = from; i < all.size(); ++i) {
        // Both sides are booleans: a push is skipped when "made on this thread" differs from what
        // the caller asked for. Called once with true and once with false, the function splits the
        // pushes without losing one.
        if ((all[i].thread_id == ::GetCurrentThreadId()) != onThisThread) continue;
        std::wstring line = all[i].command;
        // Gives one line per push, the command and then each parameter after a space, such as
        // "CmdMobileAP::SetRegMobileAPSetting v:1".
        for (const std::wstring& param : all[i].params) line += L" " + param;
        lines.push_back(line);
    }
    return lines;
}

// Answers every one-button warning popup that comes up inside a modal loop, keeping
// its text.
class WarningAnswers {
public:
    // The timer procedure is static and receives no object, so current_ has to be set before the
    // timer starts. One instance can be active at a time. The timer has no window and its ticks
    // come through message dispatch, so a popup's own modal loop runs them while the test's code
    // is blocked.
    WarningAnswers() {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 15, &WarningAnswers::Tick);
    }
    ~WarningAnswers() {
        ::KillTimer(nullptr, timer_);
        // A tick already in the queue can still be dispatched after KillTimer; it then finds null
        // here and returns.
        current_ = nullptr;
    }
    std::vector<CString> texts;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        WarningAnswers* self = current_;
        SettingsHub2Dlg* dialog = CurrentSettingsDlg();
        if (!self || !dialog) return;
        // The active popup may be none or of another kind. The cast gives null in both cases and
        // the next tick looks again.
        auto* popup = dynamic_cast<CPopup_ConfirmDlg*>(dialog->m_pActivePopup);
        if (!popup || !popup->GetSafeHwnd()) return;
        // The one button of a warning carries the OK caption under the
        // cancel id.
        HWND ok = ::GetDlgItem(popup->GetSafeHwnd(), static_cast<int>(CPopup_ConfirmDlg::kCancelButton));
        if (!ok || !::IsWindowVisible(ok)) return;
        // Each popup's text once; pressed until it is gone.
        if (popup->GetSafeHwnd() != self->answered_) self->texts.push_back(popup->m_strMessage);
        // Remembers the window answered last. Later ticks on the same popup press again without
        // storing its text twice, while a second warning has its own window and is stored too.
        self->answered_ = popup->GetSafeHwnd();
        Click(ok);
    }
    static inline WarningAnswers* current_ = nullptr;
    HWND answered_ = nullptr;
    UINT_PTR timer_ = 0;
};

// Each test gets freshly defined fake commands, a settings window on which the popups come up, and
// a separate host window that holds the page. Tests change the commands' results, show the page,
// work its controls, and then compare the pushes, the model and the controls.
class Hub8HotspotPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static GdiplusSession gdiplus;
        // Static locals, because this function also runs for the derived pixel suite, which must
        // reuse the same instance and binding. The instance is held by a pointer that is not
        // deleted.
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-hotspot");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    void SetUp() override {
        // Set before any window is created. A derived fixture therefore has to choose rightToLeft_
        // before it calls this SetUp.
        kit8::SetRightToLeftLayout(rightToLeft_);
        // The starting point of each test: radio on, hotspot off, with a name and a key that are
        // both within the limits.
        Define(0, L"Korvane-AP", L"initial-key", 1);
        for (const wchar_t* setter :
             {L"CmdMobileAP::SetRegMobileAPNameAndPWD", L"CmdMobileAP::SetRegMobileAPSetting", L"CmdMobileAP::OnEnable",
              L"CmdMobileAP::OnDisable", L"CmdProgramExecution::CmdExecuteHelp"})
            FakeCmdDefine(setter);
        dialog_ = new SettingsHub2Dlg;
        SetTestSettingsDlg(dialog_);
        // No engine: no category; the window serves as the settings window.
        dialog_->Create(IDD_SETTINGSHUB2, nullptr);
        ASSERT_TRUE(dialog_->GetSafeHwnd());
        ::MoveWindow(dialog_->GetSafeHwnd(), 40, 20, 768, 700, TRUE);
        ::ShowWindow(dialog_->GetSafeHwnd(), SW_SHOW);
        host_ = std::make_unique<CWnd>();
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8HotspotHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 520, 560}, nullptr, 0));
        // The page works on the fixture's model, so model_ has to outlive it; TearDown destroys
        // the page first.
        page_ = std::make_unique<Page>(host_.get(), &model_);
        ASSERT_TRUE(page_->CreateWindowIn(host_.get()));
        page_->MoveWindow(0, 0, 500, 540);
        page_->ShowWindow(SW_SHOW);
        Pump();
    }
    // GoogleTest calls this also after a failed ASSERT in SetUp, when the page or host may not
    // exist yet, hence the null checks. The page goes before its host and before the settings
    // window.
    void TearDown() override {
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        if (host_) host_->DestroyWindow();
        if (dialog_ && dialog_->GetSafeHwnd()) {
            // Some tests end with the wait popup still up, for instance the one that destroys the
            // page. The popup and its limit timer belong to the dialog and are ended here.
            dialog_->CloseWaitPopup();
            ::KillTimer(dialog_->GetSafeHwnd(), SettingsHub2Dlg::kWaitPopupTimer);
        }
        EndMainWindow();  // the object goes with its window
        dialog_ = nullptr;
        // The direction outlasts the windows, so a mirrored test puts it back for the tests after
        // it.
        kit8::SetRightToLeftLayout(0);
        Pump();
    }

    // `status` is the hotspot's: 0 off, 1 running, 2 not supported. `lan` is the radio's: 0 off, 1
    // on, 2 missing. A new call replaces the earlier results, which the page picks up at its next
    // activation.
    static void Define(int status, const std::wstring& name, const std::wstring& key, int lan) {
        FakeCmdDefine(L"CmdMobileAP::GetStatus", {FakeResult::Value(status)});
        FakeCmdDefine(L"CmdMobileAP::GetMobileAPName", {FakeResult::Text(name)});
        FakeCmdDefine(L"CmdMobileAP::GetMobileAPKey", {FakeResult::Text(key)});
        FakeCmdDefine(L"CmdWirelessNetwork::GetStatus", {FakeResult::Value(lan)});
    }
    void Show() {
        // Activation makes the page read the commands again, so a test can define new results and
        // call Show() once more on the same page.
        page_->OnActivate(true);
        Pump();
    }
    HWND SwitchWindow() const { return page_->Switch()->GetSafeHwnd(); }
    // The switch dragged by a click on the half it should end in.
    void ClickSwitch(bool on) {
        // The switch is 50 wide, so x 40 lies in its right half and x 10 in its left half.
        ClickAt(SwitchWindow(), on ? 40 : 10, 13);
        Pump();
    }
    // Clears and types with key messages, so that the edit's own length limit applies: 40 typed
    // characters leave 32. SetWindowText, which other tests use, does not go through that limit.
    static void Retype(HWND edit, const std::wstring& text) {
        ::SetFocus(edit);
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        PressKey(edit, VK_DELETE);
        TypeText(edit, text);
        Pump();
    }
    static std::wstring Text(HWND edit) { return WindowText(edit); }
    static wchar_t PasswordChar(HWND edit) {
        return static_cast<wchar_t>(::SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0));
    }
    bool WaitUp() const { return dialog_->m_pWaitPopup != nullptr; }
    // Turns the hotspot on with what is typed, confirming any warning.
    std::vector<CString> TurnOn(const std::wstring& name, const std::wstring& key) {
        Retype(page_->NameEdit(), name);
        Retype(page_->KeyEdit(), key);
        // Must exist before the click. A wrong name or key opens a modal warning inside
        // ClickSwitch, which returns only once the timer has pressed the button. An empty result
        // means that no warning came up.
        WarningAnswers answers;
        ClickSwitch(true);
        return answers.texts;
    }

    int rightToLeft_ = 0;
    Model model_;
    SettingsHub2Dlg* dialog_ = nullptr;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<Page> page_;
};

// A name takes 1 to 32 bytes and a key 8 to 63, counted in the given code page and not in
// characters. In 932, 16 of the wide characters make 32 bytes and just fit as a name, while 20
// make 40 and do not; 4 of them make 8, the shortest key.
TEST(Hub8HotspotRules, NameBytesAndKeyLengthAsTheEngineTakesThem) {
    const std::wstring wide20(20, L'\u3042');  // two bytes each in code page 932
    struct Case {
        const char* what;
        std::wstring text;
        UINT codePage;
        bool name, key;
    } cases[] = {
        {"empty", L"", 1252, false, false},
        {"one character", L"A", 1252, true, false},
        {"7 characters", L"abcdefg", 1252, true, false},
        {"8 characters", L"abcdefgh", 1252, true, true},
        {"32 characters", std::wstring(32, L'n'), 1252, true, true},
        {"33 characters", std::wstring(33, L'n'), 1252, false, true},
        {"63 characters", std::wstring(63, L'k'), 1252, false, true},
        {"64 characters", std::wstring(64, L'k'), 1252, false, false},
        {"20 double-byte characters: 40 bytes", wide20, 932, false, true},
        {"16 double-byte characters: 32 bytes", wide20.substr(4), 932, true, true},
        {"4 double-byte characters: 8 bytes", wide20.substr(16), 932, true, true},
        {"unmapped characters take a byte each", std::wstring(32, L'\u3042'), 1252, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HotspotNameAccepted(c.text, c.codePage), c.name);
        EXPECT_EQ(HotspotKeyAccepted(c.text, c.codePage), c.key);
    }
}

TEST_F(Hub8HotspotPage, KeyStartsMaskedAndTheBoxRevealsIt) {
    Show();
    const HWND key = page_->KeyEdit();
    EXPECT_EQ(Text(key), L"initial-key");
    EXPECT_EQ(PasswordChar(key), L'*');
    EXPECT_FALSE(page_->ShowKeyBox()->m_bChecked);
    // The fonts are compared by handle. The masked key uses another font than the name, and
    // revealing and hiding the key must bring back the very same two fonts.
    const LRESULT nameFont = ::SendMessageW(page_->NameEdit(), WM_GETFONT, 0, 0);
    const LRESULT maskedFont = ::SendMessageW(key, WM_GETFONT, 0, 0);
    EXPECT_NE(nameFont, maskedFont);

    Click(page_->ShowKeyBox()->GetSafeHwnd());
    EXPECT_TRUE(page_->ShowKeyBox()->m_bChecked);
    EXPECT_EQ(PasswordChar(key), L'\0');
    EXPECT_EQ(::SendMessageW(key, WM_GETFONT, 0, 0), nameFont);
    Click(page_->ShowKeyBox()->GetSafeHwnd());
    EXPECT_FALSE(page_->ShowKeyBox()->m_bChecked);
    EXPECT_EQ(PasswordChar(key), L'*');
    EXPECT_EQ(::SendMessageW(key, WM_GETFONT, 0, 0), maskedFont);

    // Typing stops at 32 characters in both edits.
    for (HWND edit : {page_->NameEdit(), key}) {
        Retype(edit, std::wstring(40, L'x'));
        EXPECT_EQ(Text(edit).size(), 32u);
    }
}

// The rows run on one page in this order. The controls are locked only with the radio off, and the
// edits also while the hotspot runs. A missing radio or an unsupported hotspot leaves both usable.
TEST_F(Hub8HotspotPage, ShowingFollowsTheRadioAndTheHotspotState) {
    struct Case {
        const char* what;
        int status, lan;
        bool commands;
        bool controls, edits, switchOn;
        // The status the model holds afterwards. It equals the engine's except in the last row,
        // where no command answers and 2, not supported, is stored.
        int storedStatus;
    } cases[] = {
        {"radio off", 0, 0, true, false, false, false, 0},
        {"radio missing", 0, 2, true, true, true, false, 0},
        {"running", 1, 1, true, true, false, true, 1},
        {"not supported", 2, 1, true, true, true, false, 2},
        {"no commands", 1, 1, false, true, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.commands) {
            Define(c.status, L"Stored", L"stored-key", c.lan);
        } else {
            // The removal lasts beyond this row, which is why it comes last; the next test's SetUp
            // defines the four again.
            for (const wchar_t* name : {L"CmdMobileAP::GetStatus", L"CmdMobileAP::GetMobileAPName",
                                        L"CmdMobileAP::GetMobileAPKey", L"CmdWirelessNetwork::GetStatus"})
                FakeCmdRemove(name);
        }
        ::SetWindowTextW(page_->NameEdit(), L"before");
        Show();
        EXPECT_EQ(model_.GetValue("MOBILEAP_SATATUS"), c.storedStatus);
        EXPECT_EQ(::IsWindowEnabled(SwitchWindow()) != FALSE, c.controls);
        EXPECT_EQ(::IsWindowEnabled(page_->ShowKeyBox()->GetSafeHwnd()) != FALSE, c.controls);
        EXPECT_EQ(::IsWindowEnabled(page_->NameEdit()) != FALSE, c.edits);
        EXPECT_EQ(::IsWindowEnabled(page_->KeyEdit()) != FALSE, c.edits);
        EXPECT_EQ(page_->Switch()->m_nChecked != 0, c.switchOn);
        // The radio off changes nothing else; otherwise the texts read.
        const std::wstring shown = c.lan == 0 ? L"before" : c.commands ? L"Stored" : L"";
        EXPECT_EQ(Text(page_->NameEdit()), shown);
    }
}

// The first part covers refusals: each has to leave the pushes, the model, the switch and the
// edits as they were. The second part follows one accepted name and key through turning on and
// off.
TEST_F(Hub8HotspotPage, NameAndKeyAreCheckedBeforeAnythingIsPushed) {
    Show();
    const CString nameWarning = LoadLanguageString(L"S_WIRELESS_MOBILEAP_POPUP_DESC1");
    const CString keyWarning = LoadLanguageString(L"S_WIRELESS_MOBILEAP_POPUP_DESC2");
    ASSERT_FALSE(nameWarning.IsEmpty());
    struct Case {
        const char* what;
        std::wstring name, key;
        std::vector<CString> warnings;
    } cases[] = {
        {"key of 7", L"Home", L"1234567", {keyWarning}},
        {"empty name", L"", L"12345678", {nameWarning}},
        {"both wrong: the name's first", L"", L"short", {nameWarning, keyWarning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t mark = Mark();
        // The rows share one page, and each refusal must leave the switch off, or the next row's
        // click would not be a turning on.
        EXPECT_EQ(TurnOn(c.name, c.key), c.warnings);
        EXPECT_EQ(PushesSince(mark), Lines{});
        EXPECT_EQ(model_.GetValue("MOBILEAP_SATATUS"), 0);
        EXPECT_EQ(page_->Switch()->m_nChecked, 0);
        EXPECT_TRUE(::IsWindowEnabled(page_->NameEdit()));
        EXPECT_FALSE(WaitUp());
    }

    // A key of exactly 8 and a 32-character name: stored, then started by a
    // worker, the setting written; the edits locked while it runs.
    const std::wstring name(32, L'N');
    const size_t mark = Mark();
    EXPECT_TRUE(TurnOn(name, L"12345678").empty());
    // The start command comes from a worker at a time of its own, so the test waits for it with
    // messages running. Only then are the two lists below complete.
    ASSERT_TRUE(PumpUntil([&] { return PushedOn(mark, L"CmdMobileAP::OnEnable"); }, 30000));
    // The name and key are stored before the setting is written. Both are pushed on the window's
    // thread, so their order is fixed and can be compared.
    EXPECT_EQ(PushesSinceOn(mark, true), (Lines{L"CmdMobileAP::SetRegMobileAPNameAndPWD s:" + name + L" s:12345678",
                                                L"CmdMobileAP::SetRegMobileAPSetting v:1"}));
    EXPECT_EQ(PushesSinceOn(mark, false), Lines{L"CmdMobileAP::OnEnable"}) << "on the worker";
    EXPECT_EQ(model_.GetValue("MOBILEAP_SATATUS"), 1);
    EXPECT_EQ(page_->Switch()->m_nChecked, 1);
    EXPECT_FALSE(::IsWindowEnabled(page_->NameEdit()));
    EXPECT_FALSE(::IsWindowEnabled(page_->KeyEdit()));

    // Off: no look at the name or key.
    ::SetWindowTextW(page_->NameEdit(), L"");
    // A new mark, so that the pushes of turning on do not count. The name was emptied just before
    // and would be refused if turning off checked it.
    const size_t off = Mark();
    ClickSwitch(false);
    ASSERT_TRUE(PumpUntil([&] { return PushedOn(off, L"CmdMobileAP::OnDisable"); }, 30000));
    EXPECT_EQ(PushesSinceOn(off, true), Lines{L"CmdMobileAP::SetRegMobileAPSetting v:0"});
    EXPECT_EQ(PushesSinceOn(off, false), Lines{L"CmdMobileAP::OnDisable"}) << "on the worker";
    EXPECT_EQ(model_.GetValue("MOBILEAP_SATATUS"), 0);
    EXPECT_TRUE(::IsWindowEnabled(page_->NameEdit()));
}

// Turning on opens the wait popup and attaches a monitor for the engine's events. The matching
// event has to undo both, and the busy flag with them.
TEST_F(Hub8HotspotPage, TheEndEventClosesTheWaitAndDetachesTheMonitor) {
    Show();
    const size_t mark = Mark();
    TurnOn(L"Hotspot", L"key-of-ten");
    ASSERT_TRUE(PumpUntil([&] { return PushedOn(mark, L"CmdMobileAP::OnEnable"); }, 30000));
    ASSERT_TRUE(WaitUp());
    ASSERT_TRUE(HotspotMonitorAttached());

    // Another command's event, or the name in another case: still waiting.
    ASSERT_TRUE(FakeCmdSendEvent(L"CmdWirelessNetwork::SetNotify", {L"8", L"7"}));
    // The fake accepts and sends this event, so it is the page's own comparison that has to pass
    // it over.
    ASSERT_TRUE(FakeCmdSendEvent(L"CmdMobileAP::setNotify"));
    // The effect of an event is looked at only after the queue has run. Without this the checks
    // for "still waiting" would hold too early.
    Pump();
    EXPECT_TRUE(WaitUp());
    EXPECT_TRUE(HotspotMonitorAttached());

    ASSERT_TRUE(FakeCmdSendEvent(kNotify));
    Pump();
    EXPECT_FALSE(WaitUp());
    EXPECT_EQ(dialog_->m_bWaitPopupBusy, 0);
    EXPECT_FALSE(HotspotMonitorAttached());

    // Turning off waits the same way.
    ClickSwitch(false);
    EXPECT_TRUE(WaitUp());
    ASSERT_TRUE(FakeCmdSendEvent(kNotify));
    Pump();
    EXPECT_FALSE(WaitUp());
}

TEST_F(Hub8HotspotPage, WithoutAnEventTheWaitEndsAtItsLimit) {
    Show();
    // Taken before the typing, so the measured time includes a little more than the wait itself.
    // The lower bound below allows 500 ms for timer inaccuracy, and the upper one 30 seconds for a
    // slow machine.
    const DWORD start = ::GetTickCount();
    TurnOn(L"Hotspot", L"key-of-ten");
    ASSERT_TRUE(WaitUp());
    ASSERT_TRUE(PumpUntil([&] { return !WaitUp(); }, Controller_ContentsChild_NET_MobileAP::kWaitLimitMs + 30000));
    EXPECT_GE(::GetTickCount() - start, static_cast<DWORD>(Controller_ContentsChild_NET_MobileAP::kWaitLimitMs - 500));
    EXPECT_EQ(dialog_->m_bWaitPopupBusy, 0);
}

// Name, key and setting are still pushed and the switch still changes. Only the popup and the
// monitor are left out, since no end event could be expected.
TEST_F(Hub8HotspotPage, WithoutTheStartCommandThereIsNoWait) {
    FakeCmdRemove(L"CmdMobileAP::OnEnable");
    FakeCmdRemove(L"CmdMobileAP::OnDisable");
    Show();
    const size_t mark = Mark();
    TurnOn(L"Hotspot", L"key-of-ten");
    EXPECT_FALSE(WaitUp());
    EXPECT_FALSE(HotspotMonitorAttached());
    // The full list can be compared here, because without OnEnable no push of the worker can fall
    // between these two.
    EXPECT_EQ(PushesSince(mark), (Lines{L"CmdMobileAP::SetRegMobileAPNameAndPWD s:Hotspot s:key-of-ten",
                                        L"CmdMobileAP::SetRegMobileAPSetting v:1"}));
    EXPECT_EQ(page_->Switch()->m_nChecked, 1);
    ClickSwitch(false);
    EXPECT_FALSE(WaitUp());
    EXPECT_EQ(model_.GetValue("MOBILEAP_SATATUS"), 0);
    FakeCmdDefine(L"CmdMobileAP::OnEnable");
    FakeCmdDefine(L"CmdMobileAP::OnDisable");
}

// Destroying the page while it waits must detach the monitor. The popup belongs to the settings
// window and stays until its limit or until TearDown closes it.
TEST_F(Hub8HotspotPage, PageGoneLeavesNoMonitor) {
    Show();
    TurnOn(L"Hotspot", L"key-of-ten");
    ASSERT_TRUE(HotspotMonitorAttached());
    page_->DestroyWindow();
    page_.reset();
    EXPECT_FALSE(HotspotMonitorAttached());
    ASSERT_TRUE(FakeCmdSendEvent(kNotify));
    Pump();
    EXPECT_TRUE(WaitUp()) << "the event no longer reaches the page's pair";
}

TEST_F(Hub8HotspotPage, HelpOnlyThroughItsMessageAndDefaultIsHidden) {
    Show();
    EXPECT_FALSE(Visible(page_->GetDlgItem(Page::kHelp)));
    EXPECT_FALSE(Visible(page_->GetDlgItem(Page::kDefault)));
    size_t mark = Mark();
    // The buttons are hidden and cannot be clicked, so their message goes straight to the page.
    // Default pushes nothing, and the same mark then serves for Help.
    page_->SendMessage(kit8::kButtonClicked, Page::kDefault, 0);
    EXPECT_EQ(PushesSince(mark), Lines{});
    page_->SendMessage(kit8::kButtonClicked, Page::kHelp, 0);
    const Lines pushes = PushesSince(mark);
    ASSERT_EQ(pushes.size(), 1u);
    // rfind with position 0 tests for a prefix. The path in between depends on the installation,
    // so only the start and the page's name are checked.
    EXPECT_EQ(pushes[0].rfind(L"CmdProgramExecution::CmdExecuteHelp s:", 0), 0u);
    EXPECT_NE(pushes[0].find(L"::/Mobile_AP.htm"), std::wstring::npos);
}

// The header, labels and controls at their places, in both directions.
class Hub8HotspotPagePixels : public Hub8HotspotPage, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        // The base SetUp applies the direction before it creates the windows, so the parameter has
        // to be stored first.
        rightToLeft_ = GetParam();
        Hub8HotspotPage::SetUp();
    }
};

TEST_P(Hub8HotspotPagePixels, SectionAtItsPixels) {
    const bool rtl = GetParam() == 1;
    Show();
    ::SetForegroundWindow(host_->GetSafeHwnd());
    ::RedrawWindow(page_->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const COLORREF separator = RGB(0xD9, 0xD9, 0xD9);
    // Captures again until the separator's pixel has its colour, which shows that the header is
    // painted. Its position needs no mirroring because the line runs across the page.
    const ClientPixels shot = CaptureShownOwnWindowWhen(page_->GetSafeHwnd(), [&](const ClientPixels& p) {
        return p.At(240, 50) == separator;
    });
    ASSERT_GT(shot.width, 0);
    SavePixelsPng(shot, rtl ? L"hub8-hotspot-page-mirrored" : L"hub8-hotspot-page");
    const int w = shot.width;
    // Turns a left-to-right position into the one expected on the screen. With a width of 500, a
    // control at 71 that is 50 wide is expected at 500 - 121 = 379 when mirrored.
    auto x = [&](int at, int width) { return rtl ? w - (at + width) : at; };
    // Where a control sits on the screen, from the page's left edge.
    RECT pageRect;
    ::GetWindowRect(page_->GetSafeHwnd(), &pageRect);
    // Uses differences of screen positions on purpose: client coordinates of a mirrored window
    // count from the right and would hide a wrong side.
    auto placed = [&](HWND control) {
        RECT r;
        ::GetWindowRect(control, &r);
        return RECT{r.left - pageRect.left, r.top - pageRect.top, r.right - pageRect.left, r.bottom - pageRect.top};
    };

    EXPECT_EQ(shot.At(240, 50), separator);
    auto blue = [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 60; };
    EXPECT_GT(shot.Count(RECT{x(15, 38), 13, x(15, 38) + 38, 43}, blue), 20) << "icon";
    // The same area on the opposite side, w - 15 - 38, must hold no blue, so an icon drawn on the
    // wrong side or on both fails.
    EXPECT_EQ(shot.Count(RECT{x(w - 53, 38), 13, x(w - 53, 38) + 38, 43}, blue), 0);

    // d from the switch (d + 30); the edits and the box from it and e.
    const RECT sw = placed(SwitchWindow());
    // The height of the text above the switch varies, so its lower edge d is worked back from the
    // switch and not fixed. With the switch at 100, d is 70 and the name edit is expected at 152.
    const int d = sw.top - 30;
    EXPECT_GT(d, 58);
    EXPECT_EQ(sw.left, x(71, 50));
    EXPECT_EQ(sw.right - sw.left, 50);
    const RECT name = placed(page_->NameEdit()), key = placed(page_->KeyEdit());
    const RECT box = placed(page_->ShowKeyBox()->GetSafeHwnd());
    EXPECT_EQ(name.top, d + 82);
    EXPECT_EQ(name.left, x(155, 250));
    EXPECT_EQ(name.right - name.left, 250);
    EXPECT_EQ(key.left, x(155, 250));
    // The second base line, found the same way from the key edit. It lies below hints of varying
    // height, so only its least distance from d is checked.
    const int e = key.top - 5;
    EXPECT_GT(e, d + 133 + 20) << "below both key hints";
    EXPECT_EQ(box.top, e + 39);
    EXPECT_EQ(box.left, x(155, 19));
    EXPECT_EQ(box.right - box.left, 19);

    // Ink of the labels on their side: the name label from x 41 at d + 84,
    // the show-characters label from x 179 at e + 37.
    auto ink = [](COLORREF c) { return GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80; };
    EXPECT_GT(shot.Count(RECT{x(41, 100), d + 84, x(41, 100) + 100, d + 100}, ink), 10) << "name label";
    // The strip just outside the label, x 1 to 40 before mirroring, must be empty. Together with
    // the check above this pins the side on which the label starts.
    EXPECT_EQ(shot.Count(RECT{x(1, 39), d + 84, x(1, 39) + 39, d + 100}, ink), 0);
    EXPECT_GT(shot.Count(RECT{x(179, 80), e + 37, x(179, 80) + 80, e + 53}, ink), 10) << "show characters";
    // The key hint at (156, d + 133), grey second hint below it.
    EXPECT_GT(shot.Count(RECT{x(156, 100), d + 133, x(156, 100) + 100, d + 149}, ink), 10) << "key hint";
    // Grey means three equal channels of middle brightness, which leaves out black text, the white
    // ground and the lighter separator.
    auto grey = [](COLORREF c) {
        return GetRValue(c) > 0x50 && GetRValue(c) < 0xB0 && GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
    };
    EXPECT_GT(shot.Count(RECT{x(156, 100), e - 14, x(156, 100) + 100, e}, grey), 5) << "second hint";
}

// 0 is left to right and 1 right to left, the same values that SetRightToLeftLayout takes.
INSTANTIATE_TEST_SUITE_P(BothDirections, Hub8HotspotPagePixels, ::testing::Values(0, 1));

}  // namespace
