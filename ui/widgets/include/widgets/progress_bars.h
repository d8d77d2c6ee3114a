// The kit's horizontal sliders: a thumb over a track whose part left of the
// thumb is drawn filled. CArProgressBar has eight fixed steps (0 to 7, 22
// pixels apart); CArProgressBar_KBD as many as its owner sets. Owners write
// m_nValue and call SetPos (no notification); the user's moves are posted
// as kHorizontalBarChanged (id, value).
#pragma once

#include <widgets/kit.h>
#include <widgets/resources.h>

#include <ovelmfc/ovelmfc.h>

class CArProgressBar : public CWnd {
public:
    enum Visual { kVisualNormal = 0, kVisualHover = 1, kVisualPressed = 2, kVisualDisabled = 3 };
    static constexpr int kStepWidth = 22;
    static constexpr int kMaxValue = 7;
    static constexpr int kFillHeight = 14;

    CArProgressBar() = default;
    ~CArProgressBar() override;

    // Places the thumb for m_nValue and repaints; a value off the steps
    // leaves the thumb where it is.
    void SetPos();

    int m_nVisualState = kVisualNormal;
    CRect m_rcClient;
    CRect m_rcThumb;
    int m_nThumbSize = 0;
    int m_nLastX = 0;
    int m_nValue = 0;
    int m_bDragging = 0;
    int m_bButtonDown = 0;
    widgets::BitmapPtr m_pTrack, m_pFillNormal, m_pFillHover, m_pFillDisabled;
    // Normal, hover, pressed, disabled.
    widgets::ImagePtr m_pThumb[4];

protected:
    // The thumb's left edge for a value, -1 when the value is no step.
    virtual int ThumbLeftFor(int value) const;
    // The value under a thumb dragged to x, -1 when there is none.
    virtual int ValueAt(int x) const;
    // The value after a click at x outside the thumb.
    virtual int StepToward(int x) const;
    virtual void LoadPictures();
    virtual void DrawTrack(Gdiplus::Graphics& g, int height);

    void Notify();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()
};

// Steps of `287 / level count` pixels; the last step sits at 287.
class CArProgressBar_KBD : public CArProgressBar {
public:
    static constexpr int kTrackLength = 287;

    // Counts below 1 are refused (false): the old count and step stay.
    bool SetLevelCount(int count);

    int m_nLevelCount = 21;
    int m_nStep = kTrackLength / 21;

protected:
    int ThumbLeftFor(int value) const override;
    int ValueAt(int x) const override;
    int StepToward(int x) const override;
    void LoadPictures() override;
    void DrawTrack(Gdiplus::Graphics& g, int height) override;
};

// A vertical slider of four steps (1 to 4), or in two-position mode a
// switch (1 top, 2 bottom) whose clicks alternate 2, 1, 2, ... Posts
// kVerticalBarChanged (id, value).
class CArVerticalProgressBar : public CWnd {
public:
    static constexpr UINT kThumbImage = 7232;
    static constexpr COLORREF kTwoPositionFill = 0xFFF3DB;

    explicit CArVerticalProgressBar(int twoPosition = 0) : m_bTwoPosition(twoPosition) {}
    ~CArVerticalProgressBar() override;

    // Bitmap ids of the track and the filled part.
    void SetBitmapImages(UINT track, UINT fill);
    // Places the thumb for m_nValue and repaints; other values only repaint.
    void SetPos();

    CRect m_rcClient;
    CRect m_rcThumb;
    int m_nThumbWidth = 0;
    int m_nThumbHeight = 0;
    int m_nLastY = 0;
    int m_nValue = 0;
    int m_bDragging = 0;
    int m_bMoved = 0;
    int m_bTwoPosition = 0;
    int m_bAlternate = 0;
    widgets::BitmapPtr m_pTrack, m_pFill;
    widgets::ImagePtr m_pThumb;

protected:
    void Notify();
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
