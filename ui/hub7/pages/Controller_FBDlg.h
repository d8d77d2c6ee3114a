// The fast boot page's controller: reads fast boot, fast-on and fast start
// into the page model, pushes the rows' commands, restores the defaults and
// runs the fast boot options popup, also when another program asks for it.
#pragma once

#include <ovelbase/Controller.h>

class View_FBDlg;

class Controller_FBDlg : public Controller {
public:
    explicit Controller_FBDlg(View_FBDlg* view);

    void OnModelUpdate(Subject* subject) override;
    using Controller::OnMsg;
    LRESULT OnMsg(HWND page, UINT code, WPARAM wParam, LPARAM lParam) override;

    // The posted outside request for the advanced options.
    void OnAdvancedRequest();
    bool OptionsPopupOpen() const noexcept { return m_bOptionsOpen; }

private:
    int Key(const char* key) const;
    void Set(const char* key, int value);
    void Build();
    void Refresh();
    void ReadFastBoot();
    void ReadFastOn();
    void ReadFastStart();
    void UpdateFastBootOption();
    void UpdatePowerButtonOption();
    void UpdateFastStartOption();
    void UpdatePowerButtonCaption();
    void SetFastOnMode(int mode);
    void Advanced();
    void Default();

    View_FBDlg* m_pPage;
    bool m_bOptionsOpen = false;
    bool m_bAdvancedPosted = false;
};
