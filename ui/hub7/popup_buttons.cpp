// The popups' buttons: kit text buttons on 100-pixel bitmap faces.
#include "Popups.h"

#include "hub_utils.h"
#include "resource.h"

#include <widgets/text_buttons.h>

// Defined out of line because delete needs the complete button type from text_buttons.h; on a type
// that is only declared, the destructor would not run.
void TextButtonDeleter::operator()(CEvoTextButton* button) const noexcept { delete button; }

CEvoTextButton* CPopupWarningBase::AddButton(const wchar_t* textKey, UINT id, const RECT& rect, bool blue) {
    // Two slots exist, so a third call returns null before a button is made.
    if (m_nButtons >= 2) return nullptr;
    auto* button = new CEvoTextButton;
    // The slot owns the button from here on; the caller gets a borrowed pointer and must not
    // delete it.
    m_pButtons[m_nButtons++].reset(button);
    button->Create(nullptr, LoadLanguageString(textKey), WS_CHILD | WS_VISIBLE, rect, this, id);
    if (blue) {
        button->SetBitmapImages(IDB_POPUP_BTN_BLUE, IDB_POPUP_BTN_BLUE, IDB_POPUP_BTN_BLUE_HOVER,
                                IDB_POPUP_BTN_BLUE_DISABLED, 0);
        button->m_crTextNormal = RGB(0xFF, 0xFF, 0xFF);
        // COLORREF keeps red in the low byte: 0xB4DEC1 is red C1, green DE, blue B4.
        button->m_crTextHover = 0xB4DEC1;
        button->m_crTextPressed = RGB(0xFF, 0xFF, 0xFF);
        button->m_crTextDisabled = 0xE6E6E6;
        button->m_crTextSelected = RGB(0xFF, 0xFF, 0xFF);
    } else {
        button->SetBitmapImages(IDB_POPUP_BTN_GREY, IDB_POPUP_BTN_GREY, IDB_POPUP_BTN_GREY_HOVER,
                                IDB_POPUP_BTN_GREY_DISABLED, 0);
        button->m_crTextNormal = 0x646464;
        button->m_crTextHover = 0x414141;
        button->m_crTextPressed = 0x646464;
        button->m_crTextDisabled = 0xA8A8A8;
        button->m_crTextSelected = 0x646464;
    }
    button->SetFont(L"Segoe UI", 15, TRUE);
    button->m_nImageLayout = 1;
    button->m_nTextPlacement = CEvoTextButton::kInRectangle;
    // Relative to the button, so the box starts at 0, 0 although rect is in the popup's
    // coordinates.
    button->m_rcText = Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(rect.right - rect.left),
                                      static_cast<Gdiplus::REAL>(rect.bottom - rect.top));
    button->m_nAlignment = Gdiplus::StringAlignmentCenter;
    button->ShowWindow(SW_SHOW);
    return button;
}
