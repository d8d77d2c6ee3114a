// What a second start of the main program sends to the first one.
#pragma once

#include <windows.h>

#include <string>

namespace ovelsettings {

struct Forwarding {
    bool to_main_dialog;          // WM_SHOW_SETTINGS (wParam: administrator flag) to the hidden dialog
    const wchar_t* window_title;  // then this message to the window of this title; null: none
    UINT message;
    WPARAM wparam;
};

// The forwarding for a command line; "/s" forwards nothing.
Forwarding ForwardingFor(const std::wstring& command_line);

// Sends what ForwardingFor says. Every send waits at most a few seconds for
// a window that does not answer.
void ForwardToFirstInstance(HWND main_dialog, const std::wstring& command_line);

}  // namespace ovelsettings
