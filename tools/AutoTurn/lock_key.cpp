/*
 * Picks one key's press out of raw input by message and low bytes.
 */
#include "lock_key.h"

namespace autoturn {

namespace {

constexpr USHORT kLockKeyVKey = 0xFF;
constexpr USHORT kLockKeyMakeCode = 0x27;

}  // namespace

bool IsLockKeyDown(const RAWINPUT& input) {
    // The data union holds keyboard fields only for this type.
    if (input.header.dwType != RIM_TYPEKEYBOARD) return false;
    const RAWKEYBOARD& key = input.data.keyboard;
    const bool down = key.Message == WM_KEYDOWN || key.Message == WM_SYSKEYDOWN;
    return down && (key.VKey & 0xFF) == kLockKeyVKey && (key.MakeCode & 0xFF) == kLockKeyMakeCode;
}

}  // namespace autoturn
