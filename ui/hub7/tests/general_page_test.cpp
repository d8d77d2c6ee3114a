// The general page in this test program's settings window, with the public
// API bound to the fake command module: which sections a notebook gets, the
// commands each switch and bar pushes, the restart and default prompts, and
// the page as drawn.
#include "Popups.h"
#include "View_GENDlg.h"
#include "View_MenuBar.h"
#include "View_Root.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "restart_seam.h"
#include "test_module.h"
#include "test_page.h"
#include "view_host.h"

#include <ovelapi/ovelapi.h>
#include <testsupport/fakecmd.h>
#include <testsupport/simstate.h>
#include <widgets/kit.h>
#include <widgets/progress_bars.h>
#include <widgets/text_buttons.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr RECT kMainRect = {0, 0, 900, 700};
// Marks a command as absent when it stands first in a result list; see Define.
constexpr int kMissing = -1000;

// The defaults describe a notebook on which an administrator gets all six sections. Tests copy it,
// change the fields they care about and hand it to Open.
struct Notebook {
    int userPriv = 2;
    // 1 is on and 0 is off; 2 makes the USB section disappear, as the unsupported case shows.
    int usb = 1;
    int ble = 0;
    int silent[3] = {1, 0, 1};  // enabled, option menu in the BIOS interface, automatic
    int silentMenu = 1;
    int keyboard[4] = {1, 3, 8, 2};  // activated, level, highest level, idle
    // One of the four levels of the UAC bar, 1 to 4.
    int uac = 2;
    int ffsr = 0;
    int lightSensor = 1;
};

// Scripts the results a command gives back, in order. Only the first entry is compared with
// kMissing, so {-1000, 0, 1} removes the whole command whatever follows.
void Define(const wchar_t* command, std::vector<int> results) {
    if (!results.empty() && results[0] == kMissing) {
        FakeCmdRemove(command);
        return;
    }
    std::vector<FakeResult> scripted;
    for (int r : results) scripted.push_back(FakeResult::Value(r));
    FakeCmdDefine(command, scripted);
}

// Redefines every command the tests vary, so nothing carries over between windows: after the Rapid
// Start test has set its status to 1, the next Open puts back the value of its own notebook.
void ScriptNotebook(const Notebook& nb) {
    Define(L"CmdGetUserPermissionLevel", {nb.userPriv});
    Define(L"CmdGetProgramPermissionLevel", {1});
    Define(L"CmdPCInfo::GetPCType", {1});
    Define(L"CmdPCInfo::GetPCModeID", {77});
    // Removing the commands of other features keeps their reads from mattering to these tests.
    for (const wchar_t* absent : {L"CmdWirelessNetwork::GetStatus", L"CmdModem3G::GetStatus", L"CmdMobileAP::GetStatus",
                                  L"CmdExpressCache::GetStatus", L"CmdWiredNetwork::GetStatus",
                                  L"CmdAurivox::GetAurivoxSupport", L"CmdGameMode::GetStatus"})
        FakeCmdRemove(absent);
    Define(L"CmdChargeableUSB::GetStatus", {nb.usb});
    Define(L"CmdBatteryLifeExtend::GetStatus", {nb.ble});
    Define(L"CmdSilentMode::GetInformation", {nb.silent[0], nb.silent[1], nb.silent[2]});
    Define(L"CmdSupportSilentMenu::GetMenuExistStatus", {nb.silentMenu});
    Define(L"CmdKeyBoardBacklit::GetInformation", {nb.keyboard[0], nb.keyboard[1], nb.keyboard[2], nb.keyboard[3]});
    Define(L"CmdUAC::GetLevel", {nb.uac});
    Define(L"CmdFFSR::GetStatus", {nb.ffsr});
    Define(L"CmdPCInfo::GetAmbientLightSensorSupport", {nb.lightSensor});
    // The setters need no results but have to exist, because a push to a removed command leaves
    // nothing in the record to compare.
    for (const wchar_t* setter :
         {L"CmdChargeableUSB::OnEnable", L"CmdChargeableUSB::OnDisable", L"CmdBatteryLifeExtend::OnEnable",
          L"CmdBatteryLifeExtend::OnDisable", L"CmdSilentMode::OnEnable", L"CmdSilentMode::OnDisable",
          L"CmdSilentMode::onRadioButton", L"CmdKeyBoardBacklit::OnSetBrightnessLevel",
          L"CmdKeyBoardBacklit::onSetIdleLevel", L"CmdUAC::SetLevel", L"CmdFFSR::OnEnable", L"CmdFFSR::OnDisable",
          L"CmdFastOn::SetHiberOffStatus", L"CmdProgramExecution::CmdExecuteHelp"})
        FakeCmdDefine(setter);
}

// Pushes as "name p0 p1 ...", without the root view's probes.
std::vector<std::wstring> Pushes(const std::wstring& prefix = L"") {
    std::vector<std::wstring> out;
    for (const FakePush& p : FakeCmdPushes()) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test; the empty default prefix lets every push through.
        if (p.command.rfind(prefix, 0) != 0) continue;
        std::wstring line = p.command;
        // Each parameter already carries its type letter, so a line reads like "CmdUAC::SetLevel
        // v:2".
        for (const std::wstring& param : p.params) line += L" " + param;
        out.push_back(line);
    }
    return out;
}

// Compares whole lines, parameters included, for checks where the number of pushes matters but not
// their order.
int Count(const std::vector<std::wstring>& lines, const std::wstring& line) {
    int n = 0;
    for (const std::wstring& l : lines) n += l == line ? 1 : 0;
    return n;
}

// Runs `show`, and `answer` with the framed message popup once it is up
// inside the modal loop (the popup's answer ends it).
INT_PTR WithPopup(const std::function<void()>& show, UINT button) {
    // The timer callback has to be a plain function and can capture nothing, so the button and the
    // flag reach it through statics. Both are set anew on each call, and calls must not be nested.
    static UINT s_button = 0;
    static bool s_seen = false;
    s_button = button;
    s_seen = false;
    ::SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
        // Belongs to no window, so the tick arrives through whatever loop is dispatching this
        // thread's messages, the popup's own modal loop included.
        HWND popup = nullptr;
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND h, LPARAM out) -> BOOL {
                RECT rc;
                ::GetWindowRect(h, &rc);
                // The popup is recognised by being visible and exactly the framed popup's size;
                // its class and title play no part.
                if (::IsWindowVisible(h) && rc.right - rc.left == CPopup_BaseDlg::kWidth &&
                    rc.bottom - rc.top == CPopup_BaseDlg::kHeight) {
                    *reinterpret_cast<HWND*>(out) = h;
                    // Ends the enumeration at the first match.
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&popup));
        if (!popup) return;  // not up yet: the next tick
        ::KillTimer(nullptr, id);
        // The timer is ended and the flag set before the answer goes out, so a tick that comes
        // while the answer is handled can't press the button twice.
        s_seen = true;
        ::SendMessageW(popup, kKitButtonClicked, s_button, 0);
    });
    // Has to stay inside the popup's modal loop until the answer arrives; if it returns with no
    // popup seen, the result is 0.
    show();
    return s_seen ? 1 : 0;
}

// The pointers belong to the window of the latest Open and must not be used once that window is
// closed. Two marks divide the push record: openMark_ before the window is built, mark_ after the
// page is shown.
class GeneralPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub7-general");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine;
        (void)bound;
    }
    void SetUp() override {
        RegisterTestPages();
        SetPageViewMaker(View_GENDlg::kPageId, &MakeGeneralPageView);
        // The list of restarts is shared by the whole process, so what an earlier test recorded is
        // dropped.
        RecordedRestarts().clear();
    }
    void TearDown() override { CloseTestMainWindow(); }

    void Open(const Notebook& nb) {
        CloseTestMainWindow();
        ScriptNotebook(nb);
        // Taken before the window exists, so the status reads made while it is built count for
        // PushesSinceOpening.
        openMark_ = FakeCmdPushes().size();
        main_ = OpenTestMainWindow(kMainRect);
        ASSERT_NE(main_, nullptr);
        root_ = dynamic_cast<View_Root*>(main_->RootView());
        ASSERT_NE(root_, nullptr);
        ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + View_GENDlg::kPageId, 0);
        viewtest::Pump();
        page_ = dynamic_cast<View_GENDlg*>(root_->FindPage(View_GENDlg::kPageId));
        ASSERT_NE(page_, nullptr);
        ASSERT_TRUE(page_->IsWindowVisible());
        // Taken last, so NewPushes starts empty and shows only what the test does to the page.
        mark_ = FakeCmdPushes().size();
    }
    // Pushes since Open returned.
    std::vector<std::wstring> NewPushes() const {
        // With no prefix there is one line per recorded push, so a mark taken from the record's
        // size is also an index into these lines. The min gives an empty list if the record is now
        // shorter than the mark.
        std::vector<std::wstring> all = Pushes();
        return std::vector<std::wstring>(all.begin() + static_cast<long>(std::min(mark_, all.size())), all.end());
    }
    void Mark() { mark_ = FakeCmdPushes().size(); }
    // Pushes of this window, its opening included.
    std::vector<std::wstring> PushesSinceOpening() const {
        std::vector<std::wstring> all = Pushes();
        return std::vector<std::wstring>(all.begin() + static_cast<long>(std::min(openMark_, all.size())), all.end());
    }
    int Key(const char* key) const {
        // Starts at -1, which no check expects, so a key that can't be read doesn't pass by
        // accident.
        int value = -1;
        page_->GetModel()->getValue(key, value);
        return value;
    }
    std::vector<int> SectionIds() const {
        std::vector<int> ids;
        for (const SectionEntry& s : page_->m_Sections) ids.push_back(s.id);
        return ids;
    }
    int SectionY(int id) const {
        SectionEntry s{};
        // -1 means the page has no such section.
        return page_->GetSectionOffset(id, s) ? s.y : -1;
    }
    void Post(UINT message, WPARAM wParam, LPARAM lParam) { viewtest::Post(page_->m_hWnd, message, wParam, lParam); }
    // The page scrolled so that content row `y` is near the top; returns
    // the capture and the scroll position.
    testsupport::ClientPixels ShotAt(int y, const std::wstring& name, int& scrolled) {
        page_->ScrollTo(CViewContents_BaseDlg::kVerticalBar, y);
        // The page may stop short of the row asked for, so callers subtract the real position:
        // content row 182 at scroll position 143 is client row 39.
        scrolled = page_->m_nVPos;
        return viewtest::Capture(*page_, name);
    }

    SettingsHubDlg* main_ = nullptr;
    View_Root* root_ = nullptr;
    View_GENDlg* page_ = nullptr;
    size_t mark_ = 0;
    size_t openMark_ = 0;
};

TEST_F(GeneralPage, SectionsFollowTheCommandsAndTheUserLevel) {
    Notebook all;
    Notebook withOptions;
    // Silent options in the BIOS interface make the silent section 100 taller, hence 1322 instead
    // of 1222.
    withOptions.silent[1] = 1;
    Notebook user;
    user.userPriv = 1;
    Notebook unsupported;
    unsupported.usb = 2;
    // Differs from the USB status, where a value of 2 takes the section away.
    unsupported.ble = kMissing;  // a missing status reads as off: the section stays
    unsupported.silent[0] = kMissing;
    unsupported.keyboard[0] = 2;
    unsupported.uac = kMissing;  // the UAC section needs only the user level
    unsupported.ffsr = kMissing;
    const struct {
        const char* name;
        Notebook nb;
        std::vector<int> sections;
        // The sum of 39 at the top and the sections' shares: 143 each for USB, battery and silent
        // mode, 253 for the keyboard and 344 for UAC. Rapid Start makes up the last 157, so 39 +
        // 429 + 253 + 344 + 157 = 1222.
        int height;
    } cases[] = {
        {"administrator, all six", all, {4, 3, 1, 7, 6, 8}, 1222},
        {"silent options", withOptions, {4, 3, 1, 7, 6, 8}, 1322},
        {"user", user, {4, 3, 1, 7}, 39 + 143 * 3 + 253},
        {"unsupported and missing", unsupported, {3, 6}, 39 + 143 + 344},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.nb);
        EXPECT_EQ(SectionIds(), c.sections);
        EXPECT_EQ(page_->m_nVContentsSize, c.height);
        EXPECT_EQ(Key("GEN_INITIALIZE"), 1);
        // Walks the stack from 39, each section starting 2 below the end of the one before, so a
        // wrong height shows up at the next section.
        int y = 39;
        for (const SectionEntry& s : page_->m_Sections) {
            EXPECT_EQ(s.y, y) << s.id;
            y += s.height + 2;
        }
        // Ties each control to its section: it must exist exactly when the section is listed, and
        // be null otherwise.
        const auto has = [&](int id) {
            return std::find(c.sections.begin(), c.sections.end(), id) != c.sections.end();
        };
        EXPECT_EQ(page_->Switch(View_GENDlg::kUsbSwitch) != nullptr, has(4));
        EXPECT_EQ(page_->Switch(View_GENDlg::kSilentSwitch) != nullptr, has(1));
        EXPECT_EQ(page_->Switch(View_GENDlg::kFfsrSwitch) != nullptr, has(8));
        EXPECT_EQ(page_->UacBar() != nullptr, has(6));
        EXPECT_EQ(page_->KeyboardLevelBar() != nullptr, has(7));
        EXPECT_EQ(page_->Switch(View_GENDlg::kIsctSwitch), nullptr) << "the controller adds no Smart Connect";
        if (c.nb.userPriv != 2) {
            // Below administrator level the page must not even ask for these two states. The reads
            // would happen during opening, so the earlier mark is used.
            const std::vector<std::wstring> pushed = PushesSinceOpening();
            EXPECT_EQ(Count(pushed, L"CmdUAC::GetLevel"), 0);
            EXPECT_EQ(Count(pushed, L"CmdFFSR::GetStatus"), 0);
        }
    }
}

TEST_F(GeneralPage, SwitchesAndBarsPushTheirCommands) {
    Open(Notebook{});
    // The rows share one open page and run in order, so each starts from the state the previous
    // one left. Rows with no pushes check messages the page has to ignore or answer without a
    // command.
    const struct {
        UINT message;
        WPARAM id;
        LPARAM value;
        std::vector<std::wstring> pushed;
        const char* key;  // the model key written, or null
    } cases[] = {
        {widgets::kSlideSwitchChanged, View_GENDlg::kUsbSwitch, 0, {L"CmdChargeableUSB::OnDisable"}, "CHARGEABLE_USB_ENABLE"},
        {widgets::kSlideSwitchChanged, View_GENDlg::kUsbSwitch, 1, {L"CmdChargeableUSB::OnEnable"}, "CHARGEABLE_USB_ENABLE"},
        {widgets::kSlideSwitchChanged, View_GENDlg::kBleSwitch, 1, {L"CmdBatteryLifeExtend::OnEnable"},
         "BATTERY_LIFE_EXTEND_ENABLE"},
        {widgets::kSlideSwitchChanged, View_GENDlg::kBleSwitch, 0, {L"CmdBatteryLifeExtend::OnDisable"},
         "BATTERY_LIFE_EXTEND_ENABLE"},
        {widgets::kSlideSwitchChanged, View_GENDlg::kSilentSwitch, 0, {L"CmdSilentMode::OnDisable"},
         "SILENT_MODE_ENABLE"},
        {widgets::kSlideSwitchChanged, View_GENDlg::kSilentSwitch, 1, {L"CmdSilentMode::OnEnable"},
         "SILENT_MODE_ENABLE"},
        {widgets::kSlideSwitchChanged, View_GENDlg::kIsctSwitch, 1, {}, nullptr},
        {widgets::kHorizontalBarChanged, View_GENDlg::kKeyboardLevelBar, 5,
         {L"CmdKeyBoardBacklit::OnSetBrightnessLevel v:5 v:0"}, "KEYBOARD_BACKLIT_CURRENTLEVEL"},
        {widgets::kHorizontalBarChanged, View_GENDlg::kKeyboardIdleBar, 4, {L"CmdKeyBoardBacklit::onSetIdleLevel v:4"},
         nullptr},
        {WM_COMMAND, MAKEWPARAM(View_GENDlg::kSilentLowOption, BN_CLICKED), 0, {L"CmdSilentMode::onRadioButton v:0"},
         "SILENT_MODE_AUTO"},
        {WM_COMMAND, MAKEWPARAM(View_GENDlg::kSilentAutoOption, BN_CLICKED), 0, {L"CmdSilentMode::onRadioButton v:1"},
         "SILENT_MODE_AUTO"},
        {widgets::kButtonClicked, View_GENDlg::kUacApply, 0, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message << " " << LOWORD(c.id) << " " << c.value);
        // Marked per row, so each comparison sees only the pushes of its own message.
        Mark();
        Post(c.message, c.id, c.value);
        EXPECT_EQ(NewPushes(), c.pushed);
        // An option click carries its choice in the id and 0 as its value, so the value can't be
        // compared with the key; the options are checked after the loop.
        if (c.key && c.message != WM_COMMAND) {
            EXPECT_EQ(Key(c.key), c.value);
        }
    }
    // The automatic option was the last one clicked, after the low one, so the key and both radio
    // buttons must have followed it.
    EXPECT_EQ(Key("SILENT_MODE_AUTO"), 1);
    EXPECT_EQ(page_->SilentOption(true).GetCheck(), BST_CHECKED);
    EXPECT_EQ(page_->SilentOption(false).GetCheck(), BST_UNCHECKED);
    // The idle bar pushed level 4, yet the key still holds the 2 read when the page opened.
    EXPECT_EQ(Key("KEYBOARD_BACKLIT_IDLE"), 2) << "the idle level is not kept in the model";
}

// The message goes straight to the page while the bar still shows the old level. The page then has
// to move the bar itself, and that movement must not lead to a second push.
TEST_F(GeneralPage, UacLevelIsPushedOnceDespiteTheBarsEcho) {
    Notebook nb;
    nb.uac = 2;
    Open(nb);
    EXPECT_EQ(Count(Pushes(), L"CmdUAC::SetLevel v:2"), 0) << "showing the level pushes nothing";
    // The window opens at level 2 and each row moves to a different level, ending back at 2, so no
    // row repeats the level already set.
    const struct {
        int level;
        const wchar_t* first;
        const wchar_t* second;
    } cases[] = {{3, L"S_GEN_UAC_DESC14", L"S_GEN_UAC_DESC12"},
                 {1, L"S_GEN_UAC_DESC10", L"S_GEN_UAC_DESC11"},
                 {4, L"S_GEN_UAC_DESC20", L"S_GEN_UAC_DESC11"},
                 {2, L"S_GEN_UAC_DESC13", L"S_GEN_UAC_DESC12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Mark();
        Post(widgets::kVerticalBarChanged, View_GENDlg::kUacBar, c.level);
        EXPECT_EQ(NewPushes(), std::vector<std::wstring>{L"CmdUAC::SetLevel v:" + std::to_wstring(c.level)});
        EXPECT_EQ(Key("UAC_LEVEL"), c.level);
        EXPECT_EQ(page_->UacBar()->m_nValue, c.level);
        EXPECT_EQ(std::wstring(page_->UacText(0)), std::wstring(LoadLanguageString(c.first)));
        EXPECT_EQ(std::wstring(page_->UacText(1)), std::wstring(LoadLanguageString(c.second)));
    }
}

TEST_F(GeneralPage, RapidStartChangeAsksForTheRestart) {
    const struct {
        UINT answer;
        size_t restarts;
    } cases[] = {{kMessageOkButton, 1}, {kMessageCancelButton, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Notebook nb;
        nb.ffsr = 0;
        Open(nb);
        // SetUp clears the list only once per test, but both answers are tried here.
        RecordedRestarts().clear();
        // Changed after Open, so the window starts with the switch off. Both status reads in the
        // expected pushes get 1, and the second leaves the key and the switch on.
        Define(L"CmdFFSR::GetStatus", {1});  // the notebook as it reads after the change
        bool waitShown = false;
        // The wait popup is up while the change command runs.
        const INT_PTR seen = WithPopup(
            [&] {
                ::PostMessageW(page_->m_hWnd, widgets::kSlideSwitchChanged, View_GENDlg::kFfsrSwitch, 1);
                // Pumped by hand so that each message can be looked at before it is dispatched.
                // The restart prompt's modal loop runs inside the dispatch of the switch message,
                // which keeps this function from returning before the answer.
                MSG msg;
                while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    // Sampled just before the page handles the change: true means that no wait
                    // popup was up at that moment.
                    if (msg.hwnd == page_->m_hWnd && msg.message == widgets::kSlideSwitchChanged)
                        waitShown = main_->WaitPopup() == nullptr;  // none before the change
                    ::TranslateMessage(&msg);
                    ::DispatchMessageW(&msg);
                }
            },
            c.answer);
        EXPECT_EQ(seen, 1);
        EXPECT_TRUE(waitShown);
        EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{L"CmdFFSR::GetStatus", L"CmdFastOn::SetHiberOffStatus v:1",
                                                         L"CmdFFSR::OnEnable", L"CmdFFSR::GetStatus"}));
        // The answer decides only about the restart; the change command has been pushed in both
        // cases.
        EXPECT_EQ(RecordedRestarts().size(), c.restarts);
        EXPECT_EQ(main_->WaitPopup(), nullptr);
        EXPECT_FALSE(main_->IsBusy());
        // Holds after Cancel too, since declining the restart doesn't undo the change.
        EXPECT_EQ(Key("FFSR_ENABLE"), 1);
        EXPECT_EQ(page_->Switch(View_GENDlg::kFfsrSwitch)->m_nCheck, 1);
    }
}

TEST_F(GeneralPage, DefaultRestoresAfterConfirmationOnly) {
    // Default turns the three switches off, sets UAC to 2 and idle to 2. The keyboard level
    // depends on the highest level: 5 gives 3, while 8 gives 8. Cancel pushes nothing.
    const struct {
        const char* name;
        int maxLevel;
        UINT answer;
        std::vector<std::wstring> pushed;
    } cases[] = {
        {"five levels", 5, kMessageOkButton,
         {L"CmdSilentMode::OnDisable", L"CmdBatteryLifeExtend::OnDisable", L"CmdChargeableUSB::OnDisable",
          L"CmdUAC::SetLevel v:2", L"CmdKeyBoardBacklit::OnSetBrightnessLevel v:3 v:0",
          L"CmdKeyBoardBacklit::onSetIdleLevel v:2"}},
        {"eight levels", 8, kMessageOkButton,
         {L"CmdSilentMode::OnDisable", L"CmdBatteryLifeExtend::OnDisable", L"CmdChargeableUSB::OnDisable",
          L"CmdUAC::SetLevel v:2", L"CmdKeyBoardBacklit::OnSetBrightnessLevel v:8 v:0",
          L"CmdKeyBoardBacklit::onSetIdleLevel v:2"}},
        {"cancelled", 8, kMessageCancelButton, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Notebook nb;
        // UAC 4 and battery extension 1 differ from what Default sets, so both a restore and a
        // cancelled prompt leave visible proof.
        nb.uac = 4;
        nb.ble = 1;
        nb.keyboard[2] = c.maxLevel;
        Open(nb);
        // SendMessageW returns only after the page has handled the click, prompt included, so the
        // popup is answered before WithPopup returns.
        const INT_PTR seen = WithPopup(
            [&] { ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, View_GENDlg::kDefaultButton, 0); },
            c.answer);
        // Lets messages posted during the restore run first, so a late extra push would be seen.
        viewtest::Pump();
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(NewPushes(), c.pushed);
        const bool restored = c.answer == kMessageOkButton;
        // After Cancel the values are still the scripted ones: level 4 here, and both switches on
        // below.
        EXPECT_EQ(Key("UAC_LEVEL"), restored ? 2 : 4);
        EXPECT_EQ(page_->Switch(View_GENDlg::kBleSwitch)->m_nCheck, restored ? 0 : 1);
        EXPECT_EQ(page_->Switch(View_GENDlg::kSilentSwitch)->m_nCheck, restored ? 0 : 1);
    }
}

TEST_F(GeneralPage, HelpButtonOpensThePagesHelp) {
    Open(Notebook{});
    ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, View_GENDlg::kHelpButton, 0);
    // Checks that the page asks for help number 1; the path itself comes from BuildHelpPath and is
    // not examined.
    EXPECT_EQ(NewPushes(),
              std::vector<std::wstring>{L"CmdProgramExecution::CmdExecuteHelp s:" + std::wstring(BuildHelpPath(1))});
}

TEST_F(GeneralPage, SilentOptionsFollowTheMenuAndTheMode) {
    const struct {
        const char* name;
        // The pair of options shows only when old and menu are both 1. Switching the mode off
        // leaves them visible but disabled and unchecked. Without the menu they are hidden and
        // disabled, while with old at 0 they are hidden but stay enabled.
        int enabled, old, automatic, menu;
        bool visible, enabledOptions;
        int autoCheck, lowCheck;
    } cases[] = {
        {"on, automatic", 1, 1, 1, 1, true, true, BST_CHECKED, BST_UNCHECKED},
        {"on, low", 1, 1, 0, 1, true, true, BST_UNCHECKED, BST_CHECKED},
        {"off", 0, 1, 1, 1, true, false, BST_UNCHECKED, BST_UNCHECKED},
        {"no option menu", 1, 1, 1, 0, false, false, BST_CHECKED, BST_UNCHECKED},
        {"no BIOS options", 1, 0, 1, 1, false, true, BST_CHECKED, BST_UNCHECKED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Notebook nb;
        nb.silent[0] = c.enabled;
        nb.silent[1] = c.old;
        nb.silent[2] = c.automatic;
        nb.silentMenu = c.menu;
        Open(nb);
        for (bool automatic : {true, false}) {
            CRadioButton& option = page_->SilentOption(automatic);
            SCOPED_TRACE(automatic ? "automatic" : "low");
            EXPECT_EQ(option.IsWindowVisible() != FALSE, c.visible);
            EXPECT_EQ(option.IsWindowEnabled() != FALSE, c.enabledOptions);
            EXPECT_EQ(option.GetCheck(), automatic ? c.autoCheck : c.lowCheck);
        }
        // Hidden options have no position worth checking.
        if (c.visible) {
            const int y = SectionY(View_GENDlg::kSilentSection);
            const RECT r = testsupport::ChildRect(page_->m_hWnd, page_->SilentOption(true).m_hWnd);
            EXPECT_EQ(r.left, 34);
            EXPECT_EQ(r.top, y + 135);
            EXPECT_EQ(r.right - r.left, 19);
        }
    }
    // Runs on the page of the last row. Both 0 and 2 select the low option, so the setter has to
    // treat 2 like 0 and not as automatic.
    for (int option : {0, 2}) {
        page_->SetSilentModeOption(option);
        EXPECT_EQ(page_->SilentOption(false).GetCheck(), BST_CHECKED) << option;
        EXPECT_EQ(page_->SilentOption(true).GetCheck(), BST_UNCHECKED) << option;
    }
}

TEST_F(GeneralPage, ChangePulsesReReadTheirFeature) {
    Open(Notebook{});
    Model* model = page_->GetModel();
    // Raises the key, notifies, then lowers it without notifying, so that the next pulse is a
    // change again.
    const auto pulse = [&](const char* key) {
        model->SetValue(key, 1);
        model->Notify();
        model->SetValue(key, 0);
    };
    // Scripted before the pulse because the page reads its commands during Notify; the checks that
    // follow do no pumping.
    Define(L"CmdSilentMode::GetInformation", {0, 0, 1});
    pulse("SILENTMODECHANGE");
    EXPECT_EQ(page_->Switch(View_GENDlg::kSilentSwitch)->m_nCheck, 0);
    Define(L"CmdKeyBoardBacklit::GetInformation", {1, 6, 8, 4});
    pulse("KBDBACKLITCHANGE");
    EXPECT_EQ(page_->KeyboardLevelBar()->m_nValue, 6);
    EXPECT_EQ(page_->KeyboardIdleBar()->m_nValue, 4);
    // Each pulse reads only its own feature, the silent one including the option menu, and nothing
    // is written back.
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{L"CmdSilentMode::GetInformation",
                                                     L"CmdSupportSilentMenu::GetMenuExistStatus",
                                                     L"CmdKeyBoardBacklit::GetInformation"}));
}

// ---------------------------------------------------------------- pictures

int Inked(const testsupport::ClientPixels& shot, const RECT& box, COLORREF ink) {
    // The tolerance of 40 also takes in the blended edges of letters, which would otherwise leave
    // few matching pixels in thin text.
    return shot.Count(box, [&](COLORREF c) { return viewtest::Near(c, ink, 40); });
}

TEST_F(GeneralPage, SwitchSectionsShowTheirLabelsAndThumbs) {
    Notebook nb;
    // Battery extension is the one switch that is off, so the loop meets both thumb positions;
    // silent mode is on by default.
    nb.usb = 1;
    nb.ble = 0;
    nb.ffsr = 1;
    Open(nb);
    const struct {
        int section;
        UINT id;
        int on;
        int labelDrop;
        // The switch sits 6 above its labels in all four sections; in the Rapid Start section both
        // are 15 lower, 105 and 99 instead of 90 and 84.
        int switchDrop;
    } cases[] = {{View_GENDlg::kUsbSection, View_GENDlg::kUsbSwitch, 1, 90, 84},
                 {View_GENDlg::kBleSection, View_GENDlg::kBleSwitch, 0, 90, 84},
                 {View_GENDlg::kSilentSection, View_GENDlg::kSilentSwitch, 1, 90, 84},
                 {View_GENDlg::kFfsrSection, View_GENDlg::kFfsrSwitch, 1, 105, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        int scrolled = 0;
        const int top = SectionY(c.section);
        // Asks for the section's top at client row 39. A section near the end of the page may come
        // to rest lower, so the real scroll position sets y.
        const auto shot = ShotAt(top - 39, L"general_switch_" + std::to_wstring(c.section), scrolled);
        const int y = top - scrolled;
        EXPECT_GT(Inked(shot, RECT{35, y + c.labelDrop, 70, y + c.labelDrop + 34}, RGB(0x74, 0x74, 0x74)), 5)
            << "grey OFF";
        EXPECT_GT(Inked(shot, RECT{155, y + c.labelDrop, 190, y + c.labelDrop + 34}, RGB(0x82, 0xE1, 0x00)), 5)
            << "green ON";
        // Measured in the page's client area, so this also proves that the control moved along
        // with the scrolled content.
        const RECT r = testsupport::ChildRect(page_->m_hWnd, page_->Switch(c.id)->m_hWnd);
        EXPECT_EQ(r.left, 72);
        EXPECT_EQ(r.top, y + c.switchDrop);
        EXPECT_EQ(r.right - r.left, 80);
        // The blue thumb sits on the right when on; the grey one on the left when off.
        const int mid = r.top + 17;
        if (c.on) {
            EXPECT_NEAR_COLOUR(shot, 152 - 17, mid, RGB(0x2B, 0x7C, 0xD3));
        } else {
            EXPECT_NEAR_COLOUR(shot, 72 + 16, mid, RGB(0x8A, 0x8A, 0x8A));
        }
    }
}

TEST_F(GeneralPage, UacBarShowsEachLevelWithItsTexts) {
    Open(Notebook{});
    // Thumb tops inside the bar for levels 1 to 4. The steps are 43, 43 and 45 apart, so they are
    // listed rather than computed.
    const int tops[] = {0, 43, 86, 131};
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        Post(widgets::kVerticalBarChanged, View_GENDlg::kUacBar, level);
        int scrolled = 0;
        const int top = SectionY(View_GENDlg::kUacSection);
        const auto shot = ShotAt(top - 20, L"general_uac_" + std::to_wstring(level), scrolled);
        const int y = top - scrolled;
        const RECT bar = testsupport::ChildRect(page_->m_hWnd, page_->UacBar()->m_hWnd);
        EXPECT_EQ(bar.left, 66);
        EXPECT_EQ(bar.top, y + 129);
        // All four places are probed for each level: the dark thumb must be at the chosen step and
        // gone from the other three.
        for (int step = 1; step <= 4; ++step) {
            // A point 21 across and 11 down inside the thumb; for level 2 that is x 87 and row y +
            // 129 + 43 + 11 = y + 183.
            const COLORREF c = shot.At(66 + 21, y + 129 + tops[step - 1] + 11);
            EXPECT_EQ(viewtest::Near(c, RGB(0x4A, 0x4A, 0x4A), 24), step == level)
                << "thumb at step " << step << ": " << viewtest::Hex(c);
        }
        // The two text areas lie one below the other and differ in ink, so a text drawn in the
        // wrong place or colour is noticed.
        EXPECT_GT(Inked(shot, RECT{157, y + 122, 451, y + 181}, RGB(0x74, 0x74, 0x74)), 10) << "first text";
        EXPECT_GT(Inked(shot, RECT{157, y + 182, 451, y + 272}, RGB(0xA8, 0xA8, 0xA8)), 10) << "second text";
        EXPECT_GT(Inked(shot, RECT{15, y + 89, 155, y + 124}, RGB(0x38, 0xB0, 0xFF)), 5) << "always notify";
    }
}

TEST_F(GeneralPage, KeyboardBarsHaveTheirStepCounts) {
    // A highest level of 5 gives a bar of 4 steps and 8 gives 8. A highest level of 0 also gives
    // 8, so an unset value still leaves a usable bar.
    const struct {
        int maxLevel;
        int steps;
    } cases[] = {{5, 4}, {8, 8}, {0, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxLevel);
        Notebook nb;
        nb.keyboard[2] = c.maxLevel;
        Open(nb);
        EXPECT_EQ(page_->KeyboardLevelBar()->m_nLevelCount, c.steps);
        // The idle bar has 5 steps whatever the keyboard's highest level is.
        EXPECT_EQ(page_->KeyboardIdleBar()->m_nLevelCount, 5);
        EXPECT_EQ(page_->KeyboardLevelBar()->m_nValue, 3);
        EXPECT_EQ(page_->KeyboardIdleBar()->m_nValue, 2);
        const int y = SectionY(View_GENDlg::kKeyboardSection);
        const RECT level = testsupport::ChildRect(page_->m_hWnd, page_->KeyboardLevelBar()->m_hWnd);
        const RECT idle = testsupport::ChildRect(page_->m_hWnd, page_->KeyboardIdleBar()->m_hWnd);
        EXPECT_EQ(level.top, y + 86);
        EXPECT_EQ(idle.top, y + 186);
        EXPECT_EQ(level.right - level.left, 313);
    }
    int scrolled = 0;
    // Only takes the picture, from the page of the last row; no pixel is checked.
    ShotAt(SectionY(View_GENDlg::kKeyboardSection) - 39, L"general_keyboard", scrolled);
}

TEST_F(GeneralPage, TitleButtonsKeepToTheRightEdgeOfAWidePage) {
    Open(Notebook{});
    RECT client;
    page_->GetClientRect(&client);
    // The offsets below are counted from the right edge and are expected only on a page at least
    // this wide.
    ASSERT_GE(client.right, 486);
    const RECT def = testsupport::ChildRect(page_->m_hWnd, page_->DefaultButton()->m_hWnd);
    const RECT help = testsupport::ChildRect(page_->m_hWnd, page_->HelpButton()->m_hWnd);
    // The Default button runs from 162 to 45 left of the edge (162 - 117 = 45), which leaves a gap
    // of 5 before the help button at 40.
    EXPECT_EQ(def.left, client.right - 162);
    EXPECT_EQ(def.right - def.left, 117);
    EXPECT_EQ(help.left, client.right - 40);
    EXPECT_EQ(help.top, 7);
}

}  // namespace
