// Power scheme control: the three positions of the settings pages, the
// brightness backup around the 3D mode, the suite's DWORD settings and the
// standard boot animation.
#include "battery_manager_fixture.h"

#include <ovelcmd/system/power_scheme_control.h>

#include <testsupport/registry.h>

#include <simnb/state.h>

#include <gmock/gmock.h>

#include <powrprof.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace bmtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr GUID kMaker = {0x3c4d5e6f, 0x7081, 0x4293, {0xa4, 0xb5, 0xc6, 0xd7, 0xe8, 0xf9, 0x0a, 0x1b}};

// Runs the control commands against a maker's scheme that a test installs when it needs one.
// Activate empties the call log, so PowerCalls afterwards shows what the command under test did.
class PowerSchemeControl : public BatteryManagerTest {
protected:
    static void Activate(const GUID& scheme) {
        ASSERT_EQ(::PowerSetActiveScheme(nullptr, &scheme), 0u);
        ClearPowerCalls();
    }
    // The maker's scheme installed, recorded in lower case (compared without case).
    static void InstallMaker() {
        AddScheme(kMaker, L"Korvane");
        std::wstring id = IdText(kMaker);
        for (wchar_t& c : id) c = static_cast<wchar_t>(towlower(c));
        SetBatteryValue(L"KorvaneMode", id);
    }
    // One run of the command gives both numbers: result 0 is the highest position and result 1 the
    // active one.
    static std::pair<int, int> Info() {
        OVELCMD_HANDLE command = OVELCMD_GetCommand(L"CmdPowerSchemeControl::CmdGetPowerSchemeInfo");
        EXPECT_TRUE(command != 0);
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
        return {OVELCMD_GetResultValue(command, 0), OVELCMD_GetResultValue(command, 1)};
    }
};

// A dialog box of this process's, found while `call` runs on a thread of its
// own; it is closed, so that the call ends. Its title, or empty when none came.
std::wstring DialogShownDuring(const std::function<void()>& call) {
    std::atomic<bool> done{false};
    // A modal box blocks the thread that shows it, so the call gets its own thread and this one
    // looks for the box every 20 ms until done is set.
    std::thread worker([&] {
        call();
        done = true;
    });
    std::wstring title;
    while (!done) {
        // Class #32770 is that of Windows dialog boxes. Passing the last window back in continues
        // the search after it, so several boxes are found in one pass.
        for (HWND w = ::FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w;
             w = ::FindWindowExW(nullptr, w, L"#32770", nullptr)) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(w, &pid);
            if (pid != ::GetCurrentProcessId()) continue;
            wchar_t text[128] = {};
            ::GetWindowTextW(w, text, 128);
            // An untitled box gets a substitute title, since an empty result means that no box
            // came.
            title = text[0] ? text : L"(untitled)";
            ::PostMessageW(w, WM_CLOSE, 0, 0);
        }
        ::Sleep(20);
    }
    // The worker uses done and call by reference, and a joinable thread must not be destroyed, so
    // it is joined before they go out of scope.
    worker.join();
    return title;
}

}  // namespace

TEST_F(PowerSchemeControl, InfoReportsTheMaximumAndTheActivePosition) {
    struct Case {
        bool maker;
        GUID active;
        int max, current;
    };
    // Position 0 is Power saver, 1 the maker's scheme, 2 High performance and 3 Balanced. The
    // maximum is 3 with the maker's scheme and 2 without; Balanced reports 3 even where the
    // maximum is 2, so the current position can exceed it.
    for (const Case& c : {Case{false, kHighPerformance, 2, 2}, Case{false, kBalanced, 2, 3}, Case{false, kPowerSaver, 2, 0},
                          Case{true, kMaker, 3, 1}, Case{true, kHighPerformance, 3, 2}, Case{true, kPowerSaver, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << "maker " << c.maker << " active " << testing::PrintToString(Text(c.active)));
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey);
        if (c.maker) InstallMaker();
        Activate(c.active);
        EXPECT_EQ(Info(), std::make_pair(c.max, c.current));
    }
}

TEST_F(PowerSchemeControl, SetActivatesPositionsZeroToTwoOnly) {
    InstallMaker();
    struct Case {
        int index;
        const GUID* activated;  // null: nothing changes
        bool replacesDefaults;
    };
    // Position 0 just activates its scheme, while 1 and 2 also replace the default schemes.
    // Position 3, which Info reports for Balanced, cannot be set and leaves things as they are,
    // like the out-of-range -1 and 7.
    for (const Case& c : {Case{0, &kPowerSaver, false}, Case{1, &kMaker, true}, Case{2, &kHighPerformance, true},
                          Case{3, nullptr, false}, Case{-1, nullptr, false}, Case{7, nullptr, false}}) {
        SCOPED_TRACE(c.index);
        // Balanced is none of the three targets, so each activation shows as a change.
        Activate(kBalanced);
        Push(L"CmdPowerSchemeControl::CmdSetPowerScheme", c.index);
        if (!c.activated) {
            EXPECT_THAT(PowerCalls(), IsEmpty());
            EXPECT_EQ(Text(*ActiveScheme()), Text(kBalanced));
            continue;
        }
        EXPECT_EQ(Text(*ActiveScheme()), Text(*c.activated));
        if (c.replacesDefaults) {
            EXPECT_THAT(PowerCalls(), ElementsAre(L"PowerSetActiveScheme " + Text(*c.activated), L"PowerReplaceDefaultPowerSchemes"));
        } else {
            EXPECT_THAT(PowerCalls(), ElementsAre(L"PowerSetActiveScheme " + Text(*c.activated)));
        }
    }
    // A parameter not set counts as 0.
    Activate(kBalanced);
    Push(L"CmdPowerSchemeControl::CmdSetPowerScheme");
    EXPECT_EQ(Text(*ActiveScheme()), Text(kPowerSaver));
}

// With no maker's scheme recorded, position 1 must not fall back to another scheme: not even a
// call is logged.
TEST_F(PowerSchemeControl, MakerPositionWithoutTheMakerSchemeChangesNothing) {
    Activate(kBalanced);
    Push(L"CmdPowerSchemeControl::CmdSetPowerScheme", 1);
    EXPECT_THAT(PowerCalls(), IsEmpty());
}

TEST_F(PowerSchemeControl, BrightnessIsSavedForThe3DModeAndRestoredAfterIt) {
    Activate(kPowerSaver);
    WriteValue(kBalanced, kBrightness, false, 0);  // a saved 0 would mean "no backup"
    WriteValue(kHighPerformance, kBrightness, true, 80);
    ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kBackupKey, L"REMOVED-SCHEME_AC", 30));
    ClearPowerCalls();

    ovelcmd::BackupSchemeBrightnessFor3D();
    EXPECT_FALSE(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kBackupKey, L"REMOVED-SCHEME_AC"));
    struct Saved {
        GUID scheme;
        DWORD ac, dc;
    };
    // Windows' built-in values: Balanced 100/40, High performance 100/75, Power saver 40/40.
    const Saved saved[] = {{kBalanced, 100, 100}, {kHighPerformance, 80, 75}, {kPowerSaver, 40, 40}};
    // Balanced's DC value of 0 is stored as 100, since 0 stands for no backup; the restore below
    // therefore gives 100 and not 0.
    for (const Saved& s : saved) {
        SCOPED_TRACE(Text(s.scheme));
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kBackupKey, IdText(s.scheme) + L"_AC"), s.ac);
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kBackupKey, IdText(s.scheme) + L"_DC"), s.dc);
        EXPECT_EQ(ReadValue(s.scheme, kBrightness, true), 100u);
        EXPECT_EQ(ReadValue(s.scheme, kBrightness, false), 100u);
    }
    // Written values take effect once the scheme is activated again, so the active scheme is
    // reapplied last.
    EXPECT_EQ(PowerCalls().back(), L"PowerSetActiveScheme " + Text(kPowerSaver));

    ovelcmd::RestoreSchemeBrightnessAfter3D();
    for (const Saved& s : saved) {
        SCOPED_TRACE(Text(s.scheme));
        EXPECT_EQ(ReadValue(s.scheme, kBrightness, true), s.ac);
        EXPECT_EQ(ReadValue(s.scheme, kBrightness, false), s.dc);
    }
    EXPECT_EQ(Text(*ActiveScheme()), Text(kPowerSaver));
    // Restoring keeps the backups.
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kBackupKey, IdText(kPowerSaver) + L"_AC"), 40u);
}

TEST_F(PowerSchemeControl, SecondBackupBeforeTheRestoreKeepsTheUsersBrightness) {
    const DWORD saver_ac = ReadValue(kPowerSaver, kBrightness, true);
    const DWORD balanced_dc = ReadValue(kBalanced, kBrightness, false);
    // A starting value of 100 would look the same as the raised one and prove nothing.
    ASSERT_NE(saver_ac, 100u);
    ovelcmd::BackupSchemeBrightnessFor3D();
    // The schemes read 100 by now. Saving that over the first backup would make the restore give
    // 100 and not the 40 that Power saver started from.
    ovelcmd::BackupSchemeBrightnessFor3D();
    EXPECT_EQ(ReadValue(kPowerSaver, kBrightness, true), 100u);
    ovelcmd::RestoreSchemeBrightnessAfter3D();
    EXPECT_EQ(ReadValue(kPowerSaver, kBrightness, true), saver_ac);
    EXPECT_EQ(ReadValue(kBalanced, kBrightness, false), balanced_dc);

    // After the restore a new backup saves the values of that time.
    WriteValue(kPowerSaver, kBrightness, true, 55);
    // The first round's backup of 40 is still in the registry, so this call has to replace it;
    // otherwise 40 would come back and not 55.
    ovelcmd::BackupSchemeBrightnessFor3D();
    ovelcmd::RestoreSchemeBrightnessAfter3D();
    EXPECT_EQ(ReadValue(kPowerSaver, kBrightness, true), 55u);
}

TEST_F(PowerSchemeControl, RestoreWithoutBackupsChangesNoScheme) {
    Activate(kBalanced);
    ovelcmd::RestoreSchemeBrightnessAfter3D();
    EXPECT_THAT(PowerCalls(), ElementsAre(L"PowerSetActiveScheme " + Text(kBalanced)));
    EXPECT_EQ(ReadValue(kPowerSaver, kBrightness, true), 40u);
}

TEST_F(PowerSchemeControl, SuiteSettingsDwords) {
    const std::wstring name = L"BatteryManagerTestValue";
    // A missing value reads as 0, so a caller cannot tell it from a stored 0. The write below
    // returns 0 too, there as its sign of success.
    EXPECT_EQ(ovelcmd::ReadOvelSettingsDword(name), 0u);
    EXPECT_EQ(ovelcmd::WriteOvelSettingsDword(name, 0x12345678), 0);
    EXPECT_EQ(ovelcmd::ReadOvelSettingsDword(name), 0x12345678u);
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, ovelcmd::kOvelSettingsKey, name), 0x12345678u);
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, ovelcmd::kOvelSettingsKey, name);
}

TEST_F(PowerSchemeControl, StandardBootAnimationIsSetWithTheSystemsBcdedit) {
    EXPECT_EQ(ovelcmd::RestoreStandardBootAnimation(), 1);
    EXPECT_THAT(ToolRuns(L"bcdedit.exe"), ElementsAre(L"/set bootux standard"));
}

// Without the tool the start fails with its failure value and no error box:
// the command's thread would wait for someone to answer it.
TEST_F(PowerSchemeControl, AMissingBcdeditFailsWithoutAnErrorBox) {
    wchar_t windir[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"windir", windir, MAX_PATH);
    ::SetEnvironmentVariableW(L"windir", L"C:\\no such windows");
    // Neither 1 for success nor 0 for failure, so the 0 expected below must come from the call.
    int result = -1;
    // The environment belongs to the whole process, so the worker thread sees the false windir; it
    // is put back before the expectations.
    const std::wstring dialog = DialogShownDuring([&] { result = ovelcmd::RestoreStandardBootAnimation(); });
    ::SetEnvironmentVariableW(L"windir", windir);
    EXPECT_EQ(dialog, L"") << "an error box was shown";
    EXPECT_EQ(result, 0);
    EXPECT_THAT(ToolRuns(L"bcdedit.exe"), IsEmpty());
}
