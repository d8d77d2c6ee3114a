/*
 * Edits a wired network profile: a name and five dotted addresses, each split over four octet
 * boxes. The model carries the data between the two classes: the controller fills the boxes from
 * it at start, and on OK collects the boxes back into it, has the engine check the name and the
 * addresses, and then adds or modifies the profile. The view limits octets while the user types
 * and moves the focus from box to box. The kRows table ties each model key to its boxes, and its
 * order is also the order of the command parameters.
 */
#include "PopupWNETDlg.h"

#include "hub_utils.h"
#include "page_text.h"

#include <ovel/unique_handle.h>
#include <ovelapi/ovelapi.h>
#include <widgets/text_buttons.h>
#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

#include <cwchar>

namespace {

constexpr char kIsAdd[] = "WIREDNET_ISADD_DIALOG";
constexpr char kTitle[] = "WINDOW_NAME";
constexpr char kName[] = "WIREDNET_IPINFO_PROFILENAME";
constexpr char kKey[] = "WIREDNET_IPINFO_PROFILEKEY";
constexpr char kDhcp[] = "WIREDNET_IPINFO_DHCPENABLED";
constexpr wchar_t kCaption[] = L"Ovel Settings";

constexpr int kOctetX[4] = {170, 211, 252, 293};
constexpr int kRowY[5] = {82, 110, 138, 166, 194};
// The frames lie 5 pixels left of and 4 above the edit boxes, as 165 against 170 and 78 against 82
// show. Move both sets of numbers together.
constexpr int kFrameX[4] = {165, 206, 247, 288};
constexpr int kFrameY[5] = {78, 106, 134, 162, 190};

struct Label {
    const wchar_t* key;
    int top;
};
// Follows the row order of kRows after the name. The tops are set separately from kRowY, so a
// moved row needs its label moved too.
constexpr Label kLabels[] = {{L"S_WIRED_INPUT_NAME", 42},    {L"S_WIRED_INPUT_IP", 77},
                             {L"S_WIRED_INPUT_SUBNET", 104}, {L"S_WIRED_INPUT_GATEWAY", 131},
                             {L"S_WIRED_INPUT_DNS1", 158},   {L"S_WIRED_INPUT_DNS2", 185}};

// The leading decimal digits of a box's text; 0 when there are none.
int LeadingNumber(const std::wstring& text) {
    // Stops at the first character that is not a digit: "12a" gives 12, while "a1" and an empty
    // text both give 0. Callers that treat 0 as wrong must test for empty text themselves.
    long long value = 0;
    for (size_t i = 0; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        if (value < 0x7FFFFFFF) value = value * 10 + (text[i] - L'0');
    return static_cast<int>(value);
}

// The first boxes of the address, the gateway and the two DNS rows, which OnOctetChanged holds to
// 1 to 223. In IPv4 the first octets from 224 up belong to multicast and reserved ranges.
bool IsFirstOctet(UINT id) { return id == 7028 || id == 7032 || id == 7040 || id == 7044; }
// The first two boxes of the subnet mask, where 0 is accepted.
bool IsMaskHead(UINT id) { return id == 7036 || id == 7037; }

// WM_NEXTDLGCTL with a zero lParam steps through the tab order from the current focus, backwards
// when wParam is nonzero. The tab order of the template therefore decides which box comes next.
void MoveFocus(HWND dialog, bool previous) { ::SendMessageW(dialog, WM_NEXTDLGCTL, previous ? 1 : 0, 0); }

}  // namespace

// The row order serves three users: the vertical positions in kRowY, the numbering of the command
// parameters, and row 0 as the address that stands in for an empty name. The ids do not follow it,
// as the gateway's 7032 to 7035 come before the mask's 7036 to 7039, so do not sort the rows by
// id.
const std::array<CPopupWNETDlg::Row, 5> CPopupWNETDlg::kRows = {{
    {"WIREDNET_IPINFO_IPADDRESS", {7028, 7029, 7030, 7031}},
    {"WIREDNET_IPINFO_SUBNETMASK", {7036, 7037, 7038, 7039}},
    {"WIREDNET_IPINFO_GATEWAY", {7032, 7033, 7034, 7035}},
    {"WIREDNET_IPINFO_PRIMARYDNS", {7040, 7041, 7042, 7043}},
    {"WIREDNET_IPINFO_ALTERNATEDNS", {7044, 7045, 7046, 7047}},
}};

// ---------------------------------------------------------------- view

BEGIN_MESSAGE_MAP(CPopupWNETDlg, CPopupWarningBase)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPopupWNETDlg::CPopupWNETDlg(Model* model) : CPopupWarningBase(kTemplate, model) { Initialize(); }

// Frees the button objects first, while their parent window still exists.
CPopupWNETDlg::~CPopupWNETDlg() {
    for (auto& button : m_pButtons) button.reset();
    if (m_hWnd) DestroyWindow();
}

Controller* CPopupWNETDlg::CreateController() { return new Controller_PopupWNETDlg(this); }

// Calls CPopup_BaseDlg directly, stepping over CPopupWarningBase. The boxes are laid out before
// the controller gets WM_INITDIALOG, because it fills them with text.
BOOL CPopupWNETDlg::OnInitDialog() {
    CPopup_BaseDlg::OnInitDialog();
    m_pFieldLeft = LoadPngImage(7262);
    m_pFieldMiddle = LoadPngImage(7261);
    m_pFieldRight = LoadPngImage(7263);
    m_pOctetBox = LoadPngImage(7527);
    CreateButtons();
    LayoutEdits();
    if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    return TRUE;
}

void CPopupWNETDlg::CreateButtons() {
    RECT client;
    GetClientRect(&client);
    AddButton(L"S_COMMON_BTN_OK", kOkButton,
              RECT{client.right - 200, client.bottom - 38, client.right - 100, client.bottom}, true);
    AddButton(L"S_COMMON_BTN_CANCEL", kCancelButton,
              RECT{client.right - 100, client.bottom - 38, client.right, client.bottom}, false);
}

// Gives the edit boxes their place, font and length limit. A box that the template lacks is
// skipped.
void CPopupWNETDlg::LayoutEdits() {
    // Created once and kept as a member: WM_SETFONT does not hand over ownership, so the font must
    // live as long as the boxes use it.
    if (!m_editFont)
        m_editFont.reset(::CreateFontW(13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Segoe UI"));
    const auto place = [this](UINT id, int x, int y, int w, int limit) {
        HWND box = ::GetDlgItem(m_hWnd, static_cast<int>(id));
        if (!box) return;
        ::MoveWindow(box, x, y, w, 20, TRUE);
        ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(m_editFont.get()), TRUE);
        ::SendMessageW(box, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    };
    place(kNameBox, 175, 49, 167, 96);
    // Three characters per octet matches the length at which OnOctetChanged moves on to the next
    // box. The limit applies to typing, not to text set by the program.
    for (size_t r = 0; r < kRows.size(); ++r)
        for (size_t o = 0; o < 4; ++o) place(kRows[r].boxes[o], kOctetX[o], kRowY[r], 27, 3);
}

std::wstring CPopupWNETDlg::BoxText(UINT id) const {
    HWND box = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    if (!box) return {};
    const int n = ::GetWindowTextLengthW(box);
    // One extra character leaves room for the terminating null that GetWindowTextW writes.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    ::GetWindowTextW(box, &text[0], n + 1);
    // GetWindowTextLengthW may report more than the real length, so the string is cut at the first
    // null.
    text.resize(std::wcslen(text.c_str()));
    return text;
}

// Setting the text of an edit control sends EN_CHANGE to the dialog, so for an octet box this call
// also runs OnOctetChanged before it returns.
void CPopupWNETDlg::SetBoxText(UINT id, const std::wstring& text) {
    ::SetDlgItemTextW(m_hWnd, static_cast<int>(id), text.c_str());
}

void CPopupWNETDlg::ShowMessage(const wchar_t* key) {
    ::MessageBoxW(m_hWnd, LoadLanguageString(key).GetString(), kCaption, MB_OK);
}

// Removes leading zeros from texts of up to three characters but keeps the last digit: "01" gives
// "1", "007" gives "7", "012" gives "12" and "000" gives "0". Some address parsers would read an
// octet with a leading zero as octal.
std::wstring CPopupWNETDlg::TrimOctet(const std::wstring& octet) {
    if (octet.size() == 2 && octet[0] == L'0') return octet.substr(1);
    if (octet.size() == 3 && octet[0] == L'0' && octet[1] == L'0') return octet.substr(2);
    if (octet.size() == 3 && octet[0] == L'0') return octet.substr(1);
    return octet;
}

// Spreads a dotted text over four boxes. "10.0" fills two and blanks the other two, an empty text
// blanks all four, and anything from a fourth dot on is dropped.
void CPopupWNETDlg::SetOctets(const std::wstring& dotted, const std::array<UINT, 4>& boxes) {
    std::array<std::wstring, 4> parts;
    size_t start = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const size_t dot = dotted.find(L'.', start);
        parts[i] = dotted.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
        // Leaves the remaining parts empty, so the loop below clears boxes that have no value.
        if (dot == std::wstring::npos) break;
        start = dot + 1;
    }
    for (size_t i = 0; i < boxes.size(); ++i) SetBoxText(boxes[i], parts[i]);
}

// Empty boxes keep their dots, so an untouched row gives "..." and not an empty string. What
// counts as a usable address is left to the engine's check.
std::wstring CPopupWNETDlg::JoinOctets(const std::array<UINT, 4>& boxes) const {
    std::wstring joined;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (i > 0) joined += L'.';
        joined += TrimOctet(BoxText(boxes[i]));
    }
    return joined;
}

std::wstring CPopupWNETDlg::GetProfileNameText() const {
    const std::wstring name = BoxText(kNameBox);
    return name.empty() ? JoinOctets(kRows[0].boxes) : name;
}

// Runs on each change of an octet box. A value out of range brings a message and the nearest
// allowed maximum; a full box of three characters passes the focus on. The corrections call
// SetBoxText, which enters this method again before the outer call goes on.
void CPopupWNETDlg::OnOctetChanged(UINT id) {
    const std::wstring text = BoxText(id);
    const int v = LeadingNumber(text);
    if (IsFirstOctet(id)) {
        // Zero is refused, but an empty box is let through so that the user can clear it and type
        // again.
        if (v > 223 || (v == 0 && !text.empty())) {
            ShowMessage(L"S_WIRED_INPUT_POPUP_DESC19");
            SetBoxText(id, L"223");
            // Undoes a step. Setting "223" runs this method again, and its three characters move
            // the focus forward; moving back returns it to the corrected box.
            MoveFocus(m_hWnd, true);
        } else if (text.size() >= 3) {
            MoveFocus(m_hWnd, false);
        }
        return;
    }
    if (IsMaskHead(id)) {
        if (v > 255) {
            ShowMessage(L"S_WIRED_INPUT_POPUP_DESC20");
            SetBoxText(id, L"255");
            MoveFocus(m_hWnd, true);
        }
        // Tests the text as typed, before the correction. After "300" the nested call moves
        // forward, the line above moves back and this one moves forward again, so the focus ends
        // on the next box, unlike in the other two branches.
        if (text.size() >= 3) MoveFocus(m_hWnd, false);
        return;
    }
    // The remaining octets accept 0 to 255, and after a correction the focus stays on the box, by
    // the same forward and back steps.
    if (v > 255) {
        ShowMessage(L"S_WIRED_INPUT_POPUP_DESC20");
        SetBoxText(id, L"255");
        MoveFocus(m_hWnd, true);
    } else if (text.size() >= 3) {
        MoveFocus(m_hWnd, false);
    }
}

LRESULT CPopupWNETDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only changes in the octet range are taken here; the name box has a different id and goes on
    // to the base class.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        const UINT id = LOWORD(wParam);
        if (id >= kFirstOctetBox && id <= kLastOctetBox) {
            OnOctetChanged(id);
            return 0;
        }
    }
    return CPopupWarningBase::WindowProc(message, wParam, lParam);
}

// Gives the name and octet boxes their fill colour. Windows uses the returned brush after this
// method ends and does not delete it, so it is made once and kept in a member. Without a child the
// id is 0 and the base class decides.
HBRUSH CPopupWNETDlg::OnCtlColor(CDC* dc, CWnd* child, UINT kind) {
    const UINT id = child ? static_cast<UINT>(child->GetDlgCtrlID()) : 0;
    if (id >= kNameBox && id <= kLastOctetBox) {
        if (!m_boxBrush) m_boxBrush.reset(::CreateSolidBrush(kBoxFill));
        // Lets the brush show behind the characters instead of the DC's own background colour.
        dc->SetBkMode(TRANSPARENT);
        return m_boxBrush.get();
    }
    return CPopupWarningBase::OnCtlColor(dc, child, kind);
}

// Draws the frames under the edit boxes, which are child windows and paint themselves on top. If
// the octet image did not load, the name field's frame is still drawn.
void CPopupWNETDlg::DrawFieldFrames(Gdiplus::Graphics& g) {
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    DrawThreePartImage(g, m_pFieldLeft.get(), m_pFieldMiddle.get(), m_pFieldRight.get(), 165, 45, 350);
    Gdiplus::Image* box = m_pOctetBox.get();
    if (!box) return;
    const INT w = static_cast<INT>(box->GetWidth()), h = static_cast<INT>(box->GetHeight());
    for (int y : kFrameY)
        for (int x : kFrameX) ovelui::DrawStretched(g, box, Gdiplus::Rect(x, y, w, h));
}

void CPopupWNETDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    // Released after the paint ends, in reverse order.
    const ovel::UniqueMemoryDc buffer(::CreateCompatibleDC(screen));
    const ovel::UniqueBitmap bitmap(ovelui::CreateOffscreenBitmap(screen, width, height));
    const HDC memory = buffer.get();
    const ovel::SelectGuard selected(memory, bitmap.get());
    // Drawn first with the plain DC, so that the fields, title and labels below land on top of the
    // frame.
    DrawFrame(CDC::FromHandle(memory));
    {
        Gdiplus::Graphics g(memory);
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        DrawFieldFrames(g);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        const auto family = pagetext::PageFontFamily();
        // InitFields puts the title into the model; without a model it stays empty.
        std::wstring title;
        if (const Model* model = GetModel()) model->getValue(kTitle, title);
        pagetext::DrawNearText(g, CString(title.c_str()), 15, true, pagetext::Box(14, 7, 360, 30), 0xFF505050);
        Gdiplus::Font font(family.get(), 10.0f, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        Gdiplus::SolidBrush ink{Gdiplus::Color{0xFF393939}};
        for (const Label& label : kLabels) {
            const CString text = LoadLanguageString(label.key);
            g.DrawString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font,
                         pagetext::Box(20, label.top, 135, 30), &format, &ink);
        }
    }
    ::BitBlt(screen, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    ::EndPaint(m_hWnd, &ps);
}

// ---------------------------------------------------------------- controller

LRESULT Controller_PopupWNETDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM) {
    if (code == WM_INITDIALOG) {
        // Fills the boxes and the title once the view has created its controls.
        InitFields();
    } else if (code == kViewButtonClicked && wParam == CPopupWNETDlg::kOkButton) {
        // Must come before the checks, since they read the model and not the boxes.
        CollectFields();
        // The second check is skipped when the first fails, so one click brings at most one of
        // their messages. Anything other than 1 keeps the popup open with its input.
        if (CheckProfileName() == 1 && CheckIPSettings() == 1) {
            int add = 0;
            GetModel()->getValue(kIsAdd, add);
            if (add == 1)
                AddProfile();
            else
                ModifyProfile();
            m_pPopup->OnOK();
        }
    } else if (code == kViewButtonClicked && wParam == CPopupWNETDlg::kCancelButton) {
        // Ends through the same OnOK call, but without CollectFields, so the profile values in the
        // model stay as they were.
        m_pPopup->OnOK();
    }
    return 0;
}

// Sets the title for adding or editing, then fills the boxes if the model has fixed addresses to
// show.
void Controller_PopupWNETDlg::InitFields() {
    Model* model = GetModel();
    int add = 0;
    model->getValue(kIsAdd, add);
    model->SetStringW(kTitle, LoadLanguageString(add == 1 ? L"S_WIRED_INPUT_ADD" : L"S_WIRED_INPUT_EDIT").GetString());
    // Exactly "no" is needed to go on; with any other DHCP text, an empty one included, the name
    // and the octets are left unfilled.
    if (model->GetStringW(kDhcp) != L"no") return;
    m_pPopup->SetBoxText(CPopupWNETDlg::kNameBox, model->GetStringW(kName));
    for (const CPopupWNETDlg::Row& row : CPopupWNETDlg::kRows) m_pPopup->SetOctets(model->GetStringW(row.key), row.boxes);
}

// Overwrites the model's name and five addresses with what the boxes hold, trimmed by JoinOctets.
// The checks and both profile commands then work from these values.
void Controller_PopupWNETDlg::CollectFields() {
    Model* model = GetModel();
    model->SetStringW(kName, m_pPopup->GetProfileNameText().c_str());
    for (const CPopupWNETDlg::Row& row : CPopupWNETDlg::kRows)
        model->SetStringW(row.key, m_pPopup->JoinOctets(row.boxes).c_str());
}

// If the command cannot be found, valid stays 0, so the user sees the invalid name message and the
// popup stays open.
int Controller_PopupWNETDlg::CheckProfileName() {
    int valid = 0;
    if (const OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::GetProfileNameValid")) {
        OVELAPI_SetParamString(command, 0, GetModel()->GetStringW(kName).c_str());
        OVELAPI_SetParamValue(command, 1, GetModel()->GetValue(kKey));
        OVELAPI_PushCommand(command);
        valid = OVELAPI_GetResultValue(command, 0);
    }
    if (valid == 0) m_pPopup->ShowMessage(L"S_WIRED_INPUT_POPUP_DESC21");
    return valid;
}

// Returns the engine's verdict, nonzero for valid settings. Without the command it shows the
// general error text and returns 0, so nothing is saved unchecked.
int Controller_PopupWNETDlg::CheckIPSettings() {
    const OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::GetIPSettingValid");
    if (!command) {
        m_pPopup->ShowMessage(L"S_WIRED_INPUT_POPUP_DESC14");
        return 0;
    }
    // Parameters in the order address, mask, gateway, preferred, alternate.
    int index = 0;
    for (const CPopupWNETDlg::Row& row : CPopupWNETDlg::kRows)
        OVELAPI_SetParamString(command, index++, GetModel()->GetStringW(row.key).c_str());
    OVELAPI_PushCommand(command);
    const int valid = OVELAPI_GetResultValue(command, 0);
    if (valid != 0) return valid;
    // Indexed by the engine's error code, and the text numbers are not in sequence: code 1 gives
    // DESC11 and code 2 gives DESC10. Codes outside 0 to 5 get the general text DESC14.
    static constexpr const wchar_t* kErrorTexts[] = {
        L"S_WIRED_INPUT_POPUP_DESC9",  L"S_WIRED_INPUT_POPUP_DESC11", L"S_WIRED_INPUT_POPUP_DESC10",
        L"S_WIRED_INPUT_POPUP_DESC12", L"S_WIRED_INPUT_POPUP_DESC13", L"S_WIRED_INPUT_POPUP_DESC15"};
    // The second result is read after the first has come back as 0, and tells which text to show.
    const int code = OVELAPI_GetResultValue(command, 1);
    m_pPopup->ShowMessage(code >= 0 && code <= 5 ? kErrorTexts[code] : L"S_WIRED_INPUT_POPUP_DESC14");
    return valid;
}

// Sends the name as parameter 0 and the five rows as 1 to 5. Here a nonzero result means failure,
// the reverse of the two checks.
void Controller_PopupWNETDlg::AddProfile() {
    const OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::OnAddProfile");
    if (!command) return;
    OVELAPI_SetParamString(command, 0, GetModel()->GetStringW(kName).c_str());
    int index = 1;
    for (const CPopupWNETDlg::Row& row : CPopupWNETDlg::kRows)
        OVELAPI_SetParamString(command, index++, GetModel()->GetStringW(row.key).c_str());
    OVELAPI_PushCommand(command);
    if (OVELAPI_GetResultValue(command, 0) != 0) m_pPopup->ShowMessage(L"S_WIRED_INPUT_POPUP_DESC16");
}

// Like AddProfile, but the profile key goes in as parameter 1, which shifts the rows to 2 to 6. A
// failure shows a message, and the popup closes afterwards all the same.
void Controller_PopupWNETDlg::ModifyProfile() {
    const OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::OnModifyProfile");
    if (!command) return;
    OVELAPI_SetParamString(command, 0, GetModel()->GetStringW(kName).c_str());
    OVELAPI_SetParamValue(command, 1, GetModel()->GetValue(kKey));
    int index = 2;
    for (const CPopupWNETDlg::Row& row : CPopupWNETDlg::kRows)
        OVELAPI_SetParamString(command, index++, GetModel()->GetStringW(row.key).c_str());
    OVELAPI_PushCommand(command);
    if (OVELAPI_GetResultValue(command, 0) != 0) m_pPopup->ShowMessage(L"S_WIRED_INPUT_POPUP_DESC17");
}
