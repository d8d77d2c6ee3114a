// The boot items popup: the start-up items the engine collects, in pages of
// list text joined and parsed here, with a tick per item and the delayed
// device execution check box. OK (after a confirmation) sends one check
// flag per record the engine listed, in its order, and applies them.
#pragma once

#include <ovelbase/Controller.h>
#include <ovelbase/View.h>
#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/ovelmfc.h>
#include <widgets/buttons.h>
#include <widgets/resources.h>
#include <widgets/wnd_shadow.h>

#include <memory>
#include <string>
#include <vector>

class CEvoListCtrl;
class CEvoTextButton;

// One record of the engine's boot item list text, in its field order.
struct BootItem {
    std::wstring ItemName;
    int Type = 0;
    std::wstring ItemValue;
    int LocalType = 0;
    int DelayTime = 0;
    int bChecked = 0;
    std::wstring ProcessName;
    int bExemptItem = 0;
    std::wstring workingFolder;
    // Index of the earlier record with the same name (ignoring case) and the
    // same value, or -1. A repeat is not listed and takes that record's tick.
    int nRepeatOf = -1;
};

// Every record of the list text ("|"-separated fields, each record ended by
// "?|"); text after the last "?|" is ignored.
std::vector<BootItem> ParseBootItems(const std::wstring& text);
// "%d|" per record, from the first to the last.
std::wstring BootItemCheckText(const std::vector<BootItem>& items);

class CPopupSpeedBootDlg : public CDialog, public View {
public:
    static constexpr UINT kTemplate = 7146;
    static constexpr int kWidth = 456;
    static constexpr int kHeight = 360;
    static constexpr UINT kOkButton = 200030;
    static constexpr UINT kCancelButton = 200031;
    static constexpr UINT kItemList = 110012;
    static constexpr UINT kDelayCheck = 7005;
    static constexpr UINT kRegionBitmap = 7161;
    // View code of a click on the delay check box (wParam its state).
    static constexpr UINT kDelayCheckChanged = 100006;

    CPopupSpeedBootDlg(CWnd* parent, Model* model);
    ~CPopupSpeedBootDlg() override;

    Controller* CreateController() override;
    void OnModelUpdate(Subject*) override {}

    // Builds the window's controls; positions relative to the client area.
    void BuildControls();
    void ShowDelayCheck(int flag);
    void EndWith(int result) { EndDialog(result); }

    CEvoListCtrl* ItemList() const noexcept { return m_pList.get(); }
    CCheckButton& DelayCheck() noexcept { return m_DelayCheck; }
    CEvoTextButton* OkButton() const noexcept { return m_pOk.get(); }
    CEvoTextButton* CancelButton() const noexcept { return m_pCancel.get(); }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    int Key(const char* key) const;

    std::unique_ptr<CEvoTextButton> m_pOk, m_pCancel;
    std::unique_ptr<CEvoListCtrl> m_pList;
    CCheckButton m_DelayCheck;
    widgets::ImagePtr m_pTitleLine, m_pBarLeft, m_pBarMiddle, m_pBarRight;
    widgets::BitmapPtr m_pBackground;
    CWndShadow m_Shadow;
};

class Controller_PopupSpeedBootDlg : public Controller {
public:
    explicit Controller_PopupSpeedBootDlg(CPopupSpeedBootDlg* view);

    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) override;

    const std::vector<BootItem>& Items() const noexcept { return m_Items; }
    // The record shown in each row of the list, by position.
    const std::vector<size_t>& RowRecords() const noexcept { return m_RowRecords; }

private:
    void Build(HWND hwnd);
    void LoadItems();
    void FillList();
    void Confirm();

    CPopupSpeedBootDlg* m_pPopup;
    std::vector<BootItem> m_Items;
    std::vector<size_t> m_RowRecords;
};
