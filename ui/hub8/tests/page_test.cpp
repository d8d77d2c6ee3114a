// Category pages in this process: which tabs they make, where, and how they
// switch sub-pages on tab clicks and mode changes.
#include "ViewContents.h"
#include "resource.h"

#include <kit8/kit.h>
#include <ovelmfc/gdiplus.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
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

// A page whose feature sub-pages are plain child dialogs, except the
// numbers left out (not built, as in the module today).
template <typename Page>
class TestPage : public Page {
public:
    TestPage(CWnd* parent, Model* category, Model* window, std::vector<int> missing)
        : Page(parent, category, window), missing_(std::move(missing)) {}

protected:
    CViewContentsChild_BaseDlg* MakeSubPage(const SubPageRow& row) override {
        for (int n : missing_)
            if (n == row.number) return nullptr;
        return new CViewContentsChild_BaseDlg(IDD_PAGE_DISPLAY, this, row.number);
    }

private:
    std::vector<int> missing_;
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
    Page* Open(std::map<std::string, int> keys, std::vector<int> missing = {}) {
        for (const auto& [key, value] : keys) category_.SetValue(key, value);
        auto* page = new TestPage<Page>(host_.get(), &category_, &window_, std::move(missing));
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

}  // namespace
