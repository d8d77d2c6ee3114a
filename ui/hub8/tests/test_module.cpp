// The module-wide state of the window module, for tests that link its
// windows and controllers without the module's exports.
#include "test_module.h"

#include "SettingsHub2Dlg.h"
#include "hub_module.h"

namespace {
SettingsHub2Dlg* g_dialog = nullptr;
void (*g_gdiplusStop)() = nullptr;
}

Model& ApplicationModel() {
    static Model model;
    return model;
}

SettingsHub2Dlg* CurrentSettingsDlg() { return g_dialog; }

void SetTestSettingsDlg(SettingsHub2Dlg* dialog) { g_dialog = dialog; }

void SetTestGdiplusStop(void (*stop)()) { g_gdiplusStop = stop; }

// As the module: the window goes, the dialog is forgotten, then GDI+ would
// stop.
void EndMainWindow() {
    SettingsHub2Dlg* dialog = g_dialog;
    if (!dialog) return;
    g_dialog = nullptr;
    if (::IsWindow(dialog->GetSafeHwnd())) dialog->DestroyWindow();
    if (g_gdiplusStop) g_gdiplusStop();
}

void ForgetSettingsDlg(SettingsHub2Dlg* dialog) {
    if (g_dialog == dialog) g_dialog = nullptr;
}
