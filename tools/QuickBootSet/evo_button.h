// This program's build of the tools' image buttons. A click (and each
// auto-repeat tick) reaches the parent as kButtonClicked; a double click
// reports nothing.
#pragma once

#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/wnd.h>

#include <memory>
#include <string>

namespace qbs {

inline constexpr UINT kButtonClicked = 0x466;

}  // namespace qbs

class CEvoButton : public CWnd {
public:
    enum State : int { kNormal0 = 0, kNormal = 1, kPressed = 2, kDisabled = 3, kHover = 4, kChecked = 5 };
    enum Mode : int { kStretch = 0, kThreeSlices = 1, kCentred = 2 };

    CEvoButton() = default;
    ~CEvoButton() override;

    // Paths of the normal, pressed, hover, disabled and checked images; null
    // or empty: none.
    void SetImageFiles(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hover, LPCWSTR disabled, LPCWSTR checked);
    // Bitmap resources of the program: normal, pressed, hover, disabled.
    void SetBitmapImages(UINT normal, UINT pressed, UINT hover, UINT disabled);
    virtual void SetCheck(BOOL checked);

    int m_nState = kNormal;
    int m_nLastState = kNormal;
    BOOL m_bPressed = FALSE;
    BOOL m_bAutoRepeat = FALSE;
    COLORREF m_crNormal = 0, m_crPressed = 0, m_crHover = 0, m_crDisabled = 0, m_crChecked = 0;
    int m_nMode = kStretch;

protected:
    using ImagePtr = std::unique_ptr<Gdiplus::Image>;
    void SetImages(ImagePtr normal, ImagePtr pressed, ImagePtr hover, ImagePtr disabled, ImagePtr checked);
    // The face of the current state into dc (client coordinates).
    void DrawFace(Gdiplus::Graphics& g, const RECT& client);
    virtual void DrawContent(Gdiplus::Graphics& g, const RECT& client) { DrawFace(g, client); }
    COLORREF StateColour(const COLORREF (&colours)[5]) const;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()

private:
    ImagePtr m_pNormal, m_pPressed, m_pHover, m_pDisabled, m_pChecked;
};

class CEvoTextButton : public CEvoButton {
public:
    void SetFont(LPCWSTR face, int size, BOOL bold);

    BOOL m_bRectText = FALSE;
    float m_fTextX = 0, m_fTextY = 0, m_fTextWidth = 0, m_fTextHeight = 0;
    float m_fOriginX = 0, m_fOriginY = 0;
    std::wstring m_strFace = L"Segoe UI";
    int m_nFontSize = 0;
    BOOL m_bBold = TRUE;
    int m_nAlign = 1;
    COLORREF m_crTextNormal = 0, m_crTextPressed = 0, m_crTextHover = 0, m_crTextDisabled = 0, m_crTextChecked = 0;

protected:
    void DrawContent(Gdiplus::Graphics& g, const RECT& client) override;
};

namespace qbs {

// A font of this face and pixel size; the generic sans-serif family when the
// face is missing.
std::unique_ptr<Gdiplus::Font> MakeFont(const std::wstring& face, float pixels, int style);
inline Gdiplus::Color Opaque(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }
// A bitmap resource of the program as a GDI+ image; null when missing.
std::unique_ptr<Gdiplus::Bitmap> LoadBitmapImage(UINT id);

}  // namespace qbs
