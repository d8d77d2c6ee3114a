// The kit's table: a header row, rows of typed cells, a vertical scroll
// bar drawn inside the control and a rounded frame. Reports kListClicked
// (id, row) when a press and release land on the same row and
// kListDoubleClicked (id, row) on a double click, both sent to the notify
// target or the parent.
#pragma once

#include <widgets/resources.h>
#include <widgets/text_buttons.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// A picture cell's image, owned by the caller: the image itself, or the
// caller's variable that holds it (the combo box's cells), so that the
// caller can swap the picture later.
class CellPicture {
public:
    CellPicture() = default;
    CellPicture(std::nullptr_t) {}
    CellPicture(Gdiplus::Image* image) : image_(image) {}
    CellPicture(Gdiplus::Image** holder) : holder_(holder) {}
    // The caller's picture, decoded when the cell is first drawn.
    CellPicture(const widgets::ImagePtr* picture) : picture_(picture) {}
    Gdiplus::Image* get() const { return picture_ ? picture_->get() : holder_ ? *holder_ : image_; }
    operator Gdiplus::Image*() const { return get(); }

private:
    Gdiplus::Image* image_ = nullptr;
    Gdiplus::Image** holder_ = nullptr;
    const widgets::ImagePtr* picture_ = nullptr;
};

class CEvoListCtrl : public CWnd {
public:
    enum ColumnType { kText = 1, kRadio = 2, kCheckBox = 3, kLock = 4, kSignal = 5, kPicture = 6 };
    enum PartState { kPartNormal = 1, kPartPressed = 2, kPartHover = 3 };
    static constexpr UINT_PTR kTipTimer = 100;
    static constexpr UINT kTipDelay = 1000;
    static constexpr UINT_PTR kUpTimer = 200;
    static constexpr UINT_PTR kDownTimer = 300;
    static constexpr UINT kArrowRepeat = 150;
    static constexpr float kMinThumb = 15.0f;
    static constexpr int kWheelStep = 10;
    // Scroll offset moved by less than this between press and release: a click.
    static constexpr int kClickSlack = 4;

    struct Column {
        int type = kText;
        std::wstring title;
        int width = 0;
        int headerCheck = 0;
    };
    struct Cell {
        int tip = 0;
        int check = 0;
        int level = 0;
        CellPicture picture;  // the caller's
        std::wstring text;
    };
    struct Item {
        std::vector<Cell> cells;
    };
    // (column, row); (-1, -1) for none.
    struct CellRef {
        int column = -1, row = -1;
        bool Valid() const { return column >= 0 && row >= 0; }
        bool operator==(const CellRef& o) const { return column == o.column && row == o.row; }
        bool operator!=(const CellRef& o) const { return !(*this == o); }
    };

    CEvoListCtrl();
    ~CEvoListCtrl() override;

    void InsertColumn(int type, int width, const std::wstring& title);
    int InsertItem();
    BOOL SetItem(int column, int row, const Cell& cell);
    Cell GetItem(int column, int row) const;
    void DeleteAllItems();
    BOOL SetColumnCheck(int column, int value);
    BOOL IsColumnAllChecked(int column) const;
    // Only into a list without columns and items.
    BOOL CopyFrom(const CEvoListCtrl& other);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }

    void UpdateScrollRange();
    void ScrollListBy(int delta);
    void SetScrollOffset(int offset);
    CellRef HitTestCell(CPoint point) const;
    int HitTestHeaderColumn(CPoint point) const;
    void ShowCellTip(bool show);
    int ThumbOffsetFor(int offset) const;
    // 0 when the track is no longer than the thumb.
    int ScrollOffsetFor(int thumbOffset) const;

    virtual void DrawHeader(HDC dc);
    virtual void DrawItems(HDC dc, BOOL rowLines);

    CWnd* m_pNotifyTarget = nullptr;
    CEvoToolTip m_toolTip;
    int m_nHeaderHeight = 0;
    int m_nRowHeight = 30;
    BOOL m_bFrame = TRUE;
    BOOL m_bDropDown = FALSE;
    std::wstring m_strEmptyText;
    std::wstring m_strFontName = L"Segoe UI";
    int m_nFontSize = 13;
    BOOL m_bBold = FALSE;
    std::vector<Column> m_columns;
    std::vector<std::unique_ptr<Item>> m_items;
    int m_nScrollBarWidth = 19;
    int m_nScrollOffset = 0;
    int m_nMaxScrollOffset = 0;
    int m_nSelectedRow = -1;
    CellRef m_pressed, m_hover;
    CRect m_rcHeader, m_rcTrack, m_rcThumb, m_rcUp, m_rcDown;
    BOOL m_bThumbDragging = FALSE;
    BOOL m_bUpPressed = FALSE;
    BOOL m_bDownPressed = FALSE;
    int m_nDragAnchor = 0;
    int m_nThumbState = kPartNormal, m_nUpState = kPartNormal, m_nDownState = kPartNormal;
    BOOL m_bRoundedTop = FALSE;
    BOOL m_bDragToScroll = TRUE;
    BOOL m_bDragActive = FALSE;
    int m_nLastDragY = -1;
    int m_nOffsetAtPress = -1;

protected:
    // Pictures, loaded at construction.
    widgets::ImagePtr m_pSeparator, m_pHeaderCheck, m_pHeaderAllChecked, m_pRadioOn, m_pRadioOff;
    widgets::ImagePtr m_pCheckOff, m_pCheckOn, m_pCheckPressed, m_pCheckHoverOff, m_pCheckHoverOn;
    widgets::ImagePtr m_pRowTop, m_pRowBottom, m_pLock, m_pSignal[4];
    widgets::ImagePtr m_pCornerBottomLeft, m_pCornerBottomRight, m_pCornerTopLeft, m_pCornerTopRight;
    widgets::ImagePtr m_pEdgeVertical, m_pEdgeHorizontal;
    widgets::ImagePtr m_pHeaderLeft, m_pHeaderMiddle, m_pHeaderRight;
    // [state - 1][start cap, middle, end cap]; one grip.
    widgets::ImagePtr m_pThumb[3][3], m_pGrip, m_pUp[3], m_pDown[3];

    bool BarShown() const { return !m_rcThumb.IsRectEmpty(); }
    int VisibleHeight() const;
    int TotalHeight() const { return m_nRowHeight * GetItemCount(); }
    int FreeTrack() const { return m_rcTrack.Height() - m_rcThumb.Height(); }
    // Client rectangle below the header, less the bar while it is shown.
    CRect ItemArea() const;
    void LayOut();
    void StretchLastColumn();
    void DrawScrollBar(Gdiplus::Graphics& g);
    void DrawFrame(Gdiplus::Graphics& g, int top, int width, int height);
    void MoveThumbTo(int thumbOffset);
    bool HoverTestPasses(CPoint point) const;
    void ResetPartStates();
    void Notify(UINT message, int row);
    void ReleaseOwnCapture();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()
};
