// The settings window asked to close while a modal popup or a page's
// message box runs, in this process, the public API bound to the fake
// command module. The engine's close request and the end of the session
// come from a thread of their own, as another process's sent messages do:
// the window's thread handles them where it next looks for messages, inside
// the popup's or the box's loop. The page's handler frames are counted, and
// so are GDI+'s objects where the module stops GDI+.
#include "Popups.h"
#include "SettingsHub2Dlg.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "pages/ContentsChild_NET_Wired.h"
#include "pages/Popup_WiredDlg.h"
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

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace testsupport;
using display_test::Lines;

namespace {

// Owner of modal popups that name no parent: the main window, as in the
// module.
CWinApp g_app(nullptr);

constexpr wchar_t kTitle[] = L"Settings";
constexpr int kGeneralMenu = 104;
constexpr int kBootMenu = 105;
constexpr int kNetworkMenu = 107;
constexpr int kRapidStartSwitch = 157;
constexpr int kRapidStartDefault = 161;
constexpr int kSilentSwitch = 170;
constexpr UINT kSilentModeChanged = 0x473;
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

// The visible popups of this class on this thread, innermost last.
template <typename Popup>
std::vector<Popup*> ShownPopups() {
    std::vector<Popup*> found;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* popup = dynamic_cast<Popup*>(CWnd::FromHandlePermanent(hwnd));
            if (popup && ::IsWindowVisible(hwnd)) reinterpret_cast<std::vector<Popup*>*>(lParam)->push_back(popup);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}
std::vector<CPopup_ConfirmDlg*> WarningPopups() { return ShownPopups<CPopup_ConfirmDlg>(); }

// The visible message box of this thread: a dialog that is no window of the
// class library's; null when none is up.
HWND ShownMessageBox() {
    return display_test::FindThreadWindow([](HWND hwnd) {
        wchar_t name[8] = {};
        ::GetClassNameW(hwnd, name, 8);
        return std::wcscmp(name, L"#32770") == 0 && !CWnd::FromHandlePermanent(hwnd);
    });
}
std::wstring MessageBoxText(HWND box) { return WindowText(::GetDlgItem(box, 0xFFFF)); }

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
// tried again on the next tick. After the limit any popup or message box is
// ended, so that a fault ends the test rather than hanging it.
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
    // Whether the limit ended what was open.
    [[nodiscard]] bool Expired() const noexcept { return expired_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TimerSteps* self = current_;
        if (!self) return;
        if (::GetTickCount() - self->start_ > 2 * kLimitMs) {
            self->expired_ = true;
            if (HWND box = ShownMessageBox()) ::EndDialog(box, IDABORT);
            for (CPopup_ConfirmDlg* popup : WarningPopups()) popup->EndDialog(IDABORT);
            for (CPopup_WiredDlg* popup : ShownPopups<CPopup_WiredDlg>()) popup->EndDialog(IDABORT);
        }
        if (self->next_ >= self->steps_.size()) return;
        const size_t index = self->next_++;
        if (!self->steps_[index]() && self->next_ == index + 1) self->next_ = index;
    }
    static inline TimerSteps* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    DWORD start_;
    UINT_PTR timer_ = 0;
    bool expired_ = false;
};

// The message handlers of one window that are running: its window procedure
// wrapped, and how many ran when the window was destroyed (-1 not yet).
// With `only`, the handlers of that message alone.
class HandlerFrames {
public:
    explicit HandlerFrames(HWND hwnd, UINT only = 0) {
        depth_ = 0;
        depthAtDestroy_ = -1;
        only_ = only;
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
        const bool counted = only_ == 0 || message == only_;
        if (counted) ++depth_;
        const LRESULT result = ::CallWindowProcW(original_, hwnd, message, wParam, lParam);
        if (counted) --depth_;
        return result;
    }
    static inline WNDPROC original_ = nullptr;
    static inline UINT only_ = 0;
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

// What a page runs when the close comes.
enum class Under {
    kRestartQuestion,  // the rapid start page's warning popup
    kSilentModeBox,    // the silent mode page's message box
    kWiredFieldBox,    // the wired page's profile popup and its message box
};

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
        // The rapid start page's "Default" asks whether to restart.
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

    // As the module opens it, on the page that `under` needs: the one
    // category the menus give. Drawn: the menu entry selected, a switch off.
    void Open(Under under = Under::kRestartQuestion) {
        const auto shown = [under](Under on) { return FakeResult::Value(under == on ? 1 : 0); };
        FakeCmdDefine(L"CmdSupportIRSTMenu::GetMenuExistStatus", {shown(Under::kRestartQuestion)});
        FakeCmdDefine(L"CmdSupportSilentMenu::GetMenuExistStatus", {shown(Under::kSilentModeBox)});
        FakeCmdDefine(L"CmdSupportWiredMenu::GetMenuExistStatus", {shown(Under::kWiredFieldBox)});
        // Silent mode there and off; the wired connection static, no profile.
        FakeCmdDefine(L"CmdSilentMode::GetInformation",
                      {FakeResult::Value(0), FakeResult::Value(0), FakeResult::Value(0)});
        FakeCmdDefine(L"CmdWiredNetwork::GetInformaion", {FakeResult::Value(1), FakeResult::Value(1)});
        FakeCmdDefine(L"CmdWiredNetwork::GetProfileList", {FakeResult::Text(L"")});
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
        const int entry = under == Under::kRestartQuestion ? kBootMenu
                          : under == Under::kSilentModeBox ? kGeneralMenu
                                                           : kNetworkMenu;
        const int switchId = under == Under::kRestartQuestion ? kRapidStartSwitch : kSilentSwitch;
        HWND sw = nullptr;
        ASSERT_TRUE(PumpUntil(
            [&] {
                sw = Descendant(main_, switchId);
                defaultButton_ = Descendant(main_, kRapidStartDefault);
                m_addButton = Descendant(main_, CViewContentsChild_NET_Wired::kAdd);
                if (under == Under::kWiredFieldBox) return m_addButton && ::IsWindowVisible(m_addButton);
                return sw && ::IsWindowVisible(sw) && (under != Under::kRestartQuestion || defaultButton_);
            },
            kLimitMs));
        auto selected = [](const ClientPixels& s) { return SelectedFace(s.At(s.width - 8, s.height / 2)); };
        const ClientPixels menu = CaptureShownOwnWindowWhen(Descendant(main_, entry, true), selected);
        EXPECT_TRUE(selected(menu)) << "the selected menu entry";
        if (under == Under::kWiredFieldBox) return;
        // The switch off: its knob grey at the left, no blue at the right.
        auto off = [](const ClientPixels& s) { return KnobGrey(s.At(13, 13)) && !Blue(s.At(s.width - 13, 13)); };
        const ClientPixels knob = CaptureShownOwnWindowWhen(sw, off);
        EXPECT_TRUE(off(knob)) << "the switch off";
    }
    // A press and a release sent, so the page's handler, and the popup's
    // loop in it, run inside this call.
    static void Press(HWND button) {
        RECT r;
        ::GetClientRect(button, &r);
        const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        ::SendMessageW(button, WM_MOUSEMOVE, 0, at);
        ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(button, WM_LBUTTONUP, 0, at);
    }
    // The rapid start page's "Default".
    void PressDefault() const { Press(defaultButton_); }

    // How a page comes to run what the close is to end: the window whose
    // handler runs it (its handlers of one message, or of all), the call
    // that runs that handler, the steps until all is up (each popup and box
    // kept in m_openPopups), and the page's pushes before the close and
    // once what was open has returned.
    struct Scene {
        HWND handler;
        UINT handlerMessage;
        std::function<void()> run;
        std::vector<TimerSteps::Step> steps;
        Lines pushes;
        Lines pushesAfter;
    };
    Scene SceneUnder(Under under) {
        m_openPopups.clear();
        switch (under) {
            case Under::kRestartQuestion:
                return {::GetParent(defaultButton_), 0, [this] { PressDefault(); },
                        {[this] {
                            std::vector<CPopup_ConfirmDlg*> popups = WarningPopups();
                            if (popups.size() != 1) return false;
                            return KeepDrawnPopup(popups[0]->GetSafeHwnd());
                        }},
                        {L"CmdFFSR::OnEnable"},
                        {}};
            case Under::kSilentModeBox:
                // The engine reports a change; silent mode is no longer
                // there, which the page says in a box, inside the window's
                // own handler of the report.
                return {main_, kSilentModeChanged,
                        [this] {
                            FakeCmdDefine(L"CmdSilentMode::GetInformation",
                                          {FakeResult::Value(2), FakeResult::Value(2), FakeResult::Value(2)});
                            ::SendMessageW(main_, kSilentModeChanged, 0, 0);
                        },
                        {[this] { return KeepMessageBox(L"Silent Mode not support."); }},
                        {L"CmdSilentMode::GetInformation", L"CmdSilentMode::GetInformation"},
                        {L"CmdSilentMode::GetInformation"}};
            case Under::kWiredFieldBox:
                // OK with no name check in the engine: the box says the
                // name is wrong. It carries the window's title: the engine
                // finds it first.
                return {::GetParent(m_addButton), 0, [this] { Press(m_addButton); },
                        {[this] {
                             std::vector<CPopup_WiredDlg*> popups = ShownPopups<CPopup_WiredDlg>();
                             if (popups.size() != 1 || !KeepDrawnPopup(popups[0]->GetSafeHwnd())) return false;
                             return ClickAt(popups[0]->Button(CPopup_WiredDlg::kOkButton)->GetSafeHwnd(), 20, 10);
                         },
                         [this] {
                             return KeepMessageBox(LoadLanguageString(L"S_WIRED_INPUT_POPUP_DESC21").GetString());
                         }},
                        {},
                        {}};
        }
        return {};
    }
    // Drawn: the footer picture and the buttons' pictures exist.
    bool KeepDrawnPopup(HWND popup) {
        const ClientPixels shot = CaptureOwnClient(popup);
        EXPECT_EQ(shot.At(10, shot.height - 30), RGB(0xF7, 0xF7, 0xF7)) << "footer picture";
        m_openPopups.push_back(popup);
        return true;
    }
    bool KeepMessageBox(const std::wstring& text) {
        HWND box = ShownMessageBox();
        if (!box) return false;
        EXPECT_EQ(MessageBoxText(box), text);
        m_openPopups.push_back(box);
        return true;
    }

    HWND main_ = nullptr;
    HWND defaultButton_ = nullptr;
    HWND m_addButton = nullptr;
    std::vector<HWND> m_openPopups;
};

// The engine's close request and the end of the session, each while a page
// runs a popup or a message box: the rapid start page's question, the
// silent mode page's box (raised inside the window's own handler of the
// engine's change message) and the name check's box over the wired page's
// profile popup. What is open ends (the question as cancelled, a box as its
// Esc would), the page's handler returns, and only then does the window
// go, its pages deleted outside their handlers and GDI+ stopped with none
// of the popups' pictures left. The engine is let go at once: by the time
// the session's query is answered the eco timer is handed back. The window
// opens again and draws.
TEST_F(Hub8ClosePath, ACloseUnderAPopupEndsThePopupThenTheWindow) {
    struct Case {
        const char* what;
        Under under;
        bool session;
    };
    const Case cases[] = {
        {"the engine's close request under the restart question", Under::kRestartQuestion, false},
        {"the end of the session under the restart question", Under::kRestartQuestion, true},
        {"the engine's close request under the silent mode's box", Under::kSilentModeBox, false},
        {"the end of the session under the silent mode's box", Under::kSilentModeBox, true},
        {"the engine's close request under the profile popup's box", Under::kWiredFieldBox, false},
        {"the end of the session under the profile popup's box", Under::kWiredFieldBox, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Open(c.under));
        Scene scene = SceneUnder(c.under);
        HandlerFrames frames(scene.handler, scene.handlerMessage);
        const size_t mark = display_test::Mark();
        SessionEnd session;
        Sender sender;
        {
            std::vector<TimerSteps::Step> steps = scene.steps;
            steps.push_back([&] {
                if (c.session)
                    EndSession(sender, main_, mark, session);
                else
                    SendCloseRequest(sender);
                return true;
            });
            const size_t count = steps.size();
            TimerSteps timer(std::move(steps));
            scene.run();
            EXPECT_EQ(timer.Done(), count);
            EXPECT_FALSE(timer.Expired()) << "ended by the test's limit, not by the close";
        }
        ASSERT_FALSE(m_openPopups.empty());
        for (HWND popup : m_openPopups) EXPECT_FALSE(::IsWindow(popup)) << "the popup or box ended";
        EXPECT_TRUE(::IsWindow(main_)) << "the window waits for the page's handler to return";
        EXPECT_EQ(HandlerFrames::AtDestroy(), -1) << "the page is still there";
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(main_); }, kLimitMs)) << "the window closes";
        EXPECT_TRUE(sender.Finish());
        EXPECT_EQ(CurrentSettingsDlg(), nullptr);
        EXPECT_NE(HandlerFrames::AtDestroy(), -1) << "the page went with the window";
        EXPECT_NE(g_liveAtStop, -1) << "GDI+ stopped";

        Lines letGo = scene.pushes;
        letGo.insert(letGo.end(), kEcoTimerHandedBack.begin(), kEcoTimerHandedBack.end());
        Lines pushed = letGo;
        pushed.insert(pushed.end(), scene.pushesAfter.begin(), scene.pushesAfter.end());
        EXPECT_EQ(display_test::PushesSince(mark), pushed) << "cancelled: nothing done";
        if (c.session) {
            EXPECT_EQ(session.answer, TRUE);
            // Read once the answer is back, while the window's thread runs on:
            // the page's own pushes after its box may already be there.
            const Lines& before = session.pushedBeforeAnswer;
            const size_t seen = std::min(before.size(), pushed.size());
            EXPECT_GE(before.size(), letGo.size()) << "the engine let go before the answer";
            EXPECT_EQ(Lines(before.begin(), before.begin() + seen), Lines(pushed.begin(), pushed.begin() + seen))
                << "the engine let go before the answer";
            EXPECT_TRUE(session.ended);
        }
    }
    // Opened again; with no popup the close request closes it before its
    // send returns.
    ASSERT_NO_FATAL_FAILURE(Open());
    SavePixelsPng(CaptureShownOwnWindow(main_), L"hub8-reopened-after-close-under-popup");
    Sender sender;
    bool gone = false;
    SendCloseRequest(sender, &gone);
    EXPECT_TRUE(sender.Finish());
    EXPECT_TRUE(gone);
    EXPECT_NE(g_liveAtStop, -1);
}

// A popup opened from inside another: one close request ends both, a
// popup asked for while the window waits is not shown (Cancel at once), nor
// is a message box (answered as its Esc would), and the window goes once
// the outer popup's caller has returned.
TEST_F(Hub8ClosePath, NestedPopupsAllEndAndNoNewOneShowsWhileTheCloseWaits) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const size_t mark = display_test::Mark();
    int inner = 0, later = 0, laterOk = 0, laterOkCancel = 0;
    bool laterShown = false;
    Sender sender;
    int outer = 0;
    {
        TimerSteps steps({[&] {
                              if (WarningPopups().size() != 1) return false;
                              inner = ShowWarningPopup(L"Inner", 2);
                              later = ShowWarningPopup(L"Later", 1);
                              laterOk = ModalPopupScope::RunMessageBox(main_, L"Later", L"", MB_OK);
                              laterOkCancel = ModalPopupScope::RunMessageBox(main_, L"Later", L"", MB_OKCANCEL);
                              return true;
                          },
                          [&] {
                              if (WarningPopups().size() != 2) return false;
                              SendCloseRequest(sender);
                              return true;
                          },
                          [&] {
                              // Comes about only when a "Later" runs a loop.
                              if (HWND box = ShownMessageBox()) {
                                  laterShown = true;
                                  ::EndDialog(box, IDABORT);
                                  return true;
                              }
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
    EXPECT_EQ(laterOk, IDOK);
    EXPECT_EQ(laterOkCancel, IDCANCEL);
    EXPECT_FALSE(laterShown);
    EXPECT_TRUE(::IsWindow(main_)) << "the window waits for the outer popup's caller";
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(main_); }, kLimitMs));
    EXPECT_TRUE(sender.Finish());
    EXPECT_EQ(display_test::PushesSince(mark), kEcoTimerHandedBack) << "the engine let go";
    EXPECT_NE(g_liveAtStop, -1);
}

}  // namespace
