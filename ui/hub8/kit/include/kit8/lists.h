// The kit's owner-drawn table controls: the list of rows with typed
// columns, the closed combo box with its drop list, and the tooltip that
// shows a list cell's cut-off text.
#pragma once

#include <kit8/kit.h>
#include <kit8/resources.h>

#include <ovelmfc/ovelmfc.h>

#include <memory>
#include <string>
#include <vector>

namespace kit8 {

class CEvoComboBox;

// What a column's cells show.
enum EvoColumnType {
    kColumnText = 1,
    kColumnLight = 2,   // indicator light by the flag
    kColumnCheck = 3,   // check box by the flag; a check-all box in the header
    kColumnLock = 4,    // lock icon when the flag is set
    kColumnSignal = 5,  // signal strength in four steps by the number (0 to 100)
    kColumnImage = 6,   // the caller's image, centred
};

struct EvoColumn {
    int type = 0;
    std::wstring title;
    int width = 0;
    // Given at insertion and kept; neither control reads them.
    int sixth = 0;
    int fifth = 0;
    int allChecked = 0;
};

struct EvoCell {
    int value = 0;  // the column type when read back
    int flag = 0;
    int number = 0;
    // The caller's picture, which stays the caller's.
    const ImagePtr* image = nullptr;
    std::wstring text;
};

struct EvoRow {
    std::vector<EvoCell> cells;  // one per column at the time it was added
};

using EvoRows = std::vector<std::unique_ptr<EvoRow>>;

// Creates the kit's popup class (drop list and tooltip): its own class
// with a drop shadow, so the window layer's shared class keeps its style.
LPCWSTR DropShadowPopupClass();

// The small popup showing a cell's full text. Hides when it loses the focus.
class CEvoToolTip : public CWnd {
public:
    CEvoToolTip();
    void SetTipText(const std::wstring& text) { m_strTip = text; }
    // Creates it hidden, owned by `owner`.
    BOOL CreateHidden(CWnd* owner, const RECT& rect);

    std::wstring m_strTip;
    std::wstring m_strFontFace;
    int m_nFontSize = 13;
    BOOL m_bBold = FALSE;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()
};

// Rows of typed cells under an optional header, with its own scroll column,
// drag-to-scroll and a tooltip for cut-off texts. Reports kListClicked
// (id, row) for a tap on a row and kListDoubleClicked (id, row), sent to the
// owner combo box if any, else to the parent.
class CEvoListCtrl : public CWnd {
public:
    enum PartState { kPartNormal = 1, kPartPressed = 2, kPartHover = 3 };
    static constexpr UINT_PTR kTipTimer = 100, kUpTimer = 200, kDownTimer = 300;
    static constexpr UINT kTipDelay = 1000, kArrowPeriod = 150;
    static constexpr int kScrollWidth = 19;
    static constexpr int kMinThumb = 15;
    static constexpr int kWheelStep = 10;
    // A tap may pan the list this far and still count.
    static constexpr int kTapSlack = 3;

    CEvoListCtrl();
    ~CEvoListCtrl() override;

    void InsertColumn(int type, int width, const std::wstring& title, int fifth, int sixth);
    int InsertItem();
    int SetItemText(int row, const EvoCell& cell, int column);
    EvoCell GetItemText(int column, int row) const;
    void DeleteAllItems();

    CEvoComboBox* m_pOwnerCombo = nullptr;
    std::unique_ptr<CEvoToolTip> m_pToolTip;
    int m_nHeaderHeight = 0;
    int m_nRowHeight = 30;
    int m_bFrame = 1;
    int m_bNoParentCheck = 0;
    std::wstring m_strEmptyText;
    std::wstring m_strFontFace;
    int m_nFontSize = 13;
    int m_bBold = 0;
    std::vector<EvoColumn> m_columns;
    EvoRows m_rows;

    // Pictures of the "OldResource" folder.
    ImagePtr m_pTitleLine, m_pCheckAllNormal, m_pCheckAllSelect, m_pLedOn, m_pLedOff, m_pCheckNormal,
        m_pCheckCheck, m_pCheckPress, m_pCheckOver, m_pCheckCheckOver, m_pRowLineTop, m_pRowLineBottom, m_pLock,
        m_pWifi[4], m_pTableTop, m_pFrameBottomLeft, m_pFrameBottomRight, m_pFrameLine, m_pFrameLineBottom,
        m_pFrameUpLeft, m_pFrameUpRight, m_pTitleLeft, m_pTitleCentre, m_pTitleRight;
    // Scroll pictures per state (normal, pressed, hover): thumb top end,
    // middle, bottom end; grip; arrows.
    ImagePtr m_pThumbTop[3], m_pThumbMiddle[3], m_pThumbBottom[3], m_pGrip[3], m_pUpArrow[3], m_pDownArrow[3];

    int m_nScrollWidth = kScrollWidth;
    int m_nScrollOffset = 0;
    int m_nMaxScrollOffset = 0;
    int m_nSelectedRow = -1;
    int m_nPressedColumn = -1, m_nPressedRow = -1;
    int m_nHoverColumn = -1, m_nHoverRow = -1;
    RECT m_rcHeader = {}, m_rcTrack = {}, m_rcThumb = {}, m_rcUpArrow = {}, m_rcDownArrow = {};
    int m_bThumbDragging = 0, m_bUpPressed = 0, m_bDownPressed = 0, m_nThumbAnchorY = 0, m_bTopEdge = 0;
    int m_nThumbState = kPartNormal, m_nUpState = kPartNormal, m_nDownState = kPartNormal;
    int m_bDragScroll = 1;
    int m_bPanning = 0;
    int m_nLastPanY = -1;
    int m_nPanStartOffset = -1;

    // Scrolls the rows by `pixels`, inside 0 ... largest offset.
    void ScrollBy(int pixels);

protected:
    // Geometry of header, scroll column and thumb for the client size.
    void Layout();
    void UpdateThumb();
    void FitLastColumn();
    [[nodiscard]] bool ThumbShown() const { return m_rcThumb.bottom > m_rcThumb.top; }
    [[nodiscard]] int ContentHeight() const;
    [[nodiscard]] int ViewHeight() const;
    // The column at client x (-1 for none), the row at client y.
    [[nodiscard]] int ColumnAt(int x) const;
    [[nodiscard]] int RowAt(int y) const;
    [[nodiscard]] int ColumnLeft(int column) const;
    void PlaceThumbForOffset();
    // Whom taps report to: the owner combo box, else the parent.
    [[nodiscard]] HWND Listener() const;
    void ShowTip();
    void HideTip();
    void CreateTip(const RECT& rect);

    void PaintHeader(HDC target);
    void PaintBody(HDC target);
    void PaintScrollColumn(Gdiplus::Graphics& g, int top);
    void PaintFrame(Gdiplus::Graphics& g, int top, int width, int height);
    // The drop list paints the body only: no row lines, no frame.
    bool m_isDropList = false;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()
};

// The combo box's drop list: no frame, hover without the parent test; it
// posts kListClicked (id, -1) when it loses the focus.
class CEvoComboBoxListCtrl : public CEvoListCtrl {
public:
    CEvoComboBoxListCtrl();

protected:
    afx_msg void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()
};

// A closed combo box that draws its selected row and opens a drop list
// below (or above) itself. Sends kComboChanged (id, row) when a different
// row is chosen.
class CEvoComboBox : public CWnd {
public:
    enum State { kNormal = 1, kPressed = 2, kDisabled = 3, kHover = 4, kSelected = 5 };
    static constexpr int kMaxListHeight = 300;

    CEvoComboBox();
    ~CEvoComboBox() override;

    int AddItem();
    int SetItemText(const EvoCell& cell, int row);
    int SetCurSel(int index);
    [[nodiscard]] bool DropListOpen() const { return m_pDropList != nullptr; }
    void OpenDropList();
    void CloseDropList();

    int m_nState = kNormal;
    int m_nLastState = kNormal;
    int m_bMouseDown = 0;
    std::unique_ptr<CEvoComboBoxListCtrl> m_pDropList;
    std::wstring m_strPlaceholder;
    std::wstring m_strFontFace;
    int m_nFontSize = 14;
    int m_bBold = 0;
    // Left end, middle, right end for normal, pressed, hover, disabled.
    StreamPicture m_skin[4][3];
    int m_nSelectedRow = -1;
    std::vector<EvoColumn> m_columns;
    EvoRows m_rows;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnListClicked(WPARAM id, LPARAM row);
    LRESULT OnRetireDropLists(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // Closed drop lists, deleted once their own handlers have returned.
    std::vector<std::unique_ptr<CEvoComboBoxListCtrl>> m_retiredLists;
};

}  // namespace kit8
