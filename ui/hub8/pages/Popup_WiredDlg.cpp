/*
 * Lets the user type a profile name and five dotted addresses, and hands them to the engine as a
 * new or changed static profile. Each change to an octet is checked at once in the editor, which
 * corrects the value or moves the focus. Buttons, Enter and Esc all end in the controller's OnMsg.
 * On OK it copies the fields into the model, asks the engine whether the name and then the
 * addresses are valid, and runs the add or modify command. Checks and commands read the model and
 * not the fields, so the copy has to come first.
 */
#include "pages/Popup_WiredDlg.h"

#include "hub_module.h"
#include "hub_utils.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <kit8/resources.h>
#include <ovelapi/ovelapi.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>

#include <cwchar>

namespace {

// The name field and the twenty octets take every id in this range: 1 + 5 * 4 = 21 = 7047 - 7027 +
// 1. The font loop and the colour test rely on there being no gap.
constexpr UINT kFirstField = 7027, kLastField = 7047;
constexpr UINT kFrameLeft = 8294, kFrameMiddle = 8293, kFrameRight = 8295, kDot = 8239;

constexpr char kName[] = "WIREDNET_IPINFO_PROFILENAME";
constexpr char kKey[] = "WIREDNET_IPINFO_PROFILEKEY";
constexpr char kDhcpText[] = "WIREDNET_IPINFO_DHCPENABLED";
// The model key of each address row, in row order.
constexpr const char* kRowKeys[kWiredRowCount] = {"WIREDNET_IPINFO_IPADDRESS", "WIREDNET_IPINFO_SUBNETMASK",
                                                  "WIREDNET_IPINFO_GATEWAY", "WIREDNET_IPINFO_PRIMARYDNS",
                                                  "WIREDNET_IPINFO_ALTERNATEDNS"};
constexpr const wchar_t* kLabelKeys[kWiredRowCount + 1] = {L"S_WIRED_INPUT_NAME",   L"S_WIRED_INPUT_IP",
                                                           L"S_WIRED_INPUT_SUBNET", L"S_WIRED_INPUT_GATEWAY",
                                                           L"S_WIRED_INPUT_DNS1",   L"S_WIRED_INPUT_DNS2"};
// Field tops per row (name first), left to right and right to left.
constexpr int kFieldTopsLtr[kWiredRowCount + 1] = {29, 68, 107, 146, 185, 224};
constexpr int kFieldTopsRtl[kWiredRowCount + 1] = {29, 72, 111, 150, 189, 228};

int LeadingNumber(const std::wstring& text) {
    long long value = 0;
    for (size_t i = 0; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        if (value < 0x7FFFFFFF) value = value * 10 + (text[i] - L'0');
    return static_cast<int>(value);
}

enum class OctetKind { First, Middle, Last, MaskHead };

// The mask's first octet, 7036, is not a First: it may be 0 or go up to 255, while the other four
// rows start with 1 to 223. Gateway ids come before mask ids, so the id order is not the row
// order.
OctetKind KindOf(UINT id) {
    switch (id) {
    case 7028: case 7032: case 7040: case 7044: return OctetKind::First;
    case 7031: case 7035: case 7039: case 7043: case 7047: return OctetKind::Last;
    case 7036: case 7037: return OctetKind::MaskHead;
    default: return OctetKind::Middle;
    }
}

}  // namespace

std::wstring TrimOctet(const std::wstring& octet) {
    if (octet.size() == 2 && octet[0] == L'0') return octet.substr(1);
    // This test has to come before the single zero one, which would turn "007" into "07". Lengths
    // other than two and three pass unchanged.
    if (octet.size() == 3 && octet[0] == L'0' && octet[1] == L'0') return octet.substr(2);
    if (octet.size() == 3 && octet[0] == L'0') return octet.substr(1);
    return octet;
}

void ShowWiredMessage(HWND owner, const wchar_t* key) {
    ModalPopupScope::RunMessageBox(owner, LoadLanguageString(key).GetString(), L"Settings", MB_OK);
}

// ---------------------------------------------------------------- editor

CChildWnd_WiredDlg::CChildWnd_WiredDlg(CPopup_WiredDlg* popup) : CChildWnd_BaseDlg(IDD_WIRED_EDITOR, popup) {
    m_nContentWidth = kContentWidth;
    m_nContentHeight = kContentHeight;
}

CChildWnd_WiredDlg::~CChildWnd_WiredDlg() = default;

BOOL CChildWnd_WiredDlg::OnInitDialog() {
    CChildWnd_BaseDlg::OnInitDialog();
    LayoutProfileFields();
    return TRUE;
}

void CChildWnd_WiredDlg::LayoutProfileFields() {
    // Kept in a member because WM_SETFONT copies nothing: the controls go on using this handle for
    // as long as they draw.
    m_font.reset(::CreateFontW(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, kit8::UiFontFace().c_str()));
    const bool rtl = kit8::RightToLeftLayout() != 0;
    HWND name = ::GetDlgItem(m_hWnd, kNameField);
    if (!rtl) {
        ::MoveWindow(name, 225, kFieldTopsLtr[0], 260, 20, FALSE);
        static const int xs[4] = {217, 288, 354, 420}, ws[4] = {50, 45, 45, 43};
        for (int r = 0; r < kWiredRowCount; ++r)
            for (int i = 0; i < 4; ++i)
                ::MoveWindow(::GetDlgItem(m_hWnd, kRowFields[r][i]), xs[i], kFieldTopsLtr[r + 1], ws[i], 20, FALSE);
    } else {
        const int mode = DisplayDpiMode >= 0 && DisplayDpiMode <= 2 ? DisplayDpiMode : 0;
        static const int bs[3] = {477, 557, 707}, as[3] = {0, 80, 240};
        const int b = bs[mode], a = as[mode];
        ::SetWindowLongPtrW(name, GWL_STYLE, ::GetWindowLongPtrW(name, GWL_STYLE) | ES_RIGHT);
        ::MoveWindow(name, b - 485, kFieldTopsRtl[0], 260, 20, FALSE);
        // The steps of 71, 66 and 66 are those of the left to right columns, moved as a block by
        // a. In mode 1, a is 80 and the octets start at 67, 138, 204 and 270.
        const int xs[4] = {a - 13, a + 58, a + 124, a + 190};
        for (int r = 0; r < kWiredRowCount; ++r)
            for (int i = 0; i < 4; ++i)
                ::MoveWindow(::GetDlgItem(m_hWnd, kRowFields[r][i]), xs[i], kFieldTopsRtl[r + 1], 43, 14, FALSE);
    }
    for (UINT id = kFirstField; id <= kLastField; ++id)
        ::SendDlgItemMessageW(m_hWnd, static_cast<int>(id), WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), TRUE);
}

void CChildWnd_WiredDlg::DrawBackground(CDC* dc, int width, int height) {
    const RECT all = {0, 0, width, height};
    ::FillRect(dc->GetSafeHdc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const bool rtl = kit8::RightToLeftLayout() != 0;
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    kit8::ImagePtr left = kit8::LoadPngResource(kFrameLeft), middle = kit8::LoadPngResource(kFrameMiddle),
                   right = kit8::LoadPngResource(kFrameRight), dot = kit8::LoadPngResource(kDot);
    const int x = rtl ? width - 495 : 215, rightX = rtl ? width - 215 : 495;
    // Row 0 is the name and gets no dots. Left to right a dot ends where the next octet field
    // begins: 215 + 70 + 3 = 288, then 354 and 420. Changing the offsets means changing the field
    // columns too.
    for (int row = 0; row <= kWiredRowCount; ++row) {
        const int t = kLabelTops[row];
        kit8::DrawThreePartImage(left.get(), g, x, t, rightX, middle.get(), right.get());
        if (row > 0)
            for (int offset : {70, 136, 202}) ovelui::DrawStretched(g, dot.get(), Gdiplus::Rect(x + offset, t, 3, 24));
    }
    Gdiplus::Font font = ovelui::PixelFont(kit8::UiFontFace().c_str(), 11.0f, Gdiplus::FontStyleRegular);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    if (rtl) ovelui::SetRightToLeft(format);
    Gdiplus::SolidBrush ink{Gdiplus::Color(0xFF222222)};
    for (int row = 0; row <= kWiredRowCount; ++row) {
        const CString label = LoadLanguageString(kLabelKeys[row]);
        const Gdiplus::RectF box(static_cast<float>(rtl ? 346 : 40), static_cast<float>(kLabelTops[row]), 125.0f,
                                 24.0f);
        g.DrawString(ovelui::DrawnText(label.GetString(), label.GetLength()).c_str(), -1, &font, box, &format, &ink);
    }
}

std::wstring CChildWnd_WiredDlg::FieldText(UINT id) const {
    HWND field = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    if (!field) return {};
    const int length = ::GetWindowTextLengthW(field);
    // One more for the null, which GetWindowTextW counts in its size and writes. The reported
    // length may be larger than the text, so the count really read sets the final size; a failed
    // read gives an empty string.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int read = ::GetWindowTextW(field, text.data(), length + 1);
    text.resize(static_cast<size_t>(read > 0 ? read : 0));
    return text;
}

std::wstring CChildWnd_WiredDlg::GetProfileNameText() const {
    std::wstring name = FieldText(kNameField);
    // A profile left without a name is named after its address, for example 192.168.0.10. With the
    // octets empty too the name is "...", so it is never an empty string.
    return name.empty() ? GetAddressText(kRowIp) : name;
}

std::wstring CChildWnd_WiredDlg::GetAddressText(WiredRow row) const {
    std::wstring text;
    for (int i = 0; i < 4; ++i) {
        if (i) text += L'.';
        // Empty octets stay empty and the three dots are written regardless, as in "10..0.1";
        // whether that is an address is left to the engine's check.
        text += TrimOctet(FieldText(kRowFields[row][i]));
    }
    return text;
}

// Splits at the dots, one part per field. Fewer than four parts leave the later fields as they
// were, and parts after the fourth are dropped. Each write raises EN_CHANGE and so passes through
// CheckOctet, focus moves included.
void CChildWnd_WiredDlg::SetAddressText(WiredRow row, const std::wstring& text) {
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        if (start > text.size()) break;
        const size_t stop = text.find(L'.', start);
        const std::wstring part = text.substr(start, stop == std::wstring::npos ? std::wstring::npos : stop - start);
        ::SetDlgItemTextW(m_hWnd, static_cast<int>(kRowFields[row][i]), part.c_str());
        if (stop == std::wstring::npos) break;
        start = stop + 1;
    }
}

void CChildWnd_WiredDlg::SetNameText(const std::wstring& text) {
    ::SetDlgItemTextW(m_hWnd, static_cast<int>(kNameField), text.c_str());
}

// Runs on each change of an octet field, also on changes it makes itself. The range comes first,
// then a typed dot, then the length; the first rule that applies ends the call.
void CChildWnd_WiredDlg::CheckOctet(UINT id) {
    HWND field = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    const HWND owner = GetParent() ? GetParent()->GetSafeHwnd() : m_hWnd;
    // Neighbours are found in tab order from the changed field, not from the current focus. So
    // when a nested call has already moved on, the outer call goes to the same neighbour and not
    // one further.
    auto moveFocus = [this, field](bool previous) {
        if (HWND to = ::GetNextDlgTabItem(m_hWnd, field, previous ? TRUE : FALSE)) ::SetFocus(to);
    };
    std::wstring text = FieldText(id);
    const int v = LeadingNumber(text);
    const OctetKind kind = KindOf(id);
    // An empty first octet passes, so that it can be cleared and retyped; "0" does not. 224 is too
    // high for a first octet but fine in the mask or a later one.
    const bool outOfRange = kind == OctetKind::First ? (v > 223 || (v == 0 && !text.empty())) : v > 255;
    if (outOfRange) {
        ShowWiredMessage(owner, kind == OctetKind::First ? L"S_WIRED_INPUT_POPUP_DESC19" : L"S_WIRED_INPUT_POPUP_DESC20");
        // Writing the correction runs these rules again before the step back.
        ::SetWindowTextW(field, kind == OctetKind::First ? L"223" : L"255");
        // The nested check has seen three digits and moved forward; this later step decides, and
        // the focus ends on the item before.
        moveFocus(true);
        return;
    }
    // The search starts at 1, so a dot typed first does not count as a separator. "12." becomes
    // "12" and the focus goes to the next field. In a last octet no dot is looked for.
    const size_t dot = kind == OctetKind::Last ? std::wstring::npos : text.find(L'.', 1);
    if (dot != std::wstring::npos) {
        text.erase(dot, 1);
        ::SetWindowTextW(field, text.c_str());
        moveFocus(false);
        if (kind == OctetKind::MaskHead && text.size() >= 3) moveFocus(false);
        return;
    }
    if (text.size() >= 3) moveFocus(false);
}

LRESULT CChildWnd_WiredDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        // The image is drawn mirrored already.
        if (kit8::RightToLeftLayout()) ::SetLayout(dc, ::GetLayout(dc) | LAYOUT_BITMAPORIENTATIONPRESERVED);
        PaintBuffered(CDC::FromHandle(dc));
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        if (HIWORD(wParam) == EN_CHANGE && id > kNameField && id <= kLastField) {
            CheckOctet(id);
            return 0;
        }
        break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (id >= static_cast<int>(kFirstField) && id <= static_cast<int>(kLastField)) {
            ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            // Made once and kept, because Windows uses the returned brush after this call and does
            // not free it.
            if (!m_fieldBrush) m_fieldBrush.reset(::CreateSolidBrush(kFieldBackground));
            return reinterpret_cast<LRESULT>(m_fieldBrush.get());
        }
        break;
    }
    default: break;
    }
    return CChildWnd_BaseDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- popup

BEGIN_MESSAGE_MAP(CPopup_WiredDlg, CPopup_BaseDlg)
    ON_WM_PAINT()
    ON_MESSAGE(kit8::kButtonClicked, &CPopup_WiredDlg::OnButtonClicked)
END_MESSAGE_MAP()

CPopup_WiredDlg::CPopup_WiredDlg(CWnd* parent, Model* model) : CPopup_BaseDlg(IDD_POPUP_WIRED, parent), View(model) {
    m_nWidth = kPopupWidth;
    m_nHeight = kPopupHeight;
    Initialize();
}

CPopup_WiredDlg::~CPopup_WiredDlg() {
    // The windows go while their C++ objects still exist; the members are released only after this
    // body. A null pointer or a window never created is passed over.
    for (auto* window : {static_cast<CWnd*>(m_pOk.get()), static_cast<CWnd*>(m_pCancel.get()),
                         static_cast<CWnd*>(m_pEditor.get())})
        if (window && window->GetSafeHwnd()) window->DestroyWindow();
}

Controller* CPopup_WiredDlg::CreateController() { return new Controller_Popup_WiredDlg(this); }

BOOL CPopup_WiredDlg::OnInitDialog() {
    CPopup_BaseDlg::OnInitDialog();
    ApplyRightToLeftLayout(m_hWnd);
    // The frame's own size also where no settings window centres it.
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_pEditor = std::make_unique<CChildWnd_WiredDlg>(this);
    m_pEditor->Create(IDD_WIRED_EDITOR, this);
    if (m_pEditor->GetSafeHwnd()) {
        ApplyRightToLeftLayout(m_pEditor->GetSafeHwnd());
        // The editor is narrower by one scroll bar; when mirrored it also starts that much further
        // along, so the free strip changes ends.
        const int x = kit8::RightToLeftLayout() ? m_nScrollBarWidth : 0;
        m_pEditor->MoveWindow(x, kHeaderHeight, m_nWidth - 2 * m_nFrame - m_nScrollBarWidth,
                              m_nHeight - 2 * m_nFrame - 101);
        m_pEditor->ShowWindow(SW_SHOW);
        UpdateScrollBar(m_pEditor.get());
    }
    RECT client;
    GetClientRect(&client);
    const int r = client.right, b = client.bottom;
    m_pOk.reset(MakeButton(kOkButton, RECT{r - 257, b - 39, r - 137, b - 9}, L"S_COMMON_BTN_OK", true));
    m_pCancel.reset(MakeButton(kCancelButton, RECT{r - 132, b - 39, r - 12, b - 12}, L"S_COMMON_BTN_CANCEL", false));
    // Last, because the controller answers by filling the editor's fields, which have to exist by
    // now.
    GetController()->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    return TRUE;
}

// Drawn stretched into the button's size, unlike the warning popup's.
kit8::CEvoTextButton* CPopup_WiredDlg::MakeButton(UINT id, const RECT& rect, const wchar_t* captionKey, bool blue) {
    return MakePopupTextButton(this, id, rect, captionKey, blue, kit8::CEvoButton::kStretch);
}

kit8::CEvoTextButton* CPopup_WiredDlg::Button(UINT id) const noexcept {
    return id == kOkButton ? m_pOk.get() : id == kCancelButton ? m_pCancel.get() : nullptr;
}

// Enter and Esc, which the editor hands on as OnOK and OnCancel, take the
// buttons' way: the base popup's OK would end the popup at once, what was
// typed neither checked nor stored.
void CPopup_WiredDlg::OnOK() { GetController()->OnMsg(m_hWnd, kit8::kButtonClicked, kOkButton, 0); }

void CPopup_WiredDlg::OnCancel() { GetController()->OnMsg(m_hWnd, kit8::kButtonClicked, kCancelButton, 0); }

LRESULT CPopup_WiredDlg::OnButtonClicked(WPARAM id, LPARAM lParam) {
    GetController()->OnMsg(m_hWnd, kit8::kButtonClicked, id, lParam);
    return 0;
}

void CPopup_WiredDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    DrawFrame(CDC::FromHandle(dc));
    ::EndPaint(m_hWnd, &ps);
}

// ---------------------------------------------------------------- controller

LRESULT Controller_Popup_WiredDlg::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        FillProfileFields();
        return 0;
    }
    if (message != kit8::kButtonClicked) return 0;
    if (wParam == CPopup_WiredDlg::kOkButton) {
        // The model takes the text before it is checked, since the checks read it there. After a
        // rejection it therefore holds the rejected text, even if the popup is then cancelled.
        SaveProfileFields();
        if (!CheckProfileName() || !CheckProfileAddresses()) return 0;
        const bool stored = GetModel()->GetValue(CPopup_WiredDlg::kIsAddKey) == 1 ? AddWiredProfile()
                                                                                  : ModifyWiredProfile();
        // A failed save keeps the typing for another try.
        if (stored) m_pPopup->EndAsOk();
    } else if (wParam == CPopup_WiredDlg::kCancelButton) {
        m_pPopup->EndAsCancel();
    }
    return 0;
}

void Controller_Popup_WiredDlg::FillProfileFields() {
    CChildWnd_WiredDlg* editor = m_pPopup->Editor();
    // Any text but "no", an empty one included, leaves the fields as the editor created them.
    if (!editor || GetModel()->GetStringW(kDhcpText) != L"no") return;
    editor->SetNameText(GetModel()->GetStringW(kName));
    for (int row = 0; row < kWiredRowCount; ++row)
        editor->SetAddressText(static_cast<WiredRow>(row), GetModel()->GetStringW(kRowKeys[row]));
}

void Controller_Popup_WiredDlg::SaveProfileFields() {
    CChildWnd_WiredDlg* editor = m_pPopup->Editor();
    if (!editor) return;
    GetModel()->SetStringW(kName, editor->GetProfileNameText().c_str());
    for (int row = 0; row < kWiredRowCount; ++row)
        GetModel()->SetStringW(kRowKeys[row], editor->GetAddressText(static_cast<WiredRow>(row)).c_str());
}

bool Controller_Popup_WiredDlg::CheckProfileName() {
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::GetProfileNameValid")) {
        OVELAPI_SetParamString(command, 0, GetModel()->GetStringW(kName).c_str());
        OVELAPI_SetParamValue(command, 1, GetModel()->GetValue(kKey));
        OVELAPI_PushCommand(command);
        // Nonzero means valid. A missing command falls through to the message as well: a name that
        // cannot be checked is refused, while a missing add or modify command counts as done.
        if (OVELAPI_GetResultValue(command, 0) != 0) return true;
    }
    ShowWiredMessage(m_pPopup->GetSafeHwnd(), L"S_WIRED_INPUT_POPUP_DESC21");
    return false;
}

bool Controller_Popup_WiredDlg::CheckProfileAddresses() {
    // Stays in place when the command is missing or the reason is not one of 0 to 5.
    const wchar_t* key = L"S_WIRED_INPUT_POPUP_DESC14";
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::GetIPSettingValid")) {
        // Parameters: address, mask, gateway, preferred and alternate DNS.
        for (int i = 0; i < kWiredRowCount; ++i)
            OVELAPI_SetParamString(command, i, GetModel()->GetStringW(kRowKeys[i]).c_str());
        OVELAPI_PushCommand(command);
        if (OVELAPI_GetResultValue(command, 0) != 0) return true;
        // The second result is read only after a rejection. Codes and message numbers do not run
        // in step: 1 gives DESC11 and 2 gives DESC10.
        switch (OVELAPI_GetResultValue(command, 1)) {
        case 0: key = L"S_WIRED_INPUT_POPUP_DESC9"; break;
        case 1: key = L"S_WIRED_INPUT_POPUP_DESC11"; break;
        case 2: key = L"S_WIRED_INPUT_POPUP_DESC10"; break;
        case 3: key = L"S_WIRED_INPUT_POPUP_DESC12"; break;
        case 4: key = L"S_WIRED_INPUT_POPUP_DESC13"; break;
        case 5: key = L"S_WIRED_INPUT_POPUP_DESC15"; break;
        default: break;
        }
    }
    ShowWiredMessage(m_pPopup->GetSafeHwnd(), key);
    return false;
}

bool Controller_Popup_WiredDlg::AddWiredProfile() {
    OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::OnAddProfile");
    if (!command) return true;
    OVELAPI_SetParamString(command, 0, GetModel()->GetStringW(kName).c_str());
    for (int i = 0; i < kWiredRowCount; ++i)
        OVELAPI_SetParamString(command, i + 1, GetModel()->GetStringW(kRowKeys[i]).c_str());
    OVELAPI_PushCommand(command);
    // Zero is success here, the opposite of the two checks.
    if (OVELAPI_GetResultValue(command, 0) == 0) return true;
    ShowWiredMessage(m_pPopup->GetSafeHwnd(), L"S_WIRED_INPUT_POPUP_DESC16");
    return false;
}

bool Controller_Popup_WiredDlg::ModifyWiredProfile() {
    OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::OnModifyProfile");
    if (!command) return true;
    OVELAPI_SetParamString(command, 0, GetModel()->GetStringW(kName).c_str());
    OVELAPI_SetParamValue(command, 1, GetModel()->GetValue(kKey));
    // The key at 1 pushes the addresses up by one: the gateway, i = 2, is parameter 4 here and 3
    // when adding.
    for (int i = 0; i < kWiredRowCount; ++i)
        OVELAPI_SetParamString(command, i + 2, GetModel()->GetStringW(kRowKeys[i]).c_str());
    OVELAPI_PushCommand(command);
    if (OVELAPI_GetResultValue(command, 0) == 0) return true;
    ShowWiredMessage(m_pPopup->GetSafeHwnd(), L"S_WIRED_INPUT_POPUP_DESC17");
    return false;
}
