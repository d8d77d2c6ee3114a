/*
 * Switches the docking sound on or off through a detached worker, so that the pause and the dock
 * query don't block the window. A request stores the wanted state, opens a wait popup and starts
 * the worker, which returns a plain result to the window's thread. There the controller updates
 * the shown state, and the model keys are touched on that side alone.
 */
#include "pages/ContentsChild_GEN_DockSound.h"

#include "Popups.h"
#include "hub_utils.h"
#include "pages/page_resources.h"

#include <ovelapi/ovelapi.h>
#include <ovelmfc/handoff.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// Atomic because it can be set while requests are being started; each job takes its own copy, so a
// later change leaves running workers alone.
std::atomic<DWORD> g_workerDelayMs{Controller_ContentsChild_GEN_DockSound::kWorkerDelayMs};

struct DockSoundJob {
    HWND view;
    Controller_ContentsChild_GEN_DockSound* controller;
    int wanted;
    DWORD delayMs;
};

void DockSoundOnWorker(const DockSoundJob* job) {
    // The worker passes the controller pointer along without using it; it is dereferenced on the
    // window's thread.
    const auto result = Controller_ContentsChild_GEN_DockSound::RunRequest(job->wanted, job->delayMs);
    // Dropped when the window is gone; then the controller is gone too.
    ovelmfc::RunOnWindowThread(job->view, [controller = job->controller, result] {
        controller->TakeWorkerResult(result);
    });
}

}  // namespace

const FeaturePageLook CViewContentsChild_GEN_DockSound::kLook = {
    IDD_CHILD_GEN_DOCKSOUND, 9,     IDP_ICON_DOCKSOUND, 13, 125, 172, 244, 245, L"S_GEN_DOCKSOUND2",
    L"S_GEN_DOCKSOUND_DESC", true,  "DockSoundStatus",  "GEN_DOCKSOUND_UPDATE", "DOCKSOUND_INIT", true};

CViewContentsChild_GEN_DockSound::CViewContentsChild_GEN_DockSound(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    Initialize();
}

Controller* CViewContentsChild_GEN_DockSound::CreateController() {
    return new Controller_ContentsChild_GEN_DockSound(this);
}

Controller_ContentsChild_GEN_DockSound::Controller_ContentsChild_GEN_DockSound(View* view)
    : Controller_ContentsChild_Feature(view) {
    Set("GEN_DOCKSOUND_UPDATE", 0);
    Set("DockSoundStatus", 1);
    Set("DOCKSOUND_INIT", 0);
    Set("DockSoundTempStatus", 1);
}

void Controller_ContentsChild_GEN_DockSound::SetWorkerDelay(DWORD ms) { g_workerDelayMs = ms; }

LRESULT Controller_ContentsChild_GEN_DockSound::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // Opening the dialog just sets the init key; the state itself is read when the page is shown.
    if (message == WM_INITDIALOG)
        Set("DOCKSOUND_INIT", 1);
    else if (message == CViewContents_BaseDlg::kShown && wParam == 1)
        ReadState();
    else if (message == 1124 && wParam == 172)
        RequestState(static_cast<int>(lParam));
    else if (message == 1125 && wParam == 244)
        ShowHelp(244);
    else if (message == 1125 && wParam == 245)
        RequestState(1);
    return 0;
}

void Controller_ContentsChild_GEN_DockSound::ReadState() {
    Set("DockSoundStatus", ReadResult(L"CmdDockSound::GetStatus", 1));
    RefreshViewGated("GEN_DOCKSOUND_UPDATE");
}

void Controller_ContentsChild_GEN_DockSound::RequestState(int state) {
    Set("DockSoundTempStatus", state);
    StartWaitPopup(static_cast<int>(kWorkerDelayMs));
    auto* view = dynamic_cast<CWnd*>(GetView());
    const DockSoundJob job{view ? view->GetSafeHwnd() : nullptr, this, state, g_workerDelayMs.load()};
    // The job is captured by value, so the address passed on points into the worker's own copy and
    // outlives this method.
    ovelmfc::StartDetachedWorker([job] { DockSoundOnWorker(&job); });
}

Controller_ContentsChild_GEN_DockSound::WorkerResult Controller_ContentsChild_GEN_DockSound::RunRequest(
    int wanted, DWORD delayMs) {
    ::Sleep(delayMs);
    if (ReadResult(L"CmdDockSound::GetDockConnectedStatus", 1) == 1) {
        const bool pushed = Push(wanted == 1 ? L"CmdDockSound::OnEnable" : L"CmdDockSound::OnDisable");
        return {true, pushed, wanted};
    }
    // Stays 0 when the command doesn't exist, and the result below maps values other than 1 to
    // off.
    int reg = 0;
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdDockSound::GetRegDockStatus")) {
        OVELAPI_PushCommand(command);
        reg = OVELAPI_GetResultValue(command, 0);
        char line[64];
        std::snprintf(line, sizeof line, "CmdDockSound::GetRegDockStatus : %d", reg);
        ::OutputDebugStringA(line);
    }
    return {false, false, reg == 1 ? 1 : 0};
}

void Controller_ContentsChild_GEN_DockSound::TakeWorkerResult(const WorkerResult& result) {
    // A setter that is missing changed nothing: the stored state is shown
    // again.
    if (!result.docked || result.pushed) Set("DockSoundStatus", result.status);
    NotifyGated("GEN_DOCKSOUND_UPDATE");
    // Comes last so that the state is refreshed before the popup appears.
    if (!result.docked) ShowWarningPopup(LoadLanguageString(L"S_GEN_DOCKSOUND_WARNING"), 1);
}
