// The display page's controller: reads display switching, brightness and
// colour through commands into the page model, lays down the page's
// sections, pushes the user's changes and follows brightness changes made
// outside the window.
#pragma once

#include <ovelbase/Controller.h>

class View_DPDlg;

class Controller_DPDlg : public Controller {
public:
    explicit Controller_DPDlg(View_DPDlg* view);

    using Controller::OnMsg;
    LRESULT OnMsg(HWND page, UINT code, WPARAM wParam, LPARAM lParam) override;
    void OnModelUpdate(Subject* subject) override;

private:
    int Key(const char* key) const;
    void Set(const char* key, int value);
    bool ColourOffered() const;
    void Initialise();
    void ReadGroups();
    void Refresh();
    void ShowBrightness();
    void ChangeDisplayMode(int mode);
    void ChooseColourMode(UINT buttonId);

    View_DPDlg* m_pPage;
};
