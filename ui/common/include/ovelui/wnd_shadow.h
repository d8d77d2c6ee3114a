// A soft drop shadow for a borderless, region-shaped popup: a layered,
// click-through window owned by the popup, drawn from the popup's window
// region, that follows the popup through a subclass of its window procedure.
#pragma once

#include <windows.h>

#include <cstdint>

class CWndShadow {
public:
    CWndShadow();
    // The shadow window goes with its parent; the parent's subclass stays and
    // passes messages on without this object.
    virtual ~CWndShadow();
    CWndShadow(const CWndShadow&) = delete;
    CWndShadow& operator=(const CWndShadow&) = delete;

    // Class-wide set-up, once per process; false when already done or when
    // layered windows are not available (then no shadow is ever created).
    static bool Initialize(HINSTANCE instance);
    // Frees the libraries Initialize loaded, when the program ends.
    static void FreeLibraries();

    void Create(HWND parent);
    void Show(HWND parent);
    void Update(HWND parent);
    void OnParentSize(HWND parent, WPARAM type, LPARAM size);

    // Each stores the value and, while the shadow is visible, rebuilds it.
    void SetSize(int size);
    void SetSharpness(unsigned sharpness);
    void SetDarkness(unsigned darkness);
    void SetPosition(int x, int y);
    void SetColor(COLORREF color);

    // The picture for `parent` (window rectangle `parentRect`) into `bits`:
    // a bottom-up 32-bit premultiplied picture of (W + 2 size) by (H + 2 size)
    // pixels, cleared to 0 by the caller.
    void MakeShadow(std::uint32_t* bits, HWND parent, const RECT& parentRect) const;

    enum Status : std::uint8_t {
        kEnabled = 1,
        kVisible = 2,
        kParentVisible = 4,
        kDisabledByComposition = 8,
    };

    HWND ShadowWindow() const noexcept { return m_hWnd; }
    std::uint8_t Status() const noexcept { return m_Status; }
    int Size() const noexcept { return m_nSize; }
    unsigned Sharpness() const noexcept { return m_nSharpness; }
    unsigned Darkness() const noexcept { return m_nDarkness; }
    int OffsetX() const noexcept { return m_nxOffset; }
    int OffsetY() const noexcept { return m_nyOffset; }
    COLORREF Color() const noexcept { return m_Color; }

    // The shadow of a parent window, null when it has none.
    static CWndShadow* FromParent(HWND parent);

private:
    static LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void ShowFor(HWND parent, bool parentShowing);
    void RebuildIfVisible();

    HWND m_hWnd;
    WNDPROC m_OriginParentProc = nullptr;
    std::uint8_t m_Status = 0;
    std::uint8_t m_nDarkness = 39;
    std::uint8_t m_nSharpness = 14;
    std::int8_t m_nSize = 0;
    std::int8_t m_nxOffset = 5;
    std::int8_t m_nyOffset = 5;
    LPARAM m_WndSize = 0;
    bool m_bUpdate = false;
    COLORREF m_Color = RGB(0, 0, 0);
};
