// simshot: the run command's eyes and hands on the simulated notebook's
// screen (scripts/run-suite.sh).
//
//   simshot wait <title> <timeout-ms>  exit 0 once a top-level window has
//                                      this title (shown or hidden), 1 on
//                                      time-out
//   simshot shown <title> <timeout-ms> the same for a visible one
//   simshot taskbar <timeout-ms>       exit 0 once the desktop's taskbar is
//                                      visible, 1 on time-out
//   simshot desktop <file.png> [<title>]
//                                      the whole screen as it shows now; with
//                                      a title, once that visible window has
//                                      painted (saved anyway, exit 1, if it
//                                      has not)
//   simshot pages <folder> <title>     each menu entry of that settings window
//                                      clicked as a user would, and its page,
//                                      once painted, saved as
//                                      <folder>\<nn>-<entry>.png
//   simshot tour <title>               that settings window's every page,
//                                      category and sub-page shown as the
//                                      clicks of a user show them, and the
//                                      popups the tour knows opened from
//                                      them and closed again; each step
//                                      waits until the window has painted.
//                                      Prints what it showed; the window is
//                                      left open
//
// Exit code 2 on bad usage, 1 when the window or a page did not come.
#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPollMs = 20;
constexpr DWORD kPageTimeoutMs = 15000;
constexpr DWORD kSettleMs = 50;
constexpr DWORD kSettleTimeoutMs = 3000;

// The menu buttons of the two settings windows, by control id: Windows 7
// (fast boot, general ... game mode) and Windows 8 (the categories).
bool IsMenuButtonId(int id) { return (id >= 1011 && id <= 1024) || (id >= 104 && id <= 110); }
// The tabs of the Windows 8 category pages, one per sub-page.
bool IsTabId(int id) { return id >= 124 && id <= 149; }

// A popup the tour opens where the page on show has the first button: the
// buttons clicked in turn (the last opens it), and the buttons of the popup
// that open one more.
struct PopupRoute {
    std::vector<int> clicks;
    std::vector<int> nested;
};
// Windows 7: fast boot's options (offered with fast boot on) and their boot
// items, the hotspot's settings, a new wired profile and the warning of an
// edit without a profile chosen (both offered with fixed addresses).
// Windows 8: the same two of the wired sub-page, and the question before a
// text size is applied.
const PopupRoute kPopupRoutes[] = {
    {{210026, 210029}, {110020}}, {{130007}, {}}, {{7003, 140001}, {}}, {{7003, 140002}, {}},
    {{181, 182}, {}},             {{181, 183}, {}}, {{215, 218}, {}},
};
// What closes a popup: its cancel button, else its OK button.
const int kPopupClosers[] = {200031, 200036, 200029, 154, 200028, 200034, 153};
constexpr DWORD kPopupTimeoutMs = 10000;

template <typename Pred>
bool WaitFor(Pred pred, DWORD timeout_ms) {
    const DWORD start = ::GetTickCount();
    while (!pred()) {
        if (::GetTickCount() - start >= timeout_ms) return pred();
        ::Sleep(kPollMs);
    }
    return true;
}

HWND WindowTitled(const std::wstring& title, bool visible) {
    HWND found = nullptr;
    while ((found = ::FindWindowExW(nullptr, found, nullptr, title.c_str())) != nullptr)
        if (!visible || ::IsWindowVisible(found)) return found;
    return nullptr;
}

std::wstring TextOf(HWND hwnd) {
    wchar_t text[256] = {};
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(hwnd, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                          &copied);
    return text;
}

// ---- pixels and PNG files ----

struct Pixels {
    int width = 0, height = 0;
    std::vector<DWORD> argb;  // rows from the top
};

Pixels ReadScreen(const RECT& area) {
    Pixels result;
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return result;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory && bitmap && bits) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        if (::BitBlt(memory, 0, 0, w, h, screen, area.left, area.top, SRCCOPY)) {
            ::GdiFlush();
            const auto* quads = static_cast<const DWORD*>(bits);
            result = {w, h, std::vector<DWORD>(quads, quads + static_cast<size_t>(w) * h)};
            for (DWORD& p : result.argb) p |= 0xFF000000u;
        }
        ::SelectObject(memory, old);
    }
    if (bitmap) ::DeleteObject(bitmap);
    if (memory) ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return result;
}

// The screen once two reads a moment apart agree: a window's thread puts
// what it painted on the screen just after its paint.
Pixels ReadScreenSettled(const RECT& area) {
    Pixels last = ReadScreen(area);
    WaitFor(
        [&] {
            ::Sleep(kSettleMs);
            Pixels next = ReadScreen(area);
            const bool settled = next.argb == last.argb;
            last = std::move(next);
            return settled;
        },
        kSettleTimeoutMs);
    return last;
}

bool SavePng(Pixels& pixels, const std::wstring& path) {
    if (pixels.width <= 0) return false;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    bool ok;
    {
        Gdiplus::Bitmap bitmap(pixels.width, pixels.height, pixels.width * 4, PixelFormat32bppARGB,
                               reinterpret_cast<BYTE*>(pixels.argb.data()));
        static const CLSID kPngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        ok = bitmap.Save(path.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    return ok;
}

// ---- the settings window ----

BOOL CALLBACK NotePendingChild(HWND child, LPARAM found) {
    if (!::IsWindowVisible(child) || !::GetUpdateRect(child, nullptr, FALSE)) return TRUE;
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

bool PaintPending(HWND hwnd) {
    if (::GetUpdateRect(hwnd, nullptr, FALSE)) return true;
    bool pending = false;
    ::EnumChildWindows(hwnd, NotePendingChild, reinterpret_cast<LPARAM>(&pending));
    return pending;
}

bool Answers(HWND hwnd) {
    DWORD_PTR ignored = 0;
    return ::SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored) != 0;
}

// Nothing left to paint and the window's thread idle after its last paint.
bool WaitForPainted(HWND hwnd) {
    return WaitFor([&] { return !PaintPending(hwnd) && Answers(hwnd) && !PaintPending(hwnd) && Answers(hwnd); },
                   kPageTimeoutMs);
}

// The visible children of `parent` whose id `is_id` takes, in no order.
struct ShownChildrenSearch {
    bool (*is_id)(int);
    std::vector<HWND> found;
};

BOOL CALLBACK NoteChildOfId(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<ShownChildrenSearch*>(param);
    if (::IsWindowVisible(child) && search->is_id(::GetDlgCtrlID(child))) search->found.push_back(child);
    return TRUE;
}

std::vector<HWND> ShownChildrenOfId(HWND parent, bool (*is_id)(int)) {
    ShownChildrenSearch search{is_id, {}};
    if (parent) ::EnumChildWindows(parent, NoteChildOfId, reinterpret_cast<LPARAM>(&search));
    return std::move(search.found);
}

RECT RectOf(HWND hwnd);

// The menu's buttons, top to bottom.
std::vector<HWND> MenuButtons(HWND window) {
    std::vector<HWND> buttons = ShownChildrenOfId(window, IsMenuButtonId);
    std::sort(buttons.begin(), buttons.end(), [](HWND a, HWND b) { return RectOf(a).top < RectOf(b).top; });
    return buttons;
}

// The page on show: the visible dialog beside the menu, in the menu's parent.
HWND ShownPage(HWND menu) {
    HWND page = nullptr;
    for (HWND child = ::GetWindow(::GetParent(menu), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        ::GetClassNameW(child, name, std::size(name));
        if (child != menu && ::IsWindowVisible(child) && std::wstring(name) == L"#32770") page = child;
    }
    return page;
}

void ClickAt(POINT at) {
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT input[3] = {};
    for (INPUT& i : input) {
        i.type = INPUT_MOUSE;
        i.mi.dx = MulDiv(at.x, 65535, w - 1);
        i.mi.dy = MulDiv(at.y, 65535, h - 1);
        i.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    }
    input[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    input[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    ::SendInput(3, input, sizeof(INPUT));
}

RECT RectOf(HWND hwnd) {
    RECT rect = {};
    ::GetWindowRect(hwnd, &rect);
    return rect;
}

// The whole button shows in its menu (a long menu scrolls its buttons).
bool InView(HWND button) {
    const RECT b = RectOf(button), menu = RectOf(::GetParent(button));
    return b.top >= menu.top && b.bottom <= menu.bottom;
}

// The scroll bar right beside the menu, when it shows one.
HWND MenuScrollBar(HWND menu) {
    const RECT m = RectOf(menu);
    for (HWND child = ::GetWindow(::GetParent(menu), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const RECT r = RectOf(child);
        if (child != menu && ::IsWindowVisible(child) && r.left >= m.right - 2 && r.left <= m.right + 2 &&
            r.bottom - r.top > 3 * (r.right - r.left))
            return child;
    }
    return nullptr;
}

// Clicks the menu's scroll bar, a page at a time towards the button, until
// the button shows whole.
void ScrollIntoView(HWND button) {
    constexpr int kMaxPages = 10;
    constexpr int kBesideArrow = 30;  // into the track, clear of the arrow
    for (int page = 0; page < kMaxPages && !InView(button); ++page) {
        const HWND bar = MenuScrollBar(::GetParent(button));
        if (!bar) return;
        const RECT before = RectOf(button), r = RectOf(bar);
        const bool down = before.bottom > RectOf(::GetParent(button)).bottom;
        ClickAt({(r.left + r.right) / 2, down ? r.bottom - kBesideArrow : r.top + kBesideArrow});
        WaitFor([&] { return RectOf(button).top != before.top; }, kSettleTimeoutMs);
    }
}

std::wstring FileWord(const std::wstring& caption) {
    std::wstring word;
    for (wchar_t c : caption) word += std::iswalnum(c) ? c : L'-';
    return word.empty() ? std::wstring(L"page") : word;
}

// Clicks one entry and saves its page; the first entry's page is on show
// when the window opens.
bool ShootPage(HWND window, HWND button, bool first, const std::wstring& path) {
    const HWND menu = ::GetParent(button);
    const HWND before = ShownPage(menu);
    ::SetForegroundWindow(window);
    ScrollIntoView(button);
    RECT rect;
    ::GetWindowRect(button, &rect);
    ClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    if (!WaitFor([&] { return ShownPage(menu) != nullptr && (first || ShownPage(menu) != before); }, kPageTimeoutMs) ||
        !WaitForPainted(window)) {
        fwprintf(stderr, L"simshot: the page of \"%ls\" did not show\n", TextOf(button).c_str());
        return false;
    }
    ::GetWindowRect(window, &rect);
    Pixels pixels = ReadScreenSettled(rect);
    return SavePng(pixels, path);
}

int Pages(const std::wstring& folder, const std::wstring& title) {
    const HWND window = WindowTitled(title, true);
    if (!window) return 1;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::vector<HWND> buttons = MenuButtons(window);
    int failed = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        wchar_t number[8];
        swprintf(number, std::size(number), L"%02u", static_cast<unsigned>(i + 1));
        const std::wstring path = folder + L"\\" + number + L"-" + FileWord(TextOf(buttons[i])) + L".png";
        if (ShootPage(window, buttons[i], i == 0, path)) wprintf(L"%ls\n", path.c_str());
        else ++failed;
    }
    return buttons.empty() || failed ? 1 : 0;
}

// ---- a tour of the settings window ----

struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK NoteShownChild(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<ChildSearch*>(param);
    if (::GetDlgCtrlID(child) != search->id || !::IsWindowVisible(child)) return TRUE;
    search->found = child;
    return FALSE;
}

// The visible control of that id in the window, or null.
HWND ShownChild(HWND window, int id) {
    ChildSearch search{id, nullptr};
    ::EnumChildWindows(window, NoteShownChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The tabs of the page on show, left to right.
std::vector<HWND> Tabs(HWND page) {
    std::vector<HWND> tabs = ShownChildrenOfId(page, IsTabId);
    std::sort(tabs.begin(), tabs.end(), [](HWND a, HWND b) { return RectOf(a).left < RectOf(b).left; });
    return tabs;
}

bool IsDialog(HWND hwnd) {
    wchar_t name[16] = {};
    ::GetClassNameW(hwnd, name, std::size(name));
    return std::wstring(name) == L"#32770";
}

// The nearest dialog around the control: the page or sub-page it scrolls in.
HWND DialogOf(HWND control) {
    HWND parent = ::GetParent(control);
    while (parent && !IsDialog(parent)) parent = ::GetParent(parent);
    return parent;
}

// The control shows whole inside each window around it.
bool WhollyShown(HWND control) {
    const RECT r = RectOf(control);
    for (HWND w = ::GetParent(control); w; w = ::GetParent(w)) {
        RECT client = {};
        ::GetClientRect(w, &client);
        ::MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&client), 2);
        if (r.top < client.top || r.bottom > client.bottom || r.left < client.left || r.right > client.right)
            return false;
        if (!(::GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD)) break;
    }
    return true;
}

// Scrolls the page the control is in, a wheel step at a time, until the
// control shows whole.
void WheelIntoView(HWND control) {
    constexpr int kMaxSteps = 40;
    const HWND page = DialogOf(control);
    for (int step = 0; page && step < kMaxSteps && !WhollyShown(control); ++step) {
        const RECT before = RectOf(control), view = RectOf(page);
        const int delta = before.bottom > view.bottom ? -WHEEL_DELTA : WHEEL_DELTA;
        ::SendMessageTimeoutW(page, WM_MOUSEWHEEL, MAKEWPARAM(0, delta),
                              MAKELPARAM((view.left + view.right) / 2, (view.top + view.bottom) / 2), SMTO_ABORTIFHUNG,
                              2000, nullptr);
        if (!WaitFor([&] { return RectOf(control).top != before.top; }, kSettleTimeoutMs)) return;
    }
}

// Clicks the control in the middle, once it shows whole.
bool ClickControl(HWND control) {
    WheelIntoView(control);
    if (!WhollyShown(control) || !::IsWindowEnabled(control)) {
        const RECT r = RectOf(control);
        fwprintf(stderr, L"simshot: button %d at %ld,%ld-%ld,%ld cannot be clicked (%ls)\n", ::GetDlgCtrlID(control),
                 r.left, r.top, r.right, r.bottom, ::IsWindowEnabled(control) ? L"not in view" : L"disabled");
        return false;
    }
    const RECT r = RectOf(control);
    ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return true;
}

// Clicks the control of the window `front` until `done()` holds: a click
// that lands before the window takes input (one just shown or just left by
// a popup) is clicked again, at most three times.
template <typename Pred>
bool ClickUntil(HWND front, HWND control, Pred done, DWORD timeout_ms) {
    for (int click = 0; click < 3; ++click) {
        ::SetForegroundWindow(front);
        if (!ClickControl(control)) return false;
        if (WaitFor(done, timeout_ms / 3)) return true;
    }
    return false;
}

// A popup has a button that closes it; the shade a Windows 8 popup lays
// over the window has none.
bool HasCloser(HWND popup) {
    for (int id : kPopupClosers)
        if (ShownChild(popup, id)) return true;
    return false;
}

struct PopupSearch {
    DWORD thread;
    HWND except;
    HWND found;
};

BOOL CALLBACK NotePopup(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<PopupSearch*>(param);
    if (hwnd == search->except || !::IsWindowVisible(hwnd) || !IsDialog(hwnd) ||
        ::GetWindowThreadProcessId(hwnd, nullptr) != search->thread || !::GetWindow(hwnd, GW_OWNER) ||
        !HasCloser(hwnd))
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

// A visible popup of the window's thread other than `except`, or null.
HWND ShownPopup(HWND window, HWND except) {
    PopupSearch search{::GetWindowThreadProcessId(window, nullptr), except, nullptr};
    ::EnumWindows(NotePopup, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Clicks the button, waits for the popup it opens (other than `open`, the
// one it is in) and its paint; null when none came.
HWND OpenPopup(HWND window, HWND button, HWND open) {
    HWND popup = nullptr;
    if (!ClickUntil(open ? open : window, button, [&] { return (popup = ShownPopup(window, open)) != nullptr; },
                    kPopupTimeoutMs))
        return nullptr;
    WaitForPainted(popup);
    return popup;
}

bool ClosePopup(HWND popup) {
    for (int id : kPopupClosers) {
        if (const HWND button = ShownChild(popup, id))
            return ClickUntil(popup, button, [&] { return !::IsWindow(popup) || !::IsWindowVisible(popup); },
                              kPopupTimeoutMs);
    }
    return false;
}

// The popups of the routes whose buttons the page on show has; the count
// of those that did not open, or -1 when one did not close.
int OpenRoutePopups(HWND window, const std::wstring& where) {
    int failed = 0;
    for (const PopupRoute& route : kPopupRoutes) {
        if (!ShownChild(window, route.clicks.front())) continue;
        HWND popup = nullptr;
        for (size_t i = 0; i < route.clicks.size(); ++i) {
            // A click before may have to show the button first.
            HWND button = nullptr;
            WaitFor([&] { return (button = ShownChild(window, route.clicks[i])) != nullptr; }, kSettleTimeoutMs);
            if (!button) break;
            if (i + 1 < route.clicks.size()) {
                ::SetForegroundWindow(window);
                if (ClickControl(button)) WaitForPainted(window);
            } else {
                popup = OpenPopup(window, button, nullptr);
            }
        }
        if (!popup) {
            fwprintf(stderr, L"simshot: no popup from button %d on %ls\n", route.clicks.back(), where.c_str());
            ++failed;
            continue;
        }
        wprintf(L"%ls: popup of button %d\n", where.c_str(), route.clicks.back());
        for (int id : route.nested) {
            const HWND button = ShownChild(popup, id);
            const HWND nested = button ? OpenPopup(window, button, popup) : nullptr;
            if (!nested || !ClosePopup(nested)) {
                fwprintf(stderr, L"simshot: %ls button %d of the popup of %d\n",
                         !button ? L"no" : !nested ? L"no popup from" : L"no closing the popup of", id,
                         route.clicks.back());
                ++failed;
                continue;
            }
            wprintf(L"%ls: popup of button %d in it\n", where.c_str(), id);
        }
        if (!ClosePopup(popup)) {
            fwprintf(stderr, L"simshot: the popup of button %d did not close\n", route.clicks.back());
            return -1;  // the window is held by it: nothing more can be clicked
        }
        WaitForPainted(window);
    }
    return failed;
}

// The sub-page on show beside the tab.
HWND ShownSubPage(HWND tab) {
    for (HWND child = ::GetWindow(::GetParent(tab), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::IsWindowVisible(child) && IsDialog(child)) return child;
    return nullptr;
}

// Each sub-page of the page on show (each tab clicked), or the page alone,
// with the popups opened from it: the count of those that did not show, or
// -1 when a popup did not close.
int TourPage(HWND window, HWND menu, const std::wstring& page) {
    const std::vector<HWND> tabs = Tabs(ShownPage(menu));
    if (tabs.empty()) {
        wprintf(L"%ls\n", page.c_str());
        return OpenRoutePopups(window, page);
    }
    int failed = 0;
    for (HWND tab : tabs) {
        const std::wstring where = page + L" / " + TextOf(tab);
        const HWND before = ShownSubPage(tab);
        // The first tab's sub-page is on show already when the page shows.
        const auto shown = [&] { return tab == tabs.front() || ShownSubPage(tab) != before; };
        if (!ClickUntil(window, tab, shown, kPageTimeoutMs) || !WaitForPainted(window)) {
            fwprintf(stderr, L"simshot: the sub-page of \"%ls\" did not show\n", where.c_str());
            ++failed;
            continue;
        }
        wprintf(L"%ls\n", where.c_str());
        const int popups = OpenRoutePopups(window, where);
        if (popups < 0) return -1;
        failed += popups;
    }
    return failed;
}

int Tour(const std::wstring& title) {
    const HWND window = WindowTitled(title, true);
    if (!window) return 1;
    const std::vector<HWND> buttons = MenuButtons(window);
    int failed = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const HWND menu = ::GetParent(buttons[i]);
        const HWND before = ShownPage(menu);
        ::SetForegroundWindow(window);
        ScrollIntoView(buttons[i]);
        const std::wstring page = TextOf(buttons[i]);
        // The first entry's page is on show when the window opens.
        const auto shown = [&] { return ShownPage(menu) != nullptr && (i == 0 || ShownPage(menu) != before); };
        if (!ClickUntil(window, buttons[i], shown, kPageTimeoutMs) || !WaitForPainted(window)) {
            fwprintf(stderr, L"simshot: the page of \"%ls\" did not show\n", page.c_str());
            ++failed;
            continue;
        }
        const int pages = TourPage(window, menu, page);
        if (pages < 0) return 1;
        failed += pages;
    }
    return buttons.empty() || failed ? 1 : 0;
}

int Desktop(const std::wstring& path, const std::wstring& title) {
    // A window is visible before its first paint reaches the screen.
    bool painted = true;
    if (!title.empty()) {
        const HWND window = WindowTitled(title, true);
        painted = window && WaitForPainted(window);
    }
    const RECT screen = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    Pixels pixels = ReadScreenSettled(screen);
    return SavePng(pixels, path) && painted ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring verb = argc > 1 ? argv[1] : L"";
    if ((verb == L"wait" || verb == L"shown") && argc == 4) {
        const std::wstring title = argv[2];
        const bool visible = verb == L"shown";
        return WaitFor([&] { return WindowTitled(title, visible) != nullptr; }, wcstoul(argv[3], nullptr, 10)) ? 0 : 1;
    }
    if (verb == L"taskbar" && argc == 3) {
        const auto shown = [] {
            HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
            return taskbar && ::IsWindowVisible(taskbar);
        };
        return WaitFor(shown, wcstoul(argv[2], nullptr, 10)) ? 0 : 1;
    }
    if (verb == L"desktop" && (argc == 3 || argc == 4)) return Desktop(argv[2], argc == 4 ? argv[3] : L"");
    if (verb == L"pages" && argc == 4) return Pages(argv[2], argv[3]);
    if (verb == L"tour" && argc == 3) return Tour(argv[2]);
    fwprintf(stderr, L"usage: simshot wait|shown <title> <timeout-ms> | taskbar <timeout-ms> | desktop <file.png> [<title>] | "
                     L"pages <folder> <title> | tour <title>\n");
    return 2;
}
