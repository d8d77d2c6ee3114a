// The test window module in its host program, driven as a person would,
// against the fake command module.
#include "module/resource.h"

#include <testsupport/fakecmd.h>
#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr wchar_t kTitle[] = L"Ovel Test Window";
// Has to equal the constant of the same name in test_window_dlg.h.
constexpr UINT WM_SHOW_SETTINGS = 0x52C;

// Runs the host as a separate process and drives its window from outside. Commands and the
// language have to be set up before Start, because the window reads them while it opens.
class WindowModuleTest : public ::testing::Test {
protected:
    // The window pushes this command as it opens, so it is the first entry in the push list of the
    // tests that leave it defined.
    void SetUp() override { FakeCmdDefine(L"CmdPCInfo::GetPCType", {FakeResult::Value(3)}); }
    // Asks the window to close and kills the host only if it has not ended within 30 seconds. It
    // can run twice, as in the language test, since a host that has ended is left alone. The
    // variable is cleared so the next test gets the user's language.
    void TearDown() override {
        if (host_.Running()) {
            if (window_) Post(window_, WM_SYSCOMMAND, SC_CLOSE);
            if (!host_.Wait(30000)) host_.Kill();
        }
        ::SetEnvironmentVariableW(L"OVEL_TEST_LANGID", nullptr);
    }

    // Starts the host; langid picks the module's language (null: the user's).
    void Start(const wchar_t* langid = nullptr, const std::wstring& title = kTitle) {
        ::SetEnvironmentVariableW(L"OVEL_TEST_LANGID", langid);
        ProcessOptions options;
        options.hidden = false;
        options.working_dir = WindowTestDir();
        ASSERT_TRUE(host_.Start(WindowTestDir() + L"ovelwindowhost.exe", {}, options));
        window_ = WaitForProcessWindow(host_.Pid(), title);
        ASSERT_NE(window_, nullptr) << "no window titled as expected";
    }
    HWND Item(int id) const { return ::GetDlgItem(window_, id); }
    RECT ItemRect(int id) const { return ChildRect(window_, Item(id)); }
    DWORD WindowThread() const { return ::GetWindowThreadProcessId(window_, nullptr); }

    // Members are destroyed in reverse order, so host_ goes before the simulated instance.
    ScopedSimInstance sim_{L"window"};
    Process host_;
    HWND window_ = nullptr;
};

// Colours within a small distance per channel, for smoothed edges and the
// display's depth.
bool Near(COLORREF c, COLORREF want, int tolerance = 24) {
    // CLR_INVALID is 0xFFFFFFFF and all its channels read 255, so without this check a pixel that
    // could not be read would pass as white.
    return c != CLR_INVALID && std::abs(GetRValue(c) - GetRValue(want)) <= tolerance &&
           std::abs(GetGValue(c) - GetGValue(want)) <= tolerance &&
           std::abs(GetBValue(c) - GetBValue(want)) <= tolerance;
}
bool IsWhite(COLORREF c) { return Near(c, RGB(255, 255, 255), 16); }
// The footer's grey, 110 per channel, counts as dark; the rule above it, at 225, does not.
bool IsDark(COLORREF c) { return c != CLR_INVALID && GetRValue(c) < 160 && GetGValue(c) < 160 && GetBValue(c) < 160; }

// The middle of a rectangle's left edge, a few pixels in: the button art's
// colour, clear of its rounded corners and its caption.
POINT LeftInside(const RECT& r) { return {r.left + 5, (r.top + r.bottom) / 2}; }
// Keeps a count of white pixels away from a button's edge, where the white window shows around the
// rounded corners.
RECT Inner(const RECT& r, int inset) { return {r.left + inset, r.top + inset, r.right - inset, r.bottom - inset}; }

}  // namespace

TEST_F(WindowModuleTest, ShowsItsTextsAndWhatTheCommandsReport) {
    Start();
    EXPECT_EQ(WindowText(Item(IDC_STATUS)), L"Notebook type: 3");
    EXPECT_EQ(WindowText(Item(IDC_APPLY)), L"Apply");
    EXPECT_EQ(WindowText(Item(IDC_EVENT)), L"No notices yet.");
    // Opening the window makes exactly one push, and the checks below show that it came from the
    // window's own thread.
    ASSERT_EQ(FakeCmdPushes().size(), 1u);
    EXPECT_EQ(FakeCmdPushes()[0].command, L"CmdPCInfo::GetPCType");
    EXPECT_EQ(FakeCmdPushes()[0].thread_id, WindowThread());
    TypeText(Item(IDC_NAME), L"Ada");
    // The echo changes in the other process after the typing, so the test waits for it instead of
    // reading it once.
    ASSERT_TRUE(WaitForText(Item(IDC_ECHO), L"Hello, Ada!"));
    EXPECT_FALSE(SaveScreenshot(window_, L"test_window").empty());

    const ClientPixels shot = CaptureClient(window_);
    ASSERT_GT(shot.width, 0);
    // The band: blue at its right end, the heading in white on it.
    EXPECT_TRUE(Near(shot.At(shot.width - 4, 28), RGB(0x2B, 0x7C, 0xD3), 40)) << std::hex << shot.At(shot.width - 4, 28);
    // This area lies within both the 56-pixel band and the heading's box, and starts right of the
    // logo, so the white found here belongs to the heading.
    EXPECT_GT(shot.Count(RECT{56, 8, shot.width - 14, 48}, IsWhite), 40) << "no heading drawn";
    // Four pixels below the band, which ends at 56.
    EXPECT_TRUE(IsWhite(shot.At(shot.width - 4, 60))) << "below the band";
    // Two of the buttons in their art's colours, each with its caption in white.
    const struct {
        int id;
        COLORREF colour;
    } buttons[] = {{IDC_APPLY, RGB(0x2B, 0x7C, 0xD3)}, {IDC_POPUP, RGB(0x1B, 0xA3, 0x9C)}};
    for (const auto& b : buttons) {
        const RECT r = ItemRect(b.id);
        const POINT p = LeftInside(r);
        EXPECT_TRUE(Near(shot.At(p.x, p.y), b.colour)) << b.id << ": " << std::hex << shot.At(p.x, p.y);
        EXPECT_GT(shot.Count(Inner(r, 6), IsWhite), 20) << b.id << ": no caption";
    }
    // The script samples and the footer: dark text under the rule.
    EXPECT_GT(shot.Count(RECT{14, shot.height - 62, shot.width - 14, shot.height}, IsDark), 40);
}

TEST_F(WindowModuleTest, MissingCommandsReadAsNotReported) {
    // Undoes the definition from SetUp, and has to come before Start because the window asks for
    // the command while opening.
    FakeCmdRemove(L"CmdPCInfo::GetPCType");
    Start();
    EXPECT_EQ(WindowText(Item(IDC_STATUS)), L"Notebook type: not reported");
    ClickButton(Item(IDC_APPLY));
    EXPECT_TRUE(WaitForText(Item(IDC_RESULT), L"This notebook cannot do that."));
    // Neither opening nor the click pushes anything, since GetCommand gives null for both
    // commands.
    EXPECT_TRUE(FakeCmdPushes().empty());
}

TEST_F(WindowModuleTest, TheOwnerDrawnButtonPushesItsCommand) {
    FakeCmdDefine(L"CmdTest::Apply", {FakeResult::Text(L"done")});
    Start();
    TypeText(Item(IDC_NAME), L"Grace");
    ASSERT_TRUE(WaitForText(Item(IDC_ECHO), L"Hello, Grace!"));
    ClickButton(Item(IDC_APPLY));
    ASSERT_TRUE(WaitForText(Item(IDC_RESULT), L"Applied: done"));
    std::vector<FakePush> pushes = FakeCmdPushes();
    // The first push is the one made on opening, so the click's push is at index 1.
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[1].command, L"CmdTest::Apply");
    // Parameters are recorded in index order, with "s:" before one set as a string and "v:" before
    // one set as a value.
    EXPECT_EQ(pushes[1].params, (std::vector<std::wstring>{L"s:Grace", L"v:7"}));
    EXPECT_EQ(pushes[1].thread_id, WindowThread());
}

TEST_F(WindowModuleTest, ModalPopupDisablesTheWindowUntilAButtonEndsIt) {
    Start();
    ClickButton(Item(IDC_POPUP));
    HWND popup = WaitForProcessWindow(host_.Pid(), L"Please confirm");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(::GetWindow(popup, GW_OWNER), window_);
    EXPECT_FALSE(::IsWindowEnabled(window_));
    EXPECT_FALSE(SaveScreenshot(popup, L"test_window_popup").empty());
    // The popup can be found before it has painted, so the capture is repeated until its corner is
    // white.
    const ClientPixels dialog = CaptureClientWhen(popup, [](const ClientPixels& p) { return IsWhite(p.At(4, 4)); });
    ASSERT_GT(dialog.width, 0);
    EXPECT_TRUE(IsWhite(dialog.At(4, 4)));
    EXPECT_TRUE(Near(dialog.At(4, dialog.height - 4), RGB(242, 240, 235), 4)) << "the footer";
    EXPECT_GT(dialog.Count(RECT{18, 26, 50, 58}, [](COLORREF c) { return Near(c, RGB(0xE0, 0x8A, 0x1E), 40); }), 20)
        << "no warning sign";

    PressKey(::GetDlgItem(popup, IDOK), VK_ESCAPE);  // swallowed before the dialog sees it
    // Without this wait the next check could pass merely because the host had not yet handled the
    // key.
    WaitForHostHandled(host_.Pid());
    EXPECT_TRUE(::IsWindow(popup));

    ClickButton(::GetDlgItem(popup, IDCANCEL));
    // The window writes this text after DoModal has returned, so once it shows, the popup is gone
    // and its owner is enabled again.
    ASSERT_TRUE(WaitForText(Item(IDC_RESULT), L"You undid the changes."));
    EXPECT_FALSE(::IsWindow(popup));
    EXPECT_TRUE(::IsWindowEnabled(window_));

    // A second popup shows that the window can open one again after a cancel, and covers the OK
    // answer.
    ClickButton(Item(IDC_POPUP));
    popup = WaitForProcessWindow(host_.Pid(), L"Please confirm");
    ASSERT_NE(popup, nullptr);
    PressKey(::GetDlgItem(popup, IDOK), VK_RETURN);  // the default button
    EXPECT_TRUE(WaitForText(Item(IDC_RESULT), L"You kept the changes."));
}

TEST_F(WindowModuleTest, AWorkerThreadHandsItsResultToTheWindowThread) {
    FakeCmdDefine(L"CmdTest::Slow", {FakeResult::Value(42)});
    // The command runs until the busy window has been looked at.
    FakeCmdHold running(L"CmdTest::Slow");
    Start();
    ClickButton(Item(IDC_WORK));
    ASSERT_TRUE(WaitForText(Item(IDC_RESULT), L"Working on it\x2026"));
    // OnWork disables the button before it writes the "working" text, so no further wait is needed
    // here.
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_WORK)));
    const RECT work = ItemRect(IDC_WORK);
    // The same place OnPaint uses in a left-to-right window: 10 pixels right of the button, 24
    // wide, centred on its height.
    const RECT sign = {work.right + 10, (work.top + work.bottom) / 2 - 12, work.right + 34, (work.top + work.bottom) / 2 + 12};
    const auto signPixels = [&](const ClientPixels& shot) {
        return shot.Count(sign, [](COLORREF c) { return Near(c, RGB(0x2B, 0x7C, 0xD3), 60); });
    };
    const POINT p = LeftInside(work);
    // Once the busy sign turns (it covers fewer pixels in some frames).
    const ClientPixels busy = CaptureClientWhen(window_, [&](const ClientPixels& shot) {
        // The dialog paints the sign and the button paints itself, so one can show before the
        // other; both have to be right in the same capture.
        return signPixels(shot) > 4 && !Near(shot.At(p.x, p.y), RGB(0x5B, 0x6B, 0x7F), 8);
    });
    EXPECT_FALSE(SaveScreenshot(window_, L"test_window_busy").empty());
    EXPECT_GT(signPixels(busy), 4) << "no busy sign";
    EXPECT_FALSE(Near(busy.At(p.x, p.y), RGB(0x5B, 0x6B, 0x7F), 8)) << "the disabled art";
    // Released only after the busy picture is checked; until then the command cannot finish and
    // clear the sign.
    running.Release();
    ASSERT_TRUE(WaitForText(Item(IDC_RESULT), L"Task finished with 42."));
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_WORK)));
    std::vector<FakePush> pushes = FakeCmdPushes();
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[1].command, L"CmdTest::Slow");
    // The slow command has to run off the window's thread, or the window could not have painted
    // while it was held.
    EXPECT_NE(pushes[1].thread_id, WindowThread());
}

// The texts are read straight after each send with no waiting, so this also relies on the window
// having handled the message by the time the call returns.
TEST_F(WindowModuleTest, NoticesAndPageRequestsFromOtherProgramsReachTheWindow) {
    Start();
    ASSERT_TRUE(FakeCmdSendEvent(L"CmdMobileAP::SetNotify", {L"1"}));
    EXPECT_EQ(WindowText(Item(IDC_EVENT)), L"Last notice: CmdMobileAP::SetNotify");
    ASSERT_TRUE(FakeCmdSendRestartServer());
    EXPECT_EQ(WindowText(Item(IDC_EVENT)), L"Last notice: RestartServer");
    ASSERT_TRUE(FakeCmdSendXml(false, "<OvelSettingsCmd><Name>A&amp;B</Name></OvelSettingsCmd>"));
    EXPECT_EQ(WindowText(Item(IDC_EVENT)), L"Last notice: A&amp;B");  // the window reads the raw name
    // Sent rather than posted, so the handler has run when the text is read. The 4 is the page
    // number in the answer.
    ASSERT_TRUE(Send(window_, WM_SHOW_SETTINGS, 4, 0));
    EXPECT_EQ(WindowText(Item(IDC_RESULT)), L"Page 4 was asked for.");
}

TEST_F(WindowModuleTest, LanguagesAliasesAndTheEnglishFallback) {
    struct Case {
        const wchar_t* langid;
        // Start waits for a window with this title, so a wrong language already fails there.
        std::wstring title;
        // The 0407 caption is split into two literals because a hex escape takes in every hex
        // digit that follows, and the "be" of the word would be read as part of it.
        std::wstring apply;
        std::wstring name_label;  // missing in these files: English
        bool mirrored;
    } cases[] = {
        {L"0407", L"Testfenster", L"\x00DC" L"bernehmen", L"Your name", false},
        {L"0404", L"\x6E2C\x8A66\x8996\x7A97", L"\x5957\x7528", L"Your name", false},  // read as 0C04
        {L"0401", L"\x0646\x0627\x0641\x0630\x0629 \x0627\x0644\x0627\x062E\x062A\x0628\x0627\x0631",
         L"\x062A\x0637\x0628\x064A\x0642", L"\x0627\x0633\x0645\x0643", true},
        {L"041F", kTitle, L"Apply", L"Your name", false},  // no file at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << std::string(c.langid, c.langid + 4));
        Start(c.langid, c.title);
        EXPECT_EQ(WindowText(Item(IDC_APPLY)), c.apply);
        EXPECT_EQ(WindowText(Item(IDC_NAME_LABEL)), c.name_label);
        // MirrorLayout sets this style on the dialog, and OnInitDialog calls it only for
        // right-to-left languages.
        EXPECT_EQ((::GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, c.mirrored);
        if (c.mirrored) {
            EXPECT_FALSE(SaveScreenshot(window_, L"test_window_rtl").empty());
        }
        // Ends this case's host, so that the next Start has a fresh process that inherits the new
        // language.
        TearDown();
        // Cleared so that, if the next start fails, TearDown does not post to a window that no
        // longer exists.
        window_ = nullptr;
    }
}

// SC_CLOSE destroys the window directly in OnSysCommand; the host then has to end by itself with
// code 0.
TEST_F(WindowModuleTest, ClosingTheWindowEndsTheHost) {
    Start();
    ASSERT_TRUE(Post(window_, WM_SYSCOMMAND, SC_CLOSE));
    ASSERT_TRUE(host_.Wait(30000));
    EXPECT_EQ(host_.ExitCode(), 0u);
}

TEST(WindowHost, ExitCodesTellWhyNoWindowCame) {
    ScopedSimInstance sim(L"windowhost");
    struct Case {
        std::wstring module;
        // The host gives 3 when the named file does not exist, and 4 for a module that is there
        // but is no window module.
        DWORD code;
    } cases[] = {{L"NoSuchModule.dll", 3}, {L"OvelFakeCmd.dll", 4}};  // a command module is no window module
    for (const Case& c : cases) {
        ProcessOptions options;
        options.working_dir = WindowTestDir();
        RunResult r = RunProgram(WindowTestDir() + L"ovelwindowhost.exe", {c.module}, 30000, options);
        // Not finished: no start (the code is the start's error) or a time-out.
        ASSERT_TRUE(r.finished) << c.module << ": " << r.exit_code;
        EXPECT_EQ(r.exit_code, c.code);
    }
}

// Region bitmaps are drawn near-black (at most 16 per channel) where the
// window is cut away, so the kit's bitmap-to-region rule shapes the popups.
TEST(WindowArt, RegionBitmapsAreNearBlackOutsideTheShape) {
    std::wstring path = SuiteDir() + L"..\\tests\\window\\art\\9230.bmp";
    // A DIB section keeps the file's own pixel values, so GetPixel does not read colours already
    // converted to the display's format.
    HBITMAP bitmap = static_cast<HBITMAP>(
        ::LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info = {};
    ::GetObjectW(bitmap, sizeof(info), &info);
    // The points below are fixed for this size: 299,149 is the last pixel of a 300 by 150 picture.
    EXPECT_EQ(info.bmWidth, 300);
    EXPECT_EQ(info.bmHeight, 150);
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The old bitmap is kept and selected back at the end, because a bitmap cannot be deleted
    // while it is selected in a DC.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    auto near_black = [&](int x, int y) {
        COLORREF c = ::GetPixel(dc, x, y);
        return GetRValue(c) <= 16 && GetGValue(c) <= 16 && GetBValue(c) <= 16;
    };
    struct Case {
        // The corner points have to be near black. The others, such as 12,0 on the top edge beyond
        // the rounding, must not be, or the shape would lose part of its side.
        int x, y;
        bool cut_away;
    } cases[] = {{0, 0, true}, {1, 1, true}, {299, 149, true}, {2, 148, true},  // rounded corners
                 {12, 0, false}, {0, 75, false}, {150, 75, false}, {299, 75, false}};
    for (const Case& c : cases) EXPECT_EQ(near_black(c.x, c.y), c.cut_away) << c.x << "," << c.y;
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(bitmap);
}
