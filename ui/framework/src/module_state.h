// State of the layer inside one module (every module links its own copy).
#pragma once

#include <ovelmfc/wnd.h>

#include <windows.h>

namespace ovelmfc::detail {

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The layer's child window class of this module.
LPCWSTR DefaultWindowClass();
// Subclasses the next window the calling thread creates (other than an IME
// window) for `wnd`, while the guard lives.
class CreationHook {
public:
    explicit CreationHook(CWnd* wnd);
    ~CreationHook();
    CreationHook(const CreationHook&) = delete;
    CreationHook& operator=(const CreationHook&) = delete;

private:
    CWnd* previous_;
};
// Removes the message hooks this module installed (the module is unloaded).
void RemoveMessageHooks();
// The message the worker-to-window hand-off is posted with.
UINT HandoffMessage();

}  // namespace ovelmfc::detail
