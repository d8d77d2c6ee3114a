// The controllers of the two reduced wireless pages: the desktop page's
// hotspot (read once, switched on a worker, its wait popup closed a second
// after the switch) and the 3G-only page's modem switch.
#pragma once

#include <ovelbase/Controller.h>
#include <ovelbase/Timer.h>

class View_WLNETDTDlg;
class View_WLNETWWANOnlyDlg;

class Controller_WLNETDTDlg : public Controller, public Timer {
public:
    static constexpr DWORD kWaitCloseDelay = 1000;

    explicit Controller_WLNETDTDlg(View_WLNETDTDlg* view);
    ~Controller_WLNETDTDlg() override;

    using Controller::OnMsg;
    LRESULT OnMsg(HWND page, UINT code, WPARAM wParam, LPARAM lParam) override;
    void OnModelUpdate(Subject*) override {}
    void OnTimer() override;

private:
    int Key(const char* key) const;
    void Set(const char* key, int value);
    void Initialise();
    void SwitchHotspot(int state);
    void RefreshSwitch();
    void HotspotSettings();
    // Pushes the command on a worker; the wait popup's close timer then
    // starts on the window thread.
    void SwitchOnWorker(const wchar_t* command);

    View_WLNETDTDlg* m_pPage;
};

class Controller_WLNETWWANOnlyDlg : public Controller {
public:
    explicit Controller_WLNETWWANOnlyDlg(View_WLNETWWANOnlyDlg* view);

    using Controller::OnMsg;
    LRESULT OnMsg(HWND page, UINT code, WPARAM wParam, LPARAM lParam) override;
    void OnModelUpdate(Subject*) override {}

private:
    void Initialise();
    void ReadAndShowModem();

    View_WLNETWWANOnlyDlg* m_pPage;
};
