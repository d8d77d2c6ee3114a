// A page view on the shared page frame for tests: its controller records
// the view codes it gets and builds two sections on WM_INITDIALOG; the view
// records the pulses of its page model.
#pragma once

#include "PageViewFrame.h"

#include <ovelmfc/gdiplus_headers.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct ViewCode {
    UINT code;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const ViewCode& o) const { return code == o.code && wParam == o.wParam && lParam == o.lParam; }
};
std::ostream& operator<<(std::ostream& out, const ViewCode& c);

class TestPageView : public PageViewFrame {
public:
    TestPageView(Model* model, const Layout& layout);
    ~TestPageView() override;

    Controller* CreateController() override;
    void OnModelUpdate(Subject*) override;

    void DrawSection(CDC* dc, SectionEntry section, int width) override;
    void CreateSection(SectionEntry section) override { created.push_back(section.id); }
    void LayoutSection(SectionEntry) override {}

    std::vector<ViewCode> codes;
    std::vector<int> created;
    // The sizes the page image was rendered at.
    std::vector<std::pair<int, int>> renders;
    // Renders to come that throw before the page image is whole.
    int failingRenders = 0;
    // Change keys seen set to 1 at a notification of the page model.
    std::vector<std::string> pulses;
    // Runs inside the controller's handling of WM_INITDIALOG / 1000.
    void (*onShown)(TestPageView*) = nullptr;
    std::unique_ptr<Gdiplus::Image> icon;

protected:
    void DrawPageExtras(CDC*, int cx, int cy) override {
        if (failingRenders > 0) {
            --failingRenders;
            throw std::runtime_error("page image");
        }
        renders.push_back({cx, cy});
    }
};

// Layouts of the pages of the root view's table, shaped as the pages are
// (sizes, initialisation keys, how they report hiding).
PageViewFrame::Layout TestPageLayout(int page);
// Registers the test page as the view of each page of the root view's table.
void RegisterTestPages();
// The test page the root view created for `page`, or null.
TestPageView* TestPage(CWnd* root, int page);

constexpr wchar_t kTestSectionTitle[] = L"Section title";
constexpr wchar_t kTestSectionText[] = L"Description of the section";
