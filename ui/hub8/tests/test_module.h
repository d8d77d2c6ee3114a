// The module-wide state as the tests set it.
#pragma once

class SettingsHub2Dlg;

// The dialog the module's functions treat as the settings window.
void SetTestSettingsDlg(SettingsHub2Dlg* dialog);
// Called where the module stops GDI+: once the window is gone at the close.
// None by default.
void SetTestGdiplusStop(void (*stop)());
