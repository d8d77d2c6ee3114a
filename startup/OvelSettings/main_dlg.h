// The hidden dialog "OvelSettingsMainDlg": the application's main window,
// owner of the on-screen display and movie colour windows, and the window
// other processes ask to open the settings window.
#pragma once

#include <ovel/window_icons.h>

#include <windows.h>

namespace ovelsettings {

class OvelSettingsDlg {
public:
    // Creates the dialog from its template, hidden. Null on failure.
    static HWND Create(HINSTANCE instance);

    ~OvelSettingsDlg();

private:
    OvelSettingsDlg() = default;
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    BOOL OnInitDialog();
    bool OnSysCommand(WPARAM command);
    bool OnPaint();
    LRESULT OnShowSettings(WPARAM level);
    void OnQuitButton();

    HWND hwnd_ = nullptr;
    ovel::WindowIcons icons_;
};

}  // namespace ovelsettings
