// The fast boot page in this test program's settings window, with the
// public API bound to the fake command module: sections from the commands,
// selected rows, the rows' pushes, Default, and the options popup from the
// advanced button and from another program's request.
#include "Controller_FBDlg.h"
#include "PopupFastDlg.h"
#include "View_FBDlg.h"
#include "View_MenuBar.h"
#include "View_Root.h"
#include "fake_page_support.h"
#include "hub_utils.h"
#include "popup_watch.h"
#include "test_module.h"
#include "test_page.h"
#include "view_host.h"

#include <ovelapi/ovelapi.h>
#include <testsupport/simstate.h>
#include <widgets/kit.h>
#include <widgets/text_buttons.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testsupport;
using pagetest::Define;
using pagetest::kMissing;

namespace {

// Opens the fast boot page on scripted commands, clicks its rows and buttons through window
// messages, and compares the model keys, the selected rows and the recorded pushes. Open scripts
// the commands before it makes the window, and marks the push log before that too, so the page's
// own first reads can be checked. A test that wants just the effect of a click calls Mark again
// first. The options popup is modal, so it is inspected and closed from a callback that runs while
// the call that opened it is still waiting. The request from another program is different: it
// returns at once, and the popup opens when messages are pumped.
constexpr RECT kMainRect = {0, 0, 900, 760};
// The popup is recognised by its outer size. This is the size with the fast BIOS switch; without
// support for it the popup has the height kHeightWithoutBios.
constexpr SIZE kOptionsSize = {CPopupFastDlg::kWidth, CPopupFastDlg::kHeight};

// The command results that a test case starts from. The tests fill it by position, so the order of
// the fields matters. A list that begins with kMissing removes its command.
struct Notebook {
    // 2 is an administrator. With 1 the page shows no sections and reads none of the fast boot,
    // fast-on or fast start commands.
    int userPrivilege = 2;
    int pcType = 1;
    // The first value is whether fast boot is on; it ends up in FASTBOOT_ENABLE.
    std::vector<int> fastBoot = {1, 1, 1, 0};
    // The first value is the mode, where 0, 1 and 2 select the rows 210021, 210022 and 210023. A 0
    // in second place means no support and removes section 31. The fifth is the power button
    // setting named in the caption of the Windows setting row.
    std::vector<int> fastOn = {1, 1, 1, 0, 1};
    // 0 is off, 1 is on, and 2 means not supported, which removes section 32.
    std::vector<int> fastStart = {0};
};

// Defines or removes each command again on every Open, so that what one case changed, such as a
// removed OnEnable, does not reach the next.
void ScriptNotebook(const Notebook& n) {
    Define(L"CmdGetUserPermissionLevel", {n.userPrivilege});
    Define(L"CmdGetProgramPermissionLevel", {1});
    Define(L"CmdPCInfo::GetPCType", {n.pcType});
    Define(L"CmdPCInfo::GetPCModeID", {77});
    for (const wchar_t* absent : {L"CmdWirelessNetwork::GetStatus", L"CmdModem3G::GetStatus", L"CmdMobileAP::GetStatus",
                                  L"CmdWiredNetwork::GetStatus", L"CmdAurivox::GetAurivoxSupport",
                                  L"CmdGameMode::GetStatus", L"CmdExpressCache::GetStatus"})
        FakeCmdRemove(absent);
    Define(L"CmdFastBoot::GetInformation", n.fastBoot);
    Define(L"CmdFastOn::GetInformation", n.fastOn);
    Define(L"CmdFastStart::GetStatus", n.fastStart);
    // These return nothing, but they have to exist for a call to be recorded as a push.
    for (const wchar_t* setter :
         {L"CmdFastBoot::OnEnable", L"CmdFastBoot::OnDisable", L"CmdFastBoot::OnSetDefault", L"CmdFastOn::SetFastOnMode",
          L"CmdFastStart::OnEnable", L"CmdFastStart::OnDisable", L"CmdProgramExecution::CmdExecuteHelp",
          L"CmdFastBoot::OnSetFastBiosMode", L"CmdFastBoot::OnSetFastWinAniMode"})
        Define(setter);
    Define(L"CmdSpeedBoot::GetItemPageCount", {0});
}

// Keeps the one open window and the start of the pushes under test. Its pointers are valid from
// Open until the window is closed, and a second Open replaces them.
class FastBootPage : public ::testing::Test {
protected:
    // Static locals make this happen once per process, with the simulated machine in place before
    // the API starts. The instance is left alive on purpose.
    static void SetUpTestSuite() {
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub7-fast-boot");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine;
        (void)bound;
    }
    void SetUp() override {
        RegisterTestPages();
        SetPageViewMaker(View_FBDlg::kPageId, &MakeFastBootPageView);
    }
    void TearDown() override { CloseTestMainWindow(); }

    void Open(const Notebook& n) {
        CloseTestMainWindow();
        ScriptNotebook(n);
        // Marked before the window exists, so that NewPushes includes what the page reads while it
        // is made. The case of the plain user depends on this to prove that nothing was read.
        mark_ = pagetest::PushMark();
        main_ = OpenTestMainWindow(kMainRect);
        ASSERT_NE(main_, nullptr);
        root_ = dynamic_cast<View_Root*>(main_->RootView());
        ASSERT_NE(root_, nullptr);
        if (n.userPrivilege == 2) {
            ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + View_FBDlg::kPageId, 0);
            viewtest::Pump();
        } else {
            // The menu offers the page to administrators only: made here.
            ASSERT_TRUE(root_->CreatePage(View_FBDlg::kPageId));
            root_->ShowPage(View_FBDlg::kPageId);
        }
        page_ = dynamic_cast<View_FBDlg*>(root_->FindPage(View_FBDlg::kPageId));
        ASSERT_NE(page_, nullptr);
        ASSERT_TRUE(page_->IsWindowVisible());
    }
    void Mark() { mark_ = pagetest::PushMark(); }
    std::vector<std::wstring> NewPushes(const std::wstring& prefix = L"Cmd") const {
        return pagetest::Pushes(mark_, prefix);
    }
    int Key(const char* key) const {
        // A start value that no test expects, so a key that is not filled in cannot pass by
        // chance.
        int value = -1000;
        page_->GetModel()->getValue(key, value);
        return value;
    }
    std::vector<int> SectionIds() const {
        std::vector<int> ids;
        for (const SectionEntry& s : page_->m_Sections) ids.push_back(s.id);
        return ids;
    }
    int SectionY(int id) const {
        // Returns -1 when the section is not on the page.
        SectionEntry s{};
        return page_->GetSectionOffset(id, s) ? s.y : -1;
    }
    // Ids of the rows drawn selected.
    std::vector<UINT> Selected() const {
        std::vector<UINT> ids;
        // Walks the ids upwards, so the result is sorted by id and not by place on the page: fast
        // boot's rows 210026 and 210027 stand at the top but come last here. Rows of a section
        // that is not offered have no control and are skipped.
        for (UINT id = 210021; id <= 210027; ++id)
            if (CEvoListButton* row = page_->Option(id); row && row->m_nState == CEvoButton::kSelected) ids.push_back(id);
        return ids;
    }
    void Click(UINT id) { ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, id, 0); }
    bool Default(UINT answer) {
        // Click sends its message and so blocks in the confirmation popup until AnswerPopup
        // presses `answer`. True means that the popup appeared, for Cancel as well as for OK.
        return pagetest::AnswerPopup([&] { Click(View_FBDlg::kDefaultButton); }, answer);
    }

    SettingsHubDlg* main_ = nullptr;
    View_Root* root_ = nullptr;
    View_FBDlg* page_ = nullptr;
    size_t mark_ = 0;
};

// A missing command is not the same as a reported lack of support. With all three commands gone,
// sections 30 and 31 are still offered while 32 is not.
TEST_F(FastBootPage, SectionPlansFromTheCommands) {
    const struct {
        const char* name;
        Notebook notebook;
        std::vector<int> sections;
        int height;
    } cases[] = {
        {"all offered", Notebook{}, {30, 31, 32}, 830},
        {"no fast-on support", Notebook{2, 1, {1, 1, 1, 0}, {1, 0, 1, 0, 1}, {0}}, {30, 32}, 548},
        {"fast start not supported", Notebook{2, 1, {1, 1, 1, 0}, {1, 1, 1, 0, 1}, {2}}, {30, 31}, 603},
        {"commands missing", Notebook{2, 1, {kMissing}, {kMissing}, {kMissing}}, {30, 31}, 603},
        {"not an administrator", Notebook{1, 1, {1, 1, 1, 0}, {1, 1, 1, 0, 1}, {0}}, {}, 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.notebook);
        EXPECT_EQ(SectionIds(), c.sections);
        // The height is 39 for the title band plus the sections shown: 282 each for 30 and 31, and
        // 227 for 32. Without fast-on that is 39 + 282 + 227 = 548, and with no section just 39.
        EXPECT_EQ(page_->m_nVContentsSize, c.height);
        EXPECT_EQ(Key("FB_INITIALIZE"), 1);
        const bool admin = c.notebook.userPrivilege == 2;
        // These keys follow the privilege and not the support: FB_FASTON is 1 for an administrator
        // even in the case where section 31 is left out.
        for (const char* key : {"FB_FASTBOOT", "FB_FASTON", "FB_FASTSTART"}) EXPECT_EQ(Key(key), admin ? 1 : 0) << key;
        for (int id : {30, 31, 32}) {
            const bool present = std::find(c.sections.begin(), c.sections.end(), id) != c.sections.end();
            // One row stands for each section: 210026 for 30, 210021 for 31 and 210024 for 32.
            EXPECT_EQ(page_->Option(id == 30 ? 210026 : id == 31 ? 210021 : 210024) != nullptr, present) << id;
        }
        if (!admin) {
            EXPECT_TRUE(NewPushes(L"CmdFast").empty()) << "nothing read for a user";
            // The title buttons are there even when the page has no sections.
            EXPECT_NE(page_->DefaultButton(), nullptr);
            EXPECT_NE(page_->HelpButton(), nullptr);
        }
    }
    // Opened again because the last case left a page without sections.
    Open(Notebook{});
    EXPECT_EQ(SectionY(30), 39);
    EXPECT_EQ(SectionY(31), 321);
    // Section 31 starts at 39 + 282 = 321 and section 32 another 282 lower.
    EXPECT_EQ(SectionY(32), 603);
}

// Each offered section normally has one selected row. The exception is an unknown mode such as 9,
// which selects none of the three fast-on rows. A missing fast boot command counts as off.
TEST_F(FastBootPage, RowsSelectedFromTheModel) {
    const struct {
        const char* name;
        std::vector<int> fastBoot, fastOn, fastStart;
        std::vector<UINT> selected;
        bool advanced;
        const wchar_t* caption;
        int fastBootKey;
    } cases[] = {
        {"on, Windows setting, fast start off", {1, 1, 1, 0}, {1, 1, 1, 0, 2}, {0}, {210022, 210025, 210026}, true,
         L"S_POWER_BUTTON_WINDEFAULT_HIBERNATE", 1},
        {"off, fast-on, fast start on", {0, 1, 1, 0}, {0, 1, 1, 0, 7}, {1}, {210021, 210024, 210027}, false,
         L"S_POWER_BUTTON_WINDEFAULT_SLEEP", 0},
        {"no fast boot command, ask", {kMissing}, {2, 1, 0, 0, 0}, {1}, {210023, 210024, 210027}, false,
         L"S_POWER_BUTTON_WINDEFAULT_DONOTHING", 0},
        {"unknown power button mode", {1, 1, 1, 0}, {9, 1, 0, 0, 3}, {0}, {210025, 210026}, true,
         L"S_POWER_BUTTON_WINDEFAULT_SHUTDOWN", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(Notebook{2, 1, c.fastBoot, c.fastOn, c.fastStart});
        EXPECT_EQ(Selected(), c.selected);
        // The advanced button is enabled in exactly the cases where fast boot is on.
        EXPECT_EQ(page_->AdvancedButton()->IsWindowEnabled() != FALSE, c.advanced);
        EXPECT_EQ(Key("FASTBOOT_ENABLE"), c.fastBootKey);
        CString caption;
        page_->Option(View_FBDlg::kWindowsSetting)->GetWindowText(caption);
        // The caption names what Windows does with the power button, taken from the fifth fast-on
        // value: here 2 gives hibernate, 7 sleep, 0 do nothing and 3 shut down.
        EXPECT_STREQ(caption.GetString(), LoadLanguageString(c.caption).GetString());
    }
    // Refresh on every showing: GetInformation of fast-on twice.
    Open(Notebook{});
    Mark();
    // Called directly, this stands for showing the page again without making a new window.
    page_->OnActivate(true);
    EXPECT_EQ(NewPushes(L"CmdFast"),
              (std::vector<std::wstring>{L"CmdFastBoot::GetInformation", L"CmdFastOn::GetInformation",
                                         L"CmdFastStart::GetStatus", L"CmdFastOn::GetInformation"}));
}

// The clicks are ordered so that each changes the state left by the one before, starting from fast
// boot on, mode 1 and fast start off. A click that did nothing would therefore be noticed in the
// key.
TEST_F(FastBootPage, RowsPushTheirCommands) {
    Open(Notebook{});
    Mark();
    const struct {
        UINT id;
        const wchar_t* push;
        const char* key;
        int value;
    } clicks[] = {
        {210027, L"CmdFastBoot::OnDisable", "FASTBOOT_ENABLE", 0},
        {210026, L"CmdFastBoot::OnEnable", "FASTBOOT_ENABLE", 1},
        {210021, L"CmdFastOn::SetFastOnMode v:0", "FASTON_MODE", 0},
        {210023, L"CmdFastOn::SetFastOnMode v:2", "FASTON_MODE", 2},
        {210022, L"CmdFastOn::SetFastOnMode v:1", "FASTON_MODE", 1},
        {210024, L"CmdFastStart::OnEnable", "FASTSTART_ENABLE", 1},
        {210025, L"CmdFastStart::OnDisable", "FASTSTART_ENABLE", 0},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.id);
        // A new mark per click, so that the list must hold exactly the one push of that row.
        Mark();
        Click(c.id);
        EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{c.push}));
        EXPECT_EQ(Key(c.key), c.value);
        EXPECT_EQ(page_->Option(c.id)->m_nState, CEvoButton::kSelected);
    }
    // The last click in each group returns to the opening state, so the selection is the one the
    // page started with.
    EXPECT_EQ(Selected(), (std::vector<UINT>{210022, 210025, 210026}));
    Click(210027);
    EXPECT_FALSE(page_->AdvancedButton()->IsWindowEnabled()) << "advanced follows fast boot off";
    Mark();
    Click(View_FBDlg::kHelpButton);
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{L"CmdProgramExecution::CmdExecuteHelp s:" +
                                                      std::wstring(BuildHelpPath(14).GetString())}));
    // A missing command: the key is written all the same.
    FakeCmdRemove(L"CmdFastStart::OnEnable");
    Mark();
    // The row pushes nothing now that its command is gone, yet the key changes from 0 to 1.
    Click(210024);
    EXPECT_TRUE(NewPushes().empty());
    EXPECT_EQ(Key("FASTSTART_ENABLE"), 1);
}

// The PC type decides about fast start: type 3 turns it off, type 4 turns it on, and type 5 leaves
// it alone, so its row stays as scripted. A plain user still gets the confirmation popup, but OK
// pushes nothing.
TEST_F(FastBootPage, DefaultRestoresEachOfferedPart) {
    const struct {
        int userPrivilege, pcType;
        std::vector<std::wstring> pushes;
        std::vector<UINT> selected;
    } cases[] = {
        {2, 3,
         {L"CmdFastBoot::OnSetDefault", L"CmdFastStart::OnDisable", L"CmdFastOn::GetInformation",
          L"CmdFastOn::SetFastOnMode v:2"},
         {210023, 210025, 210027}},
        {2, 4,
         {L"CmdFastBoot::OnSetDefault", L"CmdFastStart::OnEnable", L"CmdFastOn::GetInformation",
          L"CmdFastOn::SetFastOnMode v:2"},
         {210023, 210024, 210027}},
        {2, 5, {L"CmdFastBoot::OnSetDefault", L"CmdFastOn::GetInformation", L"CmdFastOn::SetFastOnMode v:2"},
         {210023, 210025, 210027}},
        {1, 1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "PC type " << c.pcType << ", privilege " << c.userPrivilege);
        // Fast boot starts on and fast-on in mode 1, so that the defaults, off and mode 2, are
        // visible changes.
        Open(Notebook{c.userPrivilege, c.pcType, {1, 1, 1, 1}, {1, 1, 1, 0, 1}, {0}});
        Mark();
        EXPECT_TRUE(Default(kMessageCancelButton));
        EXPECT_TRUE(NewPushes().empty()) << "cancelled";
        // There is no new mark after the cancelled round, so the list checked next covers both
        // answers.
        EXPECT_TRUE(Default(kMessageOkButton));
        EXPECT_EQ(NewPushes(), c.pushes);
        EXPECT_EQ(Selected(), c.selected);
        if (c.userPrivilege != 2) continue;
        // Fast boot is not read again in the expected pushes, so these values are written by the
        // default itself and not fetched from the command.
        EXPECT_EQ(Key("FASTBOOT_ENABLE"), 0);
        EXPECT_EQ(Key("FASTBOOT_FASTBIOS_ENABLE"), 1);
        EXPECT_EQ(Key("FASTBOOT_WINANI_ENABLE"), 0);
        EXPECT_EQ(Key("FASTON_MODE"), 2);
    }
}

TEST_F(FastBootPage, AdvancedOpensTheOptionsAndRereadsOnOk) {
    Open(Notebook{2, 1, {1, 2, 2, 1}, {1, 1, 1, 0, 1}, {0}});
    Mark();
    Define(L"CmdFastBoot::GetInformation", {1, 2, 2, 1});
    // The smaller size is part of the check: a popup with the BIOS switch would not be found and
    // `up` would be false.
    const bool up = popupwatch::WhileUp(
        {CPopupFastDlg::kWidth, CPopupFastDlg::kHeightWithoutBios},
        [&](HWND popup) {
            EXPECT_EQ(::GetDlgItem(popup, CPopupFastDlg::kBiosSwitch), nullptr) << "fast BIOS not supported";
            // The firmware now reports fast BIOS; the page keeps "not supported".
            Define(L"CmdFastBoot::GetInformation", {0, 1, 1, 0});
            ::SendMessageW(popup, widgets::kButtonClicked, CPopupFastDlg::kOkButton, 0);
        },
        [&] { Click(View_FBDlg::kAdvancedButton); });
    EXPECT_TRUE(up);
    // Two reads in the whole round from the click to the closed popup.
    EXPECT_EQ(NewPushes(L"CmdFastBoot"), (std::vector<std::wstring>{L"CmdFastBoot::GetInformation",
                                                                     L"CmdFastBoot::GetInformation"}));
    // The second read reports 1, but the 2 from the first opening stays.
    EXPECT_EQ(Key("FASTBOOT_FASTBIOS_ENABLE"), 2);
    // The other values do come from the second read: fast boot is now off, which also moves the
    // selection to row 210027 and disables the advanced button.
    EXPECT_EQ(Key("FASTBOOT_ENABLE"), 0);
    EXPECT_EQ(Key("FASTBOOT_WINANI_ENABLE"), 0);
    EXPECT_EQ(Selected(), (std::vector<UINT>{210022, 210025, 210027}));
    EXPECT_FALSE(page_->AdvancedButton()->IsWindowEnabled());
}

TEST_F(FastBootPage, RequestFromAnotherProgramOpensTheOptionsAfterItsMessage) {
    Open(Notebook{});
    // The request returns before the popup opens: the sender is not held.
    ::SendMessageW(main_->m_hWnd, 0x52C, 1, 0);
    // Checked before anything is pumped, so a popup opened within the message itself would be seen
    // here.
    EXPECT_EQ(popupwatch::FindShown(kOptionsSize), nullptr);
    EXPECT_TRUE(page_->IsWindowVisible());
    int popups = 0;
    const bool up = popupwatch::WhileUp(
        kOptionsSize,
        [&](HWND popup) {
            // A second request while it is open opens nothing more.
            ::SendMessageW(main_->m_hWnd, 0x52C, 1, 0);
            // Gives the second request the chance to open its popup while the first is still up.
            // Without this the count below would prove little.
            viewtest::Pump();
            ::EnumThreadWindows(
                ::GetCurrentThreadId(),
                [](HWND h, LPARAM count) -> BOOL {
                    RECT rc;
                    ::GetWindowRect(h, &rc);
                    // Counts visible windows of the popup's size among those of this thread.
                    if (::IsWindowVisible(h) && rc.right - rc.left == kOptionsSize.cx &&
                        rc.bottom - rc.top == kOptionsSize.cy)
                        ++*reinterpret_cast<int*>(count);
                    // Goes on after a match, since the aim is to count the popups and not to find
                    // one.
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&popups));
            ::SendMessageW(popup, widgets::kButtonClicked, CPopupFastDlg::kOkButton, 0);
        },
        [&] { viewtest::Pump(); });
    EXPECT_TRUE(up);
    EXPECT_EQ(popups, 1);
    // Nothing left behind by the request made while the popup was open.
    EXPECT_FALSE(popupwatch::WhileUp(kOptionsSize, [](HWND) {}, [&] { viewtest::Pump(); }));

    // With fast boot off a request opens nothing.
    Define(L"CmdFastBoot::GetInformation", {0, 1, 1, 0});
    // Both sides now say off: the scripted result, and through this click the state held by the
    // page.
    Click(View_FBDlg::kFastBootOff);
    ::SendMessageW(main_->m_hWnd, 0x52C, 1, 0);
    // Pumps once more, so that a request left in the queue would have opened its popup by now.
    EXPECT_FALSE(popupwatch::WhileUp(kOptionsSize, [](HWND) {}, [&] { viewtest::Pump(); }));
}

TEST_F(FastBootPage, PageAsDrawn) {
    Open(Notebook{});
    RECT client = {};
    page_->GetClientRect(&client);
    const ClientPixels p = viewtest::Capture(*page_, L"hub7_fast_boot_page");
    ASSERT_GT(p.width, 0);
    const struct {
        UINT id;
        int top;
        // Id of the picture whose probe point is looked up for this row. Rows with the same look
        // share one: 210021 and 210024 both use 7249, and 210023 and 210027 both use 7257.
        UINT face;
    } rows[] = {{210026, 39 + 106, 7252}, {210027, 39 + 161, 7257}, {210021, 321 + 91, 7249},
                {210022, 321 + 146, 7256}, {210023, 321 + 201, 7257}, {210024, 603 + 91, 7249},
                {210025, 603 + 146, 7259}};
    // The rows are 55 pixels high and follow each other directly. Those of section 31 start at 91,
    // 146 and 201 below its top.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        const RECT at = ChildRect(page_->m_hWnd, page_->Option(r.id)->m_hWnd);
        EXPECT_EQ(at.left, 35);
        // The expected tops are positions in the contents, so the scroll offset is taken off.
        EXPECT_EQ(at.top, r.top - page_->m_nVPos);
        EXPECT_EQ(at.right - at.left, 416);
        EXPECT_EQ(at.bottom - at.top, 55);
        // A row that reaches below the client area is not fully in the captured picture, so its
        // position is checked but not its colour.
        if (at.bottom > client.bottom) continue;
        const ArtProbe probe = pagetest::Probe(r.face);
        // The probe's point is relative to the picture and is moved to the place of the row.
        EXPECT_NEAR_COLOUR(p, at.left + probe.x, at.top + probe.y, static_cast<COLORREF>(probe.colour));
    }
    // The advanced button on its bar, the title buttons at the right.
    const RECT advanced = ChildRect(page_->m_hWnd, page_->AdvancedButton()->m_hWnd);
    EXPECT_EQ(advanced.left, 15);
    EXPECT_EQ(advanced.top, 39 + 237);
    // The title buttons keep their distance from the right edge, unlike the rows and the advanced
    // button, which have a fixed left position.
    EXPECT_EQ(ChildRect(page_->m_hWnd, page_->DefaultButton()->m_hWnd).left, client.right - 162);
    EXPECT_EQ(ChildRect(page_->m_hWnd, page_->HelpButton()->m_hWnd).left, client.right - 40);
    // A point on the bar at y 295, to the right of where the button starts.
    EXPECT_NEAR_COLOUR(p, 200, 39 + 236 + 20, RGB(0xEB, 0xEB, 0xEB));
}

}  // namespace
