// The rotation-lock key as raw keyboard input reports it.
#pragma once

#include <windows.h>

namespace autoturn {

// A key-down (WM_KEYDOWN or WM_SYSKEYDOWN; auto-repeats included) of the
// key with virtual-key low byte 0xFF and make-code low byte 0x27.
bool IsLockKeyDown(const RAWINPUT& input);

}  // namespace autoturn
