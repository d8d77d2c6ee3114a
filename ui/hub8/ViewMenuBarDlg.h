// The category menu of the main frame: one button 60 pixels high per
// category, in creation order, the selected one marked.
#pragma once

#include <kit8/buttons.h>
#include <kit8/resources.h>
#include <ovelbase/Controller.h>
#include <ovelbase/View.h>
#include <ovelmfc/ovelmfc.h>

#include <vector>

class CViewMain_BaseDlg;

class CViewMenuBarDlg : public CDialog, public View {
public:
    static constexpr int kButtonHeight = 60;

    CViewMenuBarDlg(CViewMain_BaseDlg* frame, Model* windowModel);
    ~CViewMenuBarDlg() override;

    void OnModelUpdate(Subject*) override {}
    Controller* CreateController() override;

    // 1 and a new button for the ids 104-110, else 0.
    int AddMenuButton(int id);
    void SelectButton(int id);
    void ScrollTo(int offset);
    void LayoutButtons();

    int ContentHeight() const noexcept { return m_nContentHeight; }
    int SelectedId() const noexcept { return m_nSelectedId; }
    int ScrollOffset() const noexcept { return m_nScrollOffset; }
    kit8::CEvoMenuButton* Button(int id) const;
    size_t ButtonCount() const noexcept { return m_entries.size(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Entry {
        int id;
        kit8::CEvoMenuButton* button;
    };
    void Paint();

    CViewMain_BaseDlg* m_pFrame;
    std::vector<Entry> m_entries;
    int m_nContentHeight = 0;
    int m_nMaxScrollOffset = 0;
    int m_nScrollOffset = 0;
    int m_nSelectedId = 0;
    kit8::ImagePtr m_pDivider;
};

// The menu bar's controller: nothing to do with messages or the model.
class Controller_MenuBarDlg : public Controller {
public:
    using Controller::Controller;
};
