// The User Account Control page in this process, the public API bound to
// the fake command module: the bar worked by real mouse messages, the
// pushes read back from the module's log, the page's own pixels.
#include "hub_utils.h"
#include "pages/ContentsChild_GEN_UAC.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/fakecmd.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Three passes, each followed by a 10 ms sleep, so messages that arrive shortly after the queue
// first runs empty are still dispatched before a test looks at the page. The null window argument
// takes messages for the whole thread, host and page alike.
void Pump() {
    for (int i = 0; i < 3; ++i) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    }
}

struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

using Lines = std::vector<std::wstring>;
// Flattens a push to one string, the command and then its parameters separated by spaces, as in
// "CmdUAC::SetLevel v:2", so a test can compare whole sequences at once. When nothing was pushed
// after the mark the result is an empty list.
Lines PushesSince(size_t from) {
    Lines lines;
    const std::vector<FakePush> all = FakeCmdPushes();
    for (size_t i = from; i < all.size(); ++i) {
        std::wstring line = all[i].command;
        for (const std::wstring& param : all[i].params) line += L" " + param;
        lines.push_back(line);
    }
    return lines;
}
// The present length of the push log, to be handed to PushesSince later. Tests measure from a mark
// because SetUp does not empty the log.
size_t Mark() { return FakeCmdPushes().size(); }

// Blue must exceed red by more than 64, so white and neutral greys fail: for white, 255 is not
// above 319.
bool Blue(COLORREF c) { return GetBValue(c) > GetRValue(c) + 0x40; }
// Red must lie within from and to, both included, and green and blue must be less than 24 away
// from it, which admits the slightly tinted edges of smoothed text.
bool Grey(COLORREF c, int from, int to) {
    const int r = GetRValue(c);
    return r >= from && r <= to && std::abs(r - GetGValue(c)) < 0x18 && std::abs(r - GetBValue(c)) < 0x18;
}

// Thumb tops of levels 1 to 4; the thumb is 22 high.
constexpr int kLevelTop[4] = {0, 44, 88, 132};

class Hub8UacPage : public ::testing::Test {
protected:
    // Function statics are built once per process, in this order: GDI+, the simulated instance,
    // then the API binding. The instance is held by a plain pointer, so it lasts for the rest of
    // the process rather than ending with the suite.
    static void SetUpTestSuite() {
        static GdiplusSession gdiplus;
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-uac");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    // Sets up the commands but opens no page, so a test can define another GetLevel result before
    // it calls Open and have the page start from that.
    void SetUp() override {
        FakeCmdDefine(L"CmdUAC::GetLevel", {FakeResult::Value(1)});
        FakeCmdDefine(L"CmdUAC::SetLevel");
        FakeCmdDefine(L"CmdPageInitialization::OnGenUACPageInitial");
        FakeCmdDefine(L"CmdProgramExecution::CmdExecuteHelp");
    }
    // Must bear being run twice and without a preceding Open, since the mirrored test also calls
    // it between its rounds. The handle checks see to that. The page goes before the host window
    // it sits in, and the reading direction is put back for the next test.
    void TearDown() override {
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        if (host_ && host_->GetSafeHwnd()) host_->DestroyWindow();
        kit8::SetRightToLeftLayout(0);
    }
    // The direction is set before either window is created. An ASSERT that fails here leaves Open
    // but not the calling test.
    void Open(bool rightToLeft = false) {
        kit8::SetRightToLeftLayout(rightToLeft ? 1 : 0);
        host_ = std::make_unique<CWnd>();
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8UacHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 520, 560}, nullptr, 0));
        page_ = std::make_unique<CViewContentsChild_GEN_UAC>(host_.get(), &model_);
        ASSERT_TRUE(page_->CreateWindowIn(host_.get()));
        page_->MoveWindow(0, 0, 520, 560);
        page_->ShowWindow(SW_SHOW);
        page_->OnActivate(true);
        Pump();
        // Paints page and children synchronously, so later pixel captures do not depend on a paint
        // still waiting in the queue.
        page_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
    }
    HWND Bar() const { return page_->Bar()->GetSafeHwnd(); }
    int BarLevel() const { return page_->Bar()->m_nLevel; }
    int ThumbTop() const { return page_->Bar()->m_rcThumb.top; }
    // A press on the thumb at its level, moves to the levels given, release.
    void Drag(int fromLevel, std::initializer_list<int> toLevels) {
        // Aims at the middle of the 22 high thumb: for level 3 that is 88 + 11 = 99.
        const int x = 14, y = kLevelTop[fromLevel - 1] + 11;
        ::SendMessageW(Bar(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        for (int level : toLevels) {
            ::SendMessageW(Bar(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, kLevelTop[level - 1] + 11));
            Pump();
            // Taken at each stop while the button is still down, so a test can check the texts
            // during the drag and not just after it. The push count runs from the start of the
            // log, not from the start of this drag.
            steps_.push_back({PushesSince(0).size(), page_->FirstText(), page_->SecondText()});
        }
        ::SendMessageW(Bar(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        // The release carries the point of the press, not the last stop. A drag from 1 over 2, 3
        // and 4 must still end at 4, so the level has to come from the moves.
        Pump();
    }
    static CString Text(const wchar_t* key) { return LoadLanguageString(key); }
    void ExpectTextsOf(int level) {
        EXPECT_EQ(page_->FirstText(), Text(CViewContentsChild_GEN_UAC::FirstTextKey(level))) << level;
        EXPECT_EQ(page_->SecondText(), Text(CViewContentsChild_GEN_UAC::SecondTextKey(level))) << level;
    }

    struct Step {
        size_t pushes;
        CString first, second;
    };
    std::vector<Step> steps_;
    // Declared before host and page because members are destroyed in reverse order: the page,
    // which is given pointers to both, goes first.
    Model model_;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<CViewContentsChild_GEN_UAC> page_;
};

TEST_F(Hub8UacPage, DraggingFromTopToBottomWritesEachLevelAndTheTextsFollow) {
    Open();
    EXPECT_EQ(model_.GetValue("UAC_LEVEL"), 1);
    EXPECT_EQ(BarLevel(), 1);
    ExpectTextsOf(1);
    // If the language strings did not load, both sides of the text comparisons could be empty and
    // still agree. One known key therefore has to yield text.
    ASSERT_FALSE(Text(L"S_GEN_UAC_DESC13").IsEmpty()) << "the language file beside the test";

    const size_t mark = Mark();
    Drag(1, {2, 3, 4});
    // The list is exact: one write for each level reached, and none for the press or the release.
    EXPECT_EQ(PushesSince(mark), (Lines{L"CmdUAC::SetLevel v:2", L"CmdUAC::SetLevel v:3", L"CmdUAC::SetLevel v:4"}));
    ASSERT_EQ(steps_.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Step 0 is the stop at level 2, hence i + 2.
        EXPECT_EQ(steps_[i].first, Text(CViewContentsChild_GEN_UAC::FirstTextKey(i + 2))) << i + 2;
        EXPECT_EQ(steps_[i].second, Text(CViewContentsChild_GEN_UAC::SecondTextKey(i + 2))) << i + 2;
    }
    EXPECT_EQ(model_.GetValue("UAC_LEVEL"), 4);
    EXPECT_EQ(ThumbTop(), kLevelTop[3]);

    // Back where it started: nothing written.
    const size_t again = Mark();
    Drag(4, {4});
    EXPECT_EQ(PushesSince(again), Lines{});

    // Shown again: read again, the bar and texts follow the engine.
    FakeCmdDefine(L"CmdUAC::GetLevel", {FakeResult::Value(3)});
    // Redefining the result changes nothing on the page by itself; activating it again is what
    // makes it read the level.
    page_->OnActivate(true);
    Pump();
    EXPECT_EQ(BarLevel(), 3);
    ExpectTextsOf(3);
}

TEST_F(Hub8UacPage, DefaultWritesTheSecondLevelAndHelpOpensItsTopic) {
    // Starts at 4 so that the move to the default level 2 can be seen.
    FakeCmdDefine(L"CmdUAC::GetLevel", {FakeResult::Value(4)});
    Open();
    size_t mark = Mark();
    ::SendMessageW(page_->GetSafeHwnd(), kit8::kButtonClicked, 236, 0);
    Pump();
    // Neither SetLevel nor GetLevel is in the list. GetLevel would still answer 4, so the 2
    // expected in the model cannot have been read back.
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdPageInitialization::OnGenUACPageInitial"});
    EXPECT_EQ(model_.GetValue("UAC_LEVEL"), 2);
    EXPECT_EQ(ThumbTop(), kLevelTop[1]);
    ExpectTextsOf(2);
    EXPECT_TRUE(::IsWindowEnabled(page_->GetDlgItem(236)->GetSafeHwnd()));

    mark = Mark();
    ::SendMessageW(page_->GetSafeHwnd(), kit8::kButtonClicked, 237, 0);
    // No Pump is needed, because SendMessageW returns after the page has handled the click.
    const Lines help = PushesSince(mark);
    ASSERT_EQ(help.size(), 1u);
    const std::wstring topic = L"::/User_Account_Control.htm";
    EXPECT_EQ(help[0].substr(help[0].size() - topic.size()), topic) << help[0];
}

TEST_F(Hub8UacPage, UnknownLevelKeepsBarAndTextsAndAMissingSetterShowsTheStoredLevel) {
    FakeCmdDefine(L"CmdUAC::GetLevel", {FakeResult::Value(0)});
    Open();
    const CString first = page_->FirstText(), second = page_->SecondText();
    EXPECT_EQ(first, L"Notify me only when programs try to make changes to my computer (do not dim my desktop)");
    EXPECT_EQ(second, L"Don't notify me when I make changes to Windows settings");
    // Top 0 is also where level 1 sits, so the thumb's place does not show that the level is
    // unknown.
    EXPECT_EQ(ThumbTop(), kLevelTop[0]) << "the thumb where it was made";

    FakeCmdDefine(L"CmdUAC::GetLevel", {FakeResult::Value(2)});
    // The page has to take up level 2 before the setters are removed, so that the failed drag has
    // a stored level to return to.
    page_->OnActivate(true);
    Pump();
    FakeCmdRemove(L"CmdUAC::SetLevel");
    FakeCmdRemove(L"CmdPageInitialization::OnGenUACPageInitial");
    const size_t mark = Mark();
    Drag(2, {3});
    EXPECT_EQ(PushesSince(mark), Lines{});
    EXPECT_EQ(model_.GetValue("UAC_LEVEL"), 2);
    EXPECT_EQ(ThumbTop(), kLevelTop[1]) << "back at the stored level";
    ExpectTextsOf(2);
    ::SendMessageW(page_->GetSafeHwnd(), kit8::kButtonClicked, 236, 0);
    Pump();
    EXPECT_EQ(ThumbTop(), kLevelTop[1]);

    // Only levels 1 to 4 are sent, whatever reaches the controller.
    FakeCmdDefine(L"CmdUAC::SetLevel");
    // SetLevel is defined again first, so an empty log means the controller refused the value and
    // not that the command was absent. 0 and 5 are the nearest values outside the range.
    const size_t odd = Mark();
    for (int level : {0, 5, -1}) page_->GetController()->OnMsg(page_->GetSafeHwnd(), 1126, 166, level);
    EXPECT_EQ(PushesSince(odd), Lines{});
}

// Top label, bar and bottom label in one column, the texts right of it; the
// same mirrored, the labels still above and below the bar.
TEST_F(Hub8UacPage, LabelsBarAndTextsAtTheirPlacesBothWays) {
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "mirrored" : "left to right");
        Open(rtl);
        // Everything as the viewer sees it: screen x from the page's left.
        RECT page, bar;
        ::GetWindowRect(page_->GetSafeHwnd(), &page);
        ::GetWindowRect(Bar(), &bar);
        const int w = page.right - page.left;
        ::OffsetRect(&bar, -page.left, -page.top);
        // The height follows from the thumb: the lowest top, 132, plus its height of 22 gives 154.
        EXPECT_EQ(bar.right - bar.left, 46);
        EXPECT_EQ(bar.bottom - bar.top, 154);
        const int centre = (bar.left + bar.right) / 2;
        ::SetForegroundWindow(host_->GetSafeHwnd());
        // Captures again until the top 60 rows hold more than 30 blue pixels, so a page not yet
        // painted is not measured.
        ClientPixels shot = CaptureShownOwnWindowWhen(
            page_->GetSafeHwnd(), [&](const ClientPixels& s) { return s.Count({0, 0, w, 60}, Blue) > 30; });
        SavePixelsPng(shot, rtl ? L"hub8-page-uac-mirrored" : L"hub8-page-uac");
        ASSERT_GT(shot.width, 0);
        // Leaves x as it is: the capture already runs from the viewer's left in both directions,
        // as do the window rectangles above.
        auto seen = [](int x) { return x; };
        // Counts the matching pixels in a box whose bottom and right edges are excluded.
        auto row = [&](int top, int bottom, auto pred, int from, int to) {
            int n = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = from; x < to; ++x) n += pred(shot.At(seen(x), y)) ? 1 : 0;
            return n;
        };
        // The top label in blue right above the bar, centred on it.
        EXPECT_GT(row(bar.top - 25, bar.top - 5, Blue, centre - 60, centre + 60), 20) << "top label";
        // Starting at w and -1 lets the first blue pixel set both ends. The scan spans the full
        // width, so blue anywhere in these rows moves the centre.
        int left = w, right = -1;
        for (int y = bar.top - 25; y < bar.top - 5; ++y)
            for (int x = 0; x < w; ++x)
                if (Blue(shot.At(seen(x), y))) left = std::min(left, x), right = std::max(right, x);
        EXPECT_NEAR((left + right) / 2, centre, 4) << "centred on the bar";
        // The bottom label in grey below the bar, centred too.
        int bl = w, br = -1;
        for (int y = bar.bottom + 2; y < bar.bottom + 22; ++y)
            for (int x = 0; x < w; ++x)
                if (Grey(shot.At(seen(x), y), 0x40, 0x90)) bl = std::min(bl, x), br = std::max(br, x);
        // With no grey found, bl stays at w and br at -1, and this fails.
        EXPECT_GT(br, bl) << "bottom label";
        EXPECT_NEAR((bl + br) / 2, centre, 4);
        // The first text in black beside the bar's top.
        auto black = [](COLORREF c) { return Grey(c, 0, 0x30); };
        // The text column lies between the bar and the far page margin of 17, on the right in
        // normal reading and on the left when mirrored. The other range is the opposite side,
        // which must hold no black.
        const int textFrom = rtl ? 17 : bar.right + 10, textTo = rtl ? bar.left - 10 : w - 17;
        const int otherFrom = rtl ? bar.right + 30 : 17, otherTo = rtl ? w - 17 : bar.left - 30;
        EXPECT_GT(row(bar.top, bar.top + 18, black, textFrom, textTo), 30) << "first text beside the bar";
        EXPECT_EQ(row(bar.top, bar.top + 18, black, otherFrom, otherTo), 0);
        if (rtl) {
            EXPECT_GT(bar.left, w / 2) << "the bar on the right";
        }
        // Closes this round's windows before the next Open. The framework's own TearDown after the
        // body then finds no page and a host without a window.
        TearDown();
    }
}

}  // namespace
