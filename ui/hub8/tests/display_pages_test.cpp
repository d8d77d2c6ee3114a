// The colour, DPI and multiple display pages in this process, the public
// API bound to the fake command module: the boxes each shows for the state
// read, the commands a click pushes, and where the boxes sit.
#include "Popups.h"
#include "SettingsHub2Dlg.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "resource.h"
#include "pages/ContentsChild_DP_Color.h"
#include "pages/ContentsChild_DP_DPI.h"
#include "pages/ContentsChild_DP_MultiDisplay.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include "display_test_support.h"
#include "popup_answer.h"
#include "test_module.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace testsupport;
using namespace display_test;

namespace {

// Dark in all three channels, below 0x60 each. This takes in black text and the darker part of its
// smoothed edges, but not the grey 0xB4 or a strong blue such as (0x1E, 0x6F, 0xBF), whose green
// is already too high.
bool Ink(COLORREF c) { return GetRValue(c) < 0x60 && GetGValue(c) < 0x60 && GetBValue(c) < 0x60; }
// Allows a difference of up to 5 in each channel. The DPI preview colours stay apart under this
// rule through red and green: the first two differ by 24 in red, though by only 5 in blue.
bool Near(COLORREF c, COLORREF want) {
    return std::abs(GetRValue(c) - GetRValue(want)) < 6 && std::abs(GetGValue(c) - GetGValue(want)) < 6 &&
           std::abs(GetBValue(c) - GetBValue(want)) < 6;
}

// The user name in the form a pushed command line shows for a string argument. Commands that act
// for the current user are compared with this at their end.
std::wstring User() { return std::wstring(L"s:") + GetCurrentUserName().GetString(); }

RECT RectIn(CWnd* page, CWnd* control) { return ChildRect(page->GetSafeHwnd(), control->GetSafeHwnd()); }

// Common base of the page tests: a bare host window, the page inside it and the model the page
// works on. A derived fixture defines the fake commands in SetUp, and each test calls Open or
// Reopen itself, because the page reads those answers while it is created and shown.
template <typename PageT>
class Hub8DisplayPage : public ::testing::Test {
protected:
    // Runs once per test suite. The statics keep the session and the API binding for the rest of
    // the process, and the simulated machine is never deleted, so it is still there when other
    // statics are destroyed.
    static void SetUpTestSuite() {
        static GdiplusSession gdiplus;
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-display");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    // Also called by Reopen and from a test body, so it must bear being run twice: each handle is
    // checked first. The page goes before its host. The layout direction is reset because it is a
    // global setting that a mirrored test would otherwise hand on to the next one.
    void TearDown() override {
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        if (host_ && host_->GetSafeHwnd()) host_->DestroyWindow();
        kit8::SetRightToLeftLayout(0);
    }
    // Creates and shows the page from nothing. The direction is set before a window exists, so
    // that host and page are both created under it. The ASSERTs leave only this function; a test
    // that calls it carries on after a failure here.
    void Open(bool rightToLeft = false) {
        kit8::SetRightToLeftLayout(rightToLeft ? 1 : 0);
        host_ = std::make_unique<CWnd>();
        // A popup without a frame, the same 560 by 480 as the page, so that the page fills it and
        // no border shifts the coordinates the tests compare.
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8DisplayHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 560, 480}, nullptr, 0));
        page_ = std::make_unique<PageT>(host_.get(), model_.get());
        ASSERT_TRUE(page_->CreateWindowIn(host_.get()));
        page_->MoveWindow(0, 0, 560, 480);
        page_->ShowWindow(SW_SHOW);
        page_->OnActivate(true);
        // Handles what creating and activating the page left in the queue before the forced
        // redraw. The redraw then paints the page and its children at once, in their settled
        // state.
        Pump();
        page_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
    }
    // Replaces the model as well, so a value found afterwards was written by the new page. The old
    // page holds a plain pointer to the old model, and for that reason it is torn down first.
    void Reopen(bool rightToLeft = false) {
        TearDown();
        model_ = std::make_unique<Model>();
        Open(rightToLeft);
    }
    // The page as the screen shows it once `ready` holds, saved by name.
    template <typename Pred>
    ClientPixels Shot(const wchar_t* name, Pred ready) {
        ::SetForegroundWindow(host_->GetSafeHwnd());
        // The predicate tells when the page is painted far enough to be judged. Callers check that
        // the width is above 0 before they read pixels from the result.
        ClientPixels shot = CaptureShownOwnWindowWhen(page_->GetSafeHwnd(), ready);
        SavePixelsPng(shot, name);
        return shot;
    }
    // Leftmost and rightmost x of the pixels for which pred holds in a band,
    // the page's outer 17 pixels either side left out.
    template <typename Pred>
    static std::pair<int, int> Span(const ClientPixels& shot, int top, int bottom, Pred pred) {
        // Starting values for an empty result: without a match `to` stays at -1, below `from`, and
        // the caller's check that `to` is greater catches it. Both returned positions are
        // inclusive, while `bottom` is not scanned.
        int from = shot.width, to = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 17; x < shot.width - 17; ++x)
                if (pred(shot.At(x, y))) from = std::min(from, x), to = std::max(to, x);
        return {from, to};
    }

    // Declared before the windows and so destroyed after them; the page keeps a plain pointer to
    // it.
    std::unique_ptr<Model> model_ = std::make_unique<Model>();
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<PageT> page_;
};

// ---------------------------------------------------------------- colour

class Hub8ColorPage : public Hub8DisplayPage<CViewContentsChild_DP_Color> {
protected:
    using Page = CViewContentsChild_DP_Color;
    // The starting answers: no vendor path, mode 1, enhancer on, test mode off. The setters need
    // no result, but they have to be defined, since a click on a command that is not there would
    // push nothing to compare.
    void SetUp() override {
        Define(0, 1, 1);
        FakeCmdDefine(L"CmdMuiTest::GetStatus", {FakeResult::Value(0)});
        for (const wchar_t* setter : {L"CmdDisplayColor::SetColorMode", L"MovieColorEnhancer::CmdSetOn",
                                      L"MovieColorEnhancer::CmdSetOff", L"CmdPageInitialization::OnPageDPColorInitial",
                                      L"CmdProgramExecution::CmdExecuteHelp"})
            FakeCmdDefine(setter);
    }
    // Replaces the three answers the page reads. Call it before Open or Reopen; a page already
    // shown keeps what it read until something makes it read again.
    static void Define(int intel, int mode, int enhancer) {
        FakeCmdDefine(L"CmdDisplayColor::GetIntelSupport", {FakeResult::Value(intel)});
        FakeCmdDefine(L"CmdDisplayColor::GetColorMode", {FakeResult::Value(mode)});
        FakeCmdDefine(L"MovieColorEnhancer::CmdIsOn", {FakeResult::Value(enhancer)});
    }
    // Gives the index of the checked box only if exactly one is checked. No box and several boxes
    // both give -2, so one comparison also proves that the modes exclude each other.
    int CheckedIndex() const {
        int found = -1, count = 0;
        for (int k = 0; k < Page::kModes; ++k)
            if (page_->ModeButton(k)->m_bChecked) found = k, ++count;
        return count == 1 ? found : -2;
    }
};

// Without the vendor's colour path four boxes from y D + 30 and the
// enhancer 52 below the last; with it five. A stored no-effect mode then
// checks the hidden box.
TEST_F(Hub8ColorPage, TheVendorPathDecidesTheBoxesAtCreation) {
    for (const int intel : {0, 1}) {
        SCOPED_TRACE(intel);
        // Mode 11 belongs to box 0, which is hidden without the vendor path. Both rounds still
        // expect that box to be the checked one.
        Define(intel, 11, 1);
        Reopen();
        EXPECT_EQ(Visible(page_->ModeButton(0)), intel == 1);
        for (int k = 1; k < Page::kModes; ++k) EXPECT_TRUE(Visible(page_->ModeButton(k))) << k;
        EXPECT_TRUE(Visible(page_->GetDlgItem(Page::kDefault)));
        EXPECT_FALSE(Visible(page_->GetDlgItem(Page::kHelp)));
        EXPECT_EQ(CheckedIndex(), 0) << "mode 11";
        EXPECT_TRUE(page_->Enhancer()->m_bChecked);
        const RECT first = RectIn(page_.get(), page_->ModeButton(intel == 1 ? 0 : 1));
        const RECT last = RectIn(page_.get(), page_->ModeButton(4));
        const RECT enhancer = RectIn(page_.get(), page_->Enhancer());
        EXPECT_EQ(first.left, 40);
        // The rows are 35 apart: four steps from box 0 to box 4 make 140, and three steps from box
        // 1 make 105.
        EXPECT_EQ(last.top - first.top, intel == 1 ? 140 : 105);
        EXPECT_EQ(enhancer.top - last.top, 52);
        EXPECT_EQ(enhancer.right - enhancer.left, 17);
    }
}

// Follows the clicks through to the pushed commands. Box 0 stands for mode 11 and box k for mode k
// - 1, so the stored mode 1 first shows as box 2.
TEST_F(Hub8ColorPage, ModeBoxesTheEnhancerAndDefaultPush) {
    Define(1, 1, 0);
    Open();
    EXPECT_EQ(CheckedIndex(), 2);
    EXPECT_FALSE(page_->Enhancer()->m_bChecked);
    const struct {
        int index;
        // Box 4 comes twice in a row: clicking a box that is already checked pushes its mode again
        // and leaves it checked. The row ends on mode 1, so the 3 read back after Default is a
        // visible change.
        int mode;
    } cases[] = {{0, 11}, {1, 0}, {3, 2}, {4, 3}, {4, 3}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const size_t mark = Mark();
        Click(page_->ModeButton(c.index)->GetSafeHwnd());
        EXPECT_EQ(PushesSince(mark),
                  Lines{L"CmdDisplayColor::SetColorMode v:" + std::to_wstring(c.mode) + L" " + User()});
        EXPECT_EQ(model_->GetValue("DISPLAYCOLOR_MODE"), c.mode);
        EXPECT_EQ(CheckedIndex(), c.index);
    }
    size_t mark = Mark();
    Click(page_->Enhancer()->GetSafeHwnd());
    EXPECT_EQ(PushesSince(mark), Lines{L"MovieColorEnhancer::CmdSetOn"});
    EXPECT_TRUE(page_->Enhancer()->m_bChecked);
    mark = Mark();
    Click(page_->Enhancer()->GetSafeHwnd());
    EXPECT_EQ(PushesSince(mark), Lines{L"MovieColorEnhancer::CmdSetOff"});
    EXPECT_FALSE(page_->Enhancer()->m_bChecked);
    // Switches the enhancer on once more, so that Default has something to turn off. After the two
    // clicks above it was already off.
    Click(page_->Enhancer()->GetSafeHwnd());

    // Default: the command, the mode read back, the enhancer shown off.
    FakeCmdDefine(L"CmdDisplayColor::GetColorMode", {FakeResult::Value(3)});
    mark = Mark();
    Click(page_->GetDlgItem(Page::kDefault)->GetSafeHwnd());
    // The whole list is compared, so Default must read the mode again after its command but must
    // not ask for the enhancer's state. The off state below is set without a query.
    EXPECT_EQ(PushesSince(mark), (Lines{L"CmdPageInitialization::OnPageDPColorInitial",
                                        L"CmdDisplayColor::GetColorMode " + User()}));
    EXPECT_EQ(CheckedIndex(), 4);
    EXPECT_FALSE(page_->Enhancer()->m_bChecked);
    EXPECT_EQ(model_->GetValue("DISPLAYCOLOR_ENABLE"), 0);
}

// Missing commands: the enhancer left as it is (state 2, a click switches
// it on), mode 0, four boxes; the test mode builds five and the next
// showing reads the support without it.
TEST_F(Hub8ColorPage, MissingCommandsAndTheTestMode) {
    for (const wchar_t* name : {L"CmdDisplayColor::GetIntelSupport", L"CmdDisplayColor::GetColorMode",
                                L"MovieColorEnhancer::CmdIsOn"})
        FakeCmdRemove(name);
    Open();
    // 2 is neither on nor off and marks that no answer came. The click further down treats it like
    // off and pushes CmdSetOn.
    EXPECT_EQ(model_->GetValue("DISPLAYCOLOR_ENABLE"), 2);
    EXPECT_EQ(CheckedIndex(), 1);
    EXPECT_FALSE(Visible(page_->ModeButton(0)));
    const size_t mark = Mark();
    Click(page_->Enhancer()->GetSafeHwnd());
    EXPECT_EQ(PushesSince(mark), Lines{L"MovieColorEnhancer::CmdSetOn"});
    EXPECT_TRUE(page_->Enhancer()->m_bChecked);

    // Puts the removed commands back, now answering 0 throughout, so the fifth box seen below can
    // come only from the test mode.
    Define(0, 0, 0);
    FakeCmdDefine(L"CmdMuiTest::GetStatus", {FakeResult::Value(1)});
    Reopen();
    EXPECT_TRUE(Visible(page_->ModeButton(0)));
    EXPECT_EQ(model_->GetValue("DISPLAYCOLOR_INTEL_ENABLE"), 0) << "read again on showing";
    EXPECT_EQ(model_->GetValue("COLOR_INIT"), 1);
}

// Each label at x 68 on its box's row, the boxes at x 40; mirrored, both
// placed from the right edge.
TEST_F(Hub8ColorPage, LabelsBesideTheirBoxesBothWays) {
    Define(1, 0, 0);
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "mirrored" : "left to right");
        Reopen(rtl);
        RECT page;
        ::GetWindowRect(page_->GetSafeHwnd(), &page);
        const int w = page.right - page.left;
        // Taken from screen positions and shifted by the page's own corner. They stay plain
        // left-to-right pixels in both directions and match the captured picture.
        std::vector<RECT> boxes;
        for (int k = 0; k < Page::kModes; ++k) {
            RECT r;
            ::GetWindowRect(page_->ModeButton(k)->GetSafeHwnd(), &r);
            ::OffsetRect(&r, -page.left, -page.top);
            boxes.push_back(r);
        }
        ClientPixels shot = Shot(rtl ? L"hub8-page-colour-mirrored" : L"hub8-page-colour", [&](const ClientPixels& s) {
            // Waits for some ink in the first row, so that a capture made before the labels are
            // painted is not measured.
            return s.Count(RECT{0, boxes[0].top, w, boxes[0].bottom}, Ink) > 10;
        });
        ASSERT_GT(shot.width, 0);
        for (int k = 0; k < Page::kModes; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(rtl ? w - boxes[k].right : boxes[k].left, 40);
            // The label's ink starts a little past x 68 and stays on the
            // box's row (mirrored, the text's measured box has more room at
            // its reading start).
            const auto [from, to] = Span(shot, boxes[k].top - 2, boxes[k].bottom, Ink);
            ASSERT_GT(to, from);
            // The distance from the reading edge to the first ink. Mirrored, `to` is itself an ink
            // pixel, hence the extra 1: in a page 560 wide, ink ending at 491 gives 560 - 1 - 491
            // = 68.
            const int start = rtl ? w - 1 - to : from;
            EXPECT_GE(start, 68);
            EXPECT_LE(start, rtl ? 84 : 74);
        }
    }
}

// ---------------------------------------------------------------- DPI

class Hub8DpiPage : public Hub8DisplayPage<CViewContentsChild_DP_DPI> {
protected:
    using Page = CViewContentsChild_DP_DPI;
    void SetUp() override {
        Define(0, 1);
        for (const wchar_t* setter : {L"CmdDisplayControl::SetDisplayDPI", L"CmdSystemEventHander::SystemLogOff",
                                      L"CmdProgramExecution::CmdExecuteHelp"})
            FakeCmdDefine(setter);
    }
    // Sets the system's size and whether the large size is offered. The sizes 0, 1 and 2 match the
    // three boxes; the tests also use 3, which has no box of its own.
    static void Define(int dpi, int high) {
        FakeCmdDefine(L"CmdDisplayControl::GetDisplayDPI", {FakeResult::Value(dpi)});
        FakeCmdDefine(L"CmdDisplayControl::IsHighDPISupport", {FakeResult::Value(high)});
    }
    // Returns all three states instead of an index, because a page with no box checked is a valid
    // result here.
    std::vector<bool> Checks() const {
        return {page_->SizeButton(0)->m_bChecked != 0, page_->SizeButton(1)->m_bChecked != 0,
                page_->SizeButton(2)->m_bChecked != 0};
    }
};

TEST_F(Hub8DpiPage, ShowingChecksTheSystemSizeEvenOnAHiddenBox) {
    const struct {
        int dpi, high;
        std::vector<bool> checks;
        bool largeShown;
    } cases[] = {{0, 1, {true, false, false}, true},
                 {1, 1, {false, true, false}, true},
                 {2, 0, {false, false, true}, false},
                 {3, 1, {false, false, false}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        Define(c.dpi, c.high);
        Reopen();
        EXPECT_EQ(Checks(), c.checks);
        EXPECT_EQ(Visible(page_->SizeButton(2)), c.largeShown);
        EXPECT_EQ(model_->GetValue("DPIMODE"), c.dpi);
        EXPECT_EQ(model_->GetValue("DPI_SELECT"), c.dpi);
        EXPECT_FALSE(Visible(page_->GetDlgItem(Page::kDefault)));
        // Positions are compared in each round, also in the one where the large box is hidden, so
        // hiding it must not move Apply.
        const RECT small = RectIn(page_.get(), page_->SizeButton(0));
        const RECT apply = RectIn(page_.get(), page_->GetDlgItem(Page::kApply));
        EXPECT_EQ(small.left, 40);
        EXPECT_EQ(RectIn(page_.get(), page_->SizeButton(2)).top - small.top, 74);
        EXPECT_EQ(apply.left, 382);
        EXPECT_EQ(apply.top - small.top, 133);
    }
    EXPECT_EQ(Page::PreviewFor(0), 8129u);
    EXPECT_EQ(Page::PreviewFor(1), 8130u);
    EXPECT_EQ(Page::PreviewFor(3), 8415u);
}

// The preview at (321, 100) follows the choice at once: 8129, 8130, 8415.
TEST_F(Hub8DpiPage, ThePreviewFollowsTheChoice) {
    Define(0, 1);
    Open();
    const COLORREF faces[3] = {RGB(0xDC, 0xE9, 0xF7), RGB(0xC4, 0xDA, 0xF2), RGB(0xA9, 0xC8, 0xEC)};
    // Begins with the size already chosen and ends by going back to it, so the preview has to
    // follow in both directions and not only towards larger sizes.
    for (int k : {0, 1, 2, 0}) {
        SCOPED_TRACE(k);
        Click(page_->SizeButton(k)->GetSafeHwnd());
        ClientPixels shot = Shot(k == 1 ? L"hub8-page-dpi-125" : L"hub8-page-dpi", [&](const ClientPixels& s) {
            return Near(s.At(321 + 75, 100 + 50), faces[k]);
        });
        ASSERT_GT(shot.width, 0);
        EXPECT_TRUE(Near(shot.At(321 + 75, 100 + 50), faces[k]));
        // Just inside the picture's upper left corner. Together with the next check, at x 319, it
        // pins the left edge to within a few pixels, where a test of the middle alone would let
        // the picture drift.
        EXPECT_TRUE(Near(shot.At(321 + 2, 100 + 2), faces[k]));
        EXPECT_FALSE(Near(shot.At(319, 100 + 50), faces[k]));
    }
}

// A choice is kept until applied; Apply with the current size does
// nothing; a refused apply reads the system's size back. Without a settings
// window the warning is never confirmed.
TEST_F(Hub8DpiPage, ChoosingAndApplyingWithoutConfirmation) {
    Define(0, 1);
    Open();
    size_t mark = Mark();
    Click(page_->GetDlgItem(Page::kApply)->GetSafeHwnd());
    // With the choice equal to the size in force nothing at all is pushed, not even a read of the
    // current size.
    EXPECT_EQ(PushesSince(mark), Lines{});

    // The second round clicks the box that is already checked, which must stay checked and not
    // switch off.
    for (int round = 0; round < 2; ++round) {
        Click(page_->SizeButton(1)->GetSafeHwnd());
        EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
        EXPECT_EQ(model_->GetValue("DPI_SELECT"), 1);
    }
    // The mark still dates from before the first Apply, so this covers that click and both rounds:
    // choosing alone pushes no command.
    EXPECT_EQ(PushesSince(mark), Lines{});
    Click(page_->SizeButton(2)->GetSafeHwnd());
    EXPECT_EQ(model_->GetValue("DPI_SELECT"), 2);

    mark = Mark();
    Click(page_->GetDlgItem(Page::kApply)->GetSafeHwnd());
    // The refusal shows as a single read and no SetDisplayDPI. The answer 0 then replaces the
    // chosen 2 in both model values and in the boxes.
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdDisplayControl::GetDisplayDPI " + User()});
    EXPECT_EQ(model_->GetValue("DPI_SELECT"), 0);
    EXPECT_EQ(model_->GetValue("DPIMODE"), 0);
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false, false}));

    // An unusual size read back checks the 150 % box, hidden or not.
    Click(page_->SizeButton(1)->GetSafeHwnd());
    // Changes the system's answer between the choice and Apply. The page learns of it only through
    // the read that follows the refusal.
    Define(3, 1);
    Click(page_->GetDlgItem(Page::kApply)->GetSafeHwnd());
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(model_->GetValue("DPI_SELECT"), 3);
}

// With a settings window the warning asks: OK writes the size for the user
// and logs off, but only once the size was written; Cancel reads back.
TEST_F(Hub8DpiPage, ConfirmedApplyLogsOffOnlyAfterTheSizeWasWritten) {
    auto* dialog = new SettingsHub2Dlg;
    SetTestSettingsDlg(dialog);
    // The result is left aside; what the test needs is the window, which is checked next and which
    // the confirmation popup uses as its owner.
    dialog->Create(IDD_SETTINGSHUB2, nullptr);
    ASSERT_TRUE(dialog->GetSafeHwnd());
    // Beside the page's host: a closing popup activates its owner, which
    // comes to the top and must not cover the page's buttons.
    ::MoveWindow(dialog->GetSafeHwnd(), 580, 20, 768, 700, TRUE);
    ::ShowWindow(dialog->GetSafeHwnd(), SW_SHOW);
    Define(0, 1);
    Open();

    // The rows build on each other. The first puts size 1 in force, Cancel in the second reads
    // that 1 back, and the third chooses 2 while the setter is gone. There no command is pushed,
    // so no log-off follows, yet DPIMODE ends at the chosen 2 without a read.
    const struct {
        UINT size, answer;
        bool setter;
        Lines pushes;
        int mode;
    } cases[] = {
        {Page::kMedium, CPopup_ConfirmDlg::kOkButton, true,
         {L"CmdDisplayControl::SetDisplayDPI v:1 " + User(), L"CmdSystemEventHander::SystemLogOff"}, 1},
        {Page::kLarge, CPopup_ConfirmDlg::kCancelButton, true, {L"CmdDisplayControl::GetDisplayDPI " + User()}, 1},
        {Page::kLarge, CPopup_ConfirmDlg::kOkButton, false, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Nothing defines the command again within this test, so a row without the setter has to
        // come last.
        if (!c.setter) FakeCmdRemove(L"CmdDisplayControl::SetDisplayDPI");
        FakeCmdDefine(L"CmdDisplayControl::GetDisplayDPI", {FakeResult::Value(c.mode)});
        Click(page_->GetDlgItem(c.size)->GetSafeHwnd());
        // Taken after the size was chosen, so the compared lines are those of Apply and the popup
        // alone.
        const size_t mark = Mark();
        {
            // Has to be in place before the click that opens the popup, because the click is
            // followed at once by the check that the popup was answered.
            PopupAnswer answer(c.answer);
            Click(page_->GetDlgItem(Page::kApply)->GetSafeHwnd());
            EXPECT_TRUE(answer.Answered());
        }
        EXPECT_EQ(PushesSince(mark), c.pushes);
        EXPECT_EQ(model_->GetValue("DPIMODE"), c.mode);
    }
    // Page and host go before the settings window is ended. The fixture calls TearDown again after
    // the test, which then finds nothing left to destroy.
    TearDown();
    EndMainWindow();
    Pump();
}

// ---------------------------------------------------------------- multiple displays

class Hub8MultiDisplayPage : public Hub8DisplayPage<CViewContentsChild_DP_MultiDisplay> {
protected:
    using Page = CViewContentsChild_DP_MultiDisplay;
    // Two displays, mode 0, configuration class 4 and PC type 1 to start with. SetDisplayMode
    // answers 1, which the page takes as success; the test of a failed change redefines it to 0.
    void SetUp() override {
        Define(2, 2, 0, 4, 1);
        FakeCmdDefine(L"CmdDisplaySetting::GetInstalledDisplay", {FakeResult::Value(1)});
        FakeCmdDefine(L"CmdDisplaySetting::SetDisplayMode", {FakeResult::Value(1)});
        FakeCmdDefine(L"CmdDisplaySetting::RunDisplaySettingDetail");
    }
    // Only replaces the answers of the fake commands. The page has to be opened or reopened before
    // they show.
    static void Define(int monitors, int devices, int mode, int configurationClass, int pcType) {
        FakeCmdDefine(L"CmdDisplaySetting::GetConnectMonitorCount", {FakeResult::Value(monitors)});
        FakeCmdDefine(L"CmdDisplaySetting::GetAllDeviceMonitorCount", {FakeResult::Value(devices)});
        FakeCmdDefine(L"CmdDisplaySetting::GetDisplayMode", {FakeResult::Value(mode)});
        FakeCmdDefine(L"CmdDisplaySetting::GetDisplaySettingsHubUI", {FakeResult::Value(configurationClass)});
        FakeCmdDefine(L"CmdPCInfo::GetPCType", {FakeResult::Value(pcType)});
    }
    kit8::CEvoCheckButton* Button(UINT id) const { return page_->ModeButton(id); }
};

// Asks the static rule directly, without a window. The three entries are the places after the
// internal panel, which has the first place for itself; 1 is external, 2 extend, 3 clone, and -1
// leaves a place empty.
TEST_F(Hub8MultiDisplayPage, TheRowFollowsTheConfigurationClassEditionAndPcType) {
    using Row = Page::Row;
    const struct {
        int u;
        bool starter;
        int pc;
        int modes[3];
    } cases[] = {{2, false, 1, {2, -1, -1}}, {3, true, 1, {1, 3, -1}}, {3, false, 1, {3, 2, -1}},
                 {4, false, 1, {1, 3, 2}},   {0, false, 3, {3, 2, -1}}, {3, false, 3, {3, 2, -1}}};
    // Class 3 gives external and clone for the starter edition, but clone and extend otherwise. PC
    // type 3 gives clone and extend for class 0 as well.
    for (const auto& c : cases) {
        const Row row = Page::RowFor(c.u, c.starter, c.pc);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(row.slots[k].mode, c.modes[k]) << c.u << " " << c.starter << " " << k;
    }
}

// The boxes sit under the slots of their modes (x 75, 190, 305, 420) and
// only the drawn modes' boxes show; from two displays on they are enabled.
TEST_F(Hub8MultiDisplayPage, BoxesUnderTheirSlotsShownAndEnabledByTheState) {
    // One of the two counts reaching 2 is enough to enable the boxes: 2/1 and 1/2 both do, and
    // only 1/1 does not. The fourth row shows PC type 3 overriding class 4, which would otherwise
    // offer all three modes.
    const struct {
        int monitors, devices, u, pc;
        bool shown[3];
        int x[3];
        bool enabled;
    } cases[] = {
        {2, 2, 4, 1, {true, true, true}, {190, 305, 420}, true},
        {1, 1, 4, 1, {true, true, true}, {190, 305, 420}, false},
        {2, 2, 2, 1, {false, false, true}, {0, 0, 190}, true},
        {2, 1, 4, 3, {false, true, true}, {0, 190, 305}, true},
        {1, 2, 3, 1, {false, true, true}, {0, 190, 305}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << " pc " << c.pc << " displays " << c.monitors << "/" << c.devices);
        Define(c.monitors, c.devices, 0, c.u, c.pc);
        Reopen();
        EXPECT_TRUE(Visible(Button(Page::kInternal)));
        EXPECT_EQ(RectIn(page_.get(), Button(Page::kInternal)).left, 75);
        const UINT ids[3] = {Page::kExternal, Page::kClone, Page::kExtend};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(Visible(Button(ids[k])), c.shown[k]) << ids[k];
            // The position of a hidden box is not compared; the zeros in the table only fill those
            // places.
            if (c.shown[k]) {
                EXPECT_EQ(RectIn(page_.get(), Button(ids[k])).left, c.x[k]) << ids[k];
            }
            EXPECT_EQ(::IsWindowEnabled(Button(ids[k])->GetSafeHwnd()) != 0, c.enabled) << ids[k];
        }
        EXPECT_TRUE(Button(Page::kInternal)->m_bChecked);
        EXPECT_FALSE(Visible(page_->GetDlgItem(Page::kDefault)));
    }
}

// One display: the other modes' pictures grey and their captions grey;
// two: in colour. Mirrored, slot 1 sits at the right.
TEST_F(Hub8MultiDisplayPage, PicturesGreyWithOneDisplayAndMirrored) {
    const COLORREF internal = RGB(0x1E, 0x6F, 0xBF), external = RGB(0x18, 0xA0, 0xA8);
    for (const int displays : {1, 2}) {
        for (const bool rtl : {false, true}) {
            SCOPED_TRACE(testing::Message() << displays << (rtl ? " mirrored" : ""));
            Define(displays, displays, 0, 4, 1);
            Reopen(rtl);
            RECT box;
            ::GetWindowRect(Button(Page::kInternal)->GetSafeHwnd(), &box);
            RECT page;
            ::GetWindowRect(page_->GetSafeHwnd(), &page);
            const int w = page.right - page.left;
            // Pictures end 2 pixels below the boxes' top.
            const int top = box.top - page.top + 2 - 60;
            // Counts pixels of one colour inside the picture of a slot, numbered from 0 here.
            // Slots are 115 apart and pictures 90 wide, so slot 1 starts at x 155; mirrored in a
            // page 560 wide it covers 315 to 405.
            auto count = [&](const ClientPixels& s, int slot, COLORREF colour) {
                const int x = 40 + 115 * slot;
                const RECT r = rtl ? RECT{w - x - 90, top, w - x, top + 60} : RECT{x, top, x + 90, top + 60};
                return s.Count(r, [&](COLORREF c) { return Near(c, colour); });
            };
            const std::wstring name = std::wstring(L"hub8-page-multidisplay-") + (displays == 1 ? L"one" : L"two") +
                                      (rtl ? L"-mirrored" : L"");
            // Waits for the internal panel's picture because it is in colour with one display and
            // with two. Waiting for the second picture would need a different colour in each
            // state.
            ClientPixels shot = Shot(name.c_str(), [&](const ClientPixels& s) { return count(s, 0, internal) > 50; });
            ASSERT_GT(shot.width, 0);
            EXPECT_GT(count(shot, 0, internal), 50) << "slot 1";
            // This check and the next are a pair: the second picture must have its own colour or
            // the grey, never both and never neither.
            EXPECT_EQ(count(shot, 1, external) > 50, displays == 2) << "slot 2 in colour";
            EXPECT_EQ(count(shot, 1, RGB(0xB4, 0xB4, 0xB4)) > 50, displays == 1) << "slot 2 grey";
        }
    }
}

// The mode numbers are the ones the row uses: 0 internal, 1 external, 2 extend, 3 clone. A stored
// 4 has no box of its own and is shown on the internal one.
TEST_F(Hub8MultiDisplayPage, ABoxPushesItsModeAndAFailedChangeKeepsTheModeInForce) {
    Define(2, 2, 4, 4, 1);
    Open();
    EXPECT_TRUE(Button(Page::kInternal)->m_bChecked) << "mode 4 shows as the internal panel";
    const struct {
        UINT id;
        int mode;
    } cases[] = {{Page::kExtend, 2}, {Page::kClone, 3}, {Page::kExternal, 1}, {Page::kInternal, 0}};
    // Ends with the internal panel, so mode 0 is in force when the failed change is tried below.
    for (const auto& c : cases) {
        const size_t mark = Mark();
        Click(Button(c.id)->GetSafeHwnd());
        EXPECT_EQ(PushesSince(mark), Lines{L"CmdDisplaySetting::SetDisplayMode v:" + std::to_wstring(c.mode)});
        EXPECT_EQ(model_->GetValue("DISPLAYSETTING_MODE"), c.mode);
        for (UINT id : {Page::kInternal, Page::kExternal, Page::kClone, Page::kExtend})
            EXPECT_EQ(Button(id)->m_bChecked != 0, id == c.id) << c.id << " " << id;
    }
    // An answer of 0 means that the change did not happen. The page must keep mode 0 in the model
    // and also move the check back from the clicked box, so the boxes go on showing the mode in
    // force.
    FakeCmdDefine(L"CmdDisplaySetting::SetDisplayMode", {FakeResult::Value(0)});
    Click(Button(Page::kClone)->GetSafeHwnd());
    EXPECT_EQ(model_->GetValue("DISPLAYSETTING_MODE"), 0);
    EXPECT_TRUE(Button(Page::kInternal)->m_bChecked);
    EXPECT_FALSE(Button(Page::kClone)->m_bChecked);

    const size_t mark = Mark();
    Click(page_->GetDlgItem(Page::kSettings)->GetSafeHwnd());
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdDisplaySetting::RunDisplaySettingDetail"});
}

}  // namespace
