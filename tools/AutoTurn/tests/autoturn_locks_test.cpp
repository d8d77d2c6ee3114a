// AutoTurn's program, its rotation locks, the lock key and the lock picture,
// each against a running AutoTurn.exe.
#include "autoturn_fixture.h"

#include "autoturn_messages.h"

#include <testsupport/icons.h>
#include <testsupport/process.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <simnb/state.h>

#include <ovel/protected_folder.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace autoturn_test {
namespace {

using namespace autoturn;

const LPARAM kSelf = static_cast<LPARAM>(::GetCurrentProcessId());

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
    EXPECT_EQ(testsupport::IconImageWidths(program, 128), (std::vector<int>{16, 32}));
    HWND dialog = Run();
    ASSERT_NE(dialog, nullptr);
    const auto icons = testsupport::ReadWindowIcons(dialog);
    ASSERT_TRUE(icons.has_value()) << "the probe did not run";
    const std::wstring big = testsupport::ProgramIconPicture(program, 128, 32);
    const std::wstring little = testsupport::ProgramIconPicture(program, 128, 16);
    ASSERT_FALSE(big.empty() || little.empty());
    EXPECT_EQ(icons->windowBig, big);
    EXPECT_EQ(icons->windowSmall, little);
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
