/*
 * Puts a recording page in place of the real ones: RegisterTestPages sets a maker per page number,
 * and a maker builds a TestPageView with the layout of its page. The view's controller logs the
 * codes it gets and builds two sections on WM_INITDIALOG. Model notifications become a list of the
 * watched keys found at 1. TestPage later finds such a view again through the root view.
 */
#include "test_page.h"

#include "View_Root.h"

#include <widgets/resources.h>

#include <ostream>

std::ostream& operator<<(std::ostream& out, const ViewCode& c) {
    return out << "{" << c.code << ", " << c.wParam << ", " << c.lParam << "}";
}

namespace {

const char* const kWatchedKeys[] = {"LCDBRIGHTNESSCHANGE", "SILENTMODECHANGE", "KBDBACKLITCHANGE", "WIRELESSCHANGE",
                                    "WIFICHANGE",          "MOBILEAPCHANGE",   "RESCANWIFI",       "FB_ADVANCED",
                                    "SHIFTORACHANGE",      "FASTBOOTCHANGE"};

class TestPageController : public Controller {
public:
    explicit TestPageController(TestPageView* view) : Controller(view), view_(view) {
        // The key is 0 from construction until WM_INITDIALOG has built both sections and sets it
        // to 1.
        if (Model* model = GetModel()) model->SetValue(view->InitialiseKey(), 0);
    }
    using Controller::OnMsg;
    LRESULT OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) override {
        view_->codes.push_back({code, wParam, lParam});
        if (code == WM_INITDIALOG) {
            view_->AddSection(1, 141);
            view_->AddSection(2, 100);
            view_->CreateSections();
            if (Model* model = GetModel()) model->SetValue(view_->InitialiseKey(), 1);
        }
        // Runs last, so on WM_INITDIALOG the hook finds the sections built and the initialise key
        // at 1.
        if ((code == WM_INITDIALOG || code == PageViewFrame::kShown) && view_->onShown) view_->onShown(view_);
        return 0;
    }

private:
    TestPageView* view_;
};

template <int Page>
CViewContents_BaseDlg* MakeTestPage(Model* model) {
    return new TestPageView(model, TestPageLayout(Page));
}

}  // namespace

TestPageView::TestPageView(Model* model, const Layout& layout) : PageViewFrame(model, layout) {
    widgets::ImagePtr image = LoadPngImage(7187);
    // Ownership passes to `icon`, which frees the image together with the view.
    icon.reset(image.release());
    Initialize();
}

TestPageView::~TestPageView() {
    // Done here, while the overrides of this class can still be reached; in a base destructor the
    // messages of the destruction would no longer get to them.
    if (m_hWnd) DestroyWindow();
}

Controller* TestPageView::CreateController() { return new TestPageController(this); }

void TestPageView::OnModelUpdate(Subject*) {
    const Model* model = GetModel();
    for (const char* key : kWatchedKeys) {
        int value = 0;
        // A key left at 1 is recorded again at the next notification, so the list can hold the
        // same key several times.
        if (model->getValue(key, value) && value == 1) pulses.push_back(key);
    }
}

void TestPageView::DrawSection(CDC* dc, SectionEntry s, int width) {
    DrawPageText(dc, icon.get(), kTestSectionTitle, kTestSectionText, 10, s.y, width - 10, s.y + s.height);
}

PageViewFrame::Layout TestPageLayout(int page) {
    using A = PageViewFrame::Activation;
    const A plain{};
    const A general{true, false, PageViewFrame::kNoHideNotice, false};
    const A power{false, false, PageViewFrame::kAlwaysHideNotice, false};
    const A wireless{false, false, PageViewFrame::kInitialisedHideNotice, false};
    const A wirelessVariant{false, false, PageViewFrame::kNoHideNotice, true};
    const A gameMode{false, true, PageViewFrame::kNoHideNotice, false};
    const View_Root::PageRow* row = View_Root::FindPageRow(page);
    // A page number without a row in the root view's table still gets a layout, with template
    // 7143.
    const UINT id = row ? row->templateId : 7143;
    switch (page) {
        case 1: return {id, 1, 1418, 486, "GEN", L"S_COMMON_MENU_GENERAL", general};
        case 2: return {id, 2, 700, 486, "EC", L"S_COMMON_MENU_EC", plain};
        case 3: return {id, 3, 1032, 486, "PM", L"S_COMMON_MENU_POWER", power};
        case 4: return {id, 4, 718, 486, "WLNET", L"S_COMMON_MENU_WIRELESS", wireless};
        case 5: return {id, 5, 486, 486, "WNET", L"S_COMMON_MENU_WIRED", general};
        case 6: return {id, 6, 700, 486, "DP", L"S_COMMON_MENU_DISPLAY", plain};
        case 8: return {id, 8, 753, 486, "WP", L"S_COMMON_MENU_SCREEN", plain};
        case 9: return {id, 9, 1050, 486, "SND", L"S_COMMON_MENU_SOUND", plain};
        case 10: return {id, 10, 906, 486, "MS", L"S_COMMON_MENU_MS", gameMode};
        case 13:
        // Pages 13 and 15 take number, sizes, key and title from page 4; only the template of
        // their own row and the activation can differ.
        case 15: return {id, 4, 718, 486, "WLNET", L"S_COMMON_MENU_WIRELESS", wirelessVariant};
        default: return {id, 14, 700, 486, "FB", L"S_COMMON_MENU_FB", plain};
    }
}

void RegisterTestPages() {
    SetPageViewMaker(1, MakeTestPage<1>);
    SetPageViewMaker(2, MakeTestPage<2>);
    SetPageViewMaker(3, MakeTestPage<3>);
    SetPageViewMaker(4, MakeTestPage<4>);
    SetPageViewMaker(5, MakeTestPage<5>);
    SetPageViewMaker(6, MakeTestPage<6>);
    SetPageViewMaker(8, MakeTestPage<8>);
    SetPageViewMaker(9, MakeTestPage<9>);
    SetPageViewMaker(10, MakeTestPage<10>);
    SetPageViewMaker(13, MakeTestPage<13>);
    SetPageViewMaker(14, MakeTestPage<14>);
    SetPageViewMaker(15, MakeTestPage<15>);
}

TestPageView* TestPage(CWnd* root, int page) {
    auto* view = dynamic_cast<View_Root*>(root);
    if (!view) return nullptr;
    const View_Root::PageRow* row = View_Root::FindPageRow(page);
    // Views for 13 and 15 were built under number 4, so they are looked up by it, while the row is
    // checked for the number passed in. A view made by another maker ends as null in the cast
    // below.
    CViewContents_BaseDlg* found = view->FindPage(page == 13 || page == 15 ? 4 : page);
    if (!row || !found) return nullptr;
    return dynamic_cast<TestPageView*>(found);
}
