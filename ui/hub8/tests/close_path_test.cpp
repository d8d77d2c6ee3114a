// The settings window asked to close while a modal popup runs, in this
// process, the public API bound to the fake command module. The engine's
// close request and the end of the session come from a thread of their own,
// as another process's sent messages do: the window's thread handles them
// where it next looks for messages, inside the popup's loop. The page's
// handler frames are counted, and so are GDI+'s objects where the module
// stops GDI+.
#include "Popups.h"
#include "SettingsHub2Dlg.h"
#include "hub_module.h"
#include "resource.h"

#include <ovelapi/ovelapi.h>
#include <testsupport/fakecmd.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include "display_test_support.h"
#include "gdiplus_count.h"
#include "test_module.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using namespace testsupport;
using display_test::Lines;

namespace {

// Owner of modal popups that name no parent: the main window, as in the
// module.
CWinApp g_app(nullptr);

constexpr wchar_t kTitle[] = L"Settings";
constexpr int kBootMenu = 105;
constexpr int kRapidStartSwitch = 157;
constexpr int kRapidStartDefault = 161;
constexpr DWORD kLimitMs = 30000;

// GDI+'s live objects when the window opened, and where the module would
// stop GDI+ (-1 before): none of the window's, its popups' included, may be
// left there.
long g_liveAtOpen = 0;
long g_liveAtStop = -1;
void RecordStop() {
    g_liveAtStop = hub8test::LiveGdiplusObjects();
    EXPECT_EQ(g_liveAtStop, g_liveAtOpen) << "GDI+ objects left when GDI+ stops";
}

// A descendant with this control id; with a caption when asked (menu
// entries and tabs).
HWND Descendant(HWND top, int id, bool captioned = false) {
    struct Search {
        int id;
        bool captioned;
        HWND found;
    } search = {id, captioned, nullptr};
    ::EnumChildWindows(
        top,
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            if (::GetDlgCtrlID(hwnd) != s->id || (s->captioned && ::GetWindowTextLengthW(hwnd) == 0)) return TRUE;
            s->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The visible warning popups of this thread, innermost last.
std::vector<CPopup_ConfirmDlg*> WarningPopups() {
    std::vector<CPopup_ConfirmDlg*> found;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* popup = dynamic_cast<CPopup_ConfirmDlg*>(CWnd::FromHandlePermanent(hwnd));
            if (popup && ::IsWindowVisible(hwnd))
                reinterpret_cast<std::vector<CPopup_ConfirmDlg*>*>(lParam)->push_back(popup);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The selected menu entry's dark blue face.
bool SelectedFace(COLORREF c) { return GetBValue(c) > 0x90 && GetRValue(c) < 0x60; }
bool Blue(COLORREF c) { return GetBValue(c) > GetRValue(c) + 0x40; }
// The switch's knob when off: a neutral grey.
bool KnobGrey(COLORREF c) {
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    return r <= 0x9A && std::abs(r - g) < 0x18 && std::abs(r - b) < 0x18;
}

// Steps run one per thread-timer tick in whatever message loop runs then,
// also one that an earlier step started; a step that returns false is
// tried again on the next tick. After the limit any warning popup is
// cancelled, so that a fault ends the test rather than hanging it.
class TimerSteps {
public:
    using Step = std::function<bool()>;
    explicit TimerSteps(std::vector<Step> steps) : steps_(std::move(steps)), start_(::GetTickCount()) {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 15, &TimerSteps::Tick);
    }
    ~TimerSteps() {
        ::KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    TimerSteps(const TimerSteps&) = delete;
    TimerSteps& operator=(const TimerSteps&) = delete;
    [[nodiscard]] size_t Done() const noexcept { return next_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TimerSteps* self = current_;
        if (!self) return;
        if (::GetTickCount() - self->start_ > 2 * kLimitMs)
            for (CPopup_ConfirmDlg* popup : WarningPopups()) popup->EndDialog(IDABORT);
        if (self->next_ >= self->steps_.size()) return;
        const size_t index = self->next_++;
        if (!self->steps_[index]() && self->next_ == index + 1) self->next_ = index;
    }
    static inline TimerSteps* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    DWORD start_;
    UINT_PTR timer_ = 0;
};

// The message handlers of one window that are running: its window procedure
// wrapped, and how many ran when the window was destroyed (-1 not yet).
class HandlerFrames {
public:
    explicit HandlerFrames(HWND hwnd) {
        depth_ = 0;
        depthAtDestroy_ = -1;
        original_ = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HandlerFrames::Proc)));
    }
    [[nodiscard]] static int AtDestroy() noexcept { return depthAtDestroy_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCDESTROY) {
            depthAtDestroy_ = depth_;
            EXPECT_EQ(depth_, 0) << "destroyed inside its own handler";
        }
        ++depth_;
        const LRESULT result = ::CallWindowProcW(original_, hwnd, message, wParam, lParam);
        --depth_;
        return result;
    }
    static inline WNDPROC original_ = nullptr;
    static inline int depth_ = 0;
    static inline int depthAtDestroy_ = -1;
};

// Messages sent as another process sends them: from a thread of its own,
// which waits until the window's thread has handled each.
class Sender {
public:
    Sender() = default;
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    // Whatever runs the window's messages meanwhile handles the sends.
    ~Sender() { Finish(); }
    void Start(std::function<void()> sends) {
        thread_ = std::thread([this, sends = std::move(sends)] {
            sends();
            done_ = true;
        });
    }
    // Pumps this thread's messages until the sends have returned.
    bool Finish() {
        if (!thread_.joinable()) return true;
        const bool returned = PumpUntil([this] { return done_.load(); }, kLimitMs);
        if (returned) thread_.join();
        return returned;
    }

private:
    std::thread thread_;
    std::atomic<bool> done_{false};
};

// CmdSettingsHub::CloseDialog's close request: the window found by its
// title and sent WM_DESTROY with wParam -1. `goneOnReturn`: whether the
// window was gone when the send returned.
void SendCloseRequest(Sender& sender, bool* goneOnReturn = nullptr) {
    sender.Start([goneOnReturn] {
        HWND window = ::FindWindowW(nullptr, kTitle);
        if (window) ::SendMessageW(window, WM_DESTROY, static_cast<WPARAM>(-1), 0);
        if (goneOnReturn) *goneOnReturn = window && !::IsWindow(window);
    });
}

// The end of a log-on as the system sends it: the query, then the end.
struct SessionEnd {
    LRESULT answer = 0;
    Lines pushedBeforeAnswer;
    bool ended = false;
};
void EndSession(Sender& sender, HWND window, size_t mark, SessionEnd& out) {
    sender.Start([window, mark, &out] {
        out.answer = ::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        out.pushedBeforeAnswer = display_test::PushesSince(mark);
        ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        out.ended = true;
    });
}

const Lines kEcoTimerHandedBack = {L"CmdEcoMode::GetEcoModeRunningTimer5Sec",
                                   L"CmdEcoMode::CallEcomodeKeepGoing_5secs v:0",
                                   L"CmdEcoMode::CallEcomodeKeepGoing_1min v:1"};

class Hub8ClosePath : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static display_test::GdiplusSession gdiplus;
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-close");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    void SetUp() override {
        FakeCmdDefine(L"CmdSetProgramPermissionLevel");
        FakeCmdDefine(L"CmdGetProgramPermissionLevel", {FakeResult::Value(1)});
        // The Boot category alone, on its rapid start page: its "Default"
        // asks whether to restart.
        FakeCmdDefine(L"CmdSupportIRSTMenu::GetMenuExistStatus", {FakeResult::Value(1)});
        FakeCmdDefine(L"CmdFFSR::GetStatus", {FakeResult::Value(0)});
        FakeCmdDefine(L"CmdFFSR::OnEnable");
        FakeCmdDefine(L"CmdSystemEventHander::SystemReboot");
        // The eco mode's 5-second timer runs: the close hands it back.
        FakeCmdDefine(L"CmdEcoMode::GetEcoModeRunningTimer5Sec", {FakeResult::Value(1)});
        FakeCmdDefine(L"CmdEcoMode::CallEcomodeKeepGoing_5secs");
        FakeCmdDefine(L"CmdEcoMode::CallEcomodeKeepGoing_1min");
        SetTestGdiplusStop(&RecordStop);
    }
    void TearDown() override {
        EndMainWindow();
        g_app.m_pMainWnd = nullptr;
        SetTestGdiplusStop(nullptr);
        display_test::Pump();
    }

    // As the module opens it; drawn on its rapid start page.
    void Open() {
        g_liveAtOpen = hub8test::LiveGdiplusObjects();
        g_liveAtStop = -1;
        auto* dialog = new SettingsHub2Dlg;
        SetTestSettingsDlg(dialog);
        ASSERT_TRUE(dialog->Create(IDD_SETTINGSHUB2, nullptr));
        main_ = dialog->GetSafeHwnd();
        dialog->SetWindowText(kTitle);
        g_app.m_pMainWnd = dialog;
        ::MoveWindow(main_, 40, 20, 768, 700, TRUE);
        ::ShowWindow(main_, SW_SHOW);
        ASSERT_EQ(::FindWindowW(nullptr, kTitle), main_);
        HWND sw = nullptr;
        ASSERT_TRUE(PumpUntil(
            [&] {
                sw = Descendant(main_, kRapidStartSwitch);
                defaultButton_ = Descendant(main_, kRapidStartDefault);
                return sw && defaultButton_ && ::IsWindowVisible(sw);
            },
            kLimitMs));
        // The Boot category's menu entry selected, the switch off: its knob
        // grey at the left, no blue at the right.
        auto selected = [](const ClientPixels& s) { return SelectedFace(s.At(s.width - 8, s.height / 2)); };
        const ClientPixels menu = CaptureShownOwnWindowWhen(Descendant(main_, kBootMenu, true), selected);
        EXPECT_TRUE(selected(menu)) << "the selected menu entry";
        auto off = [](const ClientPixels& s) { return KnobGrey(s.At(13, 13)) && !Blue(s.At(s.width - 13, 13)); };
        const ClientPixels knob = CaptureShownOwnWindowWhen(sw, off);
        EXPECT_TRUE(off(knob)) << "the switch off";
    }
    // The rapid start page's "Default": a press and a release sent, so the
    // page's handler, and the popup's loop in it, run inside this call.
    void PressDefault() const {
        RECT r;
        ::GetClientRect(defaultButton_, &r);
        const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        ::SendMessageW(defaultButton_, WM_MOUSEMOVE, 0, at);
        ::SendMessageW(defaultButton_, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(defaultButton_, WM_LBUTTONUP, 0, at);
    }

    HWND main_ = nullptr;
    HWND defaultButton_ = nullptr;
};

// The engine's close request and the end of the session, each while the
// rapid start page's question runs: the popup ends as cancelled, the page's
// handler returns, and only then does the window go, its pages deleted
// outside their handlers and GDI+ stopped with none of the popup's pictures
// left. The engine is let go at once: by the time the session's query is
// answered the eco timer is handed back. The window opens again and draws.
TEST_F(Hub8ClosePath, ACloseUnderAPopupEndsThePopupThenTheWindow) {
    struct Case {
        const char* what;
        bool session;
    };
    for (const Case& c : {Case{"the engine's close request", false}, Case{"the end of the session", true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Open());
        HandlerFrames frames(::GetParent(defaultButton_));
        const size_t mark = display_test::Mark();
        HWND popupWindow = nullptr;
        SessionEnd session;
        Sender sender;
        {
            TimerSteps steps({[&] {
                std::vector<CPopup_ConfirmDlg*> popups = WarningPopups();
                if (popups.size() != 1) return false;
                popupWindow = popups[0]->GetSafeHwnd();
                // Drawn: the footer picture and the buttons' pictures exist.
                const ClientPixels shot = CaptureOwnClient(popupWindow);
                EXPECT_EQ(shot.At(10, shot.height - 30), RGB(0xF7, 0xF7, 0xF7)) << "footer picture";
                if (c.session)
                    EndSession(sender, main_, mark, session);
                else
                    SendCloseRequest(sender);
                return true;
            }});
            PressDefault();
            EXPECT_EQ(steps.Done(), 1u);
        }
        EXPECT_FALSE(::IsWindow(popupWindow)) << "the popup ended";
        EXPECT_TRUE(::IsWindow(main_)) << "the window waits for the page's handler to return";
        EXPECT_EQ(HandlerFrames::AtDestroy(), -1) << "the page is still there";
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(main_); }, kLimitMs)) << "the window closes";
        EXPECT_TRUE(sender.Finish());
        EXPECT_EQ(CurrentSettingsDlg(), nullptr);
        EXPECT_NE(HandlerFrames::AtDestroy(), -1) << "the page went with the window";
        EXPECT_NE(g_liveAtStop, -1) << "GDI+ stopped";

        Lines pushed = {L"CmdFFSR::OnEnable"};
        pushed.insert(pushed.end(), kEcoTimerHandedBack.begin(), kEcoTimerHandedBack.end());
        EXPECT_EQ(display_test::PushesSince(mark), pushed) << "cancelled: no restart";
        if (c.session) {
            EXPECT_EQ(session.answer, TRUE);
            EXPECT_EQ(session.pushedBeforeAnswer, pushed) << "the engine let go before the answer";
            EXPECT_TRUE(session.ended);
        }
    }
    // Opened again; with no popup the close request closes it before its
    // send returns.
    ASSERT_NO_FATAL_FAILURE(Open());
    SaveScreenshot(main_, L"hub8-reopened-after-close-under-popup");
    Sender sender;
    bool gone = false;
    SendCloseRequest(sender, &gone);
    EXPECT_TRUE(sender.Finish());
    EXPECT_TRUE(gone);
    EXPECT_NE(g_liveAtStop, -1);
}

// A popup opened from inside another: one close request ends both, a
// popup asked for while the window waits is not shown (Cancel at once),
// and the window goes once the outer popup's caller has returned.
TEST_F(Hub8ClosePath, NestedPopupsAllEndAndNoNewOneShowsWhileTheCloseWaits) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const size_t mark = display_test::Mark();
    int inner = 0, later = 0;
    bool laterShown = false;
    Sender sender;
    int outer = 0;
    {
        TimerSteps steps({[&] {
                              if (WarningPopups().size() != 1) return false;
                              inner = ShowWarningPopup(L"Inner", 2);
                              later = ShowWarningPopup(L"Later", 1);
                              return true;
                          },
                          [&] {
                              if (WarningPopups().size() != 2) return false;
                              SendCloseRequest(sender);
                              return true;
                          },
                          [&] {
                              // Comes about only when "Later" runs a loop.
                              for (CPopup_ConfirmDlg* popup : WarningPopups())
                                  if (popup->m_strMessage == L"Later") {
                                      laterShown = true;
                                      popup->EndDialog(IDABORT);
                                      return true;
                                  }
                              return false;
                          }});
        outer = ShowWarningPopup(L"Outer", 2);
        EXPECT_EQ(steps.Done(), 2u);
    }
    EXPECT_EQ(outer, IDCANCEL);
    EXPECT_EQ(inner, IDCANCEL);
    EXPECT_EQ(later, IDCANCEL);
    EXPECT_FALSE(laterShown);
    EXPECT_TRUE(::IsWindow(main_)) << "the window waits for the outer popup's caller";
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(main_); }, kLimitMs));
    EXPECT_TRUE(sender.Finish());
    EXPECT_EQ(display_test::PushesSince(mark), kEcoTimerHandedBack) << "the engine let go";
    EXPECT_NE(g_liveAtStop, -1);
}

}  // namespace
