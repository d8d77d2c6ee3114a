// The kit's skinned scroll bar and the scrolling dialog bases of the
// window's pages: a page keeps its content size and two scroll positions,
// and scrolls by mouse drag, wheel, touch pan and the scroll bars its
// container lends it.
#pragma once

#include <kit8/buttons.h>
#include <kit8/kit.h>
#include <kit8/resources.h>

#include <ovel/unique_handle.h>
#include <ovelmfc/ovelmfc.h>
#include <ovelui/deferred_render.h>

#include <memory>

namespace kit8 {

// Sends kScrollBarMoved (position, 1 vertical / 0 horizontal) to its notify
// target when the user moves it. Positions are content pixels; the thumb
// moves in track pixels.
class CEvoScrollBar : public CWnd {
public:
    enum ThumbState { kNormal = 1, kPressed = 2, kHover = 3 };
    static constexpr UINT kBackArrowId = 200025, kForwardArrowId = 200026;
    static constexpr int kMinThumb = 15;
    // Thumb pixels moved by the wheel and by an arrow button.
    static constexpr int kStepPixels = 10;

    CEvoScrollBar();
    ~CEvoScrollBar() override;

    // Thumb for `visible` of the total length; returns the position. Nothing
    // (0) when the bar is disabled.
    int SetPageSize(float visible);
    // Detaches the bar from its target and hides it.
    void Reset();
    void SetPos(int position);
    // Thumb offset in the track for a position, and back; 0 when the
    // content fits or the thumb fills the track.
    int PositionToPixels(int position) const;
    int PixelsToPosition(int pixels) const;
    // Puts the thumb `pixels` after the track's start, inside the track;
    // returns the offset it got.
    int MoveThumbTo(int pixels);

    int m_nPos = 0;
    int m_nMaxPos = 0;
    CWnd* m_pNotifyWnd = nullptr;
    int m_bVertical = 1;
    float m_fTotal = 0;
    float m_fVisible = 0;
    RECT m_rcTrack = {}, m_rcThumb = {};
    int m_nVThickness = 0, m_nHThickness = 0;
    int m_bDragging = 0;
    int m_nAnchor = 0;
    int m_nThumbState = kNormal;
    // Set by the owner: the background, then per state (normal, pressed,
    // hover) the thumb's start end, middle, finish end and grip.
    ImagePtr m_pBackground;
    ImagePtr m_pThumb[3][4];
    CEvoButton m_btnBack, m_btnForward;
    COLORREF m_crBackground = 0xCACACA, m_crOther[4] = {0xCACACA, 0xCACACA, 0xCACACA, 0xCACACA};

protected:
    [[nodiscard]] int TrackLength() const;
    [[nodiscard]] int ThumbStart() const;  // offset in the track
    [[nodiscard]] int ThumbLength() const;
    [[nodiscard]] bool ThumbEmpty() const { return ThumbLength() <= 0; }
    [[nodiscard]] bool OnThumb(CPoint point) const;
    void SetThumb(int start, int length);
    // Moves the thumb by `pixels` inside the track; the position follows.
    void MoveThumbBy(int pixels);
    void NotifyTarget(LPARAM vertical);
    void Paint(HDC target);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    LRESULT OnArrowClicked(WPARAM id, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// A dialog larger than the space it is shown in. The container lends it its
// scroll bars (not owned); UpdateScrollBar binds them on every size.
class CEvoScrollBaseDlg : public CDialogEx {
public:
    // Vertical moves smaller than this are ignored while drag-scrolling,
    // except those that reach either end.
    static constexpr int kDragThreshold = 20;
    static constexpr int kWheelStep = 20;

    CEvoScrollBaseDlg(UINT templateId, CWnd* parent);

    // Bar 1 vertical, 0 horizontal; the position is clamped to its range.
    virtual void ScrollTo(int bar, int position);
    virtual void DrawContents(CDC* dc, int width, int height) = 0;

    void UpdateScrollBar(int cx, int cy);
    // For the page's WM_PAINT: the contents drawn off-screen, the visible
    // part copied to the window.
    void PaintBuffered(CDC* dc);
    // A touch pan from one point to the next (client coordinates); the
    // window's WM_GESTURE pans arrive here.
    virtual BOOL OnGesturePan(CPoint from, CPoint to);

    BOOL OnInitDialog() override;
    // Enter and Esc go to the parent (kScrollDialogOk, kScrollDialogCancel);
    // the dialog stays.
    void OnOK() override;
    void OnCancel() override;

    int m_nContentHeight = 0, m_nContentWidth = 0;
    int m_nMaxVPos = 0, m_nMaxHPos = 0;
    int m_nVPos = 0, m_nHPos = 0;
    CEvoScrollBar* m_pVScrollBar = nullptr;
    CEvoScrollBar* m_pHScrollBar = nullptr;
    int m_bDragScroll = 1;
    int m_bDragging = 0;
    int m_nDragStartVPos = -1, m_nDragStartHPos = -1, m_nDragStartX = -1, m_nDragStartY = -1;

protected:
    // The drag from its start to the point.
    void DragTo(CPoint point);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    LRESULT OnScrollBarMoved(WPARAM position, LPARAM vertical);
    LRESULT OnGesture(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    POINT m_lastPan = {};
};

// A scrolling page whose background is drawn once per size and copied on
// every paint. While renders are held (ovelui::RenderHold) the background of
// a page not on show is drawn when the hold ends if the page is on show by
// then, else at its next size or paint.
class CEvoScrollBkDCBaseDlg : public CEvoScrollBaseDlg {
public:
    using CEvoScrollBaseDlg::CEvoScrollBaseDlg;

    void DrawContents(CDC* dc, int width, int height) override;
    virtual void DrawBackground(CDC* dc, int width, int height) = 0;
    virtual void RebuildBackground(int cx, int cy);
    bool BackgroundWaiting() const noexcept { return m_waitingBackground.IsWaiting(); }

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    // A memory DC holding the background bitmap (members end in reverse:
    // deselected, then the DC, then the bitmap).
    struct Background {
        ovel::UniqueBitmap bitmap;
        ovel::UniqueMemoryDc dc;
        std::unique_ptr<ovel::SelectGuard> select;
    };
    std::unique_ptr<Background> m_pBackground;

private:
    void RebuildBackgroundAtClientSize();

    ovelui::DeferredRender m_waitingBackground{[this] { RebuildBackgroundAtClientSize(); }};
};

}  // namespace kit8
