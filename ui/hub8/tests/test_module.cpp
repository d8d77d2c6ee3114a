// The module-wide state of the window module, for tests that link its
// windows and controllers without the module's exports.
#include "hub_module.h"

namespace {
SettingsHub2Dlg* g_dialog = nullptr;
}

Model& ApplicationModel() {
    static Model model;
    return model;
}

SettingsHub2Dlg* CurrentSettingsDlg() { return g_dialog; }

void EndMainWindow() { g_dialog = nullptr; }

void ForgetSettingsDlg(SettingsHub2Dlg* dialog) {
    if (g_dialog == dialog) g_dialog = nullptr;
}
