// RAII owners for Win32 handles. One family for the whole suite.
#pragma once

#include <windows.h>

#include <utility>

namespace ovel {

// Generic owner: Traits gives invalid() and close(h).
template <typename Traits>
class UniqueResource {
public:
    using pointer = typename Traits::pointer;

    // Starts at the trait's own empty value, so an owner that never received a handle closes
    // nothing when it is destroyed.
    UniqueResource() noexcept : h_(Traits::invalid()) {}
    // Takes over h without testing it, so the result of a failed call may be passed straight in
    // and then tested with valid().
    explicit UniqueResource(pointer h) noexcept : h_(h) {}
    ~UniqueResource() { reset(); }

    // A copy would leave two owners of one handle, and the second destructor would close it again.
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& o) noexcept : h_(o.release()) {}
    UniqueResource& operator=(UniqueResource&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }

    [[nodiscard]] pointer get() const noexcept { return h_; }
    // The trait decides, not a plain null test: a UniqueHandle holding the INVALID_HANDLE_VALUE of
    // a failed CreateFileW is false here, though get() still returns that value.
    [[nodiscard]] bool valid() const noexcept { return Traits::is_valid(h_); }
    explicit operator bool() const noexcept { return valid(); }

    // Leaves this owner empty; from here on the caller has to close the handle.
    pointer release() noexcept { return std::exchange(h_, Traits::invalid()); }
    // The new value is stored before the old one is closed. h must not be the handle already held,
    // since that one is closed here.
    void reset(pointer h = Traits::invalid()) noexcept {
        pointer old = std::exchange(h_, h);
        if (Traits::is_valid(old)) Traits::close(old);
    }
    // For out-parameters: frees the current value first.
    pointer* put() noexcept { reset(); return &h_; }

private:
    pointer h_;
};

// CreateFileW fails with INVALID_HANDLE_VALUE and CreateEventW with null, so both count as empty.
// The pseudo handle of GetCurrentProcess has the same value as INVALID_HANDLE_VALUE and is
// therefore never closed.
struct KernelHandleTraits {  // null and INVALID_HANDLE_VALUE both mean "none"
    using pointer = HANDLE;
    static pointer invalid() noexcept { return nullptr; }
    static bool is_valid(pointer h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { ::CloseHandle(h); }
};
using UniqueHandle = UniqueResource<KernelHandleTraits>;

struct ServiceHandleTraits {  // service manager and service handles
    using pointer = SC_HANDLE;
    static pointer invalid() noexcept { return nullptr; }
    static bool is_valid(pointer h) noexcept { return h != nullptr; }
    static void close(pointer h) noexcept { ::CloseServiceHandle(h); }
};
using UniqueServiceHandle = UniqueResource<ServiceHandleTraits>;

struct RegKeyTraits {
    using pointer = HKEY;
    static pointer invalid() noexcept { return nullptr; }
    static bool is_valid(pointer h) noexcept { return h != nullptr; }
    static void close(pointer h) noexcept { ::RegCloseKey(h); }
};
using UniqueRegKey = UniqueResource<RegKeyTraits>;

// Meant for modules from LoadLibrary. GetModuleHandleW adds no reference, so owning its result
// would give up a reference that someone else holds.
struct ModuleTraits {
    using pointer = HMODULE;
    static pointer invalid() noexcept { return nullptr; }
    static bool is_valid(pointer h) noexcept { return h != nullptr; }
    static void close(pointer h) noexcept { ::FreeLibrary(h); }
};
using UniqueModule = UniqueResource<ModuleTraits>;

// The pointer must be the base address MapViewOfFile returned; UnmapViewOfFile fails for an
// address inside the view.
struct MapViewTraits {
    using pointer = void*;
    static pointer invalid() noexcept { return nullptr; }
    static bool is_valid(pointer h) noexcept { return h != nullptr; }
    static void close(pointer h) noexcept { ::UnmapViewOfFile(h); }
};
using UniqueMapView = UniqueResource<MapViewTraits>;

struct FindFileTraits {
    using pointer = HANDLE;
    // FindFirstFileW reports failure with this value rather than null, and a search handle needs
    // FindClose, not CloseHandle.
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool is_valid(pointer h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void close(pointer h) noexcept { ::FindClose(h); }
};
using UniqueFindHandle = UniqueResource<FindFileTraits>;

// DeleteObject fails for a pen, brush, font or bitmap still selected into a DC, so a SelectGuard
// on the object must end before its owner does.
template <typename T>
struct GdiObjectTraits {
    using pointer = T;
    static pointer invalid() noexcept { return nullptr; }
    static bool is_valid(pointer h) noexcept { return h != nullptr; }
    static void close(pointer h) noexcept { ::DeleteObject(h); }
};
template <typename T>
using UniqueGdiObject = UniqueResource<GdiObjectTraits<T>>;
using UniqueBitmap = UniqueGdiObject<HBITMAP>;
using UniqueFont = UniqueGdiObject<HFONT>;
using UniqueBrush = UniqueGdiObject<HBRUSH>;
using UniquePen = UniqueGdiObject<HPEN>;
using UniqueRegion = UniqueGdiObject<HRGN>;

// For DCs made by CreateCompatibleDC or CreateDC; one from GetDC goes back through ReleaseDC, as
// WindowDc does.
struct MemoryDcTraits {
    using pointer = HDC;
    static pointer invalid() noexcept { return nullptr; }
    static bool is_valid(pointer h) noexcept { return h != nullptr; }
    static void close(pointer h) noexcept { ::DeleteDC(h); }
};
using UniqueMemoryDc = UniqueResource<MemoryDcTraits>;

// Memory from LocalAlloc, or handed out by a call that says to free it with LocalFree.
template <typename T>
struct LocalMemoryTraits {
    using pointer = T;
    static pointer invalid() noexcept { return nullptr; }
    static bool is_valid(pointer h) noexcept { return h != nullptr; }
    static void close(pointer h) noexcept { ::LocalFree(reinterpret_cast<HLOCAL>(h)); }
};
template <typename T = void*>
using UniqueLocal = UniqueResource<LocalMemoryTraits<T>>;

struct IconTraits {  // icons from LoadImage/CreateIcon*, not shared ones
    using pointer = HICON;
    static pointer invalid() noexcept { return nullptr; }
    static bool is_valid(pointer h) noexcept { return h != nullptr; }
    static void close(pointer h) noexcept { ::DestroyIcon(h); }
};
using UniqueIcon = UniqueResource<IconTraits>;

// DC obtained with GetDC/GetWindowDC: released against its window.
class WindowDc {
public:
    // A null hwnd gives the DC of the whole screen. With whole_window the DC also covers the title
    // bar and borders, not just the client area.
    explicit WindowDc(HWND hwnd, bool whole_window = false) noexcept
        : hwnd_(hwnd), dc_(whole_window ? ::GetWindowDC(hwnd) : ::GetDC(hwnd)) {}
    // ReleaseDC has to run on the thread that got the DC, so the object must be destroyed where it
    // was made.
    ~WindowDc() { if (dc_) ::ReleaseDC(hwnd_, dc_); }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    [[nodiscard]] HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }
private:
    HWND hwnd_;
    HDC dc_;
};

// Selects an object into a DC for the lifetime of the guard.
class SelectGuard {
public:
    // SelectObject returns the object it replaced, which is kept for the destructor. For a region
    // it returns a code instead, so obj must not be one.
    SelectGuard(HDC dc, HGDIOBJ obj) noexcept : dc_(dc), old_(::SelectObject(dc, obj)) {}
    // Puts the earlier object back, so the DC must outlive the guard. Nested guards on one DC have
    // to end in reverse order.
    ~SelectGuard() { if (old_) ::SelectObject(dc_, old_); }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;
private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace ovel
