// AutoTurn: turns the built-in display of a convertible to follow the way
// the machine is held, unless a rotation lock holds it. One copy runs per
// machine; "/s" starts without the saved holders, "/UNINSTALL" turns the
// display back and removes the lock files.
#include "AutoTurnDlg.h"

#include "autoturn_messages.h"
#include "lock_files.h"

#include <ovel/com_ptr.h>
#include <ovel/gdiplus_session.h>
#include <ovel/text.h>
#include <ovelmfc/app.h>

#include <commctrl.h>
#include <gdiplus.h>
#include <objbase.h>
#include <wtsapi32.h>

#include <cwchar>
#include <cwctype>
#include <string>

namespace {

constexpr wchar_t kProgramFile[] = L"AutoTurn.exe";

// Copies of this program anywhere on the machine, every session included
// (the name compared exactly).
int RunningCopies() {
    WTS_PROCESS_INFOW* processes = nullptr;
    DWORD count = 0;
    if (!::WTSEnumerateProcessesW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &processes, &count)) return 0;
    int copies = 0;
    for (DWORD i = 0; i < count; ++i)
        if (processes[i].pProcessName && std::wcscmp(processes[i].pProcessName, kProgramFile) == 0) ++copies;
    ::WTSFreeMemory(processes);
    return copies;
}

void RegisterDialogClass() {
    WNDCLASSEXW dialog = {};
    dialog.cbSize = sizeof dialog;
    if (!::GetClassInfoExW(nullptr, L"#32770", &dialog)) return;
    dialog.hInstance = AfxGetInstanceHandle();
    dialog.lpszClassName = autoturn::kDialogClass;
    ::RegisterClassExW(&dialog);
}

std::wstring WithoutLeadingBlanks(const wchar_t* text) {
    if (!text) return {};
    while (*text && std::iswspace(*text)) ++text;
    return text;
}

}  // namespace

class CAutoTurnApp : public CWinAppEx {
public:
    BOOL InitInstance() override {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        CWinAppEx::InitInstance();
        SetRegistryKey(L"Local AppWizard-Generated Applications");
        autoturn::SetDiagnosticMode(GetProfileInt(L"Settings", L"dmdg", 0) != 0);
        gdiplus_.Start();

        RegisterDialogClass();
        const std::wstring command = WithoutLeadingBlanks(m_lpCmdLine);
        const ovel::ComScope com;
        if (RunningCopies() > 1) return FALSE;

        CWnd owner;
        owner.CreateEx(0, AfxRegisterWndClass(0, ::LoadCursorW(nullptr, IDC_ARROW)), L"", WS_POPUP, 0, 0, 0, 0,
                       nullptr, nullptr);
        m_pMainWnd = &owner;
        {
            // Its COM objects go before COM does.
            CAutoTurnDlg dialog(&owner, ovel::EqualsNoCase(command, L"/s"));
            if (ovel::EqualsNoCase(command, L"/UNINSTALL")) {
                dialog.CreateGraphicsObject();
                dialog.RotateDisplay(0);
                ::DeleteFileW(autoturn::HwLockPath().c_str());
                ::DeleteFileW(autoturn::SwLockPath().c_str());
            } else {
                dialog.DoModal();
                dialog.EndSubscription();
            }
        }
        m_pMainWnd = nullptr;
        owner.DestroyWindow();
        return FALSE;
    }

    int ExitInstance() override {
        gdiplus_.Stop();
        return 0;
    }

private:
    ovel::GdiplusSession gdiplus_{std::defer_lock};
};

CAutoTurnApp theApp;
