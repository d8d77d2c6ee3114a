// The kit's image buttons: one picture per visual state, a captioned
// button, a two-way check button and the menu bar's button. Owners create
// them with CWnd::Create (no class name: double clicks arrive), then set
// pictures, colours, flags and draw mode directly.
#pragma once

#include <kit8/kit.h>
#include <kit8/resources.h>

#include <ovelmfc/ovelmfc.h>

#include <string>

namespace kit8 {

// Reports kButtonClicked when the left button is released inside after
// pressing it (and repeatedly while an auto-repeat button is held), and
// kButtonDoubleClicked on a double click; both sent, (control id, 0).
class CEvoButton : public CWnd {
public:
    enum State { kNormal0 = 0, kNormal = 1, kPressed = 2, kDisabled = 3, kHover = 4, kSelected = 5 };
    enum DrawMode { kStretch = 0, kThreePart = 1, kCentred = 2 };
    static constexpr UINT_PTR kRepeatDelayTimer = 500;
    static constexpr UINT_PTR kRepeatTimer = 501;
    static constexpr UINT kRepeatDelay = 700;
    static constexpr UINT kRepeatPeriod = 150;
    // Fixed ends of the three-part draw mode.
    static constexpr int kThreePartEnd = 29;

    CEvoButton() = default;
    ~CEvoButton() override;

    // PNG resource ids in this order (0 or a missing one: no picture).
    void SetImages(UINT normal, UINT pressed, UINT hover, UINT disabled, UINT selected);

    // Paints through a memory bitmap.
    virtual void Draw(CDC* dc);
    // The state's background and picture.
    virtual void DrawStateImage(CDC* dc);
    // Into (5) or out of (1) the selected state, unless disabled.
    virtual void SetSelected(BOOL selected);

    int m_nState = kNormal;
    int m_nLastState = kNormal;
    BOOL m_bMouseDown = FALSE;
    BOOL m_bAutoRepeat = FALSE;
    BOOL m_bFillBackground = TRUE;
    BOOL m_bNoRedrawOnPress = FALSE;
    ImagePtr m_pNormalImage, m_pPressedImage, m_pDisabledImage, m_pHoverImage, m_pSelectedImage;
    COLORREF m_crNormal = 0, m_crPressed = 0, m_crHover = 0, m_crDisabled = 0, m_crSelected = 0;
    int m_nDrawMode = kStretch;

protected:
    // Background and picture of a state into `dc` over the client area.
    void DrawFace(HDC dc, COLORREF background, Gdiplus::Image* image);
    // Sends `message` (control id, 0) to the parent.
    void Notify(UINT message);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// The window text over the state picture, in the state's text colour.
class CEvoTextButton : public CEvoButton {
public:
    enum Layout { kFromPoint = 0, kInBox = 1 };

    CEvoTextButton();
    void SetFont(const std::wstring& face, int size, BOOL bold);
    void Draw(CDC* dc) override;

    int m_nLayout = kFromPoint;
    Gdiplus::RectF m_rcTextBox;
    Gdiplus::PointF m_ptTextOrigin;
    std::wstring m_strFontFace;
    int m_nFontSize = 0;
    BOOL m_bBold = TRUE;
    // GDI+ string alignment: 0 near, 1 centre, 2 far.
    int m_nAlign = 1;
    int m_nLineAlign = 1;
    // Red, green, blue and a spare byte, per state.
    COLORREF m_crTextNormal = 0, m_crTextPressed = 0, m_crTextHover = 0, m_crTextDisabled = 0,
             m_crTextSelected = 0;
};

// A button of two faces: the base's pictures when checked, its own when
// not. The owner flips m_bChecked (as a rule on kButtonClicked) and
// invalidates.
class CEvoCheckButton : public CEvoButton {
public:
    CEvoCheckButton();
    // PNG resource ids in this order.
    void SetImages(UINT checkedNormal, UINT uncheckedNormal, UINT checkedPressed, UINT uncheckedPressed,
                   UINT checkedHover, UINT uncheckedHover, UINT checkedDisabled, UINT uncheckedDisabled);
    void DrawStateImage(CDC* dc) override;

    BOOL m_bChecked = FALSE;
    ImagePtr m_pUncheckedNormal, m_pUncheckedPressed, m_pUncheckedHover, m_pUncheckedDisabled;
};

// A category button of the menu bar: icon, caption (the window text) and a
// separator line at the bottom; mirrored when the layout reads right to
// left. The owner sets the two icons after Create.
class CEvoMenuButton : public CEvoButton {
public:
    static constexpr UINT kSeparatorPicture = 8067;

    void Draw(CDC* dc) override;

    ImagePtr m_pSelectedIcon, m_pNormalIcon;
    ImagePtr m_pSeparator;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()
};

}  // namespace kit8
