#include "forward.h"

#include "messages.h"

#include <shlobj.h>

namespace ovelsettings {

namespace {

// Long enough for the first instance to open its settings window.
constexpr UINT kSendTimeoutMs = 15000;

void SendTo(HWND window, UINT message, WPARAM wparam) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, message, wparam, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
}

}  // namespace

Forwarding ForwardingFor(const std::wstring& command_line) {
    if (command_line == L"/s") return {false, nullptr, 0, 0};
    if (command_line == L"SilentModeChange") return {false, kSettingsHub8Title, WM_SILENT_MODE_CHANGE, 1};
    if (command_line == L"FB_Advanced") return {true, kSettingsHub7Title, WM_SHOW_SETTINGS, 1};
    if (command_line == L"LibraryMode") return {true, kSettingsHub8Title, WM_SHOW_SETTINGS, 1};
    if (command_line == L"GreenMode") return {true, kSettingsHub8Title, WM_SHOW_SETTINGS, 2};
    return {true, nullptr, 0, 0};
}

void ForwardToFirstInstance(HWND main_dialog, const std::wstring& command_line) {
    Forwarding f = ForwardingFor(command_line);
    if (f.to_main_dialog) SendTo(main_dialog, WM_SHOW_SETTINGS, ::IsUserAnAdmin() ? 1 : 0);
    if (f.window_title) {
        // Looked up after the first send: that send may have created it.
        if (HWND target = ::FindWindowW(nullptr, f.window_title)) SendTo(target, f.message, f.wparam);
    }
}

}  // namespace ovelsettings
