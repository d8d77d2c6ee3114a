// The frame every feature sub-page of the category pages shares: a view on
// the category's model with the standard header (icon, separator, title,
// description, the OFF/ON switch, the hidden help button and "Default"), and
// a controller base holding the command exchange of every page.
#pragma once

#include "ViewContentsBaseDlg.h"

#include <kit8/buttons.h>
#include <kit8/sliders.h>
#include <ovelbase/Controller.h>
#include <ovelbase/View.h>
#include <ovelmfc/gdiplus_headers.h>

#include <cstdint>
#include <memory>

// What one switch page puts in its header section and under which ids.
struct FeaturePageLook {
    UINT templateId;
    int pageKey;
    UINT icon;
    int sectionId;
    int sectionHeight;
    UINT switchId;
    UINT helpId;  // also the help topic
    UINT defaultId;
    const wchar_t* titleKey;
    const wchar_t* descriptionKey;
    bool longTitle;         // 15 px at y 16 past 32 characters
    const char* stateKey;   // what the switch shows: on only for 1
    const char* gateKey;    // null: the page does not refresh through the model
    const char* initKey;    // null: the page may build its section again
    bool reportsInit;       // WM_INITDIALOG goes to the controller
};

// Geometry of the standard header, apart from any window.
namespace feature_header {
constexpr int kIconX = 15, kIconY = 13;
constexpr int kSeparatorX = 20, kSeparatorY = 49;
constexpr int kTitleX = 54;
constexpr int kDescriptionX = 20, kDescriptionY = 58;
constexpr int kOffX = 41, kOnX = 132, kLabelGap = 32;
constexpr int kSwitchX = 71, kSwitchGap = 30, kSwitchWidth = 50, kSwitchHeight = 26;
constexpr int kButtonHeight = 26, kHelpWidth = 32;
constexpr COLORREF kTitleColour = 0xFF000000, kDescriptionColour = 0xFF666666;
constexpr COLORREF kOffColour = 0xFF333333, kOnColour = 0xFF218000;

// x of a drawing at x, w wide, in an image W wide: mirrored x' = W - (x + w)
// when the UI reads right to left.
int PlaceX(int x, int w, int pageWidth, bool rightToLeft);
// Title font size and top for the looked-up title.
struct TitleFace {
    float size;
    int y;
};
TitleFace TitleFaceFor(const CString& title, bool longTitle);
// Width of the "Default" button for a caption measured w wide.
int DefaultButtonWidth(float captionWidth);
// The right edge the header's buttons keep: the client width less 1, the
// content edge 475 on a narrower client.
int ButtonEdge(int clientWidth);
// A page's standard "Default" button for a section; its width in `width`.
std::unique_ptr<kit8::CEvoTextButton> MakeDefaultButton(CWnd* parent, UINT id, PageSection section, int* width);
}  // namespace feature_header

class CViewContentsChild_FeatureDlg : public CViewContentsChild_BaseDlg, public View {
public:
    CViewContentsChild_FeatureDlg(const FeaturePageLook& look, CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_FeatureDlg() override;

    // While the page's gate is 1: the switch from the state key.
    void OnModelUpdate(Subject*) override;
    void OnActivate(bool shown) override;
    void DrawBackground(CDC* dc, int width, int height) override;
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;
    void LayoutSection(PageSection section) override;

    // The switch on for state 1 only (2, unreadable, shows off).
    virtual void ShowState();
    const FeaturePageLook& Look() const noexcept { return m_look; }
    kit8::CEvoSlideButton* Switch() const noexcept { return m_pSwitch.get(); }
    int DescriptionBottom() const noexcept { return m_nDescriptionBottom; }
    int DefaultWidth() const noexcept { return m_nDefaultWidth; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The title key of the header (pages choosing one by language override).
    virtual CString TitleKey() const { return m_look.titleKey; }
    // The description key of the header (pages choosing one by model keys
    // override).
    virtual CString DescriptionKey() const { return m_look.descriptionKey; }
    // The title's size and top (pages choosing them by language override).
    virtual feature_header::TitleFace TitleFaceOf(const CString& title) const {
        return feature_header::TitleFaceFor(title, m_look.longTitle);
    }
    // After the controller had a switch flip or a button click: pages whose
    // controller answers at once show the state key again, so a change that
    // did not happen is not shown.
    virtual bool ShowsStateAfterInput() const { return true; }
    int Key(const char* key) const { return GetModel()->GetValue(key); }

    // Icon, separator, title and description of the header; the
    // description's bottom below the section's top.
    float DrawHeaderTop(CDC* dc, int height, int y, int pageWidth, bool withDescription = true);
    // A 12 px regular text measured in a box, at (x, y) (mirrored with its
    // width); its measured height.
    float DrawBoundedText(CDC* dc, const CString& text, COLORREF argb, int x, float y, int boxWidth, int boxHeight,
                          bool rightToLeft, int pageWidth);
    // "OFF" at x 41 and "ON" at x 132 (trading places when mirrored).
    void DrawOnOffLabels(CDC* dc, int height, float labelY, int pageWidth);
    // A text's box measured in boxWidth x boxHeight (unbounded by default).
    Gdiplus::RectF MeasureText(CDC* dc, const CString& text, float size, bool bold, float boxWidth = 10000.0f,
                               float boxHeight = 10000.0f);
    // The text drawn at (x, y) in the box it measured.
    void DrawTextIn(CDC* dc, const CString& text, float size, bool bold, COLORREF argb, float x, float y,
                    const Gdiplus::RectF& box);
    // A 12 px regular text at (x, y), unbounded, mirrored with its width.
    void DrawPlainText(CDC* dc, const CString& text, COLORREF argb, int x, float y, int pageWidth);
    // The hidden help button and "Default" of the header section.
    void CreateHeaderButtons(PageSection section);

    const FeaturePageLook& m_look;
    kit8::ImagePtr m_pIcon, m_pSeparator;
    std::unique_ptr<kit8::CEvoSlideButton> m_pSwitch;
    std::unique_ptr<kit8::CEvoButton> m_pHelp;
    std::unique_ptr<kit8::CEvoTextButton> m_pDefault;
    int m_nDescriptionBottom = 0;
    int m_nDefaultWidth = 95;
};

// The command exchange of a page's controller: a getter's result or the
// page's fallback, a setter pushed only when it exists, help, the gated
// refresh.
class Controller_ContentsChild_Feature : public Controller {
public:
    explicit Controller_ContentsChild_Feature(View* view) : Controller(view) {}

    // Result `index` of the pushed getter; `fallback` when it is missing.
    static int ReadResult(const wchar_t* name, int fallback, int index = 0);
    // Pushes the command when it exists; whether it did.
    static bool Push(const wchar_t* name);
    // Pushes the command (a handle of OVELAPI_GetCommand) on a thread of its
    // own that touches nothing else and keeps the module loaded until it
    // ends; whether the thread started.
    static bool PushOnWorker(uint32_t command);

protected:
    int Key(const char* key) const { return GetModel()->GetValue(key); }
    void Set(const char* key, int value) { GetModel()->SetValue(key, value); }
    // gate = 1, the model notified, gate = 0.
    void NotifyGated(const char* gate);
    // gate = 1, the page's own view refreshed, gate = 0.
    void RefreshViewGated(const char* gate);
};
