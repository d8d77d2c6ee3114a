// AutoTurn's program, its rotation locks, the lock key and the lock picture,
// each against a running AutoTurn.exe. The key arrives as the keyboard
// delivers it (injected input, which AutoTurn reads as raw input); the
// picture is read off the screen.
#include "autoturn_fixture.h"

#include "autoturn_messages.h"

#include <testsupport/icons.h>
#include <testsupport/pictures.h>
#include <testsupport/process.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <simnb/state.h>

#include <ovel/protected_folder.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <ovel/gdiplus_session.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace autoturn_test {
namespace {

using namespace autoturn;

const LPARAM kSelf = static_cast<LPARAM>(::GetCurrentProcessId());

// The rotation-lock key held down for `downs` key-downs (the first and its
// auto-repeats), then released.
void PressLockKey(int downs = 1) {
    std::vector<INPUT> keys(static_cast<size_t>(downs) + 1);
    for (INPUT& input : keys) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = 0xFF;
        input.ki.wScan = 0x27;
    }
    keys.back().ki.dwFlags = KEYEVENTF_KEYUP;
    ASSERT_EQ(::SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT)), keys.size());
}

// A window titled as the OSD dialog, keeping the suite events it is sent.
class DisplayManagerStandIn {
public:
    DisplayManagerStandIn() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &DisplayManagerStandIn::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"AutoTurnTestDisplayManager";
        ::RegisterClassW(&wc);
        window_ = ::CreateWindowExW(0, wc.lpszClassName, L"-Display Manager-", WS_POPUP, 0, 0, 10, 10, nullptr,
                                    nullptr, wc.hInstance, nullptr);
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&events_));
    }
    ~DisplayManagerStandIn() { ::DestroyWindow(window_); }
    DisplayManagerStandIn(const DisplayManagerStandIn&) = delete;
    DisplayManagerStandIn& operator=(const DisplayManagerStandIn&) = delete;

    // (wParam, lParam) of each 0x8B1 so far.
    std::vector<std::pair<WPARAM, LPARAM>>& Events() { return events_; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kSuiteEventMessage)
            if (auto* events = reinterpret_cast<std::vector<std::pair<WPARAM, LPARAM>>*>(
                    ::GetWindowLongPtrW(window, GWLP_USERDATA)))
                events->emplace_back(wParam, lParam);
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    HWND window_ = nullptr;
    std::vector<std::pair<WPARAM, LPARAM>> events_;
};

// A frame of the rotation picture file beside AutoTurn.
testsupport::PicturePage ReadFrame(int index) {
    const ovel::GdiplusSession gdiplus;
    if (!gdiplus.Started()) return {};
    return testsupport::ReadPicturePage(testsupport::SuiteDir() + L"ofxHK_rotation.dll", index);
}

// Whether the shot is the frame's size and the frame's opaque pixels show on
// it; names the first that differs.
::testing::AssertionResult FrameShows(const testsupport::ClientPixels& shot, const testsupport::PicturePage& frame) {
    if (shot.width != frame.width || shot.height != frame.height)
        return ::testing::AssertionFailure() << "shot " << shot.width << "x" << shot.height;
    const std::string difference = testsupport::PageDifferenceAt(shot, frame, 0, 0);
    if (!difference.empty()) return ::testing::AssertionFailure() << difference;
    return ::testing::AssertionSuccess();
}

// A small window of this process, brought to the foreground.
class ForegroundWindow {
public:
    ForegroundWindow() {
        window_ = ::CreateWindowExW(0, L"STATIC", L"keyboard focus", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SetForegroundWindow(window_);
    }
    ~ForegroundWindow() { ::DestroyWindow(window_); }
    ForegroundWindow(const ForegroundWindow&) = delete;
    ForegroundWindow& operator=(const ForegroundWindow&) = delete;
    [[nodiscard]] bool Active() const {
        return testsupport::PumpUntil([this] { return ::GetForegroundWindow() == window_; }, 30000);
    }

private:
    HWND window_ = nullptr;
};

TEST_F(AutoTurnTest, SecondCopyEndsAtOnceAndTheFirstKeepsRunning) {
    Run();
    AutoTurnProcess second;
    ASSERT_TRUE(second.Start(L""));
    ASSERT_TRUE(second.Wait(60000));
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_FALSE(autoturn_.Wait(0));
    EXPECT_TRUE(::IsWindow(autoturn_.Dialog()));
    EXPECT_TRUE(autoturn_.Close());
    EXPECT_EQ(autoturn_.ExitCode(), 0u);
}

// Icon 128 in both sizes, the big and the small one the dialog's own.
TEST_F(AutoTurnTest, DialogCarriesIcon128InBothSizes) {
    const std::wstring program = testsupport::SuiteDir() + L"AutoTurn.exe";
    HWND dialog = Run();
    ASSERT_NE(dialog, nullptr);
    const auto icons = testsupport::ReadWindowIcons(dialog);
    EXPECT_EQ(testsupport::IconDifference(icons, program, 128), "");
}

// Each press of the lock key switches the hardware lock (its file), tells
// the display manager (0x8B1, 0x94E1, 1 on or 0 off) and shows the lock
// picture for 700 ms: frame 48 locked, 47 unlocked, its own size, centred
// across the screen, its top edge half the dialog's client height above the
// middle of the screen, topmost.
TEST_F(AutoTurnTest, LockKeyTogglesTheHardwareLockAndShowsTheLockPicture) {
    DisplayManagerStandIn osd;
    HWND dialog = Run();
    ASSERT_NE(dialog, nullptr);
    // The keyboard's window is another program's: AutoTurn reads the key
    // in the background.
    ForegroundWindow focus;
    ASSERT_TRUE(focus.Active());
    // The picture's top follows the dialog's client height, which the viewer
    // was bound to; its left does not.
    RECT client = {};
    ::GetClientRect(dialog, &client);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    const struct Step {
        const char* what;
        bool locked;
        int frame;
    } steps[] = {{"lock", true, 48}, {"unlock", false, 47}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const testsupport::PicturePage frame = ReadFrame(step.frame);
        ASSERT_GT(frame.width, 0) << "frame " << step.frame;
        const int left = screenWidth / 2 - frame.width / 2;
        const int top = screenHeight / 2 - client.bottom / 2;
        const RECT expected = {left, top, left + frame.width, top + frame.height};
        osd.Events().clear();

        PressLockKey();
        RECT shown = {};
        testsupport::ClientPixels shot;
        auto pictureUp = [&] {
            if (!::IsWindowVisible(dialog) || !::GetWindowRect(dialog, &shown) || !::EqualRect(&shown, &expected))
                return false;
            shot = testsupport::CaptureScreen(expected);
            return static_cast<bool>(FrameShows(shot, frame));
        };
        // Read often: the picture stays up 700 ms.
        const DWORD start = ::GetTickCount();
        bool up = false;
        while (!(up = pictureUp()) && ::GetTickCount() - start < 30000) ::Sleep(1);
        testsupport::SavePixelsPng(shot, step.locked ? L"autoturn-locked" : L"autoturn-unlocked");
        EXPECT_TRUE(::EqualRect(&shown, &expected)) << "at (" << shown.left << ", " << shown.top << "), "
                                               << shown.right - shown.left << "x" << shown.bottom - shown.top;
        EXPECT_TRUE(up && FrameShows(shot, frame));
        EXPECT_TRUE(::GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_TRUE(testsupport::WaitFor([&] { return !::IsWindowVisible(dialog); }, 30000)) << "still shown";

        EXPECT_EQ(Exists(HwLock()), step.locked);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !osd.Events().empty(); }, 30000)) << "no event";
        EXPECT_EQ(osd.Events(),
                  (std::vector<std::pair<WPARAM, LPARAM>>{{EVENT_ROTATION_LOCK, step.locked ? 1 : 0}}));
    }
}

// Held down, the key switches the lock at every auto-repeat (which key
// messages count is the lock key table's, in the rule tests).
TEST_F(AutoTurnTest, HeldLockKeySwitchesAtEveryRepeat) {
    DisplayManagerStandIn osd;
    ASSERT_NE(Run(), nullptr);
    ForegroundWindow focus;
    ASSERT_TRUE(focus.Active());
    PressLockKey(3);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return osd.Events().size() >= 3; }, 30000))
        << osd.Events().size() << " events";
    const std::vector<std::pair<WPARAM, LPARAM>> switched = {
        {EVENT_ROTATION_LOCK, 1}, {EVENT_ROTATION_LOCK, 0}, {EVENT_ROTATION_LOCK, 1}};
    EXPECT_EQ(osd.Events(), switched);
    EXPECT_TRUE(Exists(HwLock()));
}

// The saved holders come back unless the command line is exactly "/s"
// after leading blanks; the first purge then keeps a holder with a window,
// and with none restored it deletes the file.
TEST_F(AutoTurnTest, SavedHoldersRestoredUnlessSilentStart) {
    struct Case {
        const wchar_t* arguments;
        bool restored;
    };
    const Case cases[] = {{L"", true}, {L"/s", false}, {L"   /S", false}, {L"/s ", true}, {L"/x", true}};
    HolderWindow window;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arguments, c.arguments + wcslen(c.arguments)));
        WriteSavedHolders({static_cast<DWORD>(kSelf)});
        Run(c.arguments);
        SendToDialog(WM_TIMER, 100, 0);
        EXPECT_EQ(Exists(SwLock()), c.restored);
        if (c.restored) {
            // Restored: unlocking marks the list changed and the next purge
            // deletes the file.
            SendToDialog(WM_ROTATION_UNLOCK, kLockMessageGuard, kSelf);
            SendToDialog(WM_TIMER, 100, 0);
            EXPECT_FALSE(Exists(SwLock()));
        }
        ASSERT_TRUE(autoturn_.Close());
        EXPECT_EQ(autoturn_.ExitCode(), 0u);
    }
}

TEST_F(AutoTurnTest, LockMessagesNeedTheGuardAndKeepOneEntryPerProcess) {
    HolderWindow window;
    Run();
    SendToDialog(WM_ROTATION_LOCK, kLockMessageGuard + 1, kSelf);
    SendToDialog(WM_TIMER, 100, 0);
    EXPECT_FALSE(Exists(SwLock()));

    SendToDialog(WM_ROTATION_LOCK, kLockMessageGuard, kSelf);
    SendToDialog(WM_ROTATION_LOCK, kLockMessageGuard, kSelf);
    SendToDialog(WM_TIMER, 100, 0);
    EXPECT_EQ(SavedHolders(), std::vector<DWORD>{static_cast<DWORD>(kSelf)});
    ASSERT_FALSE(IcaclsCalls().empty() && !testsupport::WaitFor([&] { return !IcaclsCalls().empty(); }, 60000));
    EXPECT_EQ(IcaclsCalls().front(), L"\"" + SwLock() + L"\" /grant *S-1-5-32-545:(M)");

    // Unlocking with another guard, or a process that holds nothing,
    // changes nothing.
    SendToDialog(WM_ROTATION_UNLOCK, 0, kSelf);
    SendToDialog(WM_ROTATION_UNLOCK, kLockMessageGuard, kSelf + 4);
    SendToDialog(WM_TIMER, 100, 0);
    EXPECT_EQ(SavedHolders(), std::vector<DWORD>{static_cast<DWORD>(kSelf)});

    SendToDialog(WM_ROTATION_UNLOCK, kLockMessageGuard, kSelf);
    SendToDialog(WM_TIMER, 100, 0);
    EXPECT_FALSE(Exists(SwLock()));
}

// The users' lock files are the program's own folder's: the suite's folder
// holds none of them and stays the system's.
TEST_F(AutoTurnTest, LockFilesAreWrittenInTheProgramsOwnFolder) {
    HolderWindow window;
    Run();
    SendToDialog(WM_ROTATION_LOCK, kLockMessageGuard, kSelf);
    SendToDialog(WM_TIMER, 100, 0);
    EXPECT_TRUE(Exists(SwLock()));
    const std::wstring suite = ovel::SystemDataFolder({ovel::kSuiteDataFolder}, false);
    ASSERT_FALSE(suite.empty()) << "the suite's folder is refused";
    EXPECT_EQ(LockFolder(), suite + L"\\" + ovel::kRotationLockFolder);
    EXPECT_FALSE(Exists(suite + L"\\swlock.ini"));
}

// A holder needs an unowned top-level window (a hidden one will do); one
// without loses the lock at the next purge, and the file follows the list.
TEST_F(AutoTurnTest, HoldersWithoutUnownedTopLevelWindowAreDropped) {
    HolderWindow window;
    testsupport::Process windowless;
    simnb::SetDword(L"Recorder", L"recorder.exe.HoldMs", 60000);
    ASSERT_TRUE(windowless.Start(testsupport::SuiteDir() + L"..\\platform-bin\\recorder.exe", {}));
    const auto held = static_cast<LPARAM>(windowless.Pid());

    Run();
    SendToDialog(WM_ROTATION_LOCK, kLockMessageGuard, held);
    SendToDialog(WM_ROTATION_LOCK, kLockMessageGuard, kSelf);
    SendToDialog(WM_TIMER, 100, 0);
    EXPECT_EQ(SavedHolders(), std::vector<DWORD>{static_cast<DWORD>(kSelf)});

    // The last holder dropped: no file.
    SendToDialog(WM_ROTATION_UNLOCK, kLockMessageGuard, kSelf);
    SendToDialog(WM_ROTATION_LOCK, kLockMessageGuard, held);
    SendToDialog(WM_TIMER, 100, 0);
    EXPECT_FALSE(Exists(SwLock()));
    windowless.Kill();
}

TEST_F(AutoTurnTest, UninstallRemovesTheLockFilesWithoutAWindow) {
    for (const wchar_t* arguments : {L"/UNINSTALL", L"  /uninstall"}) {
        Touch(HwLock());
        WriteSavedHolders({1234});
        AutoTurnProcess uninstall;
        ASSERT_TRUE(uninstall.Start(arguments));
        ASSERT_TRUE(uninstall.Wait(60000));
        EXPECT_EQ(uninstall.ExitCode(), 0u);
        EXPECT_FALSE(Exists(HwLock()));
        EXPECT_FALSE(Exists(SwLock()));
    }
}

}  // namespace
}  // namespace autoturn_test
