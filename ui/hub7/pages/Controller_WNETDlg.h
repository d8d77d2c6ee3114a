// The wired network page's controller: reads the adapter's mode, the
// current IP settings and the profile list through commands into the page
// model, and applies DHCP or a profile on a worker thread behind the wait
// popup. A worker only pushes its command; its result comes back on the
// window thread, which waits out the apply's pause with a one-shot timer,
// reports the result and closes the wait popup a second later.
#pragma once

#include <ovel/wired/wired_profile_list.h>
#include <ovelbase/Controller.h>
#include <ovelbase/Timer.h>

#include <string>
#include <vector>

class View_WNETDlg;

class Controller_WNETDlg : public Controller, public Timer {
public:
    static constexpr DWORD kStaticPause = 3000;
    static constexpr DWORD kDhcpPause = 1000;
    static constexpr DWORD kClosePeriod = 1000;
    // A missing apply command counts as a failed apply, as the engine's
    // own failure answer.
    static constexpr int kMissingApply = -1;

    // Where an apply stands on the window thread.
    enum Phase { kIdle, kPausing, kClosing };

    explicit Controller_WNETDlg(View_WNETDlg* view);
    ~Controller_WNETDlg() override;

    using Controller::OnMsg;
    LRESULT OnMsg(HWND page, UINT code, WPARAM wParam, LPARAM lParam) override;
    void OnModelUpdate(Subject*) override;
    void OnTimer() override;

    // A worker's result, on the window thread.
    void OnApplyDone(bool dhcp, int result);
    Phase CurrentPhase() const noexcept { return m_Phase; }

private:
    int Key(const char* key) const;
    void Set(const char* key, int value);

    void Initialise();
    void Activate();
    void ReadMode();
    void LoadCurrentIPInfo();
    void RefreshControls(int marks);
    void RefreshProfileList(int marks);
    void PickSelectedProfile();
    int SelectedRow() const;
    void SwitchMode(WPARAM mode);
    void ApplySelectedProfile();
    bool StartApply(bool dhcp);
    void AddProfile();
    void EditProfile();
    void DeleteProfile();
    void ShowHelp();

    View_WNETDlg* m_pPage;
    Phase m_Phase = kIdle;
    int m_nPendingResult = 0;
    bool m_bReporting = false;
};
