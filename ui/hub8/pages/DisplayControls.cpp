/*
 * Builds white-faced check and option boxes that differ only in their picture ids, then sets or
 * reads their checked state behind one shared test for a live window.
 */
#include "pages/DisplayControls.h"

namespace display_controls {

namespace {

constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);

std::unique_ptr<kit8::CEvoCheckButton> Make(CWnd* parent, UINT id, const RECT& rect) {
    auto button = std::make_unique<kit8::CEvoCheckButton>();
    button->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rect, parent, id);
    button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
        kWhite;
    button->m_bChecked = FALSE;
    return button;
}

}  // namespace

std::unique_ptr<kit8::CEvoCheckButton> MakeCheckBox(CWnd* parent, UINT id, const RECT& rect) {
    auto button = Make(parent, id, rect);
    button->SetImages(8376, 8372, 8379, 8375, 8378, 8374, 8377, 8373);
    return button;
}

std::unique_ptr<kit8::CEvoCheckButton> MakeOptionBox(CWnd* parent, UINT id, const RECT& rect) {
    auto button = Make(parent, id, rect);
    button->SetImages(8383, 8380, 8383, 8380, 8385, 8382, 8384, 8381);
    return button;
}

// The field is written directly, so the repaint has to be asked for here.
void SetChecked(kit8::CEvoCheckButton* button, bool checked) {
    if (!Exists(button)) return;
    button->m_bChecked = checked ? TRUE : FALSE;
    button->Invalidate(FALSE);
}

// A null or windowless box counts as unchecked.
bool IsChecked(const kit8::CEvoCheckButton* button) { return Exists(button) && button->m_bChecked; }

// GetSafeHwnd gives null before Create and after the window is destroyed, so both cases count as
// missing.
bool Exists(const CWnd* control) { return control && control->GetSafeHwnd(); }

}  // namespace display_controls
