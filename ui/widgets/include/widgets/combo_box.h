// The kit's drop-down selector: the selected row of a small table (text and
// picture columns) in a skinned frame with an arrow, and a top-most drop
// list below or above it. A click in the list that changes the selection
// sends kComboSelectionChanged (id, index) to the parent.
#pragma once

#include <widgets/kit.h>
#include <widgets/resources.h>

#include <ovelmfc/ovelmfc.h>

#include <memory>
#include <string>
#include <vector>

class CEvoComboBox;

// The combo's table, handed to its drop list unchanged.
struct ComboTable {
    enum ColumnType { kText = 1, kPicture = 6 };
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
        // The owner's variable that holds the picture, so that the owner can
        // swap it later; the owner keeps both.
        Gdiplus::Image** picture = nullptr;
        std::wstring text;
    };
    struct Item {
        std::vector<Cell> cells;
    };
};

// The open list of a combo: its rows without header, frame or row lines,
// the selected row banded, the row under the pointer highlighted. A press
// and release on one row sends kListClicked (id, row) to the notify target;
// losing the focus posts kListClicked (id, -1). The target may destroy the
// list while it handles the click.
class CEvoComboBoxListCtrl : public CWnd {
public:
    static constexpr COLORREF kFill = 0xF0F0F0;
    static constexpr COLORREF kSelectedUpper = 0xFFF5E8;
    static constexpr COLORREF kSelectedLower = 0xFFF3DB;
    static constexpr COLORREF kHoverFill = 0xFFF3DC;
    static constexpr Gdiplus::ARGB kInk = 0xFF3A3939;
    static constexpr int kWheelStep = 10;

    ~CEvoComboBoxListCtrl() override;

    // The rows into `dc`; the combo's list never draws row lines.
    virtual void DrawItems(HDC dc, BOOL rowLines);
    int RowAt(CPoint point) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }

    CEvoComboBox* m_pNotifyTarget = nullptr;
    BOOL m_bFrame = TRUE;
    BOOL m_bDropDown = FALSE;
    int m_nRowHeight = 30;
    std::wstring m_strFontName = L"Segoe UI";
    int m_nFontSize = 13;
    BOOL m_bBold = FALSE;
    std::vector<ComboTable::Column> m_columns;
    std::vector<std::unique_ptr<ComboTable::Item>> m_items;
    int m_nSelectedRow = -1;
    int m_nHoverRow = -1;
    int m_nPressedRow = -1;
    int m_nScrollOffset = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()
};

class CEvoComboBox : public CWnd {
public:
    enum State { kNoArrow = 0, kNormal = 1, kPressed = 2, kDisabled = 3, kHover = 4, kSelected = 5 };
    static constexpr int kMaxListHeight = 300;
    static constexpr Gdiplus::ARGB kInk = 0xFF5A5A5A;
    // Normal, pressed, hover, disabled.
    static constexpr UINT kArrowImages[4] = {7306, 7308, 7307, 7305};

    CEvoComboBox() = default;
    ~CEvoComboBox() override;

    // PNG ids of the frame's left cap, middle and right cap.
    void SetImages(UINT left, UINT middle, UINT right);
    void InsertColumn(int type, int width);
    // A row of empty cells, one per column; its index.
    int AddItem();
    BOOL SetItemText(int row, int column, const ComboTable::Cell& cell);
    // -1 (none) to the last row: stored and repainted, 0; otherwise -1.
    int SetCurSel(int index);
    int GetCurSel() const { return m_nSelected; }
    // The selected row's first text cell; empty when there is none.
    std::wstring GetSelectedText() const;
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }

    // The screen rectangle a list of `rows` opens at below or above a combo
    // at `combo` on a monitor whose rectangle is `monitor`.
    static CRect DropListRect(const CRect& combo, int rows, const CRect& monitor);

    int m_nState = kNormal;
    int m_nPrevState = kNormal;
    BOOL m_bPressed = FALSE;
    std::unique_ptr<CEvoComboBoxListCtrl> m_pDropList;
    std::wstring m_strPrompt;
    std::wstring m_strFontName = L"Segoe UI";
    int m_nFontSize = 14;
    BOOL m_bBold = FALSE;
    widgets::ImagePtr m_pLeft, m_pMiddle, m_pRight;
    widgets::ImagePtr m_pArrow[4];
    int m_nSelected = -1;
    std::vector<ComboTable::Column> m_columns;
    std::vector<std::unique_ptr<ComboTable::Item>> m_items;

protected:
    void OpenDropList();
    void CloseDropList();
    bool IgnoresMouse() const { return m_nState == kDisabled || m_nState == kSelected; }

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnListClicked(WPARAM, LPARAM row);
    DECLARE_MESSAGE_MAP()
};
