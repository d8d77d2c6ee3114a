// The game mode page's controller: offers the game mode section to every
// user and the option section to administrators, keeps the switch in step
// with the page model and switches game mode through the engine.
#pragma once

#include <ovelbase/Controller.h>

class View_MSDlg;

class Controller_MSDlg : public Controller {
public:
    // The switch's state before the user has moved it: shown as off.
    static constexpr int kUnknownState = 2;
    static constexpr int kSectionHeight = 141;
    static constexpr int kAdministrator = 2;

    explicit Controller_MSDlg(View_MSDlg* view);

    using Controller::OnMsg;
    LRESULT OnMsg(HWND page, UINT code, WPARAM wParam, LPARAM lParam) override;

private:
    int Key(const char* key) const;
    void Set(const char* key, int value);
    void Initialise();
    void ShowSwitch();

    View_MSDlg* m_pPage;
};
