/*
 * Stands in for the hardware and user input that the silent-mode and keyboard backlight tests
 * depend on, and brings the engine's process-wide state to a known start for each test. The fakes
 * are plain functions handed to the engine by pointer, so they share file-level variables and one
 * request list, which SetUp resets before installing them. A helper window records the messages it
 * gets, and a timer helper replays one real timer message so that tests need not wait out each
 * interval. TearDown removes the fakes and clears what would otherwise leak into the next test.
 */
#include "silent_keyboard_fixture.h"

#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/user_context.h>

#include <ovelbase/Timer.h>

#include <ntddscsi.h>
#include <objbase.h>
#include <powrprof.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>

namespace bios2test {

namespace {

constexpr wchar_t kWindowClass[] = L"Bios2TestWindow";
constexpr wchar_t kShiftoraKey[] = L"Software\\Korvane\\Shiftora";

DWORD g_idle_ms = 0;
bool g_last_input_fails = false;

// The clock stands still at a fixed tick and only the distance to the last input varies: an idle
// time of 60000 gives a last input at 49940000. A failing call leaves both outputs untouched.
bool FakeLastInput(DWORD* lastInputTick, DWORD* nowTick) {
    if (g_last_input_fails) return false;
    *nowTick = 50000000;
    *lastInputTick = *nowTick - g_idle_ms;
    return true;
}

wchar_t DriveOf(HANDLE device) { return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(device) - 0x1000); }

// E and G are optical with the fixed disk F between them, so a walk over the letters must pass a
// drive of another type to reach the second one.
UINT FakeDriveType(const wchar_t* root) {
    switch (root[0]) {
        case L'E':
        case L'G': return DRIVE_CDROM;
        case L'F': return DRIVE_FIXED;
        default: return DRIVE_NO_ROOT_DIR;
    }
}

// The handle carries the drive letter: E (0x45) becomes 0x1045, and DriveOf takes the 0x1000 off
// again. No real device is opened, so such a handle must reach only the other fakes. A path with a
// trailing backslash has seven characters and is refused.
HANDLE FakeOpen(const wchar_t* path) {
    // "\\.\E:"
    if (std::wcslen(path) != 6 || std::wcsncmp(path, L"\\\\.\\", 4) != 0) return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x1000 + path[4]));
}

// Writes each request as the letter, a colon and the command bytes in hex, so bytes 1B 00 on drive
// E read "E: 1B 00". Only CdbLength bytes count, not the whole array. The data buffer and the
// returned size are left alone.
BOOL FakeControl(HANDLE device, DWORD code, void* in, DWORD, void*, DWORD, DWORD*) {
    if (code != IOCTL_SCSI_PASS_THROUGH_DIRECT) return FALSE;
    auto* request = static_cast<SCSI_PASS_THROUGH_DIRECT*>(in);
    std::wstring line{DriveOf(device), L':'};
    for (int i = 0; i < request->CdbLength; ++i) {
        wchar_t byte[4];
        std::swprintf(byte, 4, L" %02X", request->Cdb[i]);
        line += byte;
    }
    OddRequests().push_back(line);
    request->ScsiStatus = 0;
    return TRUE;
}

BOOL FakeClose(HANDLE) { return TRUE; }

const ovelcmd::OddDriveIo kRecordingDrives = {&FakeDriveType, &FakeOpen, &FakeControl, &FakeClose};

void ClearEngineKeys() {
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kShiftoraKey);
}

}  // namespace

std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

void PrintTo(const WindowMessage& m, std::ostream* os) {
    char text[64];
    std::snprintf(text, sizeof(text), "{0x%X, 0x%llX, 0x%llX}", m.message, static_cast<unsigned long long>(m.wParam),
                  static_cast<unsigned long long>(m.lParam));
    *os << text;
}

TestWindow::TestWindow(const wchar_t* title, LRESULT answer) : answer_(answer) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &TestWindow::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    ::RegisterClassW(&wc);  // fails harmlessly when already registered
    hwnd_ = ::CreateWindowExW(0, kWindowClass, title, WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, wc.hInstance,
                              this);
    EXPECT_NE(hwnd_, nullptr);
    // FindWindowW returns a single match, so a second window of the same title could receive the
    // messages meant for this one.
    EXPECT_EQ(::FindWindowW(nullptr, title), hwnd_) << "another window has the title";
}

TestWindow::~TestWindow() {
    if (hwnd_) ::DestroyWindow(hwnd_);
}

// Posted messages wait in the queue until they are pumped here, so this must run on the thread
// that created the window. The reference stays bound to the live list, which later messages
// extend.
const std::vector<WindowMessage>& TestWindow::Received() {
    MSG msg;
    while (::PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    return received_;
}

LRESULT CALLBACK TestWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TestWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Records only WM_USER up to 0xBFFF; system messages and registered ones (0xC000 and up) get
    // the default handling. Messages that arrive before WM_NCCREATE has stored the object find a
    // null pointer and go the same way.
    if (self && message >= WM_USER && message < 0xC000) {
        self->received_.push_back({message, wParam, lParam});
        return self->answer_;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

TickDriver::TickDriver(Timer& timer) : id_(timer.GetTimerId()) {}

// The first call waits up to 30 seconds for a genuine WM_TIMER of this id and keeps it; later
// calls dispatch the kept message again at once. Messages of other timers on that window taken
// during the wait are dropped.
bool TickDriver::Tick() {
    if (!captured_) {
        HWND window = Timer::GetWindow();
        const DWORD start = ::GetTickCount();
        while (!captured_ && ::GetTickCount() - start < 30000) {
            MSG msg;
            while (!captured_ && ::PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
                if (msg.wParam == id_) {
                    tick_ = msg;
                    captured_ = true;
                }
            }
            // The 20 ms bound brings the loop back to its deadline check even when no timer
            // message comes.
            if (!captured_) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_TIMER);
        }
        if (!captured_) return false;
    }
    ::DispatchMessageW(&tick_);
    return true;
}

std::vector<std::wstring>& OddRequests() {
    static std::vector<std::wstring> requests;
    return requests;
}

const ovelcmd::OddDriveIo& RecordingDrives() { return kRecordingDrives; }

void SetIdleMs(DWORD idle) { g_idle_ms = idle; }
void SetLastInputFails(bool fails) { g_last_input_fails = fails; }

void SilentKeyboardTest::SetUp() {
    // A user the engine knows no SID of: its per-user values stay in this
    // process's HKEY_CURRENT_USER, the private hive, where HwFeat (not the
    // local system here) keeps its own.
    ovelcmd::TheUserContext().SetUser(kUnknownUser);
    ClearEngineKeys();
    OddRequests().clear();
    ovelcmd::SetOddDriveIo(&kRecordingDrives);
    g_idle_ms = 0;
    g_last_input_fails = false;
    ovelcmd::SetLastInputSource(&FakeLastInput);
    ovelcmd::BuildCommandCatalogue();
    // The engine-wide words as the engine loads them.
    ovelcmd::SilentModeStatus() = 2;
    ovelcmd::SilentModeSupported() = 0;
    ovelcmd::SilentOption() = 0;
    ovelcmd::KeyboardBacklitStatus() = 2;
    ovelcmd::AlsPresent() = 1;
    ovelcmd::KeyboardBacklightLevelCount() = 0;
    ovelcmd::InitSilentMode();
    ovelcmd::InitKeyboardBacklight();
}

void SilentKeyboardTest::TearDown() {
    OVELCMD_Release();
    ovelcmd::TheUserContext().SetUser(L"");
    ovelcmd::SetLastInputSource(nullptr);
    ovelcmd::SetOddDriveIo(nullptr);
    // The model belongs to the engine, not to the fixture, so an idle timeout or dimmed state left
    // here would carry over.
    ovelcmd::KeyboardBacklightModel& model = ovelcmd::EngineKeyboardBacklightModel();
    model.idleTimeout = 0;
    model.dimmed = 0;
    model.last7AState = 0;
    ClearEngineKeys();
    if (!shiftora_.empty()) {
        ::DeleteFileW(shiftora_.c_str());
        shiftora_.clear();
    }
}

// The values fill parameters 0, 1 and so on in list order. The checks are not fatal: after a
// failure the test goes on with the handle returned.
OVELCMD_HANDLE SilentKeyboardTest::Push(const wchar_t* name, std::initializer_list<int> params) {
    OVELCMD_HANDLE command = OVELCMD_GetCommand(name);
    EXPECT_NE(command, 0u) << "no command " << ::testing::PrintToString(std::wstring(name));
    int index = 0;
    for (int value : params) OVELCMD_SetParamValue(command, index++, value);
    EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
    return command;
}

// Matches only at the start of a line: 0x32 gives "32:", so a 32 among another call's data bytes
// is not taken for it.
std::vector<std::wstring> SilentKeyboardTest::BiosCalls(int function) {
    wchar_t prefix[8];
    std::swprintf(prefix, 8, L"%02X:", function);
    std::vector<std::wstring> out;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// StringFromGUID2 writes upper-case hex, so expected values must go through Lower as well before
// they are compared.
std::wstring SilentKeyboardTest::ActiveScheme() {
    GUID* active = nullptr;
    if (::PowerGetActiveScheme(nullptr, &active) != ERROR_SUCCESS || !active) return L"(none)";
    wchar_t text[64] = {};
    ::StringFromGUID2(*active, text, 64);
    ::LocalFree(active);
    return Lower(text);
}

void SilentKeyboardTest::SetActiveScheme(const wchar_t* scheme) {
    GUID guid{};
    ASSERT_EQ(::CLSIDFromString(scheme, &guid), NOERROR);
    ASSERT_EQ(::PowerSetActiveScheme(nullptr, &guid), static_cast<DWORD>(ERROR_SUCCESS));
}

void SilentKeyboardTest::InstallShiftora() {
    wchar_t programFiles[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramFiles%", programFiles, MAX_PATH);
    std::wstring dir = std::wstring(programFiles) + L"\\Korvane";
    ::CreateDirectoryW(dir.c_str(), nullptr);
    dir += L"\\Shiftora";
    ::CreateDirectoryW(dir.c_str(), nullptr);
    // Remembered before the file is created, so TearDown deletes it even if a later step fails;
    // the folders stay.
    shiftora_ = dir + L"\\Shiftora.exe";
    HANDLE file = ::CreateFileW(shiftora_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
}

}  // namespace bios2test
