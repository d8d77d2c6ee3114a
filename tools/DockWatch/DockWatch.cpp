// DockWatch: waits, hidden, until the dock keyboard appears among the keyboard
// HID driver's devices, then applies the user's dock connection-sound choice
// by starting DockChime once, and ends. Closed by WM_CLOSE to "_DockWatch_".
#include <ovel/module_path.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>
#include <ovel/window_icons.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

// The title is also the single-instance mark: wWinMain looks for a window of this name before
// creating its own.
constexpr wchar_t kTitle[] = L"_DockWatch_";
constexpr wchar_t kClass[] = L"DockWatchDialog";
constexpr wchar_t kDockKeyboardId[] = L"HID\\VID_04F3&PID_0740";
constexpr wchar_t kKbdHidEnumKey[] = L"SYSTEM\\CurrentControlSet\\Services\\kbdhid\\Enum";
constexpr int kListBox = 1003;
constexpr int kStart = 1000, kStop = 1001, kClear = 1006, kSoundOn = 1004, kSoundOff = 1005;
constexpr DWORD kDeviceTextBytes = 200;
// The same number as kSetupDone, so a value of 2 does not by itself tell an unopened key from a
// finished setup; the read flag does.
constexpr DWORD kNotRead = 2;
constexpr UINT kWmDockConnected = WM_APP + 1;  // the watch thread's report to the window
constexpr DWORD kSetupDone = 2;
constexpr UINT kIcon = 128;

// One value of the settings key with its own open; read = the key opened.
struct Setting {
    int value;
    bool read;
};
// Three outcomes: key not opened gives {kNotRead, false}, value absent gives {missingValue, true},
// otherwise the stored number. The cast makes a stored 0xFFFFFFFF come back as -1, which
// SetupPending accepts.
Setting ReadSetting(const wchar_t* name, int missingValue) {
    const ovel::UniqueRegKey key = ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, ovel::k32BitView);
    if (!key) return {static_cast<int>(kNotRead), false};
    const auto value = ovel::ReadRegistryDword(key.get(), name);
    if (!value) return {missingValue, true};
    return {static_cast<int>(*value), true};
}

// With create false a missing key is left missing and nothing is written. Both branches ask for
// the 32-bit registry view, so the value lands in the same place whichever one runs.
void WriteSetting(const wchar_t* name, DWORD value, bool create) {
    ovel::UniqueRegKey key;
    const LONG opened =
        create ? ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, 0, nullptr, 0,
                                   KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, key.put(), nullptr)
               : ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, key.put());
    if (opened != ERROR_SUCCESS) return;
    ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

struct DockSettings {
    Setting forPatch, soundOn, reserved;
};
DockSettings ReadDockSettings() {
    return {ReadSetting(L"DockConnectionForPatch", 0), ReadSetting(L"DockSound_on", 2),
            ReadSetting(L"DockConnectionSound_Reserv", 2)};
}
// Pending for -1, 0 and 1. The 2 that RunDockChime writes falls outside the range, so setup is not
// repeated after a successful start.
bool SetupPending(const DockSettings& s) { return s.forPatch.read && s.forPatch.value >= -1 && s.forPatch.value <= 1; }
// Needs the finished-setup value 2, so it cannot hold together with SetupPending. The sound value
// itself is not judged here; ApplyPendingChange does that.
bool ChangePending(const DockSettings& s) {
    return s.soundOn.read && s.reserved.read && s.forPatch.value == static_cast<int>(kSetupDone) &&
           s.reserved.value == 1;
}

// The key's Count value gives the number of devices, whose texts are stored under the names "0",
// "1" and so on: a Count of 3 means reading "0" to "2", stopping at the first match. The dock's id
// may stand anywhere in the text. A key or Count that cannot be read gives 0, as if no dock were
// there.
int IsDockKeyboardPresent() {
    int present = 0;
    ovel::UniqueRegKey key;
    DWORD count = 0;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKbdHidEnumKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS &&
        ovel::ReadRegistryNumber(key.get(), L"Count", count)) {
        for (DWORD i = 0; i < count && !present; ++i) {
            std::wstring device;
            if (ovel::ReadRegistryString(key.get(), std::to_wstring(i), kDeviceTextBytes / sizeof(wchar_t) - 1, device) &&
                device.find(kDockKeyboardId) != std::wstring::npos)
                present = 1;
        }
    }
    ovel::Trace(L"GetDockConnectionStatus : " + std::to_wstring(present));
    return present;
}

// Elevated, hidden, from this program's own folder.
bool RunDockChime(const wchar_t* option) {
    const std::wstring folder = ovel::ProgramFolder();
    const std::wstring program = folder + L"DockChime.exe";
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // NOCLOSEPROCESS makes the call hand back a process handle, which this function then has to
    // close; NO_UI keeps Windows from showing an error box when the start fails.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = option[0] ? option : nullptr;
    info.lpDirectory = folder.c_str();
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) {
        ovel::Trace(L"if(true == ShellExecuteEx(&si)) FAIL");
        return false;
    }
    ovel::UniqueHandle(info.hProcess).reset();  // not waited for
    ovel::Trace(L"Execute_DockChime_EXE success");
    // Written once the process has started, not once it has finished. After /On or /Off it repeats
    // the 2 that ChangePending had already required; after /Setup it is what ends the pending
    // state.
    WriteSetting(L"DockConnectionForPatch", kSetupDone, false);
    return true;
}

// Applies a pending change; the pending mark goes only once it was applied.
void ApplyPendingChange(int soundOn) {
    // Starts as true so that a sound value other than 0 or 1, such as the 2 for an absent one,
    // starts nothing and still clears the mark.
    bool applied = true;
    if (soundOn == 1) {
        ovel::Trace(L"SetDockSound:TURNON");
        applied = RunDockChime(L"/On");
    } else if (soundOn == 0) {
        ovel::Trace(L"SetDockSound:TURNOFF");
        applied = RunDockChime(L"/Off");
    }
    // After a failed start the mark stays at 1, so a later run finds the change still pending.
    if (applied) WriteSetting(L"DockConnectionSound_Reserv", 0, true);
}

// Runs on the watch thread and reads the settings afresh, so a choice made while waiting for the
// dock counts. Setup goes before a sound change. The result 1 means something was pending, even if
// DockChime could not be started.
int ApplyDockSound() {
    const DockSettings s = ReadDockSettings();
    ovel::Trace(L"[DockWatch] SetDockSound");
    if (SetupPending(s)) {
        ovel::Trace(L"SetDockSound:INITIAL");
        RunDockChime(L"/Setup");
        return 1;
    }
    if (!ChangePending(s)) return 0;
    ApplyPendingChange(s.soundOn.value);
    return 1;
}

// Two threads work on this object: the one with the message loop and the watch thread, which
// reports back through messages. A set thread_ marks a running watch, and both Initialise and the
// Start command test it before starting another.
class DockWatchDialog {
public:
    bool Create(HINSTANCE instance);
    void Initialise();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id);
    // Called from both threads. SendMessageW returns after the list has handled the text, so the
    // string lives long enough; from the watch thread this means waiting until the window thread
    // processes messages.
    void AddLine(const std::wstring& line) {
        ::SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    void StartMonitoring();
    void StopWatch();
    // The watch is stopped first because StopWatch still writes to the list, a child of the window
    // destroyed next. WM_DESTROY then posts the quit message that ends the program.
    void StopMonitoring() {
        StopWatch();
        ::DestroyWindow(window_);
    }
    static DWORD WINAPI WatchThread(void* self);
    void Watch();

    HWND window_ = nullptr;
    HWND list_ = nullptr;
    ovel::UniqueHandle thread_;
    ovel::UniqueHandle stop_;
};

// Fails if the class or the main window cannot be made; the results for the list and the buttons
// are not checked.
bool DockWatchDialog::Create(HINSTANCE instance) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &DockWatchDialog::WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    const ovel::WindowIcons icons = ovel::LoadWindowIcons(instance, kIcon);
    wc.hIcon = icons.big;
    wc.hIconSm = icons.little;
    if (!::RegisterClassExW(&wc)) return false;
    // Passing this as the last argument is how WindowProc finds the object. Without WS_VISIBLE the
    // window starts hidden.
    window_ = ::CreateWindowExW(0, kClass, kTitle, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 320, 240, nullptr,
                                nullptr, instance, this);
    if (!window_) return false;
    ovel::SetWindowIcons(window_, icons);
    list_ = ::CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 320, 180, window_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListBox)), instance, nullptr);
    const struct {
        int id;
        const wchar_t* text;
    } buttons[] = {{kStart, L"Start"}, {kStop, L"Stop"}, {kClear, L"Clear"}, {kSoundOn, L"Device Sound On"},
                   {kSoundOff, L"Device Sound Off"}, {IDOK, L"OK"}};
    int x = 0;
    // Buttons are 50 wide and start every 52 units, at 0, 52 and so on to 260, so the sixth ends
    // at 310 within the window width of 320.
    for (const auto& b : buttons) {
        ::CreateWindowExW(0, L"BUTTON", b.text, WS_CHILD | WS_VISIBLE, x, 185, 50, 24, window_,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), instance, nullptr);
        x += 52;
    }
    return true;
}

// Called once the window exists. If the dock is already there, whatever is pending is applied and
// the program ends; if nothing is left to apply, it ends too; otherwise the watch starts.
void DockWatchDialog::Initialise() {
    const DockSettings s = ReadDockSettings();
    ovel::Trace(L"GetRegDockConnectionForPatch : " + std::to_wstring(s.forPatch.value));
    if (IsDockKeyboardPresent()) {
        if (SetupPending(s)) {
            RunDockChime(L"/Setup");
            ovel::Trace(L"SetDockSound:INITIAL");
        } else if (ChangePending(s)) {
            ApplyPendingChange(s.soundOn.value);
        }
        StopMonitoring();
        return;
    }
    // Both values must be known: with setup at 2 and the mark at 0 there is nothing to wait for.
    // An absent mark reads as 2 and therefore leads to the watch.
    if (s.forPatch.value == static_cast<int>(kSetupDone) && s.reserved.value == 0) {
        StopMonitoring();
        return;
    }
    if (!thread_) StartMonitoring();
}

void DockWatchDialog::StartMonitoring() {
    AddLine(L"Monitoring Started.");
    // Created before the thread, since Watch fetches the handle as its first step. It is
    // manual-reset, so once set it stays set for both places where Watch looks at it.
    stop_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread_.reset(::CreateThread(nullptr, 0, &DockWatchDialog::WatchThread, this, 0, nullptr));
}

// Does nothing when no watch is on. Clearing thread_ is also what allows a later Start command to
// begin a new watch.
void DockWatchDialog::StopWatch() {
    if (!thread_) return;
    AddLine(L"Monitoring Stopped.");
    if (stop_) ::SetEvent(stop_.get());
    thread_.reset();  // not waited for: it acts on no further change
}

DWORD WINAPI DockWatchDialog::WatchThread(void* self) {
    static_cast<DockWatchDialog*>(self)->Watch();
    return 0;
}

void DockWatchDialog::Watch() {
    const HANDLE stop = stop_.get();
    const HWND window = window_;
    ovel::UniqueRegKey key;
    const LONG status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKbdHidEnumKey, 0, KEY_READ | KEY_NOTIFY, key.put());
    if (status != ERROR_SUCCESS) {
        AddLine(L"Error in RegOpenKeyEx (" + std::to_wstring(status) + L")");
        return;
    }
    ovel::UniqueHandle changed(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!changed) {
        AddLine(L"Error in CreateEvent (" + std::to_wstring(::GetLastError()) + L")");
        return;
    }
    for (;;) {
        ::ResetEvent(changed.get());
        // One call reports one change, so the loop arms it again on each pass, after resetting the
        // event. The last TRUE makes it return at once and signal the event later; it needs the
        // KEY_NOTIFY right asked for above.
        const LONG armed = ::RegNotifyChangeKeyValue(
            key.get(), TRUE,
            REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES | REG_NOTIFY_CHANGE_LAST_SET |
                REG_NOTIFY_CHANGE_SECURITY,
            changed.get(), TRUE);
        if (armed != ERROR_SUCCESS) {
            std::printf("Error in RegNotifyChangeKeyValue (%ld).\n", armed);
            return;
        }
        // The list is read only once the watch is armed: the driver writes it
        // in several steps, and a step between a read and the next arming
        // would otherwise go unseen (as would the dock arriving before the
        // first arming). A stopped watch acts on nothing.
        if (::WaitForSingleObject(stop, 0) != WAIT_TIMEOUT) return;
        if (IsDockKeyboardPresent()) {
            AddLine(L"Dock Status: ==========> Connected.");
            // Must come before the message below: that message closes the window and ends the
            // program, so DockChime has to be started first.
            ApplyDockSound();
            ovel::Trace(L"[DockWatch] Dock is connected");
            ::PostMessageW(window, kWmDockConnected, 0, 0);
            return;
        }
        const HANDLE waits[] = {changed.get(), stop};
        // Index 0 is the registry change, which leads to another pass; the stop event or a failed
        // wait ends the thread. If both events are set, index 0 is returned and the stop check in
        // the next pass ends it.
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;
    }
}

void DockWatchDialog::OnCommand(int id) {
    switch (id) {
        case kStart:
            if (!thread_) StartMonitoring();
            break;
        case kStop: StopWatch(); break;
        case kClear: ::SendMessageW(list_, LB_RESETCONTENT, 0, 0); break;
        case IDOK:
        case IDCANCEL: StopMonitoring(); break;
        default: break;  // the sound buttons do nothing
    }
}

// Ties the window to its object through GWLP_USERDATA. Messages that arrive before WM_NCCREATE
// find no pointer there and get default handling.
LRESULT CALLBACK DockWatchDialog::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<DockWatchDialog*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // Set here rather than after CreateWindowExW returns, because Handle already uses window_
        // for messages sent during creation.
        self->window_ = window;
    }
    auto* self = reinterpret_cast<DockWatchDialog*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->Handle(message, wParam, lParam) : ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT DockWatchDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_WINDOWPOSCHANGING:
            // Never shown.
            reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
            break;
        case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
        case kWmDockConnected: StopMonitoring(); return 0;
        // Stops the watch but keeps the window; the default handling then agrees to the end of the
        // session.
        case WM_QUERYENDSESSION: StopWatch(); break;
        case WM_CLOSE:
            ovel::Trace(L"[DockWatch] End This Program");
            StopMonitoring();
            return 0;
        case WM_DESTROY: ::PostQuitMessage(0); return 0;
        default: break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    if (::FindWindowW(nullptr, kTitle)) return 0;
    DockWatchDialog dialog;
    if (!dialog.Create(instance)) return 0;
    // May already have destroyed the window. The quit message is then waiting in the queue and the
    // loop below ends at its first GetMessageW.
    dialog.Initialise();
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
