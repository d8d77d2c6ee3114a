/*
 * Checks the life of a dialog: the modal loop and its effect on the owner, modeless creation,
 * control binding, a missing template and the background colour. The tests share a dialog class
 * that binds two members to controls and runs a list of steps from a timer, which is how a test
 * acts on a modal dialog while DoModal blocks its caller. Such a list has to lead to the end of
 * the dialog, or DoModal does not return. The colour test erases into an off-screen bitmap, so it
 * does not depend on what the desktop shows.
 */
#include <ovelmfc/ovelmfc.h>

#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "test_resource.h"

namespace {

// Counts its draws, so a test can tell that WM_DRAWITEM, which the system sends to the parent, was
// passed on to the button's object.
class DrawnButton : public CButton {
public:
    int draws = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ++draws;
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(40, 120, 200));
    }
};

// Runs `steps` one per timer tick while the dialog is up.
class BoundDlg : public CDialog {
public:
    explicit BoundDlg(CWnd* parent = nullptr, UINT id = IDD_BOUND) : CDialog(id, parent) {}
    CEdit m_name;
    DrawnButton m_drawn;
    bool bound_in_init = false;
    int f2_pretranslated = 0;
    std::vector<std::function<void(BoundDlg&)>> steps;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Checked after the base call, by which time DoDataExchange must have bound both members
        // to their controls.
        bound_in_init = m_name.m_hWnd == ::GetDlgItem(m_hWnd, IDC_NAME) && m_drawn.m_hWnd != nullptr;
        if (!steps.empty()) SetTimer(1, 20);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* msg) override {
        // TRUE consumes the key, so F2 reaches neither the base class nor the control it was meant
        // for.
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F2) return ++f2_pretranslated, TRUE;
        return CDialog::PreTranslateMessage(msg);
    }

protected:
    void DoDataExchange(CDataExchange* dx) override {
        CDialog::DoDataExchange(dx);
        DDX_Control(dx, IDC_NAME, m_name);
        DDX_Control(dx, IDC_DRAWN, m_drawn);
    }
    afx_msg void OnTimer(UINT_PTR) {
        // next_ is raised before the step runs, so a step that pumps messages and meets another
        // tick goes on to the next step instead of repeating itself. Ticks after the last step do
        // nothing.
        if (next_ < steps.size()) steps[next_++](*this);
    }
    DECLARE_MESSAGE_MAP()

private:
    size_t next_ = 0;
};

BEGIN_MESSAGE_MAP(BoundDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class OwnerWnd : public CWnd {};

}  // namespace

TEST(Dialog, ModalDisablesItsOwnerAndPreTranslates) {
    OwnerWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    BoundDlg dlg(&owner);
    // This and the handle below start with values that fail the checks, so the first step must
    // really have run.
    BOOL owner_enabled_inside = TRUE;
    HWND owner_of_dialog = nullptr;
    dlg.steps = {
        [&](BoundDlg& d) {
            owner_enabled_inside = owner.IsWindowEnabled();
            owner_of_dialog = ::GetWindow(d.m_hWnd, GW_OWNER);
            // Posted, not sent, because only queued messages pass through PreTranslateMessage.
            // Posted messages are fetched ahead of WM_TIMER, so F2 is handled before the next step
            // ends the dialog.
            d.m_name.PostMessage(WM_KEYDOWN, VK_F2);
        },
        [](BoundDlg& d) { d.EndDialog(42); },
    };
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_FALSE(owner_enabled_inside);
    EXPECT_EQ(owner_of_dialog, owner.m_hWnd);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(dlg.f2_pretranslated, 1);
    EXPECT_TRUE(dlg.bound_in_init);
    EXPECT_GT(dlg.m_drawn.draws, 0);
    EXPECT_EQ(dlg.m_hWnd, nullptr);  // destroyed when the loop ended
    EXPECT_EQ(dlg.m_name.m_hWnd, nullptr);
}

TEST(Dialog, EscapeAndEnterEndTheModalLoop) {
    struct Case {
        WPARAM key;
        INT_PTR result;
    } cases[] = {{VK_ESCAPE, IDCANCEL}, {VK_RETURN, IDOK}};
    for (const Case& c : cases) {
        BoundDlg dlg(nullptr, IDD_PLAIN);
        // The key goes to the edit control, as if typed there, and the dialog's keyboard handling
        // has to turn it into a result. One step is enough, since the key itself ends the loop.
        dlg.steps = {[&](BoundDlg& d) { ::PostMessageW(::GetDlgItem(d.m_hWnd, IDC_NAME), WM_KEYDOWN, c.key, 0); }};
        EXPECT_EQ(dlg.DoModal(), c.result) << "key " << c.key;
    }
}

TEST(Dialog, ModelessCreateBindsControlsAndStaysHidden) {
    BoundDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_BOUND));
    EXPECT_TRUE(dlg.bound_in_init);
    // Getting the member's own address back shows that the handle belongs to m_name and not to a
    // temporary wrapper.
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, IDC_NAME)), &dlg.m_name);
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.ShowWindow(SW_SHOW);
    dlg.EndDialog(IDOK);  // a modeless dialog is only hidden
    EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(Dialog, MissingTemplateFailsAndLeavesTheOwnerEnabled) {
    OwnerWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    BoundDlg dlg(&owner, 9999);
    // No template has the id 9999, so the loop never starts. If DoModal disables the owner before
    // it finds that out, it has to enable it again on this path.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_FALSE(BoundDlg().Create(9999));
}

namespace {

// The colour a dialog's erase leaves at a point clear of its controls.
COLORREF ErasedColour(CDialogEx& dlg) {
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context because a new memory context holds a monochrome
    // bitmap, and one made from that could not keep the colour.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 400, 300);
    ::ReleaseDC(nullptr, screen);
    // The previous bitmap is put back before the cleanup, as a bitmap cannot be deleted while it
    // is selected into a context.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    // Black is laid down first, so the sampled pixel has a known value even if the dialog paints
    // nothing.
    RECT all = {0, 0, 400, 300};
    ::FillRect(memory, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    dlg.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
    const COLORREF colour = ::GetPixel(memory, 200, 5);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return colour;
}

}  // namespace

// Without a colour of its own a dialog erases as the system's dialogs do;
// with one, its background and its WM_CTLCOLORDLG brush are that colour.
TEST(Dialog, BackgroundColourOfItsOwn) {
    CDialogEx dlg(IDD_PLAIN);
    ASSERT_TRUE(dlg.Create(IDD_PLAIN));
    EXPECT_EQ(dlg.GetBackgroundColor(), CDialogEx::kNoBackgroundColor);
    const COLORREF system = ErasedColour(dlg);
    // The system's colour must differ from the test colour, or the match after SetBackgroundColor
    // would prove nothing.
    EXPECT_NE(system, RGB(10, 200, 30));

    dlg.SetBackgroundColor(RGB(10, 200, 30));
    EXPECT_EQ(dlg.GetBackgroundColor(), RGB(10, 200, 30));
    EXPECT_EQ(ErasedColour(dlg), RGB(10, 200, 30));
    HDC screen = ::GetDC(nullptr);
    auto brush = reinterpret_cast<HBRUSH>(dlg.SendMessage(WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(screen),
                                                           reinterpret_cast<LPARAM>(dlg.m_hWnd)));
    ::ReleaseDC(nullptr, screen);
    LOGBRUSH info = {};
    // Compares the colour inside the brush, not its handle. The brush stays the dialog's, so the
    // test does not delete it.
    ASSERT_TRUE(brush && ::GetObjectW(brush, sizeof(info), &info));
    EXPECT_EQ(info.lbColor, RGB(10, 200, 30));
    dlg.DestroyWindow();
}
