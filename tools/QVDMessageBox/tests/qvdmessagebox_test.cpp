// QVDMessageBox as its own process: found by its title, driven by clicks on
// its owner-drawn buttons, checked through the prompt counter HwFeat keeps
// beside itself, the BIOS stand-in's entries, the recorder that stands in
// for the main program, and the screen.
#include <simnb/state.h>

#include <ovel/unique_handle.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// GetDlgItem finds the controls of the other process by these ids. The first three repeat the
// constants in CPopupMessageDlg and must change together with them.
constexpr UINT kCheckId = 200010, kOkId = 200028, kCancelId = 200029, kCloseId = 200032;

// The folder names end in a backslash because callers append a file name directly. Tool and Work
// are separate so that a program started from the current folder can be told from one started
// beside the popup.
std::wstring Root() { return testsupport::SuiteDir() + L"QVDMessageBoxTest\\"; }
std::wstring ToolFolder() { return Root() + L"Tool\\"; }
std::wstring WorkFolder() { return Root() + L"Work\\"; }
std::wstring CounterFile() { return ToolFolder() + L"conf.ini"; }

// Binary mode keeps each line end a single byte, so the file can be compared byte for byte with
// WrittenByTest. The stream is a temporary, closed at the end of the statement, so the file is
// complete before a popup starts.
void WriteCounter(int value) {
    std::ofstream(std::filesystem::path(CounterFile()), std::ios::binary | std::ios::trunc) << "[BatteryLifeExtender]\nnValue=" << value
                                                                    << "\n";
}

// A file that cannot be opened gives an empty string, which differs from any text WrittenByTest
// builds.
std::string ReadCounterFile() {
    std::ifstream in(std::filesystem::path(CounterFile()), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value as HwFeat reads it: the number after "nValue=".
int CounterValue(const std::string& text) {
    // The 7 is the length of "nValue=". atoi stops at the first character that is not part of the
    // number, so "nValue=-2" followed by a line end gives -2; text without the key gives 0.
    const size_t at = text.find("nValue=");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 7);
}

// Must build the same bytes as WriteCounter. Comparing the whole text, not just the number, also
// reveals a rewrite that stored the same value in another layout.
std::string WrittenByTest(int value) { return "[BatteryLifeExtender]\nnValue=" + std::to_string(value) + "\n"; }

// The program started with exactly this text after its quoted path, in a
// job of its own that every program it starts joins too.
class Popup {
public:
    explicit Popup(const std::wstring& arguments) {
        // Nothing is put between the closing quote and the arguments, so the blank before a switch
        // has to be in the caller's string. CreateProcessW may write into its command line, hence
        // a local, writable string.
        std::wstring line = L"\"" + ToolFolder() + L"QVDMessageBox.exe\"" + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info = {};
        job_.reset(::CreateJobObjectW(nullptr, nullptr));
        // The process is created suspended so that it is in the job before it runs its first
        // instruction. If it ran at once, a program it started before the assignment would stay
        // outside the job and AllEnded would not wait for it.
        started_ = job_ && ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                            WorkFolder().c_str(), &startup, &info) != FALSE;
        if (!started_) return;
        // Closes the thread handle when the constructor returns; the thread itself runs on. The
        // raw handle stays valid for ResumeThread below.
        ovel::UniqueHandle thread(info.hThread);
        process_.reset(info.hProcess);
        pid_ = info.dwProcessId;
        // ResumeThread gives the previous suspend count, or DWORD(-1) when it fails. If the
        // assignment fails the process is left suspended, started_ becomes false and the
        // destructor terminates it.
        started_ = ::AssignProcessToJobObject(job_.get(), info.hProcess) && ::ResumeThread(info.hThread) != DWORD(-1);
    }
    ~Popup() {
        // A wait of 0 only asks whether the process still runs, for instance after a failed
        // assertion left the popup open. TerminateProcess returns before the process is gone, so a
        // second wait follows.
        if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_.get(), 99);
            ::WaitForSingleObject(process_.get(), 30000);
        }
    }
    bool Started() const { return started_; }
    HWND Window(DWORD timeout_ms = 60000) {
        // Only a found window is remembered, so a failed search is tried again on the next call.
        // Once found, the handle is returned without a new search, even if the window has been
        // destroyed since.
        if (!window_) window_ = testsupport::WaitForProcessWindow(pid_, L"QVDMessageBox", timeout_ms);
        return window_;
    }
    // May wait for the window first if it has not been found yet. An id the popup did not create
    // gives null, which the tests use to check that the box is absent.
    HWND Control(UINT id) { return ::GetDlgItem(Window(), static_cast<int>(id)); }
    bool Ended(DWORD timeout_ms = 30000) const {
        return process_ && ::WaitForSingleObject(process_.get(), timeout_ms) == WAIT_OBJECT_0;
    }
    // The popup and every program it started have ended: whatever they were
    // to record is recorded.
    bool AllEnded(DWORD timeout_ms = 60000) const {
        // The timeout is applied to each of the two waits separately, so the default can add up to
        // two minutes.
        return Ended(timeout_ms) && testsupport::WaitFor(
                                        [&] {
                                            JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
                                            // A failed query counts as still running, so it can
                                            // only prolong the wait and not pass for an ended job.
                                            return ::QueryInformationJobObject(job_.get(),
                                                                               JobObjectBasicAccountingInformation,
                                                                               &info, sizeof info, nullptr) &&
                                                   info.ActiveProcesses == 0;
                                        },
                                        timeout_ms);
    }
    void Click(UINT id) {
        HWND control = Control(id);
        // A failed assertion here leaves only Click, not the calling test, which goes on to its
        // next step.
        ASSERT_NE(control, nullptr) << "control " << id;
        RECT rc;
        ::GetClientRect(control, &rc);
        // The point is the middle of the button in its own client coordinates: a client area of
        // 100 by 38 gives (50, 19).
        ASSERT_TRUE(testsupport::ClickAt(control, rc.right / 2, rc.bottom / 2));
        // The click is handled before a message sent afterwards returns.
        testsupport::Send(Window(), WM_NULL, 0, 0);
    }
    // Every message posted to the popup so far has been handled, and it
    // still runs: a pointer move posted after them onto this button has
    // made the button take the capture (its hover).
    bool TookPostedMessages(UINT id, DWORD timeout_ms = 30000) {
        // The button belongs to the same thread as the popup window, and posted messages leave a
        // thread's queue in order. The capture therefore cannot appear before the earlier messages
        // have been handled.
        HWND control = Control(id);
        RECT rc;
        if (!control || !::GetClientRect(control, &rc) ||
            !testsupport::Post(control, WM_MOUSEMOVE, 0, MAKELPARAM(rc.right / 2, rc.bottom / 2)))
            return false;
        const DWORD thread = ::GetWindowThreadProcessId(control, nullptr);
        return testsupport::WaitFor(
            [&] {
                // The capture belongs to a thread, and GetCapture would only see that of the test
                // itself, so the popup's thread is asked from outside. The call fails unless
                // cbSize is set.
                GUITHREADINFO info = {};
                info.cbSize = sizeof info;
                return ::GetGUIThreadInfo(thread, &info) && info.hwndCapture == control;
            },
            timeout_ms);
    }

private:
    ovel::UniqueHandle job_;
    ovel::UniqueHandle process_;
    DWORD pid_ = 0;
    HWND window_ = nullptr;
    // True only when the job, the process, the assignment and the resume have all succeeded.
    bool started_ = false;
};

std::vector<std::wstring> MainProgramStarts() { return simnb::GetLines(L"Recorder", L"ovelsettings.exe.Line"); }

std::vector<std::wstring> WaitForMainProgram(size_t count) {
    // The outcome of the wait is ignored on purpose: after a timeout the caller's comparison shows
    // what was recorded instead. The lines are read in full, so more starts than expected show up
    // too.
    testsupport::WaitFor([&] { return MainProgramStarts().size() >= count; }, 60000);
    return MainProgramStarts();
}

class QvdMessageBoxTest : public ::testing::Test {
protected:
    // Parks the pointer in the bottom right corner of the screen, so that a real pointer resting
    // on a button does not disturb the hover and click steps.
    void SetUp() override {
        ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
        WriteCounter(3240);
    }
    // As a fixture member it exists before SetUp and outlives the test body, so each Popup
    // declared in a test is destroyed before it.
    testsupport::ScopedSimInstance sim_{L"qvdmb"};
};

// ---------------------------------------------------------------- switches

struct SwitchCase {
    const wchar_t* arguments;
    bool check_box;      // mode 1
    bool starts_main;    // modes 1 to 3
};

TEST_F(QvdMessageBoxTest, SwitchPicksTheModeWithoutRegardToCase) {
    // The popup drops leading blanks only and compares the rest as a whole. So "  /USB" is mode 2,
    // while " /BOOT " keeps its last blank, " /BLE /USB" equals no single switch and " BLE" lacks
    // the slash; these three fall back to mode 0, as does the empty line.
    const SwitchCase cases[] = {
        {L" /ble", true, true},       {L" /BLE", true, true},    {L"  /USB", false, true},
        {L" /Boot", false, true},     {L" /BOOT ", false, false}, {L"", false, false},
        {L" /BLE /USB", false, false}, {L" BLE", false, false},
    };
    for (const SwitchCase& c : cases) {
        // Copies each wide character into a char for the trace text, which is enough because the
        // arguments are plain ASCII.
        SCOPED_TRACE(testing::Message() << "arguments [" << std::string(c.arguments, c.arguments + wcslen(c.arguments))
                                        << "]");
        // The simulated state lasts for the whole test, not for one case. Without clearing, the
        // line left by the first case would satisfy the wait of the next one at once.
        simnb::Clear(L"Recorder");
        Popup popup(c.arguments);
        ASSERT_TRUE(popup.Started());
        ASSERT_NE(popup.Window(), nullptr);
        EXPECT_EQ(popup.Control(kCheckId) != nullptr, c.check_box);
        ASSERT_NE(popup.Control(kOkId), nullptr);
        ASSERT_NE(popup.Control(kCancelId), nullptr);
        popup.Click(kOkId);
        EXPECT_TRUE(popup.Ended());
        if (c.starts_main) {
            // By full path from the program's folder, not the current folder's copy.
            EXPECT_EQ(WaitForMainProgram(1), std::vector<std::wstring>{L"\"" + ToolFolder() + L"OvelSettings.exe\""});
        } else {
            // An empty record proves something only when no process is left that could still add
            // to it, so the wait comes first.
            EXPECT_TRUE(popup.AllEnded());
            EXPECT_TRUE(MainProgramStarts().empty());
        }
    }
}

TEST_F(QvdMessageBoxTest, UninstShowsNothingAndEnds) {
    for (const wchar_t* arguments : {L" /uninst", L" /UNINST"}) {
        // InitInstance returns before it constructs the dialog, so the process ends without any
        // click.
        Popup popup(arguments);
        ASSERT_TRUE(popup.Started());
        EXPECT_TRUE(popup.Ended());
        EXPECT_EQ(popup.Window(0), nullptr) << "ended: no window of it comes any more";
    }
}

// ---------------------------------------------------------------- closing

TEST_F(QvdMessageBoxTest, EnterEscapeAndTheCloseCommandLeaveItOpen) {
    Popup popup(L" /USB");
    HWND window = popup.Window();
    ASSERT_NE(window, nullptr);
    // Enter and Escape go in as keys, the rest as posted messages. IDOK and IDCANCEL are the
    // commands handled by OnOK and OnCancel, whose overrides in CPopupMessageDlg have empty
    // bodies.
    testsupport::PressKey(window, VK_RETURN);
    testsupport::PressKey(window, VK_ESCAPE);
    testsupport::Post(window, WM_CLOSE);
    testsupport::Post(window, WM_COMMAND, IDOK);
    testsupport::Post(window, WM_COMMAND, IDCANCEL);
    // Posting returns before the message is handled, so checking straight away could pass for a
    // popup that has seen none of them. The pointer move only hovers over Cancel and does not
    // press it.
    EXPECT_TRUE(popup.TookPostedMessages(kCancelId));
    EXPECT_FALSE(popup.Ended(0));
    EXPECT_TRUE(::IsWindowVisible(window));

    // The Cancel button has its own id, 200029, not IDCANCEL, so a click on it closes the popup
    // although the posted command did not.
    popup.Click(kCancelId);
    EXPECT_TRUE(popup.AllEnded());
    EXPECT_TRUE(MainProgramStarts().empty()) << "Cancel starts nothing";
}

TEST_F(QvdMessageBoxTest, CloseButtonEndsWithoutStartingAnything) {
    // In this mode OK would start the main program, so an empty record also shows that the close
    // button does not act as OK.
    Popup popup(L" /BOOT");
    ASSERT_NE(popup.Window(), nullptr);
    popup.Click(kCloseId);
    EXPECT_TRUE(popup.AllEnded());
    EXPECT_TRUE(MainProgramStarts().empty());
}

// ---------------------------------------------------------------- never ask

struct NeverAskCase {
    const char* name;
    // Each click toggles the box, which starts unticked: an odd number leaves it ticked, an even
    // number unticked.
    int ticks;          // clicks on the box
    UINT closed_with;
    int counter_after;  // 3240: untouched
};

// The choice is written once, when the popup closes, from the box's final
// state: a box ticked and unticked again leaves the counter and the BIOS
// alone.
TEST_F(QvdMessageBoxTest, NeverAskIsWrittenOnceFromTheFinalBox) {
    // A box ticked at the end yields -2 whichever button closes the popup. Two clicks end unticked
    // and leave 3240; three end ticked and give -2.
    const NeverAskCase cases[] = {
        {"ticked, OK", 1, kOkId, -2},
        {"ticked, Cancel", 1, kCancelId, -2},
        {"ticked, close button", 1, kCloseId, -2},
        {"ticked and unticked, OK", 2, kOkId, 3240},
        {"ticked, unticked, ticked, Cancel", 3, kCancelId, -2},
        {"never ticked, OK", 0, kOkId, 3240},
    };
    for (const NeverAskCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records are reset for each case. Otherwise the -2 written by the third case would
        // still be in the file when the fourth expects 3240.
        WriteCounter(3240);
        simnb::Clear(L"Bios");
        Popup popup(L" /BLE");
        ASSERT_NE(popup.Window(), nullptr);
        for (int i = 0; i < c.ticks; ++i) {
            popup.Click(kCheckId);
            // Click returns only after the popup has handled it, so a write made by the box's own
            // handler would already be visible here.
            EXPECT_EQ(ReadCounterFile(), WrittenByTest(3240)) << "nothing is written while the popup is open";
        }
        popup.Click(c.closed_with);
        // The choice is written while the popup closes, so the file is read only after the process
        // has ended.
        EXPECT_TRUE(popup.Ended());
        // An untouched file must match byte for byte. After a write only the number counts,
        // because the program may lay out the file differently from WriteCounter.
        if (c.counter_after == 3240)
            EXPECT_EQ(ReadCounterFile(), WrittenByTest(3240)) << "the file is not rewritten";
        else
            EXPECT_EQ(CounterValue(ReadCounterFile()), c.counter_after);
        EXPECT_TRUE(simnb::GetLines(L"Bios", L"Entries").empty()) << "the BIOS feature is never switched";
    }
}

// ---------------------------------------------------------------- screen

int CountNear(const testsupport::ClientPixels& shot, RECT area, COLORREF colour, int tolerance = 20) {
    // Each channel may differ by the tolerance, inclusive. The channel values are promoted to int
    // before the subtraction, so a darker pixel gives a negative difference and not a wrapped one.
    // Grey 0x74 with tolerance 8 accepts 108 to 124 in each channel.
    return shot.Count(area, [&](COLORREF c) {
        return std::abs(GetRValue(c) - GetRValue(colour)) <= tolerance &&
               std::abs(GetGValue(c) - GetGValue(colour)) <= tolerance &&
               std::abs(GetBValue(c) - GetBValue(colour)) <= tolerance;
    });
}

TEST_F(QvdMessageBoxTest, ControlsSitAtTheirRectangles) {
    struct Case {
        const wchar_t* arguments;
        bool check_box;
    };
    for (const Case& c : {Case{L" /BLE", true}, Case{L" /USB", false}}) {
        Popup popup(c.arguments);
        HWND window = popup.Window();
        ASSERT_NE(window, nullptr);
        RECT rc;
        ::GetWindowRect(window, &rc);
        EXPECT_EQ(rc.right - rc.left, 390);
        EXPECT_EQ(rc.bottom - rc.top, 219);
        // Rectangles are relative to the popup, with right and bottom exclusive. OK ends at x 290
        // where Cancel begins, and the pair reaches the right and bottom edges at 390 and 219.
        const struct {
            UINT id;
            RECT rect;
        } controls[] = {{kOkId, {190, 181, 290, 219}},
                        {kCancelId, {290, 181, 390, 219}},
                        {kCloseId, {356, 8, 380, 32}},
                        {kCheckId, {87, 139, 107, 159}}};
        for (const auto& control : controls) {
            HWND child = popup.Control(control.id);
            // Only the battery-life-extender mode creates the box. In the other mode its absence
            // is the whole check, as there is no rectangle to compare.
            if (control.id == kCheckId && !c.check_box) {
                EXPECT_EQ(child, nullptr);
                continue;
            }
            ASSERT_NE(child, nullptr) << control.id;
            const RECT at = testsupport::ChildRect(window, child);
            EXPECT_TRUE(::EqualRect(&at, &control.rect))
                << control.id << ": " << at.left << "," << at.top << "," << at.right << "," << at.bottom;
        }
        EXPECT_EQ(testsupport::WindowText(popup.Control(kOkId)), L"OK");
        EXPECT_EQ(testsupport::WindowText(popup.Control(kCancelId)), L"Cancel");
        popup.Click(kCancelId);
        EXPECT_TRUE(popup.Ended());
    }
}

TEST_F(QvdMessageBoxTest, TextsAreDrawnInTheirRectangles) {
    for (const wchar_t* arguments : {L" /BLE", L" /USB", L""}) {
        // Skips the blank and the slash, so " /BLE" becomes "BLE". The empty line is tested first
        // because it has no two characters to skip. The name also goes into the picture's file
        // name.
        const std::wstring mode = arguments[0] ? std::wstring(arguments + 2) : L"none";
        SCOPED_TRACE(std::string(mode.begin(), mode.end()));
        Popup popup(arguments);
        HWND window = popup.Window();
        ASSERT_NE(window, nullptr);
        const bool ble = mode == L"BLE", message = mode != L"none";
        // The message and label areas overlap between y 140 and 152, so the colour has to tell
        // them apart: with tolerance 8 the message grey covers 108 to 124 and the label grey 152
        // to 168.
        const RECT title = {12, 7, 372, 32}, text = {87, 45, 367, 152}, label = {117, 140, 359, 155};
        // A window can be found before it has painted, so the capture is repeated until the
        // title's ink is there.
        auto shot = testsupport::CaptureClientWhen(
            window, [&](const testsupport::ClientPixels& s) { return CountNear(s, title, RGB(0x3F, 0x3F, 0x3F)) > 20; });
        testsupport::SavePixelsPng(shot, L"qvdmessagebox_" + mode);
        EXPECT_GT(CountNear(shot, title, RGB(0x3F, 0x3F, 0x3F)), 20);
        EXPECT_EQ(CountNear(shot, RECT{12, 45, 80, 152}, RGB(0x3F, 0x3F, 0x3F), 8), 0) << "title ink stays up top";
        // Comparing with the flag checks both directions: a mode with a message must show its ink,
        // and the mode without one must show next to none. The label check below works the same
        // way.
        EXPECT_EQ(CountNear(shot, text, RGB(0x74, 0x74, 0x74), 8) > 20, message);
        EXPECT_EQ(CountNear(shot, label, RGB(0xA0, 0xA0, 0xA0), 8) > 10, ble);
        // The warning icon at (17, 58).
        EXPECT_GT(CountNear(shot, RECT{17, 58, 65, 106}, RGB(0xE6, 0xA0, 0x14), 40), 50);
        // The OK face shows under its caption.
        EXPECT_GT(CountNear(shot, RECT{190, 181, 290, 219}, RGB(255, 255, 255), 10), 5) << "white OK caption";
        popup.Click(kCancelId);
        EXPECT_TRUE(popup.Ended());
    }
}

// A white backdrop of this process behind the popup: the shadow darkens it
// by its alpha.
class Backdrop {
public:
    // The window covers the primary screen and is shown without activation, so it does not take
    // the focus.
    Backdrop() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"QvdMessageBoxBackdrop";
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0,
                                  ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                  wc.hInstance, nullptr);
        ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        ::UpdateWindow(hwnd_);
        // The window belongs to this thread, so its messages are dispatched only while this thread
        // pumps. The constructor returns once nothing is left to repaint.
        testsupport::PumpUntil([&] { return !::GetUpdateRect(hwnd_, nullptr, FALSE); }, 30000);
    }
    ~Backdrop() { ::DestroyWindow(hwnd_); }

private:
    HWND hwnd_ = nullptr;
};

// Pixels of a screen rectangle as shown now.
struct ScreenPixels : testsupport::ClientPixels {
    static ScreenPixels Read(const RECT& area) {
        // The size is filled in only after a successful copy, so a width of 0 tells the caller
        // that the read failed.
        ScreenPixels result;
        const int w = area.right - area.left, h = area.bottom - area.top;
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        // A negative height makes the rows run from top to bottom, so the pixel at (x, y) has the
        // index y * w + x. With 32 bits per pixel the rows have no padding, which lets the loop
        // below run straight through w * h entries.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap && bits) {
            // The former bitmap has to be selected back before the new one is deleted, because GDI
            // does not delete a bitmap that is still selected into a device context.
            HGDIOBJ old = ::SelectObject(memory, bitmap);
            if (::BitBlt(memory, 0, 0, w, h, screen, area.left, area.top, SRCCOPY)) {
                ::GdiFlush();
                const auto* quads = static_cast<const RGBQUAD*>(bits);
                result.width = w;
                result.height = h;
                for (int i = 0; i < w * h; ++i)
                    result.pixels.push_back(RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue));
            }
            ::SelectObject(memory, old);
            ::DeleteObject(bitmap);
        }
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
        return result;
    }
    void Save(const std::wstring& name) const { testsupport::SavePixelsPng(*this, name); }
};

HWND ShadowOf(HWND popup) {
    HWND found = nullptr;
    testsupport::WaitFor(
        [&] {
            // Several top-level windows can share this class, so the owner decides which one
            // belongs to the popup. Null comes back if none appears in time.
            for (HWND w = ::FindWindowExW(nullptr, nullptr, L"QorinShadowWnd", nullptr); w;
                 w = ::FindWindowExW(nullptr, w, L"QorinShadowWnd", nullptr))
                if (::GetWindow(w, GW_OWNER) == popup) found = w;
            return found != nullptr;
        },
        30000);
    return found;
}

TEST_F(QvdMessageBoxTest, RoundedShapeWithAShadow15PixelsBeyondTheOutline) {
    // Declared before the popup so that the popup opens above it and is gone before the backdrop
    // is destroyed.
    Backdrop backdrop;
    Popup popup(L" /BLE");
    HWND window = popup.Window();
    ASSERT_NE(window, nullptr);

    // The shape of bitmap 137: the corners are cut.
    ovel::UniqueRegion shape(::CreateRectRgn(0, 0, 0, 0));
    // GetWindowRgn copies into a region that must already exist, hence the empty one above. ERROR
    // means that the window has no region, that is, a plain rectangle.
    ASSERT_NE(::GetWindowRgn(window, shape.get()), ERROR);
    // Points are relative to the popup's top left corner. In a 390 by 219 window the last pixel is
    // (389, 218), so the four corners lie outside the shape and the tested edge middles inside.
    const struct {
        int x, y;
        bool inside;
    } points[] = {{0, 0, false}, {389, 0, false}, {0, 218, false}, {389, 218, false},
                  {195, 0, true}, {0, 109, true},  {195, 109, true}, {389, 109, true}};
    for (const auto& p : points)
        EXPECT_EQ(::PtInRegion(shape.get(), p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;

    HWND shadow = ShadowOf(window);
    ASSERT_NE(shadow, nullptr);
    // With both styles set, mouse input passes through the shadow to whatever lies beneath it.
    EXPECT_EQ(::GetWindowLongPtrW(shadow, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT),
              WS_EX_LAYERED | WS_EX_TRANSPARENT);
    RECT popup_rect, shadow_rect;
    ::GetWindowRect(window, &popup_rect);
    ::GetWindowRect(shadow, &shadow_rect);
    // The margin is the same on all four sides, so the shadow window of a 390 by 219 popup
    // measures 420 by 249.
    EXPECT_EQ(shadow_rect.left, popup_rect.left - 15);
    EXPECT_EQ(shadow_rect.top, popup_rect.top - 15);
    EXPECT_EQ(shadow_rect.right, popup_rect.right + 15);
    EXPECT_EQ(shadow_rect.bottom, popup_rect.bottom + 15);

    // On the screen, around the popup over the white backdrop. Wine draws a
    // layered window without blending (no compositor): every pixel with
    // some alpha shows, fully transparent ones do not. So the band the
    // shadow covers shows up to 15 pixels beyond the outline and no
    // further; its fading is checked on the picture in the kit's tests.
    const RECT around = {popup_rect.left - 25, popup_rect.top - 25, popup_rect.right + 25, popup_rect.bottom + 25};
    auto white = [](COLORREF c) { return GetRValue(c) > 240 && GetGValue(c) > 240 && GetBValue(c) > 240; };
    // The captured area starts 25 pixels left of and above the popup, so the popup's pixel (0, 0)
    // is at (25, 25) in the picture. The 25 here and in the probes must match the margin of the
    // area.
    const int mid_y = 25 + 109, mid_x = 25 + 195;
    struct Probe {
        const char* where;
        int x, y;
        bool shadowed;
    };
    // On the left, x 24 is the first pixel beyond the outline, 10 the fifteenth and 9 the
    // sixteenth. On the right the first is 25 + 390 = 415, so the fifteenth is 429 and the
    // sixteenth 430.
    const Probe probes[] = {
        {"1 px left", 24, mid_y, true},         {"15 px left", 10, mid_y, true},
        {"16 px left", 9, mid_y, false},        {"25 px left", 0, mid_y, false},
        {"1 px right", 25 + 390, mid_y, true},  {"15 px right", 25 + 390 + 14, mid_y, true},
        {"16 px right", 25 + 390 + 15, mid_y, false},
        {"15 px above", mid_x, 10, true},       {"16 px above", mid_x, 9, false},
        {"15 px below", mid_x, 25 + 219 + 14, true}, {"16 px below", mid_x, 25 + 219 + 15, false},
    };
    // Read once the shadow stands around the popup: the backdrop repaints
    // what the shadow's earlier places uncovered when this thread pumps.
    ScreenPixels shot;
    testsupport::PumpUntil(
        [&] {
            shot = ScreenPixels::Read(around);
            // A failed read has no pixels to probe, so it is treated as not ready and tried again.
            if (shot.width == 0) return false;
            for (const Probe& p : probes)
                if (!white(shot.At(p.x, p.y)) != p.shadowed) return false;
            return true;
        },
        30000);
    shot.Save(L"qvdmessagebox_shadow");
    ASSERT_GT(shot.width, 0);
    // Repeats the condition of the wait probe by probe, so that after a timeout the failure names
    // the place that is wrong.
    for (const Probe& p : probes) EXPECT_EQ(!white(shot.At(p.x, p.y)), p.shadowed) << p.where;
    popup.Click(kCancelId);
    EXPECT_TRUE(popup.Ended());
}

}  // namespace
