// The module-wide state of the window module, for tests that link its
// windows without the module's exports.
#pragma once

#include "SettingsHubDlg.h"

// Opens the settings window (the application's main window) placed at
// `rect`; null when it could not be created.
SettingsHubDlg* OpenTestMainWindow(const RECT& rect);
// Closes it if open, as the module does.
void CloseTestMainWindow();
// Delivers the messages waiting for this thread.
void PumpMessages();
