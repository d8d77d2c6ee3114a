// The fast boot dialog as its own process under Wine, driven by the messages
// a person's mouse would send, against the BIOS stand-in, the recorded
// bcdedit, boot optimiser and main program, and a settings window of the
// test's own.
#include <simnb/state.h>
#include <testsupport/icons.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Korvane\\OvelSettings";
constexpr wchar_t kTitle[] = L"_Korvane Fast Boot";
constexpr UINT kFastBootChanged = 0x4D2;
constexpr int kSwitchId = 10000, kCloseId = 10001, kAdvancedId = 110019;

// Pictures of the build (res.table, art.table): knob and track colours.
constexpr COLORREF kKnobOff = RGB(0x74, 0x74, 0x74), kKnobOn = RGB(0x82, 0xE1, 0x00);
constexpr COLORREF kKnobOnPressed = RGB(0x6E, 0xC8, 0x00), kKnobOffPressed = RGB(0x60, 0x60, 0x60);
constexpr COLORREF kTrack = RGB(0xD2, 0xD2, 0xD2), kTrackHover = RGB(0xC3, 0xC3, 0xC3),
                   kTrackPressed = RGB(0xAF, 0xAF, 0xAF);

std::wstring TestFolder() { return testsupport::SuiteDir() + L"QuickBootSetTest\\"; }

std::optional<DWORD> Setting(const wchar_t* name) {
    return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, name, KEY_WOW64_32KEY);
}
void PutSetting(const wchar_t* name, DWORD value) {
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, name, value, KEY_WOW64_32KEY);
}
void ClearSetting(const wchar_t* name) {
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, name, KEY_WOW64_32KEY);
}

std::vector<std::wstring> Recorded(const std::wstring& what) { return simnb::GetLines(L"Recorder", what); }
// The BIOS requests other than the support probe.
std::vector<std::wstring> BiosRequests() {
    std::vector<std::wstring> out;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(L"81: 5A C3", 0) != 0) out.push_back(line);
    return out;
}

LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

// A window titled as the settings window that counts the fast boot notices.
class SettingsHub {
public:
    SettingsHub() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QbsTestHub";
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowW(L"QbsTestHub", L"_Korvane Settings Hub", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~SettingsHub() { ::DestroyWindow(hwnd_); }
    std::vector<std::pair<WPARAM, LPARAM>> notices;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kFastBootChanged) {
            auto* self = reinterpret_cast<SettingsHub*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            if (self) self->notices.emplace_back(wParam, lParam);
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND hwnd_ = nullptr;
};

class QuickBootSetTest : public ::testing::Test {
protected:
    QuickBootSetTest() {
        for (const wchar_t* name : {L"FastBiosMode", L"FastWinAni"}) ClearSetting(name);
    }
    ~QuickBootSetTest() override {
        if (program.Running()) program.Kill();
    }

    // Starts the dialog in its own folder and finds its switch.
    void Open() {
        testsupport::ProcessOptions options;
        options.working_dir = TestFolder();
        options.hidden = false;
        ASSERT_TRUE(program.Start(TestFolder() + L"QuickBootSet.exe", {}, options));
        dialog = testsupport::WaitForProcessWindow(program.Pid(), kTitle);
        ASSERT_NE(dialog, nullptr);
        slide = ::GetDlgItem(dialog, kSwitchId);
        ASSERT_NE(slide, nullptr);
        // The dialog has read its states once its switch is shown.
        testsupport::Send(dialog, WM_NULL, 0, 0);
    }

    // Mouse messages to the switch, handled before this returns; a change
    // they make is posted to the dialog.
    void Mouse(UINT message, int x) {
        ASSERT_TRUE(testsupport::Send(slide, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, Point(x, 17)));
    }
    // A press and release at these switch points. A change is done once the
    // test's settings window has its notice (the last step of every change).
    void Click(int downX, int upX, bool changes) {
        const size_t before = hub.notices.size();
        Mouse(WM_LBUTTONDOWN, downX);
        Mouse(WM_LBUTTONUP, upX);
        if (changes)
            EXPECT_TRUE(testsupport::PumpUntil([&] { return hub.notices.size() > before; }, 30000));
        else
            PostedHandled();
    }
    // Every message posted to the dialog's thread so far has been handled: a
    // pointer move posted after them onto the close button has made it take
    // the capture (its hover), and one beyond it has made it give it back.
    // This thread pumps meanwhile: a change's handling sends to the hub.
    void PostedHandled() {
        HWND button = ::GetDlgItem(dialog, kCloseId);
        const DWORD thread = ::GetWindowThreadProcessId(button, nullptr);
        const auto captured = [&] {
            GUITHREADINFO info = {};
            info.cbSize = sizeof info;
            return ::GetGUIThreadInfo(thread, &info) && info.hwndCapture == button;
        };
        testsupport::Post(button, WM_MOUSEMOVE, 0, Point(5, 5));
        testsupport::PumpUntil(captured, 30000);
        testsupport::Post(button, WM_MOUSEMOVE, 0, Point(5000, 5));
        testsupport::PumpUntil([&] { return !captured(); }, 30000);
    }
    // Posted messages handled: the dialog has painted after them.
    void Settle() {
        PostedHandled();
        testsupport::WaitForPainted(dialog);
    }
    void ClickButton(int id) {
        HWND button = ::GetDlgItem(dialog, id);
        ASSERT_NE(button, nullptr);
        testsupport::Post(button, WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
        testsupport::Post(button, WM_LBUTTONUP, 0, Point(5, 5));
    }
    bool Ends() {
        if (!testsupport::PumpUntil([&] { return !program.Running(); }, 30000)) return false;
        return program.Wait(30000);
    }

    // Where the knob is, by its colour at either end of the track.
    std::string Knob(COLORREF knob, COLORREF track) {
        const testsupport::ClientPixels shot = testsupport::CaptureClientWhen(
            slide, [&](const testsupport::ClientPixels& s) { return s.At(17, 17) == knob || s.At(62, 17) == knob; });
        if (shot.width != 80 || shot.height != 34) return "no picture";
        const bool left = shot.At(0, 17) == knob && shot.At(33, 17) == knob && shot.At(34, 17) == track;
        const bool right = shot.At(46, 17) == knob && shot.At(79, 17) == knob && shot.At(45, 17) == track;
        return left && !right ? "left" : right && !left ? "right" : "unclear";
    }

    testsupport::ScopedSimInstance sim{L"qbs"};
    SettingsHub hub;
    testsupport::Process program;
    HWND dialog = nullptr;
    HWND slide = nullptr;
};

// ---- Reading the states at start ------------------------------------------------

TEST_F(QuickBootSetTest, StartReadsTheBiosAndTheAnimationIntoTheSwitch) {
    struct Case {
        const char* what;
        DWORD bios;          // FastBios state of the simulated notebook
        DWORD supported;     // Fn81.Supported
        DWORD winAni;        // FastWinAni before the start
        DWORD writtenBios;   // FastBiosMode after the start (0xDEAD: untouched)
        const char* knob;
    } cases[] = {
        {"both on", 1, 1, 1, 1, "right"},
        {"BIOS off", 0, 1, 1, 0, "left"},
        {"animation standard", 1, 1, 0, 1, "left"},
        {"an unknown BIOS reply counts as not supported", 5, 1, 1, 2, "right"},
        {"unknown reply, standard animation", 5, 1, 0, 2, "left"},
        {"unsupported: the animation alone, FastBiosMode untouched", 1, 0, 1, 0xDEAD, "right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simnb::SetDword(L"Bios", L"FastBios", c.bios);
        simnb::SetDword(L"Bios", L"Fn81.Supported", c.supported);
        PutSetting(L"FastBiosMode", 0xDEAD);
        PutSetting(L"FastWinAni", c.winAni);
        Open();
        EXPECT_EQ(Setting(L"FastBiosMode"), c.writtenBios);
        EXPECT_EQ(Setting(L"FastWinAni"), c.winAni);
        EXPECT_EQ(Knob(c.knob == std::string("right") ? kKnobOn : kKnobOff, kTrack), c.knob);
        EXPECT_THAT(Recorded(L"Calls"), IsEmpty());
        program.Kill();
        simnb::DeleteValue(L"Bios", L"Calls");
    }
}

TEST_F(QuickBootSetTest, TheBiosLibraryIsChosenByWindowsVersion) {
    Open();
    const std::wstring expected = testsupport::PrefixTag() == L"win8" ? L"TIRN2.dll" : L"TIRN3.dll";
    const std::vector<std::wstring> entries = simnb::GetLines(L"Bios", L"Entries");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), expected + L" InitBIOSInterface");
}

// ---- The switch ------------------------------------------------------------------

TEST_F(QuickBootSetTest, SwitchingOnSetsBiosAnimationRunsTheOptimiserAndTellsTheHub) {
    simnb::SetDword(L"Bios", L"FastBios", 0);
    Open();
    ASSERT_EQ(Knob(kKnobOff, kTrack), "left");
    Click(60, 60, true);

    EXPECT_THAT(BiosRequests(), ElementsAre(L"81: 80", L"81: 81 81"));
    EXPECT_EQ(simnb::GetDword(L"Bios", L"FastBios", 9), 1u);
    EXPECT_EQ(Setting(L"FastBiosMode"), 1u);
    EXPECT_THAT(Recorded(L"bcdedit.exe"), ElementsAre(L"/set bootux basic"));
    const std::vector<std::wstring> line = Recorded(L"bcdedit.exe.Line");
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(_wcsnicmp(line[0].c_str(), (L"\"" + testsupport::SystemDir() + L"bcdedit.exe\"").c_str(),
                        testsupport::SystemDir().size() + 13),
              0)
        << "System32's own tool, by its full path";
    EXPECT_EQ(Setting(L"FastWinAni"), 1u);
    // The optimiser beside the program, in the program's current folder.
    EXPECT_THAT(testsupport::WaitForRecorded(L"qvdspeedboot.exe"), ElementsAre(L"/simpleOptimize"));
    const std::vector<std::wstring> folder = Recorded(L"qvdspeedboot.exe.Folder");
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_EQ(_wcsicmp((folder[0] + L"\\").c_str(), TestFolder().c_str()), 0);
    EXPECT_THAT(hub.notices, ElementsAre(std::make_pair(WPARAM{0}, LPARAM{0})));
    EXPECT_EQ(Knob(kKnobOn, kTrack), "right");
}

TEST_F(QuickBootSetTest, SwitchingOffSetsBothOffWithoutTheOptimiser) {
    simnb::SetDword(L"Bios", L"FastBios", 1);
    PutSetting(L"FastWinAni", 1);
    Open();
    ASSERT_EQ(Knob(kKnobOn, kTrack), "right");
    Click(10, 10, true);

    EXPECT_THAT(BiosRequests(), ElementsAre(L"81: 80", L"81: 81 80"));
    EXPECT_EQ(Setting(L"FastBiosMode"), 0u);
    EXPECT_THAT(Recorded(L"bcdedit.exe"), ElementsAre(L"/set bootux standard"));
    EXPECT_EQ(Setting(L"FastWinAni"), 0u);
    EXPECT_THAT(Recorded(L"qvdspeedboot.exe"), IsEmpty());
    EXPECT_EQ(hub.notices.size(), 1u);
    EXPECT_EQ(Knob(kKnobOff, kTrack), "left");
}

TEST_F(QuickBootSetTest, UnsupportedFastBiosStillSwitchesTheAnimationAndRunsTheOptimiser) {
    simnb::SetDword(L"Bios", L"Fn81.Supported", 0);
    PutSetting(L"FastBiosMode", 7);
    Open();
    Click(70, 70, true);
    EXPECT_THAT(BiosRequests(), IsEmpty());
    EXPECT_EQ(Setting(L"FastBiosMode"), 7u);
    EXPECT_THAT(Recorded(L"bcdedit.exe"), ElementsAre(L"/set bootux basic"));
    EXPECT_EQ(Setting(L"FastWinAni"), 1u);
    EXPECT_THAT(testsupport::WaitForRecorded(L"qvdspeedboot.exe"), ElementsAre(L"/simpleOptimize"));
}

TEST_F(QuickBootSetTest, TheAnimationIsRecordedOnlyWhenBcdeditEndedInTimeWithSuccess) {
    struct Case {
        const char* what;
        DWORD exitCode;
        DWORD holdMs;
        DWORD winAni;
    } cases[] = {
        {"exit 0", 0, 0, 1},
        {"exit 1", 1, 0, 0},
        {"still running after 3 s", 0, 5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simnb::DeleteValue(L"Recorder", L"bcdedit.exe");
        simnb::SetDword(L"Recorder", L"bcdedit.exe.ExitCode", c.exitCode);
        simnb::SetDword(L"Recorder", L"bcdedit.exe.HoldMs", c.holdMs);
        simnb::SetDword(L"Bios", L"Fn81.Supported", 0);
        PutSetting(L"FastWinAni", 0);
        Open();
        Click(70, 70, true);
        EXPECT_THAT(Recorded(L"bcdedit.exe"), ElementsAre(L"/set bootux basic"));
        EXPECT_EQ(Setting(L"FastWinAni"), c.winAni);
        // The switch keeps the position the user gave it.
        EXPECT_EQ(Knob(kKnobOn, kTrack), "right");
        program.Kill();
    }
}

TEST_F(QuickBootSetTest, TheReleasePositionDecidesAndTheKnobStopsFlushAtEitherEnd) {
    simnb::SetDword(L"Bios", L"FastBios", 0);
    Open();
    // A click on the side the switch shows: the knob stays, nothing runs.
    Click(70, 10, false);
    EXPECT_EQ(Knob(kKnobOff, kTrack), "left");
    EXPECT_THAT(Recorded(L"Calls"), IsEmpty());

    // Dragged from the knob far beyond the right end: held flush there.
    Mouse(WM_LBUTTONDOWN, 10);
    Mouse(WM_MOUSEMOVE, 400);
    EXPECT_EQ(Knob(kKnobOnPressed, kTrackPressed), "right");
    EXPECT_THAT(Recorded(L"Calls"), IsEmpty()) << "nothing before the release";
    Mouse(WM_LBUTTONUP, 400);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return hub.notices.size() == 1; }, 30000));
    EXPECT_THAT(Recorded(L"bcdedit.exe"), ElementsAre(L"/set bootux basic"));

    // Dragged back beyond the left end and released exactly at the midpoint:
    // the left half.
    Mouse(WM_LBUTTONDOWN, 60);
    Mouse(WM_MOUSEMOVE, -300);
    EXPECT_EQ(Knob(kKnobOffPressed, kTrackPressed), "left");
    Mouse(WM_LBUTTONUP, 40);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return hub.notices.size() == 2; }, 30000));
    EXPECT_EQ(Knob(kKnobOff, kTrack), "left");
    EXPECT_THAT(Recorded(L"bcdedit.exe"), ElementsAre(L"/set bootux basic", L"/set bootux standard"));

    // One past the midpoint is the right half.
    Click(10, 41, true);
    EXPECT_EQ(Knob(kKnobOn, kTrack), "right");
    EXPECT_EQ(Recorded(L"bcdedit.exe").size(), 3u);
}

TEST_F(QuickBootSetTest, HoveringLightsTheTrack) {
    Open();
    ASSERT_TRUE(testsupport::Send(slide, WM_MOUSEMOVE, 0, Point(60, 17)));
    EXPECT_EQ(testsupport::CaptureClient(slide).At(60, 17), kTrackHover);
    ASSERT_TRUE(testsupport::Send(slide, WM_MOUSEMOVE, 0, Point(200, 17)));
    EXPECT_EQ(testsupport::CaptureClient(slide).At(60, 17), kTrack);
}

// ---- Messages from other processes -------------------------------------------------

TEST_F(QuickBootSetTest, FastBootChangedElsewhereOnlyMovesTheKnob) {
    simnb::SetDword(L"Bios", L"FastBios", 0);
    Open();
    PutSetting(L"FastWinAni", 0);
    struct Step {
        WPARAM wParam;
        const char* knob;
    } steps[] = {{1, "right"}, {2, "left"}, {1, "right"}, {0, "left"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.wParam);
        ASSERT_TRUE(testsupport::Send(dialog, kFastBootChanged, s.wParam, 0));
        EXPECT_EQ(Knob(s.knob == std::string("right") ? kKnobOn : kKnobOff, kTrack), s.knob);
    }
    EXPECT_THAT(BiosRequests(), ElementsAre(L"81: 80"));
    EXPECT_EQ(Setting(L"FastWinAni"), 0u);
    EXPECT_THAT(Recorded(L"Calls"), IsEmpty());
    EXPECT_THAT(hub.notices, IsEmpty());
}

// ---- Buttons, keys, dragging, single instance ----------------------------------------

TEST_F(QuickBootSetTest, AdvancedStartsTheMainProgramByStateAndCloses) {
    struct Case {
        const char* what;
        DWORD bios;
        DWORD winAni;
        std::vector<std::wstring> args;
    } cases[] = {
        {"fast boot on", 1, 1, {L"FB_Advanced"}},
        {"fast boot off", 1, 0, {L""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simnb::DeleteValue(L"Recorder", L"ovelsettings.exe");
        simnb::DeleteValue(L"Recorder", L"ovelsettings.exe.Folder");
        simnb::SetDword(L"Bios", L"FastBios", c.bios);
        PutSetting(L"FastWinAni", c.winAni);
        Open();
        ClickButton(kAdvancedId);
        ASSERT_TRUE(Ends());
        EXPECT_EQ(program.ExitCode(), 0u);
        std::vector<std::wstring> args = testsupport::WaitForRecorded(L"ovelsettings.exe");
        for (std::wstring& a : args) a.erase(a.find_last_not_of(L' ') + 1);
        EXPECT_EQ(args, c.args) << testing::PrintToString(Recorded(L"ovelsettings.exe.Line"));
        // Started beside this program, in the parent of its current folder.
        std::wstring parent = TestFolder();
        parent.pop_back();
        parent.erase(parent.find_last_of(L'\\'));
        const std::vector<std::wstring> folder = Recorded(L"ovelsettings.exe.Folder");
        ASSERT_EQ(folder.size(), 1u);
        EXPECT_EQ(_wcsicmp(folder[0].c_str(), parent.c_str()), 0);
    }
}

TEST_F(QuickBootSetTest, EnterAndEscapeKeepTheDialogTheCloseButtonEndsIt) {
    Open();
    for (UINT key : {VK_ESCAPE, VK_RETURN}) {
        testsupport::Post(dialog, WM_KEYDOWN, key, 0);
        testsupport::Post(dialog, WM_KEYUP, key, 0);
    }
    // This program's buttons report no double click.
    ASSERT_TRUE(testsupport::Send(::GetDlgItem(dialog, kCloseId), WM_LBUTTONDBLCLK, MK_LBUTTON, Point(5, 5)));
    ASSERT_TRUE(testsupport::Send(::GetDlgItem(dialog, kCloseId), WM_LBUTTONUP, 0, Point(5, 5)));
    Settle();
    EXPECT_TRUE(program.Running());
    ClickButton(kCloseId);
    ASSERT_TRUE(Ends());
    EXPECT_EQ(program.ExitCode(), 0u);
    EXPECT_THAT(Recorded(L"Calls"), IsEmpty());
}

TEST_F(QuickBootSetTest, OnlyTheTitleStripDragsTheWindow) {
    Open();
    RECT start;
    ::GetWindowRect(dialog, &start);
    for (int y : {26, 25}) {
        ASSERT_TRUE(testsupport::Send(dialog, WM_LBUTTONDOWN, MK_LBUTTON, Point(100, y)));
        ASSERT_TRUE(testsupport::Send(dialog, WM_MOUSEMOVE, MK_LBUTTON, Point(130, y + 20)));
        ASSERT_TRUE(testsupport::Send(dialog, WM_LBUTTONUP, 0, Point(130, y + 20)));
        RECT now;
        ::GetWindowRect(dialog, &now);
        if (y == 26) {
            EXPECT_EQ(now.left, start.left) << "y 26 is below the strip";
            EXPECT_EQ(now.top, start.top);
        } else {
            EXPECT_EQ(now.left, start.left + 30) << "y 25 is the strip's last row";
            EXPECT_EQ(now.top, start.top + 20);
        }
    }
}

TEST_F(QuickBootSetTest, ASecondStartActivatesTheFirstAndEnds) {
    Open();
    testsupport::ProcessOptions options;
    options.working_dir = TestFolder();
    testsupport::Process second;
    ASSERT_TRUE(second.Start(TestFolder() + L"QuickBootSet.exe", {}, options)) << ::GetLastError();
    EXPECT_TRUE(second.Wait(60000));
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(::FindWindowW(nullptr, kTitle), dialog);
}

// Icon 140 in both sizes, the big and the small one the dialog's own.
TEST_F(QuickBootSetTest, DialogCarriesIcon140InBothSizes) {
    const std::wstring program = testsupport::SuiteDir() + L"QuickBootSet.exe";
    Open();
    const auto icons = testsupport::ReadWindowIcons(dialog);
    EXPECT_EQ(testsupport::IconDifference(icons, program, 140), "");
}

TEST_F(QuickBootSetTest, TheDialogIsShapedByItsBackground) {
    Open();
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(dialog, region), ERROR);
    // The key colour around the rounded outline is cut away.
    EXPECT_FALSE(::PtInRegion(region, 0, 0));
    EXPECT_FALSE(::PtInRegion(region, 310, 287));
    EXPECT_TRUE(::PtInRegion(region, 155, 140));
    EXPECT_TRUE(::PtInRegion(region, 8, 0));
    ::DeleteObject(region);
    testsupport::SaveScreenshot(dialog, L"quickbootset");
}

}  // namespace
