// Fast boot and fast-on against the BIOS stand-in, the recorded bcdedit and
// boot optimiser runs, the startup entries and the power-button settings.
#include "startup_fixture.h"
#include <ovelcmd/engine/suite_window_commands.h>

#include <ovelcmd/system/fast_boot.h>
#include <ovelcmd/engine/program_launch.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/tirn_interface.h>

#include <ovel/registry.h>

#include <scheme_store.h>
#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/debug_monitor.h>
#include <testsupport/registry.h>
#include <testsupport/ui.h>
#include <testsupport/unanswering_window.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using startuptest::PutValue;
using startuptest::RegValue;
using startuptest::Store;
using startuptest::UserRun;
using startuptest::Values;

namespace {

// Runs the fast boot and fast-on commands inside the test process and checks what they leave in
// the simulated BIOS, the recorded tool runs, the settings values and a window owned by the test.
// A test sets the BIOS values first, because Start reads them into the two in-memory states and
// then drops the request log. Push then runs a command by name and Results reads back its numbers.
// The settings live in the machine's registry and outlast a test, so the fixture clears them
// before and after each one.
const wchar_t* const kValues[] = {L"FastBiosMode", L"FastWinAni", L"HiberOff_NotAsk", L"HiberOff_ChosenOption"};

// Shared with the 32-bit boot tools: the 32-bit view.
std::optional<DWORD> Setting(const wchar_t* name) {
    // A missing value comes back as nullopt, which the tests keep apart from a stored 0.
    return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, name, KEY_WOW64_32KEY);
}
void PutSetting(const wchar_t* name, DWORD value) {
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, name, value, KEY_WOW64_32KEY);
}
// Deletes each name from the 32-bit view and again from the process's default view, so a copy left
// in either cannot reach the next test.
void ClearSettings() {
    for (const wchar_t* name : kValues) {
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, name, KEY_WOW64_32KEY);
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, name);
    }
}

void SetBios(const wchar_t* name, DWORD value) { simnb::SetDword(L"Bios", name, value); }
// The default 0xDEAD is neither 0 nor 1, so a value that was never written fails a comparison
// instead of passing as off.
DWORD Bios(const wchar_t* name) { return simnb::GetDword(L"Bios", name, 0xDEAD); }
std::vector<std::wstring> Recorded(const wchar_t* tool) { return simnb::GetLines(L"Recorder", tool); }

// BIOS requests of one function other than its support probe ("81: 81 81").
std::vector<std::wstring> BiosRequests(const wchar_t* prefix) {
    // A line is kept when it starts with the prefix and also holds ": 81"; with the prefix "82:"
    // the line "82: 81 01" is kept, while requests of function 81 are dropped. The log's order is
    // preserved.
    std::vector<std::wstring> out;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(prefix, 0) == 0 && line.find(L": 81") != std::wstring::npos) out.push_back(line);
    return out;
}

// The fast boot dialog: a top-level window of this thread with its title,
// recording the wParam of every 0x4D2.
class FastBootDialog {
public:
    FastBootDialog() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OvtFastBootDialog";
        ::RegisterClassW(&wc);
        // Later tests register the same class name again; that call fails without harm, since the
        // class from the first registration, with the same Proc, is still there for the window.
        hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, ovelcmd::kFastBootWindowTitle, WS_OVERLAPPED, 0, 0, 10, 10,
                                  nullptr, nullptr, wc.hInstance, nullptr);
        // The object's address is stored only after creation, so messages sent while the window is
        // being made find no object and go straight to the default handling.
        EXPECT_NE(hwnd_, nullptr);
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Must run on the thread that made the window, as Windows lets no other thread destroy it.
    // Messages sent during destruction still find a live object, because the members go only after
    // this body.
    ~FastBootDialog() { ::DestroyWindow(hwnd_); }
    // The window holds this object's address, so a copy would not receive messages, and destroying
    // it would take the window from the original.
    FastBootDialog(const FastBootDialog&) = delete;
    FastBootDialog& operator=(const FastBootDialog&) = delete;
    // Needs no lock: a window procedure runs on the thread that made the window, which is also the
    // thread that reads the list.
    std::vector<WPARAM> messages;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<FastBootDialog*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // A message with a nonzero lParam is not recorded, so a notice sent in another form shows
        // up as a missing element in the test's list.
        if (self && message == ovelcmd::kFastBootSwitchedMessage && lParam == 0) self->messages.push_back(wParam);
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND hwnd_ = nullptr;
};

// The simulated machine is a member, so it exists before SetUp and goes only after TearDown; the
// engine is therefore built and released with the machine in place.
class FastBootTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        ovelcmd::BuildCommandCatalogue();
    }
    // The engine is released before the values are deleted, so the clearing comes after the last
    // engine call of the test.
    void TearDown() override {
        OVELCMD_Release();
        ClearSettings();
    }

    // The engine's start-up of both models on the BIOS as the test set it.
    static void Start() {
        // Both models take their state from the BIOS here, so BIOS values set later do not count
        // as the start-up state.
        ovelcmd::InitFastBoot();
        ovelcmd::InitFastOn();
        // Drops the requests logged so far, so that BiosRequests reports only what the test itself
        // causes.
        simnb::DeleteValue(L"Bios", L"Calls");
    }

    // Sets parameter 0 only when one is given. The expectations do not stop the test, so an
    // unknown name is reported and the handle is still returned; callers use that handle to read
    // the results.
    static OVELCMD_HANDLE Push(const wchar_t* name, std::optional<int> parameter = std::nullopt) {
        OVELCMD_HANDLE command = OVELCMD_GetCommand(name);
        EXPECT_NE(command, 0u) << "no command " << ::testing::PrintToString(std::wstring(name));
        if (parameter) OVELCMD_SetParamValue(command, 0, *parameter);
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
        return command;
    }
    // Reads as many values as the command itself reports, so comparing the whole vector also
    // checks the count.
    static std::vector<int> Results(OVELCMD_HANDLE command) {
        std::vector<int> values;
        for (int i = 0; i < OVELCMD_GetResultCount(command); ++i) values.push_back(OVELCMD_GetResultValue(command, i));
        return values;
    }

    startuptest::StartupMachine machine{testsupport::SuiteDir()};
};

// ---- Fast BIOS ------------------------------------------------------------------

enum class Fn81 { Supported, Refused, Absent };

// Refused means present but unwilling: Supported is 1 and Refuse is 1. Absent sets both to 0. Both
// flags are written on each call, so nothing remains of an earlier kind.
void SetFn81(Fn81 kind) {
    simnb::SetDword(L"Bios", L"Fn81.Supported", kind == Fn81::Absent ? 0 : 1);
    simnb::SetDword(L"Bios", L"Fn81.Refuse", kind == Fn81::Refused ? 1 : 0);
}

TEST_F(FastBootTest, StartUpTakesTheFastBiosStateFromTheBios) {
    struct Case {
        Fn81 bios;
        DWORD on;
        int state;
    };
    // The absent row leaves the BIOS value at 1 and still expects 2: without the function the
    // value does not count. The stored copy must equal the state in each row.
    for (const Case& c : {Case{Fn81::Supported, 1, 1}, Case{Fn81::Supported, 0, 0}, Case{Fn81::Absent, 1, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.bios));
        SetBios(L"FastBios", c.on);
        SetFn81(c.bios);
        Start();
        EXPECT_EQ(ovelcmd::FastBiosState().load(), c.state);
        EXPECT_EQ(Setting(L"FastBiosMode"), static_cast<DWORD>(c.state));
    }
}

// The switches of the three operations: the state and the stored copy follow
// the BIOS only when it took the change; an unknown state (2) stays.
TEST_F(FastBootTest, FastBiosStateFollowsOnlyWhatTheBiosAccepted) {
    enum Op { Enable, Disable, Defaults };
    struct Case {
        const char* name;
        Op op;
        Fn81 bios;
        DWORD biosBefore;
        // State, stored value and BIOS are checked separately because they can part: a refused
        // disable ends with state 0, while the stored value and the BIOS both stay at 1.
        int stateAfter;
        DWORD storedAfter;  // "FastBiosMode"
        DWORD biosAfter;
    };
    const Case cases[] = {
        {"enable", Enable, Fn81::Supported, 0, 1, 1, 1},
        {"enable refused", Enable, Fn81::Refused, 0, 0, 0, 0},
        {"enable absent", Enable, Fn81::Absent, 0, 2, 2, 0},
        {"defaults", Defaults, Fn81::Supported, 0, 1, 1, 1},
        {"defaults refused", Defaults, Fn81::Refused, 0, 0, 0, 0},
        {"defaults absent", Defaults, Fn81::Absent, 0, 2, 2, 0},
        {"disable", Disable, Fn81::Supported, 1, 0, 0, 0},
        {"disable refused", Disable, Fn81::Refused, 1, 0, 1, 1},
        {"disable absent", Disable, Fn81::Absent, 1, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBios(L"FastBios", c.biosBefore);
        // Start runs with a willing BIOS, so the state begins as the true 0 or 1. An absent
        // function must be in place before Start, since that is what makes the state 2; a refusal
        // is switched on only afterwards, to meet the operation itself.
        SetFn81(Fn81::Supported);
        if (c.bios == Fn81::Absent) SetFn81(Fn81::Absent);
        Start();
        SetFn81(c.bios);
        switch (c.op) {
            case Enable: ovelcmd::EnableFastBoot(ovelcmd::FastBootWrapper()); break;
            case Disable: ovelcmd::DisableFastBoot(ovelcmd::FastBootWrapper()); break;
            // The return value is 1 in all three defaults rows, so it does not tell whether the
            // BIOS took the change.
            case Defaults: EXPECT_EQ(ovelcmd::RestoreFastBootDefaults(ovelcmd::FastBootWrapper()), 1); break;
        }
        EXPECT_EQ(ovelcmd::FastBiosState().load(), c.stateAfter);
        EXPECT_EQ(Setting(L"FastBiosMode"), c.storedAfter);
        EXPECT_EQ(Bios(L"FastBios"), c.biosAfter);
        // An unknown state makes no set request at all.
        EXPECT_EQ(BiosRequests(L"81:").empty(), c.bios == Fn81::Absent);
    }
}

TEST_F(FastBootTest, FastBiosModeAloneIgnoresTheStateAndKeepsIt) {
    SetBios(L"FastBios", 0);
    SetFn81(Fn81::Supported);
    Start();
    // Forces the unknown state against a BIOS that does support the function. The whole switches
    // make no request in this state, so the BIOS value of 1 below proves that this command does
    // not look at it.
    ovelcmd::FastBiosState() = 2;
    // A parameter of 5 counts as on and is stored as 1, not as 5.
    Push(L"CmdFastBoot::OnSetFastBiosMode", 5);
    EXPECT_EQ(Bios(L"FastBios"), 1u);
    EXPECT_EQ(Setting(L"FastBiosMode"), 1u);
    EXPECT_EQ(ovelcmd::FastBiosState().load(), 2);

    SetFn81(Fn81::Refused);
    Push(L"CmdFastBoot::OnSetFastBiosMode", 0);
    EXPECT_EQ(Setting(L"FastBiosMode"), 1u);  // refused: unchanged
    // Covers both pushes: switching the BIOS mode alone never starts bcdedit.
    EXPECT_THAT(Recorded(L"bcdedit.exe"), IsEmpty());
}

// ---- Boot animation ---------------------------------------------------------------

TEST_F(FastBootTest, BootAnimationIsRecordedOnlyWhenBcdeditSucceeded) {
    struct Case {
        int parameter;
        DWORD exitCode;
        const wchar_t* line;
        std::optional<DWORD> stored;
    };
    // A nonzero parameter selects the basic animation and is stored as 1, so 5 gives the same row
    // as 1. An exit code other than 0 means failure, including 0xC0000005, which would be negative
    // as a signed number; the stored value then stays missing.
    const Case cases[] = {
        {1, 0, L"/set bootux basic", 1u},
        {5, 0, L"/set bootux basic", 1u},
        {0, 0, L"/set bootux standard", 0u},
        {1, 1, L"/set bootux basic", std::nullopt},
        {0, 0xC0000005, L"/set bootux standard", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        SCOPED_TRACE(c.exitCode);
        // Without this a value stored by an earlier row would still be there when a failing row
        // expects none.
        ClearSettings();
        // The recorder adds lines to its lists, so both are emptied for each row; otherwise the
        // check for exactly one run would see the earlier ones.
        simnb::DeleteValue(L"Recorder", L"bcdedit.exe");
        simnb::DeleteValue(L"Recorder", L"bcdedit.exe.Line");
        simnb::SetDword(L"Recorder", L"bcdedit.exe.ExitCode", c.exitCode);
        Push(L"CmdFastBoot::OnSetFastWinAniMode", c.parameter);
        EXPECT_THAT(Recorded(L"bcdedit.exe"), ElementsAre(c.line));
        EXPECT_EQ(Setting(L"FastWinAni"), c.stored);
        // System32's own tool by its full path.
        const std::vector<std::wstring> lines = Recorded(L"bcdedit.exe.Line");
        // Stops here when the count is wrong, because the next check reads the first element.
        ASSERT_EQ(lines.size(), 1u);
        // Compares only the quoted program path, ignoring case. The length is the folder's plus
        // 13: the 11 characters of bcdedit.exe and the two quotes.
        EXPECT_EQ(_wcsnicmp(lines[0].c_str(), (L"\"" + testsupport::SystemDir() + L"bcdedit.exe\"").c_str(),
                            testsupport::SystemDir().size() + 13),
                  0)
            << ::testing::PrintToString(lines[0]);
    }
}

// The settings key that cannot be opened or made: bcdedit ran, but the
// animation is not reported as recorded, nor are the power-button choices.
TEST_F(FastBootTest, ASettingThatCannotBeWrittenIsReportedSo) {
    // Lives only inside the test body, so the key can be opened again when TearDown clears the
    // settings.
    const testsupport::UnopenableMachineKey settings(ovel::kSettingsKey, KEY_WOW64_32KEY);
    // If the key could still be opened, the failures expected below would prove nothing.
    ASSERT_TRUE(settings.Active());
    // With bcdedit succeeding, a false result can come only from the setting that was not written.
    simnb::SetDword(L"Recorder", L"bcdedit.exe.ExitCode", 0);
    EXPECT_FALSE(ovelcmd::SetWindowsBootAnimation(1));
    EXPECT_THAT(Recorded(L"bcdedit.exe"), ElementsAre(L"/set bootux basic"));
    EXPECT_FALSE(ovelcmd::WriteHiberOffNotAsk(1));
    EXPECT_FALSE(ovelcmd::WriteHiberOffChosenOption(1));
}

TEST_F(FastBootTest, AFailedBcdeditLeavesTheEarlierAnimation) {
    // Disabling asks for the standard animation, which would be stored as 0; the earlier 1
    // therefore shows whether the failed run changed anything.
    PutSetting(L"FastWinAni", 1);
    simnb::SetDword(L"Recorder", L"bcdedit.exe.ExitCode", 2);
    ovelcmd::DisableFastBoot(ovelcmd::FastBootWrapper());
    EXPECT_EQ(Setting(L"FastWinAni"), 1u);
}

// ---- The whole switches -------------------------------------------------------------

TEST_F(FastBootTest, EnablingDelaysTheStartupEntriesAndSetsTheMarker) {
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(UserRun(), L"Move", tool + L" m");
    PutValue(UserRun(), L"Keep", tool + L" k");
    // The exemption is spelled KEEP and the startup entry Keep, so the test also shows that names
    // are matched without regard to case.
    PutValue(Store(L"Exempt"), L"KEEP", tool);
    machine.SetMarker(L"1");
    SetBios(L"FastBios", 0);
    SetFn81(Fn81::Supported);
    Start();
    // The window must exist before the command is pushed, since the notice is sent while the
    // command runs.
    FastBootDialog dialog;

    Push(L"CmdFastBoot::OnEnable");
    EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"Keep", REG_SZ, tool + L" k"}));
    EXPECT_THAT(Values(Store(L"HKCU")), ElementsAre(RegValue{L"Move", REG_SZ, tool + L" m"}));
    EXPECT_EQ(machine.Marker(), L"2");
    EXPECT_THAT(Recorded(L"bcdedit.exe"), ElementsAre(L"/set bootux basic"));
    EXPECT_EQ(Setting(L"FastWinAni"), 1u);
    EXPECT_THAT(dialog.messages, ElementsAre(1u));

    // Disabling leaves the entries where they are.
    Push(L"CmdFastBoot::OnDisable");
    EXPECT_THAT(Values(Store(L"HKCU")), ElementsAre(RegValue{L"Move", REG_SZ, tool + L" m"}));
    EXPECT_EQ(Setting(L"FastWinAni"), 0u);
    EXPECT_EQ(Setting(L"FastBiosMode"), 0u);
    EXPECT_THAT(dialog.messages, ElementsAre(1u, 0u));
    // Neither enabling nor disabling starts the boot optimiser; only the defaults do.
    EXPECT_THAT(Recorded(L"qvdspeedboot.exe"), IsEmpty());
}

// Any process can make a window of the dialog's title: one that never answers
// holds the switch only up to the send limit, the debugger is told, and the
// steps after the notice are still made.
TEST_F(FastBootTest, AnUnansweringDialogHoldsTheSwitchOnlyUpToTheSendLimit) {
    machine.SetMarker(L"1");
    SetBios(L"FastBios", 0);
    SetFn81(Fn81::Supported);
    Start();
    // Set up before the push so that the message written during the command is not missed.
    testsupport::DebugOutputMonitor debug;
    testsupport::UnansweringWindow dialog(ovelcmd::kFastBootWindowTitle);

    // The bound is the engine's own send limit plus 30 seconds of slack, so the test follows when
    // that limit is changed. The last argument gives the helper a way to free the window.
    EXPECT_TRUE(testsupport::RunPumping([] { OVELCMD_DeleteCommand(Push(L"CmdFastBoot::OnEnable")); },
                                        ovelcmd::kWindowSendTimeoutMs + 30000, [&] { dialog.Release(); }));
    EXPECT_TRUE(debug.Saw(L"Fast boot: the fast boot dialog did not answer\n"));
    // The animation and the marker are checked to show that the command went on to its remaining
    // steps.
    EXPECT_EQ(Setting(L"FastWinAni"), 1u);
    EXPECT_EQ(machine.Marker(), L"2");
}

TEST_F(FastBootTest, DefaultsRunTheSimpleOptimisationWithTheStandardAnimation) {
    SetBios(L"FastBios", 0);
    SetFn81(Fn81::Supported);
    Start();
    FastBootDialog dialog;
    // The optimiser is started from the suite's folder by full path but inherits the caller's
    // working folder, so that folder is noted before the push.
    wchar_t current[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, current);

    Push(L"CmdFastBoot::OnSetDefault");
    EXPECT_THAT(Recorded(L"bcdedit.exe"), ElementsAre(L"/set bootux standard"));
    EXPECT_EQ(Setting(L"FastWinAni"), 0u);
    EXPECT_EQ(Setting(L"FastBiosMode"), 1u);
    // Restoring the defaults turns fast BIOS on, so the dialog is told 1 although the animation is
    // the standard one.
    EXPECT_THAT(dialog.messages, ElementsAre(1u));
    // Waited for: recorded by the time the command returns.
    EXPECT_THAT(Recorded(L"qvdspeedboot.exe"), ElementsAre(L"/simpleOptimize"));
    EXPECT_THAT(Recorded(L"qvdspeedboot.exe.Folder"), ElementsAre(current));
    const std::vector<std::wstring> lines = Recorded(L"qvdspeedboot.exe.Line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(testsupport::SuiteDir() + L"QVDSpeedBoot.exe"), std::wstring::npos) << lines[0].c_str();
}

TEST_F(FastBootTest, AHungBootOptimiserIsWaitedForOnlyUpToTheProgramLimit) {
    simnb::DeleteValue(L"Recorder", L"qvdspeedboot.exe.Ended");
    // An ordinary run first, without a hold, shows that the call can succeed; a false result later
    // then comes from the limit. Such a run leaves no "Ended" line, as the checks below rely on.
    EXPECT_TRUE(ovelcmd::RunSimpleBootOptimize());

    // The optimiser holds for 4000 ms against a limit of 300 ms, which leaves about 3.7 seconds in
    // which the check for an unfinished run can be made.
    constexpr DWORD kHoldMs = 4000;
    simnb::SetDword(L"Recorder", L"qvdspeedboot.exe.HoldMs", kHoldMs);
    ovelcmd::SetProgramWaitLimit(300);
    EXPECT_FALSE(ovelcmd::RunSimpleBootOptimize());
    // Given up on while the optimiser still runs.
    EXPECT_THAT(Recorded(L"qvdspeedboot.exe.Ended"), IsEmpty());
    // The limit belongs to the process and not to the fixture, so the 300 ms must not outlast this
    // test.
    ovelcmd::SetProgramWaitLimit(0);

    // The held run ends on its own; later tests start without it.
    testsupport::WaitFor([] { return !Recorded(L"qvdspeedboot.exe.Ended").empty(); }, kHoldMs + 30000);
    EXPECT_THAT(Recorded(L"qvdspeedboot.exe.Ended"), ElementsAre(L"held"));
    simnb::DeleteValue(L"Recorder", L"qvdspeedboot.exe.HoldMs");
}

TEST_F(FastBootTest, InformationReportsTheStoredStateBeforeTheBios) {
    struct Case {
        const char* name;
        Fn81 bios;
        DWORD biosOn;
        // Result 0 comes from the stored values, results 1 and 2 from the BIOS, and result 3 is
        // the stored animation. With 1 and 1 stored and the BIOS off, the row reads 1, 0, 0, 1.
        DWORD storedMode, storedAnimation;
        std::vector<int> results;
    };
    const Case cases[] = {
        // Without fast BIOS, result 0 is the animation alone.
        {"absent", Fn81::Absent, 0, 2, 1, {1, 2, 2, 1}},
        {"absent, standard", Fn81::Absent, 0, 2, 0, {0, 2, 2, 0}},
        {"stored off, BIOS on", Fn81::Supported, 1, 0, 1, {0, 1, 1, 1}},
        {"both on", Fn81::Supported, 1, 1, 1, {1, 1, 1, 1}},
        {"BIOS off", Fn81::Supported, 0, 1, 1, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBios(L"FastBios", c.biosOn);
        SetFn81(c.bios);
        Start();
        // Written after Start, because start-up stores the BIOS state under the same name and
        // would overwrite it.
        PutSetting(L"FastBiosMode", c.storedMode);
        PutSetting(L"FastWinAni", c.storedAnimation);
        EXPECT_EQ(Results(Push(L"CmdFastBoot::GetInformation")), c.results);
    }
}

// ---- Fast-on ----------------------------------------------------------------------

TEST_F(FastBootTest, FastOnNeedsBothBiosFunctions) {
    struct Case {
        const char* name;
        DWORD fastOn, ffsr, fn82Supported, fn7FSupported;
        int state;
    };
    // A missing function counts as off even when its value is 1, so the state is 0 and not the 2
    // that fast BIOS uses for an absent function.
    const Case cases[] = {
        {"both on", 1, 1, 1, 1, 1},
        {"0x7F off", 1, 0, 1, 1, 0},
        {"0x82 off", 0, 1, 1, 1, 0},
        {"0x82 absent", 1, 1, 0, 1, 0},
        {"0x7F absent", 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBios(L"FastOn", c.fastOn);
        SetBios(L"Ffsr", c.ffsr);
        SetBios(L"Fn82.Supported", c.fn82Supported);
        SetBios(L"Fn7F.Supported", c.fn7FSupported);
        Start();
        EXPECT_EQ(ovelcmd::FastOnState().load(), c.state);
        // Result 1 of the command carries the same state as the model.
        EXPECT_EQ(Results(Push(L"CmdFastOn::GetInformation"))[1], c.state);
    }
}

TEST_F(FastBootTest, ThePowerButtonChoiceRoundTrips) {
    Start();
    // Pushes a fresh command on each call, so the mode is read from the settings as they are at
    // that moment.
    auto mode = [] { return Results(Push(L"CmdFastOn::GetInformation"))[0]; };
    // Mode 0 stores "do not ask" with option 1, mode 1 stores "do not ask" with option 0, and mode
    // 2 only clears "do not ask".
    Push(L"CmdFastOn::SetFastOnMode", 0);
    EXPECT_EQ(Setting(L"HiberOff_NotAsk"), 1u);
    EXPECT_EQ(Setting(L"HiberOff_ChosenOption"), 1u);
    EXPECT_EQ(mode(), 0);
    Push(L"CmdFastOn::SetFastOnMode", 1);
    EXPECT_EQ(Setting(L"HiberOff_ChosenOption"), 0u);
    EXPECT_EQ(mode(), 1);
    // Asking keeps the choice, which comes back with "do not ask".
    Push(L"CmdFastOn::SetFastOnMode", 0);
    Push(L"CmdFastOn::SetFastOnMode", 2);
    EXPECT_EQ(Setting(L"HiberOff_NotAsk"), 0u);
    EXPECT_EQ(Setting(L"HiberOff_ChosenOption"), 1u);
    EXPECT_EQ(mode(), 2);
    PutSetting(L"HiberOff_NotAsk", 1);
    EXPECT_EQ(mode(), 0);
    // Values outside 0 to 2 change nothing: both settings keep the 1 left by the steps above.
    for (int other : {3, -1}) {
        Push(L"CmdFastOn::SetFastOnMode", other);
        EXPECT_EQ(Setting(L"HiberOff_NotAsk"), 1u);
        EXPECT_EQ(Setting(L"HiberOff_ChosenOption"), 1u);
    }
}

TEST_F(FastBootTest, TheChoiceReadsTheRawValues) {
    Start();
    struct Case {
        std::optional<DWORD> notAsk, chosen;
        int mode, notAskResult, chosenResult;
    };
    // A missing "do not ask" reads as 0 and gives mode 2. An option of 7 gives mode 0 and is
    // reported as 7, while 0xFFFFFFFF becomes -1 as an int and so looks the same as a missing
    // option, giving mode 1.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 2, 0, -1},
        {1u, std::nullopt, 1, 1, -1},  // a missing option is not fast-on
        {1u, 7u, 0, 1, 7},
        {1u, 0xFFFFFFFFu, 1, 1, -1},
        {0u, 1u, 2, 0, 1},
    };
    for (const Case& c : cases) {
        // A value left by the previous row would otherwise stand in for one that this row needs
        // missing.
        ClearSettings();
        if (c.notAsk) PutSetting(L"HiberOff_NotAsk", *c.notAsk);
        if (c.chosen) PutSetting(L"HiberOff_ChosenOption", *c.chosen);
        const std::vector<int> results = Results(Push(L"CmdFastOn::GetInformation"));
        EXPECT_EQ(results[0], c.mode);
        EXPECT_EQ(results[2], c.notAskResult);
        EXPECT_EQ(results[3], c.chosenResult);
    }
}

TEST_F(FastBootTest, HiberOffStatusSwitchesTheBiosOnly) {
    SetBios(L"FastOn", 0);
    Start();
    // Any nonzero parameter means on: 9 reaches the BIOS as 01.
    Push(L"CmdFastOn::SetHiberOffStatus", 9);
    EXPECT_EQ(Bios(L"FastOn"), 1u);
    // Checked before the second push, which may add its own request to the log.
    EXPECT_THAT(BiosRequests(L"82:"), ElementsAre(L"82: 81 01"));
    Push(L"CmdFastOn::SetHiberOffStatus", 0);
    EXPECT_EQ(Bios(L"FastOn"), 0u);
    // The stored power-button choice is not touched by switching the BIOS.
    EXPECT_FALSE(Setting(L"HiberOff_NotAsk"));
}

TEST_F(FastBootTest, PowerButtonActionFollowsThePowerSource) {
    {
        // The inner block ends this access to the scheme store before the engine starts and reads
        // it.
        powersim::StoreAccess store;
        const std::optional<GUID> active = store.Active();
        ASSERT_TRUE(active);
        const GUID sub = *powersim::ParseGuid(L"{4f971e89-eebd-4455-a8de-9e59040e7347}");
        const GUID setting = *powersim::ParseGuid(L"{7648efa3-dd9c-4e3e-b566-50f929386280}");
        // The flag true writes the mains value and false the battery value. The two differ, 3 and
        // 2, so the result shows which one was read.
        store.WriteIndex(*active, &sub, setting, true, 3);
        store.WriteIndex(*active, &sub, setting, false, 2);
    }
    Start();
    struct Case {
        const char* name;
        DWORD line;
        DWORD fails;
        int action;
    };
    // Only a line status of 1 counts as mains. An unknown status of 255 gives the battery action,
    // and so does a failed query, even though the status value beside it says 1.
    for (const Case& c : {Case{"mains", 1, 0, 3}, Case{"battery", 0, 0, 2}, Case{"unknown", 255, 0, 2},
                          Case{"no status", 1, 1, 2}}) {
        SCOPED_TRACE(c.name);
        simnb::SetDword(L"Power", L"ACLineStatus", c.line);
        simnb::SetDword(L"Power", L"Fails", c.fails);
        EXPECT_EQ(Results(Push(L"CmdFastOn::GetInformation"))[4], c.action);
    }
}

}  // namespace
