// The module-wide state as the tests set it.
#pragma once

class SettingsHub2Dlg;

// The dialog the module's functions treat as the settings window.
void SetTestSettingsDlg(SettingsHub2Dlg* dialog);
