// Handing work from a worker thread to a window's thread, and starting
// such workers.
#pragma once

#include <windows.h>

#include <functional>

namespace ovelmfc {

// Queues `work` to run on the thread of `window`, a window with a CWnd of
// this layer, after the messages already queued for it. False when the
// window is gone: the work is then dropped without running. Work still
// queued when the window is destroyed is dropped too.
bool RunOnWindowThread(HWND window, std::function<void()> work);

// Runs `work` on a detached thread of its own that keeps the module linked
// with this layer (the program or DLL) loaded until the work has returned
// and is destroyed: a window may close and its DLL be unloaded first. False
// when no thread could be started: the work is then dropped without running.
bool StartDetachedWorker(std::function<void()> work);

}  // namespace ovelmfc
