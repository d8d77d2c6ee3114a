/*
 * Composes the wait picture off screen and hands it to the system as a layered window.
 * OnInitDialog loads the images and starts the timers; the animation timer and WM_PAINT both end
 * in PlaceAndDraw, which also moves the popup after the main window. The frame index is the state
 * the timer advances and the drawing reads. Set the auto-close fields before the dialog is
 * created, because they are read once, in OnInitDialog.
 */
#include "PopupWait2Dlg.h"

#include "resource.h"

#include <widgets/resources.h>
#include <ovel/unique_handle.h>
#include <ovelui/stretch.h>

BEGIN_MESSAGE_MAP(CPopupWait2Dlg, CDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CPopupWait2Dlg::CPopupWait2Dlg(CWnd* parent) : CDialog(IDD_POPUP_WAIT, parent) {}

CPopupWait2Dlg::~CPopupWait2Dlg() = default;

BOOL CPopupWait2Dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int i = 0; i < kFrameCount; ++i) m_pFrames[i] = LoadPngImage(IDP_WAIT_FRAME_FIRST + i);
    m_pBackground = LoadPngImage(IDP_WAIT_BACKGROUND);
    // UpdateLayeredWindow works only on a window with this style, so it must be set before the
    // first PlaceAndDraw.
    ModifyStyleEx(0, WS_EX_LAYERED);
    PlaceAndDraw();
    SetTimer(kAnimationTimer, kAnimationPeriod);
    if (m_bAutoClose == 1) SetTimer(kAutoCloseTimer, static_cast<UINT>(m_nAutoCloseTime));
    return TRUE;
}

void CPopupWait2Dlg::OnPaint() {
    // Nothing is drawn into this DC; the pair validates the update region, without which WM_PAINT
    // would keep coming.
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    PlaceAndDraw();
    ::EndPaint(m_hWnd, &ps);
}

void CPopupWait2Dlg::PlaceAndDraw() {
    if (!m_pFrames[0].Found()) return;
    if (CWnd* main = AfxGetMainWnd()) {
        RECT rc;
        main->GetWindowRect(&rc);
        // A main window at top 100 and 538 high gives a popup at top 130 and 508 high.
        MoveWindow(rc.left, rc.top + 30, rc.right - rc.left, rc.bottom - rc.top - 30, FALSE);
    }
    RECT rc;
    GetWindowRect(&rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0) return;

    const ovel::WindowDc screen(nullptr);
    const ovel::UniqueMemoryDc memory(::CreateCompatibleDC(screen.get()));
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, with row 0 at the top.
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const ovel::UniqueBitmap bitmap(::CreateDIBSection(screen.get(), &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
    const ovel::SelectGuard select(memory.get(), bitmap.get());
    {
        Gdiplus::Graphics graphics(memory.get());
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        ovelui::DrawStretched(graphics, m_pBackground.get(), Gdiplus::Rect(0, 0, width, height));
        if (Gdiplus::Image* frame = m_pFrames[m_nCurrentFrame].get()) {
            const int fw = static_cast<int>(frame->GetWidth());
            const int fh = static_cast<int>(frame->GetHeight());
            ovelui::DrawStretched(graphics, frame, Gdiplus::Rect((width - fw) / 2, (height - fh) / 2, fw, fh));
        }
    }
    POINT dest = {rc.left, rc.top};
    SIZE size = {width, height};
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::UpdateLayeredWindow(m_hWnd, screen.get(), &dest, &size, memory.get(), &source, 0, &blend, ULW_ALPHA);
}

void CPopupWait2Dlg::OnTimer(UINT_PTR id) {
    if (id == kAnimationTimer) {
        // After frame 7 comes frame 0; eight frames of 80 ms make a turn of about 640 ms.
        m_nCurrentFrame = (m_nCurrentFrame + 1) % kFrameCount;
        PlaceAndDraw();
    } else if (id == kAutoCloseTimer) {
        EndDialog(kAutoCloseResult);
    } else {
        Default();
    }
}

void CPopupWait2Dlg::OnDestroy() {
    KillTimer(kAnimationTimer);
    Default();
}
