// The power page's controller: reads the power plan, eco mode and the
// display and sleep timeouts through commands into the page model, lays
// down the page's sections, pushes the user's choices, keeps the engine's
// eco collection at its fast pace while the page is shown and polls every
// 2000 ms for changes made outside the window.
#pragma once

#include <ovelbase/Controller.h>
#include <ovelbase/Timer.h>

class View_PMDlg;

class Controller_PMDlg : public Controller, public Timer {
public:
    static constexpr DWORD kPollPeriod = 2000;
    static constexpr int kWaitPeriod = 5000;
    static constexpr int kNeverRow = 15;

    explicit Controller_PMDlg(View_PMDlg* view);
    ~Controller_PMDlg() override;

    using Controller::OnMsg;
    LRESULT OnMsg(HWND page, UINT code, WPARAM wParam, LPARAM lParam) override;
    void OnModelUpdate(Subject*) override {}
    void OnTimer() override;

    // Seconds of a timeout row; 0 (never) for row 15 and any other index.
    static int SecondsOfRow(int row) noexcept;

private:
    int Key(const char* key) const;
    void Set(const char* key, int value);
    bool BatteryMachine() const;

    void Initialise();
    void Shown();
    void ReadPageState();
    void RefreshView();
    void ReadPowerPlan();
    void SelectPlan(UINT buttonId);
    void ReadEcoMode();
    void ReadEcoData();
    void RefreshEcoSwitch();
    void SetEcoMode(int state);
    void ApplyTimeout(UINT comboId, int row);
    void RestoreDefaults();
    bool TimeoutsChanged();
    void ReadPowerAndDisplay();
    void ChangeEcoModeTimer(int show);

    View_PMDlg* m_pPage;
};
