// PadToggle as the engine runs it: a real process under Wine against the
// touchpad library stand-in in the prefix's Program Files, answering through
// its exit code.
#include "touchpad_install.h"

#include <testsupport/icons.h>
#include <testsupport/process.h>
#include <testsupport/ui.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kTouchpad[] = L"ElanTouchpad";
// Windows hands exit codes back unsigned, so the tool's -1 arrives as 0xFFFFFFFF.
constexpr DWORD kFailed = static_cast<DWORD>(-1);
constexpr wchar_t kProgram[] = L"TouchPad\\x64\\PadToggle64.exe";

// A run that does not end within 30 seconds fails the test here, whatever code is then returned.
DWORD ExitCodeOf(const std::vector<std::wstring>& args) {
    auto r = testsupport::RunProgram(testsupport::SuiteDir() + kProgram, args, 30000);
    EXPECT_TRUE(r.finished);
    return r.exit_code;
}

std::vector<std::wstring> Calls() { return simnb::GetLines(kTouchpad, L"Calls"); }

// The dialog of the process, hidden as it is.
HWND ProcessDialog(DWORD pid) {
    // EnumWindows() passes one pointer-sized parameter to its callback, so the process id and the
    // result travel in one struct. The result stays null when nothing matches.
    struct Search {
        DWORD pid;
        HWND found;
    } search{pid, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t name[16] = {};
            ::GetClassNameW(window, name, 16);
            // "#32770" is the window class of Windows dialogs. TRUE goes on to the next window,
            // FALSE below stops at the first match. Visibility is not tested, as the dialog is
            // never shown.
            if (owner != s->pid || std::wstring(name) != L"#32770") return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class PadToggleTest : public ::testing::Test {
protected:
    testsupport::ScopedSimInstance sim_{L"padtoggle"};
};

// Each row: the command line, the touchpad before, the exit code, the
// touchpad after and the library calls after the status probe.
TEST_F(PadToggleTest, SwitchTable) {
    touchtest::ScopedTouchpadLibrary library;
    ASSERT_TRUE(library.Installed());
    // With "/off" before 1, the probe finds the touchpad on, DisableTouchPad switches it and the
    // tool exits with 2. Two arguments reach the tool as one command line, "/on /off", which
    // matches no command, so nothing switches.
    const struct Row {
        std::vector<std::wstring> args;
        DWORD before;
        DWORD exitCode;
        DWORD after;
        std::vector<std::wstring> calls;
    } rows[] = {
        {{L"/on"}, 0, 1, 1, {L"EnableTouchPad"}},
        {{L"/on"}, 1, 1, 1, {L"EnableTouchPad"}},  // already on: 1 again
        {{L"/OFF"}, 1, 2, 0, {L"DisableTouchPad"}},
        {{L"/Get"}, 1, 1, 1, {L"StatusTouchPad"}},
        {{L"/get"}, 0, 2, 0, {L"StatusTouchPad"}},
        {{L" /on"}, 0, kFailed, 0, {}},  // the command line is not trimmed
        {{}, 1, kFailed, 1, {}},
        {{L"/toggle"}, 1, kFailed, 1, {}},
        {{L"/on", L"/off"}, 0, kFailed, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.args));
        // Set anew for each row, as the row before may have switched the touchpad.
        simnb::SetDword(kTouchpad, L"On", row.before);
        simnb::DeleteValue(kTouchpad, L"Calls");
        EXPECT_EQ(ExitCodeOf(row.args), row.exitCode);
        // The default of 9 would show a state value that has gone missing.
        EXPECT_EQ(simnb::GetDword(kTouchpad, L"On", 9), row.after);
        // The tool probes before it looks at its command line, so this call comes even with
        // unknown or absent arguments.
        std::vector<std::wstring> expected{L"StatusTouchPad"};
        expected.insert(expected.end(), row.calls.begin(), row.calls.end());
        EXPECT_EQ(Calls(), expected);
    }
}

TEST_F(PadToggleTest, AFailedStatusProbeEndsEverySwitchWithMinusOne) {
    touchtest::ScopedTouchpadLibrary library;
    ASSERT_TRUE(library.Installed());
    // Neither the on nor the off answer, so the probe leaves the tool not ready.
    simnb::SetDword(kTouchpad, L"Answer", 0x2000);
    for (const wchar_t* arg : {L"/on", L"/off", L"/get"}) {
        SCOPED_TRACE(arg);
        simnb::DeleteValue(kTouchpad, L"Calls");
        EXPECT_EQ(ExitCodeOf({arg}), kFailed);
        // No second call: the tool is not ready.
        EXPECT_EQ(Calls(), std::vector<std::wstring>{L"StatusTouchPad"});
    }
    // A ready tool whose switch answers something else.
    simnb::DeleteValue(kTouchpad, L"Answer");
    simnb::SetDword(kTouchpad, L"On", 0);
    // With the forced answer gone, the same command works again, so the failure below comes from
    // the new answer.
    EXPECT_EQ(ExitCodeOf({L"/on"}), 1u);
    // The forced answer goes to the probe as well as to the switch.
    simnb::SetDword(kTouchpad, L"Answer", 0x1002);
    EXPECT_EQ(ExitCodeOf({L"/on"}), kFailed);
}

TEST_F(PadToggleTest, MissingFilesLeaveTheLibraryUnloaded) {
    for (const bool library : {false, true}) {
        SCOPED_TRACE(library ? "switch program missing" : "library missing");
        // Exactly one of the two files is installed: false gives the switch program without the
        // library, true the library without the switch program. The destructor removes it again
        // before the next round.
        touchtest::ScopedTouchpadLibrary installed(library, !library);
        simnb::DeleteValue(kTouchpad, L"Calls");
        EXPECT_EQ(ExitCodeOf({L"/get"}), kFailed);
        // Empty even of the status probe, which a loaded library would have logged.
        EXPECT_TRUE(Calls().empty());
    }
    EXPECT_EQ(ExitCodeOf({L"/on"}), kFailed);  // no Elantech folder at all
    EXPECT_TRUE(Calls().empty());
}

// Icon 128 in both sizes, the big and the small one the dialog's own: read
// while the library's status probe, which comes after the icons, holds the
// dialog's set-up.
TEST_F(PadToggleTest, DialogCarriesIcon128InBothSizes) {
    const std::wstring program = testsupport::SuiteDir() + kProgram;
    touchtest::ScopedTouchpadLibrary library;
    ASSERT_TRUE(library.Installed());
    // Keeps the probe waiting for two minutes, longer than the 60 seconds allowed below for
    // finding it in the log. The process therefore still has its dialog when the icons are read.
    simnb::SetDword(kTouchpad, L"HangMs", 120000);
    testsupport::Process toggle;
    ASSERT_TRUE(toggle.Start(program, {L"/get"}));
    ASSERT_TRUE(testsupport::WaitFor([] { return !Calls().empty(); }, 60000)) << "no status probe";
    HWND dialog = ProcessDialog(toggle.Pid());
    ASSERT_NE(dialog, nullptr);
    const auto icons = testsupport::ReadWindowIcons(dialog);
    // The window goes with its process, so this comes after reading the icons; it also spares the
    // rest of the hang.
    toggle.Kill();
    EXPECT_EQ(testsupport::IconDifference(icons, program, 128), "");
}

// The debugger lines of a ready library, a failed probe and a missing one.
TEST_F(PadToggleTest, DebuggerLinesTellWhatHappened) {
    const std::wstring folder = touchtest::ElantechFolder();
    // Runs the tool once and returns its debugger lines in order.
    auto lines = [](const wchar_t* arg) {
        auto run = testsupport::CaptureDebugOutput(testsupport::SuiteDir() + kProgram, {arg});
        EXPECT_TRUE(run.finished);
        return run.strings;
    };
    {
        touchtest::ScopedTouchpadLibrary library;
        ASSERT_TRUE(library.Installed());
        simnb::SetDword(kTouchpad, L"On", 1);
        // The result line comes twice: once for the probe and once for "/get" itself, which asks
        // for the status again.
        EXPECT_EQ(lines(L"/get"), (std::vector<std::wstring>{
                                      folder + L"\\TouchpadEnableDisable.exe", folder + L"\\ETDApi.dll",
                                      L"Load ETDApi.dll success", L"SetETDConfigResult = 0x1001\n",
                                      L"SetETDConfigResult = 0x1001\n"}));
        // After a failed probe a single result line remains, as "/get" makes no call of its own.
        simnb::SetDword(kTouchpad, L"Answer", 0x2000);
        EXPECT_EQ(lines(L"/get"), (std::vector<std::wstring>{
                                      folder + L"\\TouchpadEnableDisable.exe", folder + L"\\ETDApi.dll",
                                      L"Load ETDApi.dll success", L"SetETDConfigResult = 0x2000\n",
                                      L"ELAN INIT SUCCESS, GET FAILED"}));
    }
    // The library was removed at the end of the block above. Both paths still appear, because the
    // tool reports them before it tries the files; no load line follows, since loading is not
    // attempted.
    EXPECT_EQ(lines(L"/get"), (std::vector<std::wstring>{folder + L"\\TouchpadEnableDisable.exe",
                                                         folder + L"\\ETDApi.dll", L"ELAN INIT Fail"}));
}

TEST_F(PadToggleTest, AnUnreadableProgramFilesFolderLoadsNothingFromTheDriveRoot) {
    touchtest::ScopedTouchpadLibrary library;
    ASSERT_TRUE(library.Installed());
    // The library also where the drive root's "\Elantech" would find it.
    ::CreateDirectoryW(L"C:\\Elantech", nullptr);
    ::CopyFileW((touchtest::ElantechFolder() + L"\\ETDApi.dll").c_str(), L"C:\\Elantech\\ETDApi.dll", FALSE);
    ::CopyFileW((touchtest::ElantechFolder() + L"\\ETDApi.dll").c_str(), L"C:\\Elantech\\TouchpadEnableDisable.exe",
                FALSE);
    constexpr wchar_t kKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    // Taken while the value is still readable: later ProgramFiles() would return its fixed
    // default, which need not be what was stored.
    const std::wstring folder = touchtest::ProgramFiles();
    for (const bool dword : {true, false}) {
        SCOPED_TRACE(dword ? "not a text" : "missing");
        // Deleted in both rounds, so the first leaves a number in its place and the second
        // nothing.
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kKey, L"ProgramFilesDir");
        if (dword) testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kKey, L"ProgramFilesDir", 1);
        EXPECT_EQ(ExitCodeOf({L"/get"}), kFailed);
    }
    // Restored before the end of the test, because the destructor of the installed library finds
    // its folder through this value. The checks up to here do not return early, so this line is
    // reached.
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kKey, L"ProgramFilesDir", folder);
    // A library loaded from the drive root would have logged its probe here.
    EXPECT_TRUE(Calls().empty());
    ::DeleteFileW(L"C:\\Elantech\\ETDApi.dll");
    ::DeleteFileW(L"C:\\Elantech\\TouchpadEnableDisable.exe");
    ::RemoveDirectoryW(L"C:\\Elantech");
    EXPECT_EQ(ExitCodeOf({L"/get"}), 1u);  // readable again
}

}  // namespace
