// Answers the settings window's warning popup from inside its modal loop.
#pragma once

#include "Popups.h"
#include "SettingsHub2Dlg.h"
#include "hub_module.h"

#include <windows.h>

#include "display_test_support.h"

namespace display_test {

// Presses a button of the warning popup from inside its modal loop, on a
// thread timer; none when no popup came up.
class PopupAnswer {
public:
    explicit PopupAnswer(UINT button) : button_(button) {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 80, &PopupAnswer::Tick);
    }
    ~PopupAnswer() {
        ::KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    bool Answered() const noexcept { return answered_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        PopupAnswer* self = current_;
        SettingsHub2Dlg* dialog = CurrentSettingsDlg();
        if (!self || self->answered_ || !dialog) return;
        auto* popup = dynamic_cast<CPopup_ConfirmDlg*>(dialog->m_pActivePopup);
        if (!popup || !popup->GetSafeHwnd()) return;
        HWND button = ::GetDlgItem(popup->GetSafeHwnd(), static_cast<int>(self->button_));
        if (!button || !::IsWindowVisible(button)) return;
        self->answered_ = true;
        Click(button);
    }
    static inline PopupAnswer* current_ = nullptr;
    UINT button_;
    bool answered_ = false;
    UINT_PTR timer_ = 0;
};

}  // namespace display_test
