// The kit's image button and image check box.
#pragma once

#include <widgets/kit.h>
#include <widgets/resources.h>

#include <ovelmfc/controls.h>

// A button drawn from five state pictures over five state colours. Owners
// create it with CWnd::Create (no class name: double clicks arrive), then set
// the pictures, colours, layout and auto-repeat before it is first painted.
// Reports kButtonClicked on a release inside (repeated every 150 ms on timer
// 500 while held when auto-repeat is set) and kButtonDoubleClicked.
class CEvoButton : public CWnd {
public:
    enum State { kNormal0 = 0, kNormal = 1, kPressed = 2, kDisabled = 3, kHover = 4, kSelected = 5 };
    enum Layout { kStretch = 0, kThreePart = 1, kCentred = 2 };
    // The unscaled columns at each side of a three-part face.
    static constexpr int kThreePartEnd = 29;
    static constexpr UINT_PTR kRepeatTimer = 500;
    static constexpr UINT kRepeatPeriod = 150;

    CEvoButton() = default;
    ~CEvoButton() override;

    // PNG resource ids (0: none), in this order.
    void SetImages(UINT normal, UINT pressed, UINT hover, UINT disabled, UINT selected);
    void SetBitmapImages(UINT normal, UINT pressed, UINT hover, UINT disabled, UINT selected);
    void SetImagesFromFiles(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hover, LPCWSTR disabled, LPCWSTR selected);

    // Paints the whole button into `dc` (through an off-screen bitmap).
    virtual void DrawButton(CDC* dc);
    // Into or out of the selected state; a disabled button stays disabled.
    virtual void SetSelected(BOOL selected);

    int m_nState = kNormal;
    int m_nPrevState = kNormal;
    BOOL m_bPressed = FALSE;
    BOOL m_bAutoRepeat = FALSE;
    widgets::ImagePtr m_pNormalImage, m_pPressedImage, m_pDisabledImage, m_pHoverImage, m_pSelectedImage;
    COLORREF m_crNormal = 0, m_crPressed = 0, m_crHover = 0, m_crDisabled = 0, m_crSelected = 0;
    int m_nImageLayout = kStretch;

protected:
    // The state's background colour and picture over `client` of `dc`.
    void RenderFace(HDC dc, const RECT& client);
    void SetAllImages(widgets::ImagePtr normal, widgets::ImagePtr pressed, widgets::ImagePtr hover,
                      widgets::ImagePtr disabled, widgets::ImagePtr selected);
    // Sends `message` (control id, 0) to the parent.
    void Notify(UINT message);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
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

// An auto check box of a dialog template (attached with DDX_Control) drawn
// from bitmap resources; the check lives in the Windows button. Posts
// kCheckBoxChanged (id, state) when a click is released.
class CCheckButton : public CButton {
public:
    enum State { kUnchecked = 0, kChecked = 1, kHover = 2, kPressed = 3, kDisabled = 4 };

    void SetImageIds(UINT unchecked, UINT checked, UINT pressed, UINT disabled, UINT hoverUnchecked,
                     UINT hoverChecked);

    int m_nState = kUnchecked;
    BOOL m_bPressed = FALSE;
    UINT m_nUncheckedId = 0, m_nCheckedId = 0, m_nPressedId = 0, m_nDisabledId = 0;
    UINT m_nHoverUncheckedId = 0, m_nHoverCheckedId = 0;

protected:
    // The state for the Windows button's check; other answers keep it.
    void TakeStateFromCheck();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()
};
