// Module-wide state of the Windows 7 settings window: the application
// model, the one settings window and the GDI+ session that lives with it.
#pragma once

#include <ovelbase/Model.h>

#include <windows.h>

class SettingsHubDlg;

Model& ApplicationModel();
// The settings window, null when there is none.
SettingsHubDlg* CurrentMainDialog();
// The plain window class of the kit's popup windows (registered with the
// first settings window).
LPCWSTR PopupWindowClassName();
// Creates the settings window or brings the existing one forward; 1 when a
// new one was made.
int CreateMainWindow();
// Destroys the settings window if there is one, forgets it and ends the
// GDI+ session. Not under the loader lock: GDI+ waits for its thread there.
void EndMainWindow();
// The settings window's object is going away (its PostNcDestroy).
void ForgetMainDialog(SettingsHubDlg* dialog);
