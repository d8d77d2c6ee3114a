/*
 * Asks for a wireless password in a modal popup and hands the typed text to the caller.
 * RunPasswordPopup puts a model and the popup on the stack; the popup's OnInitDialog then builds a
 * content window, holding the edit field and the show box, and the two buttons. Button clicks,
 * OnOK and OnCancel all go to the controller, which has the popup copy the field into the model
 * and ends the dialog only if that text is not empty. Once the popup is gone, the result is read
 * back from the model.
 */
#include "pages/Popup_PasswordDlg.h"

#include "hub_module.h"
#include "hub_utils.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kPopupWidth = 500, kPopupHeight = 260;

// The caller owns the returned font. A positive height asks CreateFontW for a cell height, not a
// character height.
HFONT MakeEditFont(int height) {
    return ::CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, kit8::UiFontFace().c_str());
}

}  // namespace

// ---------------------------------------------------------------- content

CChildWnd_PasswordDlg::CChildWnd_PasswordDlg(CPopup_PasswordDlg* popup)
    : CChildWnd_BaseDlg(IDD_PASSWORD_CONTENT, popup), m_pPopup(popup) {
    m_nContentWidth = kContentWidth;
    m_nContentHeight = kContentHeight;
}

CChildWnd_PasswordDlg::~CChildWnd_PasswordDlg() {
    // The box's window is destroyed while its C++ object still exists, before the unique_ptr
    // member deletes it. The pointer is null if OnInitDialog never ran.
    if (m_pShow && m_pShow->GetSafeHwnd()) m_pShow->DestroyWindow();
}

void CChildWnd_PasswordDlg::DoDataExchange(CDataExchange* dx) {
    CChildWnd_BaseDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_PASSWORD_EDIT, m_edit);
}

BOOL CChildWnd_PasswordDlg::OnInitDialog() {
    CChildWnd_BaseDlg::OnInitDialog();
    ApplyRightToLeftLayout(m_hWnd);
    // Both fonts are kept as members because WM_SETFONT does not hand over ownership: the field
    // goes on using the handle, and ToggleShowCharacters switches between the two.
    m_shownFont.reset(MakeEditFont(kShownFontHeight));
    m_maskedFont.reset(MakeEditFont(kMaskedFontHeight));
    if (m_edit.GetSafeHwnd()) {
        if (kit8::RightToLeftLayout())
            ::SetWindowLongPtrW(m_edit.GetSafeHwnd(), GWL_STYLE,
                                ::GetWindowLongPtrW(m_edit.GetSafeHwnd(), GWL_STYLE) | ES_RIGHT);
        // These positions must match the texts in DrawBackground. The field starts at x 145 under
        // the network name and shares y 69 with its label; the show box spans 145 to 164 at y 108,
        // which leaves 10 px before its caption at 174.
        m_edit.MoveWindow(145, 69, 300, 24, FALSE);
        m_edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_maskedFont.get()), FALSE);
        m_edit.SetPasswordChar(L'*');
    }
    m_pShow = std::make_unique<kit8::CEvoCheckButton>();
    m_pShow->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{145, 108, 164, 127}, this, kShowCharacters);
    m_pShow->SetImages(8376, 8372, 8379, 8375, 8378, 8374, 8377, 8373);
    m_pShow->m_crNormal = m_pShow->m_crPressed = m_pShow->m_crHover = m_pShow->m_crDisabled = m_pShow->m_crSelected =
        kWhite;
    m_pShow->m_bChecked = FALSE;
    return TRUE;
}

std::wstring CChildWnd_PasswordDlg::TypedPassword() const {
    if (!m_edit.GetSafeHwnd()) return {};
    const int length = ::GetWindowTextLengthW(m_edit.GetSafeHwnd());
    // One extra character leaves room for the terminator that GetWindowTextW writes. For "abc" the
    // length is 3, the buffer 4 and the count read 3, so the resize below drops the terminator. An
    // empty field or a failed read returns 0 and gives an empty string.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int read = ::GetWindowTextW(m_edit.GetSafeHwnd(), text.data(), length + 1);
    text.resize(static_cast<size_t>(read > 0 ? read : 0));
    return text;
}

void CChildWnd_PasswordDlg::ToggleShowCharacters() {
    // The checked state is flipped here, and the field's font and mask are then derived from it,
    // so the two stay in step.
    m_pShow->m_bChecked = m_pShow->m_bChecked ? FALSE : TRUE;
    m_pShow->Invalidate(FALSE);
    if (!m_edit.GetSafeHwnd()) return;
    const bool shown = m_pShow->m_bChecked != FALSE;
    m_edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(shown ? m_shownFont.get() : m_maskedFont.get()), FALSE);
    // A password character of 0 turns masking off and shows the typed text.
    m_edit.SetPasswordChar(shown ? 0 : L'*');
    // WM_SETFONT was sent with its redraw flag off, so the field is invalidated here, with
    // erasing, to repaint in the new font.
    m_edit.Invalidate(TRUE);
}

LRESULT CChildWnd_PasswordDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        // The image is drawn mirrored already: the copy to the mirrored
        // window must not turn it round again.
        if (kit8::RightToLeftLayout()) ::SetLayout(dc, ::GetLayout(dc) | LAYOUT_BITMAPORIENTATIONPRESERVED);
        PaintBuffered(CDC::FromHandle(dc));
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    // Button clicks stop here whichever id they carry; only the show box has an effect.
    if (message == kit8::kButtonClicked) {
        if (wParam == kShowCharacters && m_pShow) ToggleShowCharacters();
        return 0;
    }
    return CChildWnd_BaseDlg::WindowProc(message, wParam, lParam);
}

void CChildWnd_PasswordDlg::DrawBackground(CDC* dc, int width, int height) {
    const RECT all = {0, 0, width, height};
    ::FillRect(dc->GetSafeHdc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const bool rtl = kit8::RightToLeftLayout() != 0;
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    if (rtl) ovelui::SetRightToLeft(format);
    auto draw = [&](const CString& text, int x, int y, bool bold, Gdiplus::ARGB colour) {
        // An empty text draws nothing, which covers the name when there is no popup pointer.
        if (text.IsEmpty()) return;
        Gdiplus::Font font = ovelui::PixelFont(kit8::UiFontFace().c_str(), 11.0f,
                                               bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
        Gdiplus::RectF box;
        g.MeasureString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font,
                        Gdiplus::RectF(0, 0, 300, 140), &format, &box);
        // Mirrors the text by its measured width. With a width of 465, a text at x 40 that
        // measures 60 wide starts at 465 - (40 + 60) = 365.
        const float left = rtl ? static_cast<float>(width) - (static_cast<float>(x) + box.Width) : static_cast<float>(x);
        Gdiplus::SolidBrush ink{Gdiplus::Color(colour)};
        g.DrawString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font,
                     Gdiplus::RectF(left, static_cast<float>(y), box.Width, box.Height), &format, &ink);
    };
    draw(L"SSID", 40, 25, false, 0xFF222222);
    draw(m_pPopup ? m_pPopup->m_strSsid : CString(), 145, 25, true, 0xFF222222);
    draw(LoadLanguageString(L"S_WIRELESS_WIFI_PW"), 40, 69, false, 0xFF222222);
    draw(LoadLanguageString(L"S_WIRELESS_WIFI_SHOWCHR"), 174, 108, true, 0xFF000000);
}

// ---------------------------------------------------------------- popup

BEGIN_MESSAGE_MAP(CPopup_PasswordDlg, CPopup_BaseDlg)
    ON_WM_PAINT()
    ON_MESSAGE(kit8::kButtonClicked, &CPopup_PasswordDlg::OnButtonClicked)
    ON_MESSAGE(kit8::kScrollDialogOk, &CPopup_PasswordDlg::OnContentOk)
    ON_MESSAGE(kit8::kScrollDialogCancel, &CPopup_PasswordDlg::OnContentCancel)
END_MESSAGE_MAP()

CPopup_PasswordDlg::CPopup_PasswordDlg(CWnd* parent, Model* model)
    : CPopup_BaseDlg(IDD_POPUP_PASSWORD, parent), View(model) {
    m_nWidth = kPopupWidth;
    m_nHeight = kPopupHeight;
    Initialize();
}

CPopup_PasswordDlg::~CPopup_PasswordDlg() {
    // The child windows go first, while their C++ objects are still alive. Pointers are null when
    // OnInitDialog never ran, hence the check.
    for (auto* window : {static_cast<CWnd*>(m_pOk.get()), static_cast<CWnd*>(m_pCancel.get()),
                         static_cast<CWnd*>(m_pContent.get())})
        if (window && window->GetSafeHwnd()) window->DestroyWindow();
}

Controller* CPopup_PasswordDlg::CreateController() { return new Controller_Popup_PasswordDlg(this); }

BOOL CPopup_PasswordDlg::OnInitDialog() {
    CPopup_BaseDlg::OnInitDialog();
    ApplyRightToLeftLayout(m_hWnd);
    m_pContent = std::make_unique<CChildWnd_PasswordDlg>(this);
    m_pContent->Create(IDD_PASSWORD_CONTENT, this);
    if (m_pContent->GetSafeHwnd()) {
        // The content sits below the header and leaves out the frame on both sides, the scroll
        // bar's width and 101 px of height. The scroll bar is updated after the move, so it works
        // from the final size.
        m_pContent->MoveWindow(0, kHeaderHeight, m_nWidth - 2 * m_nFrame - m_nScrollBarWidth,
                               m_nHeight - 2 * m_nFrame - 101);
        m_pContent->ShowWindow(SW_SHOW);
        UpdateScrollBar(m_pContent.get());
    }
    RECT client;
    GetClientRect(&client);
    const int r = client.right, b = client.bottom;
    // Placed from the client's bottom right corner: both buttons are 120 px wide, with 5 px
    // between them and 12 px to the right of Cancel.
    m_pOk.reset(MakeButton(kOkButton, RECT{r - 257, b - 39, r - 137, b - 9}, L"S_COMMON_BTN_OK", true));
    m_pCancel.reset(MakeButton(kCancelButton, RECT{r - 132, b - 39, r - 12, b - 12}, L"S_COMMON_BTN_CANCEL", false));
    if (m_pContent->PasswordEdit().GetSafeHwnd()) {
        m_pContent->PasswordEdit().SetFocus();
        // FALSE tells the dialog manager that focus is already set; TRUE would let it move the
        // focus away from the password field.
        return FALSE;
    }
    return TRUE;
}

kit8::CEvoTextButton* CPopup_PasswordDlg::MakeButton(UINT id, const RECT& rect, const wchar_t* captionKey, bool blue) {
    return MakePopupTextButton(this, id, rect, captionKey, blue);
}

kit8::CEvoTextButton* CPopup_PasswordDlg::Button(UINT id) const noexcept {
    return id == kOkButton ? m_pOk.get() : id == kCancelButton ? m_pCancel.get() : nullptr;
}

void CPopup_PasswordDlg::StorePassword() {
    // Without a content window an empty text is stored, which the controller treats as nothing
    // typed.
    const std::wstring typed = m_pContent ? m_pContent->TypedPassword() : std::wstring();
    GetModel()->SetStringW(kPasswordKey, typed.c_str());
}

// Does not close the popup itself. The controller closes it through EndAsOk, which names the base
// class's OnOK explicitly; calling this override from there would loop back into the controller.
void CPopup_PasswordDlg::OnOK() { GetController()->OnMsg(m_hWnd, kit8::kButtonClicked, kOkButton, 0); }

void CPopup_PasswordDlg::OnCancel() { GetController()->OnMsg(m_hWnd, kit8::kButtonClicked, kCancelButton, 0); }

LRESULT CPopup_PasswordDlg::OnButtonClicked(WPARAM id, LPARAM lParam) {
    GetController()->OnMsg(m_hWnd, kit8::kButtonClicked, id, lParam);
    return 0;
}

LRESULT CPopup_PasswordDlg::OnContentOk(WPARAM, LPARAM) {
    // Goes through OnOK, so the check for an empty password applies here too.
    OnOK();
    return 0;
}

LRESULT CPopup_PasswordDlg::OnContentCancel(WPARAM, LPARAM) {
    OnCancel();
    return 0;
}

void CPopup_PasswordDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    DrawFrame(CDC::FromHandle(dc));
    ::EndPaint(m_hWnd, &ps);
}

// ---------------------------------------------------------------- controller

LRESULT Controller_Popup_PasswordDlg::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message != kit8::kButtonClicked) return 0;
    if (wParam == CPopup_PasswordDlg::kOkButton) {
        // The store must come before the check, which reads the model and not the field. With an
        // empty field the popup simply stays open.
        m_pPopup->StorePassword();
        if (!GetModel()->GetStringW(CPopup_PasswordDlg::kPasswordKey).empty()) m_pPopup->EndAsOk();
    } else if (wParam == CPopup_PasswordDlg::kCancelButton) {
        // Cancel leaves the model as it is; RunPasswordPopup drops the text by looking at the
        // result.
        m_pPopup->EndAsCancel();
    }
    return 0;
}

// ---------------------------------------------------------------- run

int RunPasswordPopup(CWnd* parent, const std::wstring& ssid, std::wstring& password) {
    ModalPopupScope counted;
    // Declared outside the inner block so that it outlives the popup, which holds a pointer to it,
    // and can still be read after the popup is destroyed.
    Model model;
    int result = IDCANCEL;
    {
        CPopup_PasswordDlg popup(parent, &model);
        popup.m_strTitle = ssid.c_str();
        popup.m_strSsid = ssid.c_str();
        model.SetStringW(CPopup_PasswordDlg::kPasswordKey, L"");
        result = static_cast<int>(counted.Run(popup));
    }
    std::wstring typed;
    model.getValue(CPopup_PasswordDlg::kPasswordKey, typed);
    // Whatever the caller had in `password` is overwritten, with an empty string for any result
    // but IDOK.
    password = result == IDOK ? typed : std::wstring();
    return result;
}
