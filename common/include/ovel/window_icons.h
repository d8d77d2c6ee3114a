// A window's big and small icons from one icon resource, each drawn from
// the resource's own image of its size.
#pragma once

#include <windows.h>

namespace ovel {

struct WindowIcons {
    HICON big = nullptr;     // the system's icon size
    HICON little = nullptr;  // the small-icon size (title bar, task switcher)
};

// Shared icons: they live as long as the module and are never freed. Null
// where the module has no such icon.
inline WindowIcons LoadWindowIcons(HINSTANCE instance, UINT id) noexcept {
    auto load = [&](int width, int height) {
        return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, ::GetSystemMetrics(width),
                                               ::GetSystemMetrics(height), LR_SHARED));
    };
    return {load(SM_CXICON, SM_CYICON), load(SM_CXSMICON, SM_CYSMICON)};
}

// The window's own icons, as a dialog sets them when it starts.
inline void SetWindowIcons(HWND window, const WindowIcons& icons) noexcept {
    ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.big));
    ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.little));
}

}  // namespace ovel
