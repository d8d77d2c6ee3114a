/*
 * Builds and draws the display page, which has sections for screen switching, brightness and
 * colour mode. CreateSection makes or places a section's controls and DrawSection paints its texts
 * and pictures; both work from the section's y and the same model keys, so their coordinates and
 * conditions have to change together. Clicks are turned into codes and sent to the controller, and
 * the Show methods put a given state back on the controls. Child windows are placed with the
 * scroll position subtracted, while drawing uses plain content coordinates.
 */
#include "View_DPDlg.h"

#include "Controller_DPDlg.h"
#include "hub_utils.h"
#include "page_text.h"

#include <widgets/kit.h>
#include <widgets/list_button.h>
#include <widgets/progress_bars.h>
#include <widgets/resources.h>
#include <widgets/text_buttons.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

#include <algorithm>

namespace {

// The value of ALS_ENABLE that leaves out the two sensor check boxes in CreateSection and their
// captions in DrawSection.
constexpr int kNoLightSensor = 2;
constexpr int kNotSupported = 2;
constexpr Gdiplus::ARGB kLabelInk = 0xFF747474;
constexpr Gdiplus::ARGB kGreyInk = 0xFFBABABA;
// Horizontal distance between neighbouring display choices. The radios, labels and pictures all
// use it, which keeps each group in one column.
constexpr int kChoiceStep = 112;

constexpr PageViewFrame::Layout kLayout = {
    View_DPDlg::kTemplate, View_DPDlg::kPageId, View_DPDlg::kContentHeight, View_DPDlg::kContentWidth,
    "DP", L"S_COMMON_MENU_DISPLAY", {false, true, PageViewFrame::kNoHideNotice, false}};

using pagetext::Box;
using pagetext::PageFontFamily;

void DrawText(Gdiplus::Graphics& g, const CString& text, const Gdiplus::Font& font, const Gdiplus::RectF& box,
              Gdiplus::ARGB ink, Gdiplus::StringAlignment horizontal, Gdiplus::StringAlignment vertical) {
    Gdiplus::StringFormat format;
    format.SetAlignment(horizontal);
    format.SetLineAlignment(vertical);
    Gdiplus::SolidBrush brush{Gdiplus::Color{ink}};
    g.DrawString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font, box, &format, &brush);
}

// Draws the image at the size of another one. The choice pictures all take the panel picture's
// size, so variants of different dimensions still line up. Nothing is drawn if either image is
// null.
void DrawPicture(Gdiplus::Graphics& g, Gdiplus::Image* image, int x, int y, Gdiplus::Image* sizeOf) {
    if (!image || !sizeOf) return;
    ovelui::DrawStretched(
        g, image, Gdiplus::Rect(x, y, static_cast<INT>(sizeOf->GetWidth()), static_cast<INT>(sizeOf->GetHeight())));
}

// The colour mode rows: with Intel graphics the no-effect row leads.
struct ColourRow {
    UINT id;
    const wchar_t* caption;
};
constexpr ColourRow kNoEffectRow = {View_DPDlg::kNoEffectButton, L"S_DISPLAY_NO_EFFECT"};
// The ids run on from kColourMode1 in row order, because ShowColorMode adds the mode number to it:
// mode 2 marks kColourMode1 + 2, the third entry here.
constexpr ColourRow kModeRows[] = {
    {View_DPDlg::kColourMode1, L"S_DISPLAY_COLOR_MODE1"},
    {View_DPDlg::kColourMode1 + 1, L"S_DISPLAY_COLOR_MODE2"},
    {View_DPDlg::kColourMode1 + 2, L"S_DISPLAY_COLOR_MODE3"},
    {View_DPDlg::kColourMode1 + 3, L"S_DISPLAY_COLOR_MODE4"},
};

}  // namespace

BEGIN_MESSAGE_MAP(View_DPDlg, PageViewFrame)
    ON_MESSAGE(widgets::kButtonClicked, &View_DPDlg::OnKitButton)
    ON_MESSAGE(widgets::kHorizontalBarChanged, &View_DPDlg::OnBar)
    ON_BN_CLICKED(View_DPDlg::kSensorAcCheck, &View_DPDlg::OnSensorAc)
    ON_BN_CLICKED(View_DPDlg::kSensorDcCheck, &View_DPDlg::OnSensorDc)
    ON_BN_CLICKED(View_DPDlg::kMovieColourCheck, &View_DPDlg::OnMovieColour)
    ON_BN_CLICKED(View_DPDlg::kPanelRadio, &View_DPDlg::OnPanelRadio)
    ON_BN_CLICKED(View_DPDlg::kProjectorRadio, &View_DPDlg::OnProjectorRadio)
    ON_BN_CLICKED(View_DPDlg::kCloneRadio, &View_DPDlg::OnCloneRadio)
    ON_BN_CLICKED(View_DPDlg::kExtendRadio, &View_DPDlg::OnExtendRadio)
END_MESSAGE_MAP()

CViewContents_BaseDlg* MakeDisplayPageView(Model* pageModel) { return new View_DPDlg(pageModel); }

View_DPDlg::View_DPDlg(Model* pageModel) : PageViewFrame(pageModel, kLayout) { Initialize(); }

View_DPDlg::~View_DPDlg() {
    // Run-time controls go before the page window they live in.
    for (auto& button : m_ColourButtons)
        if (button->m_hWnd) button->DestroyWindow();
    // The wrapper objects are freed once their windows are gone, so no window is left pointing at
    // a deleted object.
    m_ColourButtons.clear();
    for (CWnd* w : std::initializer_list<CWnd*>{m_pBrightnessBar.get(), m_pDetailButton.get(), m_pHelpButton.get()})
        if (w && w->m_hWnd) w->DestroyWindow();
    m_pBrightnessBar.reset();
    m_pDetailButton.reset();
    m_pHelpButton.reset();
    if (m_hWnd) DestroyWindow();
}

Controller* View_DPDlg::CreateController() { return new Controller_DPDlg(this); }

// Gives 0 when there is no model. OfferedChoices then falls back to the panel alone.
int View_DPDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

BOOL View_DPDlg::OnInitDialog() {
    PageViewFrame::OnInitDialog();
    const struct {
        CWnd* control;
        UINT id;
    } bound[] = {{&m_SensorAc, kSensorAcCheck}, {&m_SensorDc, kSensorDcCheck}, {&m_MovieColour, kMovieColourCheck},
                 {&m_Panel, kPanelRadio},       {&m_Projector, kProjectorRadio}, {&m_Clone, kCloneRadio},
                 {&m_Extend, kExtendRadio}};
    // A control that already has a window is skipped, since a CWnd can be attached to one window
    // only.
    for (const auto& b : bound)
        if (!b.control->m_hWnd) b.control->SubclassDlgItem(b.id, this);

    auto* help = new CEvoTextButton;
    // The member owns the button from here on; the raw pointer is just for setting it up. The
    // position given to Create is provisional, as LayoutPageControls moves the button.
    m_pHelpButton.reset(help);
    help->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(446, 6, 474, 35), this, kHelpButton);
    help->SetImages(7218, 7219, 7220, 7217, 0);
    help->m_crNormal = help->m_crPressed = help->m_crHover = help->m_crDisabled = help->m_crSelected = 0xF2F0EB;
    if (help->m_hWnd) help->Invalidate();
    help->ShowWindow(SW_SHOW);

    m_pSwitchingIcon = LoadPngImage(7350);
    m_pBrightnessIcon = LoadPngImage(7346);
    m_pColourIcon = LoadPngImage(7341);
    m_pStripLeft = LoadPngImage(7201);
    m_pStripMiddle = LoadPngImage(7200);
    m_pStripRight = LoadPngImage(7203);
    m_pPanelPicture = LoadPngImage(7348);
    // In these pairs index 0 is the picture for two or more display devices and index 1 the one
    // for fewer. DrawDisplayChoices picks between them.
    m_pProjectorPicture[0] = LoadPngImage(7351);
    m_pProjectorPicture[1] = LoadPngImage(7352);
    m_pClonePicture[0] = LoadPngImage(7342);
    m_pClonePicture[1] = LoadPngImage(7343);
    m_pExtendPicture[0] = LoadPngImage(7344);
    m_pExtendPicture[1] = LoadPngImage(7345);
    return TRUE;
}

void View_DPDlg::LayoutPageControls(int cx, int) {
    // The button is made in OnInitDialog, so a layout call that comes earlier has nothing to move.
    if (!m_pHelpButton || !m_pHelpButton->m_hWnd) return;
    // When the page is narrower than its contents the button keeps its place in the contents and
    // scrolls with them. Otherwise it stays 40 from the right edge: at a width of 600 it starts at
    // 560 and, being 28 wide, ends at 588.
    const int x = cx < m_nHContentsSize ? 446 - m_nHPos : cx - 40;
    m_pHelpButton->MoveWindow(x, 7 - m_nVPos, 28, 29, TRUE);
    m_pHelpButton->ShowWindow(SW_SHOW);
}

// ShowDisplayChoices and ShowDisplayMode use the result without a null test, so an id added to
// their loops needs a case here too.
CRadioButton* View_DPDlg::Radio(UINT id) {
    switch (id) {
        case kPanelRadio: return &m_Panel;
        case kProjectorRadio: return &m_Projector;
        case kCloneRadio: return &m_Clone;
        case kExtendRadio: return &m_Extend;
        default: return nullptr;
    }
}

CCheckButton* View_DPDlg::Check(UINT id) {
    switch (id) {
        case kSensorAcCheck: return &m_SensorAc;
        case kSensorDcCheck: return &m_SensorDc;
        case kMovieColourCheck: return &m_MovieColour;
        default: return nullptr;
    }
}

// The order of the list is the order on the page from left to right. PlaceDisplayChoices and
// DrawDisplayChoices both index into it, so a radio stays with its label and picture. With a
// setting of 3 and XP_START_EDITION at 0, for example, the page shows panel, clone and extend; a
// setting not listed here shows the panel alone.
std::vector<UINT> View_DPDlg::OfferedChoices() const {
    switch (Key("DISPLAYSETTING_SETTINGSHUB_UI")) {
        case 2: return {kPanelRadio, kExtendRadio};
        case 3:
            if (Key("XP_START_EDITION") != 0) return {kPanelRadio, kProjectorRadio, kCloneRadio};
            return {kPanelRadio, kCloneRadio, kExtendRadio};
        case 4:
            if (Key("PCTYPE") == 3) return {kPanelRadio, kCloneRadio, kExtendRadio};
            return {kPanelRadio, kProjectorRadio, kCloneRadio, kExtendRadio};
        default: return {kPanelRadio};
    }
}

// ---------------------------------------------------------------- show operations

void View_DPDlg::PlaceDisplayChoices(int y) {
    const std::vector<UINT> offered = OfferedChoices();
    for (size_t k = 0; k < offered.size(); ++k) {
        CRadioButton* radio = Radio(offered[k]);
        if (!radio || !radio->m_hWnd) continue;
        radio->m_nUncheckedId = 7148;
        radio->m_nCheckedId = 7149;
        radio->m_nSpareId = 7148;
        radio->m_nDisabledId = 7322;
        radio->MoveWindow(65 + kChoiceStep * static_cast<int>(k) - m_nHPos, y + 135 - m_nVPos, 19, 19, TRUE);
        radio->ShowWindow(SW_SHOW);
    }
}

// Hides all four radios, then lets PlaceDisplayChoices show the offered ones, so none from an
// earlier set stays behind. If the switching section is not found they remain hidden.
void View_DPDlg::ShowDisplayChoices(int allDeviceCount) {
    for (UINT id : {kPanelRadio, kProjectorRadio, kCloneRadio, kExtendRadio})
        if (CRadioButton* radio = Radio(id); radio->m_hWnd) radio->ShowWindow(SW_HIDE);
    SectionEntry s{};
    if (GetSectionOffset(kSwitchingSection, s)) PlaceDisplayChoices(s.y);
    // The panel radio is left out because it does not depend on a second device.
    // DrawDisplayChoices greys its labels by DISPLAYSETTING_ALLDEVICE_COUNT in the model, so that
    // key should agree with the count passed in here.
    for (UINT id : {kProjectorRadio, kCloneRadio, kExtendRadio})
        if (CRadioButton* radio = Radio(id); radio->m_hWnd) radio->EnableWindow(allDeviceCount > 1);
    if (!m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    // Labels and pictures are drawn rather than being controls, so a change of choices needs the
    // background rendered anew before the repaint.
    RenderBackground(client.right, client.bottom);
    Invalidate(TRUE);
}

// Mode 1 is the projector, 2 extend and 3 clone; any other value marks the panel. These are the
// numbers the radio handlers send.
void View_DPDlg::ShowDisplayMode(int mode) {
    UINT marked = kPanelRadio;
    if (mode == 1) marked = kProjectorRadio;
    if (mode == 2) marked = kExtendRadio;
    if (mode == 3) marked = kCloneRadio;
    const bool starter = Key("XP_START_EDITION") != 0;
    for (UINT id : {kPanelRadio, kProjectorRadio, kCloneRadio, kExtendRadio}) {
        if (id == kExtendRadio && starter) continue;
        CRadioButton* radio = Radio(id);
        const bool on = id == marked;
        // Set even when the radio has no window. RadioClicked reads this flag to tell whether the
        // radio is already the marked one.
        radio->m_bSelected = on ? TRUE : FALSE;
        if (radio->m_hWnd) radio->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Modes 0 to 3 mark the matching row. Mode 11 marks the no-effect row with Intel graphics and
// otherwise gives id 0, which matches no button, so every row is cleared. Any other mode marks the
// first colour mode. Before CreateSection has made the rows there is nothing to mark.
void View_DPDlg::ShowColorMode(int mode) {
    const bool intel = Key("DISPLAYCOLOR_INTEL_ENABLE") == 1;
    UINT chosen = kColourMode1;
    if (mode >= 0 && mode <= 3) chosen = kColourMode1 + static_cast<UINT>(mode);
    if (mode == 11) chosen = intel ? kNoEffectButton : 0;
    for (auto& button : m_ColourButtons)
        if (button->m_hWnd) button->SetSelected(static_cast<UINT>(button->GetDlgCtrlID()) == chosen);
}

// 0 and 1 show the box unchecked or checked; any other state hides it.
void View_DPDlg::ShowAutoColor(int state) {
    if (!m_MovieColour.m_hWnd) return;
    if (state != 0 && state != 1) {
        m_MovieColour.ShowWindow(SW_HIDE);
        return;
    }
    m_MovieColour.m_nState = state;
    m_MovieColour.SetCheck(state ? BST_CHECKED : BST_UNCHECKED);
    m_MovieColour.Invalidate(TRUE);
    m_MovieColour.ShowWindow(SW_SHOW);
}

// ---------------------------------------------------------------- notifications

LRESULT View_DPDlg::OnKitButton(WPARAM wParam, LPARAM lParam) {
    // Help has its own code. The detail button and the colour rows share the other one, and the
    // controller tells them apart by the id in wParam.
    if (wParam == kHelpButton) return SendToController(kButtonClick, wParam, lParam);
    SendToController(kColourOrDetailCode, wParam, lParam);
    // The detail button also arrives here, and pressing it must not clear the marked colour row.
    // The marks therefore move only if the id belongs to one of the rows. This happens after the
    // controller has returned, so the clicked row ends up marked.
    const bool inGroup = std::any_of(m_ColourButtons.begin(), m_ColourButtons.end(), [&](const auto& b) {
        return b->m_hWnd && static_cast<WPARAM>(b->GetDlgCtrlID()) == wParam;
    });
    if (inGroup)
        for (auto& button : m_ColourButtons)
            if (button->m_hWnd) button->SetSelected(static_cast<WPARAM>(button->GetDlgCtrlID()) == wParam);
    return 0;
}

LRESULT View_DPDlg::OnBar(WPARAM wParam, LPARAM lParam) {
    // The value is passed on one higher than the bar reports it: 0 reaches the controller as 1.
    return SendToController(kSwitchChange, wParam, lParam + 1);
}

// Sends the state the box has after the click: 1 for checked, 0 for anything else. The code says
// which box it was: 1 movie colour, 2 the AC sensor setting, 3 the DC one.
void View_DPDlg::CheckClicked(CCheckButton& box, WPARAM code) {
    const LPARAM state = box.SendMessage(BM_GETCHECK) == BST_CHECKED ? 1 : 0;
    SendToController(kCheckCode, code, state);
}

void View_DPDlg::OnSensorAc() { CheckClicked(m_SensorAc, 2); }
void View_DPDlg::OnSensorDc() { CheckClicked(m_SensorDc, 3); }
void View_DPDlg::OnMovieColour() { CheckClicked(m_MovieColour, 1); }

// The mark is not moved here. It changes when ShowDisplayMode is called, so until then m_bSelected
// still describes the earlier mode.
void View_DPDlg::RadioClicked(CRadioButton& radio, int mode) {
    // Only a press on a radio that is not the marked one asks for a switch.
    if (radio.m_bSelected || !radio.m_bPressed) return;
    SendToController(kDisplayModeCode, static_cast<WPARAM>(mode), 0);
}

void View_DPDlg::OnPanelRadio() { RadioClicked(m_Panel, 0); }
void View_DPDlg::OnProjectorRadio() { RadioClicked(m_Projector, 1); }
// Clone is 3 and extend 2, not the order of the handlers; the numbers have to match
// ShowDisplayMode.
void View_DPDlg::OnCloneRadio() { RadioClicked(m_Clone, 3); }
void View_DPDlg::OnExtendRadio() { RadioClicked(m_Extend, 2); }

// ---------------------------------------------------------------- sections

void View_DPDlg::CreateSection(SectionEntry s) {
    const int y = s.y;
    const int pageSize = m_nDescriptionFontSize;
    switch (s.id) {
        case kSwitchingSection: {
            PlaceDisplayChoices(y);
            if (m_pDetailButton) break;
            auto* button = new CEvoTextButton;
            m_pDetailButton.reset(button);
            button->Create(nullptr, LoadLanguageString(L"S_DISPLAY_VIEW_DETAIL"), WS_CHILD | WS_VISIBLE,
                           CRect(15, y + 210, 127, y + 248), this, kDetailButton);
            button->SetBitmapImages(7150, 7152, 7151, 7153, 0);
            button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextSelected =
                0x646464;
            button->m_crTextDisabled = 0xBABABA;
            button->SetFont(L"Segoe UI", pageSize + 2, TRUE);
            button->m_nTextPlacement = CEvoTextButton::kInRectangle;
            // The text rectangle covers the whole button: 127 - 15 = 112 wide and 248 - 210 = 38
            // high.
            button->m_rcText = Gdiplus::RectF(0, 0, 112, 38);
            button->ShowWindow(SW_SHOW);
            break;
        }
        case kBrightnessSection: {
            if (!m_pBrightnessBar) {
                auto* bar = new CArProgressBar;
                m_pBrightnessBar.reset(bar);
                bar->Create(nullptr, L"Progress Bar", WS_CHILD | WS_VISIBLE, CRect(120, y + 86, 300, y + 114), this,
                            kBrightnessBar);
            }
            // Without a light sensor the bar is the section's last control, and the check boxes
            // are not placed or shown.
            if (Key("ALS_ENABLE") == kNoLightSensor) break;
            const struct {
                CCheckButton* box;
                int top;
                const char* key;
            } boxes[] = {{&m_SensorAc, y + 166, "ALS_AC_ENABLE"}, {&m_SensorDc, y + 191, "ALS_DC_ENABLE"}};
            for (const auto& b : boxes) {
                if (!b.box->m_hWnd) continue;
                b.box->MoveWindow(35 - m_nHPos, b.top - m_nVPos, 20, 20, TRUE);
                b.box->SetImageIds(7168, 7169, 7170, 7168, 7171, 7172);
                // Any value other than 1 counts as off. The number goes into both m_nState and the
                // check state, which keeps the two in step.
                const int on = Key(b.key) == 1 ? 1 : 0;
                b.box->m_nState = on;
                b.box->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
                b.box->Invalidate(TRUE);
                b.box->ShowWindow(SW_SHOW);
            }
            break;
        }
        case kColourSection: {
            const bool intel = Key("DISPLAYCOLOR_INTEL_ENABLE") == 1;
            // The rows are built once. Whether the no-effect row is among them depends on the
            // Intel key at that moment.
            if (m_ColourButtons.empty()) {
                std::vector<ColourRow> rows;
                if (intel) rows.push_back(kNoEffectRow);
                rows.insert(rows.end(), std::begin(kModeRows), std::end(kModeRows));
                for (size_t i = 0; i < rows.size(); ++i) {
                    auto button = std::make_unique<CEvoListButton>();
                    const int top = y + 89 + 30 * static_cast<int>(i);
                    button->Create(nullptr, LoadLanguageString(rows[i].caption), WS_CHILD | WS_VISIBLE,
                                   CRect(35, top, 35 + 416, top + 30), this, rows[i].id);
                    // The first, last and middle rows have picture sets of their own, so the
                    // chosen set follows the position in the list and not the mode. With Intel
                    // graphics the first set goes to the no-effect row.
                    if (i == 0)
                        button->SetBitmapImages(7310, 7311, 7312, 7310, 7313);
                    else if (i + 1 == rows.size())
                        button->SetBitmapImages(7318, 7319, 7320, 7318, 7321);
                    else
                        button->SetBitmapImages(7314, 7315, 7316, 7314, 7317);
                    button->SetTitleFont(L"Segoe UI", pageSize + 1, FALSE);
                    button->m_title.colour = 0x747474;
                    button->m_title.placement = CEvoListButton::kInRectangle;
                    button->SetTextRect(50, 0, 322, 30);
                    // The vector holds owning pointers, so the button objects keep their addresses
                    // when it grows; their windows rely on that.
                    m_ColourButtons.push_back(std::move(button));
                }
            }
            if (Key("DISPLAYCOLOR_ENABLE") != kNotSupported && m_MovieColour.m_hWnd) {
                // Four rows of 30 starting at y + 89 end at y + 209, which leaves room for the box
                // at y + 220. The fifth row with Intel graphics ends at y + 239, so the box has to
                // move down by kMovieColourOffset.
                const int top = y + 220 + (intel ? kMovieColourOffset : 0);
                m_MovieColour.MoveWindow(35 - m_nHPos, top - m_nVPos, 20, 20, TRUE);
                m_MovieColour.SetImageIds(7168, 7169, 7170, 7168, 7171, 7172);
                m_MovieColour.ShowWindow(SW_SHOW);
            }
            break;
        }
        default: break;
    }
}

// Draws label and picture for each offered choice, in the columns used by PlaceDisplayChoices. The
// panel keeps its normal look; with fewer than two devices the others get grey text and the
// picture at index 1.
void View_DPDlg::DrawDisplayChoices(Gdiplus::Graphics& g, int y) {
    const auto family = PageFontFamily();
    Gdiplus::Font bold(family.get(), static_cast<Gdiplus::REAL>(m_nDescriptionFontSize), Gdiplus::FontStyleBold,
                       Gdiplus::UnitPixel);
    const bool several = Key("DISPLAYSETTING_ALLDEVICE_COUNT") >= 2;
    const std::vector<UINT> offered = OfferedChoices();
    for (size_t i = 0; i < offered.size(); ++i) {
        const int k = static_cast<int>(i);
        const wchar_t* label = L"S_DISPLAY_VIEW_MODE1";
        Gdiplus::Image* picture = m_pPanelPicture.get();
        Gdiplus::ARGB ink = kLabelInk;
        if (offered[i] != kPanelRadio) {
            const int pictureIndex = several ? 0 : 1;
            ink = several ? kLabelInk : kGreyInk;
            switch (offered[i]) {
                case kProjectorRadio:
                    label = L"S_DISPLAY_VIEW_MODE4";
                    picture = m_pProjectorPicture[pictureIndex].get();
                    break;
                case kCloneRadio:
                    label = L"S_DISPLAY_VIEW_MODE2";
                    picture = m_pClonePicture[pictureIndex].get();
                    break;
                // Extend is the one offered choice left at this point.
                default:
                    label = L"S_DISPLAY_VIEW_MODE3";
                    picture = m_pExtendPicture[pictureIndex].get();
                    break;
            }
        }
        DrawText(g, LoadLanguageString(label), bold, Box(20 + kChoiceStep * k, y + 155, 112, 40), ink,
                 Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter);
        DrawPicture(g, picture, 30 + kChoiceStep * k, y + 75, m_pPanelPicture.get());
    }
}

// The section's title and description are drawn first, then its own parts on top through a
// Graphics made on the same DC. That object ends with its case block, before the caller goes on
// using the DC.
void View_DPDlg::DrawSection(CDC* dc, SectionEntry s, int width) {
    const int y = s.y;
    const int bottom = y + s.height;
    const int pageSize = m_nDescriptionFontSize;
    const auto family = PageFontFamily();
    switch (s.id) {
        case kSwitchingSection: {
            DrawPageText(dc, m_pSwitchingIcon.get(), LoadLanguageString(L"S_DISPLAY_VIEW"),
                         LoadLanguageString(L"S_DISPLAY_VIEW_DESC"), 10, y, width - 10, bottom);
            Gdiplus::Graphics g(dc->GetSafeHdc());
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            DrawDisplayChoices(g, y);
            DrawThreePartImage(g, m_pStripLeft.get(), m_pStripMiddle.get(), m_pStripRight.get(), 15, bottom - 44,
                               width - 15);
            break;
        }
        case kBrightnessSection: {
            DrawPageText(dc, m_pBrightnessIcon.get(), LoadLanguageString(L"S_DISPLAY_BRIGHTNESS"),
                         LoadLanguageString(L"S_DISPLAY_BRIGHTNESS_DESC"), 10, y, width - 10, bottom);
            Gdiplus::Graphics g(dc->GetSafeHdc());
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            Gdiplus::Font ends(family.get(), static_cast<Gdiplus::REAL>(pageSize + 3), Gdiplus::FontStyleBold,
                               Gdiplus::UnitPixel);
            DrawText(g, LoadLanguageString(L"S_DISPLAY_BRIGHTNESS_DARK"), ends, Box(35, y + 90, 90, 24), 0xFF717171,
                     Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter);
            DrawText(g, LoadLanguageString(L"S_DISPLAY_BRIGHTNESS_BRIGHT"), ends, Box(292, y + 90, 90, 24),
                     0xFF38B0FF, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter);
            // Same test as in CreateSection, so the sensor captions appear together with their
            // check boxes. The captions start at y + 167 and y + 192, one below the tops of the
            // boxes.
            if (Key("ALS_ENABLE") == kNoLightSensor) break;
            Gdiplus::Font bold(family.get(), static_cast<Gdiplus::REAL>(pageSize), Gdiplus::FontStyleBold,
                               Gdiplus::UnitPixel);
            DrawText(g, LoadLanguageString(L"S_DISPLAY_BRIGHTNESS_ALS"), bold, Box(30, y + 130, width - 60, 40),
                     kLabelInk, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter);
            Gdiplus::Font regular(family.get(), static_cast<Gdiplus::REAL>(pageSize), Gdiplus::FontStyleRegular,
                                  Gdiplus::UnitPixel);
            DrawText(g, LoadLanguageString(L"S_PWR_DETAIL_AC"), regular, Box(65, y + 167, 386, 50), kLabelInk,
                     Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear);
            DrawText(g, LoadLanguageString(L"S_PWR_DETAIL_DC"), regular, Box(65, y + 192, 386, 50), kLabelInk,
                     Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear);
            break;
        }
        case kColourSection: {
            DrawPageText(dc, m_pColourIcon.get(), LoadLanguageString(L"S_DISPLAY_COLOR"),
                         LoadLanguageString(L"S_DISPLAY_COLOR_DESC"), 10, y, width - 10, bottom);
            // Ends the section after its title and description. CreateSection leaves the movie
            // colour box alone under the same condition.
            if (Key("DISPLAYCOLOR_ENABLE") == kNotSupported) break;
            Gdiplus::Graphics g(dc->GetSafeHdc());
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            // Has to be the same sum as in CreateSection, or the caption drifts away from its
            // check box. The box covers x 35 to 55 and the text starts at 65.
            const int top = y + 220 + (Key("DISPLAYCOLOR_INTEL_ENABLE") == 1 ? kMovieColourOffset : 0);
            Gdiplus::Font bold(family.get(), static_cast<Gdiplus::REAL>(pageSize), Gdiplus::FontStyleBold,
                               Gdiplus::UnitPixel);
            DrawText(g, LoadLanguageString(L"S_DISPLAY_COLOR_MCE"), bold, Box(65, top, 386, 20), kLabelInk,
                     Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear);
            Gdiplus::Font regular(family.get(), static_cast<Gdiplus::REAL>(pageSize), Gdiplus::FontStyleRegular,
                                  Gdiplus::UnitPixel);
            DrawText(g, LoadLanguageString(L"S_DISPLAY_COLOR_MCE_DESC"), regular, Box(65, top + 19, 386, 33),
                     0xFFA8A8A8, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear);
            break;
        }
        default: break;
    }
}
