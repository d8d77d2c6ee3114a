// Handing work from a worker thread to a window's thread.
#pragma once

#include <windows.h>

#include <functional>

namespace ovelmfc {

// Queues `work` to run on the thread of `window`, a window with a CWnd of
// this layer, after the messages already queued for it. False when the
// window is gone: the work is then dropped without running. Work still
// queued when the window is destroyed is dropped too.
bool RunOnWindowThread(HWND window, std::function<void()> work);

}  // namespace ovelmfc
