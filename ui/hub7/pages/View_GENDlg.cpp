/*
 * Creates, paints and connects a page of switches, bars and option buttons, with the section id
 * choosing the branch at each step. CreateSection makes the controls, and the drawing methods
 * paint headings and captions around them with matching offsets from the section's top. The
 * notification handlers pass user changes to the controller under a code for each kind of control.
 * Painting reads the model afresh, except for the two UAC texts, which are stored here and need
 * RedrawUacTexts to appear. That method relies on the section origin recorded while drawing.
 */
#include "View_GENDlg.h"

#include "Controller_GENDlg.h"
#include "hub_utils.h"
#include "page_text.h"

#include <widgets/kit.h>
#include <widgets/progress_bars.h>
#include <widgets/resources.h>
#include <widgets/text_buttons.h>
#include <ovelui/drawn_text.h>

#include <cstdio>

namespace {

// A PCMODELID equal to this selects the other set of keyboard texts. DrawSection tests it for the
// heading and DrawSectionTexts for the idle note, so the two must agree.
constexpr int kKeyboardTextModel = 23;
constexpr int kNoLightSensor = 2;

using pagetext::Box;
using pagetext::PageFontFamily;

// The table of these serves twice: LoadSectionImages walks it for the icons and FindLook searches
// it for drawing. A section without an entry gets no icon, heading or captions, even if
// CreateSection makes controls for it.
struct SectionLook {
    int id;
    UINT icon;
    const wchar_t* title;
    const wchar_t* description;
};
// The keyboard section's texts depend on the model (DrawSection).
constexpr SectionLook kLooks[] = {
    {View_GENDlg::kSilentSection, 7209, L"S_GEN_SILENT", L"S_GEN_SILENT_DESC"},
    {View_GENDlg::kBleSection, 7204, L"S_GEN_BLE", L"S_GEN_BLE_DESC"},
    {View_GENDlg::kUsbSection, 7211, L"S_GEN_USB", L"S_GEN_USB_DESC"},
    {View_GENDlg::kUacSection, 7212, L"S_GEN_UAC", L"S_GEN_UAC_DESC"},
    {View_GENDlg::kKeyboardSection, 7207, nullptr, nullptr},
    {View_GENDlg::kFfsrSection, 7205, L"S_GEN_FFSR", L"FFSR_DESC"},
    {View_GENDlg::kIsctSection, 7548, L"S_GEN_ISCT", L"S_GEN_ISCT_DESC"},
};

const SectionLook* FindLook(int id) {
    for (const SectionLook& look : kLooks)
        if (look.id == id) return &look;
    return nullptr;
}

constexpr PageViewFrame::Layout kLayout = {
    View_GENDlg::kTemplate, View_GENDlg::kPageId, View_GENDlg::kContentHeight, View_GENDlg::kContentWidth,
    "GEN", L"S_COMMON_MENU_GENERAL", {true, false, PageViewFrame::kNoHideNotice, false}};

}  // namespace

// The kit's controls report with their own messages carrying two parameters. The two option
// buttons send a plain BN_CLICKED, whose handler takes no arguments, so each needs a handler of
// its own.
BEGIN_MESSAGE_MAP(View_GENDlg, PageViewFrame)
    ON_MESSAGE(widgets::kSlideSwitchChanged, &View_GENDlg::OnSlideSwitch)
    ON_MESSAGE(widgets::kVerticalBarChanged, &View_GENDlg::OnVerticalBar)
    ON_MESSAGE(widgets::kHorizontalBarChanged, &View_GENDlg::OnHorizontalBar)
    ON_BN_CLICKED(View_GENDlg::kSilentAutoOption, &View_GENDlg::OnSilentAuto)
    ON_BN_CLICKED(View_GENDlg::kSilentLowOption, &View_GENDlg::OnSilentLow)
END_MESSAGE_MAP()

void View_GENDlg::WindowDeleter::operator()(CWnd* window) const noexcept {
    // The window goes before the object, so messages sent during its destruction still find the
    // full derived class. The delete works through CWnd's virtual destructor.
    if (window && window->m_hWnd) window->DestroyWindow();
    delete window;
}

CViewContents_BaseDlg* MakeGeneralPageView(Model* pageModel) { return new View_GENDlg(pageModel); }

View_GENDlg::View_GENDlg(Model* pageModel) : PageViewFrame(pageModel, kLayout) { Initialize(); }

View_GENDlg::~View_GENDlg() {
    // Controls go before the page window they live in.
    m_pUacBar.reset();
    m_pKbdLevelBar.reset();
    m_pKbdIdleBar.reset();
    for (auto* slot : {&m_pSilentSwitch, &m_pBleSwitch, &m_pUsbSwitch, &m_pFfsrSwitch, &m_pIsctSwitch}) slot->reset();
    for (auto* slot : {&m_pHelpButton, &m_pDefaultButton, &m_pApplyButton}) slot->reset();
    // The two silent mode options are plain members and not Owned pointers. Their windows are
    // children of the page and go with it here, while the members still exist.
    if (m_hWnd) DestroyWindow();
}

Controller* View_GENDlg::CreateController() { return new Controller_GENDlg(this); }

// The template's child windows exist by the time this message arrives, as SubclassDlgItem needs.
// The handle tests keep a second call from attaching a button that is already attached, which MFC
// does not allow.
BOOL View_GENDlg::OnInitDialog() {
    PageViewFrame::OnInitDialog();
    // The template's hidden option buttons are drawn by the kit.
    if (!m_SilentAuto.m_hWnd) m_SilentAuto.SubclassDlgItem(kSilentAutoOption, this);
    if (!m_SilentLow.m_hWnd) m_SilentLow.SubclassDlgItem(kSilentLowOption, this);
    return TRUE;
}

// Gives 0 without a model or when getValue leaves the value untouched. The callers' tests give
// that 0 a meaning: without SILENT_MODE_OLD, for instance, the silent mode options stay hidden.
int View_GENDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

// The section id is the key under which DrawSection later finds the icon, so this has to run
// before the first drawing for the icons to show.
void View_GENDlg::LoadSectionImages() {
    for (const SectionLook& look : kLooks) m_pIcons[look.id] = LoadPngImage(look.icon);
}

void View_GENDlg::CreatePageButtons() {
    const int captionSize = m_nDescriptionFontSize + 1;
    if (!m_pDefaultButton) {
        auto* button = new CEvoTextButton;
        m_pDefaultButton.reset(button);
        button->Create(nullptr, LoadLanguageString(L"S_COMMON_BTN_DEFAULT"), WS_CHILD | WS_VISIBLE,
                       CRect(357, 6, 474, 37), this, kDefaultButton);
        button->SetImages(7214, 7216, 7215, 7213, 0);
        // A COLORREF keeps blue in its high byte and red in its low one, so 0xF2F0EB is red 235,
        // green 240 and blue 242.
        button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
            0xF2F0EB;
        button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextDisabled =
            button->m_crTextSelected = 0xFFFFFF;
        button->SetFont(L"Segoe UI", captionSize, TRUE);
        button->m_nTextPlacement = CEvoTextButton::kInRectangle;
        button->m_rcText = Gdiplus::RectF(0, 0, 117, 31);
        button->m_nAlignment = Gdiplus::StringAlignmentCenter;
        button->ShowWindow(SW_SHOW);
    }
    if (!m_pHelpButton) {
        auto* button = new CEvoTextButton;
        m_pHelpButton.reset(button);
        button->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(446, 6, 474, 35), this, kHelpButton);
        button->SetImages(7218, 7220, 7219, 7217, 0);
        button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
            0xF2F0EB;
        button->ShowWindow(SW_SHOW);
    }
}

// Checks exactly one of the two options. Only 1 means automatic and any other value means low, in
// line with the 1 and 0 that OnSilentAuto and OnSilentLow send.
void View_GENDlg::SetSilentModeOption(int option) {
    if (m_SilentAuto.m_hWnd) m_SilentAuto.SetCheck(option == 1 ? BST_CHECKED : BST_UNCHECKED);
    if (m_SilentLow.m_hWnd) m_SilentLow.SetCheck(option == 1 ? BST_UNCHECKED : BST_CHECKED);
}

// Moves the bar and reports the level as if the user had moved it: the posted message arrives in
// OnVerticalBar, which passes it to the controller. Before the bar exists nothing is set and
// nothing is reported. The level is not checked against a range here.
void View_GENDlg::SetUacLevel(int level) {
    if (!m_pUacBar || !m_pUacBar->m_hWnd) return;
    // SetPos takes no argument, so the new level has to be in the member before it is called.
    m_pUacBar->m_nValue = level;
    // Posted: the controller hears the level once, after its current message.
    ::PostMessageW(m_hWnd, widgets::kVerticalBarChanged, kUacBar, level);
    m_pUacBar->SetPos();
}

// Only stores the strings. Call RedrawUacTexts afterwards to bring them to the screen.
void View_GENDlg::SetUacTexts(const CString& first, const CString& second) {
    m_strUacText1 = first;
    m_strUacText2 = second;
}

void View_GENDlg::RedrawUacTexts() {
    if (!m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    // The texts are part of the rendered background, so it is rendered anew before the area is
    // invalidated. Otherwise the repaint would show the old strings.
    RenderBackground(client.right, client.bottom);
    // The origin is in content coordinates, hence the scroll offsets. With its x of 10 the left
    // edge is 157, where both text boxes begin, and the height of 290 covers them from 122 to 272
    // below the section's top.
    const RECT area = {m_ptUacOrigin.x + 147 - m_nHPos, m_ptUacOrigin.y - m_nVPos, m_ptUacOrigin.x + 613 - m_nHPos,
                       m_ptUacOrigin.y + 290 - m_nVPos};
    InvalidateRect(&area, TRUE);
}

// Gives null for an unknown id and for a switch whose section has not been created. The page keeps
// ownership, so the pointer must not be deleted.
CSlideButton* View_GENDlg::Switch(UINT id) const {
    switch (id) {
        case kSilentSwitch: return m_pSilentSwitch.get();
        case kBleSwitch: return m_pBleSwitch.get();
        case kUsbSwitch: return m_pUsbSwitch.get();
        case kFfsrSwitch: return m_pFfsrSwitch.get();
        case kIsctSwitch: return m_pIsctSwitch.get();
        default: return nullptr;
    }
}

// ---------------------------------------------------------------- drawing

void View_GENDlg::DrawSection(CDC* dc, SectionEntry s, int width) {
    const SectionLook* look = FindLook(s.id);
    if (!look) return;
    // Both strings hold language keys and not display text; they are translated in the
    // DrawPageText call.
    CString title = look->title ? look->title : L"";
    CString description = look->description ? look->description : L"";
    if (s.id == kKeyboardSection) {
        // Two independent tests choose one of four descriptions, while the title depends on the
        // model alone. PCMODELID 23 with ALS_ENABLE 2, for example, gives S_GEN_SYSKBD with
        // SYSKBD_BACKLIT_DESC2.
        const bool own = Key("PCMODELID") == kKeyboardTextModel;
        const bool noSensor = Key("ALS_ENABLE") == kNoLightSensor;
        title = own ? L"S_GEN_SYSKBD" : L"S_GEN_KBD";
        description = own ? (noSensor ? L"SYSKBD_BACKLIT_DESC2" : L"S_GEN_SYSKBD_DESC")
                          : (noSensor ? L"KBD_BACKLIT_DESC2" : L"S_GEN_KBD_DESC");
    }
    DrawPageText(dc, m_pIcons[s.id].get(), LoadLanguageString(title), LoadLanguageString(description), 10, s.y,
                 width - 10, s.y + s.height);
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    DrawSectionTexts(g, s, width);
}

void View_GENDlg::DrawSectionTexts(Gdiplus::Graphics& g, const SectionEntry& s, int width) {
    const auto family = PageFontFamily();
    const int size = m_nDescriptionFontSize;
    Gdiplus::StringFormat topLeft;
    topLeft.SetAlignment(Gdiplus::StringAlignmentNear);
    topLeft.SetLineAlignment(Gdiplus::StringAlignmentNear);
    auto text = [&](const CString& t, const Gdiplus::Font& font, const Gdiplus::RectF& box, Gdiplus::ARGB ink,
                    const Gdiplus::StringFormat& format) {
        Gdiplus::SolidBrush brush{Gdiplus::Color{ink}};
        // The drawn string is a temporary that lives to the end of this statement, long enough for
        // the pointer from c_str(). The length of -1 makes GDI+ read up to the terminating null.
        g.DrawString(ovelui::DrawnText(t.GetString(), t.GetLength()).c_str(), -1, &font, box, &format, &brush);
    };
    const int y = s.y;
    switch (s.id) {
        case kSilentSection:
        case kBleSection:
        case kUsbSection:
        case kFfsrSection:
        case kIsctSection: {
            // CreateSection puts these two switches at y + 99 and the others at y + 84, so either
            // way the captions start 6 pixels below the switch's top. OFF at x 35 and ON at 155
            // stand on both sides of the switch, which spans 72 to 152.
            const int d = (s.id == kFfsrSection || s.id == kIsctSection) ? 105 : 90;
            Gdiplus::Font bold(family.get(), static_cast<Gdiplus::REAL>(size + 3), Gdiplus::FontStyleBold,
                               Gdiplus::UnitPixel);
            text(L"OFF", bold, Box(35, y + d, 35, 34), 0xFF747474, topLeft);
            text(L"ON", bold, Box(155, y + d, 35, 34), 0xFF82E100, topLeft);
            // The descriptions start at x 65, to the right of the option buttons that
            // CreateSection places at 34. Both keys are read at each repaint, so a changed value
            // shows or hides the texts without new controls.
            if (s.id == kSilentSection && Key("SILENT_MODE_AUTO_ENABLE") == 1 && Key("SILENT_MODE_OLD") != 0) {
                Gdiplus::Font regular(family.get(), static_cast<Gdiplus::REAL>(size), Gdiplus::FontStyleRegular,
                                      Gdiplus::UnitPixel);
                text(LoadLanguageString(L"SILENTMODE_AUTO_DESC"), regular, Box(65, y + 135, 386, 60), 0xFFA8A8A8,
                     topLeft);
                text(LoadLanguageString(L"SILENTMODE_LOW_DESC"), regular, Box(65, y + 188, 386, 60), 0xFFA8A8A8,
                     topLeft);
            }
            break;
        }
        case kUacSection: {
            // Recorded here for RedrawUacTexts, which has no section entry to take the position
            // from. Scrolling is not included.
            m_ptUacOrigin = CPoint(10, y);
            Gdiplus::StringFormat centred;
            centred.SetAlignment(Gdiplus::StringAlignmentCenter);
            centred.SetLineAlignment(Gdiplus::StringAlignmentCenter);
            Gdiplus::Font bold(family.get(), static_cast<Gdiplus::REAL>(size + 2), Gdiplus::FontStyleBold,
                               Gdiplus::UnitPixel);
            // The two labels stand above and below the bar, which CreateSection places from y +
            // 129 to y + 282.
            text(LoadLanguageString(L"S_GEN_UAC_ALWAYS"), bold, Box(15, y + 89, 140, 35), 0xFF38B0FF, centred);
            text(LoadLanguageString(L"S_GEN_UAC_NEVER"), bold, Box(15, y + 279, 140, 35), 0xFF747474, centred);
            Gdiplus::Font regular(family.get(), static_cast<Gdiplus::REAL>(size), Gdiplus::FontStyleRegular,
                                  Gdiplus::UnitPixel);
            // These come from SetUacTexts and are already display text, so they are not looked up
            // as language keys. Until it is called they are empty and nothing is drawn.
            text(m_strUacText1, regular, Box(157, y + 122, 294, 59), 0xFF747474, topLeft);
            text(m_strUacText2, regular, Box(157, y + 182, 294, 90), 0xFFA8A8A8, topLeft);
            break;
        }
        case kKeyboardSection: {
            const bool own = Key("PCMODELID") == kKeyboardTextModel;
            Gdiplus::Font regular(family.get(), static_cast<Gdiplus::REAL>(size), Gdiplus::FontStyleRegular,
                                  Gdiplus::UnitPixel);
            // The note follows the page width and keeps 30 pixels free on each side: a width of
            // 486 gives a box of 426.
            text(LoadLanguageString(own ? L"SYSKBD_BACKLIT_IDLE_DESC" : L"KBD_BACKLIT_IDLE_DESC"), regular,
                 Box(30, y + 147, width - 60, 46), 0xFF969696, topLeft);
            Gdiplus::Font labelFont(family.get(), static_cast<Gdiplus::REAL>(size - 3), Gdiplus::FontStyleBold,
                                Gdiplus::UnitPixel);
            text(L"off", labelFont, Box(60, y + 117, 35, 34), 0xFF747474, topLeft);
            Gdiplus::StringFormat right;
            right.SetAlignment(Gdiplus::StringAlignmentFar);
            right.SetLineAlignment(Gdiplus::StringAlignmentNear);
            text(LoadLanguageString(L"KBD_BACKLIT_DONOTUSE"), labelFont, Box(20, y + 217, 70, 34), 0xFF747474, right);
            // The five labels go with the level count of 5 that the idle bar gets in
            // CreateSection. Their positions are set by hand under a bar spanning 60 to 373, so a
            // change to the bar or its count needs new entries here.
            const struct {
                const wchar_t* label;
                int x;
            } steps[] = {{L"30 sec", 114}, {L"1 min", 171}, {L"3 min", 229}, {L"5 min", 289}, {L"10 min", 355}};
            for (const auto& step : steps) text(step.label, labelFont, Box(step.x, y + 217, 35, 34), 0xFF747474, topLeft);
            break;
        }
        default: break;
    }
}

// ---------------------------------------------------------------- controls

CSlideButton* View_GENDlg::MakeSwitch(Owned<CSlideButton>& slot, UINT id, const wchar_t* name, int x, int y) {
    // A repeated CreateSection finds the slot filled and gets the same control back, with its
    // place and state untouched.
    if (slot) return slot.get();
    auto* button = new CSlideButton;
    // The slot owns the object before its window is made. If Create fails, the deleter still frees
    // the object and its handle test skips the missing window.
    slot.reset(button);
    button->Create(nullptr, name, WS_CHILD | WS_VISIBLE, CRect(x, y, x + 80, y + 34), this, id);
    return button;
}

void View_GENDlg::CreateSection(SectionEntry s) {
    const int y = s.y;
    switch (s.id) {
        case kSilentSection:
            MakeSwitch(m_pSilentSwitch, kSilentSwitch, L"SlideSilent", 72, y + 84);
            // Both options are hidden first and shown again only for a nonzero SILENT_MODE_OLD, so
            // creating the section again after the value has become 0 leaves them hidden.
            m_SilentAuto.ShowWindow(SW_HIDE);
            m_SilentLow.ShowWindow(SW_HIDE);
            if (Key("SILENT_MODE_OLD") != 0) {
                const struct {
                    CRadioButton* button;
                    int top;
                } options[] = {{&m_SilentAuto, y + 135}, {&m_SilentLow, y + 185}};
                for (const auto& o : options) {
                    if (!o.button->m_hWnd) continue;
                    o.button->MoveWindow(34, o.top, 19, 19, TRUE);
                    o.button->m_nUncheckedId = 7148;
                    o.button->m_nCheckedId = 7149;
                    o.button->m_nSpareId = 7148;
                    o.button->m_nDisabledId = 7148;
                    o.button->ShowWindow(SW_SHOWNORMAL);
                }
            }
            break;
        case kBleSection: MakeSwitch(m_pBleSwitch, kBleSwitch, L"SlideBLE", 72, y + 84); break;
        case kUsbSection: MakeSwitch(m_pUsbSwitch, kUsbSwitch, L"SlideUSB", 72, y + 84); break;
        case kFfsrSection: MakeSwitch(m_pFfsrSwitch, kFfsrSwitch, L"FFSR", 72, y + 99); break;
        case kIsctSection: MakeSwitch(m_pIsctSwitch, kIsctSwitch, L"Slide_ISCT", 72, y + 99); break;
        case kUacSection: {
            if (!m_pUacBar) {
                auto* bar = new CArVerticalProgressBar;
                m_pUacBar.reset(bar);
                bar->Create(nullptr, L"Vertical Progress Bar", WS_CHILD | WS_VISIBLE, CRect(66, y + 129, 109, y + 282),
                            this, kUacBar);
                bar->SetBitmapImages(7158, 7159);
            }
            // The bar and this button are guarded separately, so either can be made when the other
            // exists already.
            if (!m_pApplyButton) {
                auto* button = new CEvoTextButton;
                m_pApplyButton.reset(button);
                button->Create(nullptr, LoadLanguageString(L"S_COMMON_BTN_APPLY"), WS_CHILD | WS_VISIBLE,
                               CRect(381, y + 318, 471, y + 356), this, kUacApply);
                button->SetBitmapImages(7154, 7155, 7156, 7157, 0);
                button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextDisabled =
                    button->m_crTextSelected = 0xFFFFFF;
                button->SetFont(L"Segoe UI", m_nDescriptionFontSize + 2, TRUE);
                button->m_nTextPlacement = CEvoTextButton::kInRectangle;
                button->m_rcText = Gdiplus::RectF(0, 0, 90, 38);
                button->m_nAlignment = Gdiplus::StringAlignmentCenter;
            }
            break;
        }
        case kKeyboardSection: {
            // The table holds the addresses of the slots so that one loop can fill both. A
            // KEYBOARD_BACKLIT_MAXLEVEL of 5 gives 4 levels and any other value, a missing one
            // included, gives 8. The count is applied only when a bar is made, so a later change
            // of the key does not alter an existing bar.
            const struct {
                Owned<CArProgressBar_KBD>* slot;
                UINT id;
                const wchar_t* name;
                int top;
                int levels;
            } bars[] = {
                {&m_pKbdLevelBar, kKeyboardLevelBar, L"LEVEL Progress Bar", y + 86,
                 Key("KEYBOARD_BACKLIT_MAXLEVEL") == 5 ? 4 : 8},
                {&m_pKbdIdleBar, kKeyboardIdleBar, L"IDLE Progress Bar", y + 186, 5},
            };
            for (const auto& b : bars) {
                if (*b.slot) continue;
                auto* bar = new CArProgressBar_KBD;
                b.slot->reset(bar);
                bar->Create(nullptr, b.name, WS_CHILD | WS_VISIBLE, CRect(60, b.top, 373, b.top + 28), this, b.id);
                bar->SetLevelCount(b.levels);
            }
            break;
        }
        default: break;
    }
}

// Only the apply button is moved here; other sections return at once, as does a call before the
// button has a window.
void View_GENDlg::LayoutSection(SectionEntry s) {
    if (s.id != kUacSection || !m_pApplyButton || !m_pApplyButton->m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    const int top = s.y + 318 - m_nVPos;
    // A client area narrower than the content keeps the button at its content position, moved by
    // the scrolling. A wider one ties it to the right edge with a margin of 15: a client width of
    // 600 puts it from 495 to 585. At 486 both give 381 when nothing is scrolled.
    if (client.right < m_nHContentsSize) {
        m_pApplyButton->MoveWindow(381 - m_nHPos, top, 90, 38, TRUE);
    } else {
        m_pApplyButton->MoveWindow(client.right - 105, top, 90, 38, TRUE);
    }
    m_pApplyButton->ShowWindow(SW_SHOW);
}

// With cx = 600 in the wide case the default button spans 438 to 555 and the help button 560 to
// 588. In the narrow case both keep their content positions less the horizontal scroll. Vertical
// scrolling moves them in either case.
void View_GENDlg::LayoutPageControls(int cx, int) {
    const bool wide = cx >= m_nHContentsSize;
    if (m_pDefaultButton && m_pDefaultButton->m_hWnd) {
        m_pDefaultButton->MoveWindow(wide ? cx - 162 : 324 - m_nHPos, 6 - m_nVPos, 117, 31, TRUE);
        m_pDefaultButton->ShowWindow(SW_SHOW);
    }
    if (m_pHelpButton && m_pHelpButton->m_hWnd) {
        m_pHelpButton->MoveWindow(wide ? cx - 40 : 446 - m_nHPos, 7 - m_nVPos, 28, 29, TRUE);
        m_pHelpButton->ShowWindow(SW_SHOW);
    }
}

// ---------------------------------------------------------------- notifications

LRESULT View_GENDlg::OnSlideSwitch(WPARAM wParam, LPARAM lParam) {
    // The fixed text has 36 characters and each number at most 11, so 96 leaves room to spare. The
    // trace prints lParam before wParam, the reverse of the order passed to the controller.
    wchar_t line[96];
    std::swprintf(line, 96, L"Slide Butotn Change Res : [%d], On [%d}\n", static_cast<int>(lParam),
                  static_cast<int>(wParam));
    ::OutputDebugStringW(line);
    return SendToController(kSwitchChange, wParam, lParam);
}

LRESULT View_GENDlg::OnVerticalBar(WPARAM wParam, LPARAM lParam) {
    // Moves made by the user and levels posted by SetUacLevel both arrive here, and nothing in the
    // call tells the controller which it was.
    return SendToController(kUacLevelCode, wParam, lParam);
}

LRESULT View_GENDlg::OnHorizontalBar(WPARAM wParam, LPARAM lParam) {
    wchar_t line[32];
    std::swprintf(line, 32, L"Level : %d\n", static_cast<int>(lParam));
    ::OutputDebugStringW(line);
    // The controller's result is dropped and the bar gets 1 in any case, unlike in the two
    // handlers above, which hand the result back.
    SendToController(kKeyboardBarCode, wParam, lParam);
    return 1;
}

// Both options report under one shared id, with the value telling them apart: 1 for automatic and
// 0 for low.
void View_GENDlg::OnSilentAuto() { SendToController(kButtonClick, kSilentOptionId, 1); }

void View_GENDlg::OnSilentLow() { SendToController(kButtonClick, kSilentOptionId, 0); }
