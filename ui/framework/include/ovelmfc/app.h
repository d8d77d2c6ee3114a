// The application object of a program or of a window-module DLL.
//
// A program defines one global CWinApp-derived object; the layer's wWinMain
// runs InitInstance, then the message loop (Run) when it returned TRUE, and
// ends with the code ExitInstance returns. In a DLL the layer's DllMain runs
// InitInstance when the DLL is loaded (a FALSE fails the load) and
// ExitInstance when it is freed (not at process exit).
// Programs link with -municode -mwindows.
#pragma once

#include <ovelmfc/cstring.h>
#include <ovelmfc/wnd.h>

#include <windows.h>

#include <string>

class CWinApp : public CCmdTarget {
public:
    // appName null: the file name of the module without extension.
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    // The exit code: by default the code the message loop ended with.
    virtual int ExitInstance();
    // The message loop of a program; returns ExitInstance().
    virtual int Run();

    // The module that owns the application (the program or the DLL).
    HINSTANCE m_hInstance = nullptr;
    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszExeName = nullptr;
    // INI file name (bare: in the Windows folder) or, with a registry key,
    // the key below it.
    LPCWSTR m_pszProfileName = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    // The main window: in a program, destroying it ends the message loop;
    // in a DLL it is only forgotten.
    CWnd* m_pMainWnd = nullptr;

    // Profile: HKCU\Software\<key>\<profile name>\<section> after
    // SetRegistryKey, else the INI file <module name>.INI.
    void SetRegistryKey(LPCWSTR key);
    UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue);
    CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr);
    BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value);
    BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);

    HICON LoadIcon(UINT id) const;

    // Set by the loop when WM_QUIT arrives.
    int m_nQuitCode = 0;

private:
    std::wstring app_name_, exe_name_, profile_name_, registry_key_;
};

class CWinAppEx : public CWinApp {
public:
    using CWinApp::CWinApp;
};

CWinApp* AfxGetApp() noexcept;
CWnd* AfxGetMainWnd() noexcept;
// The module the calling code is linked into.
HINSTANCE AfxGetInstanceHandle() noexcept;
// Where resources are loaded from: the same module unless changed.
HINSTANCE AfxGetResourceHandle() noexcept;
void AfxSetResourceHandle(HINSTANCE instance) noexcept;
// Registers (once) a plain window class of this module with these
// attributes and the default window procedure; returns its name.
LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);
// A message box owned by the active window of the application, titled with
// the application's name.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
