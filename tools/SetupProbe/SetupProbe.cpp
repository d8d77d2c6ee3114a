// SetupProbe: answers through its exit code whether the notebook has a small
// solid-state cache disk beside its main disk (1) or not (0). No window.
#include <ovelmfc/app.h>

#include <commctrl.h>
#include <windows.h>

#include "disk.h"

class CSetupProbeApp : public CWinApp {
public:
    BOOL InitInstance() override {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        CWinApp::InitInstance();
        hasCacheDisk_ = setupprobe::ProbeResult() == 1;
        return FALSE;
    }

    int ExitInstance() override { return hasCacheDisk_ ? 1 : CWinApp::ExitInstance(); }

private:
    bool hasCacheDisk_ = false;
};

CSetupProbeApp theApp;
