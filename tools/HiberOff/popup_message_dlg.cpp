/*
 * Runs the prompt that offers the current Windows power-button action or the hybrid shutdown.
 * OnInitDialog loads the images, creates both buttons and starts a one-second timer that keeps the
 * first button's caption in step with the power setting. OnPaint draws the background, the icon
 * and the texts, including the label of the check box. A click arrives as a kButtonClicked message
 * and goes to Choose, which stores the answer, tells the settings hub window if there is one,
 * carries the choice out and closes the dialog.
 */
#include "popup_message_dlg.h"

#include "power_actions.h"
#include "resource.h"

#include <ovel/module_path.h>
#include <ovel/tools/language_text.h>
#include <ovel/unique_handle.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

namespace {

constexpr wchar_t kTitle[] = L"_HiberOff";

CString Text(const wchar_t* key) { return ovel::tools::hiberoff::LoadLanguageText(key); }

// 1 and any value not listed get the sleep caption, the one the button is also created with.
const wchar_t* ActionCaptionKey(DWORD action) {
    switch (action) {
    case 0: return L"S_POWER_BUTTON_WINDEFAULT_DONOTHING";
    case 2: return L"S_POWER_BUTTON_WINDEFAULT_HIBERNATE";
    case 3: return L"S_POWER_BUTTON_WINDEFAULT_SHUTDOWN";
    default: return L"S_POWER_BUTTON_WINDEFAULT_SLEEP";
    }
}

// FromFile can return an object even when loading failed, so the status decides. Callers get null
// for an unusable file, and OnPaint then leaves that picture out.
std::unique_ptr<Gdiplus::Image> LoadImageFile(const std::wstring& path) {
    std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromFile(path.c_str()));
    if (image && image->GetLastStatus() != Gdiplus::Ok) image.reset();
    return image;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPopupMessageDlg, CPopup_BaseDlg)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_MESSAGE(ovel::tools::kButtonClicked, &CPopupMessageDlg::OnButtonClicked)
    ON_BN_CLICKED(IDC_NOT_ASK, &CPopupMessageDlg::OnNotAskClicked)
END_MESSAGE_MAP()

CPopupMessageDlg::CPopupMessageDlg() : CPopup_BaseDlg(IDD_POPUP_MESSAGE, PopupLayout::ForHiberOff()) {}

// m_pTirn is what Choose handed to RunHybridShutdown; it stays empty if that path was not taken.
CPopupMessageDlg::~CPopupMessageDlg() {
    if (m_pTirn) m_pTirn->Release();
}

// Binds the check box of the dialog template to m_chkNotAsk, which has no window to move or tick
// before this has run.
void CPopupMessageDlg::DoDataExchange(CDataExchange* dx) {
    CPopup_BaseDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_NOT_ASK, m_chkNotAsk);
}

// images is a file-name stem: "btn1" leads to btn1_n.png, btn1_p.png, btn1_n.png again and
// btn1_o.png in m_strImageFolder, so that folder must be set before the first call.
void CPopupMessageDlg::SetUpButton(CEvoTextButton& button, UINT id, const wchar_t* captionKey, const RECT& rect,
                                   const wchar_t* images) {
    button.Create(nullptr, Text(captionKey).GetString(), WS_CHILD | WS_VISIBLE, rect, this, id);
    button.m_nDrawMode = CEvoButton::kStretched;
    button.m_crNormal = button.m_crPressed = button.m_crHover = button.m_crDisabled = button.m_crChecked =
        RGB(255, 255, 255);
    const std::wstring base = m_strImageFolder + images;
    button.SetImageFiles((base + L"_n.png").c_str(), (base + L"_p.png").c_str(), (base + L"_n.png").c_str(),
                         (base + L"_o.png").c_str(), nullptr);
    button.m_crTextNormal = RGB(0, 0, 0);
    button.m_crTextPressed = RGB(65, 65, 65);
    button.m_crTextHover = button.m_crTextDisabled = button.m_crTextChecked = RGB(0, 0, 0);
    button.SetFont(L"Segoe UI", 12, TRUE);
    button.m_bRectText = TRUE;
    button.m_nAlignment = Gdiplus::StringAlignmentCenter;
    button.ShowWindow(SW_SHOW);
}

BOOL CPopupMessageDlg::OnInitDialog() {
    CPopup_BaseDlg::OnInitDialog();
    SetWindowText(kTitle);

    const std::wstring folder = ovel::ProgramFolder();
    m_pTitleLine = LoadImageFile(folder + L"res\\title_line_1.png");
    m_pPowerIcon = LoadImageFile(folder + L"res\\powerbutton_icon.png");
    m_strImageFolder = folder + L"res\\";

    RECT client;
    GetClientRect(&client);
    // Both buttons are 202 wide, from 16 to 218 and from 223 to 425, with a gap of 5. They hang
    // from the bottom edge of the client area.
    SetUpButton(m_btnWindowsAction, kWindowsActionId, L"S_POWER_BUTTON_WINDEFAULT_SLEEP",
                RECT{client.left + 16, client.bottom - 44, client.left + 218, client.bottom - 14}, L"btn1");
    SetUpButton(m_btnHybridShutdown, kHybridShutdownId, L"S_POWER_BUTTON_HIBEROFF",
                RECT{client.left + 223, client.bottom - 44, client.left + 425, client.bottom - 14}, L"btn2");

    // The box ends at x 106; its label is not part of the control but drawn by OnPaint from x 110.
    m_chkNotAsk.MoveWindow(91, client.bottom - 76, 15, 15);
    m_chkNotAsk.LoadImages();

    BringToForeground();
    // Called once here so that the caption is right before the first timer tick.
    UpdateActionCaption();
    m_chkNotAsk.SetCheck(BST_UNCHECKED);
    m_chkNotAsk.m_nState = CCheckButton::kUnchecked;
    m_chkNotAsk.Invalidate(FALSE);
    SetTimer(kCaptionTimer, 1000);
    return TRUE;
}

// Windows normally refuses to let a background process take the foreground. Joining the input
// queue of the foreground window's thread gets round that for the two calls in between, and the
// join must be undone afterwards. Nothing is done if there is no foreground window or it is this
// one.
void CPopupMessageDlg::BringToForeground() {
    HWND foreground = ::GetForegroundWindow();
    if (!foreground || foreground == m_hWnd) return;
    const DWORD theirs = ::GetWindowThreadProcessId(foreground, nullptr);
    const DWORD ours = ::GetCurrentThreadId();
    if (!::AttachThreadInput(theirs, ours, TRUE)) ::OutputDebugStringW(L"HiberOff: AttachThreadInput failed");
    ::SetForegroundWindow(m_hWnd);
    ::BringWindowToTop(m_hWnd);
    if (!::AttachThreadInput(theirs, ours, FALSE)) ::OutputDebugStringW(L"HiberOff: DetachThreadInput failed");
}

// Runs on each tick but touches the button and redraws only when the action differs from the last
// one shown, which avoids a needless repaint every second.
void CPopupMessageDlg::UpdateActionCaption() {
    const DWORD action = hiberoff::ReadPowerButtonAction();
    if (action == m_dwLastAction) return;
    m_btnWindowsAction.SetWindowText(Text(ActionCaptionKey(action)).GetString());
    m_dwLastAction = action;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CPopupMessageDlg::OnTimer(UINT_PTR id) {
    if (id == kCaptionTimer)
        UpdateActionCaption();
    else
        Default();
}

// Everything is drawn into a memory bitmap and copied to the screen in one step, so no half-drawn
// state shows. If the memory DC or the bitmap cannot be made, nothing is drawn, but EndPaint still
// runs.
void CPopupMessageDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    const int w = client.right - client.left, h = client.bottom - client.top;
    ovel::UniqueMemoryDc memory(::CreateCompatibleDC(dc));
    ovel::UniqueBitmap bitmap(::CreateCompatibleBitmap(dc, w, h));
    if (memory && bitmap) {
        // Kept so that it can be selected back at the end: a bitmap cannot be deleted properly
        // while it is still selected into a DC.
        HGDIOBJ old = ::SelectObject(memory.get(), bitmap.get());
        {
            // The inner block ends the Graphics object before the memory DC is copied and its old
            // bitmap put back.
            Gdiplus::Graphics g(memory.get());
            g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
            g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
            g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
            ovel::UniqueBitmap raw(static_cast<HBITMAP>(::LoadImageW(
                AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_BACKGROUND), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
            if (raw) {
                Gdiplus::Bitmap background(raw.get(), nullptr);
                ovelui::DrawStretched(g, &background, Gdiplus::Rect(client.left, client.top, w, h));
                raw.reset();
            }
            if (m_pTitleLine)
                ovelui::DrawStretched(
                    g, m_pTitleLine.get(),
                    Gdiplus::Rect(client.left, client.top + 29, w, static_cast<INT>(m_pTitleLine->GetHeight())));
            if (m_pPowerIcon)
                ovelui::DrawStretched(
                    g, m_pPowerIcon.get(),
                    Gdiplus::Rect(client.left + 16, client.top + 46, static_cast<INT>(m_pPowerIcon->GetWidth()),
                                  static_cast<INT>(m_pPowerIcon->GetHeight())));
            Gdiplus::FontFamily family(L"Segoe UI");
            std::unique_ptr<Gdiplus::Font> font;
            if (family.GetLastStatus() == Gdiplus::Ok)
                font = std::make_unique<Gdiplus::Font>(&family, 12.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
            // Without a usable Segoe UI the generic sans serif is taken at the same 12 pixels, so
            // the text rectangles below still fit.
            if (!font || font->GetLastStatus() != Gdiplus::Ok)
                font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), 12.0f,
                                                       Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
            Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF747474));
            Gdiplus::StringFormat format;
            format.SetAlignment(Gdiplus::StringAlignmentNear);
            format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            g.DrawString(ovelui::DrawnText(m_strMessage.GetString(), m_strMessage.GetLength()).c_str(), -1, font.get(),
                         Gdiplus::RectF(91, 42, 314, 30), &format, &brush);
            const CString notAsk = Text(L"S_POWER_BUTTON_DONOTASK");
            g.DrawString(ovelui::DrawnText(notAsk.GetString(), notAsk.GetLength()).c_str(), -1, font.get(),
                         Gdiplus::RectF(110, 76, 330, 20), &format, &brush);
        }
        ::BitBlt(dc, 0, 0, w, h, memory.get(), 0, 0, SRCCOPY);
        ::SelectObject(memory.get(), old);
    }
    ::EndPaint(m_hWnd, &ps);
}

// option is 0 for the Windows action and 1 for the hybrid shutdown, the same meaning InitInstance
// gives the stored value when it no longer asks. The option is stored on every choice, the not-ask
// mark only when the box is ticked. Both are written before the hub is told, so it can already
// read the new values, and SendMessageW waits for the hub to handle the message before the action
// starts.
void CPopupMessageDlg::Choose(DWORD option) {
    if (m_chkNotAsk.GetCheck() == BST_CHECKED) hiberoff::WriteSetting(hiberoff::kNotAskValue, 1);
    hiberoff::WriteSetting(hiberoff::kChosenOptionValue, option);
    if (HWND hub = ::FindWindowW(nullptr, hiberoff::kSettingsHubTitle)) ::SendMessageW(hub, hiberoff::kChoiceMade, 0, 0);
    if (option == 0)
        hiberoff::StartPowerButtonAction();
    else
        hiberoff::RunHybridShutdown(m_pTirn);
    EndDialog(IDOK);
}

LRESULT CPopupMessageDlg::OnButtonClicked(WPARAM id, LPARAM) {
    switch (id) {
    case kWindowsActionId: Choose(0); break;
    case kHybridShutdownId: Choose(1); break;
    // Closing stores nothing and starts nothing, so the question comes again next time.
    case kCloseButtonId: EndDialog(IDCANCEL); break;
    default: break;
    }
    return 0;
}
