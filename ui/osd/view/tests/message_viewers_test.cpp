// The display message box (alpha sequences, keys, placement), the notice,
// message and airplane wait viewers, on the screen.
#include "osd_fixture.h"

#include <osdview/DisplayMsgBoxDlg.h>
#include <osdview/resource.h>

#include <ovel/unique_handle.h>

#include <mutex>
#include <set>
#include <vector>

using namespace osdtest;

namespace {

// The frames the message box paced, with the thread that drew each.
struct Frame {
    BYTE alpha;
    // Tells a frame drawn by the effect's worker from one drawn by the test's own thread.
    DWORD thread;
};
// Guards g_frames: a worker thread appends to it while the test thread reads or clears it.
std::mutex g_frames_lock;
std::vector<Frame> g_frames;

// Runs on the thread that paces the frame, so the current thread id is that of the drawer.
void RecordFrame(BYTE alpha) {
    std::lock_guard<std::mutex> lock(g_frames_lock);
    g_frames.push_back({alpha, ::GetCurrentThreadId()});
}

// Returns a copy taken under the lock, so a test can walk through it while a worker goes on adding
// frames.
std::vector<Frame> Frames() {
    std::lock_guard<std::mutex> lock(g_frames_lock);
    return g_frames;
}

void ClearFrames() {
    std::lock_guard<std::mutex> lock(g_frames_lock);
    g_frames.clear();
}

// Takes up to `count` alphas starting at frame `from`. If fewer frames were recorded the result is
// simply shorter, and a comparison with the full sequence then fails.
std::vector<int> Alphas(const std::vector<Frame>& frames, size_t from = 0, size_t count = SIZE_MAX) {
    std::vector<int> alphas;
    for (size_t i = from; i < frames.size() && alphas.size() < count; ++i) alphas.push_back(frames[i].alpha);
    return alphas;
}

// The end is left out in both directions: Steps(100, 255, 10) runs from 100 to 250, and Steps(255,
// 20, -10) from 255 to 25. The step must not be 0, or the loop may never end.
std::vector<int> Steps(int from, int to_exclusive, int step) {
    std::vector<int> values;
    for (int a = from; step > 0 ? a < to_exclusive : a > to_exclusive; a += step) values.push_back(a);
    return values;
}

// Handles at most 1000 messages a call, so a steady stream of them cannot keep WaitForFrames from
// looking at its time limit.
void Pump() {
    MSG msg;
    for (int i = 0; i < 1000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) ::DispatchMessageW(&msg);
}

// Pumps this thread until `count` frames were paced (or 30 seconds).
bool WaitForFrames(size_t count) {
    const DWORD start = ::GetTickCount();
    while (Frames().size() < count) {
        // Unsigned subtraction gives the right elapsed time even if the tick count wraps round to
        // 0 during the wait.
        if (::GetTickCount() - start > 30000) return false;
        Pump();
        ::Sleep(1);
    }
    Pump();
    return true;
}

POINT TopLeft(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return {rect.left, rect.top};
}

class MessageBoxTest : public OsdViewTest {
protected:
    // The frame list is emptied and the hook installed before the box exists, so no frame of this
    // box is missed and none of an earlier test is counted.
    void SetUp() override {
        OsdViewTest::SetUp();
        ClearFrames();
        osdview::SetMsgBoxPacing(&RecordFrame);
        box_ = std::make_unique<CDisplayMsgBoxDlg>();
        ASSERT_TRUE(box_->Create(IDD_DISPLAY_MSGBOX, nullptr));
    }
    void TearDown() override {
        // The box goes before the hook is removed, so frames paced while it is being destroyed
        // still reach RecordFrame.
        box_.reset();
        osdview::SetMsgBoxPacing(nullptr);
        OsdViewTest::TearDown();
    }
    void Load(const wchar_t* picture) {
        box_->SetImageName(picture);
        // A failed ASSERT here returns only from Load; the calling test is marked as failed but
        // carries on.
        ASSERT_EQ(box_->LoadMsgImage(), 1);
    }
    HWND Box() const { return box_->GetSafeHwnd(); }

    std::unique_ptr<CDisplayMsgBoxDlg> box_;
};

const POINT kOffScreen = {12000, 12000};

}  // namespace

TEST_F(MessageBoxTest, FadeInRisesInSixteenFramesAndHidingFadesOutThenMovesOffScreen) {
    Load(L"toggle.jpg");
    box_->StartEffect(CDisplayMsgBoxDlg::kFadeIn);
    box_->ShowWindow(SW_SHOWNA);
    // Waits for the fade-in to run out, so the list compared below is complete: 100, 110 and so on
    // up to 250, sixteen frames.
    box_->StopEffectAndWait();
    EXPECT_EQ(Alphas(Frames()), Steps(100, 255, 10));
    // The offsets of 225 and 30 go with this picture; for wlan.jpg the tests below expect 200 and
    // 45.
    const POINT middle = {::GetSystemMetrics(SM_CXSCREEN) / 2 - 225, ::GetSystemMetrics(SM_CYSCREEN) / 2 - 30};
    EXPECT_EQ(TopLeft(Box()).x, middle.x);
    EXPECT_EQ(TopLeft(Box()).y, middle.y);

    ClearFrames();
    box_->ShowWindow(SW_HIDE);
    // Hiding fades out on the calling thread and returns only when done, so the frames can be read
    // at once, without a wait. There are 24 of them, from 255 down to 25.
    const std::vector<Frame> fade_out = Frames();
    EXPECT_EQ(Alphas(fade_out), Steps(255, 20, -10));
    for (const Frame& frame : fade_out) EXPECT_EQ(frame.thread, ::GetCurrentThreadId());
    EXPECT_EQ(TopLeft(Box()).x, kOffScreen.x);
    EXPECT_EQ(TopLeft(Box()).y, kOffScreen.y);
    // Hiding also drops the picture, so it has to be loaded again before the box is next shown.
    EXPECT_FALSE(box_->ImageLoaded());
    EXPECT_EQ(box_->EffectKind(), CDisplayMsgBoxDlg::kNoEffect);
}

TEST_F(MessageBoxTest, PulseLoopsWholePassesUntilStoppedAndHidesWithoutFadeOut) {
    Load(L"toggleDetect.jpg");
    box_->StartEffect(CDisplayMsgBoxDlg::kPulse);
    box_->ShowWindow(SW_SHOWNA);
    // One frame more than two passes: the third pass has begun, so the first two are complete and
    // the loop is shown to repeat.
    ASSERT_TRUE(WaitForFrames(2 * 62 + 1));
    // Falling from 255 to 105 takes 31 frames and rising from 100 to 250 another 31, which makes
    // the 62 of a pass.
    std::vector<int> pass = Steps(255, 100, -5);
    const std::vector<int> rising = Steps(100, 255, 5);
    pass.insert(pass.end(), rising.begin(), rising.end());
    ASSERT_EQ(pass.size(), 62u);
    EXPECT_EQ(Alphas(Frames(), 0, 62), pass);
    EXPECT_EQ(Alphas(Frames(), 62, 62), pass);

    // StopEffect only asks the worker to stop. The box is hidden while the pass may still be
    // running, and StopEffectAndWait then lets it finish before the frames are counted.
    box_->StopEffect();
    box_->ShowWindow(SW_HIDE);
    box_->StopEffectAndWait();
    const std::vector<Frame> frames = Frames();
    EXPECT_EQ(frames.size() % 62, 0u) << "the worker finishes its pass";
    // A fade-out would be drawn by this thread, as in the fade-in test, so a single frame with its
    // id would give it away.
    for (const Frame& frame : frames) EXPECT_NE(frame.thread, ::GetCurrentThreadId()) << "no fade-out on hiding";
    EXPECT_EQ(TopLeft(Box()).x, kOffScreen.x);
}

TEST_F(MessageBoxTest, KeysAreSwallowedAndEnterEscapeSpaceHide) {
    struct Case {
        WPARAM key;
        bool hides;
    };
    for (const Case& c : {Case{'A', false}, Case{VK_F1, false}, Case{VK_RETURN, true}, Case{VK_ESCAPE, true},
                          Case{VK_SPACE, true}}) {
        Load(L"wlan.jpg");
        box_->ShowWindow(SW_SHOWNA);
        // The message is handed straight to PreTranslateMessage and not posted, so the return
        // value can be checked: true means the key goes no further, even for keys that do not hide
        // the box.
        MSG key = {Box(), WM_KEYDOWN, c.key, 0, 0, {}};
        EXPECT_TRUE(box_->PreTranslateMessage(&key)) << c.key;
        EXPECT_EQ(::IsWindowVisible(Box()) == FALSE, c.hides) << c.key;
        EXPECT_EQ(TopLeft(Box()).x == kOffScreen.x, c.hides) << c.key;
        // After 'A' and F1 the box is still up. Hiding it here lets the next case start from a
        // hidden box.
        box_->ShowWindow(SW_HIDE);
    }
}

TEST_F(MessageBoxTest, DisplayChangeMovesOnlyWhileThePictureIsLoaded) {
    Load(L"wlan.jpg");
    box_->ShowWindow(SW_SHOWNA);
    ::SendMessageW(Box(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
    // The expected place comes from the real screen size, not from the 1024 by 768 carried in the
    // message.
    EXPECT_EQ(TopLeft(Box()).x, ::GetSystemMetrics(SM_CXSCREEN) / 2 - 200);
    EXPECT_EQ(TopLeft(Box()).y, ::GetSystemMetrics(SM_CYSCREEN) / 2 - 45);

    // Hiding unloads the picture, so the second display change must leave the box parked off the
    // screen and not bring it back to the middle.
    box_->ShowWindow(SW_HIDE);
    ::SendMessageW(Box(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
    EXPECT_EQ(TopLeft(Box()).x, kOffScreen.x);
}

TEST_F(MessageBoxTest, ShownPictureIsOnTheScreenInTheMiddle) {
    Load(L"wlan.jpg");
    box_->ShowWindow(SW_SHOWNA);
    const Page picture = ReadPage(L"images\\ENG\\btn\\wlan.jpg", 0);
    testsupport::ClientPixels shot = ShotWhen(Box(), [&](const testsupport::ClientPixels& p) {
        return static_cast<bool>(PageShowsAt(p, picture, 0, 0));
    });
    testsupport::SavePixelsPng(shot, L"osd_msgbox_wlan");
    EXPECT_EQ(shot.width, CDisplayMsgBoxDlg::kWidth);
    EXPECT_EQ(shot.height, CDisplayMsgBoxDlg::kHeight);
    EXPECT_TRUE(PageShowsAt(shot, picture, 0, 0));
}

TEST_F(MessageBoxTest, KoreanUiTakesTheKoreanPicture) {
    // The language is set before Load, which picks the folder: KOR here, where the test above
    // finds its picture under ENG.
    SetLanguages(0x0412, 0x0409);
    Load(L"wlan.jpg");
    box_->ShowWindow(SW_SHOWNA);
    const Page korean = ReadPage(L"images\\KOR\\btn\\wlan.jpg", 0);
    testsupport::ClientPixels shot = ShotWhen(Box(), [&](const testsupport::ClientPixels& p) {
        return static_cast<bool>(PageShowsAt(p, korean, 0, 0));
    });
    EXPECT_TRUE(PageShowsAt(shot, korean, 0, 0));
}

namespace {

class NoticeViewerTest : public OsdViewTest {
protected:
    void SetUp() override {
        OsdViewTest::SetUp();
        ClearFrames();
        osdview::SetMsgBoxPacing(&RecordFrame);
        MakeView();
    }
    void TearDown() override {
        // Here the base teardown runs first and the hook is removed last, so frames paced while
        // the view goes down are still recorded.
        OsdViewTest::TearDown();
        osdview::SetMsgBoxPacing(nullptr);
    }
    // INDEX selects the notice and must be in the model before Show(26) prepares the viewer.
    void Notice(int index) {
        model_.SetValue("INDEX", index);
        Show(26);
    }
};

}  // namespace

TEST_F(NoticeViewerTest, FirstNoticeMakesTheBoxLaterOnesReuseItAndIndexOneStopsThePulse) {
    Notice(2);
    CDisplayMsgBoxDlg* box = view_->Notice().MsgBox();
    // Must be an ASSERT, since the pointer is used on the next line.
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(::IsWindowVisible(box->GetSafeHwnd()));
    EXPECT_EQ(view_->CurrentViewer(), &view_->Notice());

    Notice(3);
    EXPECT_EQ(view_->Notice().MsgBox(), box);
    ASSERT_TRUE(WaitForFrames(1));
    EXPECT_EQ(box->EffectKind(), CDisplayMsgBoxDlg::kPulse);

    Notice(1);
    EXPECT_FALSE(::IsWindowVisible(box->GetSafeHwnd()));
    EXPECT_EQ(TopLeft(box->GetSafeHwnd()).x, kOffScreen.x);
    // The box is already hidden, but its worker may still be in the middle of a pass. Only after
    // this wait is the number of frames final and a multiple of 62.
    box->StopEffectAndWait();
    EXPECT_EQ(Frames().size() % 62, 0u);
}

TEST_F(NoticeViewerTest, AnUnlistedIndexPreparesNothing) {
    // Set on the viewer directly, to see what Prepare returns: 0 for the unlisted index 5 and 1
    // for index 1, although no box has been made yet.
    view_->Notice().SetValue("INDEX", 5);
    EXPECT_EQ(view_->Notice().Prepare(), 0);
    view_->Notice().SetValue("INDEX", 1);
    EXPECT_EQ(view_->Notice().Prepare(), 1);
}

TEST_F(NoticeViewerTest, DestroyingTheViewWhilePulsingWaitsForTheWorker) {
    Notice(3);
    // At least one frame must be out, so that the view is destroyed while the worker is really
    // running.
    ASSERT_TRUE(WaitForFrames(1));
    view_->DestroyWindow();
    view_.reset();
    const std::vector<Frame> at_destroy = Frames();
    const size_t after = at_destroy.size();
    EXPECT_EQ(after % 62, 0u) << "the pulse ended its pass before the box went";
    // Every worker that drew has ended: none of them paces a frame any more.
    std::set<DWORD> workers;
    for (const Frame& frame : at_destroy) workers.insert(frame.thread);
    for (DWORD id : workers) {
        // A thread that is already gone may no longer open, and an empty handle therefore counts
        // as ended. Otherwise the handle is waited on, for up to 30 seconds.
        ovel::UniqueHandle worker(::OpenThread(SYNCHRONIZE, FALSE, id));
        if (worker) {
            EXPECT_EQ(::WaitForSingleObject(worker.get(), 30000), WAIT_OBJECT_0);
        }
    }
    // Compared only after the workers have ended, so a late frame would show up as a higher count.
    EXPECT_EQ(Frames().size(), after) << "no frame after the box is gone";
}

namespace {

class MessageViewerTest : public OsdViewTest {};

}  // namespace

// The page functions are called on the class, without a view or a window. The two tables are
// separate: 0x0409 and 0x0416 share notice page 32 but have message pages 7 and 0.
TEST(MessagePages, ByUserInterfaceLanguage) {
    struct Case {
        LANGID language;
        int message, notice;
    };
    for (const Case& c : {Case{0x0409, 7, 32}, Case{0x0416, 0, 32}, Case{0x0412, 15, 36}, Case{0x0C0A, 25, 39},
                          Case{0x0804, 2, 30}, Case{0x0407, 10, 34}}) {
        EXPECT_EQ(MSGImageViewer::MessagePage(c.language), c.message) << std::hex << c.language;
        EXPECT_EQ(MSGImageViewer::NoticePage(c.language), c.notice) << std::hex << c.language;
    }
}

TEST_F(MessageViewerTest, EnglishMessagesShowTheirPagesThirtyPixelsAboveTheMiddle) {
    MakeView();
    struct Case {
        int map_code, page;
        const wchar_t* shot;
    };
    // Map code 48 takes its page from the message table and 52 from the notice table; for 0x0409
    // these are the 7 and 32 checked above.
    for (const Case& c : {Case{48, 7, L"osd_message_48_eng"}, Case{52, 32, L"osd_message_52_eng"}}) {
        Show(c.map_code);
        const Page page = ReadPage(L"ofxKBDMSG.dll", c.page);
        testsupport::ClientPixels shot = ShotWhen(Window(), [&](const testsupport::ClientPixels& p) {
            return static_cast<bool>(PageShowsAt(p, page, 0, 0));
        });
        testsupport::SavePixelsPng(shot, c.shot);
        EXPECT_TRUE(PageShowsAt(shot, page, 0, 0)) << c.map_code;
        // It is the window's top edge that lies 30 pixels above the middle of the screen, whatever
        // the height of the page.
        EXPECT_EQ(WindowRect().top, ::GetSystemMetrics(SM_CYSCREEN) / 2 - 30);
        EXPECT_EQ(WindowRect().right - WindowRect().left, page.width);
    }
}

TEST_F(MessageViewerTest, BrazilianPortugueseShowsPageZero) {
    // The language is chosen before the view is made. Page 0 is a real picture for this language
    // and must not be taken for "no page".
    SetLanguages(0x0416, 0x0409);
    MakeView();
    Show(48);
    const Page page = ReadPage(L"ofxKBDMSG.dll", 0);
    testsupport::ClientPixels shot = ShotWhen(Window(), [&](const testsupport::ClientPixels& p) {
        return static_cast<bool>(PageShowsAt(p, page, 0, 0));
    });
    EXPECT_TRUE(PageShowsAt(shot, page, 0, 0));
}

namespace {

class AnimationViewerTest : public OsdViewTest {};

}  // namespace

TEST_F(AnimationViewerTest, WaitPicturePushesOnlyLevelsZeroAndThree) {
    MakeView();
    model_.SetValue("MAXLEVEL", 3);
    Show(29, 0);
    const Page first = ReadPage(L"ofxRFWait.dll", 0);
    const Page third = ReadPage(L"ofxRFWait.dll", 3);
    testsupport::ClientPixels shot = ShotWhen(Window(), [&](const testsupport::ClientPixels& p) {
        return static_cast<bool>(PageShowsAt(p, first, 0, 0));
    });
    testsupport::SavePixelsPng(shot, L"osd_airplane_wait_0");
    EXPECT_TRUE(PageShowsAt(shot, first, 0, 0));

    // Both middle levels are sent before the next shot, which must still show page 0.
    Show(29, 1);
    Show(29, 2);
    shot = ShotWhen(Window(), [&](const testsupport::ClientPixels& p) {
        return static_cast<bool>(PageShowsAt(p, first, 0, 0));
    });
    EXPECT_TRUE(PageShowsAt(shot, first, 0, 0)) << "levels 1 and 2 keep the picture";

    // Level 3 is also MAXLEVEL here, and it replaces the picture with page 3.
    Show(29, 3);
    shot = ShotWhen(Window(), [&](const testsupport::ClientPixels& p) {
        return static_cast<bool>(PageShowsAt(p, third, 0, 0));
    });
    EXPECT_TRUE(PageShowsAt(shot, third, 0, 0));
}
