// The menu bar's entries, the pages' captioned push buttons and the kit's
// one-line tooltip.
#pragma once

#include <widgets/buttons.h>

#include <string>

// A menu entry: the base face, an icon at (9, 6), a bold caption (white when
// selected, else grey) and a one-pixel separator along the bottom.
class CEvoMenuButton : public CEvoButton {
public:
    static constexpr UINT kSeparatorImage = 7199;
    static constexpr Gdiplus::ARGB kCaptionArgb = 0xFF747474;
    static constexpr Gdiplus::ARGB kSelectedCaptionArgb = 0xFFFFFFFF;

    ~CEvoMenuButton() override;
    // PNG ids of the selected and the normal icon; loads the separator too.
    void SetIcons(UINT selectedIcon, UINT normalIcon);
    void DrawButton(CDC* dc) override;
    // 12 pixels for the compact-font languages and French, else 13.
    static int FontSizeFor(LANGID language) noexcept;

    widgets::ImagePtr m_pSelectedIcon, m_pNormalIcon, m_pSeparator;
    // In pixels; set from the user's language when the window is created.
    int m_nFontSize = 13;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    // The entry of the page on show (selected) takes a click as well: the
    // menu forwards every click, and the page is then activated again. It
    // stays selected; hover and press do not change its face.
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// A button with its window text drawn over the base face, at a point or
// aligned in a rectangle, in a colour per state.
class CEvoTextButton : public CEvoButton {
public:
    enum Placement { kAtPoint = 0, kInRectangle = 1 };

    ~CEvoTextButton() override;
    void SetFont(LPCWSTR face, int size, BOOL bold);
    using CWnd::SetFont;
    void DrawButton(CDC* dc) override;

    int m_nTextPlacement = kAtPoint;
    Gdiplus::RectF m_rcText{0, 0, 0, 0};
    Gdiplus::PointF m_ptText{0, 0};
    std::wstring m_strFontName = L"Segoe UI";
    int m_nFontSize = 0;
    BOOL m_bBold = TRUE;
    int m_nAlignment = Gdiplus::StringAlignmentCenter;
    COLORREF m_crTextNormal = 0, m_crTextPressed = 0, m_crTextHover = 0, m_crTextDisabled = 0,
             m_crTextSelected = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()
};

// A top-most popup with one line of text in a bordered box, ending in an
// ellipsis when it does not fit; hides itself when it loses the focus. The
// owner creates it with CreateEx (WS_POPUP, its own window class), sets the
// text, places and shows it.
class CEvoToolTip : public CWnd {
public:
    static constexpr COLORREF kFill = 0xFFF3DC;
    static constexpr Gdiplus::ARGB kInk = 0xFF0A0A0A;

    ~CEvoToolTip() override;

    std::wstring m_strText = L"\xD14C\xC2A4\xD2B8 \xBB38\xC790\xC5F4";
    std::wstring m_strFontName = L"Segoe UI";
    int m_nFontSize = 13;
    BOOL m_bBold = FALSE;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()
};
