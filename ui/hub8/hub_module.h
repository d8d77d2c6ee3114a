// Module-wide state of the Windows 8 settings window, read by every window
// class of the module, and the one settings window it owns.
#pragma once

#include <ovelbase/Model.h>

#include <windows.h>

class SettingsHub2Dlg;

// RightToLeftLayout and UiFontFace, which the kit's controls read too, are
// kept by the kit (kit8/module_look.h).
// The display's DPI mode: 0 = 100 %, 1 = 125 %, 2 = 150 %.
extern int DisplayDpiMode;

Model& ApplicationModel();
// The settings window's dialog, null when there is none.
SettingsHub2Dlg* CurrentSettingsDlg();
// Destroys the settings window if it still exists, forgets the dialog and
// ends the window's GDI+ session; nothing when there is no dialog.
void EndMainWindow();
// The dialog object is going away.
void ForgetSettingsDlg(SettingsHub2Dlg* dialog);

// The extended styles every window of the module adds once
// RightToLeftLayout is 1.
void ApplyRightToLeftLayout(HWND hwnd);
