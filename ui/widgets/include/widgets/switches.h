// The on/off slide switch, the bitmap radio button and the progress
// picture of the kit.
#pragma once

#include <widgets/kit.h>
#include <widgets/resources.h>

#include <ovelmfc/controls.h>

// Drag the thumb or click the track; on release the switch settles at one
// end (the release point's half decides) and posts kSlideSwitchChanged
// (id, 1 on / 0 off) when its state changed.
class CSlideButton : public CWnd {
public:
    enum VisualState { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

    ~CSlideButton() override;
    // 1 on; any other value is off. Repaints when the state changes, posts
    // nothing.
    void SetCheck(int state);

    int m_nState = kNormal;
    CRect m_rcClient;
    CRect m_rcThumb;
    BOOL m_bDragging = FALSE;
    int m_nCheck = 0;
    BOOL m_bButtonDown = FALSE;
    int m_nLastX = 0;
    int m_nThumbWidth = 0, m_nThumbHeight = 0;
    // Tracks by visual state, whole disabled switches (thumb at the left
    // edge, elsewhere), thumbs at the left edge and elsewhere by state.
    widgets::ImagePtr m_pTrack[3], m_pDisabled[2], m_pThumbLeft[3], m_pThumbOther[3];

protected:
    void PlaceThumb();
    void Draw(HDC dc);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()
};

// A radio button of a dialog template painted from bitmap resources; the
// check and BN_CLICKED stay the Windows button's.
class CRadioButton : public CButton {
public:
    UINT m_nUncheckedId = 0;
    UINT m_nCheckedId = 0;
    UINT m_nSpareId = 0;  // filled by pages, never drawn
    UINT m_nDisabledId = 0;
    BOOL m_bSelected = FALSE;  // the owner's own mark
    BOOL m_bPressed = FALSE;   // between left button down and up

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()
};

// An owner-drawn static: a bar over a background picture.
class CProgressUICtrl : public CStatic {
public:
    enum Mode { kBackgroundOnly = 0, kWithBar = 2 };
    static constexpr UINT kLeftEnd = 7241, kMiddle = 7240, kRightEnd = 7242, kFullRightEnd = 7243;

    ~CProgressUICtrl() override;
    void LoadBarImages();
    // 0 is ignored.
    void SetRange(float range);
    // A position beyond the range is refused.
    void SetPos(int pos);

    widgets::BitmapPtr m_pBackground;
    widgets::BitmapPtr m_pLeftEnd, m_pMiddle, m_pRightEnd, m_pFullRightEnd;
    widgets::BitmapPtr m_pCachedBackground;
    int m_nPos = 0;
    float m_fRange = 0;
    float m_fPixelsPerUnit = 0;
    int m_nMode = kBackgroundOnly;

protected:
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void DrawBackground(Gdiplus::Graphics& g, const CRect& item);
    void DrawBar(Gdiplus::Graphics& g, const CRect& item);

    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
