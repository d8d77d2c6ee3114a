// Controls the Display sub-pages share: the square check box, the round
// option box and a checked state set by the page.
#pragma once

#include <kit8/buttons.h>

#include <memory>

namespace display_controls {

// A check box (19 x 20 pictures) or an option box (17 x 17) on white, shown,
// unchecked.
std::unique_ptr<kit8::CEvoCheckButton> MakeCheckBox(CWnd* parent, UINT id, const RECT& rect);
std::unique_ptr<kit8::CEvoCheckButton> MakeOptionBox(CWnd* parent, UINT id, const RECT& rect);
// Checked or not, repainted; nothing for a control not made.
void SetChecked(kit8::CEvoCheckButton* button, bool checked);
bool IsChecked(const kit8::CEvoCheckButton* button);
bool Exists(const CWnd* control);

}  // namespace display_controls
