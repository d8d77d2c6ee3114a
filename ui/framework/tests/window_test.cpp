/*
 * Checks how window objects and window handles work together: routing through message maps,
 * permanent and temporary objects, subclassing, filtering before dispatch, and handing work to
 * another thread. Many tests create a popup, provoke messages and compare the log that the base
 * and derived window classes share, so both the handler chosen and the order count. Sent messages
 * are handled before the call returns, while posted messages, timers and handed-off work wait
 * until the test pumps the queue.
 */
#include <ovelmfc/ovelmfc.h>

#include <testsupport/process.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test_resource.h"

namespace {

// The base class maps A and B, the derived class maps B again, and neither maps kUnmapped, so one
// test can tell inherited, overriding and default handling apart.
constexpr UINT kPrivateA = WM_APP + 1;
constexpr UINT kPrivateB = WM_APP + 2;
constexpr UINT kUnmapped = WM_APP + 3;

class BaseWnd : public CWnd {
public:
    std::vector<std::string> log;

protected:
    afx_msg void OnTimer(UINT_PTR id) {
        // Stops the timer at its first tick; with a period of 1 ms the log would otherwise keep
        // growing.
        KillTimer(id);
        log.push_back("base timer");
    }
    afx_msg LRESULT OnPrivate(WPARAM, LPARAM) {
        log.push_back("base private");
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
    ON_WM_TIMER()
    ON_MESSAGE(kPrivateA, &BaseWnd::OnPrivate)
    ON_MESSAGE(kPrivateB, &BaseWnd::OnPrivate)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
public:
    bool nc_destroyed = false;
    // No CTLCOLOR_ constant has this value, so it shows that OnCtlColor has not run yet.
    UINT ctl_kind = 99;
    CBrush brush{RGB(1, 2, 3)};
    std::wstring text_seen;

protected:
    afx_msg LRESULT OnPrivateB(WPARAM w, LPARAM l) {
        log.push_back("derived private");
        // The sum proves that both parameters arrive: 2 and 3 give 5.
        return static_cast<LRESULT>(w + l);
    }
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        log.push_back("create");
        // The base's result is passed on because -1 from WM_CREATE would cancel the creation.
        return CWnd::OnCreate(cs);
    }
    afx_msg void OnDestroy() {
        log.push_back("destroy");
        CWnd::OnDestroy();
    }
    afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT kind) {
        ctl_kind = kind;
        // The brush is a member because the system paints with it after this handler has returned.
        return brush;
    }
    afx_msg LRESULT OnSetText(WPARAM, LPARAM l) {
        text_seen = reinterpret_cast<const wchar_t*>(l);
        // Default passes the current message on to the window's own procedure. Without it the new
        // title would be seen here but not stored.
        return Default();
    }
    afx_msg void OnGo() { log.push_back("go"); }
    afx_msg void OnNameChange() { log.push_back("name changed"); }
    // Only sets a flag. The tests keep these objects on the stack, so this must not delete the
    // object.
    void PostNcDestroy() override { nc_destroyed = true; }
    DECLARE_MESSAGE_MAP()
};

// BaseWnd is named as the next map to search, so WM_TIMER and kPrivateA, which have no row here,
// reach its handlers.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
    ON_MESSAGE(kPrivateB, &DerivedWnd::OnPrivateB)
    ON_MESSAGE(WM_SETTEXT, &DerivedWnd::OnSetText)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(IDC_GO, &DerivedWnd::OnGo)
    ON_EN_CHANGE(IDC_NAME, &DerivedWnd::OnNameChange)
END_MESSAGE_MAP()

class DrawnButton : public CButton {
public:
    int draws = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ++draws;
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(0, 128, 255));
    }
};

// Makes itself owner-drawn before it is subclassed, so the parent's
// WM_DRAWITEM comes back to it.
class SelfDrawnStatic : public CStatic {
public:
    int draws = 0;
    DWORD style_seen = 0;
    void PreSubclassWindow() override {
        style_seen = GetStyle();
        // The static type is a number in the low style bits, not a set of flags. Adding
        // SS_OWNERDRAW gives the right type because these controls start as SS_LEFT, which is 0.
        ModifyStyle(0, SS_OWNERDRAW, SWP_FRAMECHANGED);
    }
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ++draws;
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(0, 128, 255));
    }
};

// A window of another kind: the layer knows nothing of it.
HWND MakeForeignWindow() {
    // Created with the plain API and owned by no object, so the caller destroys it.
    return ::CreateWindowExW(0, L"STATIC", L"foreign", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// The popup starts hidden; tests that need painting show it themselves.
bool MakePopup(CWnd& w) {
    return w.CreateEx(0, nullptr, L"test", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0) != FALSE;
}

}  // namespace

TEST(MessageMap, DerivedRowsComeFirstAndChainToTheBase) {
    DerivedWnd w;
    ASSERT_TRUE(MakePopup(w));
    EXPECT_EQ(w.log, (std::vector<std::string>{"create"}));  // subclassed before WM_CREATE
    EXPECT_EQ(w.SendMessage(kPrivateA), 1);                   // only the base maps it
    EXPECT_EQ(w.SendMessage(kPrivateB, 2, 3), 5);              // the derived row wins
    EXPECT_EQ(w.SendMessage(kUnmapped, 0, 0), 0);               // default processing
    EXPECT_EQ(w.log, (std::vector<std::string>{"create", "base private", "derived private"}));
    w.SetTimer(7, 1);
    // WM_TIMER comes only through the message queue, so the log is checked while pumping.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return w.log.back() == "base timer"; }, 30000));
}

TEST(MessageMap, DefaultRunsTheWindowsOwnProcessing) {
    DerivedWnd w;
    ASSERT_TRUE(MakePopup(w));
    w.SetWindowText(L"new title");
    CString title;
    w.GetWindowText(title);
    // Two separate checks: the handler saw the text, and the window stored it through Default.
    EXPECT_EQ(w.text_seen, L"new title");
    EXPECT_EQ(title, L"new title");
}

TEST(MessageMap, ControlNotificationsAndColours) {
    DerivedWnd w;
    ASSERT_TRUE(MakePopup(w));
    CButton go;
    CEdit name;
    ASSERT_TRUE(go.Create(L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 50, 20), &w, IDC_GO));
    ASSERT_TRUE(name.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 30, 100, 50), &w, IDC_NAME));
    // The click sends BN_CLICKED and the text change sends EN_CHANGE, both to the parent before
    // the call returns, so the log is complete without pumping.
    go.SendMessage(BM_CLICK);
    name.SetWindowText(L"x");
    EXPECT_EQ(w.log, (std::vector<std::string>{"create", "go", "name changed"}));
    EXPECT_EQ(w.GetDlgItem(IDC_GO), &go);

    HDC dc = ::GetDC(w);
    // The message is sent by hand so that the returned brush can be compared. The control is an
    // edit, yet CTLCOLOR_STATIC is expected: the kind follows the message, not the control's
    // class.
    LRESULT brush = w.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(name.m_hWnd));
    ::ReleaseDC(w, dc);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), static_cast<HBRUSH>(w.brush));
    EXPECT_EQ(w.ctl_kind, static_cast<UINT>(CTLCOLOR_STATIC));
}

TEST(MessageMap, OwnerDrawingIsReflectedToTheControl) {
    DerivedWnd w;
    ASSERT_TRUE(MakePopup(w));
    // Children of a hidden window are not painted. This shows the popup without taking the
    // activation from another window.
    w.ShowWindow(SW_SHOWNOACTIVATE);
    DrawnButton drawn;
    ASSERT_TRUE(drawn.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 40), &w, IDC_DRAWN));
    drawn.RedrawWindow();
    EXPECT_GT(drawn.draws, 0);
}

TEST(MessageMap, PreSubclassWindowRunsOnCreateAndOnSubclass) {
    DerivedWnd w;
    ASSERT_TRUE(MakePopup(w));
    w.ShowWindow(SW_SHOWNOACTIVATE);
    SelfDrawnStatic created;
    ASSERT_TRUE(created.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 40), &w, IDC_DRAWN));
    // WS_CHILD in the recorded style shows that PreSubclassWindow ran with a real window already
    // attached.
    EXPECT_TRUE(created.style_seen & WS_CHILD);
    EXPECT_EQ(created.GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_OWNERDRAW));
    created.RedrawWindow();
    EXPECT_GT(created.draws, 0);

    HWND plain = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 70, 10, 50, 30, w, nullptr, nullptr,
                                   nullptr);
    // The same class now takes over a window that already exists, so the change of type has to
    // happen on the way through SubclassWindow.
    SelfDrawnStatic attached;
    ASSERT_TRUE(attached.SubclassWindow(plain));
    EXPECT_EQ(attached.GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_OWNERDRAW));
    attached.RedrawWindow();
    EXPECT_GT(attached.draws, 0);
}

TEST(HandleMap, PermanentAndTemporaryObjects) {
    DerivedWnd w;
    ASSERT_TRUE(MakePopup(w));
    EXPECT_EQ(CWnd::FromHandle(w.m_hWnd), &w);
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);

    HWND foreign = MakeForeignWindow();
    CWnd* temp = CWnd::FromHandle(foreign);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, foreign);
    // A second lookup returns the same wrapper instead of making another. The permanent lookup
    // below does not fall back to it.
    EXPECT_EQ(CWnd::FromHandle(foreign), temp);
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
    ::DestroyWindow(foreign);
}

TEST(HandleMap, DestroyingDetachesAndCallsPostNcDestroy) {
    DerivedWnd w;
    ASSERT_TRUE(MakePopup(w));
    // Saved first, because m_hWnd is null after the destruction and the handle map is still to be
    // asked about the old value.
    HWND h = w.m_hWnd;
    EXPECT_TRUE(w.DestroyWindow());
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_TRUE(w.nc_destroyed);
    EXPECT_EQ(w.log.back(), "destroy");
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST(HandleMap, SubclassAndUnsubclassAWindow) {
    HWND foreign = MakeForeignWindow();
    DerivedWnd w;
    ASSERT_TRUE(w.SubclassWindow(foreign));
    // The refusal must also leave the first object attached, which the next message shows.
    EXPECT_FALSE(DerivedWnd().SubclassWindow(foreign));  // one object per window
    // The derived handler answers 1 + 1 = 2. After UnsubclassWindow the same message gives 0, as
    // the static's own procedure does not know it.
    EXPECT_EQ(::SendMessageW(foreign, kPrivateB, 1, 1), 2);
    ::SetWindowTextW(foreign, L"through the map");
    EXPECT_EQ(w.text_seen, L"through the map");
    EXPECT_EQ(w.UnsubclassWindow(), foreign);
    EXPECT_EQ(::SendMessageW(foreign, kPrivateB, 1, 1), 0);
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
    ::DestroyWindow(foreign);
}

namespace {

class KeyFilterWnd : public CWnd {
public:
    int keydowns_seen = 0, keyups_seen = 0;
    // Swallows WM_KEYDOWN and lets everything else through. The handlers below count what gets
    // past it, so a filtered key leaves no trace while a key-up is counted.
    BOOL PreTranslateMessage(MSG* msg) override { return msg->message == WM_KEYDOWN; }

protected:
    afx_msg LRESULT OnKeyDown(WPARAM, LPARAM) { return ++keydowns_seen, 0; }
    afx_msg LRESULT OnKeyUp(WPARAM, LPARAM) { return ++keyups_seen, 0; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(KeyFilterWnd, CWnd)
    ON_MESSAGE(WM_KEYDOWN, &KeyFilterWnd::OnKeyDown)
    ON_MESSAGE(WM_KEYUP, &KeyFilterWnd::OnKeyUp)
END_MESSAGE_MAP()

}  // namespace

TEST(PreTranslate, RunsInAnyMessageLoopForTheWindowAndItsParents) {
    KeyFilterWnd parent;
    ASSERT_TRUE(MakePopup(parent));
    CEdit child;
    ASSERT_TRUE(child.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, IDC_NAME));
    parent.PostMessage(WM_KEYDOWN, 'A');
    parent.PostMessage(WM_KEYUP, 'A');
    child.PostMessage(WM_KEYDOWN, 'B');  // the parent's filter sees the child's keys too
    testsupport::PumpQueued();           // a loop that knows nothing of the layer
    EXPECT_EQ(parent.keydowns_seen, 0);
    EXPECT_EQ(parent.keyups_seen, 1);
    // The edit has no counter, so its text is the evidence: a key that got through and was
    // translated would have typed a letter.
    CString text;
    child.GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(Handoff, WorkRunsOnTheWindowThread) {
    DerivedWnd w;
    ASSERT_TRUE(MakePopup(w));
    std::atomic<DWORD> ran_on{0};
    DWORD worker_id = 0;
    std::thread worker([&] {
        worker_id = ::GetCurrentThreadId();
        // The call must return without waiting for the work: this thread is joined before the
        // window's thread pumps, so waiting here would block both for good.
        EXPECT_TRUE(ovelmfc::RunOnWindowThread(w.m_hWnd, [&] { ran_on = ::GetCurrentThreadId(); }));
    });
    worker.join();
    // 0 is no valid thread id, so any other value means that the work has run.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return ran_on != 0; }, 30000));
    EXPECT_EQ(ran_on, ::GetCurrentThreadId());
    EXPECT_NE(ran_on, worker_id);
}

TEST(Handoff, MessagesForgedByAnotherProcessRunNothing) {
    DerivedWnd w;
    ASSERT_TRUE(MakePopup(w));
    std::atomic<int> ran{0};
    // Work queued before and after the forged messages runs once each.
    ASSERT_TRUE(ovelmfc::RunOnWindowThread(w.m_hWnd, [&] { ++ran; }));
    wchar_t target[32] = {};
    // The handle travels as hexadecimal text, which the helper program parses in base 16: 0x1A2B
    // becomes post:1a2b.
    swprintf(target, 32, L"post:%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(w.m_hWnd)));
    testsupport::RunResult r = testsupport::RunProgram(L"mfc_test_program.exe", {target}, 30000);
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exit_code, 0u);  // every forged message was posted
    ASSERT_TRUE(ovelmfc::RunOnWindowThread(w.m_hWnd, [&] { ++ran; }));
    testsupport::PumpQueued();  // everything posted, the forged messages too, is queued by now
    // The helper posts six values in two forms each, twelve messages in all. Exactly 2 means that
    // none of them ran anything or made a queued item run again.
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(::IsWindow(w.m_hWnd));
}

TEST(Handoff, WorkForAGoneWindowIsDroppedUnrun) {
    // Each copy of the work holds a reference to this token, so the use count tells whether queued
    // work still exists.
    auto token = std::make_shared<int>(0);
    bool ran = false;
    {
        DerivedWnd w;
        ASSERT_TRUE(MakePopup(w));
        ASSERT_TRUE(ovelmfc::RunOnWindowThread(w.m_hWnd, [&ran, token] { ran = true; }));
        // One reference is held here and one by the queued work; the temporary passed to the call
        // is already gone.
        EXPECT_EQ(token.use_count(), 2);
        w.DestroyWindow();  // before the queue is pumped
        // m_hWnd is null by now, so there is no target: the call must refuse and release its copy
        // of the token.
        EXPECT_FALSE(ovelmfc::RunOnWindowThread(w.m_hWnd, [&ran, token] { ran = true; }));
    }
    testsupport::PumpMessages(50);
    EXPECT_FALSE(ran);
    EXPECT_EQ(token.use_count(), 1);  // the queued work was released
}

TEST(Handoff, DetachedWorkRunsOnAThreadOfItsOwnAndIsReleasedThere) {
    // Set when the last copy of the work's captures goes: after it has run.
    struct Released {
        // Not copyable, so the event is set once, by the single object that the shared pointers
        // refer to.
        explicit Released(HANDLE e) : event(e) {}
        Released(const Released&) = delete;
        ~Released() { ::SetEvent(event); }
        HANDLE event;
    };
    // Manual reset and initially unset, so the signal stays even if the worker ends before the
    // wait begins.
    const HANDLE released = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(released, nullptr);
    std::atomic<DWORD> ran_on{0};
    {
        // The block drops the test's own reference early. If guard lived on, the last reference
        // would be held here and the wait below would run into its timeout.
        auto guard = std::make_shared<Released>(released);
        ASSERT_TRUE(ovelmfc::StartDetachedWorker([guard, &ran_on] { ran_on = ::GetCurrentThreadId(); }));
    }
    ASSERT_EQ(::WaitForSingleObject(released, 30000), WAIT_OBJECT_0);
    // The worker's captures go only after its call has returned, so once the event is set ran_on
    // has its final value.
    EXPECT_NE(ran_on.load(), 0u);
    EXPECT_NE(ran_on.load(), ::GetCurrentThreadId());
    ::CloseHandle(released);
}
