/*
 * Turns keyboard and USB HID messages sent to a hidden window into map codes and pushes them as
 * engine commands. Start creates the window, attaches the keyboard source for the OS code, loads
 * the USB library and, where supported, the IME hook, then fills the lookup tables. WindowProc
 * decodes each record, looks its code up under a text key and hands the results to PushKeyEvent.
 * Device changes reload the USB library and a resume starts the IME hook again. The USB library
 * and its message id are shared by the whole unit, and a release must come before the id is
 * registered anew.
 */
#include <ovelcmd/system/keyhook.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/ovelcmd.h>

#include <ovel/file_exists.h>
#include <ovel/module_path.h>
#include <ovel/window_notice.h>
#include <ovel/taphook/entry_points.h>

#include <dbt.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace ovelcmd {

namespace {

constexpr wchar_t kWindowName[] = L"-KeyHook Dialog-";
constexpr wchar_t kUsbMessageName[] = L"TapHookUSB";
constexpr wchar_t kPs2MessageName[] = L"TapHookPS2";
constexpr wchar_t kUsbLibrary[] = L"TapHookUSB.DLL";
constexpr wchar_t kImeLibrary[] = L"VynImeSupporter.dll";
// Compared case-sensitively with the tail of a device interface name, so it must stay in lower
// case with its braces.
constexpr wchar_t kNetworkAdapterClass[] = L"{ad498944-762f-11d0-8dcb-00c04fc3358c}";
constexpr int kRawInputFromOs = 8;      // OS codes from here on use raw input
constexpr int kTenthModel = 10;         // reloads on network-adapter arrivals
constexpr WPARAM kResumeAutomatic = 0x12;
constexpr int kSettingsCombinationScan = 0x35;
constexpr int kSettingsCode = 31;

// Engine-wide state of the key hook; the message ids are taken at load.
UINT g_usbMessage = ::RegisterWindowMessageW(kUsbMessageName);
const UINT g_ps2Message = ::RegisterWindowMessageW(kPs2MessageName);
// Stays loaded after Stop; the next Start frees it through ReleaseUsbAndIme before it loads it
// again.
HMODULE g_usbLibrary = nullptr;
bool g_classRegistered = false;

// All three key fields must match for a code to be found. An entry with code -1 acts like a key
// that is not in the table: OnKeyboardRecord pushes nothing for it.
struct KeyEntry {
    int scanCode;
    bool extended;
    int virtualKey;
    int code;
};

// The keyboard table: scan code, extended, virtual key, map code.
const KeyEntry kKeyEntries[] = {
    {0x77, false, 0xFF, -1}, {0x02, true, 0xFF, 1},  {0x03, true, 0xFF, 4},  {0x04, true, 0xFF, 6},
    {0x06, true, 0xFF, 9},   {0x07, true, 0xFF, 10}, {0x08, true, 0xFF, 11}, {0x09, true, 0xFF, 12},
    {0x62, true, 0xFF, 13},  {0x30, true, VK_VOLUME_UP, 14}, {0x2E, true, VK_VOLUME_DOWN, 15},
    {0x20, true, VK_VOLUME_MUTE, 17}, {0x77, true, 0xFF, 20}, {0x79, true, 0xFF, 21}, {0x70, true, 0xFF, 22},
    {0x73, true, 0xFF, 23},  {0x74, true, 0xFF, 24}, {0x75, true, 0xFF, 24}, {0x34, true, 0xFF, 26},
    {0x3A, true, 0xFF, 27},  {0x6E, true, 0xFF, 27}, {0x14, true, 0xFF, 28}, {0x55, true, 0xFF, 29},
    {0x4E, true, 0xFF, 31},  {0x0D, true, 0xFF, 32}, {0x1B, true, 0xFF, 33}, {0x1E, true, 0xFF, 34},
    {0x1F, true, 0xFF, 35},  {0x15, true, 0xFF, 38}, {0x16, true, 0xFF, 39}, {0x17, true, 0xFF, 40},
    {0x33, true, 0xFF, 49},  {0x45, true, 0xFF, 53}, {0x28, true, 0xFF, 54}, {0x29, true, 0xFF, 55},
    {0x2B, true, 0xFF, 56},  {0x2C, true, 0xFF, 57}, {0x38, true, 0x00, 58}, {0x38, true, 0xFF, 58},
    {0x11, true, 0xFF, 59},  {0x12, true, 0xFF, 60}, {0x45, false, VK_NUMLOCK, 61},
    {0x46, false, VK_SCROLL, 64}, {0x3A, false, VK_CAPITAL, 67}, {0x59, true, 0xFF, 72},
    {0x31, true, 0xFF, 73},
};

struct HidEntry {
    int usagePage;
    int usageId;
    int code;
};

const HidEntry kHidEntries[] = {
    {0x0C, 0x6F, 11}, {0x0C, 0x70, 12}, {0xFFBC, 0x28, 27}, {0x01, 0xC6, 29},
    {0x0C, 0xE9, 74}, {0x0C, 0xEA, 75}, {0x0C, 0xE2, 76},
};

// FillMapTables and KeyboardMapCode both build their keys here, so a change of format stays
// consistent between them. Volume up (virtual key 0xAF, extended, scan code 0x30) gives
// "KEYMAP_AF_1_30", which holds code 14.
std::string KeyboardKey(int virtualKey, bool extended, int scanCode) {
    char key[48];
    std::snprintf(key, sizeof key, "KEYMAP_%X_%d_%X", static_cast<unsigned>(virtualKey), extended ? 1 : 0,
                  static_cast<unsigned>(scanCode));
    return key;
}

// The same scheme for HID usages, with its own prefix to keep the two tables apart: page 0x0C,
// usage 0xE9 gives "HIDMAP_C_E9", which holds code 74.
std::string HidKey(int usagePage, int usageId) {
    char key[48];
    std::snprintf(key, sizeof key, "HIDMAP_%X_%X", static_cast<unsigned>(usagePage), static_cast<unsigned>(usageId));
    return key;
}

// The high bit of the key state means pressed, and it makes the signed SHORT negative.
bool IsDown(int virtualKey) { return keyhook::ReadKeyState(virtualKey) < 0; }

// Num Lock, Scroll Lock and Caps Lock report their new state: the code plus
// 1 or 2 by the key's state, unchanged for any other state.
int LockKeyCode(int code) {
    int key = 0;
    if (code == 61) key = VK_NUMLOCK;
    else if (code == 64) key = VK_SCROLL;
    else if (code == 67) key = VK_CAPITAL;
    else return code;
    // The cast to unsigned short lets the sign-extended states of a held key be compared as 0xFF80
    // and 0xFF81. For Caps Lock, code 67, state 0x0001 gives 69 and state 0x0000 gives 68; the
    // table codes 61, 64 and 67 leave room for these two variants.
    const auto state = static_cast<unsigned short>(keyhook::ReadKeyState(key));
    if (state == 0x0001 || state == 0xFF80) return code + 2;
    if (state == 0x0000 || state == 0xFF81) return code + 1;
    return code;
}

// A hook record is read only where the process can read all of it: a
// record address sent from elsewhere must not end the engine's process.
bool ReadableRecord(LPARAM lParam) {
    const void* address = reinterpret_cast<const void*>(lParam);
    if (!address) return false;
    MEMORY_BASIC_INFORMATION info = {};
    if (::VirtualQuery(address, &info, sizeof info) != sizeof info || info.State != MEM_COMMIT) return false;
    // Committed pages can still fault on access: a guard page raises an exception on its first
    // touch, and a no-access page on every one.
    if (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (!(info.Protect & kReadable)) return false;
    const auto begin = reinterpret_cast<std::uintptr_t>(address);
    const auto end = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    // The whole record must lie within the one region VirtualQuery described; a record that runs
    // on into the next region is refused, even if that one is readable too.
    return end >= begin && end - begin >= sizeof(TapHookRecord);
}

// Copies the record out before it looks at any field, then keeps the low byte of both codes. In
// the flags, bit 0x80 marks a release and bit 0x01 an extended key. The key is left untouched on
// failure.
bool DecodeHookRecord(LPARAM lParam, KeyRecord& key) {
    if (!ReadableRecord(lParam)) return false;
    TapHookRecord record;
    std::memcpy(&record, reinterpret_cast<const void*>(lParam), sizeof record);
    key.virtualKey = static_cast<int>(record.virtualKey & 0xFF);
    key.scanCode = static_cast<int>(record.scanCode & 0xFF);
    key.release = (record.flags & 0x80) != 0;
    key.extended = (record.flags & 0x01) != 0;
    return true;
}

bool DecodeRawInput(LPARAM lParam, KeyRecord& key) {
    std::string record;
    if (!keyhook::ReadRawInputRecord(reinterpret_cast<HRAWINPUT>(lParam), record)) return false;
    constexpr std::size_t kKeyboardRecordSize = sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD);
    // The size is checked before either copy, so a short record is never read past its end. The
    // copies also avoid relying on the alignment of the string's bytes.
    if (record.size() < kKeyboardRecordSize) return false;
    RAWINPUTHEADER header;
    std::memcpy(&header, record.data(), sizeof header);
    if (header.dwType != RIM_TYPEKEYBOARD) return false;
    RAWKEYBOARD keyboard;
    std::memcpy(&keyboard, record.data() + sizeof(RAWINPUTHEADER), sizeof keyboard);
    key.virtualKey = keyboard.VKey;
    key.scanCode = keyboard.MakeCode;
    key.release = keyboard.Message == WM_KEYUP || keyboard.Message == WM_SYSKEYUP;
    // The flags are compared as a whole: a key counts as extended only when E0 is the single flag
    // set. A release carries the break flag as well and so reads as not extended, which has no
    // effect because releases are not mapped to events.
    key.extended = keyboard.Flags == RI_KEY_E0;
    return true;
}

// A fresh carrier command from the catalogue, its results set, pushed with
// XML notification on. Nothing happens when the engine gives none.
void PushKeyEvent(const wchar_t* name, const int (&results)[4], bool viaExport) {
    const OVELCMD_HANDLE handle = OVELCMD_GetCommand(name);
    if (handle == 0) return;
    try {
        auto command = LookupInstance(handle);
        if (!command) return;
        for (int i = 0; i < 4; ++i) command->SetResult(i, results[i]);
        if (!viaExport) command->setValue("__ENABLE_XML_NOTIFY__", 1);
    } catch (...) {
        ::OutputDebugStringW(L"KeyHook: a key event could not be filled\n");
        // A command that could not be filled is never pushed, so it is deleted here.
        OVELCMD_DeleteCommand(handle);
        return;
    }
    if (viaExport) OVELCMD_EnableXmlNotify(handle, 1);
    OVELCMD_PushCommand(handle, 1);
}

}  // namespace

UINT TapHookUsbMessage() noexcept { return g_usbMessage; }
UINT TapHookPs2Message() noexcept { return g_ps2Message; }

KeyHookWnd& KeyHookWnd::Instance() {
    // Without a destructor at process exit, a late window message still finds a live object in
    // WindowProc.
    static KeyHookWnd* instance = new KeyHookWnd;  // never deleted
    return *instance;
}

void KeyHookWnd::Start(int osCode, int modelId, bool imeSupport) {
    osCode_ = osCode;
    modelId_ = modelId;
    imeSupport_ = imeSupport;
    if (running_) return;

    if (!window_ && !CreateHookWindow()) {
        ::OutputDebugStringW(L"KeyHook: the key hook window could not be created\n");
        return;
    }
    // Clears what an earlier run left behind. This also zeroes the USB message id, so it has to
    // come before the id is registered and the library loaded below.
    ReleaseUsbAndIme();
    if (osCode_ < kRawInputFromOs) {
        KbdHkSetHookOwner(window_, g_ps2Message);
    } else {
        // Page 1, usage 6 is the keyboard. RIDEV_INPUTSINK delivers its input even when another
        // window is in the foreground, and it needs a target window, which is why the window is
        // created first.
        RAWINPUTDEVICE device = {};
        device.usUsagePage = 1;
        device.usUsage = 6;
        device.dwFlags = RIDEV_INPUTSINK;
        device.hwndTarget = window_;
        if (!::RegisterRawInputDevices(&device, 1, sizeof device))
            ::OutputDebugStringW(L"KeyHook: RegisterRawInputDevices failed\n");
    }
    // Windows returns the same id for the same name throughout the session, so this restores the
    // value that the release cleared.
    g_usbMessage = ::RegisterWindowMessageW(kUsbMessageName);
    LoadUsbLibrary();
    if (imeSupport_) StartImeHook();
    FillMapTables();
    running_ = true;
}

// Must run on the thread that created the window, since DestroyWindow fails on any other. The
// window class stays registered for the next Start. The IME hook is stopped outside the window
// check, so it is released even when there is no window.
void KeyHookWnd::Stop() {
    if (window_ && g_classRegistered) {
        if (::IsWindow(window_)) ::DestroyWindow(window_);
        running_ = false;
        window_ = nullptr;
    }
    if (hookStop_) ReleaseImeLibrary(true);
}

int KeyHookWnd::KeyboardMapCode(int virtualKey, bool extended, int scanCode) const {
    int code = -1;
    // A failed lookup may leave any value in the variable, so the result is taken only on success.
    return getValue(KeyboardKey(virtualKey, extended, scanCode), code) ? code : -1;
}

int KeyHookWnd::HidMapCode(int usagePage, int usageId) const {
    int code = -1;
    return getValue(HidKey(usagePage, usageId), code) ? code : -1;
}

bool KeyHookWnd::CreateHookWindow() {
    instance_ = ModuleInstance();
    if (!instance_) instance_ = ovel::ModuleOf(reinterpret_cast<const void*>(&KeyHookWnd::WindowProc));
    // The class is registered once per process, because a second registration under the same name
    // would fail and stop a later Start.
    if (!g_classRegistered) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &KeyHookWnd::WindowProc;
        wc.hInstance = instance_;
        wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kWindowName;
        if (!::RegisterClassExW(&wc)) return false;
        g_classRegistered = true;
    }
    // A hidden top-level window rather than a message-only one: only top-level windows receive
    // broadcasts such as WM_DEVICECHANGE and WM_POWERBROADCAST.
    window_ = ::CreateWindowExW(0, kWindowName, kWindowName, WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr,
                                instance_, nullptr);
    if (!window_) return false;
    ::ShowWindow(window_, SW_HIDE);
    return true;
}

void KeyHookWnd::LoadUsbLibrary() {
    if (!g_usbLibrary) {
        const std::wstring folder = ovel::ProgramFolder();
        if (!folder.empty()) g_usbLibrary = ::LoadLibraryW((folder + kUsbLibrary).c_str());
    }
    if (!g_usbLibrary) return;
    auto load = reinterpret_cast<HIDKbdLoadDeviceFn>(
        reinterpret_cast<void*>(::GetProcAddress(g_usbLibrary, "HIDKbdLoadDevice")));
    // Tells the library which window and message to report to. Without the library or this export
    // the hook still runs, only without USB keys.
    if (load) load(window_, g_usbMessage);
}

void KeyHookWnd::ReleaseUsbAndIme() {
    if (g_usbLibrary) {
        ::FreeLibrary(g_usbLibrary);
        g_usbLibrary = nullptr;
    }
    ReleaseImeLibrary(false);
    // Zero switches the USB branch of WindowProc off until the id is registered again.
    g_usbMessage = 0;
}

// The IME library comes from the suite's folder only, and only when it is
// there; a resume finds it loaded and only starts its hook again.
void KeyHookWnd::StartImeHook() {
    if (!imeLibrary_) {
        const std::wstring path = ovel::ModuleFolderOf(reinterpret_cast<const void*>(&KeyHookWnd::WindowProc)) +
                                  kImeLibrary;
        if (ovel::PathExists(path))
            imeLibrary_.reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        if (!imeLibrary_) {
            ::OutputDebugStringW(L"KeyHook: VynImeSupporter.dll not loaded\n");
            return;
        }
        hookStart_ =
            reinterpret_cast<HookFn>(reinterpret_cast<void*>(::GetProcAddress(imeLibrary_.get(), "HookStart")));
        hookStop_ = reinterpret_cast<HookFn>(reinterpret_cast<void*>(::GetProcAddress(imeLibrary_.get(), "HookStop")));
    }
    // Both exports are required before the hook starts, so a hook that could not be stopped is
    // never installed.
    if (hookStart_ && hookStop_) hookStart_();
    else ::OutputDebugStringW(L"KeyHook: VynImeSupporter.dll lacks HookStart or HookStop\n");
}

void KeyHookWnd::ReleaseImeLibrary(bool broadcast) {
    if (hookStop_) {
        // The hook must be stopped while its library is still loaded; the pointers are cleared
        // before the unload below so that no later call can enter freed code.
        hookStop_();
        // Low-level hooks leave the threads they ran on at their next message:
        // 100 ms for each window that is slow to answer, 1 s for all of them.
        if (broadcast && !ovel::NotifyTopLevelWindows({WM_NULL, 0, 0, 100, 1000}))
            ::OutputDebugStringW(L"KeyHook: not every window was woken after the hook stopped\n");
    }
    hookStart_ = nullptr;
    hookStop_ = nullptr;
    imeLibrary_.reset();
}

// Releases the IME library too and does not load it again; that happens at the next resume, or at
// a Start after a Stop.
void KeyHookWnd::ReloadUsbLibrary() {
    ReleaseUsbAndIme();
    g_usbMessage = ::RegisterWindowMessageW(kUsbMessageName);
    LoadUsbLibrary();
}

void KeyHookWnd::FillMapTables() {
    for (const KeyEntry& e : kKeyEntries) setValue(KeyboardKey(e.virtualKey, e.extended, e.scanCode), e.code);
    for (const HidEntry& e : kHidEntries) setValue(HidKey(e.usagePage, e.usageId), e.code);
}

LRESULT CALLBACK KeyHookWnd::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KeyHookWnd& self = Instance();
    try {
        if (message == WM_INPUT) return self.OnKeyboardRecord(hwnd, wParam, lParam);
        // The test for zero matters while the id is cleared: WM_NULL is message 0, and
        // ReleaseImeLibrary broadcasts it, so it would otherwise be taken for a USB record.
        if (message != 0 && message == g_usbMessage) return self.OnUsbRecord(hwnd, message, wParam, lParam);
        if (message == WM_DEVICECHANGE) self.OnDeviceChange(wParam, lParam);
        else if (message == WM_POWERBROADCAST && wParam == kResumeAutomatic && self.imeSupport_)
            self.StartImeHook();
    } catch (...) {
        ::OutputDebugStringW(L"KeyHook: a message could not be handled\n");
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT KeyHookWnd::OnKeyboardRecord(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const bool shift = IsDown(VK_SHIFT);
    const bool alt = IsDown(VK_MENU);
    const bool ctrl = IsDown(VK_CONTROL);
    KeyRecord key;
    // The OS code decides how lParam is read: as the address of a hook record below 8, as a
    // raw-input handle from 8 on.
    const bool valid = osCode_ < kRawInputFromOs ? DecodeHookRecord(lParam, key) : DecodeRawInput(lParam, key);
    int code = valid ? KeyboardMapCode(key.virtualKey, key.extended, key.scanCode) : -1;
    // Ctrl+Alt+Shift with this scan code stands in for the settings key, which has code 31 in the
    // table. It applies only where the table gave no code.
    if (valid && code == -1 && !key.release && shift && alt && ctrl && key.scanCode == kSettingsCombinationScan)
        code = kSettingsCode;
    if (!valid || key.release || code == -1) return ::DefWindowProcW(hwnd, WM_INPUT, wParam, lParam);
    // In the order of CmdGetInput's results. Caps Lock reported in state 0x0001 with Shift held
    // gives {0, 69, 1, 0}.
    const int results[4] = {0, LockKeyCode(code), shift ? 1 : 0, alt ? 1 : 0};
    PushKeyEvent(L"CmdKeyhook::CmdGetInput", results, true);
    return 0;
}

LRESULT KeyHookWnd::OnUsbRecord(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (wParam == 0) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    const int usagePage = static_cast<int>(lParam);
    const int usageId = static_cast<int>(wParam);
    // Unlike keyboard keys, a usage without an entry is still pushed, with map code -1 beside its
    // page and id. Page 0x0C with usage 0xE9 gives {0, 74, 12, 233}.
    const int results[4] = {0, HidMapCode(usagePage, usageId), usagePage, usageId};
    PushKeyEvent(L"CmdKeyhook::CmdGetHIDInput", results, false);
    return 0;
}

void KeyHookWnd::OnDeviceChange(WPARAM /*wParam*/, LPARAM lParam) {
    if (modelId_ != kTenthModel) {
        // On these models any device change reloads the library on a slate chassis, whatever the
        // event or device.
        if (ChassisKind() == kChassisSlate) ReloadUsbLibrary();
        return;
    }
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    // Many device events carry no data, and only the interface type has the name field read below.
    if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return;
    const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
    // The name ends within the size the sender gave.
    const std::size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
    if (header->dbch_size <= nameOffset) return;
    // Room is counted in characters: the name starts at byte 28, so a size of 100 leaves (100 -
    // 28) / 2 = 36. wcsnlen stops there even if no terminator is found.
    const std::size_t room = (header->dbch_size - nameOffset) / sizeof(wchar_t);
    const std::wstring name(device->dbcc_name, ::wcsnlen(device->dbcc_name, room));
    // The search begins after the four characters of the "\\?\" prefix that interface names start
    // with.
    if (name.size() > 4 && name.find(kNetworkAdapterClass, 4) != std::wstring::npos) ReloadUsbLibrary();
}

}  // namespace ovelcmd
