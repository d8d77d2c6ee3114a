// HiberOff as its own process under Wine: the remembered paths without a
// window, and the prompt driven by clicks and timer ticks, against the BIOS
// stand-in, the powrprof stand-in and the recorded ExitWindowsEx.
#include <scheme_store.h>
#include <simnb/state.h>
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
constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr wchar_t kBootProgramKey[] = L"SOFTWARE\\Korvane\\Blinkstart";
constexpr wchar_t kClsidKey[] = L"CLSID\\{34ACEC1D-5B7E-4a59-8F66-B323776BBC79}";
constexpr wchar_t kProvidersKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Authentication\\Credential "
    L"Providers\\{34ACEC1D-5B7E-4a59-8F66-B323776BBC79}";
constexpr wchar_t kTitle[] = L"_HiberOff";
// These must match the control ids of the prompt; the first two are kWindowsActionId and
// kHybridShutdownId in popup_message_dlg.h.
constexpr int kWindowsActionId = 200028, kHybridId = 200029, kCloseId = 200032, kNotAskId = 1004;

// The same two GUIDs as in power_actions.cpp, so that the tests write the very setting the program
// reads.
constexpr GUID kButtonSubgroup = {0x4F971E89, 0xEEBD, 0x4455, {0xA8, 0xDE, 0x9E, 0x59, 0x07, 0x0E, 0x73, 0x47}};
constexpr GUID kButtonAction = {0x7648EFA3, 0xDD9C, 0x4E3E, {0xB5, 0x66, 0x50, 0xF9, 0x29, 0x38, 0x62, 0x80}};

// The logoff and the forced shutdown as ExitWindowsEx flags in hex.
const std::wstring kLogOff = L"0 0", kShutDown = L"5 0";

std::wstring TestFolder() { return testsupport::SuiteDir() + L"HiberOffTest\\"; }

// Reads the 32-bit view, where the program writes. An empty result means the value was never
// written, which the tests keep apart from a stored 0.
std::optional<DWORD> Setting(const wchar_t* name) {
    return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, name, KEY_WOW64_32KEY);
}
void PutSetting(const wchar_t* name, DWORD value) {
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, name, value, KEY_WOW64_32KEY);
}

// Needs an active scheme in the store, since Active() is dereferenced unchecked.
void SetPowerButton(DWORD action) {
    powersim::StoreAccess store;
    store.WriteIndex(*store.Active(), &kButtonSubgroup, kButtonAction, true, action);
}

std::vector<std::wstring> Suspends() {
    std::vector<std::wstring> out;
    // The log may hold other power calls too. rfind with position 0 matches only at the start of a
    // line, so "SetSuspendState 1 0 0" is kept.
    for (const std::wstring& line : simnb::GetLines(L"PowerSchemes", L"Calls"))
        if (line.rfind(L"SetSuspendState", 0) == 0) out.push_back(line);
    return out;
}
std::vector<std::wstring> ExitWindowsCalls() { return simnb::GetLines(L"ExitWindows", L"Calls"); }
// BIOS requests other than the support probe.
std::vector<std::wstring> BiosRequests() {
    std::vector<std::wstring> out;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.find(L": 5A C3") == std::wstring::npos) out.push_back(line);
    return out;
}

// Removes what a run can leave in the registry, along with what the tests seed. The settings,
// policy and boot program keys lose single values only, as they may hold other data; the two
// provider keys go as whole trees.
void ClearMachine() {
    for (const wchar_t* name : {L"HiberOff_NotAsk", L"HiberOff_ChosenOption"})
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, name, KEY_WOW64_32KEY);
    testsupport::RegDeleteTree(HKEY_CLASSES_ROOT, kClsidKey);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kProvidersKey);
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kPolicyKey, L"DisableCAD");
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kBootProgramKey, L"CADResetNeed");
}

// A window titled as the settings window that counts the choice notices.
class SettingsHub {
public:
    // The title equals kSettingsHubTitle in power_actions.h. The window belongs to the test's
    // thread, so notices are handled only while that thread processes messages.
    SettingsHub() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        // Each test builds a new hub, so from the second test on the registration fails because
        // the class exists. The result is ignored, as the first registration still serves.
        wc.lpszClassName = L"HiberOffTestHub";
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowW(wc.lpszClassName, L"_Korvane Settings Hub", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);
    }
    ~SettingsHub() { ::DestroyWindow(hwnd_); }
    // Static because the window procedure has no object to reach; the fixture's constructor sets
    // it back to 0 for each test.
    static inline int notices = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // 0x482 is kChoiceMade. A message with other parameters is not counted, so a changed
        // notice shows up as a missing one.
        if (message == 0x482 && wParam == 0 && lParam == 0) ++notices;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND hwnd_ = nullptr;
};

// The members are built before the constructor's body runs, so the simulated machine exists when
// the power button is set. The destructor's body stops the program before the members go, in
// reverse order: program, hub, then sim.
class HiberOffTest : public ::testing::Test {
protected:
    HiberOffTest() {
        ClearMachine();
        SettingsHub::notices = 0;
        // Sleep is the starting action; tests that need another set it before they start the
        // program.
        SetPowerButton(1);
    }
    ~HiberOffTest() override {
        // A failed assertion can leave the prompt open. It is killed before the clean-up so that
        // it cannot write to the registry afterwards or meet the next test.
        if (program.Running()) program.Kill();
        ClearMachine();
    }

    void Start() {
        ASSERT_TRUE(program.Start(TestFolder() + L"HiberOff.exe", {}, {false, false, TestFolder(), {}}));
    }
    // The run ended by itself.
    bool Ends(DWORD ms = 30000) {
        // Messages are pumped while the program runs, because the hub must take its notice on this
        // thread; a plain wait would hold the notice back.
        return testsupport::PumpUntil([&] { return !program.Running(); }, ms) && program.Wait(30000);
    }
    void OpenPrompt() {
        Start();
        // Searches by process as well as title, so a prompt of another process is not taken for
        // this one.
        prompt = testsupport::WaitForProcessWindow(program.Pid(), kTitle);
        ASSERT_NE(prompt, nullptr);
    }
    HWND Control(int id) const { return ::GetDlgItem(prompt, id); }
    // A press and release on a control, handled before this returns.
    void Click(int id) {
        HWND control = Control(id);
        ASSERT_NE(control, nullptr) << id;
        // Press and release go to the control itself at the same point, (7, 7) in its own
        // coordinates, so the button sees one complete click.
        testsupport::Send(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 7));
        testsupport::Send(control, WM_LBUTTONUP, 0, MAKELPARAM(7, 7));
    }

    testsupport::ScopedSimInstance sim{L"hiberoff"};
    SettingsHub hub;
    testsupport::Process program;
    HWND prompt = nullptr;
};

// ---- Remembered choices: no window ---------------------------------------------

TEST_F(HiberOffTest, RememberedHybridShutdownRunsWithoutAWindow) {
    PutSetting(L"HiberOff_NotAsk", 1);  // no HiberOff_ChosenOption: hybrid shutdown
    // 0 means that Ctrl+Alt+Del is required, the one state the program changes.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kPolicyKey, L"DisableCAD", 0);
    Start();
    ASSERT_TRUE(Ends());
    EXPECT_EQ(::FindWindowW(nullptr, kTitle), nullptr);

    // One request for function 82, whose data begins with the same byte. The support probe is
    // already filtered out.
    EXPECT_THAT(BiosRequests(), ElementsAre(L"82: 82"));
    // The expected library depends on the Windows version that the test prefix imitates.
    const std::wstring library = testsupport::PrefixTag() == L"win8" ? L"TIRN2.dll" : L"TIRN3.dll";
    EXPECT_THAT(simnb::GetLines(L"Bios", L"Entries"), ElementsAre(library + L" InitBIOSInterface"));
    EXPECT_EQ(testsupport::RegGetString(HKEY_LOCAL_MACHINE, kProvidersKey, L""), L"HiberOffCredProvider");
    EXPECT_EQ(testsupport::RegGetString(HKEY_CLASSES_ROOT, kClsidKey, L""), L"HiberOffCredProvider");
    const std::wstring server = std::wstring(kClsidKey) + L"\\InprocServer32";
    // By its full path in the system folder, where the deployment puts it.
    const std::wstring path = testsupport::RegGetString(HKEY_CLASSES_ROOT, server, L"").value_or(L"");
    // Windows paths ignore case, hence _wcsicmp, where 0 means equal. A missing value became an
    // empty string above and fails here with a readable message.
    EXPECT_EQ(_wcsicmp(path.c_str(), (testsupport::SystemDir() + L"HiberOffCredProvider64.dll").c_str()), 0) << path;
    EXPECT_EQ(testsupport::RegGetString(HKEY_CLASSES_ROOT, server, L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kPolicyKey, L"DisableCAD"), 1u);
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kBootProgramKey, L"CADResetNeed"), 1u);
    EXPECT_THAT(ExitWindowsCalls(), ElementsAre(kLogOff));
    EXPECT_THAT(Suspends(), IsEmpty());
    // The notice comes from the prompt's choice, and no prompt was shown.
    EXPECT_EQ(SettingsHub::notices, 0);
}

// Each case gives the policy value before the run, the value after it and the reset mark; an empty
// optional stands for a missing value. Only the change from 0 to 1 may leave a mark.
TEST_F(HiberOffTest, TheCtrlAltDelRequirementIsLiftedOnlyWhenItIsSet) {
    struct Case {
        const char* what;
        std::optional<DWORD> before;
        std::optional<DWORD> after;
        std::optional<DWORD> resetNeed;
    } cases[] = {
        {"missing", std::nullopt, std::nullopt, std::nullopt},
        {"required", 0, 1, 1},
        {"not required", 1, 1, std::nullopt},
    };
    PutSetting(L"HiberOff_NotAsk", 1);
    PutSetting(L"HiberOff_ChosenOption", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one registry. After "required" both values are 1, and the leftover mark
        // would make "not required" fail.
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kPolicyKey, L"DisableCAD");
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kBootProgramKey, L"CADResetNeed");
        if (c.before) testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kPolicyKey, L"DisableCAD", *c.before);
        Start();
        ASSERT_TRUE(Ends());
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kPolicyKey, L"DisableCAD"), c.after);
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kBootProgramKey, L"CADResetNeed"), c.resetNeed);
    }
}

TEST_F(HiberOffTest, WithoutTheBiosFunctionTheHybridShutdownStillLogsOff) {
    PutSetting(L"HiberOff_NotAsk", 1);
    // Two ways to lose the function: the BIOS is there but reports function 82 as unsupported, or
    // it is absent altogether.
    for (const wchar_t* setting : {L"Fn82.Supported", L"Absent"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(setting)));
        // The logs grow from run to run; without this the second round would count two log-offs.
        simnb::DeleteValue(L"ExitWindows", L"Calls");
        simnb::DeleteValue(L"Bios", L"Calls");
        // "Absent" is switched on with 1, while "Fn82.Supported" is switched off with 0.
        simnb::SetDword(L"Bios", setting, setting == std::wstring(L"Absent") ? 1 : 0);
        Start();
        ASSERT_TRUE(Ends());
        EXPECT_THAT(BiosRequests(), IsEmpty());
        EXPECT_THAT(ExitWindowsCalls(), ElementsAre(kLogOff));
        // Removed so that the next round tests its own condition alone.
        simnb::DeleteValue(L"Bios", setting);
    }
}

// The columns are the power button's value, the expected suspend calls and the expected session
// ends. Value 7 is outside the known actions and must fall back to sleep, while 0 must do nothing.
TEST_F(HiberOffTest, RememberedWindowsActionFollowsThePowerButton) {
    struct Case {
        DWORD action;
        std::vector<std::wstring> suspends;
        std::vector<std::wstring> exits;
    } cases[] = {
        {0, {}, {}},
        {1, {L"SetSuspendState 0 0 0"}, {}},
        {2, {L"SetSuspendState 1 0 0"}, {}},
        {3, {}, {kShutDown}},
        {7, {L"SetSuspendState 0 0 0"}, {}},
    };
    PutSetting(L"HiberOff_NotAsk", 1);
    // 0 is the Windows action and 1 the hybrid shutdown.
    PutSetting(L"HiberOff_ChosenOption", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        simnb::DeleteValue(L"PowerSchemes", L"Calls");
        simnb::DeleteValue(L"ExitWindows", L"Calls");
        SetPowerButton(c.action);
        Start();
        ASSERT_TRUE(Ends());
        // The process ended after its worker made the call.
        EXPECT_EQ(Suspends(), c.suspends);
        EXPECT_EQ(ExitWindowsCalls(), c.exits);
        EXPECT_THAT(BiosRequests(), IsEmpty());
        // The fixture cleared the registration, so its absence shows that the hybrid path was not
        // entered.
        EXPECT_EQ(testsupport::RegGetString(HKEY_CLASSES_ROOT, kClsidKey, L""), std::nullopt);
    }
}

// ---- The prompt -------------------------------------------------------------------

TEST_F(HiberOffTest, ThePromptShowsThePowerButtonActionAndFollowsItsChanges) {
    // Set before the prompt opens, so the first caption must already show it without a timer tick.
    SetPowerButton(2);
    OpenPrompt();
    EXPECT_EQ(testsupport::WindowText(Control(kWindowsActionId)), L"Windows setting (hibernate)");
    EXPECT_EQ(testsupport::WindowText(Control(kHybridId)), L"Fast shutdown");
    // Shown at its size, centred across the screen, clear of the check box.
    RECT rect;
    ::GetWindowRect(prompt, &rect);
    EXPECT_EQ(rect.right - rect.left, 440);
    EXPECT_EQ(rect.bottom - rect.top, 155);
    EXPECT_EQ(::IsDlgButtonChecked(prompt, kNotAskId), BST_UNCHECKED);
    testsupport::SaveScreenshot(prompt, L"hiberoff_prompt");

    struct Step {
        // 9 is an unknown action and reads as sleep, the same caption that 1 gives in the last
        // step.
        DWORD action;
        const wchar_t* caption;
    } steps[] = {{3, L"Windows setting (shut down)"}, {0, L"Windows setting (do nothing)"},
                 {9, L"Windows setting (sleep)"}, {1, L"Windows setting (sleep)"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        SetPowerButton(s.action);
        // 1 is the prompt's kCaptionTimer. Sending the tick directly avoids waiting for the real
        // timer, and the caption is ready once the call returns.
        ASSERT_TRUE(testsupport::Send(prompt, WM_TIMER, 1, 0));
        EXPECT_EQ(testsupport::WindowText(Control(kWindowsActionId)), s.caption);
    }
    EXPECT_TRUE(program.Running());
}

TEST_F(HiberOffTest, TheWindowsActionButtonRemembersTheTickedBoxAndSleeps) {
    OpenPrompt();
    Click(kNotAskId);
    ASSERT_EQ(::IsDlgButtonChecked(prompt, kNotAskId), BST_CHECKED);
    Click(kWindowsActionId);
    ASSERT_TRUE(Ends());
    EXPECT_EQ(Setting(L"HiberOff_NotAsk"), 1u);
    // 0 records the Windows action; the fixture set the power button to sleep, hence the one
    // suspend call below.
    EXPECT_EQ(Setting(L"HiberOff_ChosenOption"), 0u);
    EXPECT_EQ(SettingsHub::notices, 1);
    EXPECT_THAT(Suspends(), ElementsAre(L"SetSuspendState 0 0 0"));
    EXPECT_THAT(ExitWindowsCalls(), IsEmpty());
}

TEST_F(HiberOffTest, TheHybridButtonWithTheBoxClearShutsDownHybridOnly) {
    OpenPrompt();
    Click(kHybridId);
    ASSERT_TRUE(Ends());
    // With the box clear the value stays missing instead of being written as 0, while the chosen
    // option is stored all the same.
    EXPECT_EQ(Setting(L"HiberOff_NotAsk"), std::nullopt);
    EXPECT_EQ(Setting(L"HiberOff_ChosenOption"), 1u);
    EXPECT_EQ(SettingsHub::notices, 1);
    EXPECT_THAT(BiosRequests(), ElementsAre(L"82: 82"));
    EXPECT_THAT(ExitWindowsCalls(), ElementsAre(kLogOff));
    EXPECT_THAT(Suspends(), IsEmpty());
}

TEST_F(HiberOffTest, ClosingWithATickedBoxWritesNothing) {
    // Both rounds run in one fixture. The first program has ended before the second prompt opens,
    // and nothing written means there is nothing to clear between them.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "close button");
        OpenPrompt();
        Click(kNotAskId);
        ASSERT_EQ(::IsDlgButtonChecked(prompt, kNotAskId), BST_CHECKED);
        if (escape) {
            // Enter does nothing; Escape (the dialog's Cancel) closes.
            testsupport::Send(prompt, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(program.Running());
            testsupport::Send(prompt, WM_COMMAND, IDCANCEL, 0);
        } else {
            Click(kCloseId);
        }
        ASSERT_TRUE(Ends());
        // A tick alone is not saved; it takes effect only together with a choice.
        EXPECT_EQ(Setting(L"HiberOff_NotAsk"), std::nullopt);
        EXPECT_EQ(Setting(L"HiberOff_ChosenOption"), std::nullopt);
        EXPECT_EQ(SettingsHub::notices, 0);
        EXPECT_THAT(Suspends(), IsEmpty());
        EXPECT_THAT(ExitWindowsCalls(), IsEmpty());
    }
}

TEST_F(HiberOffTest, ASecondStartBringsThePromptUpAndEnds) {
    OpenPrompt();
    testsupport::Process second;
    ASSERT_TRUE(second.Start(TestFolder() + L"HiberOff.exe", {}, {false, false, TestFolder(), {}}));
    // The second process must end by itself, with no click, while the first keeps its prompt.
    EXPECT_TRUE(second.Wait(60000));
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_TRUE(program.Running());
    // The window found by title is still the first one, so the second start left no prompt of its
    // own in front.
    EXPECT_EQ(::FindWindowW(nullptr, kTitle), prompt);
}

}  // namespace
