// What programs outside the suite send to AutoTurn's dialog (class
// "AutoTurn", title "_AutoTurn_"), and the event it posts to the OSD.
#pragma once

#include <windows.h>

namespace autoturn {

inline constexpr wchar_t kDialogClass[] = L"AutoTurn";
inline constexpr wchar_t kDialogTitle[] = L"_AutoTurn_";

// wParam of every lock message; others are ignored.
inline constexpr WPARAM kLockMessageGuard = 0x4154524Cu;
// lParam: the process id of the holder.
inline constexpr UINT WM_ROTATION_LOCK = 0x8220;
inline constexpr UINT WM_ROTATION_UNLOCK = 0x8221;
// lParam: the accelerometer report interval in ms.
inline constexpr UINT WM_SENSOR_REPORT_INTERVAL = 0x8222;

// Posted to "-Display Manager-" with lParam 1 (hardware lock on) or 0 (off).
inline constexpr UINT kSuiteEventMessage = 0x8B1;
inline constexpr WPARAM EVENT_ROTATION_LOCK = 0x94E1;

}  // namespace autoturn
