// QVDMessageBox: a skinned suggestion popup picked by a command-line switch.
// OK starts the main program, which opens the settings window; for the
// battery-life-extender suggestion a box stops further suggestions.
#include "PopupMessageDlg.h"

#include <ovel/gdiplus_session.h>
#include <ovel/text.h>
#include <ovel/tools/language_text.h>

#include <commctrl.h>

#include <cwchar>
#include <iterator>
#include <string>

namespace {

// The mode is the index of the first entry equal to the switch.
constexpr const wchar_t* kSwitches[] = {L"", L"/BLE", L"/USB", L"/BOOT"};
constexpr const wchar_t* kMessageKeys[] = {nullptr, L"S_MSG_BLE", L"S_MSG_USB", L"S_MSG_SPEED"};

}  // namespace

class CQVDMessageBoxApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

    int m_nMode = CPopupMessageDlg::kNoMessage;

private:
    ovel::GdiplusSession gdiplus_{std::defer_lock};
};

CQVDMessageBoxApp theApp;

BOOL CQVDMessageBoxApp::InitInstance() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    CWinApp::InitInstance();

    // Leading white space goes; trailing white space stays and matches nothing.
    std::wstring line = m_lpCmdLine ? m_lpCmdLine : L"";
    line.erase(0, line.find_first_not_of(L" \t\r\n"));
    if (ovel::EqualsNoCase(line, L"/uninst")) return FALSE;
    for (int i = 0; i < static_cast<int>(std::size(kSwitches)); ++i) {
        if (ovel::EqualsNoCase(line, kSwitches[i])) {
            m_nMode = i;
            break;
        }
    }

    gdiplus_.Start();
    CWndShadow::Initialize(m_hInstance);

    {
        CPopupMessageDlg dialog;
        if (kMessageKeys[m_nMode])
            dialog.m_strMessage =
                static_cast<const wchar_t*>(ovel::tools::qvdmessagebox::LoadLanguageText(kMessageKeys[m_nMode]));
        dialog.m_nMode = m_nMode;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
    }
    return FALSE;
}

int CQVDMessageBoxApp::ExitInstance() {
    gdiplus_.Stop();
    CWndShadow::FreeLibraries();
    return CWinApp::ExitInstance();
}
