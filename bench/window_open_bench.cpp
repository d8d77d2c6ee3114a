// The time a user waits for a window of the suite, next to a bare Wine
// program's window start in the same run, as a ratio of the medians:
//   - the settings window: a second start of the main program, until the
//     window it asks the first to open is visible;
//   - the OSD: a key event (the battery key as the key hook reports it),
//     until the OSD is visible;
//   - the bare window: notepad.exe, until its window is visible.
// Each round measures all three in turns, so each sees the same load of a
// shared machine; after each the window is closed (the OSD left to hide by
// itself) and its end awaited.
//
// Runs in the prefix of a suite that is up (scripts/run-suite.sh: the
// launcher service, the command server and the hidden main program), on its
// desktop.
//   window_open_bench.exe <suite folder> <settings window title> [--rounds N] [--label NAME]
// Exits 1 when a window did not come or go.
#include <ovel/open_trace.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kMainDialog[] = L"OvelSettingsMainDlg";
constexpr wchar_t kOsdTitle[] = L"-Display Manager-";
constexpr wchar_t kKeyHookTitle[] = L"-KeyHook Dialog-";
constexpr DWORD kWaitMs = 60000;

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / frequency;
}

// Polls until pred() holds (true) or the wait ends (false).
template <typename Pred>
bool PollUntil(Pred pred, DWORD timeout_ms = kWaitMs) {
    const DWORD start = ::GetTickCount();
    while (!pred()) {
        if (::GetTickCount() - start >= timeout_ms) return pred();
        ::Sleep(1);
    }
    return true;
}

struct Started {
    HANDLE process = nullptr;
    DWORD pid = 0;
};

Started Start(const std::wstring& command_line, const std::wstring& folder) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring line = command_line;
    Started started;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &si, &pi))
        return started;
    ::CloseHandle(pi.hThread);
    started.process = pi.hProcess;
    started.pid = pi.dwProcessId;
    return started;
}

bool EndOf(Started& started) {
    if (!started.process) return true;
    const bool ended = ::WaitForSingleObject(started.process, kWaitMs) == WAIT_OBJECT_0;
    if (!ended) ::TerminateProcess(started.process, 1);
    ::CloseHandle(started.process);
    started.process = nullptr;
    return ended;
}

// The windows a round waits for are looked for among the top-level windows
// of one class, the class each had in the first, uncounted round. A search by
// title or by process alone asks the Wine server about every top-level window
// of the desktop (its title, or its process and style) at every poll, some
// twenty round trips each millisecond, and the open being timed waits for
// the server behind them. An empty class: every window, as in the first round.
std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    return window && ::GetClassNameW(window, name, 256) > 0 ? name : L"";
}

bool IsVisibleWindowOf(HWND hwnd, DWORD pid) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    return owner == pid && ::IsWindowVisible(hwnd);
}

// A visible top-level window of the process, or null.
HWND VisibleWindowOf(DWORD pid, const std::wstring& window_class) {
    if (!window_class.empty()) {
        for (HWND h = ::FindWindowExW(nullptr, nullptr, window_class.c_str(), nullptr); h;
             h = ::FindWindowExW(nullptr, h, window_class.c_str(), nullptr))
            if (IsVisibleWindowOf(h, pid)) return h;
        return nullptr;
    }
    std::pair<DWORD, HWND> search{pid, nullptr};
    ::EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<std::pair<DWORD, HWND>*>(data);
            if (!IsVisibleWindowOf(hwnd, s->first)) return TRUE;
            s->second = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// The top-level window with the title, of the class when one is given.
HWND WindowTitled(const wchar_t* title, const std::wstring& window_class) {
    return ::FindWindowExW(nullptr, nullptr, window_class.empty() ? nullptr : window_class.c_str(), title);
}

// notepad.exe until its window is visible; then closed and its end awaited.
bool BareRound(double& ms, std::wstring& window_class) {
    const double start = Now();
    Started notepad = Start(L"notepad.exe", {});
    if (!notepad.process) return false;
    HWND window = nullptr;
    const bool shown = PollUntil([&] { return (window = VisibleWindowOf(notepad.pid, window_class)) != nullptr; });
    ms = Now() - start;
    if (window_class.empty()) window_class = ClassOf(window);
    if (window) ::PostMessageW(window, WM_CLOSE, 0, 0);
    return EndOf(notepad) && shown;
}

// A second start of the main program until the settings window is visible;
// then the window closed and gone, and the second start ended.
bool SettingsRound(const std::wstring& folder, const wchar_t* title, double& ms, std::wstring& window_class) {
    ovel::OpenTrace::Mark("bench: second start");
    const double start = Now();
    Started second = Start(L"\"" + folder + L"OvelSettings.exe\"", folder);
    if (!second.process) return false;
    HWND window = nullptr;
    const bool shown = PollUntil([&] {
        window = WindowTitled(title, window_class);
        return window && ::IsWindowVisible(window);
    });
    ms = Now() - start;
    ovel::OpenTrace::Mark("bench: settings window visible");
    if (window_class.empty()) window_class = ClassOf(window);
    const bool second_ended = EndOf(second);
    if (window) ::PostMessageW(window, WM_CLOSE, 0, 0);
    const bool gone = PollUntil([&] { return ::FindWindowW(nullptr, title) == nullptr; });
    return shown && second_ended && gone;
}

bool IsWindows8() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExW(&version);
#pragma GCC diagnostic pop
    return version.dwMajorVersion == 6 && version.dwMinorVersion == 2;
}

// A key event until the OSD is visible; then its own timeout awaited. On
// Windows 7 the key hook's report of a USB key (brightness up: consumer page
// 0x0C, usage 0x6F), on Windows 8 the battery key (extended scan code 3) as
// the keyboard gives it.
bool OsdRound(double& ms) {
    HWND osd = ::FindWindowW(nullptr, kOsdTitle);
    if (!osd || ::IsWindowVisible(osd)) {
        std::fprintf(stderr, "window-open: %s\n", osd ? "the OSD is on show before the key" : "no OSD window");
        return false;
    }
    INPUT key[2] = {};
    for (INPUT& input : key) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = 0xFF;
        input.ki.wScan = 0x03;
        input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
    }
    key[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    const double start = Now();
    if (IsWindows8()) {
        if (::SendInput(2, key, sizeof(INPUT)) != 2) return false;
    } else {
        static const UINT usb = ::RegisterWindowMessageW(L"TapHookUSB");
        if (!::PostMessageW(::FindWindowW(nullptr, kKeyHookTitle), usb, 0x6F, 0x0C)) return false;
    }
    if (!PollUntil([&] { return ::IsWindowVisible(osd) != FALSE; })) {
        std::fprintf(stderr, "window-open: no OSD after the key\n");
        return false;
    }
    ms = Now() - start;
    if (!PollUntil([&] { return ::IsWindowVisible(osd) == FALSE; })) {
        std::fprintf(stderr, "window-open: the OSD did not hide\n");
        return false;
    }
    return true;
}

struct Series {
    std::vector<double> ms;
    void Add(double v) { ms.push_back(v); }
    double Median() const {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        const size_t n = s.size();
        if (n == 0) return 0;
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
    double Min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
    double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void Print(const char* label, const char* what, const Series& s, const Series& bare) {
    std::printf("window-open %s: %-16s median %7.1f ms (%.1f-%.1f, %zu rounds); bare window %7.1f ms; ratio %.2f\n",
                label, what, s.Median(), s.Min(), s.Max(), s.ms.size(), bare.Median(),
                bare.Median() > 0 ? s.Median() / bare.Median() : 0.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_open_bench <suite folder> <settings window title> [--rounds N] [--label NAME]\n");
        return 2;
    }
    std::wstring folder = argv[1];
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    const wchar_t* title = argv[2];
    int rounds = 7;
    std::string label = "suite";
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--rounds") == 0) rounds = std::max(1, _wtoi(argv[i + 1]));
        if (std::wcscmp(argv[i], L"--label") == 0) {
            std::wstring w = argv[i + 1];
            label.assign(w.begin(), w.end());
        }
    }
    if (!::FindWindowW(nullptr, kMainDialog)) {
        std::fprintf(stderr, "window-open: the main program is not running (no \"OvelSettingsMainDlg\")\n");
        return 1;
    }
    // A settings window left open (the run command shows one) is closed
    // first; so is an OSD still on show.
    if (HWND open = ::FindWindowW(nullptr, title)) {
        ::PostMessageW(open, WM_CLOSE, 0, 0);
        if (!PollUntil([&] { return ::FindWindowW(nullptr, title) == nullptr; })) {
            std::fprintf(stderr, "window-open: the settings window open before did not close\n");
            return 1;
        }
    }
    HWND osd = ::FindWindowW(nullptr, kOsdTitle);
    const bool with_osd = osd && ::FindWindowW(nullptr, kKeyHookTitle);
    if (osd) PollUntil([&] { return ::IsWindowVisible(osd) == FALSE; });
    if (!with_osd) std::printf("window-open %s: no OSD or key hook window; the OSD is left out\n", label.c_str());

    // One round of each first, not counted: files and the server's caches
    // warm, as for a user who has opened the window before.
    Series bare, settings, osd_shown;
    std::wstring bare_class, settings_class;
    bool ok = true;
    for (int round = -1; round < rounds && ok; ++round) {
        double b = 0, s = 0, o = 0;
        if (!BareRound(b, bare_class)) {
            std::fprintf(stderr, "window-open: the bare window did not come or go (round %d)\n", round + 1);
            ok = false;
            break;
        }
        if (!SettingsRound(folder, title, s, settings_class)) {
            std::fprintf(stderr, "window-open: the settings window did not come or go (round %d)\n", round + 1);
            ok = false;
            break;
        }
        if (with_osd && !OsdRound(o)) {
            std::fprintf(stderr, "window-open: the OSD did not show or hide (round %d)\n", round + 1);
            ok = false;
            break;
        }
        if (round < 0) continue;
        bare.Add(b);
        settings.Add(s);
        if (with_osd) osd_shown.Add(o);
        char osd_part[48] = "";
        if (with_osd) std::snprintf(osd_part, sizeof osd_part, ", OSD %.1f ms", o);
        std::printf("window-open %s: round %d: bare %.1f ms, settings window %.1f ms%s\n", label.c_str(), round + 1, b, s,
                    osd_part);
        std::fflush(stdout);
    }
    if (!ok) return 1;
    Print(label.c_str(), "settings window", settings, bare);
    if (with_osd) Print(label.c_str(), "OSD after a key", osd_shown, bare);
    std::fflush(stdout);
    return 0;
}
