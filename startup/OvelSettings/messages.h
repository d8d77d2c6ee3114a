// Window messages and titles the main program shares with other processes.
#pragma once

#include <windows.h>

namespace ovelsettings {

// To the hidden dialog: open the settings window (wParam: permission level).
// To the Windows 7 settings window: show the fast boot page's advanced
// options (wParam 1). To the Windows 8 one: a mode switch (1 library, 2 green).
inline constexpr UINT WM_SHOW_SETTINGS = 0x52C;
// To the Windows 8 settings window: silent mode changed (wParam 1).
inline constexpr UINT WM_SILENT_MODE_CHANGE = 0x473;

inline constexpr wchar_t kMainDialogTitle[] = L"OvelSettingsMainDlg";
inline constexpr wchar_t kSettingsHub7Title[] = L"_Korvane Settings Hub";
inline constexpr wchar_t kSettingsHub8Title[] = L"Settings";

}  // namespace ovelsettings
