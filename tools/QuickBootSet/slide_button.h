// The fast boot dialog's on/off switch: a track with a square knob that is
// clicked or dragged to the "on" (right) or "off" (left) end. A change made
// by the user is posted to the parent as kSlideChanged.
#pragma once

#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/wnd.h>

#include <memory>

namespace qbs {

// wParam: the switch's control id; lParam: the new state (1 on, 0 off).
inline constexpr UINT kSlideChanged = 0x465;

}  // namespace qbs

class CSlideButton : public CWnd {
public:
    enum PointerState : int { kNormal = 0, kHover = 1, kPressed = 2 };

    CSlideButton() = default;
    ~CSlideButton() override;

    // Sets the state and moves the knob to its end; no notification.
    void SetCheck(int state);
    [[nodiscard]] int GetCheck() const noexcept { return m_nCheck; }

    int m_nPointerState = kNormal;
    RECT m_rcClient = {};
    RECT m_rcKnob = {};
    BOOL m_bDragging = FALSE;
    int m_nCheck = 0;
    BOOL m_bPressed = FALSE;
    int m_nLastX = 0;
    int m_nKnobWidth = 0;
    int m_nKnobHeight = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void PlaceKnob(bool right);
    void Draw(Gdiplus::Graphics& g);

    using ImagePtr = std::unique_ptr<Gdiplus::Image>;
    ImagePtr m_pOnNormal, m_pOnOver, m_pOnPress, m_pOffNormal, m_pOffOver, m_pOffPress;
    ImagePtr m_pTrackNormal, m_pTrackOver, m_pTrackPress;
};
