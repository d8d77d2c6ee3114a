// What every control of the Windows 8 window's kit shares: the messages by
// which the controls report to their parent window.
#pragma once

#include <windows.h>

namespace kit8 {

// wParam is the sender's control id unless a message says otherwise.
constexpr UINT kSwitchChanged = 1124;         // posted; lParam 1 on, 0 off
constexpr UINT kButtonClicked = 1125;         // sent; lParam 0
constexpr UINT kButtonDoubleClicked = 1126;   // sent; lParam 0
constexpr UINT kVerticalBarChanged = 1126;    // posted; lParam level
constexpr UINT kHorizontalBarChanged = 1127;  // posted; lParam position
constexpr UINT kComboChanged = 1130;          // sent; lParam new selected row
constexpr UINT kListClicked = 1131;           // lParam row (-1: the drop list lost the focus)
constexpr UINT kListDoubleClicked = 1132;     // sent; lParam row
constexpr UINT kScrollDialogOk = 1132;        // sent by a scrolling page on Enter; 0, 0
constexpr UINT kScrollDialogCancel = 1133;    // sent by a scrolling page on Esc; 0, 0
// The scroll bar's new position: wParam position, lParam 1 vertical, 0
// horizontal. Its own number, apart from kComboChanged: one page hosts both.
constexpr UINT kScrollBarMoved = WM_APP + 1130;

}  // namespace kit8
