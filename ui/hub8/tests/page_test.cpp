// Category pages in this process: which tabs they make, where, and how they
// switch sub-pages on tab clicks and mode changes.
#include "ViewContents.h"
#include "resource.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <kit8/scroll.h>
#include <ovelui/deferred_render.h>
#include <ovelbase/Controller.h>
#include <ovelbase/View.h>
#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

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

// A feature sub-page as the module's are made: a view on the category
// model with a controller of its own, laid out in its OnInitDialog, telling
// its controller 1000 when shown or hidden. Its content is as large as
// asked; each row is painted in a colour of its own (red and green hold y),
// and so is each column of the top 30 rows (red and green hold x, blue 0xFF).
class SizedSubPage : public CViewContentsChild_BaseDlg, public View {
public:
    class Recorder : public Controller {
    public:
        using Controller::Controller;
        LRESULT OnMsg(HWND, UINT message, WPARAM wParam, LPARAM) override {
            if (message == 1000) shown.push_back(static_cast<int>(wParam));
            return 0;
        }
        std::vector<int> shown;
    };

    SizedSubPage(CWnd* parent, Model* category, int number, int width, int height)
        : CViewContentsChild_BaseDlg(IDD_PAGE_DISPLAY, parent, number), View(category), width_(width), height_(height) {
        Initialize();
    }
    Controller* CreateController() override { return new Recorder(this); }
    void OnModelUpdate(Subject*) override {}
    void OnActivate(bool shown) override { GetController()->OnMsg(m_hWnd, 1000, shown ? 1 : 0, 0); }
    std::vector<int> Shown() { return static_cast<Recorder*>(GetController())->shown; }
    // The client sizes the background was drawn at.
    std::vector<std::pair<int, int>> drawnAt;

    static COLORREF RowColour(int y) { return RGB(y & 0xFF, (y >> 8) & 0xFF, 0); }
    static COLORREF ColumnColour(int x) { return RGB(x & 0xFF, (x >> 8) & 0xFF, 0xFF); }
    static constexpr int kColumnRows = 30;

    void DrawBackground(CDC* dc, int width, int height) override {
        RECT client = {};
        GetClientRect(&client);
        drawnAt.push_back({client.right, client.bottom});
        HDC hdc = dc->GetSafeHdc();
        for (int y = 0; y < height; ++y) Fill(hdc, RECT{0, y, width, y + 1}, RowColour(y));
        for (int x = 0; x < width; ++x) Fill(hdc, RECT{x, 0, x + 1, kColumnRows}, ColumnColour(x));
    }

protected:
    BOOL OnInitDialog() override {
        CViewContentsChild_BaseDlg::OnInitDialog();
        AddSection(1, height_ - kSectionGap);
        RecalcSectionOffsets();
        m_nContentWidth = width_;
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_PAINT) return CViewContentsChild_BaseDlg::WindowProc(message, wParam, lParam);
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        PaintBuffered(CDC::FromHandle(dc));
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }

private:
    static void Fill(HDC dc, const RECT& r, COLORREF c) {
        ::SetBkColor(dc, c);
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    }
    int width_, height_;
};

// Makes the sub-page of a row: null for a row left out.
using SubPageMaker = std::function<CViewContentsChild_BaseDlg*(const SubPageRow&, CWnd*, Model*)>;

// A page whose feature sub-pages are plain child dialogs, except the
// numbers left out (not built, as in the module today), or those a maker
// gives.
template <typename Page>
class TestPage : public Page {
public:
    TestPage(CWnd* parent, Model* category, Model* window, std::vector<int> missing, SubPageMaker maker = {})
        : Page(parent, category, window), missing_(std::move(missing)), maker_(std::move(maker)) {}

protected:
    CViewContentsChild_BaseDlg* MakeSubPage(const SubPageRow& row) override {
        for (int n : missing_)
            if (n == row.number) return nullptr;
        if (maker_) return maker_(row, this, this->GetModel());
        return new CViewContentsChild_BaseDlg(IDD_PAGE_DISPLAY, this, row.number);
    }

private:
    std::vector<int> missing_;
    SubPageMaker maker_;
};

class Hub8Pages : public ::testing::Test {
protected:
    void SetUp() override {
        static GdiplusSession gdiplus;
        window_.SetValue("PROGRAM_PRIVILIGE", 1);
        window_.SetValue("MUITEST", 0);
        window_.SetValue("SHIFTORA_INSTALLED", 0);
        host_ = std::make_unique<CWnd>();
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8PageHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 600, 500}, nullptr, 0));
    }
    void TearDown() override {
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        host_->DestroyWindow();
        Pump();
    }
    template <typename Page>
    Page* Open(std::map<std::string, int> keys, std::vector<int> missing = {}, SubPageMaker maker = {}) {
        for (const auto& [key, value] : keys) category_.SetValue(key, value);
        auto* page = new TestPage<Page>(host_.get(), &category_, &window_, std::move(missing), std::move(maker));
        page_.reset(page);
        EXPECT_TRUE(page->Create(IDD_PAGE_GENERAL, host_.get()));
        page->MoveWindow(0, 0, 560, 460);
        page->ShowWindow(SW_SHOW);
        Pump();
        return page;
    }
    // Tab control ids in tab order, and their left edges.
    std::vector<std::pair<int, int>> TabPlaces() {
        std::vector<std::pair<int, int>> places;
        auto* page = static_cast<CViewContentsExt01_BaseDlg*>(page_.get());
        for (kit8::CEvoTextButton* tab : page->Tabs()) {
            RECT rc = testsupport::ChildRect(page->GetSafeHwnd(), tab->GetSafeHwnd());
            places.push_back({tab->GetDlgCtrlID(), rc.left});
            EXPECT_EQ(rc.right - rc.left, 103);
            EXPECT_EQ(rc.bottom - rc.top, 94);
        }
        return places;
    }
    std::vector<int> SelectedTabs() {
        std::vector<int> ids;
        for (kit8::CEvoTextButton* tab : static_cast<CViewContentsExt01_BaseDlg*>(page_.get())->Tabs())
            if (tab->m_nState == kit8::CEvoButton::kSelected) ids.push_back(tab->GetDlgCtrlID());
        return ids;
    }
    int Current() {
        auto* sub = static_cast<CViewContentsExt01_BaseDlg*>(page_.get())->CurrentSubPage();
        return sub ? sub->m_nSubPageNumber : 0;
    }

    Model window_, category_;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<CDialogEx> page_;
};

const std::map<std::string, int> kNoGeneral = {
    {"SUB_GEN_UAC", 0}, {"SUB_GEN_KBD", 0}, {"SUB_GEN_SILENT", 0}, {"SUB_GEN_MAX", 0}, {"SUB_GEN_DOCKCHIME", 0}};

TEST_F(Hub8Pages, TabsSideBySideInTableOrderTheFirstShownAndSelected) {
    auto keys = kNoGeneral;
    keys["SUB_GEN_KBD"] = 1;
    keys["SUB_GEN_MAX"] = 1;
    auto* page = Open<CViewContents_General>(keys);
    EXPECT_EQ(TabPlaces(), (std::vector<std::pair<int, int>>{{125, 0}, {127, 103}}));
    EXPECT_EQ(Current(), 6);
    EXPECT_EQ(SelectedTabs(), std::vector<int>{125});
    EXPECT_EQ(page->m_nContentHeight, 15);
    // The sub-page sits below the band.
    RECT sub = testsupport::ChildRect(page->GetSafeHwnd(), page->CurrentSubPage()->GetSafeHwnd());
    EXPECT_EQ(sub.top, 94);
}

// Boot rows come in their own order: fast boot, the lowest number, last.
TEST_F(Hub8Pages, BootTabsFollowTheTableNotTheNumbers) {
    window_.SetValue("MUITEST", 1);  // EC and IRST on
    Open<CViewContents_Boot>({{"SUB_BOOT_EC", 0}, {"SUB_BOOT_IRST", 0}});
    EXPECT_EQ(TabPlaces(), (std::vector<std::pair<int, int>>{{130, 0}, {131, 103}}));
    EXPECT_EQ(Current(), 11);
}

// All keys 0, or every enabled sub-page not built: no tab, nothing shown,
// and mode changes find nothing to switch to.
TEST_F(Hub8Pages, APageWithoutSubPagesHasNoTabAndSurvivesItsReactions) {
    const struct {
        const char* name;
        std::map<std::string, int> keys;
        std::vector<int> missing;
    } cases[] = {{"all keys 0", kNoGeneral, {}},
                 {"not built", {{"SUB_GEN_KBD", 1}, {"SUB_GEN_SILENT", 1}}, {6, 7}}};
    for (const auto& c : cases) {
        auto keys = kNoGeneral;
        for (const auto& [k, v] : c.keys) keys[k] = v;
        Open<CViewContents_General>(keys, c.missing);
        EXPECT_TRUE(TabPlaces().empty()) << c.name;
        EXPECT_EQ(Current(), 0) << c.name;
        category_.SetValue("SHIFTORACHANGE", 1);
        category_.Notify();
        category_.SetValue("SHIFTORACHANGE", 0);
        static_cast<CViewContents_General*>(page_.get())->OnActivate(true);
        EXPECT_EQ(Current(), 0) << c.name;
        EXPECT_TRUE(SelectedTabs().empty()) << c.name;
    }
}

TEST_F(Hub8Pages, TabClicksAndModeChangesSwitchTheSubPage) {
    auto keys = kNoGeneral;
    keys["SUB_GEN_KBD"] = 1;
    keys["SUB_GEN_SILENT"] = 1;
    keys["SUB_GEN_MAX"] = 1;
    auto* page = Open<CViewContents_General>(keys);
    ASSERT_EQ(page->Tabs().size(), 3u);
    // A real click on the third tab.
    testsupport::ClickAt(page->Tabs()[2]->GetSafeHwnd(), 50, 40);
    Pump();
    EXPECT_EQ(Current(), 8);
    EXPECT_EQ(SelectedTabs(), std::vector<int>{127});
    EXPECT_TRUE(page->CurrentSubPage()->IsWindowVisible());
    EXPECT_FALSE(page->SubPages()[0]->IsWindowVisible());

    // A mode change brings up the silent sub-page and its tab alone.
    category_.SetValue("SHIFTORACHANGE", 1);
    category_.Notify();
    category_.SetValue("SHIFTORACHANGE", 0);
    EXPECT_EQ(Current(), 7);
    EXPECT_EQ(SelectedTabs(), std::vector<int>{126});

    // Without the silent sub-page the same change hides every one.
    keys["SUB_GEN_SILENT"] = 0;
    Open<CViewContents_General>(keys);
    category_.SetValue("SHIFTORACHANGE", 1);
    category_.Notify();
    category_.SetValue("SHIFTORACHANGE", 0);
    EXPECT_EQ(Current(), 0);
    EXPECT_TRUE(SelectedTabs().empty());
}

// The tabs as drawn: 103 pixels apart from x 0, the selected one's dark
// face under white text, the others light under dark text, the band's grey
// beyond the last.
TEST_F(Hub8Pages, TabsDrawnSideBySideTheSelectedOneDarkUnderWhiteText) {
    auto keys = kNoGeneral;
    keys["SUB_GEN_KBD"] = 1;
    keys["SUB_GEN_MAX"] = 1;
    auto* page = Open<CViewContents_General>(keys);
    const auto shot = testsupport::CaptureOwnClient(page->GetSafeHwnd());
    ASSERT_GT(shot.width, 0);
    testsupport::SavePixelsPng(shot, L"hub8-category-tabs");
    auto darkBlue = [](COLORREF c) { return GetBValue(c) > 0xA0 && GetRValue(c) < 0x60; };
    auto light = [](COLORREF c) { return GetRValue(c) > 0xD8 && GetGValue(c) > 0xD8 && GetBValue(c) > 0xD8; };
    auto white = [](COLORREF c) { return GetRValue(c) > 0xF0 && GetGValue(c) > 0xF0 && GetBValue(c) > 0xF0; };
    auto ink = [](COLORREF c) { return GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80; };
    // (The faces' outermost pixels are their soft edges.)
    for (int y : {2, 50, 92}) {
        EXPECT_TRUE(darkBlue(shot.At(1, y))) << y;
        EXPECT_TRUE(darkBlue(shot.At(101, y))) << y;
        EXPECT_TRUE(light(shot.At(104, y))) << y;
        EXPECT_TRUE(light(shot.At(205, y))) << y;
        EXPECT_TRUE(light(shot.At(300, y))) << y << ": the band";
    }
    // Captions in their boxes (x 5 to 97, y 56 to 90 of each tab).
    EXPECT_GT(shot.Count(RECT{5, 56, 97, 90}, white), 20) << "white caption on the selected tab";
    EXPECT_GT(shot.Count(RECT{103 + 5, 56, 103 + 97, 90}, ink), 20) << "dark caption on the other";
    EXPECT_EQ(shot.Count(RECT{5, 0, 97, 20}, white), 0) << "no caption above its box";
}

// Made while renders are held, as the module makes the window: the sub-page
// on show draws its background once, at the size it shows at; the other one
// when its tab first shows it.
TEST_F(Hub8Pages, SubPagesMadeWithRendersHeldAreDrawnOnceAtTheirShownSize) {
    auto keys = kNoGeneral;
    keys["SUB_GEN_KBD"] = 1;
    keys["SUB_GEN_MAX"] = 1;
    std::vector<SizedSubPage*> made;
    auto maker = [&made](const SubPageRow& row, CWnd* parent, Model* category) {
        made.push_back(new SizedSubPage(parent, category, row.number, 400, 300));
        return made.back();
    };
    CViewContents_General* page = nullptr;
    {
        const ovelui::RenderHold held;
        page = Open<CViewContents_General>(keys, {}, maker);
    }
    ASSERT_EQ(made.size(), 2u);
    const auto clientOf = [](CWnd* w) {
        RECT rc = {};
        w->GetClientRect(&rc);
        return std::make_pair(static_cast<int>(rc.right), static_cast<int>(rc.bottom));
    };
    EXPECT_EQ(made[0]->drawnAt, (std::vector<std::pair<int, int>>{clientOf(made[0])}));
    EXPECT_TRUE(made[1]->drawnAt.empty()) << "hidden: not drawn yet";

    testsupport::ClickAt(page->Tabs()[1]->GetSafeHwnd(), 50, 40);
    Pump();
    ASSERT_EQ(Current(), 8);
    EXPECT_EQ(made[1]->drawnAt, (std::vector<std::pair<int, int>>{clientOf(made[1])}));
    const auto shot = testsupport::CaptureOwnClient(made[1]->GetSafeHwnd());
    ASSERT_GT(shot.height, 200);
    EXPECT_EQ(shot.At(10, 150), SizedSubPage::RowColour(150));
    EXPECT_EQ(shot.At(200, 10), SizedSubPage::ColumnColour(200));
}

TEST(Hub8PageTabs, TextsAndSizesByLanguageAndMode) {
    const SubPageRow uac = {"SUB_GEN_UAC", 5, 124, L"S_GEN_UAC2", L"S_GEN_UAC_NEWLINE", {L"0412", L"041A"}, false, {}};
    const SubPageRow silent = {"SUB_GEN_SILENT", 7, 126, L"S_GEN_SILENT", L"S_GEN_LIBRARY", {}, true, {}};
    const SubPageRow ble = {"PM_BLE", 16, 135, L"S_GEN_BLE2", nullptr, {}, false, {}};
    const SubPageRow hotspot = {"SUB_NET_MOBILEAP", 22, 141, L"S_WIRELESS_MOBILEAP", L"S_WIRELESS_MOBILEAP_NEWLINE",
                                {L"040E"}, false, {}};
    using Tab = CViewContents_Category;
    EXPECT_STREQ(Tab::TabTextKey(uac, L"0412", false), L"S_GEN_UAC_NEWLINE");
    EXPECT_STREQ(Tab::TabTextKey(uac, L"041A", false), L"S_GEN_UAC_NEWLINE");
    EXPECT_STREQ(Tab::TabTextKey(uac, L"0409", true), L"S_GEN_UAC2");
    EXPECT_STREQ(Tab::TabTextKey(silent, L"0412", false), L"S_GEN_SILENT");
    EXPECT_STREQ(Tab::TabTextKey(silent, L"0409", true), L"S_GEN_LIBRARY");
    EXPECT_STREQ(Tab::TabTextKey(hotspot, L"040E", false), L"S_WIRELESS_MOBILEAP_NEWLINE");
    EXPECT_EQ(Tab::TabFontSize(ble, CString(L'x', 24), L"0409"), 12);
    EXPECT_EQ(Tab::TabFontSize(ble, CString(L'x', 25), L"0409"), 10);
    EXPECT_EQ(Tab::TabFontSize(hotspot, L"Hotspot", L"0405"), 11);
    EXPECT_EQ(Tab::TabFontSize(hotspot, L"Hotspot", L"0409"), 12);
    EXPECT_EQ(Tab::TabFontSize(uac, CString(L'x', 40), L"0405"), 12);
}

// ---------------------------------------------------------------- the page's own scroll bars

void Mouse(HWND hwnd, UINT message, int x, int y, WPARAM keys = 0) {
    ::PostMessageW(hwnd, message, keys, MAKELPARAM(x, y));
    Pump();
}

void Drag(HWND hwnd, POINT from, POINT to) {
    Mouse(hwnd, WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
    Mouse(hwnd, WM_MOUSEMOVE, to.x, to.y, MK_LBUTTON);
    Mouse(hwnd, WM_LBUTTONUP, to.x, to.y);
}

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// Every keyboard-backlight sub-page (6) is as large as given, every maximum
// performance one (8) 476 x 200.
SubPageMaker Sized(int width, int height) {
    return [=](const SubPageRow& row, CWnd* parent, Model* model) -> CViewContentsChild_BaseDlg* {
        if (row.number == 6) return new SizedSubPage(parent, model, 6, width, height);
        return new SizedSubPage(parent, model, row.number, 476, 200);
    };
}

std::map<std::string, int> BacklightAndMaxPerformance() {
    auto keys = kNoGeneral;
    keys["SUB_GEN_KBD"] = 1;
    keys["SUB_GEN_MAX"] = 1;
    return keys;
}

// In a page of 560 x 460 the room below the band is 560 x 366: a bar goes
// beside the sub-page on each axis its content exceeds, the vertical one
// taking 19 pixels of the horizontal room first.
TEST_F(Hub8Pages, TheSubPageGetsABarOnEachAxisItsContentDoesNotFit) {
    const RECT none = {};
    const struct {
        const char* name;
        int width, height;
        RECT sub, vbar, hbar;  // an empty bar rectangle: hidden
    } cases[] = {
        {"fits exactly", 476, 366, {0, 94, 560, 460}, none, none},
        {"taller", 476, 367, {0, 94, 541, 460}, {541, 94, 560, 460}, none},
        {"wider", 900, 200, {0, 94, 560, 441}, none, {0, 441, 560, 460}},
        {"both", 900, 800, {0, 94, 541, 441}, {541, 94, 560, 441}, {0, 441, 541, 460}},
        {"wider only beside the vertical bar", 545, 800, {0, 94, 541, 441}, {541, 94, 560, 441}, {0, 441, 541, 460}},
    };
    for (const auto& c : cases) {
        auto* page = Open<CViewContents_General>(BacklightAndMaxPerformance(), {}, Sized(c.width, c.height));
        ASSERT_EQ(Current(), 6) << c.name;
        CViewContentsChild_BaseDlg* sub = page->CurrentSubPage();
        const HWND hwnd = page->GetSafeHwnd();
        EXPECT_EQ(Text(testsupport::ChildRect(hwnd, sub->GetSafeHwnd())), Text(c.sub)) << c.name;
        const struct {
            kit8::CEvoScrollBar* bar;
            RECT want;
            int total;
        } bars[] = {{page->SubPageVerticalBar(), c.vbar, c.height}, {page->SubPageHorizontalBar(), c.hbar, c.width}};
        for (const auto& b : bars) {
            ASSERT_NE(b.bar, nullptr) << c.name;
            const bool needed = !(b.want == none);
            EXPECT_EQ(b.bar->IsWindowVisible() != FALSE, needed) << c.name;
            if (needed) {
                EXPECT_EQ(Text(testsupport::ChildRect(hwnd, b.bar->GetSafeHwnd())), Text(b.want)) << c.name;
                EXPECT_EQ(b.bar->m_pNotifyWnd, sub) << c.name;
                EXPECT_EQ(b.bar->m_fTotal, static_cast<float>(b.total)) << c.name;
            } else {
                EXPECT_EQ(b.bar->m_pNotifyWnd, nullptr) << c.name;
                EXPECT_EQ(b.bar->m_nMaxPos, 0) << c.name;
            }
        }
        EXPECT_EQ(sub->m_pVScrollBar, page->SubPageVerticalBar()) << c.name;
        EXPECT_EQ(sub->m_pHScrollBar, page->SubPageHorizontalBar()) << c.name;
    }
}

// Dragging the bars' thumbs, the wheel, switching tabs and resizing: the
// sub-page shows the content rows and columns its offsets say.
TEST_F(Hub8Pages, ATallSubPageScrollsWithThePageBarsAndKeepsItsOffsetAcrossTabs) {
    auto* page = Open<CViewContents_General>(BacklightAndMaxPerformance(), {}, Sized(476, 800));
    auto* tall = static_cast<SizedSubPage*>(page->SubPages()[0]);
    auto* other = static_cast<SizedSubPage*>(page->SubPages()[1]);
    kit8::CEvoScrollBar* bar = page->SubPageVerticalBar();
    ASSERT_TRUE(bar->IsWindowVisible());
    EXPECT_EQ(tall->m_nMaxVPos, 800 - 366);

    // The thumb (366 * 366 / 800 = 167 pixels) dragged 100 of its 199
    // pixels of room: 434 / 199 * 100 rows.
    Drag(bar->GetSafeHwnd(), {9, 50}, {9, 150});
    EXPECT_EQ(bar->m_nPos, 218);
    EXPECT_EQ(tall->m_nVPos, 218);
    auto shot = testsupport::CaptureOwnClient(tall->GetSafeHwnd());
    ASSERT_GT(shot.width, 0);
    EXPECT_EQ(shot.At(10, 0), SizedSubPage::RowColour(218));
    EXPECT_EQ(shot.At(10, 100), SizedSubPage::RowColour(318));

    // The wheel over the sub-page scrolls it 20 rows; the bar follows.
    POINT screen = {10, 10};
    ::ClientToScreen(tall->GetSafeHwnd(), &screen);
    ::SendMessageW(tall->GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(tall->m_nVPos, 238);
    EXPECT_EQ(bar->m_nPos, 238);

    // A short sub-page: no bar, its full width; back on the tall one, the
    // bar is there again at the offset the sub-page kept.
    testsupport::ClickAt(page->Tabs()[1]->GetSafeHwnd(), 50, 40);
    Pump();
    ASSERT_EQ(Current(), 8);
    EXPECT_FALSE(bar->IsWindowVisible());
    EXPECT_EQ(bar->m_pNotifyWnd, nullptr);
    EXPECT_EQ(Text(testsupport::ChildRect(page->GetSafeHwnd(), other->GetSafeHwnd())), Text({0, 94, 560, 460}));
    testsupport::ClickAt(page->Tabs()[0]->GetSafeHwnd(), 50, 40);
    Pump();
    ASSERT_EQ(Current(), 6);
    EXPECT_TRUE(bar->IsWindowVisible());
    EXPECT_EQ(bar->m_pNotifyWnd, tall);
    EXPECT_EQ(bar->m_nPos, 238);
    EXPECT_EQ(tall->Shown(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(other->Shown(), (std::vector<int>{0, 1, 0}));

    // Dragged past the end: the last row shows at the bottom.
    Drag(bar->GetSafeHwnd(), {9, 120}, {9, 900});
    EXPECT_EQ(tall->m_nVPos, 434);
    shot = testsupport::CaptureOwnClient(tall->GetSafeHwnd());
    EXPECT_EQ(shot.At(10, 365), SizedSubPage::RowColour(799));
    testsupport::SavePixelsPng(testsupport::CaptureOwnClient(page->GetSafeHwnd()), L"hub8-category-scrolled");

    // A page tall enough for the whole content: the bar goes, the content
    // is back at its top.
    page->MoveWindow(0, 0, 560, 1000);
    Pump();
    EXPECT_FALSE(bar->IsWindowVisible());
    EXPECT_EQ(tall->m_nVPos, 0);
    EXPECT_EQ(Text(testsupport::ChildRect(page->GetSafeHwnd(), tall->GetSafeHwnd())), Text({0, 94, 560, 1000}));
}

TEST_F(Hub8Pages, AWideSubPageScrollsWithTheHorizontalBar) {
    auto* page = Open<CViewContents_General>(BacklightAndMaxPerformance(), {}, Sized(900, 200));
    auto* wide = page->CurrentSubPage();
    kit8::CEvoScrollBar* bar = page->SubPageHorizontalBar();
    ASSERT_TRUE(bar->IsWindowVisible());
    // The thumb (560 * 560 / 900 = 348 pixels) dragged 100 of its 212
    // pixels of room: 340 / 212 * 100 columns; no threshold across.
    Drag(bar->GetSafeHwnd(), {50, 9}, {150, 9});
    EXPECT_EQ(wide->m_nHPos, 160);
    auto shot = testsupport::CaptureOwnClient(wide->GetSafeHwnd());
    ASSERT_GT(shot.width, 0);
    EXPECT_EQ(shot.At(5, 5), SizedSubPage::ColumnColour(165));
    EXPECT_EQ(shot.At(300, 5), SizedSubPage::ColumnColour(460));
}

// Right to left: the same layout, mirrored by the windows alone: the first
// tab at the right edge, a tall sub-page's bar on the left.
TEST_F(Hub8Pages, MirroredTabsAndBarsFromTheRight) {
    kit8::SetRightToLeftLayout(1);
    auto* page = Open<CViewContents_General>(BacklightAndMaxPerformance(), {}, Sized(476, 800));
    kit8::SetRightToLeftLayout(0);
    RECT pageRect, first, second, bar;
    page->GetWindowRect(&pageRect);
    page->Tabs()[0]->GetWindowRect(&first);
    page->Tabs()[1]->GetWindowRect(&second);
    page->SubPageVerticalBar()->GetWindowRect(&bar);
    EXPECT_EQ(pageRect.right - first.right, 0);
    EXPECT_EQ(pageRect.right - second.right, 103);
    EXPECT_EQ(bar.left - pageRect.left, 0);
    EXPECT_EQ(bar.top - pageRect.top, 94);
    EXPECT_EQ(bar.right - bar.left, 19);
}

}  // namespace
