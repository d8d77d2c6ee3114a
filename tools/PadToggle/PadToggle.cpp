// PadToggle: switches the touchpad on or off, or reports its state, through
// the touchpad maker's library, and answers through its exit code: 1 on,
// 2 off, -1 when the touchpad cannot be handled this way. Its dialog never
// shows: it ends the process while it is being set up.
#include <ovelmfc/app.h>
#include <ovelmfc/dialog.h>

#include <ovel/hwcall_contract.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>
#include <ovel/window_icons.h>

#include <commctrl.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "resource.h"

namespace {

using ovel::hwcall::kTouchpadOff;
using ovel::hwcall::kTouchpadOn;
using ovel::hwcall::SetEtdConfigFn;

constexpr int kFailed = -1;

// Opens for reading without sharing: the file exists and nobody holds it.
bool OpensForReading(const std::wstring& path) {
    ovel::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

// The touchpad library, tried once per run.
class TouchpadLibrary {
public:
    // False when the library is unavailable.
    bool Load() {
        if (tried_) return set_ != nullptr;
        tried_ = true;
        std::wstring programFiles;
        ovel::UniqueRegKey key;
        // A ProgramFilesDir that cannot be read would leave the drive root's
        // "\Elantech": nothing is loaded then.
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                            KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.put()) != ERROR_SUCCESS ||
            !ovel::ReadRegistryString(key.get(), L"ProgramFilesDir", 127, programFiles) || programFiles.empty()) {
            ovel::Trace(L"ProgramFilesDir can not read");
            return false;
        }
        const std::wstring folder = programFiles + L"\\Elantech";
        const std::wstring tool = folder + L"\\TouchpadEnableDisable.exe";
        const std::wstring library = folder + L"\\ETDApi.dll";
        ovel::Trace(tool.c_str());
        ovel::Trace(library.c_str());
        if (!OpensForReading(tool) || !OpensForReading(library)) return false;
        HMODULE module = ::LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (module) {
            set_ = reinterpret_cast<SetEtdConfigFn>(reinterpret_cast<void*>(::GetProcAddress(module, "SetETDConfig")));
            (void)::GetProcAddress(module, "GetETDConfig");
        }
        ovel::Trace(module ? L"Load ETDApi.dll success" : L"Load ETDApi.dll error");
        return set_ != nullptr;
    }

    int Call(const wchar_t* command) const {
        const int answer = set_(CString(command));
        wchar_t line[48];
        std::swprintf(line, 48, L"SetETDConfigResult = 0x%.4X\n", static_cast<unsigned>(answer));
        ovel::Trace(line);
        return answer;
    }

private:
    bool tried_ = false;
    SetEtdConfigFn set_ = nullptr;
};

// The exit code for a command line, once the library is loaded and probed.
int Answer(const TouchpadLibrary& library, bool ready, const CString& commandLine) {
    if (commandLine.CompareNoCase(L"/on") == 0)
        return ready && library.Call(L"EnableTouchPad") == kTouchpadOn ? 1 : kFailed;
    if (commandLine.CompareNoCase(L"/off") == 0)
        return ready && library.Call(L"DisableTouchPad") == kTouchpadOff ? 2 : kFailed;
    if (commandLine.CompareNoCase(L"/get") == 0) {
        if (!ready) return kFailed;
        const int status = library.Call(L"StatusTouchPad");
        return status == kTouchpadOn ? 1 : status == kTouchpadOff ? 2 : kFailed;
    }
    return kFailed;
}

class CPadToggleDlg : public CDialog {
public:
    explicit CPadToggleDlg(const CString& commandLine)
        : CDialog(IDD_PADTOGGLE_DIALOG), commandLine_(commandLine) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ovel::SetWindowIcons(m_hWnd, ovel::LoadWindowIcons(AfxGetResourceHandle(), IDR_MAINFRAME));
        if (!library_.Load()) {
            ovel::Trace(L"ELAN INIT Fail");
            std::exit(kFailed);
        }
        const int probe = library_.Call(L"StatusTouchPad");
        const bool ready = probe == kTouchpadOn || probe == kTouchpadOff;
        if (!ready) ovel::Trace(L"ELAN INIT SUCCESS, GET FAILED");
        // The library stays loaded: the process ends here.
        std::exit(Answer(library_, ready, commandLine_));
    }

private:
    CString commandLine_;
    TouchpadLibrary library_;
};

}  // namespace

class CPadToggleApp : public CWinApp {
public:
    BOOL InitInstance() override {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        CWinApp::InitInstance();
        SetRegistryKey(L"Local AppWizard-Generated Applications");
        CPadToggleDlg dialog(m_lpCmdLine ? m_lpCmdLine : L"");
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

CPadToggleApp theApp;
