// The kit's drop-down selector: the selected row of a small table (text and
// picture columns) in a skinned frame with an arrow, and a top-most drop
// list below or above it. A click in the list that changes the selection
// sends kComboSelectionChanged (id, index) to the parent.
#pragma once

#include <widgets/kit.h>
#include <widgets/list_ctrl.h>
#include <widgets/resources.h>

#include <ovelmfc/ovelmfc.h>

#include <memory>
#include <string>
#include <vector>

// The combo keeps its table in the list's records so that it can hand them
// to its drop list unchanged; the older name stays for the combo's callers.
using ComboTable = CEvoListCtrl;

// The open list of a combo: the owner-drawn list without header, frame or
// row lines, as wide as the combo, one combo height per row, with the list's
// scroll bar, tooltip and click rule. A click on a row sends kListClicked
// (id, row) to the combo as the list's last step (the combo destroys the
// list while handling it); losing the focus posts kListClicked (id, -1).
class CEvoComboBoxListCtrl : public CEvoListCtrl {
public:
    ~CEvoComboBoxListCtrl() override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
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
    BOOL SetItemText(int row, int column, const CEvoListCtrl::Cell& cell);
    // -1 (none) to the last row: stored and repainted, 0; otherwise -1.
    int SetCurSel(int index);
    int GetCurSel() const { return m_nSelected; }
    // The selected row's first text cell; empty when there is none.
    std::wstring GetSelectedText() const;
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // 13 pixels for the compact-font languages, else 14.
    static int FontSizeFor(LANGID language) noexcept;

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
    std::vector<CEvoListCtrl::Column> m_columns;
    std::vector<std::unique_ptr<CEvoListCtrl::Item>> m_items;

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
