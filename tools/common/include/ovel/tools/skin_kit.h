// The tool programs' skinned widgets: image buttons painted with GDI+, an
// image check box, the drop shadow of a borderless popup and the popup base
// whose outline comes from a bitmap. A static library compiled into each
// program; pictures are the program's resources or files it names.
// GDI+ must be started before the first widget paints.
#pragma once

#include <ovelmfc/controls.h>
#include <ovelmfc/dialog.h>
#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/ovelmfc.h>
#include <ovelui/bitmap_region.h>
#include <ovelui/wnd_shadow.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ovel::tools {

// Notifications to the parent; wParam is the sender's control id.
constexpr UINT kButtonClicked = 0x468;        // sent; lParam 0
constexpr UINT kButtonDoubleClicked = 0x469;  // sent; lParam 0
constexpr UINT kCheckBoxChanged = 0x470;      // posted; lParam 1 checked, 0 not

using ImagePtr = std::unique_ptr<Gdiplus::Image>;

}  // namespace ovel::tools

// A button drawn from five state pictures over five state colours. Created
// with CWnd::Create (no class name), child and visible. Sends kButtonClicked
// on a release inside after a press on it, and on every tick of timer 500
// (150 ms) while held when auto-repeat is set.
class CEvoButton : public CWnd {
public:
    enum State { kNormal0 = 0, kNormal = 1, kPressed = 2, kDisabled = 3, kHover = 4, kChecked = 5 };
    enum DrawMode { kStretched = 0, kThreeSlices = 1, kCentred = 2 };
    static constexpr UINT_PTR kRepeatTimer = 500;
    static constexpr UINT kRepeatPeriod = 150;
    // Columns of each end piece that three-slice drawing keeps unscaled.
    static constexpr int kSliceEdge = 29;

    CEvoButton() = default;
    ~CEvoButton() override;

    // Picture files (null or empty: none); a file that cannot be read gives
    // an empty picture.
    void SetImageFiles(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hover, LPCWSTR disabled, LPCWSTR checked);
    // Bitmap resources of the program; the checked picture is left empty.
    void SetBitmapImages(UINT normal, UINT pressed, UINT hover, UINT disabled);
    // Into state 5 (checked) or back to 1; a disabled button stays disabled.
    virtual void SetCheck(BOOL check);

    int m_nState = kNormal;
    int m_nLastState = kNormal;
    BOOL m_bPressed = FALSE;
    BOOL m_bAutoRepeat = FALSE;
    ovel::tools::ImagePtr m_pNormalImage, m_pPressedImage, m_pDisabledImage, m_pHoverImage, m_pCheckedImage;
    COLORREF m_crNormal = 0, m_crPressed = 0, m_crHover = 0, m_crDisabled = 0, m_crChecked = 0;
    int m_nDrawMode = kStretched;

protected:
    // Paints the whole button into the off-screen `dc` of the client size.
    virtual void Render(HDC dc, const RECT& client);
    void RenderFace(HDC dc, const RECT& client);
    void ReplaceImages(ovel::tools::ImagePtr normal, ovel::tools::ImagePtr pressed, ovel::tools::ImagePtr hover,
                       ovel::tools::ImagePtr disabled, ovel::tools::ImagePtr checked);
    void Notify(UINT message);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// A button with its window text drawn over the face, from a point or aligned
// in a rectangle, in a colour per state.
class CEvoTextButton : public CEvoButton {
public:
    ~CEvoTextButton() override;
    void SetFont(LPCWSTR face, int size, BOOL bold);
    using CWnd::SetFont;

    // 0: the caption is drawn from m_ptText; 1: inside m_rcText (the client
    // rectangle when that has no area).
    BOOL m_bRectText = FALSE;
    Gdiplus::RectF m_rcText{0, 0, 0, 0};
    Gdiplus::PointF m_ptText{0, 0};
    std::wstring m_strFontName = L"Segoe UI";
    int m_nFontSize = 0;
    BOOL m_bBold = TRUE;
    int m_nAlignment = Gdiplus::StringAlignmentCenter;
    COLORREF m_crTextNormal = 0, m_crTextPressed = 0, m_crTextHover = 0, m_crTextDisabled = 0, m_crTextChecked = 0;

protected:
    void Render(HDC dc, const RECT& client) override;
};

// An automatic check box of a dialog template, drawn from six bitmap
// resources. Posts kCheckBoxChanged with the new state after each release.
class CCheckButton : public CButton {
public:
    enum State { kUnchecked = 0, kChecked = 1, kHover = 2, kPressed = 3, kDisabled = 4 };
    // The program's fixed bitmap ids.
    static constexpr UINT kUncheckedId = 147, kCheckedId = 148, kPressedId = 146, kDisabledId = 147,
                          kHoverUncheckedId = 147, kHoverCheckedId = 148;

    ~CCheckButton() override;
    void LoadImages();

    int m_nState = kUnchecked;
    BOOL m_bPressed = FALSE;
    ovel::tools::ImagePtr m_pUnchecked, m_pChecked, m_pPressedImage, m_pDisabledImage, m_pHoverUnchecked,
        m_pHoverChecked;

protected:
    void StateFromCheck();

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()
};

// What differs between the programs' popups: size and placement, the
// background bitmap that gives the outline, and the close button.
struct PopupLayout {
    enum Placement {
        kCentredOnMainWindow,  // on the program's main window rectangle
        kScreenUpperMiddle,    // x centred, y = (screen - height) / 2.24
    };
    int width;
    int height;
    Placement placement;
    UINT backgroundId;
    bool backgroundAtPopupSize;  // else the bitmap's own size
    RECT closeFromRight;         // left and right counted back from the client's right edge
    std::wstring closeNormal, closePressed, closeHover;

    static PopupLayout ForMessageBox();
    // The close picture in the program's own folder.
    static PopupLayout ForHiberOff();
};

// A borderless popup dialog of the derived class's template, shaped by its
// background bitmap, with a shadow and a close button (id 200032).
class CPopup_BaseDlg : public CDialog {
public:
    static constexpr UINT kCloseButtonId = 200032;

    CPopup_BaseDlg(UINT templateId, PopupLayout layout, CWnd* parent = nullptr);
    ~CPopup_BaseDlg() override;
    BOOL OnInitDialog() override;

    CWndShadow m_Shadow;
    CEvoButton m_btnClose;

protected:
    PopupLayout m_Layout;
};
