// The base of every page of the settings window: a child dialog whose
// contents (a titled background and a column of framed sections, painted
// from a cached picture) are taller or wider than the window and scroll
// with the root view's bars, the wheel and by dragging the page.
#pragma once

#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/ovelmfc.h>

#include <widgets/resources.h>

#include <memory>
#include <vector>

class CEvoScrollBar;

// One framed section of a page; y is its top in content coordinates.
struct SectionEntry {
    int id;
    int height;
    int y;
};

class CViewContents_BaseDlg : public CDialog {
public:
    // The page-shown message, to the page's controller: wParam 1 when the
    // page is shown, 0 when it is hidden.
    static constexpr UINT kShown = 1000;
    enum Bar { kHorizontalBar = 0, kVerticalBar = 1 };
    enum Skin {
        kFrameTopLeft, kFrameTop, kFrameTopRight, kFrameLeft, kFrameCentre, kFrameRight,
        kFrameBottomLeft, kFrameBottom, kFrameBottomRight, kSeparatorLeft, kSeparatorMiddle,
        kSeparatorRight, kBackgroundUpper, kBackgroundLower, kEdgeUpper, kEdgeLower, kSkinCount
    };
    static constexpr UINT kSkinIds[kSkinCount] = {7074, 7075, 7076, 7071, 7072, 7073, 7065, 7066,
                                                  7067, 7069, 7068, 7070, 7064, 7062, 7063, 7061};
    static constexpr int kFirstSectionY = 39;
    static constexpr int kSectionGap = 2;
    static constexpr int kWheelStep = 20;
    static constexpr COLORREF kBufferFill = RGB(200, 200, 200);
    static constexpr Gdiplus::ARGB kTitleArgb = 0xFF505050;
    static constexpr Gdiplus::ARGB kDescriptionArgb = 0xFF969696;

    explicit CViewContents_BaseDlg(UINT templateId, CWnd* parent = nullptr);
    ~CViewContents_BaseDlg() override;

    void AddSection(int id, int height);
    bool GetSectionOffset(int id, SectionEntry& entry) const;
    void DrawPageTitle(CDC* dc, CString title, int left, int top, int right, int bottom);
    void DrawPageText(CDC* dc, Gdiplus::Image* icon, CString title, CString description, int left, int top,
                      int right, int bottom);
    // The paint path: the visible part of the page into `dc`.
    void CreateBackBuffer(CDC* dc);

    virtual void ScrollTo(int bar, int position);
    virtual void DrawSectionBackground(CDC* dc, int cx, int cy) = 0;
    virtual void OnActivate(bool shown) = 0;
    virtual void DrawSection(CDC* dc, SectionEntry section, int width) = 0;
    virtual void CreateSections();
    virtual void CreateSection(SectionEntry section) = 0;
    virtual void LayoutSection(SectionEntry section) = 0;
    virtual void RenderBackground(int cx, int cy) = 0;
    virtual void UpdateLayout() = 0;

    // 11 pixels for the compact-font languages, else 12.
    static int DescriptionFontSizeFor(LANGID language) noexcept;

    widgets::ImagePtr m_pSkin[kSkinCount];
    int m_nPageId = 0;
    int m_nVContentsSize = 0;
    int m_nHContentsSize = 0;
    int m_nMaxVPos = 0;
    int m_nMaxHPos = 0;
    int m_nVPos = 0;
    int m_nHPos = 0;
    int m_nDescriptionFontSize = 12;
    CEvoScrollBar* m_pVScrollBar = nullptr;
    CEvoScrollBar* m_pHScrollBar = nullptr;
    std::vector<SectionEntry> m_Sections;
    BOOL m_bDragging = FALSE;
    int m_nDragVPos = 0;
    int m_nDragHPos = 0;
    int m_nDragX = -1;
    int m_nDragY = -1;
    std::unique_ptr<CDC> m_pBackBuffer;
    BOOL m_bNarrowDescription = FALSE;

protected:
    BOOL OnInitDialog() override;
    // Enter and Escape never close a page.
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnScrollNotify(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void DragTo(CPoint point);
};
