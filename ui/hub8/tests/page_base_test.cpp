// The page base: sections stacked 15 pixels apart from y = 0, created and
// laid out in list order; the title and description texts a page draws;
// Enter and Esc never leave a page.
#include "ViewContentsBaseDlg.h"
#include "resource.h"

#include <kit8/kit.h>
#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Empties the thread's message queue without blocking, so posted messages and pending paints are
// handled before a test looks at the result.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// SetUp holds one as a function-local static: GDI+ starts before the first page is made and stays
// up for the later tests.
struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

// All three channels must be below half, so the pale smoothed edges of letters don't count as ink.
bool Dark(COLORREF c) { return GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80; }

TEST(Hub8PageSections, OffsetsAndContentHeight) {
    struct Case {
        std::vector<int> heights;
        std::vector<int> ys;
        int contentHeight;
    };
    // Each section starts 15 below the end of the one before, and the last is followed by a gap
    // too. For {40, 0, 25}: 0, then 0 + 40 + 15 = 55, then 55 + 0 + 15 = 70, and a content height
    // of 70 + 25 + 15 = 110. A section of height 0 still takes its gap.
    const Case cases[] = {
        {{}, {}, 0},
        {{0}, {0}, 15},
        {{40, 0, 25}, {0, 55, 70}, 110},
        {{100, 200}, {0, 115}, 330},
    };
    for (const Case& c : cases) {
        CViewContentsChild_BaseDlg page(IDD_PAGE_DISPLAY, nullptr, 1);
        // A marker no case expects: it must outlast the AddSection calls, and RecalcSectionOffsets
        // must replace it, even with 0 for an empty list.
        page.m_nContentHeight = 7;
        for (size_t i = 0; i < c.heights.size(); ++i) page.AddSection(static_cast<int>(i) + 10, c.heights[i]);
        std::vector<int> added;
        for (const PageSection& s : page.Sections()) added.push_back(s.y);
        EXPECT_EQ(added, c.ys) << "AddSection places each below those listed";
        EXPECT_EQ(page.m_nContentHeight, 7) << "AddSection leaves the content height";
        page.RecalcSectionOffsets();
        std::vector<int> ys;
        for (const PageSection& s : page.Sections()) ys.push_back(s.y);
        EXPECT_EQ(ys, c.ys);
        EXPECT_EQ(page.m_nContentHeight, c.contentHeight);
        EXPECT_EQ(page.m_nContentWidth, 476);
    }
}

// A sub-page of three sections: a title over the page, a description in
// its second section; it logs which sections it creates and lays out.
class SectionPage : public CViewContentsChild_BaseDlg {
public:
    explicit SectionPage(CWnd* parent) : CViewContentsChild_BaseDlg(IDD_PAGE_DISPLAY, parent, 3) {}

    void DrawBackground(CDC* dc, int width, int height) override {
        DrawPageTitle(dc, title, RECT{0, 0, width, height});
        for (const PageSection& s : m_sections) DrawSection(dc, s.id, s.height, s.y, width);
    }
    // Passes the section's bare rectangle; the insets the tests measure come from DrawPageText.
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override {
        if (id == 2) DrawPageText(dc, text, RECT{0, y, pageWidth, y + height});
    }
    void CreateSection(PageSection s) override { created.push_back(s.id); }
    void LayoutSection(PageSection s) override { laidOut.push_back(s.id); }
    // Paints through the base's buffered path. The BeginPaint and EndPaint pair validates the
    // window; without it WM_PAINT would keep coming and Pump would not return.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_PAINT) return CViewContentsChild_BaseDlg::WindowProc(message, wParam, lParam);
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        PaintBuffered(CDC::FromHandle(dc));
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }

    std::wstring title = L"Page title";
    CString text;
    std::vector<int> created, laidOut;

protected:
    // The sections must be listed before CreateSections can go through them. With heights 60, 80
    // and 40 they start at 0, 75 and 170.
    BOOL OnInitDialog() override {
        CViewContentsChild_BaseDlg::OnInitDialog();
        AddSection(1, 60);
        AddSection(2, 80);
        AddSection(3, 40);
        RecalcSectionOffsets();
        CreateSections();
        return TRUE;
    }
};

// Host window counting the Enter and Esc notices a scrolling page sends up.
class NoticeHost : public CWnd {
public:
    int notices = 0;

protected:
    // Counts the notice and still passes it on, so the host otherwise behaves as a plain window.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kit8::kScrollDialogOk || message == kit8::kScrollDialogCancel) ++notices;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// SetUp makes the host window and a page object without a window; a test sets the page's fields
// first and then calls Open, which creates, sizes and paints it.
class Hub8PageBase : public ::testing::Test {
protected:
    void SetUp() override {
        static GdiplusSession gdiplus;
        host_ = std::make_unique<NoticeHost>();
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8PageBaseHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 520, 420}, nullptr, 0));
        page_ = std::make_unique<SectionPage>(host_.get());
    }
    void TearDown() override {
        // The page's window goes before its object and before the host that is its parent. A test
        // may have destroyed it already, hence the check.
        if (page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        host_->DestroyWindow();
        Pump();
    }
    void Open() {
        ASSERT_TRUE(page_->Create(IDD_PAGE_DISPLAY, host_.get()));
        page_->MoveWindow(0, 0, 500, 400);
        page_->ShowWindow(SW_SHOW);
        Pump();
    }

    std::unique_ptr<NoticeHost> host_;
    std::unique_ptr<SectionPage> page_;
};

TEST_F(Hub8PageBase, SectionsCreatedAndLaidOutInOrder) {
    Open();
    EXPECT_EQ(page_->created, (std::vector<int>{1, 2, 3}));
    // Drops whatever the sizing in Open logged, so that just the next MoveWindow is measured.
    page_->laidOut.clear();
    page_->MoveWindow(0, 0, 480, 300);
    EXPECT_EQ(page_->laidOut, (std::vector<int>{1, 2, 3})) << "every size change";
    EXPECT_EQ(page_->m_nContentHeight, 60 + 80 + 40 + 45);
}

// The title's ink from (18, 21), its line kept in client coordinates; the
// description from (18, 20) of its section, wrapped 36 pixels (236 when
// narrow) short of the page width.
TEST_F(Hub8PageBase, TitleAndDescriptionTexts) {
    for (int narrow : {0, 1}) {
        SCOPED_TRACE(narrow ? "narrow" : "full width");
        // A fresh page for each pass; the one replaced has no window, as SetUp creates none and
        // the pass before destroyed its own.
        page_ = std::make_unique<SectionPage>(host_.get());
        page_->m_bNarrowText = narrow;
        page_->text = L"A description long enough to wrap over more than one line of this page, so that its "
                      L"right edge shows how wide the text may run beside the controls of the section.";
        Open();
        testsupport::ClientPixels shot = testsupport::CaptureOwnClient(page_->GetSafeHwnd());
        ASSERT_GT(shot.width, 0);
        EXPECT_GT(shot.Count(RECT{18, 21, 120, 40}, Dark), 30) << "title";
        EXPECT_EQ(shot.Count(RECT{0, 0, 18, 60}, Dark), 0) << "nothing left of the title";
        EXPECT_EQ(shot.Count(RECT{0, 0, 500, 21}, Dark), 0) << "nothing above the title";
        const RECT title = page_->m_rcTitle;
        EXPECT_EQ(title.left, 18 + 232);
        EXPECT_EQ(title.top, 21);
        EXPECT_EQ(title.right, 18 + 500 - 36);
        EXPECT_EQ(title.bottom, 51);
        // The second section starts at 75; its text from y 95.
        const int textRight = 500 - 18 - (narrow ? 200 : 0);
        // The text may run to x 482, or 282 when narrow. Any pixel that isn't white counts here,
        // so the zero counts below also catch faint edges of letters.
        EXPECT_GT(shot.Count(RECT{18, 95, textRight, 135}, [](COLORREF c) { return c != RGB(255, 255, 255); }), 50);
        EXPECT_EQ(shot.Count(RECT{textRight, 75, 500, 155}, [](COLORREF c) { return c != RGB(255, 255, 255); }), 0)
            << "text right of its width";
        EXPECT_EQ(shot.Count(RECT{0, 75, 500, 95}, [](COLORREF c) { return c != RGB(255, 255, 255); }), 0)
            << "text from 20 below the section's top";
        testsupport::SaveScreenshot(page_->GetSafeHwnd(), narrow ? L"hub8-page-base-narrow" : L"hub8-page-base");
        page_->DestroyWindow();
    }
}

TEST_F(Hub8PageBase, EnterAndEscStayInThePage) {
    Open();
    // IDOK and IDCANCEL are the commands a dialog gets for Enter and Esc. The page must neither
    // close on them nor send the host a notice.
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)}) page_->SendMessage(WM_COMMAND, id, 0);
    EXPECT_TRUE(::IsWindow(page_->GetSafeHwnd()));
    EXPECT_EQ(host_->notices, 0);
}

}  // namespace
