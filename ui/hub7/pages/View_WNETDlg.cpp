/*
 * Builds and paints the wired page and turns its input into codes for the controller. OnInitDialog
 * takes over the template's two radios and loads the images, CreateSection makes the buttons and
 * the list, LayoutSection fits the list and the connect button to the window's width and scroll,
 * and DrawSection paints the texts. The radio labels are painted text and not windows, so
 * DrawSection leaves their rectangles in m_rcDhcpLabel and m_rcStaticLabel for OnLButtonDown to
 * test. Mode changes and list double clicks leave through SendToController. The operations that
 * touch the list do nothing until CreateSection has made it.
 */
#include "View_WNETDlg.h"

#include "Controller_WNETDlg.h"
#include "PopupWNETDlg.h"
#include "hub_utils.h"
#include "page_text.h"

#include <widgets/kit.h>
#include <widgets/list_ctrl.h>
#include <widgets/text_buttons.h>
#include <ovelui/drawn_text.h>

#include <initializer_list>

namespace {

constexpr COLORREF kHeaderButtonGround = RGB(235, 240, 242);
constexpr Gdiplus::ARGB kLabelInk = 0xFF747474;
// Offsets from the top of the section. The buttons on the bar are 34 high, so they end at 167 + 34
// = 201, where the list starts; the list ends at 376, within the 406 of kSectionHeight.
constexpr int kDhcpLabelY = 89;
constexpr int kStaticLabelY = 128;
constexpr int kBarY = 167;
constexpr int kListY = 201;
constexpr int kListHeight = 175;

constexpr PageViewFrame::Layout kLayout = {
    View_WNETDlg::kTemplate, View_WNETDlg::kPageId, View_WNETDlg::kContentHeight, View_WNETDlg::kContentWidth,
    "WNET", L"S_COMMON_MENU_WIRED", {true, false, PageViewFrame::kNoHideNotice, false}};

// The keys the page hands to the profile popup, in their copy order.
constexpr const char* kPopupStringKeys[] = {"WIREDNET_IPINFO_DHCPENABLED", "WIREDNET_IPINFO_IPADDRESS",
                                            "WIREDNET_IPINFO_GATEWAY",     "WIREDNET_IPINFO_SUBNETMASK",
                                            "WIREDNET_IPINFO_PRIMARYDNS",  "WIREDNET_IPINFO_ALTERNATEDNS"};

// The right and bottom edges are outside. An empty rectangle therefore holds no point, and a click
// before the first DrawSection, when both label rectangles are still zero, chooses nothing.
bool Inside(const Gdiplus::RectF& r, float x, float y) {
    return x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height;
}

}  // namespace

BEGIN_MESSAGE_MAP(View_WNETDlg, PageViewFrame)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CViewContents_BaseDlg* MakeWiredPageView(Model* pageModel) { return new View_WNETDlg(pageModel); }

// Initialize is called from this body because virtual calls reach this class's overrides from here
// on; inside the frame's constructor they would stop at the frame.
View_WNETDlg::View_WNETDlg(Model* pageModel) : PageViewFrame(pageModel, kLayout) { Initialize(); }

// Takes the child windows down before the dialog, and the dialog while this object is still whole,
// so that messages sent during the destruction still find this class's WindowProc.
View_WNETDlg::~View_WNETDlg() {
    for (auto& button : m_Buttons) {
        if (button && button->m_hWnd) button->DestroyWindow();
        button.reset();
    }
    // The list goes here and not with the members: its cells point at the mark images, and those
    // are declared after m_pList, so the implicit destruction would free them first.
    if (m_pList && m_pList->m_hWnd) m_pList->DestroyWindow();
    m_pList.reset();
    if (m_pHelpButton && m_pHelpButton->m_hWnd) m_pHelpButton->DestroyWindow();
    m_pHelpButton.reset();
    for (CRadioButton* radio : {&m_DhcpRadio, &m_StaticRadio})
        if (radio->m_hWnd) radio->DestroyWindow();
    if (m_hWnd) DestroyWindow();
}

Controller* View_WNETDlg::CreateController() {
    if (Model* model = GetModel()) model->SetValue("WNET_INITIALIZE", 0);
    return new Controller_WNETDlg(this);
}

// The ids run without a gap from 140001 to 140004, so the id less kAddButton is the slot:
// kConnectButton gives 3. An id outside the range gives null, and so does a button that
// CreateSection has not made yet.
CEvoTextButton* View_WNETDlg::Button(UINT id) const noexcept {
    return id >= kAddButton && id <= kConnectButton ? m_Buttons[id - kAddButton].get() : nullptr;
}

Gdiplus::Image* View_WNETDlg::MarkImage(UINT id) const noexcept {
    if (id == kInUseActiveMark) return m_pActiveMark.get();
    if (id == kInUseMark) return m_pMark.get();
    return nullptr;
}

// ---------------------------------------------------------------- set-up

BOOL View_WNETDlg::OnInitDialog() {
    PageViewFrame::OnInitDialog();
    if (Model* model = GetModel()) model->SetValue("WNET_INITIALIZE", 0);
    // The radios belong to the dialog template. A control that already has a window must not be
    // subclassed again, hence the test of the handle.
    if (!m_DhcpRadio.m_hWnd) m_DhcpRadio.SubclassDlgItem(kDhcpRadio, this);
    if (!m_StaticRadio.m_hWnd) m_StaticRadio.SubclassDlgItem(kStaticRadio, this);
    if (!m_pHelpButton) {
        auto* help = new CEvoTextButton;
        // The slot owns the button before its window is created, so nothing leaks if a later step
        // throws.
        m_pHelpButton.reset(help);
        help->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(446, 6, 474, 35), this, kHelpButton);
        help->SetImages(7218, 7220, 7219, 7217, 0);
        help->m_crNormal = help->m_crPressed = help->m_crHover = help->m_crDisabled = help->m_crSelected =
            kHeaderButtonGround;
        if (help->m_hWnd) help->Invalidate();
        help->ShowWindow(SW_SHOW);
    }
    m_pIcon = LoadPngImage(7511);
    m_pBarLeft = LoadPngImage(7301);
    m_pBarMiddle = LoadPngImage(7300);
    m_pBarRight = LoadPngImage(7302);
    m_pActiveMark = LoadPngImage(kInUseActiveMark);
    m_pMark = LoadPngImage(kInUseMark);
    return TRUE;
}

void View_WNETDlg::LayoutPageControls(int cx, int) {
    if (!m_pHelpButton || !m_pHelpButton->m_hWnd) return;
    // Below the content width the button keeps its place on the page and scrolls sideways with it;
    // from there on it stays 40 from the right edge. Unscrolled, both forms give 446 at a width of
    // 486, so it doesn't jump when the window grows. The vertical scroll counts in both.
    m_pHelpButton->MoveWindow(cx < m_nHContentsSize ? 446 - m_nHPos : cx - 40, 7 - m_nVPos, 28, 29, TRUE);
    m_pHelpButton->ShowWindow(SW_SHOW);
}

void View_WNETDlg::SetRadioImages(CRadioButton& radio) {
    radio.m_nUncheckedId = 7148;
    radio.m_nCheckedId = 7149;
    radio.m_nSpareId = 7148;
    radio.m_nDisabledId = 7148;
}

void View_WNETDlg::CreateSection(SectionEntry s) {
    if (s.id != kSection) return;
    const int y = s.y;
    const struct {
        CRadioButton* radio;
        int top;
    } radios[] = {{&m_DhcpRadio, y + kDhcpLabelY}, {&m_StaticRadio, y + kStaticLabelY}};
    for (const auto& r : radios) {
        // A radio that could not be subclassed has no window and is passed over; the other one is
        // still placed.
        if (!r.radio->m_hWnd) continue;
        r.radio->MoveWindow(34, r.top, 19, 19, TRUE);
        SetRadioImages(*r.radio);
        r.radio->ShowWindow(SW_SHOW);
    }

    // The loop below fills all four slots in one go, so the first slot answers for the others and
    // a second call makes no duplicates.
    if (!m_Buttons[0]) {
        const int f = m_nDescriptionFontSize;
        const struct {
            UINT id;
            int left;
            const wchar_t* caption;
        } buttons[] = {{kConnectButton, 381, L"S_WIRED_CONNECT"},
                       {kAddButton, 35, L"S_WIRED_STATIC_ADD"},
                       {kEditButton, 126, L"S_WIRED_STATIC_EDIT"},
                       {kDeleteButton, 217, L"S_WIRED_STATIC_DEL"}};
        for (const auto& b : buttons) {
            auto button = std::make_unique<CEvoTextButton>();
            button->Create(nullptr, LoadLanguageString(b.caption), WS_CHILD | WS_VISIBLE,
                           CRect(b.left, y + kBarY, b.left + 90, y + kBarY + 34), this, b.id);
            const bool connect = b.id == kConnectButton;
            button->m_nTextPlacement = CEvoTextButton::kInRectangle;
            // The caption rectangle is in the button's own coordinates and covers its full 90 by
            // 34, which together with the centred alignment puts the text in the middle.
            button->m_rcText = Gdiplus::RectF(0, 0, 90, 34);
            button->m_nAlignment = Gdiplus::StringAlignmentCenter;
            button->SetFont(L"Segoe UI", connect ? f + 2 : f + 1, TRUE);
            if (connect) {
                button->SetBitmapImages(7517, 7519, 7518, 7516, 0);
                button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextSelected =
                    button->m_crTextDisabled = RGB(255, 255, 255);
            } else {
                button->SetBitmapImages(7513, 7515, 7514, 7512, 0);
                button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextSelected =
                    RGB(100, 100, 100);
                button->m_crTextDisabled = RGB(185, 185, 185);
            }
            button->ShowWindow(SW_SHOW);
            // Stored by id and not by the order of the table, in which the connect button comes
            // first, because Button() finds the slot from the id.
            m_Buttons[b.id - kAddButton] = std::move(button);
        }
    }

    if (!m_pList) {
        auto list = std::make_unique<CEvoListCtrl>();
        list->Create(nullptr, L"List", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                     CRect(35, y + kListY, 471, y + kListY + kListHeight), this, kProfileList);
        list->m_nRowHeight = 35;
        // The column order is what AddProfileRow relies on: mark in 0, profile name in 1, IP
        // address in 2.
        list->InsertColumn(CEvoListCtrl::kPicture, 50, L"");
        list->InsertColumn(CEvoListCtrl::kText, 250, L"");
        list->InsertColumn(CEvoListCtrl::kText, 100, L"");
        m_pList = std::move(list);
    }
}

void View_WNETDlg::LayoutSection(SectionEntry s) {
    if (s.id != kSection) return;
    CEvoTextButton* connect = Button(kConnectButton);
    if (!m_pList || !m_pList->m_hWnd || !connect || !connect->m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    const int w = client.right;
    // s.y is a page position; child windows need a window position, so the scroll is taken off.
    const int top = s.y - m_nVPos;
    // List and connect button end on the same line in both cases. At a width of 600 the list runs
    // from 35 to 565 and the button from 475 to 565; in a narrow window both end at 451 before the
    // sideways scroll.
    if (w >= m_nHContentsSize) {
        m_pList->MoveWindow(35, top + kListY, w - 70, kListHeight, TRUE);
        connect->MoveWindow(w - 125, top + kBarY, 90, 34, TRUE);
        connect->m_nImageLayout = 1;
    } else {
        m_pList->MoveWindow(35 - m_nHPos, top + kListY, 416, kListHeight, TRUE);
        connect->MoveWindow(361 - m_nHPos, top + kBarY, 90, 34, TRUE);
    }
    connect->ShowWindow(SW_SHOW);
}

// Works in page coordinates, without the scroll positions. Besides painting, it refreshes the two
// label rectangles, so a change to the label texts or the font takes effect on clicks with the
// next render.
void View_WNETDlg::DrawSection(CDC* dc, SectionEntry s, int width) {
    if (s.id != kSection) return;
    const int y = s.y;
    DrawPageText(dc, m_pIcon.get(), LoadLanguageString(L"S_WIRED_WIRED"), LoadLanguageString(L"S_WIRED_WIRED_DESC"),
                 10, y, width - 10, y + kSectionHeight);
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const auto family = pagetext::PageFontFamily();
    Gdiplus::Font font(family.get(), static_cast<Gdiplus::REAL>(m_nDescriptionFontSize), Gdiplus::FontStyleBold,
                       Gdiplus::UnitPixel);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    Gdiplus::SolidBrush ink{Gdiplus::Color{kLabelInk}};
    const struct {
        const wchar_t* key;
        int top;
        Gdiplus::RectF* hit;
    } labels[] = {{L"S_WIRED_DHCP", kDhcpLabelY, &m_rcDhcpLabel}, {L"S_WIRED_STATIC", kStaticLabelY, &m_rcStaticLabel}};
    for (const auto& label : labels) {
        const CString text = LoadLanguageString(label.key);
        const Gdiplus::RectF box = pagetext::Box(61, y + label.top, 400, 19);
        g.DrawString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font, box, &format, &ink);
        // Kept in page coordinates: the page scrolls without a new render.
        Gdiplus::RectF bounds{0, 0, 0, 0};
        // Measured with the same text, font, box and format as the drawing, so the clickable area
        // is the text itself and not the whole 400 wide box.
        g.MeasureString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font, box, &format,
                        &bounds);
        *label.hit = bounds;
    }
    // The bar's parts are stretched pixel by pixel: smoothing would blend their edges and show
    // seams, and the half pixel offset keeps nearest neighbour sampling aligned.
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    DrawThreePartImage(g, m_pBarLeft.get(), m_pBarMiddle.get(), m_pBarRight.get(), 35, y + kBarY, width - 35);
}

// ---------------------------------------------------------------- operations

void View_WNETDlg::SetAddressMode(int staticStatus) {
    // Just the value 1 means static; anything else selects DHCP, so one of the two is always the
    // chosen mode.
    const bool statics = staticStatus == 1;
    if (m_DhcpRadio.m_hWnd) m_DhcpRadio.SetCheck(statics ? BST_UNCHECKED : BST_CHECKED);
    if (m_StaticRadio.m_hWnd) m_StaticRadio.SetCheck(statics ? BST_CHECKED : BST_UNCHECKED);
}

void View_WNETDlg::ShowNoProfileText() {
    if (!m_pList) return;
    m_pList->m_strEmptyText = LoadLanguageString(L"S_WIRED_INPUT_POPUP_DESC18").GetString();
    if (m_pList->m_hWnd) m_pList->Invalidate(FALSE);
}

// Appends a row. `activated` matters only for a marked row, where it picks between the two mark
// images; an unmarked row has no picture.
void View_WNETDlg::AddProfileRow(const ProfileStr& profile, bool marked, bool activated) {
    if (!m_pList) return;
    const int row = m_pList->InsertItem();
    CEvoListCtrl::Cell cell;
    // The check in column 0 is what OnListDoubleClick reads later to recognise the marked profile.
    cell.check = marked ? 1 : 0;
    if (marked) cell.picture = activated ? m_pActiveMark.get() : m_pMark.get();
    m_pList->SetItem(0, row, cell);
    cell.text = profile.ProfileName;
    m_pList->SetItem(1, row, cell);
    cell.text = profile.IPInfo.IPAddress;
    m_pList->SetItem(2, row, cell);
    if (m_pList->m_hWnd) m_pList->Invalidate(FALSE);
}

int View_WNETDlg::RunAddProfilePopup() { return RunProfilePopup(true); }

int View_WNETDlg::RunEditProfilePopup() { return RunProfilePopup(false); }

// Runs the popup on a model of its own, filled from the page's keys, so editing doesn't touch the
// page model. That one is only read here, and the caller gets nothing but the dialog's result. The
// profile key is copied as a number, the other values as strings.
int View_WNETDlg::RunProfilePopup(bool add) {
    const Model* page = GetModel();
    auto model = std::make_unique<Model>();
    model->SetValue("WIREDNET_ISADD_DIALOG", add ? 1 : 0);
    model->SetStringW("WIREDNET_IPINFO_PROFILENAME", page->GetStringW("WIREDNET_IPINFO_PROFILENAME").c_str());
    model->SetValue("WIREDNET_IPINFO_PROFILEKEY", page->GetValue("WIREDNET_IPINFO_PROFILEKEY"));
    for (const char* key : kPopupStringKeys) model->SetStringW(key, page->GetStringW(key).c_str());
    INT_PTR result = 0;
    {
        // The inner block ends the popup before the model it works on is freed.
        CPopupWNETDlg popup(model.get());
        result = popup.DoModal();
    }
    return static_cast<int>(result);
}

// ---------------------------------------------------------------- input

void View_WNETDlg::OnListClick(LPARAM lParam) {
    const int row = static_cast<int>(lParam);
    // The row comes from a message and may be stale or negative; the selection moves only to a row
    // that exists.
    if (!m_pList || row < 0 || row >= m_pList->GetItemCount()) return;
    m_pList->m_nSelectedRow = row;
    if (m_pList->m_hWnd) m_pList->Invalidate(FALSE);
}

void View_WNETDlg::OnListDoubleClick(WPARAM id, LPARAM lParam) {
    const int row = static_cast<int>(lParam);
    if (id != kProfileList || !m_pList || row < 0 || row >= m_pList->GetItemCount()) return;
    const auto& cells = m_pList->m_items[static_cast<size_t>(row)]->cells;
    // A marked row is already the profile in use, so a double click on it isn't passed on.
    if (!cells.empty() && cells[0].check) return;
    SendToController(kListDoubleClick, kProfileList, lParam);
}

void View_WNETDlg::OnLButtonDown(UINT flags, CPoint point) {
    // The rectangles are in page coordinates; the click is in the window's.
    const float x = static_cast<float>(point.x + m_nHPos), y = static_cast<float>(point.y + m_nVPos);
    // A click on a painted label never reaches a radio button, so both radios are set by hand
    // before the controller hears the mode: 0 for DHCP, 1 for static. WindowProc sends the same
    // codes for the radios themselves.
    const auto choose = [this](CRadioButton& chosen, CRadioButton& other, WPARAM mode) {
        if (chosen.m_hWnd) chosen.SetCheck(BST_CHECKED);
        if (other.m_hWnd) other.SetCheck(BST_UNCHECKED);
        SendToController(kModeRadio, mode, 0);
    };
    if (Inside(m_rcDhcpLabel, x, y))
        choose(m_DhcpRadio, m_StaticRadio, 0);
    else if (Inside(m_rcStaticLabel, x, y))
        choose(m_StaticRadio, m_DhcpRadio, 1);
    PageViewFrame::OnLButtonDown(flags, point);
}

LRESULT View_WNETDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // Radio clicks end here and don't reach the frame; other commands fall through to it.
            if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == kDhcpRadio || LOWORD(wParam) == kStaticRadio)) {
                SendToController(kModeRadio, LOWORD(wParam) == kStaticRadio ? 1 : 0, 0);
                return 0;
            }
            break;
        case widgets::kListClicked: OnListClick(lParam); return 0;
        case widgets::kListDoubleClicked: OnListDoubleClick(wParam, lParam); return 0;
        default: break;
    }
    return PageViewFrame::WindowProc(message, wParam, lParam);
}
