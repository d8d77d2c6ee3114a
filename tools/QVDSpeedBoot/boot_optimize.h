// CBootOptimize: the boot optimiser's one dialog, always hidden. Its
// OnInitDialog runs the chosen mode; in the log-on run its timers start the
// parked entries one by one while the processor is idle enough, all that are
// left after two minutes, and then learn which programs wrote their Run
// value back.
#pragma once

#include "startup_store.h"

#include <ovelmfc/dialog.h>

#include <pdh.h>

#include <memory>

namespace qvd {

// The whole machine's processor load through one PDH counter.
class ProcessorLoadSampler {
public:
    virtual ~ProcessorLoadSampler();
    virtual PDH_STATUS Open();
    virtual PDH_STATUS AddCounter();
    virtual PDH_STATUS Sample();
    // The load in whole percent; unchanged on failure.
    virtual PDH_STATUS ReadLoad(LONG& load);

protected:
    PDH_HQUERY query_ = nullptr;
    PDH_HCOUNTER counter_ = nullptr;
    PDH_STATUS status_ = ERROR_SUCCESS;
    DWORD error_ = 0;
};

class CBootOptimize : public CDialog {
public:
    enum { IDD = 133 };
    enum : UINT_PTR { kLaunchTimer = 1, kSettleTimer = 4, kDeadlineTimer = 5 };
    static constexpr UINT kLaunchPeriodMs = 500;
    static constexpr UINT kDeadlineMs = 120000;
    static constexpr UINT kSettleAfterLaunchMs = 15000;
    static constexpr UINT kSettleAfterDeadlineMs = 5000;
    static constexpr LONG kMaxIdleLoad = 30;

    explicit CBootOptimize(CWnd* parent = nullptr,
                           std::unique_ptr<ProcessorLoadSampler> sampler = std::make_unique<ProcessorLoadSampler>());
    ~CBootOptimize() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

    BOOL m_bUninstall = FALSE;
    BOOL m_bSimpleOptimize = FALSE;
    BOOL m_bNoNativeView = FALSE;
    BOOL m_bVisible = TRUE;

    StartupItemList m_storedItems;
    std::size_t m_nextStored = 0;
    StartupItemList m_runItems;
    StartupItemList m_candidateItems;
    LONG m_cpuLoad = 0;
    BOOL m_bRundllNormalView = FALSE;
    BOOL m_bEndAfterCheck = FALSE;

    void StartLogonRun();
    // Starts the entry at `index` of m_storedItems; one that cannot be
    // started is taken out of the list and forgotten. True when started.
    bool LaunchStoredItem(std::size_t index);
    // The DLL of a RUNDLL32 command was found; sets m_bRundllNormalView.
    bool LocateRundllTarget(const std::wstring& command);
    void LearnExemptItems();

protected:
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnWindowPosChanging(WINDOWPOS* position);

    // The run's timers and its end, on the window unless replaced.
    virtual void StartTimer(UINT_PTR id, UINT ms);
    virtual void StopTimer(UINT_PTR id);
    virtual void EndRun(int result);

    DECLARE_MESSAGE_MAP()

private:
    void OnLaunchTick();
    void OnDeadline();
    void OnSettled();

    std::unique_ptr<ProcessorLoadSampler> m_cpuSampler;
};

}  // namespace qvd
