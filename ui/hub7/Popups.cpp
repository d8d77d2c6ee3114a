/*
 * Builds and paints the framed popups and routes their button clicks. The base dialog sizes and
 * shapes the window, and the warning layer then tells the controller, which adds the buttons using
 * the final client size. A kit button click arrives in WindowProc, goes to the controller under
 * the view's click code, and comes back as OnOK or OnCancel. Painting goes through PaintWarning,
 * which takes the message text from the model each time, so a changed text shows at the next
 * paint.
 */
#include "Popups.h"

#include "hub_utils.h"
#include "resource.h"

#include <ovel/unique_handle.h>
#include <widgets/resources.h>
#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>

namespace {

// The controller gets this code from a direct call in CPopupWarningBase::OnInitDialog, not from
// the message loop.
constexpr UINT kViewInitDialog = WM_INITDIALOG;
constexpr float kTitleSize = 14.0f;
constexpr float kConfirmMessageSize = 13.0f;
// Left, top, width and height: the text starts to the right of the icon, which is drawn from x 30.
const Gdiplus::RectF kMessageRect(112, 26, 242, 185);
constexpr int kIconLeft = 30;
constexpr int kIconTop = 86;

}  // namespace

// ---------------------------------------------------------------- base

BEGIN_MESSAGE_MAP(CPopup_BaseDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CPopup_BaseDlg::CPopup_BaseDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CPopup_BaseDlg::~CPopup_BaseDlg() = default;

// The window is sized first, because the shadow and later the buttons rely on the fixed size.
// Without a main window the popup keeps the place and size it was created with.
BOOL CPopup_BaseDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* main = AfxGetMainWnd()) {
        RECT rc;
        main->GetWindowRect(&rc);
        // With the main window spanning x 100 to 878, the middle is 489 and the popup's left edge
        // is 489 - 184 = 305.
        MoveWindow((rc.left + rc.right) / 2 - kWidth / 2, (rc.top + rc.bottom) / 2 - kHeight / 2, kWidth, kHeight);
    }
    ShowWindow(SW_SHOW);

    m_Shadow.Create(m_hWnd);
    m_Shadow.SetSize(15);
    m_Shadow.SetSharpness(14);
    m_Shadow.SetDarkness(80);
    m_Shadow.SetPosition(0, 0);
    m_Shadow.SetColor(RGB(0, 0, 0));
    // The resize above happened before the shadow was created, so the size is passed on by hand.
    m_Shadow.OnParentSize(m_hWnd, SIZE_RESTORED, MAKELPARAM(kWidth, kHeight));

    // The shape bitmap is needed only while the region is computed and is freed at the end of this
    // block. If it cannot be loaded, the popup stays rectangular.
    if (const ovel::UniqueBitmap shape{static_cast<HBITMAP>(::LoadImageW(
            AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_POPUP_REGION), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))}) {
        ovel::UniqueRegion region(BitmapToRegion(shape.get()));
        if (region && SetWindowRgn(region.get(), TRUE)) region.release();  // owned by the window once set
    }
    m_pTitleLine = LoadPngImage(IDP_POPUP_TITLE_LINE);
    m_pBarLeft = LoadPngImage(IDP_POPUP_BAR_LEFT);
    m_pBarMiddle = LoadPngImage(IDP_POPUP_BAR_MIDDLE);
    m_pBarRight = LoadPngImage(IDP_POPUP_BAR_RIGHT);
    return TRUE;
}

// Takes the DC as a parameter so that the same frame can go straight to the window, as in the base
// OnPaint, or into PaintWarning's memory bitmap.
void CPopup_BaseDlg::DrawFrame(CDC* dc) {
    RECT client;
    GetClientRect(&client);
    Gdiplus::Graphics graphics(dc->m_hDC);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::SolidBrush white(Gdiplus::Color(0xFF, 0xFF, 0xFF, 0xFF));
    graphics.FillRectangle(&white, static_cast<INT>(client.left), static_cast<INT>(client.top),
                           static_cast<INT>(client.right - client.left), static_cast<INT>(client.bottom - client.top));
    // The line keeps its own height and is stretched to the client width. A picture that did not
    // load is left out.
    if (Gdiplus::Image* line = m_pTitleLine.get())
        ovelui::DrawStretched(
            graphics, line,
            Gdiplus::Rect(static_cast<INT>(client.left), static_cast<INT>(client.top + 40),
                          static_cast<INT>(client.right - client.left), static_cast<INT>(line->GetHeight())));
    // The bar starts 39 pixels above the bottom edge, one pixel higher than the buttons the
    // controllers place at 38.
    DrawThreePartImage(graphics, m_pBarLeft.get(), m_pBarMiddle.get(), m_pBarRight.get(), client.left,
                       client.bottom - 39, client.right);
}

void CPopup_BaseDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    DrawFrame(CDC::FromHandle(dc));
    ::EndPaint(m_hWnd, &ps);
}

// ---------------------------------------------------------------- warning popups

CPopupWarningBase::CPopupWarningBase(UINT templateId, Model* model) : CPopup_BaseDlg(templateId, nullptr), View(model) {}

BOOL CPopupWarningBase::OnInitDialog() {
    CPopup_BaseDlg::OnInitDialog();
    // Must follow the base call: the controller measures the client area here to place the
    // buttons.
    if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, kViewInitDialog, 0, 0);
    return TRUE;
}

BOOL CPopupWarningBase::PreTranslateMessage(MSG* msg) {
    // Returning TRUE ends the handling of the key here, before the dialog code could turn Enter
    // into IDOK or Escape into IDCANCEL.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CPopupWarningBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Second barrier for the standard commands, however they were produced. The popup's own
    // buttons use other ids and another message, so they are not affected.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) return 0;
    if (message == kKitButtonClicked) {
        // Only the code changes on the way: wParam and lParam pass through, and the controllers
        // compare wParam with their button ids.
        if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, kViewButtonClicked, wParam, lParam);
        return 0;
    }
    return CPopup_BaseDlg::WindowProc(message, wParam, lParam);
}

// Draws everything into a memory bitmap and copies it in one step, so the white fill of the frame
// never shows before the text. Call it only from a WM_PAINT handler, since it does the BeginPaint
// and EndPaint itself.
void CPopupWarningBase::PaintWarning(const char* modelKey, const Gdiplus::RectF& titleRect,
                                     Gdiplus::ARGB titleColour, Gdiplus::FontStyle titleStyle,
                                     Gdiplus::ARGB messageColour, Gdiplus::FontStyle messageStyle, float messageSize) {
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // Released after the paint ends, in reverse order.
    const ovel::UniqueMemoryDc buffer(::CreateCompatibleDC(screen));
    const ovel::UniqueBitmap bitmap(ovelui::CreateOffscreenBitmap(screen, width, height));
    const HDC memory = buffer.get();
    const ovel::SelectGuard selected(memory, bitmap.get());

    DrawFrame(CDC::FromHandle(memory));
    {
        // The inner block destroys this object before the BitBlt, so that GDI+ has finished its
        // drawing when the bitmap is read.
        Gdiplus::Graphics graphics(memory);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        // Centres the text vertically in its rectangle, so a short message sits at mid-height
        // beside the icon.
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);

        const CString title = LoadLanguageString(L"S_COMMON_WARNING");
        Gdiplus::Font titleFont = ovelui::PixelFont(L"Segoe UI", kTitleSize, titleStyle);
        Gdiplus::SolidBrush titleBrush{Gdiplus::Color(titleColour)};
        graphics.DrawString(ovelui::DrawnText(title, title.GetLength()).c_str(), -1, &titleFont, titleRect, &format,
                            &titleBrush);

        // Stays empty when there is no model or the lookup throws; the popup is then painted
        // without a message instead of letting the exception escape from the paint handler.
        std::wstring message;
        if (Model* model = GetModel()) {
            try {
                message = model->GetStringW(modelKey);
            } catch (...) {
                ::OutputDebugStringW(L"popup: no message text in the model\n");
            }
        }
        Gdiplus::Font messageFont = ovelui::PixelFont(L"Segoe UI", messageSize, messageStyle);
        Gdiplus::SolidBrush messageBrush{Gdiplus::Color(messageColour)};
        graphics.DrawString(ovelui::DrawnText(message.c_str(), static_cast<INT>(message.size())).c_str(), -1,
                            &messageFont, kMessageRect, &format, &messageBrush);

        // Loaded anew for each paint and released at the end of the block.
        const widgets::ImagePtr found = LoadPngImage(IDP_POPUP_WARNING);
        if (Gdiplus::Image* icon = found.get())
            ovelui::DrawStretched(
                graphics, icon,
                Gdiplus::Rect(static_cast<INT>(client.left + kIconLeft), static_cast<INT>(client.top + kIconTop),
                              static_cast<INT>(icon->GetWidth()), static_cast<INT>(icon->GetHeight())));
    }
    ::BitBlt(screen, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    ::EndPaint(m_hWnd, &ps);
}

// ---------------------------------------------------------------- confirmation

BEGIN_MESSAGE_MAP(CPopupConfirmDlg, CPopup_BaseDlg)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPopupConfirmDlg::CPopupConfirmDlg(Model* model) : CPopupWarningBase(IDD_POPUP_CONFIRM, model) { Initialize(); }

CPopupConfirmDlg::~CPopupConfirmDlg() = default;

Controller* CPopupConfirmDlg::CreateController() { return new Controller_PopupConfirmDlg(this); }

void CPopupConfirmDlg::OnPaint() {
    // The title and message styles differ from those of the message popup; the model key names the
    // text to show.
    PaintWarning("WARNING_DESC", Gdiplus::RectF(13, 9, 325, 25), 0xFF000000, Gdiplus::FontStyleRegular, 0xFF505050,
                 Gdiplus::FontStyleBold, kConfirmMessageSize);
}

LRESULT Controller_PopupConfirmDlg::OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM) {
    auto* popup = dynamic_cast<CPopupConfirmDlg*>(GetView());
    // A view of another type, or none, is ignored, so the code below can use the popup without
    // further checks.
    if (!popup) return 0;
    if (code == kViewInitDialog) {
        RECT client;
        ::GetClientRect(hwnd, &client);
        // In a client area of 368 by 276 the button covers x 268 to 368 and y 238 to 276, the
        // right end of the bottom bar.
        popup->AddButton(L"S_COMMON_BTN_OK", kConfirmOkButton,
                         RECT{client.right - 100, client.bottom - 38, client.right, client.bottom}, false);
    } else if (code == kViewButtonClicked && wParam == kConfirmOkButton) {
        // Closing goes through OnOK directly, because an IDOK command would be dropped by
        // WindowProc.
        popup->OnOK();
    }
    return 0;
}

// ---------------------------------------------------------------- message

BEGIN_MESSAGE_MAP(CPopupMessageDlg, CPopup_BaseDlg)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CPopupMessageDlg::CPopupMessageDlg(Model* model) : CPopupWarningBase(IDD_POPUP_MESSAGE, model) { Initialize(); }

CPopupMessageDlg::~CPopupMessageDlg() = default;

Controller* CPopupMessageDlg::CreateController() { return new Controller_PopupMessageDlg(this); }

void CPopupMessageDlg::OnPaint() {
    PaintWarning("MSGDESC", Gdiplus::RectF(14, 7, 360, 30), 0xFF505050, Gdiplus::FontStyleBold, 0xFF747474,
                 Gdiplus::FontStyleBold, kTitleSize);
}

LRESULT Controller_PopupMessageDlg::OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM) {
    auto* popup = dynamic_cast<CPopupMessageDlg*>(GetView());
    if (!popup) return 0;
    if (code == kViewInitDialog) {
        RECT client;
        ::GetClientRect(hwnd, &client);
        // In a client area 368 wide, OK covers x 168 to 268 and Cancel 268 to 368, so the two
        // touch without overlapping.
        popup->AddButton(L"S_COMMON_BTN_OK", kMessageOkButton,
                         RECT{client.right - 200, client.bottom - 38, client.right - 100, client.bottom}, true);
        popup->AddButton(L"S_COMMON_BTN_CANCEL", kMessageCancelButton,
                         RECT{client.right - 100, client.bottom - 38, client.right, client.bottom}, false);
    } else if (code == kViewButtonClicked && wParam == kMessageOkButton) {
        popup->OnOK();
    } else if (code == kViewButtonClicked && wParam == kMessageCancelButton) {
        // Ends the dialog with the cancel result, which lets the caller tell this button from OK.
        popup->OnCancel();
    }
    return 0;
}
