// Icons: the images a program file's icon resource holds, and the icons a
// window of another process shows, read inside that process.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace testsupport {

// Icons are compared by their pictures, written as "<width>x<height>:<hash
// of the pixels>": equal texts, equal pictures; empty for no icon.
struct WindowIconPictures {
    std::wstring windowBig, windowSmall;  // WM_GETICON ICON_BIG, ICON_SMALL
    std::wstring classBig, classSmall;    // the window class's icons
};
// Read inside the window's process by the probe library IconProbe.dll of
// the test program's folder, which a thread made there loads (Wine answers
// another process's WM_GETICON, and its class icons, with nothing); the
// window's own thread need not answer. Nothing when the probe did not run.
std::optional<WindowIconPictures> ReadWindowIcons(HWND window, DWORD timeout_ms = 30000);

// What differs between icon resource `id` of a program file and the icons
// read of its window: the resource must hold a 16- and a 32-pixel image, the
// window's big icon be the 32-pixel one and its small icon the 16-pixel one,
// and with `withClass` its class's icons the same. Empty when all agree.
std::string IconDifference(const std::optional<WindowIconPictures>& shown, const std::wstring& program, UINT id,
                           bool withClass = false);

}  // namespace testsupport
