/*
 * Draws a soft shadow round a window with a second, layered window that the parent owns.
 * Initialize loads the system functions and must succeed before Create, which makes the shadow
 * window and puts ParentProc in front of the parent's window procedure. ParentProc finds the
 * shadow through a map shared by all parents, follows moving, sizing, painting and showing, and
 * passes the messages on. Update renders the picture through MakeShadow and gives it to
 * UpdateLayeredWindow. m_Status decides whether the shadow shows, and m_bUpdate puts a redraw off
 * until the parent's next paint.
 */
#include <ovelui/wnd_shadow.h>

#include <ovel/unique_handle.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

constexpr wchar_t kShadowClass[] = L"QorinShadowWnd";
#ifndef WM_DWMCOMPOSITIONCHANGED
constexpr UINT WM_DWMCOMPOSITIONCHANGED = 0x031E;
#endif

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
using DwmIsCompositionEnabledFn = HRESULT(WINAPI*)(BOOL*);

// A parent's entry: its shadow (null once the shadow object is gone) and the
// procedure its messages go on to.
struct ParentEntry {
    CWndShadow* shadow;
    WNDPROC previous;
};

// An entry stays from Create until the parent's WM_NCDESTROY and can outlast its shadow object, as
// ParentProc still needs the previous procedure.
std::map<HWND, ParentEntry>& ShadowMap() {
    static std::map<HWND, ParentEntry>* map = new std::map<HWND, ParentEntry>;  // windows may end at exit
    return *map;
}

// Freed by FreeLibraries only, never at exit.
ovel::UniqueModule& User32Module() {
    static ovel::UniqueModule* module = new ovel::UniqueModule;
    return *module;
}
ovel::UniqueModule& DwmApiModule() {
    static ovel::UniqueModule* module = new ovel::UniqueModule;
    return *module;
}

UpdateLayeredWindowFn s_UpdateLayeredWindow = nullptr;
DwmIsCompositionEnabledFn s_DwmIsCompositionEnabled = nullptr;
HINSTANCE s_hInstance = nullptr;

template <typename Fn>
Fn Function(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// Columns of one row, begin included and end not; begin >= end means an empty row, such as {W, 0}.
struct Span {
    int begin;
    int end;
};

// Per-pixel alpha in UpdateLayeredWindow expects colours already multiplied by alpha: a red of 100
// at alpha 128 is stored as 100 * 128 / 255 = 50.
std::uint32_t Premultiplied(unsigned alpha, COLORREF color) {
    return (alpha << 24) | ((GetRValue(color) * alpha / 255) << 16) | ((GetGValue(color) * alpha / 255) << 8) |
           (GetBValue(color) * alpha / 255);
}

}  // namespace

CWndShadow::CWndShadow() : m_hWnd(static_cast<HWND>(INVALID_HANDLE_VALUE)) {}

// Clears the pointer but keeps the entry: the parent still runs ParentProc, which then just
// forwards messages.
CWndShadow::~CWndShadow() {
    for (auto& [parent, entry] : ShadowMap())
        if (entry.shadow == this) entry.shadow = nullptr;
}

// Update calls s_UpdateLayeredWindow without a test, so this must wait until no shadow can be
// drawn again. The null pointers let Initialize run afresh.
void CWndShadow::FreeLibraries() {
    User32Module().reset();
    DwmApiModule().reset();
    s_UpdateLayeredWindow = nullptr;
    s_DwmIsCompositionEnabled = nullptr;
}

bool CWndShadow::Initialize(HINSTANCE instance) {
    if (s_UpdateLayeredWindow) return false;
    FreeLibraries();
    // System DLLs: System32 only, never the program's or the current folder or PATH.
    ovel::UniqueModule& user32 = User32Module();
    user32.reset(::LoadLibraryExW(L"USER32.DLL", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (user32) s_UpdateLayeredWindow = Function<UpdateLayeredWindowFn>(user32.get(), "UpdateLayeredWindow");
    // UpdateLayeredWindow is required, while the composition query below is optional and tested
    // for null where it is used.
    if (!s_UpdateLayeredWindow) return false;
    ovel::UniqueModule& dwmApi = DwmApiModule();
    dwmApi.reset(::LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (dwmApi) s_DwmIsCompositionEnabled = Function<DwmIsCompositionEnabledFn>(dwmApi.get(), "DwmIsCompositionEnabled");

    s_hInstance = instance;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &::DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kShadowClass;
    ::RegisterClassExW(&wc);
    return true;
}

CWndShadow* CWndShadow::FromParent(HWND parent) {
    auto it = ShadowMap().find(parent);
    return it == ShadowMap().end() ? nullptr : it->second.shadow;
}

void CWndShadow::Create(HWND parent) {
    if (!s_UpdateLayeredWindow) return;
    // The entry must exist before the procedure is replaced, or ParentProc would send the parent's
    // messages to DefWindowProcW.
    ShadowMap()[parent] = {this, nullptr};
    // WS_EX_TRANSPARENT with WS_EX_LAYERED lets the mouse through to what lies beneath. For a
    // popup the parent argument sets the owner, and an owned window stays above its owner, so
    // MakeShadow has to clear the part over the parent.
    m_hWnd = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClass, nullptr, WS_POPUPWINDOW,
                               CW_USEDEFAULT, 0, 0, 0, parent, nullptr, s_hInstance, nullptr);
    m_Status = kEnabled;
    Show(parent);
    m_OriginParentProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWndShadow::ParentProc)));
    ShadowMap()[parent].previous = m_OriginParentProc;
}

void CWndShadow::Show(HWND parent) { ShowFor(parent, false); }

void CWndShadow::ShowFor(HWND parent, bool parentShowing) {
    // Keeps the two lasting flags and works the visibility flags out anew. A maximized or
    // minimized parent gets kParentVisible but not kVisible.
    m_Status &= kEnabled | kDisabledByComposition;
    if ((m_Status & kEnabled) && !(m_Status & kDisabledByComposition)) {
        LONG_PTR style = ::GetWindowLongPtrW(parent, GWL_STYLE);
        if (parentShowing || (style & WS_VISIBLE)) {
            m_Status |= kParentVisible;
            if (!(style & (WS_MAXIMIZE | WS_MINIMIZE))) m_Status |= kVisible;
        }
    }
    if (m_Status & kVisible) {
        ::ShowWindow(m_hWnd, SW_SHOWNA);
        Update(parent);
    } else {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
}

void CWndShadow::Update(HWND parent) {
    RECT rc;
    ::GetWindowRect(parent, &rc);
    const int n = m_nSize;
    // The picture reaches n pixels past each side: a 200 x 100 parent with n = 10 gives 220 x 120.
    // A negative n makes it smaller than the parent and can leave nothing to draw.
    const int width = rc.right - rc.left + 2 * n;
    const int height = rc.bottom - rc.top + 2 * n;
    if (width <= 0 || height <= 0) return;

    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    bmi.bmiHeader.biSizeImage = static_cast<DWORD>(width) * height * 4;
    void* bits = nullptr;
    const ovel::UniqueBitmap bitmap(::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) return;
    // MakeShadow keeps the larger of old and new pixel values when it stamps, so it has to start
    // from fully transparent zeros.
    std::fill_n(static_cast<std::uint32_t*>(bits), static_cast<size_t>(width) * height, 0u);
    MakeShadow(static_cast<std::uint32_t*>(bits), parent, rc);

    const ovel::UniqueMemoryDc memory(::CreateCompatibleDC(nullptr));
    const ovel::SelectGuard selected(memory.get(), bitmap.get());
    POINT dest = {rc.left + m_nxOffset - n, rc.top + m_nyOffset - n};
    SIZE size = {width, height};
    ::MoveWindow(m_hWnd, dest.x, dest.y, width, height, FALSE);
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    s_UpdateLayeredWindow(m_hWnd, nullptr, &dest, &size, memory.get(), &source, 0, &blend, ULW_ALPHA);
}

// Works in four steps: read the parent's shape as a span per row, shrink it if the soft edge would
// not fit, stamp a round kernel along its outline, then fill the inside and cut out the parent. A
// holds the rows in picture columns, moved by n, and O in the parent's own.
void CWndShadow::MakeShadow(std::uint32_t* bits, HWND parent, const RECT& parentRect) const {
    const int W = parentRect.right - parentRect.left;
    const int H = parentRect.bottom - parentRect.top;
    const int n = m_nSize;
    const int s = m_nSharpness;
    const int d = m_nDarkness;
    const int dx = m_nxOffset;
    const int dy = m_nyOffset;
    const int Ws = W + 2 * n;
    const int Hs = H + 2 * n;
    if (W <= 0 || H <= 0 || Ws <= 0 || Hs <= 0) return;

    const ovel::UniqueRegion shape(::CreateRectRgn(0, 0, W, H));
    const HRGN region = shape.get();
    ::GetWindowRgn(parent, region);  // replaces the rectangle when the parent has a region

    const int N = std::max(H, Hs);
    std::vector<Span> A(N + 2, Span{0, 0});
    std::vector<Span> T(N + 2, Span{0, 0});
    std::vector<Span> O(H, Span{0, 0});
    // Empty rows at both ends let the shrinking look at j - 1 and j + 1 without range checks. T
    // needs them too, as the two arrays swap.
    A[0] = A[N + 1] = T[0] = T[N + 1] = Span{W, 0};
    int first = 1;
    if (n > 0) {
        for (int j = 1; j <= n; ++j) A[j] = A[Hs - n + j] = Span{W, 0};
        first = n + 1;
    }
    for (int i = 0; i < H; ++i) {
        Span& entry = A[first + i];
        int x = 0;
        while (x < W && !::PtInRegion(region, x, i)) ++x;
        if (x == W) {
            entry.begin = W;
            O[i].end = 0;
            continue;
        }
        entry.begin = x + n;
        O[i].begin = x;
        for (int xr = W - 1; xr >= entry.begin; --xr) {
            if (::PtInRegion(region, xr, i)) {
                entry.end = xr + 1 + n;
                O[i].end = xr + 1;
                break;
            }
        }
    }

    // Each pass takes one pixel off every side. With n = 5 and s = 8, three passes move the left
    // edge of a plain rectangle from column 5 to column 8, so a kernel of radius 8 just fits in
    // the picture.
    for (int pass = 0; pass < s - n; ++pass) {
        for (int j = 1; j <= N; ++j) {
            T[j].begin = 1 + std::max({A[j - 1].begin, A[j].begin, A[j + 1].begin});
            T[j].end = std::min({A[j - 1].end, A[j].end, A[j + 1].end}) - 1;
        }
        A.swap(T);
    }

    const int m = n < 0 ? -n : 0;
    auto span = [&](int line) -> const Span& { return A[line + m + 1]; };

    // K is the kernel's radius and C the radius of its core at full darkness. With n = 8, s = 3
    // and d = 200, C is 5 and K is 8: alpha is 200 at distance 5, 150 at 6 and 50 at 8. Dividing
    // by s + 1 leaves a last share of darkness at distance K and allows s = 0.
    const int K = std::max(n, s);
    const int C = n > s ? n - s : 0;
    const int side = 2 * K + 1;
    std::vector<std::uint32_t> kernel(static_cast<size_t>(side) * side, 0u);
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            double L = std::sqrt(static_cast<double>((r - K) * (r - K) + (c - K) * (c - K)));
            unsigned alpha = 0;
            if (L < C)
                alpha = static_cast<unsigned>(d);
            else if (L <= K)
                alpha = static_cast<unsigned>((1.0 - (L - C) / (s + 1)) * d);
            kernel[static_cast<size_t>(r) * side + c] = Premultiplied(alpha, m_Color);
        }
    }

    // Line i of the picture is memory row Hs - 1 - i of the bottom-up DIB.
    auto pixel = [&](int x, int line) -> std::uint32_t& { return bits[static_cast<size_t>(Hs - 1 - line) * Ws + x]; };
    auto stamp = [&](int cx, int cy) {
        for (int r = 0; r < side; ++r) {
            int line = cy - K + r;
            if (line < 0 || line >= Hs) continue;
            for (int c = 0; c < side; ++c) {
                int x = cx - K + c;
                if (x < 0 || x >= Ws) continue;
                std::uint32_t& p = pixel(x, line);
                // Alpha is the top byte and the colour bytes grow with it, so the plain maximum
                // keeps the darker pixel. Overlapping stamps do not add up.
                p = std::max(p, kernel[static_cast<size_t>(r) * side + c]);
            }
        }
    };

    for (int i = K; i < Hs - K; ++i) {
        const Span& sp = span(i);
        if (sp.begin >= sp.end) continue;
        const Span& P = span(i - 1);
        const Span& Q = span(i + 1);
        int x = sp.begin;
        // Stamps the outline only, as the inside is filled later. A row starting at 10 beside one
        // starting at 13 is stamped from 10 to 13, which leaves no gap on slopes; beside an empty
        // row the whole row is stamped.
        for (; x < std::min(std::max(P.begin, Q.begin) + 1, sp.end); ++x) stamp(x, i);
        for (x = std::max(x, std::min(P.end, Q.end) - 1); x < sp.end; ++x) stamp(x, i);
    }

    const std::uint32_t full = Premultiplied(static_cast<unsigned>(d), m_Color);
    auto fill = [&](int line, int from, int to, std::uint32_t value) {
        for (int x = std::max(from, 0); x < std::min(to, Ws); ++x) pixel(x, line) = value;
    };
    // The rows take in both the shape and the parent's place in the picture, as the blur may have
    // reached pixels there that have to be cleared.
    const int top = std::max(std::min(K, std::max(n - dy, 0)), 0);
    const int bottom = std::min(std::max(Hs - K, std::min(H + n - dy, H + 2 * n)), Hs);
    for (int i = top; i < bottom; ++i) {
        const Span& sp = span(i);
        const int p = i - n + dy;
        if (p < 0 || p >= H) {
            fill(i, sp.begin, sp.end, full);
            continue;
        }
        const int ob = O[p].begin + n - dx;
        const int oe = O[p].end + n - dx;
        fill(i, sp.begin, std::min(ob, sp.end), full);
        // Clears the soft edge stamped over the parent too, since this window lies above it and
        // would darken it.
        fill(i, std::max(ob, 0), std::min(oe, Ws), 0u);
        fill(i, std::max(oe, sp.begin), sp.end, full);
    }
}

void CWndShadow::OnParentSize(HWND parent, WPARAM type, LPARAM size) {
    if (!(m_Status & kEnabled) || (m_Status & kDisabledByComposition)) return;
    if (type == SIZE_MAXIMIZED || type == SIZE_MINIMIZED) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        m_Status &= ~kVisible;
    } else if (::GetWindowLongPtrW(parent, GWL_STYLE) & WS_VISIBLE) {
        m_Status |= kParentVisible;
        if (!(m_Status & kVisible)) {
            m_Status |= kVisible;
            // Drawn before it is shown, so the old picture does not flash up.
            Update(parent);
            ::ShowWindow(m_hWnd, SW_SHOWNA);
            m_bUpdate = true;
        } else if (LOWORD(size) > LOWORD(m_WndSize) || HIWORD(size) > HIWORD(m_WndSize)) {
            m_bUpdate = true;  // the parent's new region is in place at its next paint
        } else {
            Update(parent);
        }
    }
    m_WndSize = size;
}

void CWndShadow::RebuildIfVisible() {
    // For an owned popup GetParent returns the owner. While the shadow is hidden a new setting is
    // just stored, and the next Update draws with it.
    if (m_Status & kVisible) Update(::GetParent(m_hWnd));
}

void CWndShadow::SetSize(int size) {
    // Stored in 8 bits, so values outside -128 to 127 wrap: 200 becomes -56.
    m_nSize = static_cast<std::int8_t>(size);
    RebuildIfVisible();
}

void CWndShadow::SetSharpness(unsigned sharpness) {
    m_nSharpness = static_cast<std::uint8_t>(sharpness);
    RebuildIfVisible();
}

void CWndShadow::SetDarkness(unsigned darkness) {
    m_nDarkness = static_cast<std::uint8_t>(darkness);
    RebuildIfVisible();
}

void CWndShadow::SetPosition(int x, int y) {
    m_nxOffset = static_cast<std::int8_t>(x);
    m_nyOffset = static_cast<std::int8_t>(y);
    RebuildIfVisible();
}

void CWndShadow::SetColor(COLORREF color) {
    m_Color = color;
    RebuildIfVisible();
}

LRESULT CALLBACK CWndShadow::ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = ShadowMap().find(hwnd);
    if (it == ShadowMap().end()) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    // Copied: the parent's own procedure may free the shadow (and end the entry).
    const WNDPROC previous = it->second.previous;
    CWndShadow* shadow = it->second.shadow;
    if (shadow) {
        const bool active = (shadow->m_Status & kEnabled) && !(shadow->m_Status & kDisabledByComposition);
        switch (message) {
        case WM_DESTROY:
            ::DestroyWindow(shadow->m_hWnd);
            break;
        case WM_MOVE:
            // A move leaves the picture unchanged, so it is enough to place the window as Update
            // does.
            if (shadow->m_Status & kVisible) {
                RECT rc;
                ::GetWindowRect(hwnd, &rc);
                ::SetWindowPos(shadow->m_hWnd, nullptr, rc.left + shadow->m_nxOffset - shadow->m_nSize,
                               rc.top + shadow->m_nyOffset - shadow->m_nSize, 0, 0,
                               SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
            }
            break;
        case WM_SIZE:
            shadow->OnParentSize(hwnd, wParam, lParam);
            break;
        case WM_PAINT:
            if (shadow->m_bUpdate) {
                shadow->Update(hwnd);
                shadow->m_bUpdate = false;
            }
            break;
        case WM_SHOWWINDOW:
            if (active) {
                // The parent's procedure runs first and may delete the shadow, so it is looked up
                // again afterwards. Returning here keeps the message from being forwarded twice.
                LRESULT result = ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
                if (CWndShadow* still = FromParent(hwnd)) {
                    if (!wParam) {
                        ::ShowWindow(still->m_hWnd, SW_HIDE);
                        still->m_Status &= ~(kVisible | kParentVisible);
                    } else {
                        // WS_VISIBLE comes only after this message: the
                        // parent counts as visible already.
                        still->m_bUpdate = true;
                        still->ShowFor(hwnd, true);
                    }
                }
                return result;
            }
            break;
        case WM_EXITSIZEMOVE:
            if (shadow->m_Status & kVisible) shadow->Update(hwnd);
            break;
        case WM_DWMCOMPOSITIONCHANGED: {
            BOOL enabled = FALSE;
            if (s_DwmIsCompositionEnabled) s_DwmIsCompositionEnabled(&enabled);
            // While this flag is set the shadow stays hidden; the Show call below turns the change
            // into visibility.
            if (enabled)
                shadow->m_Status |= kDisabledByComposition;
            else
                shadow->m_Status &= ~kDisabledByComposition;
            shadow->Show(hwnd);
            break;
        }
        default:
            break;
        }
    }
    // WM_NCDESTROY is the window's last message, and its handle may be reused later. The copied
    // previous still serves the call below.
    if (message == WM_NCDESTROY) ShadowMap().erase(hwnd);
    return previous ? ::CallWindowProcW(previous, hwnd, message, wParam, lParam)
                    : ::DefWindowProcW(hwnd, message, wParam, lParam);
}
