// The page base hosted as a child page of a test window: section layout,
// scrolling by bar, wheel and drag, the keys that must not close a page, and
// the page picture read at pixels.
#include "ViewContentsBaseDlg.h"
#include "resource.h"
#include "view_host.h"

#include <widgets/kit.h>
#include <widgets/scroll_bar.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using viewtest::Pump;

constexpr int kPageWidth = 500;
constexpr int kPageHeight = 400;
// A marker window at this content point moves with the contents.
constexpr POINT kMarker = {20, 100};

// A page of the smallest form: its back buffer is the title and a frame
// per section; a marker child shows where the contents are.
class TestPage : public CViewContents_BaseDlg {
public:
    TestPage() : CViewContents_BaseDlg(IDD_MENUBAR) {
        m_nPageId = 3;
        m_nVContentsSize = kPageHeight + 300;
        m_nHContentsSize = kPageWidth + 50;
    }
    ~TestPage() override {
        if (m_pBackBuffer && oldBitmap_) m_pBackBuffer->SelectObject(oldBitmap_);
    }

    void DrawSectionBackground(CDC* dc, int cx, int cy) override {
        if (m_pBackBuffer) dc->BitBlt(0, 0, cx, cy, m_pBackBuffer.get(), 0, 0, SRCCOPY);
    }
    void OnActivate(bool) override {}
    void DrawSection(CDC* dc, SectionEntry s, int width) override {
        DrawPageText(dc, nullptr, L"Section title", description, 10, s.y, width - 10, s.y + s.height);
    }
    void CreateSection(SectionEntry s) override { created.push_back(s.id); }
    void LayoutSection(SectionEntry) override {}
    void RenderBackground(int cx, int cy) override {
        if (m_pBackBuffer && oldBitmap_) m_pBackBuffer->SelectObject(oldBitmap_);
        m_pBackBuffer.reset();
        bitmap_.DeleteObject();
        CClientDC window(this);
        auto memory = std::make_unique<CDC>();
        memory->CreateCompatibleDC(&window);
        const int width = std::max(cx, m_nHContentsSize);
        const int height = std::max(cy, m_nVContentsSize);
        bitmap_.CreateCompatibleBitmap(&window, width, height);
        oldBitmap_ = memory->SelectObject(&bitmap_);
        memory->FillSolidRect(0, 0, width, height, kBufferFill);
        DrawPageTitle(memory.get(), L"Power", 0, 0, width, height);
        m_pBackBuffer = std::move(memory);
        for (const SectionEntry& s : m_Sections) DrawSection(m_pBackBuffer.get(), s, width);
    }
    void UpdateLayout() override {
        RECT rc;
        GetClientRect(&rc);
        RenderBackground(rc.right, rc.bottom);
    }

    std::vector<int> created;
    CString description = L"Description of the section, long enough";
    CWnd marker;

protected:
    BOOL OnInitDialog() override {
        CViewContents_BaseDlg::OnInitDialog();
        marker.Create(L"STATIC", L"", WS_CHILD | WS_VISIBLE, CRect(kMarker.x, kMarker.y, kMarker.x + 8, kMarker.y + 8),
                      this, 77);
        return TRUE;
    }
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CreateBackBuffer(&dc);
    }
    DECLARE_MESSAGE_MAP()

private:
    CBitmap bitmap_;
    CBitmap* oldBitmap_ = nullptr;
};

BEGIN_MESSAGE_MAP(TestPage, CViewContents_BaseDlg)
    ON_WM_PAINT()
END_MESSAGE_MAP()

class PageBase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.Open(kPageWidth + 100, kPageHeight + 100));
        ASSERT_TRUE(page_.Create(IDD_MENUBAR, &host_));
        page_.SetWindowPos(nullptr, 0, 0, kPageWidth, kPageHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
        Pump();
    }
    void TearDown() override {
        if (page_.m_hWnd) page_.DestroyWindow();
        host_.DestroyWindow();
        Pump();
    }
    POINT MarkerAt() const { 
        const RECT rc = testsupport::ChildRect(page_.m_hWnd, page_.marker.m_hWnd);
        return {rc.left, rc.top};
    }
    // Reaches `position` whatever the jitter rule says about the last step.
    void Start(int position) {
        page_.ScrollTo(1, 0);
        page_.ScrollTo(1, position >= 10 ? position - 10 : position + 10);
        page_.ScrollTo(1, position);
        ASSERT_EQ(page_.m_nVPos, position);
    }
    void Wheel(short delta) {
        POINT screen = {100, 100};
        ::ClientToScreen(page_.m_hWnd, &screen);
        viewtest::Post(page_.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(screen.x, screen.y));
    }

    viewtest::HostDialog host_;
    TestPage page_;
};

TEST(PageSections, EachStartsTwoPixelsBelowThePreviousOne) {
    viewtest::StartGdiplus();
    TestPage page;
    page.AddSection(5, 141);
    page.AddSection(6, 251);
    page.AddSection(7, 155);
    ASSERT_EQ(page.m_Sections.size(), 3u);
    EXPECT_EQ(page.m_Sections[0].y, 39);
    EXPECT_EQ(page.m_Sections[1].y, 182);
    EXPECT_EQ(page.m_Sections[2].y, 435);

    SectionEntry entry = {0, 0, 0};
    ASSERT_TRUE(page.GetSectionOffset(6, entry));
    EXPECT_EQ(entry.id, 6);
    EXPECT_EQ(entry.height, 251);
    EXPECT_EQ(entry.y, 182);
    entry = {1, 2, 3};
    EXPECT_FALSE(page.GetSectionOffset(8, entry));
    EXPECT_EQ(entry.y, 3);

    page.CreateSections();
    EXPECT_EQ(page.created, (std::vector<int>{5, 6, 7}));
}

TEST(PageSections, NoneToCreateOnAnEmptyList) {
    viewtest::StartGdiplus();
    TestPage page;
    page.CreateSections();
    EXPECT_TRUE(page.created.empty());
}

TEST_F(PageBase, SizeSetsTheRangesAndTheContentsMoveWithTheScroll) {
    EXPECT_EQ(page_.m_nMaxVPos, 300);
    EXPECT_EQ(page_.m_nMaxHPos, 50);
    struct Case {
        int start, request, expected;
    };
    const Case cases[] = {
        {0, 400, 300},   // beyond the end: the end
        {50, -5, 0},     // before the start: the start
        {100, 101, 100}, // one pixel of jitter is ignored
        {100, 99, 100},
        {100, 102, 102}, // two pixels are not
        {1, 0, 0},       // one pixel that reaches an end is applied
        {299, 300, 300},
        {0, 1, 0},
    };
    for (const Case& c : cases) {
        Start(c.start);
        page_.ScrollTo(1, c.request);
        EXPECT_EQ(page_.m_nVPos, c.expected) << "from " << c.start << " to " << c.request;
        EXPECT_EQ(MarkerAt().y, kMarker.y - c.expected) << "from " << c.start << " to " << c.request;
    }

    page_.ScrollTo(1, 0);
    page_.ScrollTo(0, 1);
    EXPECT_EQ(page_.m_nHPos, 1);
    EXPECT_EQ(MarkerAt().x, kMarker.x - 1);
    page_.ScrollTo(0, 500);
    EXPECT_EQ(page_.m_nHPos, 50);
    page_.ScrollTo(0, -3);
    EXPECT_EQ(page_.m_nHPos, 0);
    page_.ScrollTo(2, 40);
    EXPECT_EQ(page_.m_nHPos, 0);
    EXPECT_EQ(page_.m_nVPos, 0);
    EXPECT_EQ(MarkerAt().x, kMarker.x);
    EXPECT_EQ(MarkerAt().y, kMarker.y);
}

TEST_F(PageBase, BarMovesScrollThePageAndSizeChangesReclampTheBar) {
    CEvoScrollBar bar;
    ASSERT_TRUE(bar.Create(nullptr, L"Scroll Bar", WS_CHILD | WS_VISIBLE, CRect(kPageWidth, 0, kPageWidth + 19, kPageHeight),
                           &host_, 0));
    bar.m_pOwner = &page_;
    bar.m_fContentLength = static_cast<float>(page_.m_nVContentsSize);
    bar.SetPageSize(kPageHeight);
    page_.m_pVScrollBar = &bar;

    ::SendMessageW(page_.m_hWnd, widgets::kScrollBarMoved, 250, 1);
    EXPECT_EQ(page_.m_nVPos, 250);
    ::SendMessageW(page_.m_hWnd, widgets::kScrollBarMoved, 30, 0);
    EXPECT_EQ(page_.m_nHPos, 30);
    EXPECT_EQ(page_.m_nVPos, 250);

    // Taller than its contents: no range, back at the top, the bar with it.
    bar.m_nPos = 250;
    page_.SetWindowPos(nullptr, 0, 0, kPageWidth, page_.m_nVContentsSize + 20, SWP_NOZORDER | SWP_NOMOVE);
    Pump();
    EXPECT_EQ(page_.m_nMaxVPos, 0);
    EXPECT_EQ(page_.m_nVPos, 0);
    EXPECT_EQ(bar.m_nPos, 0);
    EXPECT_EQ(MarkerAt().y, kMarker.y);
    page_.m_pVScrollBar = nullptr;
    bar.DestroyWindow();
}

TEST_F(PageBase, EachWheelMessageScrollsTwentyPixels) {
    CEvoScrollBar bar;
    bar.m_fContentLength = static_cast<float>(page_.m_nVContentsSize);
    bar.SetPageSize(kPageHeight);
    struct Case {
        short delta;
        int expected;
    };
    // From 100: toward the user scrolls down, anything else up.
    const Case cases[] = {{-240, 120}, {-120, 120}, {-1, 120}, {120, 80}, {480, 80}, {0, 80}};
    page_.m_pVScrollBar = &bar;
    for (const Case& c : cases) {
        Start(100);
        Wheel(c.delta);
        EXPECT_EQ(page_.m_nVPos, c.expected) << "delta " << c.delta;
        EXPECT_EQ(bar.m_nPos, c.expected) << "delta " << c.delta;
    }

    Start(290);
    Wheel(-120);
    EXPECT_EQ(page_.m_nVPos, 300);

    // Disabled, hidden, or without a bar: the wheel does nothing.
    Start(100);
    page_.EnableWindow(FALSE);
    Wheel(-120);
    EXPECT_EQ(page_.m_nVPos, 100);
    page_.EnableWindow(TRUE);
    page_.ShowWindow(SW_HIDE);
    Wheel(-120);
    EXPECT_EQ(page_.m_nVPos, 100);
    page_.ShowWindow(SW_SHOW);
    page_.m_pVScrollBar = nullptr;
    Wheel(-120);
    EXPECT_EQ(page_.m_nVPos, 100);
}

TEST_F(PageBase, DraggingPullsTheContents) {
    Start(100);
    page_.ScrollTo(0, 40);
    ::SetFocus(nullptr);
    viewtest::Post(page_.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 300));
    // The dialog passes its focus on to a child of its own.
    EXPECT_TRUE(::GetFocus() == page_.m_hWnd || ::IsChild(page_.m_hWnd, ::GetFocus()));
    viewtest::Post(page_.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 250));
    EXPECT_EQ(page_.m_nVPos, 150);  // the mouse went up 50: the contents too
    EXPECT_EQ(page_.m_nHPos, 40);
    EXPECT_EQ(::GetCapture(), page_.m_hWnd);
    viewtest::Post(page_.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(230, 400));
    EXPECT_EQ(page_.m_nVPos, 0);  // pulled down 100 from 100 at the press
    EXPECT_EQ(page_.m_nHPos, 10);
    viewtest::Post(page_.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(200, 180));
    EXPECT_EQ(page_.m_nVPos, 220);
    EXPECT_EQ(page_.m_nHPos, 40);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(MarkerAt().y, kMarker.y - 220);

    // After the release the mouse moves nothing.
    viewtest::Post(page_.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(200, 20));
    EXPECT_EQ(page_.m_nVPos, 220);
}

TEST_F(PageBase, EnterAndEscapeKeepThePage) {
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
        MSG msg = {};
        msg.hwnd = page_.m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        ::IsDialogMessageW(page_.m_hWnd, &msg);
        Pump();
        EXPECT_TRUE(::IsWindow(page_.m_hWnd)) << "key " << key;
        EXPECT_TRUE(page_.IsWindowVisible()) << "key " << key;
    }
    for (WPARAM command : {IDOK, IDCANCEL}) {
        ::SendMessageW(page_.m_hWnd, WM_COMMAND, command, 0);
        Pump();
        EXPECT_TRUE(::IsWindow(page_.m_hWnd)) << "command " << command;
        EXPECT_TRUE(page_.IsWindowVisible()) << "command " << command;
    }
}

TEST(PageDescriptionFont, CompactLanguagesGetTheSmallerSize) {
    struct Case {
        LANGID language;
        int size;
    };
    const Case cases[] = {{0x0407, 11}, {0x0408, 11}, {0x0419, 11}, {0x0402, 11}, {0x0422, 11},
                          {0x0409, 12}, {0x040C, 12}, {0x0411, 12}, {0x0807, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(CViewContents_BaseDlg::DescriptionFontSizeFor(c.language), c.size) << std::hex << c.language;
}

TEST_F(PageBase, DescriptionSizeFollowsTheUserLanguage) {
    EXPECT_EQ(page_.m_nDescriptionFontSize,
              CViewContents_BaseDlg::DescriptionFontSizeFor(::GetUserDefaultUILanguage()));
}

// Rows of the description rectangle that hold its grey ink.
int DescriptionInkRows(const testsupport::ClientPixels& shot, const SectionEntry& s) {
    int rows = 0;
    for (int y = s.y + 47; y < s.y + 47 + 40 && y < shot.height; ++y) {
        bool ink = false;
        for (int x = 30; x < 300 && !ink; ++x) ink = viewtest::Near(shot.At(x, y), RGB(150, 150, 150), 20);
        rows += ink ? 1 : 0;
    }
    return rows;
}

TEST_F(PageBase, PictureShowsTitleFramesAndTexts) {
    page_.AddSection(5, 141);
    page_.AddSection(6, 251);
    page_.UpdateLayout();
    testsupport::ClientPixels shot = viewtest::Capture(page_, L"hub7-page-base");
    ASSERT_EQ(shot.width, kPageWidth);

    // Background: the upper gradient beside the title, the left edge.
    EXPECT_NEAR_COLOUR(shot, 300, 5, RGB(0x2E, 0x6D, 0xB4));
    EXPECT_NEAR_COLOUR(shot, 2, 5, RGB(0x1E, 0x4C, 0x8C));
    // Title: white ink with its halo inside (9, 7, ..., 30).
    const RECT title = {9, 7, 200, 37};
    EXPECT_GT(shot.Count(title, [](COLORREF c) { return viewtest::Near(c, RGB(255, 255, 255), 8); }), 20);

    // Frames at (10, y, width - 10, y + height): top line, white inside,
    // the separator 42 pixels down.
    const SectionEntry first = page_.m_Sections[0];
    const SectionEntry second = page_.m_Sections[1];
    EXPECT_NEAR_COLOUR(shot, 200, first.y, RGB(0xB4, 0xB4, 0xB4));
    EXPECT_NEAR_COLOUR(shot, 200, first.y + 100, RGB(255, 255, 255));
    EXPECT_NEAR_COLOUR(shot, 200, first.y + 42, RGB(0xDC, 0xDC, 0xDC));
    EXPECT_NEAR_COLOUR(shot, 30, first.y + 42, RGB(0xE6, 0xE6, 0xE6));
    EXPECT_NEAR_COLOUR(shot, 200, second.y, RGB(0xB4, 0xB4, 0xB4));
    EXPECT_NEAR_COLOUR(shot, 200, first.y + first.height - 1, RGB(0xB4, 0xB4, 0xB4));
    // Between sections: the page background (its gradient at that height).
    EXPECT_NEAR_COLOUR(shot, 200, first.y + first.height, RGB(106, 152, 203));
    // Title ink in RGB(80, 80, 80), description ink in RGB(150, 150, 150).
    const RECT sectionTitle = {73, first.y + 15, 300, first.y + 42};
    EXPECT_GT(shot.Count(sectionTitle, [](COLORREF c) { return viewtest::Near(c, RGB(80, 80, 80), 16); }), 10);
    EXPECT_GT(DescriptionInkRows(shot, first), 4);

    // Scrolled by 100, the picture is copied from 100 pixels further down.
    page_.ScrollTo(1, 100);
    testsupport::ClientPixels scrolled = viewtest::Capture(page_, L"hub7-page-base-scrolled");
    EXPECT_NEAR_COLOUR(scrolled, 200, second.y - 100, RGB(0xB4, 0xB4, 0xB4));
    EXPECT_NEAR_COLOUR(scrolled, 200, second.y + 42 - 100, RGB(0xDC, 0xDC, 0xDC));
}

// Pixels of the area that differ from `colour` by more than the tolerance.
int Unlike(const testsupport::ClientPixels& shot, const RECT& area, COLORREF colour) {
    return shot.Count(area, [colour](COLORREF c) { return !viewtest::Near(c, colour, 4); });
}

// The nine-part frame and the separator meet without a seam: the frame's
// white inside is white where nothing is drawn (the first column and row of
// the stretched centre, top + 15 and, below the marker, left + 15), its top
// and bottom edges are one colour across, and the separator's middle starts
// right at the end of its left piece (left + 47).
TEST_F(PageBase, SectionFramePiecesMeetWithoutSeams) {
    page_.description = L"";
    page_.AddSection(5, 251);
    page_.UpdateLayout();
    testsupport::ClientPixels shot = viewtest::Capture(page_, L"hub7-page-frame");
    ASSERT_EQ(shot.width, kPageWidth);
    const SectionEntry s = page_.m_Sections[0];
    const int l = 10, r = kPageWidth - 10, t = s.y, b = s.y + s.height;
    const COLORREF white = RGB(255, 255, 255);
    // (Right of the marker window, which lies at x 20 to 28.)
    EXPECT_EQ(Unlike(shot, {30, t + 44, r - 15, b - 15}, white), 0) << "inside below the separator";
    EXPECT_EQ(Unlike(shot, {l + 15, t + 15, l + 60, t + 42}, white), 0) << "inside left of the icon";
    EXPECT_EQ(Unlike(shot, {l + 15, t, r - 15, t + 1}, shot.At(200, t)), 0) << "top edge";
    EXPECT_EQ(Unlike(shot, {l + 15, b - 1, r - 15, b}, shot.At(200, b - 1)), 0) << "bottom edge";
    EXPECT_EQ(Unlike(shot, {l, t + 44, l + 1, b - 15}, shot.At(l, t + 100)), 0) << "left edge";
    EXPECT_EQ(Unlike(shot, {l + 47, t + 42, r - 47, t + 44}, shot.At(200, t + 42)), 0) << "separator middle";
}

// A line break of the language files (CR LF) draws as the line break alone:
// no missing-glyph box where the CR was.
TEST_F(PageBase, LineBreakDrawsNoGlyphForTheCarriageReturn) {
    page_.AddSection(5, 141);
    page_.description = L"First line\nSecond line";
    page_.UpdateLayout();
    const testsupport::ClientPixels lf = viewtest::Capture(page_, L"hub7-page-line-break-lf");
    page_.description = L"First line\r\nSecond line";
    page_.UpdateLayout();
    const testsupport::ClientPixels crlf = viewtest::Capture(page_, L"hub7-page-line-break-crlf");
    ASSERT_EQ(lf.width, crlf.width);
    const SectionEntry s = page_.m_Sections[0];
    const RECT text = {30, s.y + 47, kPageWidth - 30, s.y + 117};
    int differ = 0;
    for (int y = text.top; y < text.bottom; ++y)
        for (int x = text.left; x < text.right; ++x) differ += lf.At(x, y) != crlf.At(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
    EXPECT_GT(DescriptionInkRows(crlf, s), 12) << "two lines of ink";
}

TEST_F(PageBase, SmallerDescriptionFontDrawsSmallerText) {
    page_.AddSection(5, 141);
    page_.description = L"Hgjy Hgjy Hgjy";
    page_.m_nDescriptionFontSize = 12;
    page_.UpdateLayout();
    const int rows12 = DescriptionInkRows(viewtest::Capture(page_, L"hub7-page-description-12"), page_.m_Sections[0]);
    page_.m_nDescriptionFontSize = 11;
    page_.UpdateLayout();
    const int rows11 = DescriptionInkRows(viewtest::Capture(page_, L"hub7-page-description-11"), page_.m_Sections[0]);
    EXPECT_GT(rows12, 0);
    EXPECT_LT(rows11, rows12);
}

TEST_F(PageBase, ShortPageKeepsTheGradientBelowItsTitle) {
    // A page picture under 462 pixels: the lower parts have no room and
    // must not be mirrored over the gradient.
    CClientDC window(&page_);
    CDC memory;
    memory.CreateCompatibleDC(&window);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&window, 200, 300);
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, 200, 300, RGB(200, 200, 200));
    page_.DrawPageTitle(&memory, L"", 0, 0, 200, 300);
    const COLORREF middle = memory.GetPixel(100, 200);
    const COLORREF edge = memory.GetPixel(2, 200);
    memory.SelectObject(old);
    // The gradient at y 200 of 462, not the lower parts' flat colours.
    EXPECT_TRUE(viewtest::Near(middle, RGB(113, 157, 206), 14)) << viewtest::Hex(middle);
    EXPECT_TRUE(viewtest::Near(edge, RGB(77, 115, 172), 14)) << viewtest::Hex(edge);
}

}  // namespace
