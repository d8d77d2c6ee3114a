// The kit's controls that set a value by dragging or clicking: the on/off
// slide switch, the stepped horizontal slider and the four-level vertical
// slider. Each posts one message to its parent when the user changes the
// value; the owner sets the value without any message.
#pragma once

#include <kit8/kit.h>
#include <kit8/resources.h>

#include <ovelmfc/ovelmfc.h>

namespace kit8 {

// Posts kSwitchChanged (id, 1 on / 0 off) when a release changed it.
class CEvoSlideButton : public CWnd {
public:
    enum State { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };
    static constexpr UINT kKnobOnPicture = 8307, kKnobOffPicture = 8306;
    static constexpr UINT kTrackBitmap = 8303, kDisabledTrackBitmap = 8304;

    // Moves the knob to the value's end and repaints; no message.
    void SetCheck(int value);

    int m_nState = kNormal;
    RECT m_rcClient = {}, m_rcKnob = {};
    int m_bDragging = 0, m_nChecked = 0, m_bMouseDown = 0, m_nLastX = 0;
    int m_nKnobWidth = 0, m_nKnobHeight = 0;
    // Knob on (normal, hover, pressed), knob off (normal, hover, pressed,
    // disabled), track (normal, hover, pressed), disabled track (off, on).
    StreamPicture m_pKnobOn[3], m_pKnobOff[4];
    ImagePtr m_pTrack[3], m_pDisabledTrackOff, m_pDisabledTrackOn;

protected:
    void Paint(HDC target);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()
};

// Posts kHorizontalBarChanged (id, position) on a click on the track and on
// every drag move. The owner writes position, level count, step and extra
// width (step = track width / (n - 1), extra = track width mod (n - 1)),
// then calls UpdateThumbPosition.
class CArProgressBar : public CWnd {
public:
    enum State { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };
    static constexpr UINT kTrackPicture = 8325, kFillPicture = 8327, kDisabledFillPicture = 8328;

    explicit CArProgressBar(int skinVariant = 0);
    void UpdateThumbPosition();

    int m_nState = kNormal;
    int m_nSkin = 0;
    COLORREF m_crBackground = 0xFFFFFF;
    RECT m_rcClient = {}, m_rcTrack = {}, m_rcThumb = {};
    int m_nThumbWidth = 0, m_nThumbHeight = 0;
    int m_nDragX = 0;
    int m_nPos = 0, m_nLevels = 0, m_nStep = 0, m_nExtra = 0;
    int m_bDragging = 0, m_bMouseDown = 0;

protected:
    // The level a drag anchor at client x stands for.
    int LevelAt(int x) const;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()

public:
    StreamPicture m_pTrack, m_pFill, m_pDisabledFill, m_pThumb, m_pDisabledThumb;
};

// Posts kVerticalBarChanged (id, level) on a click on the track and on a
// drag move (a release after a drag in the two-level mode). Levels 1 to 4
// from the top; the owner writes the level and calls UpdateThumb.
class CArVerticalProgressBar : public CWnd {
public:
    static constexpr UINT kTrackPicture = 8326, kFillPicture = 8329, kThumbPicture = 8324;
    // Thumb tops of levels 1 to 4.
    static constexpr int kLevelTop[4] = {0, 44, 88, 132};

    void UpdateThumb();

    RECT m_rcClient = {}, m_rcThumb = {};
    int m_nThumbWidth = 0, m_nThumbHeight = 0;
    int m_nDragY = 0;
    int m_nLevel = 1;
    int m_bDragging = 0;
    StreamPicture m_pTrack, m_pFill, m_pThumb;
    int m_bMoved = 0;
    int m_bTwoLevels = 0;
    int m_bToggle = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

}  // namespace kit8
