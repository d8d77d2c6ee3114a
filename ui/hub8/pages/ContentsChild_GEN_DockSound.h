// General category: the docking sound, one switch. A request is carried out
// by a worker after a pause (the dock may still be settling); the worker
// only pushes and hands its result to the window's thread.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_GEN_DockSound : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    CViewContentsChild_GEN_DockSound(CWnd* parent, Model* categoryModel);
    Controller* CreateController() override;

protected:
    // The switch keeps the requested state until the worker's result.
    bool ShowsStateAfterInput() const override { return false; }
};

class Controller_ContentsChild_GEN_DockSound : public Controller_ContentsChild_Feature {
public:
    static constexpr DWORD kWorkerDelayMs = 3000;
    explicit Controller_ContentsChild_GEN_DockSound(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The worker's pause before it asks for the dock, for every later
    // request.
    static void SetWorkerDelay(DWORD ms);

    // What a worker found, for the window's thread.
    struct WorkerResult {
        bool docked;
        bool pushed;  // the setter existed and was pushed
        int status;   // the state to show
    };
    // The worker's part: after the pause, the dock query and the setter (or,
    // with no dock, the state the registry keeps).
    static WorkerResult RunRequest(int wanted, DWORD delayMs);
    // On the window's thread: the state key and the gated refresh, then the
    // warning when there was no dock.
    void TakeWorkerResult(const WorkerResult& result);

private:
    void ReadState();
    void RequestState(int state);
};
