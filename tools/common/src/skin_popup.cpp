/*
 * Turns a PopupLayout into a finished popup. OnInitDialog places and sizes the window first,
 * because the shadow and the close button take their measures from it, then cuts the outline from
 * the background bitmap. A click on the close button reaches the popup as kButtonClicked with id
 * 200032.
 */
#include <ovel/tools/skin_kit.h>

#include <ovel/module_path.h>
#include <ovel/unique_handle.h>

PopupLayout PopupLayout::ForMessageBox() {
    // These picture paths are relative, so they depend on the current directory at the time the
    // popup opens.
    return PopupLayout{390,  219,  kCentredOnMainWindow, 137, false, RECT{34, 8, 10, 32}, L"..\\res\\close_btn.png",
                       L"..\\res\\close_btn_sel_1.png", L"..\\res\\close_btn.png"};
}

PopupLayout PopupLayout::ForHiberOff() {
    // Joined without a separator, so ProgramFolder has to end in a backslash.
    const std::wstring close = ovel::ProgramFolder() + L"res\\btn-close.png";
    return PopupLayout{440, 155, kScreenUpperMiddle, 151, true, RECT{28, 8, 15, 21}, close, close, close};
}

CPopup_BaseDlg::CPopup_BaseDlg(UINT templateId, PopupLayout layout, CWnd* parent)
    : CDialog(templateId, parent), m_Layout(std::move(layout)) {}

CPopup_BaseDlg::~CPopup_BaseDlg() = default;

BOOL CPopup_BaseDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const int w = m_Layout.width, h = m_Layout.height;

    int x = 0, y = 0;
    if (m_Layout.placement == PopupLayout::kCentredOnMainWindow) {
        CWnd* main = AfxGetMainWnd();
        RECT around;
        ::GetWindowRect(main && main->m_hWnd ? main->m_hWnd : m_hWnd, &around);
        x = (around.left + around.right) / 2 - w / 2;
        y = (around.top + around.bottom) / 2 - h / 2;
    } else {
        x = (::GetSystemMetrics(SM_CXSCREEN) - w) / 2;
        // Dividing by more than 2 lifts the popup above the middle: on a screen 1080 high, (1080 -
        // 155) / 2.24 gives 412 instead of 462.
        y = static_cast<int>((::GetSystemMetrics(SM_CYSCREEN) - h) / 2.24);
    }
    SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOW);

    m_Shadow.Create(m_hWnd);
    m_Shadow.SetSize(15);
    m_Shadow.SetSharpness(14);
    m_Shadow.SetDarkness(80);
    m_Shadow.SetPosition(0, 0);
    m_Shadow.SetColor(RGB(0, 0, 0));
    // The window got its size before the shadow was attached, so that size is passed on by hand.
    m_Shadow.OnParentSize(m_hWnd, SIZE_RESTORED, MAKELPARAM(w, h));

    {
        // A requested size of 0 by 0 loads the bitmap at its own dimensions.
        ovel::UniqueBitmap background(static_cast<HBITMAP>(
            ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_Layout.backgroundId), IMAGE_BITMAP,
                         m_Layout.backgroundAtPopupSize ? w : 0, m_Layout.backgroundAtPopupSize ? h : 0,
                         LR_CREATEDIBSECTION)));
        // Without a shape the popup stays rectangular; the system owns a
        // region once it is set.
        ovel::UniqueRegion shape(BitmapToRegion(background.get()));
        if (shape && SetWindowRgn(shape.get(), TRUE)) shape.release();
    }

    RECT client;
    GetClientRect(&client);
    const RECT& c = m_Layout.closeFromRight;
    // With a client 390 wide, the message box values 34 and 10 give 356 to 380, a button 24 wide.
    const RECT closeRect{client.right - c.left, c.top, client.right - c.right, c.bottom};
    m_btnClose.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, closeRect, this, kCloseButtonId);
    m_btnClose.m_nDrawMode = CEvoButton::kStretched;
    m_btnClose.m_crNormal = m_btnClose.m_crPressed = m_btnClose.m_crHover = m_btnClose.m_crDisabled =
        m_btnClose.m_crChecked = RGB(255, 255, 255);
    // No disabled or checked picture is given, so those states would show the white fill alone.
    m_btnClose.SetImageFiles(m_Layout.closeNormal.c_str(), m_Layout.closePressed.c_str(),
                             m_Layout.closeHover.c_str(), nullptr, nullptr);
    return TRUE;
}
