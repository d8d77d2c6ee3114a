// The kit's skinned scroll bar: two arrow buttons and a track with a thumb
// drawn from pieces. Positions are in content units, the thumb in bar
// pixels; every change the user makes is sent to the owner as
// kScrollBarMoved (position, 1 vertical / 0 horizontal).
#pragma once

#include <widgets/buttons.h>

class CEvoScrollBar : public CWnd {
public:
    enum Orientation { kHorizontal = 0, kVertical = 1 };
    enum ThumbState { kThumbNormal = 1, kThumbPressed = 2, kThumbHover = 3 };
    static constexpr UINT kFirstArrowId = 200025;
    static constexpr UINT kSecondArrowId = 200026;
    static constexpr int kArrowSize = 19;
    static constexpr float kMinThumb = 15.0f;
    static constexpr int kArrowStep = 10;

    CEvoScrollBar();
    ~CEvoScrollBar() override;

    // Four PNG ids each: start cap, middle, end cap, grip.
    void SetThumbImages(UINT start, UINT middle, UINT end, UINT grip);
    void SetThumbPressedImages(UINT start, UINT middle, UINT end, UINT grip);
    void SetThumbHoverImages(UINT start, UINT middle, UINT end, UINT grip);

    // Recomputes track and thumb for a view length; ignored while disabled.
    void SetPageSize(float view);
    // Clamps to 0 ... maximum and moves the thumb; sends nothing.
    void SetScrollPos(int position);
    int ScrollBy(int delta);
    // Thumb start = track start + offset, kept inside the track.
    int MoveThumbTo(int offset);
    int PositionToThumbOffset(int position) const;
    // 0 when the track is no longer than the thumb.
    int ThumbOffsetToPosition(int offset) const;
    void Reset();

    int m_nPos = 0;
    int m_nMaxPos = 0;
    CWnd* m_pOwner = nullptr;
    int m_nOrientation = kVertical;
    float m_fContentLength = 0;
    float m_fViewLength = 0;
    CRect m_rcTrack;
    CRect m_rcThumb;
    int m_nThickness = 0;
    BOOL m_bDragging = FALSE;
    int m_nDragAnchor = 0;
    int m_nThumbState = kThumbNormal;
    // [state - 1][start cap, middle, end cap, grip]
    widgets::ImagePtr m_pThumb[3][4];
    CEvoButton m_btnFirst, m_btnSecond;
    // Read when the window is created (0: no picture).
    UINT m_nFirstArrowIds[5] = {};
    UINT m_nSecondArrowIds[5] = {};
    COLORREF m_crColours[5] = {};

protected:
    bool Vertical() const { return m_nOrientation == kVertical; }
    void LayOutTrack();
    int TrackStart() const { return Vertical() ? m_rcTrack.top : m_rcTrack.left; }
    int TrackEnd() const { return Vertical() ? m_rcTrack.bottom : m_rcTrack.right; }
    int ThumbStart() const { return Vertical() ? m_rcThumb.top : m_rcThumb.left; }
    int ThumbLength() const { return Vertical() ? m_rcThumb.Height() : m_rcThumb.Width(); }
    int FreeTrack() const { return TrackEnd() - TrackStart() - ThumbLength(); }
    int Along(CPoint p) const { return Vertical() ? p.y : p.x; }
    void MoveThumbBy(int delta);
    // The position the thumb shows, clamped; repaint and tell the owner.
    void ThumbMoved();
    void Notify();
    void LoadThumb(int state, UINT start, UINT middle, UINT end, UINT grip);
    void Draw(HDC dc);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg LRESULT OnArrowClicked(WPARAM id, LPARAM);
    DECLARE_MESSAGE_MAP()
};
