// One selectable row of a choice list: the base button's face, a check mark
// showing whether this row is the chosen one, an optional icon, the window
// text as title and a description line.
#pragma once

#include <widgets/buttons.h>

#include <string>

class CEvoListButton : public CEvoButton {
public:
    enum Placement { kAtPoint = 0, kInRectangle = 1 };
    static constexpr UINT kCheckedImage = 7194;
    static constexpr UINT kUncheckedImage = 7283;
    static constexpr Gdiplus::ARGB kDisabledInk = 0xFFC8C8C8;

    // The text of one line and how it is drawn.
    struct TextStyle {
        int placement = kAtPoint;
        Gdiplus::RectF rect{0, 0, 0, 0};
        Gdiplus::PointF point{0, 0};
        std::wstring fontName = L"Segoe UI";
        int fontSize = 0;
        BOOL bold = TRUE;
        COLORREF colour = 0;  // drawn opaque
        int alignment = Gdiplus::StringAlignmentCenter;
    };

    ~CEvoListButton() override;

    void SetTitleFont(LPCWSTR face, int size, BOOL bold);
    void SetDescriptionFont(LPCWSTR face, int size, BOOL bold);
    void SetDescription(LPCWSTR text) { m_strDescription = text ? text : L""; }
    // The title's rectangle, aligned near; the owner sets the placement.
    void SetTextRect(float x, float y, float width, float height);
    // Also moves the check mark while check tracking is on.
    void SetSelected(BOOL selected) override;
    void DrawButton(CDC* dc) override;

    BOOL m_bCheckTracking = TRUE;
    BOOL m_bChecked = FALSE;
    widgets::ImagePtr m_pCheckedImage, m_pUncheckedImage;
    Gdiplus::PointF m_ptCheck{0, 0};
    widgets::ImagePtr m_pIcon;  // the owner's, given to the button
    Gdiplus::PointF m_ptIcon{0, 0};
    TextStyle m_title;
    std::wstring m_strDescription;
    TextStyle m_description;

protected:
    void DrawLine(Gdiplus::Graphics& g, const std::wstring& text, const TextStyle& style, const RECT& client);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()
};
