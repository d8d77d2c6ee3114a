// The key hook in this process: keyboard records fed through the record
// read (Wine sends no WM_INPUT for injected keys to a hidden input sink),
// PS/2 hook records, HID usages, the lifecycle and the USB library reload.
#include <ovelcmd/system/keyhook.h>

#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/ovelcmd.h>

#include <ovel/taphook/entry_points.h>
#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <dbt.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// ---- The record read, replaced: records by fake handle, key states by key.
namespace {
// Keyed by the number a test passes as the HRAWINPUT in lParam; the text is the raw bytes that the
// read hands back. SetUp clears it, so a handle stored by one test is unreadable in the next.
std::map<std::uintptr_t, std::string> g_records;
// A key without an entry reads as 0, neither down nor toggled, so a test lists just the keys that
// matter to it.
std::map<int, SHORT> g_keyStates;
}  // namespace

namespace ovelcmd::keyhook {
// A handle that was never stored gives false with the caller's record untouched, which plays the
// part of a failed read. The stored bytes are copied, so the same handle can be read more than
// once.
bool ReadRawInputRecord(HRAWINPUT handle, std::string& record) noexcept {
    const auto found = g_records.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == g_records.end()) return false;
    record = found->second;
    return true;
}
// Uses the layout of the Windows key state: the high bit means down, the low bit means toggled on.
SHORT ReadKeyState(int virtualKey) noexcept {
    const auto found = g_keyStates.find(virtualKey);
    return found == g_keyStates.end() ? SHORT(0) : found->second;
}
}  // namespace ovelcmd::keyhook

namespace {

using ovelcmd::KeyHookWnd;

// The high bit alone, so down but not toggled. As a SHORT it is -32768, hence the cast.
constexpr SHORT kDown = static_cast<SHORT>(0x8000);

// One pushed command as a monitor saw it.
struct Seen {
    std::wstring name;
    // In index order. A keyboard event holds 0, code, Shift, Alt; a HID event holds 0, code, page,
    // usage.
    std::vector<int> results;
    // What OVELCMD_IsXmlNotifyEnabled gave while the command was being reported; key events are
    // expected to have 1.
    int xml = 0;
};

// Shared by the monitor callback, which appends, and the fixture, which reads and clears. There is
// no lock, so the two must not overlap.
std::vector<Seen>& SeenCommands() {
    static std::vector<Seen> seen;
    return seen;
}

// Copies the name and results out during the callback, because a later push of the same command
// can replace its results before a test compares them.
void OnEnter(OVELCMD_HANDLE handle) {
    wchar_t name[128] = {};
    OVELCMD_GetCommandName(handle, name, 128);
    Seen seen{name, {}, OVELCMD_IsXmlNotifyEnabled(handle)};
    for (int i = 0, n = OVELCMD_GetResultCount(handle); i < n; ++i) seen.results.push_back(OVELCMD_GetResultValue(handle, i));
    SeenCommands().push_back(seen);
}

// Cuts the record to the header and the keyboard part. That is shorter than sizeof(RAWINPUT),
// whose union is sized by the larger mouse member, so the hook must accept this shorter length.
// Passing another type gives a record of the right length that is still not a keyboard record.
std::string RawKeyboardRecord(int vkey, int scan, USHORT flags, UINT message, DWORD type = RIM_TYPEKEYBOARD) {
    RAWINPUT input = {};
    input.header.dwType = type;
    input.header.dwSize = sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD);
    input.data.keyboard.VKey = static_cast<USHORT>(vkey);
    input.data.keyboard.MakeCode = static_cast<USHORT>(scan);
    input.data.keyboard.Flags = flags;
    input.data.keyboard.Message = message;
    return std::string(reinterpret_cast<const char*>(&input), sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD));
}

std::vector<std::wstring> UsbCalls() { return simnb::GetLines(L"TapHookUSB", L"Calls"); }

// This process's top-level windows with that title (other test programs of
// the prefix have key windows of their own).
std::vector<HWND> OwnWindowsTitled(const wchar_t* title) {
    // Carries the title in and the windows out through the callback's LPARAM, as a lambda used as
    // a Windows callback cannot capture.
    struct Found {
        const wchar_t* title;
        std::vector<HWND> windows;
    } found{title, {}};
    ::EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* f = reinterpret_cast<Found*>(param);
            DWORD process = 0;
            ::GetWindowThreadProcessId(hwnd, &process);
            wchar_t text[64] = {};
            ::GetWindowTextW(hwnd, text, 64);
            // The process check comes first in meaning: an equal title alone could belong to
            // another test program's window.
            if (process == ::GetCurrentProcessId() && std::wcscmp(text, f->title) == 0) f->windows.push_back(hwnd);
            // Going on after a match lets a test notice a second key window.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

// Drives the one KeyHookWnd instance by sending messages to its window and reads the commands it
// pushes through the OnEnter monitor. SendMessageW returns after the window has handled the
// message, so the events can be taken straight afterwards. The instance, the two maps and the seen
// list outlive a test, which is why set-up and tear-down reset them.
class KeyHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ovelcmd::BuildCommandCatalogue();
        OVELCMD_AttachCmdMonitor(&OnEnter, nullptr);
        // Cleared after the monitor is attached, so nothing reported earlier counts as this test's
        // event.
        SeenCommands().clear();
        g_records.clear();
        g_keyStates.clear();
    }
    void TearDown() override {
        // Stops the hook while the monitor is still attached, whatever the test left running;
        // otherwise the next test would meet a running hook, which only takes new values on Start.
        KeyHookWnd::Instance().Stop();
        OVELCMD_DetachCmdMonitor(&OnEnter, nullptr);
    }

    // Pushes a command by name; its result 0 when it has one.
    static int Push(const wchar_t* name) {
        const OVELCMD_HANDLE handle = OVELCMD_GetCommand(name);
        EXPECT_NE(handle, 0u) << name;
        OVELCMD_PushCommand(handle, 1);
        // -100 marks a command without results, so it cannot pass for the 0 or 1 of CmdIsRunning.
        return OVELCMD_GetResultCount(handle) > 0 ? OVELCMD_GetResultValue(handle, 0) : -100;
    }

    // The key events the window pushed since the last call.
    static std::vector<Seen> TakeKeyEvents() {
        std::vector<Seen> events;
        // The prefix takes in CmdGetInput and CmdGetHIDInput but leaves out CmdStart, CmdStop and
        // CmdIsRunning.
        for (const Seen& s : SeenCommands())
            if (s.name.rfind(L"CmdKeyhook::CmdGet", 0) == 0) events.push_back(s);
        // Drops the other commands too, so each call starts from an empty list.
        SeenCommands().clear();
        return events;
    }

    // Destroyed with the fixture, after TearDown, so the simulated state still exists while the
    // hook stops.
    testsupport::ScopedSimInstance sim_{L"keyhook"};
};

// Each row: a raw keyboard record, the modifiers and lock state it meets,
// and the event it gives (none: code 0).
struct RawCase {
    const char* what;
    int vkey;
    int scan;
    USHORT flags;
    UINT message;
    bool shift, alt, ctrl;
    // Stored under the row's own key, so it counts for the lock rows and is 0 elsewhere.
    SHORT lockState;  // of the lock key the record names
    int code;         // 0: no event
};

TEST_F(KeyHookTest, RawKeyboardRecordsGiveMapCodesForPressesOnly) {
    // The lock rows show that the code does not follow the low bit alone. For Num Lock, 0x0001 and
    // 0xFF80 both give 63, 0x0000 and 0xFF81 both give 62, and 0x8000 gives 61. The two 0xFF8x
    // rows have the high bit set, and there the low bit works the other way round.
    const RawCase cases[] = {
        {"volume up press", VK_VOLUME_UP, 0x30, RI_KEY_E0, WM_KEYDOWN, false, false, false, 0, 14},
        {"volume up release", VK_VOLUME_UP, 0x30, RI_KEY_E0 | RI_KEY_BREAK, WM_KEYUP, false, false, false, 0, 0},
        {"mute press, Shift down", VK_VOLUME_MUTE, 0x20, RI_KEY_E0, WM_KEYDOWN, true, false, false, 0, 17},
        {"brightness up with Alt", 0xFF, 0x08, RI_KEY_E0, WM_SYSKEYDOWN, false, true, false, 0, 11},
        {"its release with Alt held", 0xFF, 0x08, RI_KEY_E0, WM_SYSKEYUP, false, true, false, 0, 0},
        {"0x77 not extended", 0xFF, 0x77, 0, WM_KEYDOWN, false, false, false, 0, 0},
        {"0x77 extended", 0xFF, 0x77, RI_KEY_E0, WM_KEYDOWN, false, false, false, 0, 20},
        {"0x77 with E0 and E1 is not extended", 0xFF, 0x77, RI_KEY_E0 | RI_KEY_E1, WM_KEYDOWN, false, false, false, 0, 0},
        {"0x38 extended, key 0x00", 0x00, 0x38, RI_KEY_E0, WM_KEYDOWN, false, false, false, 0, 58},
        {"0x38 extended, key 0xFF", 0xFF, 0x38, RI_KEY_E0, WM_KEYDOWN, false, false, false, 0, 58},
        {"an ordinary key", 'A', 0x1E, 0, WM_KEYDOWN, false, false, false, 0, 0},
        {"Num Lock, state 0x0001", VK_NUMLOCK, 0x45, 0, WM_KEYDOWN, false, false, false, 0x0001, 63},
        {"Num Lock, state 0xFF80", VK_NUMLOCK, 0x45, 0, WM_KEYDOWN, false, false, false, static_cast<SHORT>(0xFF80), 63},
        {"Num Lock, state 0xFF81", VK_NUMLOCK, 0x45, 0, WM_KEYDOWN, false, false, false, static_cast<SHORT>(0xFF81), 62},
        {"Num Lock, state 0x0000", VK_NUMLOCK, 0x45, 0, WM_KEYDOWN, false, false, false, 0x0000, 62},
        {"Num Lock, state 0x8000", VK_NUMLOCK, 0x45, 0, WM_KEYDOWN, false, false, false, kDown, 61},
        {"Scroll Lock, state 0x0000", VK_SCROLL, 0x46, 0, WM_KEYDOWN, false, false, false, 0x0000, 65},
        {"Caps Lock, state 0x0001", VK_CAPITAL, 0x3A, 0, WM_KEYDOWN, false, false, false, 0x0001, 69},
        {"Ctrl+Alt+Shift and scan 0x35", VK_OEM_2, 0x35, 0, WM_SYSKEYDOWN, true, true, true, 0, 31},
        {"Alt+Shift and scan 0x35", VK_OEM_2, 0x35, 0, WM_SYSKEYDOWN, true, true, false, 0, 0},
        {"Ctrl+Alt+Shift and scan 0x35 released", VK_OEM_2, 0x35, 0, WM_SYSKEYUP, true, true, true, 0, 0},
    };
    KeyHookWnd& hook = KeyHookWnd::Instance();
    // With 8 as the first argument the window takes raw input records; the PS/2 test passes 7 to
    // get the other source.
    hook.Start(8, 0, false);
    ASSERT_NE(hook.Window(), nullptr);
    std::uintptr_t handle = 0x1000;
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the whole map, so no state carries over from the row before. A map keeps the
        // first of two equal keys, so a row whose own key is Shift, Alt or Ctrl would lose its
        // lockState.
        g_keyStates = {{VK_SHIFT, c.shift ? kDown : SHORT(0)},
                       {VK_MENU, c.alt ? kDown : SHORT(0)},
                       {VK_CONTROL, c.ctrl ? kDown : SHORT(0)},
                       {c.vkey, c.lockState}};
        // A fresh handle for each row, from 0x1001 on, so a row cannot read an earlier record.
        g_records[++handle] = RawKeyboardRecord(c.vkey, c.scan, c.flags, c.message);
        ::SendMessageW(hook.Window(), WM_INPUT, RIM_INPUTSINK, static_cast<LPARAM>(handle));
        const std::vector<Seen> events = TakeKeyEvents();
        if (c.code == 0) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        // Ends the test on a mismatch, since events[0] is read next; the remaining rows then do
        // not run.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, L"CmdKeyhook::CmdGetInput");
        // Ctrl has no place in the event: mute with Shift gives 0, 17, 1, 0, and Ctrl+Alt+Shift
        // with scan 0x35 gives 0, 31, 1, 1.
        EXPECT_EQ(events[0].results, (std::vector<int>{0, c.code, c.shift ? 1 : 0, c.alt ? 1 : 0}));
        EXPECT_EQ(events[0].xml, 1);
    }
}

// Each refused record differs from a good one in a single way: its type, its length or being
// unreadable.
TEST_F(KeyHookTest, RecordsThatAreNotKeyboardRecordsGiveNothing) {
    KeyHookWnd& hook = KeyHookWnd::Instance();
    hook.Start(8, 0, false);
    const std::string keyboard = RawKeyboardRecord(VK_VOLUME_UP, 0x30, RI_KEY_E0, WM_KEYDOWN);
    g_records[1] = RawKeyboardRecord(VK_VOLUME_UP, 0x30, RI_KEY_E0, WM_KEYDOWN, RIM_TYPEMOUSE);
    g_records[2] = keyboard.substr(0, keyboard.size() - 1);  // one byte short
    for (LPARAM handle : {LPARAM(1), LPARAM(2), LPARAM(3) /* unreadable */}) {
        SCOPED_TRACE(handle);
        ::SendMessageW(hook.Window(), WM_INPUT, RIM_INPUTSINK, handle);
        EXPECT_TRUE(TakeKeyEvents().empty());
    }
    // The complete record gives its event, which proves that the silence before came from the
    // records and not from a deaf window.
    g_records[4] = keyboard;
    ::SendMessageW(hook.Window(), WM_INPUT, RIM_INPUTSINK, 4);
    EXPECT_EQ(TakeKeyEvents().size(), 1u);
}

// Windows Vista and earlier: the PS/2 library owns the keys and hands the
// window hook records; only their low bytes count.
TEST_F(KeyHookTest, Ps2HookRecordsOnVista) {
    KeyHookWnd& hook = KeyHookWnd::Instance();
    hook.Start(7, 0, false);
    ASSERT_NE(hook.Window(), nullptr);
    // Compared as 32 bits, which is enough because window handles carry no more than that, even in
    // a 64-bit process.
    EXPECT_EQ(simnb::GetDword(L"TapHookPS2", L"Window", 0),
              static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(hook.Window())));
    EXPECT_EQ(simnb::GetDword(L"TapHookPS2", L"Message", 0), ovelcmd::TapHookPs2Message());
    EXPECT_NE(ovelcmd::TapHookPs2Message(), 0u);

    struct Ps2Case {
        const char* what;
        // Key, scan code and flags. In the first row 0x1AF and 0x230 count as 0xAF and 0x30, which
        // is volume up. Flag 0x01 marks an extended key and 0x80 a release, so 0x81 is the release
        // of an extended key.
        TapHookRecord record;
        SHORT numLock;
        int code;  // 0: no event
    } cases[] = {
        {"volume up press", {0x1AF, 0x230, 0x01}, 0, 14},
        {"volume up release", {0xAF, 0x30, 0x81}, 0, 0},
        {"0x77 not extended", {0xFF, 0x77, 0x00}, 0, 0},
        {"0x77 extended", {0xFF, 0x77, 0x01}, 0, 20},
        {"Num Lock toggled on", {VK_NUMLOCK, 0x45, 0x00}, 0x0001, 63},
    };
    for (Ps2Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Shift and Alt are absent and read as up, hence the two zeros that end the expected
        // results.
        g_keyStates = {{VK_NUMLOCK, c.numLock}};
        ::SendMessageW(hook.Window(), WM_INPUT, 0, reinterpret_cast<LPARAM>(&c.record));
        const std::vector<Seen> events = TakeKeyEvents();
        if (c.code == 0) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].results, (std::vector<int>{0, c.code, 0, 0}));
    }

    // A record address that does not point at readable memory is dropped.
    for (LPARAM bad : {LPARAM(0), LPARAM(0x10)}) {
        ::SendMessageW(hook.Window(), WM_INPUT, 0, bad);
        // Addresses this low are not mapped on Windows, so an unguarded read would end the test
        // program before this check.
        EXPECT_TRUE(TakeKeyEvents().empty());
    }
}

// The usage travels in wParam and the page in lParam; the pair together selects the code.
TEST_F(KeyHookTest, HidUsagesAreReportedEvenWhenUnknown) {
    KeyHookWnd& hook = KeyHookWnd::Instance();
    hook.Start(8, 0, false);
    const UINT message = ovelcmd::TapHookUsbMessage();
    ASSERT_NE(message, 0u);
    EXPECT_EQ(message, ::RegisterWindowMessageW(L"TapHookUSB"));
    struct {
        int page, usage, code;
    } const cases[] = {
        {0x0C, 0x6F, 11}, {0x0C, 0x70, 12}, {0xFFBC, 0x28, 27}, {0x01, 0xC6, 29},
        {0x0C, 0xE9, 74}, {0x0C, 0xEA, 75}, {0x0C, 0xE2, 76}, {0x0C, 0xCD, -1},
    };
    for (const auto& c : cases) {
        ::SendMessageW(hook.Window(), message, static_cast<WPARAM>(c.usage), static_cast<LPARAM>(c.page));
        const std::vector<Seen> events = TakeKeyEvents();
        ASSERT_EQ(events.size(), 1u) << c.usage;
        EXPECT_EQ(events[0].name, L"CmdKeyhook::CmdGetHIDInput");
        EXPECT_EQ(events[0].results, (std::vector<int>{0, c.code, c.page, c.usage}));
        EXPECT_EQ(events[0].xml, 1);
    }
    ::SendMessageW(hook.Window(), message, 0, 0x0C);
    // Usage 0 is the exception: it gives no event at all, not even one with -1.
    EXPECT_TRUE(TakeKeyEvents().empty());
}

TEST_F(KeyHookTest, StartStopAndASecondStartThroughTheCommands) {
    EXPECT_EQ(Push(L"CmdKeyhook::CmdIsRunning"), 0);
    Push(L"CmdKeyhook::CmdStart");
    EXPECT_EQ(Push(L"CmdKeyhook::CmdIsRunning"), 1);
    const std::vector<HWND> windows = OwnWindowsTitled(L"-KeyHook Dialog-");
    ASSERT_EQ(windows.size(), 1u);
    HWND window = windows[0];
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"-KeyHook Dialog-");
    EXPECT_FALSE(::IsWindowVisible(window));
    // Loaded, or released and loaded again when an earlier start left it.
    std::vector<std::wstring> calls = UsbCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::wstring>(calls.end() - 2, calls.end()),
              (std::vector<std::wstring>{L"load", L"HIDKbdLoadDevice"}));
    // Empties the log, so the check after the second start sees that start's calls alone.
    simnb::DeleteValue(L"TapHookUSB", L"Calls");
    EXPECT_EQ(simnb::GetDword(L"TapHookUSB", L"Window", 0), static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(window)));
    EXPECT_EQ(simnb::GetDword(L"TapHookUSB", L"Message", 0), ::RegisterWindowMessageW(L"TapHookUSB"));

    // A running hook only takes the new values.
    Push(L"CmdKeyhook::CmdStart");
    // The same handle, not merely one window: the second start must not destroy and recreate it.
    EXPECT_EQ(OwnWindowsTitled(L"-KeyHook Dialog-"), (std::vector<HWND>{window}));
    EXPECT_TRUE(UsbCalls().empty());

    Push(L"CmdKeyhook::CmdStop");
    EXPECT_EQ(Push(L"CmdKeyhook::CmdIsRunning"), 0);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_TRUE(UsbCalls().empty());  // the USB library stays loaded

    // The next start releases and reloads it.
    Push(L"CmdKeyhook::CmdStart");
    EXPECT_EQ(UsbCalls(), (std::vector<std::wstring>{L"unload", L"load", L"HIDKbdLoadDevice"}));
    EXPECT_EQ(OwnWindowsTitled(L"-KeyHook Dialog-").size(), 1u);
}

// The notice lives in storage and is valid until the next call with the same storage. One buffer
// can serve several messages because each SendMessageW is finished before the next notice is
// built.
DEV_BROADCAST_DEVICEINTERFACE_W* InterfaceNotice(std::vector<unsigned char>& storage, const std::wstring& name) {
    // The structure already holds one character of the name, so adding name.size() characters
    // leaves room for the terminator.
    storage.assign(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + name.size() * sizeof(wchar_t), 0);
    auto* notice = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(storage.data());
    notice->dbcc_size = static_cast<DWORD>(storage.size());
    notice->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(notice->dbcc_name, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return notice;
}

TEST_F(KeyHookTest, NetworkAdapterArrivalsReloadTheUsbLibraryOnModelTen) {
    KeyHookWnd& hook = KeyHookWnd::Instance();
    hook.Start(8, 10, false);
    // Start itself loads the library; clearing the log leaves just the calls that the device
    // messages cause.
    simnb::DeleteValue(L"TapHookUSB", L"Calls");
    std::vector<unsigned char> storage;
    const std::wstring adapter = L"\\\\?\\PCI#VEN_8086#3&11583659&0&C8#{ad498944-762f-11d0-8dcb-00c04fc3358c}";

    ::SendMessageW(hook.Window(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    ::SendMessageW(hook.Window(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                   reinterpret_cast<LPARAM>(InterfaceNotice(storage, L"\\\\?\\USB#{a5dcbf10-6530-11d2-901f-00c04fb951ed}")));
    // The class must come after the name's first four characters.
    ::SendMessageW(hook.Window(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                   reinterpret_cast<LPARAM>(InterfaceNotice(storage, L"{ad498944-762f-11d0-8dcb-00c04fc3358c}")));
    // None of the three reloads: no notice at all, another device class, and the right class
    // placed at the very start of the name.
    EXPECT_TRUE(UsbCalls().empty());

    ::SendMessageW(hook.Window(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                   reinterpret_cast<LPARAM>(InterfaceNotice(storage, adapter)));
    // The old copy has to go before the new one is loaded, so the order is part of the check.
    EXPECT_EQ(UsbCalls(), (std::vector<std::wstring>{L"unload", L"load", L"HIDKbdLoadDevice"}));
    EXPECT_EQ(ovelcmd::TapHookUsbMessage(), ::RegisterWindowMessageW(L"TapHookUSB"));
}

}  // namespace
