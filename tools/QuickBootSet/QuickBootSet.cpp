// QuickBootSet: the fast boot dialog, one per machine.
#include "fast_boot_dlg.h"

#include <ovel/gdiplus_session.h>
#include <ovel/library_loader.h>
#include <ovel/unique_handle.h>
#include <ovelmfc/app.h>

#include <commctrl.h>
#include <wtsapi32.h>

#include <cwchar>

namespace {

constexpr wchar_t kImageName[] = L"QuickBootSet.exe";

using WtsEnumerateProcessesFn = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, PWTS_PROCESS_INFOW*, DWORD*);
using WtsFreeMemoryFn = void(WINAPI*)(PVOID);

// Processes of every session whose image name is exactly this program's
// (case-sensitive).
DWORD CountInstances(HMODULE wts) {
    auto enumerate = reinterpret_cast<WtsEnumerateProcessesFn>(
        reinterpret_cast<void*>(::GetProcAddress(wts, "WTSEnumerateProcessesW")));
    auto release = reinterpret_cast<WtsFreeMemoryFn>(reinterpret_cast<void*>(::GetProcAddress(wts, "WTSFreeMemory")));
    // A missing export, like a failed enumeration below, gives 0, so the caller's test for more
    // than one lets this instance run as if it were alone.
    if (!enumerate || !release) return 0;
    PWTS_PROCESS_INFOW processes = nullptr;
    DWORD count = 0, instances = 0;
    if (!enumerate(WTS_CURRENT_SERVER_HANDLE, 0, 1, &processes, &count)) return 0;
    for (DWORD i = 0; i < count; ++i)
        if (processes[i].pProcessName && std::wcscmp(processes[i].pProcessName, kImageName) == 0) ++instances;
    // The list was allocated by the enumeration call and must go back through WTSFreeMemory, after
    // the last name has been compared.
    release(processes);
    return instances;
}

void ActivateFirst() {
    HWND first = ::FindWindowW(nullptr, qbs::kDialogTitle);
    if (!first) return;
    ::BringWindowToTop(first);
    ::SetForegroundWindow(first);
    ::SetFocus(first);
}

class CVynSilentModeApp : public CWinAppEx {
public:
    BOOL InitInstance() override {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        gdiplus_.Start();

        // An elevated program: the library from the program's folder or the
        // system's, never from the current folder or PATH.
        ovel::UniqueModule wts(ovel::LoadSuiteLibrary(L"Wtsapi32.dll"));
        if (!wts) return FALSE;
        // The running process is in the list too, so a lone instance counts 1 and 2 means another
        // is already there.
        if (CountInstances(wts.get()) > 1) {
            ActivateFirst();
            return FALSE;
        }
        // A local, so the dialog and the images it holds are destroyed before ExitInstance stops
        // GDI+.
        CVynSilentModeDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        // FALSE although the dialog ran: its work is over, and the application must not enter a
        // message loop.
        return FALSE;
    }

    int ExitInstance() override {
        gdiplus_.Stop();
        return 0;
    }

private:
    // theApp is a global, so the session is built unstarted and InitInstance starts it once the
    // program is running.
    ovel::GdiplusSession gdiplus_{std::defer_lock};
};

CVynSilentModeApp theApp;

}  // namespace
