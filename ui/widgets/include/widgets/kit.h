// What every control of the kit shares: the messages by which controls
// report to their parent window, and the compact-font rule.
#pragma once

#include <windows.h>

namespace widgets {

// Private messages to the parent; wParam is the sender's control id unless
// a control says otherwise.
constexpr UINT kSlideSwitchChanged = 0x465;     // posted; lParam 1 on, 0 off
constexpr UINT kVerticalBarChanged = 0x466;     // posted; lParam step
constexpr UINT kHorizontalBarChanged = 0x467;   // posted; lParam level
constexpr UINT kButtonClicked = 0x468;          // sent; lParam 0
constexpr UINT kButtonDoubleClicked = 0x469;    // sent; lParam 0
constexpr UINT kComboSelectionChanged = 0x46A;  // sent; lParam new index
constexpr UINT kListClicked = 0x46B;            // sent; lParam row
constexpr UINT kListDoubleClicked = 0x46C;      // sent; lParam row
constexpr UINT kScrollBarMoved = 0x46D;         // sent; wParam position, lParam 1 vertical
constexpr UINT kCheckBoxChanged = 0x470;        // posted; lParam 1 checked, 0 not

// Greek, Russian, Bulgarian, German and Ukrainian texts run long: the kit
// draws them one font size smaller.
bool IsCompactFontLanguage(LANGID language) noexcept;
// The user's default UI language is one of them.
bool UserLanguageIsCompact() noexcept;

}  // namespace widgets
