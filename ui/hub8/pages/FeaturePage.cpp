/*
 * Draws and runs a one-section feature page: icon, title, separator, description, an OFF/ON switch
 * and two header buttons, set up from a FeaturePageLook. Building the dialog adds the section,
 * works out its offset and creates the controls; painting measures the description and moves the
 * switch below it. Input goes to the controller first, then the switch can be set again from the
 * model key named in the look. Model notifications reach the switch only while a gate key is
 * nonzero, which the controller helpers raise around an update. Drawn positions are mirrored by
 * hand for right-to-left layouts.
 */
#include "pages/FeaturePage.h"

#include "hub_utils.h"
#include "pages/PagePainter.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovel/unique_handle.h>
#include <ovelapi/named_command.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/handoff.h>

#include <algorithm>
#include <memory>

namespace feature_header {

// Mirrors the left edge of a box, so its width is needed too: x 20 and width 30 on a page 800 wide
// give 750, which leaves the same 20 free on the right.
int PlaceX(int x, int w, int pageWidth, bool rightToLeft) { return rightToLeft ? pageWidth - (x + w) : x; }

// The smaller face needs both the flag and more than 32 characters; a title of exactly 32 keeps
// the large one. The second number is the offset from the section top, larger for the smaller
// face.
TitleFace TitleFaceFor(const CString& title, bool longTitle) {
    if (longTitle && title.GetLength() > 32) return {15.0f, 16};
    return {17.0f, 13};
}

// Adds 30 to the caption and never goes below 95: a caption of 40.0 gives 95, one of 88.5 gives
// 118 because the fraction is cut off.
int DefaultButtonWidth(float captionWidth) { return std::max(95, static_cast<int>(captionWidth + 30.0f)); }

// A client narrower than the page still gets the full page's edge, so the header buttons keep
// their place on the page instead of sliding left over the title.
int ButtonEdge(int clientWidth) {
    return clientWidth < CViewContents_BaseDlg::kPageWidth ? CViewContents_BaseDlg::kPageWidth - 1 : clientWidth - 1;
}

}  // namespace feature_header

namespace {

using namespace feature_header;

constexpr UINT kSeparatorPicture = 8273;
constexpr UINT kHelpNormal = 8233, kHelpPressed = 8235, kHelpHover = 8234, kHelpDisabled = 8232;
constexpr UINT kDefaultNormal = 8209, kDefaultPressed = 8211, kDefaultHover = 8210, kDefaultDisabled = 8208;
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr float kDefaultCaptionBox = CViewContents_BaseDlg::kPageWidth - 114;

}  // namespace

// ---------------------------------------------------------------- view

CViewContentsChild_FeatureDlg::CViewContentsChild_FeatureDlg(const FeaturePageLook& look, CWnd* parent,
                                                             Model* categoryModel)
    : CViewContentsChild_BaseDlg(look.templateId, parent, look.pageKey),
      View(categoryModel),
      m_look(look),
      m_pIcon(kit8::LoadPngResource(look.icon)),
      m_pSeparator(kit8::LoadPngResource(kSeparatorPicture)) {}

// The windows are destroyed here, while the control objects still exist; the owning pointers
// delete the objects after this body ends. The casts give the list one element type.
CViewContentsChild_FeatureDlg::~CViewContentsChild_FeatureDlg() {
    for (CWnd* control : {static_cast<CWnd*>(m_pSwitch.get()), static_cast<CWnd*>(m_pHelp.get()),
                          static_cast<CWnd*>(m_pDefault.get())})
        if (control && control->GetSafeHwnd()) control->DestroyWindow();
}

BOOL CViewContentsChild_FeatureDlg::OnInitDialog() {
    CViewContents_BaseDlg::OnInitDialog();
    m_bDragScroll = 1;
    // A value of 1 under the optional init key leaves the page empty: no section is added and no
    // controls are made, which is why later code tests the control pointers.
    if (m_look.initKey && Key(m_look.initKey) == 1) return TRUE;
    AddSection(m_look.sectionId, m_look.sectionHeight);
    // CreateSection places its controls from section.y, so the offsets must be worked out before
    // the sections are created.
    RecalcSectionOffsets();
    CreateSections();
    // Sent last, so the controller starts on a page whose section has already been set up.
    if (m_look.reportsInit) GetController()->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    return TRUE;
}

// Without a gate key, or with the gate at 0, a notification changes nothing. NotifyGated and
// RefreshViewGated open the gate for the length of one update.
void CViewContentsChild_FeatureDlg::OnModelUpdate(Subject*) {
    if (!m_look.gateKey || Key(m_look.gateKey) == 0) return;
    ShowState();
}

// Exactly 1 counts as on; any other model value shows the switch as off. A page without a switch
// window is left alone.
void CViewContentsChild_FeatureDlg::ShowState() {
    if (m_pSwitch && m_pSwitch->GetSafeHwnd()) m_pSwitch->SetCheck(Key(m_look.stateKey) == 1 ? 1 : 0);
}

void CViewContentsChild_FeatureDlg::OnActivate(bool shown) {
    // The controller hears of the change first, so whatever it writes to the model is already
    // there when ShowState reads it.
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    if (shown) ShowState();
}

void CViewContentsChild_FeatureDlg::DrawBackground(CDC* dc, int width, int height) {
    // The base background goes first, since the sections are drawn on top of it.
    CViewContents_BaseDlg::DrawBackground(dc, width, height);
    for (const PageSection& section : m_sections) DrawSection(dc, section.id, section.height, section.y, width);
}

void CViewContentsChild_FeatureDlg::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != m_look.sectionId) return;
    // The value is relative to the section top, hence the y added again for the labels and the
    // switch.
    const float bottom = DrawHeaderTop(dc, height, y, pageWidth);
    DrawOnOffLabels(dc, height, y + bottom + kLabelGap, pageWidth);
    const int whole = static_cast<int>(bottom);
    // The move happens only when the whole-pixel bottom changes, not at each paint: 85.2 and 85.9
    // both give 85. The value is stored only once the switch exists, so a paint before that does
    // not use up the move.
    if (whole != m_nDescriptionBottom && m_pSwitch && m_pSwitch->GetSafeHwnd()) {
        m_nDescriptionBottom = whole;
        m_pSwitch->MoveWindow(kSwitchX, y + whole + kSwitchGap, kSwitchWidth, kSwitchHeight, TRUE);
    }
}

float CViewContentsChild_FeatureDlg::DrawHeaderTop(CDC* dc, int height, int y, int pageWidth, bool withDescription) {
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const int w = pageWidth;
    PagePainter painter(dc->GetSafeHdc());

    if (Gdiplus::Image* icon = m_pIcon.get()) {
        const int iw = static_cast<int>(icon->GetWidth()), ih = static_cast<int>(icon->GetHeight());
        painter.DrawImage(icon, PlaceX(kIconX, iw, w, rtl), y + kIconY, iw, ih);
    }
    if (Gdiplus::Image* separator = m_pSeparator.get()) {
        // The line spans the page less 37, so a page 800 wide gets a separator of 763.
        const int sw = w - 37;
        painter.DrawStretched(separator, PlaceX(kSeparatorX, sw, w, rtl), y + kSeparatorY, sw,
                              static_cast<int>(separator->GetHeight()));
    }

    // The header has room for one line above its separator; a title that is
    // also a two-line tab caption is shown on one line.
    CString title = LoadLanguageString(TitleKey());
    title.Replace(L"\r\n", L" ");
    const TitleFace face = TitleFaceOf(title);
    auto titleFont = PagePainter::MakeFont(face.size, Gdiplus::FontStyleRegular);
    const Gdiplus::RectF titleBox = painter.Measure(title, *titleFont, 386, 140);
    // Text is mirrored by its measured width, so the title's right edge ends kTitleX from the
    // page's right side.
    const float titleX = rtl ? w - (kTitleX + titleBox.Width) : static_cast<float>(kTitleX);
    painter.Draw(title, *titleFont, kTitleColour, titleX, static_cast<float>(y + face.y), titleBox);
    // A caller that leaves the description out gets the offset where it would have started and can
    // place its own content there.
    if (!withDescription) return kDescriptionY;

    const CString description = LoadLanguageString(DescriptionKey());
    auto textFont = PagePainter::MakeFont(12.0f, Gdiplus::FontStyleRegular);
    // The measuring width is limited to the page less 37, so the height returned below follows the
    // page width and the length of the translated text.
    const Gdiplus::RectF descriptionBox =
        painter.Measure(description, *textFont, static_cast<float>(w - 37), static_cast<float>(height));
    const float descriptionX =
        rtl ? w - (kDescriptionX + descriptionBox.Width) : static_cast<float>(kDescriptionX);
    painter.Draw(description, *textFont, kDescriptionColour, descriptionX, static_cast<float>(y + kDescriptionY),
                 descriptionBox);
    return kDescriptionY + descriptionBox.Height;
}

void CViewContentsChild_FeatureDlg::DrawOnOffLabels(CDC* dc, int height, float labelY, int pageWidth) {
    // OFF and ON keep their order either way round: mirrored, each takes
    // the other's place.
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const int w = pageWidth;
    PagePainter painter(dc->GetSafeHdc());
    auto labelFont = PagePainter::MakeFont(12.0f, Gdiplus::FontStyleBold);
    const float boxWidth = static_cast<float>(w - 37), boxHeight = static_cast<float>(height);
    const CString off = L"OFF", on = L"ON";
    const Gdiplus::RectF offBox = painter.Measure(off, *labelFont, boxWidth, boxHeight);
    const Gdiplus::RectF onBox = painter.Measure(on, *labelFont, boxWidth, boxHeight);
    // Mirrored, OFF ends kOnX from the right side and ON ends kOffX from it; that swap keeps OFF
    // on the left.
    painter.Draw(off, *labelFont, kOffColour, rtl ? w - (offBox.Width + kOnX) : kOffX, labelY, offBox);
    painter.Draw(on, *labelFont, kOnColour, rtl ? w - (onBox.Width + kOffX) : kOnX, labelY, onBox);
}

// Takes the direction from the caller instead of asking the layout, and returns the measured
// height so that the caller can place what follows underneath.
float CViewContentsChild_FeatureDlg::DrawBoundedText(CDC* dc, const CString& text, COLORREF argb, int x, float y,
                                                     int boxWidth, int boxHeight, bool rightToLeft, int pageWidth) {
    PagePainter painter(dc->GetSafeHdc());
    auto font = PagePainter::MakeFont(12.0f, Gdiplus::FontStyleRegular);
    const Gdiplus::RectF box =
        painter.Measure(text, *font, static_cast<float>(boxWidth), static_cast<float>(boxHeight));
    painter.Draw(text, *font, argb, rightToLeft ? pageWidth - (x + box.Width) : static_cast<float>(x), y, box);
    return box.Height;
}

// Pairs with DrawTextIn: pass the same size and weight to both, or the box will not fit the drawn
// text.
Gdiplus::RectF CViewContentsChild_FeatureDlg::MeasureText(CDC* dc, const CString& text, float size, bool bold,
                                                          float boxWidth, float boxHeight) {
    PagePainter painter(dc->GetSafeHdc());
    auto font = PagePainter::MakeFont(size, bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
    return painter.Measure(text, *font, boxWidth, boxHeight);
}

// Draws at x as given, with no mirroring; the caller does that from the measured box.
void CViewContentsChild_FeatureDlg::DrawTextIn(CDC* dc, const CString& text, float size, bool bold, COLORREF argb,
                                               float x, float y, const Gdiplus::RectF& box) {
    PagePainter painter(dc->GetSafeHdc());
    auto font = PagePainter::MakeFont(size, bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
    painter.Draw(text, *font, argb, x, y, box);
}

void CViewContentsChild_FeatureDlg::DrawPlainText(CDC* dc, const CString& text, COLORREF argb, int x, float y,
                                                  int pageWidth) {
    const bool rtl = kit8::RightToLeftLayout() != 0;
    PagePainter painter(dc->GetSafeHdc());
    auto font = PagePainter::MakeFont(12.0f, Gdiplus::FontStyleRegular);
    // The very large box keeps the text from wrapping at the page width, so its own line breaks
    // decide the lines.
    const Gdiplus::RectF box = painter.Measure(text, *font, 10000.0f, 10000.0f);
    painter.Draw(text, *font, argb, rtl ? pageWidth - (x + box.Width) : static_cast<float>(x), y, box);
}

void CViewContentsChild_FeatureDlg::CreateSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    const int y = section.y;
    m_pSwitch = std::make_unique<kit8::CEvoSlideButton>();
    // A starting place of 52 by 26; DrawSection moves the switch once the description has been
    // measured.
    m_pSwitch->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{72, y + 97, 124, y + 123}, this, m_look.switchId);
    CreateHeaderButtons(section);
}

void CViewContentsChild_FeatureDlg::CreateHeaderButtons(PageSection section) {
    RECT client;
    GetClientRect(&client);
    const int r = client.right - 1, y = section.y;
    m_pHelp = std::make_unique<kit8::CEvoButton>();
    m_pHelp->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{r - 48, y + 13, r - 48 + kHelpWidth, y + 39}, this,
                    m_look.helpId);
    m_pHelp->SetImages(kHelpNormal, kHelpPressed, kHelpHover, kHelpDisabled, kHelpPressed);
    m_pHelp->m_crNormal = m_pHelp->m_crPressed = m_pHelp->m_crHover = m_pHelp->m_crDisabled =
        m_pHelp->m_crSelected = kWhite;
    // The button starts hidden, and LayoutSection moves it without showing it.
    m_pHelp->ShowWindow(SW_HIDE);

    // The measured width is kept in the member because LayoutSection needs it for each later move.
    m_pDefault = MakeDefaultButton(this, m_look.defaultId, section, &m_nDefaultWidth);
}

std::unique_ptr<kit8::CEvoTextButton> feature_header::MakeDefaultButton(CWnd* parent, UINT id, PageSection section,
                                                                       int* width) {
    RECT client;
    parent->GetClientRect(&client);
    const int r = client.right - 1, y = section.y;
    const CString caption = LoadLanguageString(L"S_COMMON_BTN_DEFAULT");
    int w = 95;
    {
        // No paint is under way here, so the caption is measured on a screen device context. The
        // inner block ends its use before the button is created, and the painter, declared later,
        // is destroyed before it.
        const ovel::WindowDc screen(nullptr);
        PagePainter painter(screen.get());
        auto font = PagePainter::MakeFont(12.0f, Gdiplus::FontStyleRegular);
        w = DefaultButtonWidth(
            painter.Measure(caption, *font, kDefaultCaptionBox, static_cast<float>(section.height)).Width);
    }
    if (width) *width = w;
    auto button = std::make_unique<kit8::CEvoTextButton>();
    // The right edge is fixed and a longer caption grows to the left: with client.right 800 and
    // width 95, r is 799 and the button runs from 646 to 741.
    button->Create(nullptr, caption, WS_CHILD | WS_VISIBLE, RECT{r - 58 - w, y + 13, r - 58, y + 39}, parent, id);
    button->SetImages(kDefaultNormal, kDefaultPressed, kDefaultHover, kDefaultDisabled, kDefaultPressed);
    // The module's grey button faces are wider than the button: their ends
    // kept, the middle stretched.
    button->m_nDrawMode = kit8::CEvoButton::kThreePart;
    button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected = kWhite;
    button->m_nLayout = kit8::CEvoTextButton::kInBox;
    button->m_nAlign = 1;
    button->m_nLineAlign = 1;
    button->SetFont(kit8::UiFontFace(), GetUiFontSize(), TRUE);
    button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextDisabled =
        button->m_crTextSelected = RGB(0, 0, 0);
    return button;
}

void CViewContentsChild_FeatureDlg::LayoutSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    RECT client;
    GetClientRect(&client);
    // Uses the page edge for a narrow client, unlike the creation code, which takes the client's
    // own right side.
    const int r = ButtonEdge(client.right - client.left);
    if (m_pHelp && m_pHelp->GetSafeHwnd())
        m_pHelp->MoveWindow(r - 53, section.y + 13, kHelpWidth, kButtonHeight, TRUE);
    if (m_pDefault && m_pDefault->GetSafeHwnd())
        m_pDefault->MoveWindow(r - m_nDefaultWidth - 31, section.y + 13, m_nDefaultWidth, kButtonHeight, TRUE);
}

LRESULT CViewContentsChild_FeatureDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint clears the update region, so this case must finish the painting itself and
        // return without passing the message on.
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        // The page image is already drawn mirrored: the copy to the
        // mirrored window must not turn it round again.
        if (kit8::RightToLeftLayout()) ::SetLayout(dc, ::GetLayout(dc) | LAYOUT_BITMAPORIENTATIONPRESERVED);
        PaintBuffered(CDC::FromHandle(dc));
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    // Reporting the background as erased stops a separate fill before the buffered copy, which
    // would show as flicker.
    case WM_ERASEBKGND: return 1;
    case kit8::kSwitchChanged:
        // The id comes from the look, not from wParam. Since ShowState then reads the model, a
        // switch whose change the controller did not store goes back to its former position.
        GetController()->OnMsg(m_hWnd, kit8::kSwitchChanged, m_look.switchId, lParam);
        if (ShowsStateAfterInput()) ShowState();
        return 0;
    case kit8::kButtonClicked:
        // Here wParam is passed on unchanged, since more than one button shares this message, and
        // lParam is replaced by 0.
        GetController()->OnMsg(m_hWnd, kit8::kButtonClicked, wParam, 0);
        if (ShowsStateAfterInput()) ShowState();
        return 0;
    default: break;
    }
    return CViewContentsChild_BaseDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- controller

int Controller_ContentsChild_Feature::ReadResult(const wchar_t* name, int fallback, int index) {
    // The pushed command is a temporary that lasts until the end of this statement, so the result
    // has to be taken from it here.
    return ovelapi::Push(name).Result(index, fallback);
}

// Keeps only whether the push got through; use ReadResult when a value is needed.
bool Controller_ContentsChild_Feature::Push(const wchar_t* name) { return ovelapi::Push(name).Got(); }

bool Controller_ContentsChild_Feature::PushOnWorker(uint32_t command) {
    // The command is captured by value because the worker may run after this call has returned.
    // The return value comes from starting the worker and says nothing about the command's
    // outcome.
    return ovelmfc::StartDetachedWorker([command] { OVELAPI_PushCommand(command); });
}

// The gate must be the key the view's look names, and it stays raised until Notify returns; a view
// updated after it drops would ignore the change.
void Controller_ContentsChild_Feature::NotifyGated(const char* gate) {
    Set(gate, 1);
    GetModel()->Notify();
    Set(gate, 0);
}

// Same gate, but the view is called directly, so other observers of the model are not notified by
// this call.
void Controller_ContentsChild_Feature::RefreshViewGated(const char* gate) {
    Set(gate, 1);
    GetView()->OnModelUpdate(GetModel());
    Set(gate, 0);
}
