// The column of page buttons at the left of the settings window: one menu
// entry per supported page in a fixed order, the page on show marked; a
// click becomes a page change on the root view's model.
#pragma once

#include <ovelbase/Controller.h>
#include <ovelbase/View.h>
#include <ovelmfc/ovelmfc.h>

#include <memory>
#include <vector>

class CEvoMenuButton;
class CEvoScrollBar;

// Whether the system is the Starter edition (the wallpaper entry has a
// caption of its own there); tests replace it.
using StarterEditionProbe = bool (*)();
extern StarterEditionProbe g_pfnIsStarterEdition;

// The menu model also holds "ROOT": the root view as a View pointer, whose
// own model gets "ACTIVE_VIEW" pulses on a page change.

class View_MenuBar : public CDialog, public View {
public:
    static constexpr UINT kTemplate = 7060;  // IDD_MENUBAR
    static constexpr int kButtonHeight = 60;
    static constexpr int kFirstButtonId = 1010;
    // View codes to the controller.
    static constexpr UINT kMenuClicked = 1010;
    static constexpr UINT kMenuScrolled = 1023;

    // One row of the button table: the menu model key that enables it.
    struct ButtonRow {
        const char* key;
        int id;
        const wchar_t* caption;
        UINT icon;
    };
    static const ButtonRow kButtons[10];
    static const ButtonRow* FindButton(int id);

    explicit View_MenuBar(Model* menuModel, CWnd* parent = nullptr);
    ~View_MenuBar() override;

    bool AddMenuButton(int id);
    void SelectButton(int id);
    void LayoutButtons();
    // Clamped to the range; the buttons move with the window's contents.
    void ScrollMenuTo(int position);

    Controller* CreateController() override;
    void OnModelUpdate(Subject*) override {}

    struct Entry {
        int id;
        std::unique_ptr<CEvoMenuButton> button;
    };
    int m_nTotalHeight = 0;
    int m_nMaxScrollPos = 0;
    int m_nScrollPos = 0;
    CEvoScrollBar* m_pVScrollBar = nullptr;
    std::vector<Entry> m_Buttons;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnButtonClicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnScrollNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class Controller_MenuBar : public Controller {
public:
    explicit Controller_MenuBar(View_MenuBar* view);
    LRESULT OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) override;
    using Controller::OnMsg;
    void OnModelUpdate(Subject* subject) override;
    // Adds the button of every key set to 1, in table order.
    void RebuildButtons();

private:
    View_MenuBar* m_pMenuView;
};
