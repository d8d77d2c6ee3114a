// The wired network page and its profile popup in this test program's
// settings window, with the public API bound to the fake command module:
// the profile list text, the mode radios and their labels, applies on a
// worker with the result handed back to the window thread, the profile
// buttons, the popup's octet rules and checks, and the page as drawn.
#include "Controller_WNETDlg.h"
#include "PopupWNETDlg.h"
#include "View_MenuBar.h"
#include "View_Root.h"
#include "View_WNETDlg.h"
#include "fake_page_support.h"
#include "hub_utils.h"
#include "test_module.h"
#include "test_page.h"
#include "view_host.h"

#include <ovelapi/ovelapi.h>
#include <ovelbase/Timer.h>
#include <testsupport/simstate.h>
#include <widgets/kit.h>
#include <widgets/list_ctrl.h>
#include <widgets/switches.h>
#include <widgets/text_buttons.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace testsupport;
using pagetest::Define;

namespace {

// Large enough that the page opens without clipping the controls the tests probe; tests that need
// a small viewport resize the page itself with MoveWindow.
constexpr RECT kMainRect = {0, 0, 900, 700};
using P = View_WNETDlg;
using C = Controller_WNETDlg;
// Vertical offsets in the layout and pixel checks are added to this. The DHCP row, for instance,
// sits at 39 + 89 = 128 and the static row at 39 + 128 = 167 in unscrolled page coordinates.
constexpr int kTop = 39;  // the section's top

// One record in the list format: fields split by '/', in the order key, name, address, in use,
// activated, DHCP, mask, gateway, preferred DNS, alternate DNS, and closed by '|'. Both flags are
// 1 here, which gives the active mark on the page.
const wchar_t kOffice[] = L"3/Office/192.168.0.5/1/1/no/255.255.255.0/192.168.0.1/8.8.8.8/8.8.4.4|";
// Neither profile is activated. Home has both flags 0, Lab has in use 1 and activated 0, and Lab
// ends with an empty alternate DNS, so the two rows cover the unmarked and the plainly marked
// case.
const wchar_t kTwo[] =
    L"1/Home/10.0.0.2/0/0/no/255.0.0.0/10.0.0.1/1.1.1.1/1.0.0.1|"
    L"2/Lab/172.16.0.9/1/0/no/255.255.0.0/172.16.0.1/9.9.9.9/|";

// What the fake commands answer when a page opens. Tests change single members before passing it
// to Open; the defaults give static mode with two profiles.
struct Adapter {
    // 1 is static and 0 is DHCP, as the page's WIREDNET_STATIC_STATUS key shows after opening.
    int mode = 1;
    std::wstring list = kTwo;
    // The adapter's present settings, starting with the DHCP flag, then address, mask, gateway and
    // DNS. The "yes" matters to the Add popup: it takes its starting octets from these settings
    // only when they are static, so by default its boxes stay empty.
    std::vector<std::wstring> current = {L"yes", L"192.168.1.20", L"255.255.255.0", L"192.168.1.1", L"8.8.8.8", L""};
};

// One command can answer with several results, so each text becomes a result of its own, in the
// order given.
void DefineTexts(const wchar_t* command, const std::vector<std::wstring>& texts) {
    std::vector<FakeResult> results;
    for (const std::wstring& t : texts) results.push_back(FakeResult::Text(t));
    FakeCmdDefine(command, results);
}

// Scripts every command again on each call, so a result that one case replaced or removed, such as
// a failing OnDHCP, is back to its success value at the next Open. Changes meant for one case
// therefore have to come after Open.
void ScriptAdapter(const Adapter& a) {
    Define(L"CmdGetUserPermissionLevel", {1});
    Define(L"CmdGetProgramPermissionLevel", {1});
    Define(L"CmdPCInfo::GetPCType", {1});
    Define(L"CmdPCInfo::GetPCModeID", {77});
    // Removed rather than given a zero answer, so that these commands do not exist for the window
    // whatever was defined before.
    for (const wchar_t* absent : {L"CmdWirelessNetwork::GetStatus", L"CmdModem3G::GetStatus", L"CmdMobileAP::GetStatus",
                                  L"CmdExpressCache::GetStatus", L"CmdAurivox::GetAurivoxSupport",
                                  L"CmdGameMode::GetStatus"})
        FakeCmdRemove(absent);
    Define(L"CmdWiredNetwork::GetStatus", {0});
    Define(L"CmdWiredNetwork::GetInformaion", {a.mode, 0});
    DefineTexts(L"CmdWiredNetwork::GetProfileList", {a.list});
    DefineTexts(L"CmdWiredNetwork::GetCurrentIPInfo", a.current);
    Define(L"CmdWiredNetwork::OnDHCP", {0});
    Define(L"CmdWiredNetwork::OnStatic", {0});
    Define(L"CmdWiredNetwork::OnDeleteProfile", {0});
    Define(L"CmdWiredNetwork::GetProfileNameValid", {1});
    // The first value says whether the settings pass; the second is the code of the failing field
    // and only counts when the first is 0, as FailedChecksKeepThePopupOpen walks through.
    Define(L"CmdWiredNetwork::GetIPSettingValid", {1, 0});
    Define(L"CmdWiredNetwork::OnAddProfile", {0});
    Define(L"CmdWiredNetwork::OnModifyProfile", {0});
    Define(L"CmdProgramExecution::CmdExecuteHelp");
}

// ---------------------------------------------------------------- modal answers

// Answers the modal windows that come up while a test acts: message boxes
// of the profile popup (their texts kept, OK pressed) and the framed popups
// (each handed to the next scripted handler; warnings without one are
// confirmed, their texts kept).
struct Answers {
    // Used up in order through `next`, which is never wound back. Handlers added later must be
    // appended once some have run; a new vector may only be assigned while `next` is still 0.
    std::vector<std::function<void(HWND)>> popups;
    size_t next = 0;
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> warnings;
    // Set while a handler runs. A handler that presses OK may start a nested modal loop in which
    // the timer keeps ticking; the flag stops those ticks from answering another framed popup,
    // while message boxes are still answered because they are looked at first.
    bool inHandler = false;
};
// The timer procedure has no parameter for a context, so the current Answers is reached through
// this pointer. Only one Answering can be in force at a time.
Answers* g_answers = nullptr;

// Returning FALSE ends the enumeration, so one tick answers at most one window and the next tick
// looks at the windows afresh, after the answer has had its effect.
BOOL CALLBACK FindModal(HWND h, LPARAM) {
    Answers& a = *g_answers;
    if (!::IsWindowVisible(h)) return TRUE;
    wchar_t cls[32] = {}, title[64] = {};
    ::GetClassNameW(h, cls, 32);
    ::GetWindowTextW(h, title, 64);
    // "#32770" is the system's dialog class, which message boxes use; the title narrows it to
    // those raised by the settings program.
    if (std::wstring(cls) == L"#32770" && std::wstring(title) == L"Ovel Settings") {
        // 0xFFFF is the id of a message box's text control. The text has to be read before IDOK is
        // sent, since that closes the box.
        wchar_t text[512] = {};
        ::GetDlgItemTextW(h, 0xFFFF, text, 512);
        a.boxes.push_back(text);
        ::SendMessageW(h, WM_COMMAND, IDOK, 0);
        return FALSE;
    }
    RECT rc;
    ::GetWindowRect(h, &rc);
    // Framed popups are recognised by their exact outer size alone; a window of any other size is
    // passed over and the enumeration goes on.
    if (rc.right - rc.left != CPopup_BaseDlg::kWidth || rc.bottom - rc.top != CPopup_BaseDlg::kHeight) return TRUE;
    // Not while a message box of its own is up (opening included).
    // Marked on the window itself: a later popup may get the same handle.
    if (a.inHandler || ::GetPropW(h, L"answered") || !::IsWindowEnabled(h)) return TRUE;
    ::SetPropW(h, L"answered", reinterpret_cast<HANDLE>(1));
    // The permanent map returns only the object really attached to the window, never a temporary
    // wrapper, so the dynamic_cast below can see its actual class.
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    // A scripted handler goes before the automatic confirmation, so while one is queued it also
    // receives a warning that comes up first. With no handler left, a framed popup that is not a
    // CPopupConfirmDlg is marked and stays open: its handler has to be queued before it is shown.
    if (a.next < a.popups.size()) {
        a.inHandler = true;
        // `next` moves on before the handler is called, so the same handler cannot be picked a
        // second time.
        a.popups[a.next++](h);
        a.inHandler = false;
    } else if (auto* warning = dynamic_cast<CPopupConfirmDlg*>(wnd)) {
        a.warnings.push_back(warning->GetModel()->GetStringW("WARNING_DESC"));
        ::SendMessageW(h, kKitButtonClicked, kConfirmOkButton, 0);
    }
    return FALSE;
}

void CALLBACK AnswerTick(HWND, UINT, UINT_PTR, DWORD) {
    // The pointer is checked because KillTimer does not take back a WM_TIMER already in the queue;
    // such a late tick finds no Answers and does nothing.
    if (g_answers) ::EnumThreadWindows(::GetCurrentThreadId(), &FindModal, 0);
}

// Keeps the answering timer alive for a scope. The code under test blocks in modal loops on this
// same thread, and those loops dispatch the timer, which is how a window gets answered while Press
// or Tick has not returned. Declare it after its Answers, so that it is destroyed first.
class Answering {
public:
    explicit Answering(Answers& answers) {
        g_answers = &answers;
        // With no window the system ignores the id passed in and returns a new one, which has to
        // be kept for KillTimer.
        timer_ = ::SetTimer(nullptr, 0, 10, &AnswerTick);
    }
    ~Answering() {
        ::KillTimer(nullptr, timer_);
        g_answers = nullptr;
    }

private:
    UINT_PTR timer_;
};

// Expected messages are looked up by key, so the checks do not depend on the wording of the
// language in use.
std::wstring Text(const wchar_t* key) { return LoadLanguageString(key).GetString(); }

// Every Timer is set on the base timer window with one procedure: learn it
// from a timer of our own, then deliver ticks to the page's controller.
class ProbeTimer : public Timer {
public:
    // Empty because the probe's tick is taken from the queue for its lParam and not dispatched.
    void OnTimer() override {}
};

// For a WM_TIMER message lParam holds the timer procedure. The value is looked up once and kept
// for the program's run; 0 comes back if no tick arrived within 30 seconds, and the next call then
// tries again.
LPARAM TickProcedure() {
    static LPARAM procedure = 0;
    if (procedure) return procedure;
    ProbeTimer probe;
    probe.StartTimer(1);
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (!procedure && ::GetTickCount() - start < 30000) {
        // The filter takes every WM_TIMER of that window. Ticks of other timers removed here are
        // dropped, not dispatched, so the probe cannot advance a controller by accident.
        while (::PeekMessageW(&msg, Timer::GetWindow(), WM_TIMER, WM_TIMER, PM_REMOVE))
            if (msg.wParam == probe.GetTimerId()) procedure = msg.lParam;
        // Sleeps until a timer message comes, for at most 10 ms, so that the loop neither spins
        // nor overruns its time limit.
        if (!procedure) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER);
    }
    probe.StopTimer();
    return procedure;
}

// Runs one timer step at once instead of waiting for the real interval. DispatchMessage calls the
// procedure in lParam directly for a WM_TIMER, so whatever the tick causes, including a modal
// warning and its answer, is over when this returns.
void Tick(Timer& timer) {
    const LPARAM procedure = TickProcedure();
    ASSERT_NE(procedure, 0) << "the timer window's tick procedure";
    MSG tick = {};
    tick.hwnd = Timer::GetWindow();
    tick.message = WM_TIMER;
    // Read on each call, so the tick always carries the id the timer has at that moment.
    tick.wParam = timer.GetTimerId();
    tick.lParam = procedure;
    tick.time = ::GetTickCount();
    ::DispatchMessageW(&tick);
}

// Coordinates are client coordinates of the window as it now shows, so callers subtract the scroll
// position themselves. The messages are sent, not posted; the pump then handles whatever they
// posted.
void Click(HWND window, int x, int y) {
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    viewtest::Pump();
}

// Each test opens a real main window with Open, acts through the page's own notification messages,
// and compares model keys, control states and the commands pushed since the last Mark.
class WiredPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Both this suite and the popup suite derived from it run this function. The static locals
        // make the instance and the API binding happen once in the program, in this order, and the
        // instance is deliberately kept until the process ends.
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub7-wired");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine;
        (void)bound;
    }
    void SetUp() override {
        RegisterTestPages();
        // Makes the menu entry for this id open the real wired page; Open depends on it when it
        // casts the found page to View_WNETDlg.
        SetPageViewMaker(P::kPageId, &MakeWiredPageView);
    }
    void TearDown() override { CloseTestMainWindow(); }

    // May be called several times in one test: the old window is closed first and every pointer is
    // set anew, so pointers taken from the earlier page must not be used afterwards.
    void Open(const Adapter& a, const std::vector<const wchar_t*>& absent = {}) {
        CloseTestMainWindow();
        ScriptAdapter(a);
        // Has to follow ScriptAdapter, which would otherwise define the removed commands again.
        for (const wchar_t* command : absent) FakeCmdRemove(command);
        // The commands are scripted before the window exists because the page reads its mode, list
        // and current settings while it opens.
        main_ = OpenTestMainWindow(kMainRect);
        ASSERT_NE(main_, nullptr);
        root_ = dynamic_cast<View_Root*>(main_->RootView());
        ASSERT_NE(root_, nullptr);
        // Pressing the page's entry in the menu bar, whose button id is 1010 plus the page id,
        // opens it the way a user would.
        openMark_ = pagetest::PushMark();
        ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + P::kPageId, 0);
        viewtest::Pump();
        page_ = dynamic_cast<View_WNETDlg*>(root_->FindPage(P::kPageId));
        ASSERT_NE(page_, nullptr);
        ASSERT_TRUE(page_->IsWindowVisible());
        controller_ = dynamic_cast<C*>(page_->GetController());
        ASSERT_NE(controller_, nullptr);
        // Placed last, so NewPushes leaves out the queries made while opening and shows only what
        // a test causes.
        Mark();
    }
    void Mark() { mark_ = pagetest::PushMark(); }
    // Returns pushes after the mark whose text starts with the prefix. "CmdWiredNetwork::On" picks
    // the commands that change something (OnDHCP, OnStatic, OnAddProfile and so on) and leaves out
    // the Get queries. Arguments follow the name as " s:text" or " v:number".
    std::vector<std::wstring> NewPushes(const std::wstring& prefix = L"Cmd") const {
        return pagetest::Pushes(mark_, prefix);
    }
    int Key(const char* key) const {
        // A start value that no test expects. -1 would not do, since it is a real value of
        // WIREDNET_SET_STATUS.
        int value = -100;
        page_->GetModel()->getValue(key, value);
        return value;
    }
    std::wstring WText(const char* key) const { return page_->GetModel()->GetStringW(key); }
    CEvoListCtrl& List() const { return *page_->List(); }
    std::vector<std::wstring> Rows() const {
        std::vector<std::wstring> rows;
        // Column 1 holds the name and column 2 the address; column 0 holds the mark, which Marks
        // reads.
        for (const auto& item : List().m_items) rows.push_back(item->cells[1].text + L" " + item->cells[2].text);
        return rows;
    }
    // Per row: the mark's picture (nullptr for none).
    std::vector<Gdiplus::Image*> Marks() const {
        std::vector<Gdiplus::Image*> marks;
        // Tests compare these pointers with the page's own MarkImage, so identity of the picture
        // is checked here and its look only in PageAsDrawn.
        for (const auto& item : List().m_items) marks.push_back(item->cells[0].picture.get());
        return marks;
    }
    bool DhcpChecked() const { return page_->DhcpRadio().GetCheck() == BST_CHECKED; }
    bool StaticChecked() const { return page_->StaticRadio().GetCheck() == BST_CHECKED; }
    // Reports whether Add through Connect are all enabled. A mixed state also fails the check
    // inside: with one button off and the rest on, `all` and `none` are both false, so the
    // expectation is false whatever the list's state.
    bool ControlsEnabled() const {
        bool all = true, none = true;
        // Relies on the button ids from kAddButton to kConnectButton being consecutive.
        for (UINT id = P::kAddButton; id <= P::kConnectButton; ++id) {
            const bool on = page_->Button(id)->IsWindowEnabled() != FALSE;
            all = all && on;
            none = none && !on;
        }
        const bool list = List().IsWindowEnabled() != FALSE;
        EXPECT_TRUE(all ? list : none && !list) << "the buttons and the list go together";
        return all;
    }
    // Sends the page the list's click notification instead of a mouse click, so a row number
    // outside the list can be tried too.
    void Select(int row) { ::SendMessageW(page_->m_hWnd, widgets::kListClicked, P::kProfileList, row); }
    void Press(UINT id) { ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, id, 0); }
    // Waits (bounded) until the worker has handed its result over.
    void AwaitHandOff() {
        const DWORD start = ::GetTickCount();
        // The worker's result reaches the controller on this thread, so messages must be pumped
        // while waiting. kPausing means that the result has arrived and is being held back until
        // the next tick.
        while (controller_->CurrentPhase() != C::kPausing && ::GetTickCount() - start < 30000) {
            viewtest::Pump();
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        ASSERT_EQ(controller_->CurrentPhase(), C::kPausing);
    }
    bool WaitPopupUp() const { return main_->WaitPopup() != nullptr; }

    SettingsHubDlg* main_ = nullptr;
    View_Root* root_ = nullptr;
    View_WNETDlg* page_ = nullptr;
    C* controller_ = nullptr;
    size_t openMark_ = 0;
    size_t mark_ = 0;
};

// ---------------------------------------------------------------- list text

TEST(WiredProfileList, RecordsFieldsAndCuts) {
    // Every field of this record is distinct or checked in place, so two swapped fields would
    // show.
    const auto one = ParseWiredProfileList(kOffice);
    ASSERT_EQ(one.size(), 1u);
    const ProfileStr& p = one[0].Profile;
    EXPECT_EQ(p.ProfileKey, 3);
    EXPECT_STREQ(p.ProfileName, L"Office");
    EXPECT_STREQ(p.IPInfo.IPAddress, L"192.168.0.5");
    EXPECT_EQ(one[0].CurrentUse, 1);
    EXPECT_EQ(one[0].Activated, 1);
    EXPECT_STREQ(p.IPInfo.DHCPEnabled, L"no");
    EXPECT_STREQ(p.IPInfo.SubnetMask, L"255.255.255.0");
    EXPECT_STREQ(p.IPInfo.Gateway, L"192.168.0.1");
    EXPECT_STREQ(p.IPInfo.PrimaryDNS, L"8.8.8.8");
    EXPECT_STREQ(p.IPInfo.AlternateDNS, L"8.8.4.4");

    // A record counts only once its '|' has been read: text without one gives no profile, and an
    // unfinished record after a good one is left out without harming the first.
    const struct {
        const char* name;
        std::wstring text;
        std::vector<std::wstring> names;
    } cases[] = {
        {"empty", L"", {}},
        {"no record end", L"1/A/1.1.1.1/0/0/no/x/y/z/w", {}},
        {"unterminated last record", std::wstring(kOffice) + L"4/Cut/10.1.1.1/0/0", {L"Office"}},
        {"two in order", kTwo, {L"Home", L"Lab"}},
        {"more than ten fields", L"5/Many/1.2.3.4/0/0/no/m/g/d1/d2/extra/more|", {L"Many"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> names;
        for (const auto& e : ParseWiredProfileList(c.text)) names.push_back(e.Profile.ProfileName);
        EXPECT_EQ(names, c.names);
    }
    // The tenth field ends at its own '/', so the surplus is ignored and not joined to the
    // alternate DNS.
    const auto many = ParseWiredProfileList(L"5/Many/1.2.3.4/0/0/no/m/g/d1/d2/extra/more|");
    EXPECT_STREQ(many[0].Profile.IPInfo.AlternateDNS, L"d2");

    // Fewer fields: the rest empty or 0. Over-long fields cut to their place.
    const auto few = ParseWiredProfileList(L"7/Short/9.9.9.9|8/" + std::wstring(150, L'n') + L"/" +
                                           std::wstring(60, L'1') + L"/0/0/yesyes|");
    ASSERT_EQ(few.size(), 2u);
    EXPECT_EQ(few[0].Profile.ProfileKey, 7);
    EXPECT_EQ(few[0].CurrentUse, 0);
    EXPECT_STREQ(few[0].Profile.IPInfo.Gateway, L"");
    // Each text keeps one place for its terminator: 150 letters are cut to 99, 60 digits to 49,
    // and "yesyes" to the four letters "yesy".
    EXPECT_EQ(std::wstring(few[1].Profile.ProfileName), std::wstring(99, L'n'));
    EXPECT_EQ(std::wstring(few[1].Profile.IPInfo.IPAddress), std::wstring(49, L'1'));
    EXPECT_STREQ(few[1].Profile.IPInfo.DHCPEnabled, L"yesy");
}

// ---------------------------------------------------------------- page

TEST_F(WiredPage, OpensWithTheModeListAndCurrentSettings) {
    Adapter a;
    Open(a);
    ASSERT_EQ(page_->m_Sections.size(), 1u);
    EXPECT_EQ(page_->m_Sections[0].id, P::kSection);
    EXPECT_EQ(page_->m_Sections[0].y, kTop);
    EXPECT_EQ(page_->m_nVContentsSize, 447);
    EXPECT_EQ(Key("WNET_INITIALIZE"), 1);
    EXPECT_EQ(Key("WN_WIRED"), 1);
    // -1 is the resting value; the key holds it again once an apply has been reported.
    EXPECT_EQ(Key("WIREDNET_SET_STATUS"), -1);
    EXPECT_TRUE(StaticChecked());
    EXPECT_FALSE(DhcpChecked());
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Home 10.0.0.2", L"Lab 172.16.0.9"}));
    // Lab is in use but not applied: the plain mark; Home carries none.
    EXPECT_EQ(Marks(), (std::vector<Gdiplus::Image*>{nullptr, page_->MarkImage(P::kInUseMark)}));
    EXPECT_STREQ(WText("WIREDNET_IPINFO_DHCPENABLED").c_str(), L"yes");
    EXPECT_STREQ(WText("WIREDNET_IPINFO_IPADDRESS").c_str(), L"192.168.1.20");
    EXPECT_STREQ(WText("WIREDNET_IPINFO_GATEWAY").c_str(), L"192.168.1.1");
    // The current settings belong to no stored profile, hence key 0 and an empty name. Applying a
    // profile later fills both from the selected row.
    EXPECT_EQ(Key("WIREDNET_IPINFO_PROFILEKEY"), 0);
    EXPECT_TRUE(WText("WIREDNET_IPINFO_PROFILENAME").empty());

    // DHCP mode: the static controls disabled; one applied profile marked
    // as activated; an empty list shows its text.
    Adapter dhcp;
    dhcp.mode = 0;
    dhcp.list = kOffice;
    // Opening again rebuilds the whole window, so nothing from the static page above carries over
    // into these checks.
    Open(dhcp);
    EXPECT_TRUE(DhcpChecked());
    EXPECT_FALSE(StaticChecked());
    EXPECT_FALSE(ControlsEnabled());
    EXPECT_EQ(Marks(), (std::vector<Gdiplus::Image*>{page_->MarkImage(P::kInUseActiveMark)}));

    Adapter empty;
    empty.list = L"";
    Open(empty);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(List().m_strEmptyText, Text(L"S_WIRED_INPUT_POPUP_DESC18"));

    // Without the commands: DHCP, no rows, empty current settings.
    Open(a, {L"CmdWiredNetwork::GetInformaion", L"CmdWiredNetwork::GetProfileList",
             L"CmdWiredNetwork::GetCurrentIPInfo"});
    // The adapter passed in says static, so the 0 here comes from the absent answer and not from
    // the script.
    EXPECT_EQ(Key("WIREDNET_STATIC_STATUS"), 0);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(WText("WIREDNET_IPINFO_IPADDRESS").empty());
}

// Guards against a fixed-size buffer for the list text. The records with a one-digit number have
// 82 characters and those with two digits 85, so the text is 10 * 82 + 10 * 85 = 1670 characters
// long.
TEST_F(WiredPage, LongListTextIsReadWhole) {
    Adapter a;
    std::wstring list;
    for (int i = 0; i < 20; ++i)
        list += std::to_wstring(i) + L"/Profile number " + std::to_wstring(i) + L"/10.0.0." + std::to_wstring(i) +
                L"/0/0/no/255.255.255.0/10.0.0.254/10.0.0.253/10.0.0.252|";
    // Keeps the test meaningful if the record text is ever shortened.
    ASSERT_GT(list.size(), 1500u);
    a.list = list;
    Open(a);
    ASSERT_EQ(List().GetItemCount(), 20);
    EXPECT_EQ(Rows().back(), L"Profile number 19 10.0.0.19");
}

// Choosing static only prepares the page; nothing is applied until Connect. The marks go as well,
// although the scripted list still has Lab in use.
TEST_F(WiredPage, StaticRadioShowsTheListWithoutMarksAndPushesNothing) {
    Adapter a;
    a.mode = 0;
    Open(a);
    ::SendMessageW(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(P::kStaticRadio, BN_CLICKED),
                   reinterpret_cast<LPARAM>(page_->StaticRadio().m_hWnd));
    EXPECT_EQ(Key("WIREDNET_STATIC_STATUS"), 1);
    EXPECT_TRUE(StaticChecked());
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_EQ(Marks(), (std::vector<Gdiplus::Image*>{nullptr, nullptr}));
    EXPECT_EQ(NewPushes(L"CmdWiredNetwork::On"), std::vector<std::wstring>{});
}

// Follows one apply through its phases: the worker pushes the command, its result waits in
// kPausing, the first tick reports it and moves to kClosing, and the second tick closes the wait
// popup and returns to kIdle.
TEST_F(WiredPage, DhcpApplyRunsOnAWorkerAndReportsAfterItsPause) {
    const struct {
        const char* name;
        std::vector<int> result;  // OnDHCP's, or {kMissing}
        bool fails;
    } cases[] = {
        {"success", {0}, false},
        {"failure code", {5}, true},
        {"engine failure -1", {-1}, true},
        {"command missing", {pagetest::kMissing}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Adapter a;
        // Starts every case from static mode, so that a failure has a mode to fall back to.
        Open(a);
        // Comes after Open, which scripts OnDHCP to succeed.
        Define(L"CmdWiredNetwork::OnDHCP", c.result);
        Answers answers;
        Answering answering(answers);
        ::SendMessageW(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(P::kDhcpRadio, BN_CLICKED),
                       reinterpret_cast<LPARAM>(page_->DhcpRadio().m_hWnd));
        EXPECT_EQ(Key("WIREDNET_STATIC_STATUS"), 0);
        EXPECT_TRUE(WaitPopupUp());
        AwaitHandOff();
        const std::vector<FakePush> pushes = FakeCmdPushes();
        // With the command removed there is no push to look for, and only the failure report below
        // is checked.
        if (c.result[0] != pagetest::kMissing) {
            ASSERT_EQ(NewPushes(L"CmdWiredNetwork::On"), (std::vector<std::wstring>{L"CmdWiredNetwork::OnDHCP"}));
            // Starts at mark_, so the pushes of earlier cases are not examined.
            for (size_t i = mark_; i < pushes.size(); ++i) {
                if (pushes[i].command == L"CmdWiredNetwork::OnDHCP") {
                    EXPECT_NE(pushes[i].thread_id, ::GetCurrentThreadId()) << "pushed by the worker";
                }
            }
        }
        // Nothing reported before the pause is over.
        EXPECT_EQ(Key("WIREDNET_STATIC_STATUS"), 0);
        EXPECT_TRUE(answers.warnings.empty());
        // Moves the mark to just before the report, so the list query counted below can only be
        // the refresh that the tick makes.
        Mark();
        // On a failure the warning is modal and runs inside this call; the answering timer
        // confirms it, and only then does the call return.
        Tick(*controller_);
        EXPECT_EQ(controller_->CurrentPhase(), C::kClosing);
        EXPECT_EQ(Key("WIREDNET_SET_STATUS"), -1);
        if (c.fails) {
            EXPECT_EQ(answers.warnings, (std::vector<std::wstring>{Text(L"S_WIRED_INPUT_POPUP_DESC2")}));
            EXPECT_EQ(Key("WIREDNET_STATIC_STATUS"), 1) << "back to the mode in force";
            EXPECT_TRUE(StaticChecked());
            EXPECT_FALSE(DhcpChecked());
            EXPECT_TRUE(ControlsEnabled());
        } else {
            EXPECT_TRUE(answers.warnings.empty());
            EXPECT_TRUE(DhcpChecked());
            EXPECT_FALSE(ControlsEnabled());
        }
        EXPECT_EQ(NewPushes(L"CmdWiredNetwork::GetProfileList").size(), 1u) << "the list refreshed either way";
        EXPECT_TRUE(WaitPopupUp()) << "open until the close timer's tick";
        Tick(*controller_);
        EXPECT_FALSE(WaitPopupUp());
        EXPECT_FALSE(controller_->IsTimerOn());
        EXPECT_EQ(controller_->CurrentPhase(), C::kIdle);
    }
}

// Covers the three ways to Connect: without a row, through the button, and by a double click. The
// apply passes through the same two ticks as DHCP.
TEST_F(WiredPage, ConnectAppliesTheSelectedProfile) {
    Adapter a;
    Open(a);
    Answers answers;
    Answering answering(answers);
    // No row: a warning, the mode key static, nothing pushed.
    page_->GetModel()->SetValue("WIREDNET_STATIC_STATUS", 0);
    // The key was set to 0 just before, so the 1 found afterwards was written by Connect and is
    // not left over from opening.
    Press(P::kConnectButton);
    EXPECT_EQ(answers.warnings, (std::vector<std::wstring>{Text(L"S_WIRED_INPUT_POPUP_DESC3")}));
    EXPECT_EQ(Key("WIREDNET_STATIC_STATUS"), 1);
    EXPECT_TRUE(NewPushes(L"CmdWiredNetwork::On").empty());

    // A click below the last row selects nothing.
    Select(2);
    EXPECT_EQ(List().m_nSelectedRow, -1);
    Select(0);
    EXPECT_EQ(List().m_nSelectedRow, 0);
    Press(P::kConnectButton);
    EXPECT_TRUE(WaitPopupUp());
    AwaitHandOff();
    // Only the name is sent to apply a profile; its other fields go into the model, as the next
    // checks show.
    EXPECT_EQ(NewPushes(L"CmdWiredNetwork::On"), (std::vector<std::wstring>{L"CmdWiredNetwork::OnStatic s:Home"}));
    EXPECT_EQ(Key("WIREDNET_IPINFO_PROFILEKEY"), 1);
    EXPECT_EQ(WText("WIREDNET_IPINFO_GATEWAY"), L"10.0.0.1");
    EXPECT_EQ(WText("WIREDNET_IPINFO_DHCPENABLED"), L"no");
    // The engine now reports Home in use and applied.
    DefineTexts(L"CmdWiredNetwork::GetProfileList",
                {L"1/Home/10.0.0.2/1/1/no/255.0.0.0/10.0.0.1/1.1.1.1/1.0.0.1|"
                 L"2/Lab/172.16.0.9/0/0/no/255.255.0.0/172.16.0.1/9.9.9.9/|"});
    // The new list had to be scripted before this tick, because the report reads it again and
    // takes the marks from it.
    Tick(*controller_);
    // The one warning is the earlier one about the missing selection.
    EXPECT_EQ(answers.warnings.size(), 1u) << "no warning after a success";
    EXPECT_EQ(Marks(), (std::vector<Gdiplus::Image*>{page_->MarkImage(P::kInUseActiveMark), nullptr}));
    Tick(*controller_);
    EXPECT_FALSE(WaitPopupUp());

    // Double clicks: the marked row does nothing, another row applies.
    Mark();
    ::SendMessageW(page_->m_hWnd, widgets::kListDoubleClicked, P::kProfileList, 0);
    EXPECT_TRUE(NewPushes(L"CmdWiredNetwork::On").empty());
    EXPECT_EQ(controller_->CurrentPhase(), C::kIdle);
    Select(1);
    ::SendMessageW(page_->m_hWnd, widgets::kListDoubleClicked, P::kProfileList, 1);
    AwaitHandOff();
    EXPECT_EQ(NewPushes(L"CmdWiredNetwork::On"), (std::vector<std::wstring>{L"CmdWiredNetwork::OnStatic s:Lab"}));
    // Two ticks, one for the report and one for the close, finish this apply before the window is
    // torn down.
    Tick(*controller_);
    Tick(*controller_);
}

// The window is closed while the worker is still inside its command, so the result arrives when
// there is no page left to take it.
TEST_F(WiredPage, WorkerResultIsDroppedOnceThePageIsGone) {
    Adapter a;
    Open(a);
    // Must exist before the radio is clicked, or the worker could finish before the window is
    // closed.
    FakeCmdHold applying(L"CmdWiredNetwork::OnDHCP");
    ::SendMessageW(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(P::kDhcpRadio, BN_CLICKED), 0);
    // Runs while the worker is held, so closing must not depend on the worker having ended.
    CloseTestMainWindow();
    // The page was destroyed with the window, and this pointer must not be used again.
    page_ = nullptr;
    applying.Release();
    // The worker's end: its hand-off has been made (and dropped) by then.
    EXPECT_TRUE(pagetest::AwaitPusherEnd(mark_, L"CmdWiredNetwork::OnDHCP"));
    SUCCEED() << "no report reached a destroyed page";
}

TEST_F(WiredPage, EditDeleteAndHelp) {
    Adapter a;
    Open(a);
    Answers answers;
    Answering answering(answers);
    // No row is selected yet, so both buttons only warn and send no command.
    Press(P::kEditButton);
    Press(P::kDeleteButton);
    EXPECT_EQ(answers.warnings, (std::vector<std::wstring>{Text(L"S_WIRED_INPUT_POPUP_EDIT1"),
                                                           Text(L"S_WIRED_INPUT_POPUP_DEL1")}));
    EXPECT_TRUE(NewPushes(L"CmdWiredNetwork::").empty());

    Select(1);
    // Delete asks first: Cancel deletes nothing, OK deletes the selected one.
    answers.popups = {[](HWND h) { ::SendMessageW(h, kKitButtonClicked, kMessageCancelButton, 0); },
                      [](HWND h) { ::SendMessageW(h, kKitButtonClicked, kMessageOkButton, 0); }};
    // The confirmation is modal, so Press returns only after the queued handler has answered it.
    // That is why the handlers are set before the button is pressed.
    Press(P::kDeleteButton);
    EXPECT_TRUE(NewPushes(L"CmdWiredNetwork::").empty());
    Press(P::kDeleteButton);
    // The list is read once before the delete and once after it to refill the rows. The mark still
    // dates from Open, which also proves that the cancelled attempt pushed nothing.
    EXPECT_EQ(NewPushes(L"CmdWiredNetwork::"),
              (std::vector<std::wstring>{L"CmdWiredNetwork::GetProfileList", L"CmdWiredNetwork::OnDeleteProfile s:Lab",
                                         L"CmdWiredNetwork::GetProfileList"}));

    // Without the delete command nothing is pushed and nothing refreshed.
    FakeCmdRemove(L"CmdWiredNetwork::OnDeleteProfile");
    Select(1);  // the refill cleared the selection
    // Appended rather than assigned: the two earlier handlers are used up and `next` already
    // stands at 2.
    answers.popups.push_back([](HWND h) { ::SendMessageW(h, kKitButtonClicked, kMessageOkButton, 0); });
    Mark();
    Press(P::kDeleteButton);
    // The query that comes before a delete is still made; the second one, the refresh, is not.
    EXPECT_EQ(NewPushes(L"CmdWiredNetwork::"), (std::vector<std::wstring>{L"CmdWiredNetwork::GetProfileList"}));

    Mark();
    Press(P::kHelpButton);
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{L"CmdProgramExecution::CmdExecuteHelp s:" +
                                                      std::wstring(BuildHelpPath(5).GetString())}));
}

TEST_F(WiredPage, LabelClicksChooseTheirModeAtAnyScroll) {
    Adapter a;
    a.mode = 0;
    Open(a);
    // The page's content is taller than 200, so the vertical scrolling further down has room to
    // move.
    page_->MoveWindow(0, 0, 500, 200, TRUE);
    page_->UpdateLayout();
    // The rectangles are in unscrolled page coordinates and are kept from here on; the click after
    // scrolling corrects them by hand.
    const Gdiplus::RectF dhcp = page_->DhcpLabelRect();
    const Gdiplus::RectF statics = page_->StaticLabelRect();
    // Makes sure the label has been measured, so that a point 5 pixels inside it really hits it.
    ASSERT_GT(dhcp.Width, 20.0f);
    EXPECT_NEAR(dhcp.X, 61.0f, 3.0f);
    EXPECT_NEAR(dhcp.Y, kTop + 89.0f, 3.0f);
    EXPECT_NEAR(statics.Y, kTop + 128.0f, 3.0f);

    // The static label while DHCP is checked: static checked, DHCP not.
    Click(page_->m_hWnd, static_cast<int>(statics.X) + 5, static_cast<int>(statics.Y) + 5);
    EXPECT_TRUE(StaticChecked());
    EXPECT_FALSE(DhcpChecked());
    EXPECT_EQ(Key("WIREDNET_STATIC_STATUS"), 1);
    EXPECT_TRUE(NewPushes(L"CmdWiredNetwork::On").empty());

    // Scrolled without a new render, the label is found where it now shows.
    page_->ScrollTo(CViewContents_BaseDlg::kVerticalBar, 40);
    const int vs = page_->m_nVPos;
    ASSERT_GT(vs, 0);
    // With a scroll position of 40, a label at 128 is clicked at 128 + 5 - 40 = 93. Hit testing
    // that ignored the scroll position would find nothing there.
    Click(page_->m_hWnd, static_cast<int>(dhcp.X) + 5, static_cast<int>(dhcp.Y) + 5 - vs);
    EXPECT_TRUE(DhcpChecked()) << "clicking the DHCP label checks it";
    EXPECT_FALSE(StaticChecked());
    // Unlike the static label, the DHCP label starts an apply at once, which has to be taken
    // through its ticks before the last check.
    AwaitHandOff();
    EXPECT_EQ(NewPushes(L"CmdWiredNetwork::On"), (std::vector<std::wstring>{L"CmdWiredNetwork::OnDHCP"}));
    Tick(*controller_);
    Tick(*controller_);

    // A click on neither label changes nothing.
    Mark();
    Click(page_->m_hWnd, 300, 10);
    EXPECT_TRUE(DhcpChecked());
    EXPECT_TRUE(NewPushes(L"CmdWiredNetwork::On").empty());
}

TEST_F(WiredPage, ListAndConnectFollowTheWindowWidth) {
    Adapter a;
    Open(a);
    page_->MoveWindow(0, 0, 600, 500, TRUE);
    RECT list = ChildRect(page_->m_hWnd, List().m_hWnd);
    RECT connect = ChildRect(page_->m_hWnd, page_->Button(P::kConnectButton)->m_hWnd);
    EXPECT_EQ(list.left, 35);
    // The list keeps 35 pixels free on both sides: 600 - 2 * 35 = 530. Connect starts 90 pixels
    // before the list's right edge, at 565 - 90 = 475.
    EXPECT_EQ(list.right - list.left, 530);
    EXPECT_EQ(list.top, kTop + 201 - page_->m_nVPos);
    EXPECT_EQ(connect.left, 475);
    EXPECT_EQ(ChildRect(page_->m_hWnd, page_->HelpButton()->m_hWnd).left, 560);

    // Narrower than the layout's minimum, so the controls stop shrinking and the page scrolls
    // sideways instead.
    page_->MoveWindow(0, 0, 400, 500, TRUE);
    page_->ScrollTo(CViewContents_BaseDlg::kHorizontalBar, 50);
    page_->UpdateLayout();
    // The positions below are all shifted by exactly this amount, so a clamped scroll would make
    // them meaningless.
    ASSERT_EQ(page_->m_nHPos, 50);
    list = ChildRect(page_->m_hWnd, List().m_hWnd);
    connect = ChildRect(page_->m_hWnd, page_->Button(P::kConnectButton)->m_hWnd);
    // 35 - 50 = -15. The width of 416 is what a page 486 wide would give (486 - 70), not the 330
    // of the real width. The list then ends at 401, and Connect starts 90 before that, at 311.
    EXPECT_EQ(list.left, -15);
    EXPECT_EQ(list.right - list.left, 416);
    EXPECT_EQ(connect.left, 311);
    EXPECT_EQ(ChildRect(page_->m_hWnd, page_->HelpButton()->m_hWnd).left, 396);
}

TEST_F(WiredPage, PageAsDrawn) {
    Adapter a;
    // This profile is in use and activated, so its row carries the active mark that is probed at
    // the end.
    a.list = kOffice;
    Open(a);
    const testsupport::ClientPixels p = viewtest::Capture(*page_, L"hub7_wired_page");
    ASSERT_GT(p.width, 0);
    const int y = kTop;
    // Radios: static checked, DHCP not.
    const ArtProbe on = pagetest::Probe(7149);
    const ArtProbe off = pagetest::Probe(7148);
    EXPECT_NEAR_COLOUR(p, 34 + on.x, y + 128 + on.y, static_cast<COLORREF>(on.colour));
    EXPECT_NEAR_COLOUR(p, 34 + off.x, y + 89 + off.y, static_cast<COLORREF>(off.colour));
    // Labels in grey bold right of the radios.
    const auto ink = [](COLORREF c) { return viewtest::Near(c, RGB(116, 116, 116), 30); };
    EXPECT_GT(p.Count(RECT{61, y + 89, 300, y + 108}, ink), 15);
    EXPECT_GT(p.Count(RECT{61, y + 128, 300, y + 147}, ink), 15);
    // The button bar between Delete and Connect.
    const ArtProbe bar = pagetest::Probe(7300);
    // The x is a fixed point between the two buttons; only the height within the bar comes from
    // the probe.
    EXPECT_NEAR_COLOUR(p, 340, y + 167 + bar.y, static_cast<COLORREF>(bar.colour));
    // The applied profile's mark in column 0 of its row (centred in 50 x 35).
    const RECT list = ChildRect(page_->m_hWnd, List().m_hWnd);
    const ArtProbe mark = pagetest::Probe(P::kInUseActiveMark);
    EXPECT_NEAR_COLOUR(p, list.left + 15 + mark.x, list.top + 9 + mark.y, static_cast<COLORREF>(mark.colour));
}

// ---------------------------------------------------------------- profile popup

class WiredPopup : public WiredPage {
protected:
    // Opens the page's add or edit popup; `inside` runs on the open popup.
    void RunPopup(bool add, const std::function<void(CPopupWNETDlg&)>& inside) {
        // Queued before the button is pressed, because the popup is modal. Press returns once the
        // popup has closed, so values that `inside` stores by reference are ready when RunPopup
        // returns.
        answers_.popups.push_back([inside](HWND h) {
            auto* popup = dynamic_cast<CPopupWNETDlg*>(CWnd::FromHandlePermanent(h));
            ASSERT_NE(popup, nullptr);
            inside(*popup);
            // Still open (a check failed): leave through Cancel.
            if (::IsWindow(h) && ::IsWindowVisible(h))
                ::SendMessageW(h, kKitButtonClicked, CPopupWNETDlg::kCancelButton, 0);
        });
        Press(add ? P::kAddButton : P::kEditButton);
    }
    // The rows are, from 0 to 4, address, mask, gateway, preferred DNS and alternate DNS, each
    // with four boxes from left to right.
    static std::vector<std::wstring> Octets(CPopupWNETDlg& popup, size_t row) {
        std::vector<std::wstring> texts;
        for (UINT id : CPopupWNETDlg::kRows[row].boxes) texts.push_back(popup.BoxText(id));
        return texts;
    }
    static void Type(CPopupWNETDlg& popup, UINT box, const std::wstring& digits) {
        HWND edit = ::GetDlgItem(popup.m_hWnd, static_cast<int>(box));
        ::SetFocus(edit);
        // The focus is asked for again at each character, as for a real typist: after a third
        // digit has moved it on, further characters would land in the next box.
        for (wchar_t ch : digits) ::SendMessageW(::GetFocus(), WM_CHAR, ch, 1);
    }
    static void Clear(CPopupWNETDlg& popup) {
        popup.SetBoxText(CPopupWNETDlg::kNameBox, L"");
        for (const auto& row : CPopupWNETDlg::kRows)
            for (UINT id : row.boxes) popup.SetBoxText(id, L"");
    }

    Answers answers_;
};

TEST_F(WiredPopup, AddAndEditFillTheBoxesFromAStaticProfileOnly) {
    Adapter a;
    Open(a);
    Answering answering(answers_);
    std::wstring title;
    std::vector<std::wstring> ip;
    std::wstring name;
    // Neither 0 nor 1, so a popup that never set the key would be noticed.
    int isAdd = -1;
    RunPopup(true, [&](CPopupWNETDlg& popup) {
        popup.GetModel()->getValue("WINDOW_NAME", title);
        popup.GetModel()->getValue("WIREDNET_ISADD_DIALOG", isAdd);
        ip = Octets(popup, 0);
        name = popup.BoxText(CPopupWNETDlg::kNameBox);
    });
    EXPECT_EQ(isAdd, 1);
    EXPECT_EQ(title, Text(L"S_WIRED_INPUT_ADD"));
    EXPECT_EQ(ip, (std::vector<std::wstring>{L"", L"", L"", L""})) << "the current settings are not static";
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(NewPushes(L"CmdWiredNetwork::Get").back(), L"CmdWiredNetwork::GetProfileList")
        << "refreshed after Cancel too";

    // Needed for Edit, which only warns when no row is selected.
    Select(0);
    std::vector<std::vector<std::wstring>> rows;
    int key = -1;
    RunPopup(false, [&](CPopupWNETDlg& popup) {
        popup.GetModel()->getValue("WINDOW_NAME", title);
        popup.GetModel()->getValue("WIREDNET_ISADD_DIALOG", isAdd);
        popup.GetModel()->getValue("WIREDNET_IPINFO_PROFILEKEY", key);
        name = popup.BoxText(CPopupWNETDlg::kNameBox);
        for (size_t r = 0; r < 5; ++r) rows.push_back(Octets(popup, r));
    });
    EXPECT_EQ(isAdd, 0);
    EXPECT_EQ(key, 1);
    EXPECT_EQ(title, Text(L"S_WIRED_INPUT_EDIT"));
    EXPECT_EQ(name, L"Home");
    const std::vector<std::vector<std::wstring>> want = {{L"10", L"0", L"0", L"2"},
                                                         {L"255", L"0", L"0", L"0"},
                                                         {L"10", L"0", L"0", L"1"},
                                                         {L"1", L"1", L"1", L"1"},
                                                         {L"1", L"0", L"0", L"1"}};
    EXPECT_EQ(rows, want);
    // Octets that are already in range are filled in without raising a message.
    EXPECT_TRUE(answers_.boxes.empty());
}

TEST_F(WiredPopup, OctetsAreCheckedWhileTyped) {
    Adapter a;
    Open(a);
    Answering answering(answers_);
    const UINT ip1 = 7028, ip2 = 7029, mask1 = 7036, mask2 = 7037, gw4 = 7035;
    struct Seen {
        std::wstring text;
        int focus;
        size_t boxes;
    };
    std::vector<Seen> seen;
    RunPopup(true, [&](CPopupWNETDlg& popup) {
        // Notes the box's text and where the focus ended right after typing; the checks run once
        // the popup has closed.
        const auto record = [&](UINT box) {
            seen.push_back({popup.BoxText(box), ::GetDlgCtrlID(::GetFocus()), answers_.boxes.size()});
        };
        Type(popup, ip1, L"192");
        record(ip1);
        popup.SetBoxText(ip1, L"");
        // 223 is the highest first octet allowed for an address, so 224 is put back to 223 with a
        // message. The box comes up inside the last WM_CHAR and is answered by the timer while
        // this handler is still running.
        Type(popup, ip1, L"224");
        record(ip1);
        popup.SetBoxText(ip1, L"");
        // A single digit is enough here: 0 is out of range for the first octet and is corrected to
        // 223 without waiting for a third digit.
        Type(popup, ip1, L"0");
        record(ip1);
        popup.SetBoxText(ip2, L"");
        // Later octets go up to 255, so 256 becomes 255 under the other message.
        Type(popup, ip2, L"256");
        record(ip2);
        popup.SetBoxText(mask1, L"");
        // The first octet of a mask is not held to the limit of 223.
        Type(popup, mask1, L"255");
        record(mask1);
        popup.SetBoxText(mask2, L"");
        // Corrected to 255 like the address octet, but here the focus moves on instead of staying
        // in the corrected box.
        Type(popup, mask2, L"300");
        record(mask2);
        popup.SetBoxText(gw4, L"");
        // Two digits may still be followed by a third, so the focus stays.
        Type(popup, gw4, L"25");
        record(gw4);
    });
    ASSERT_EQ(seen.size(), 7u);
    const std::wstring first = Text(L"S_WIRED_INPUT_POPUP_DESC19");
    const std::wstring other = Text(L"S_WIRED_INPUT_POPUP_DESC20");
    EXPECT_EQ(seen[0].text, L"192");
    EXPECT_EQ(seen[0].focus, static_cast<int>(ip2)) << "three digits move on";
    EXPECT_EQ(seen[1].text, L"223");
    EXPECT_EQ(seen[1].focus, static_cast<int>(ip1)) << "the corrected box keeps the focus";
    EXPECT_EQ(seen[2].text, L"223") << "a lone 0 is refused";
    EXPECT_EQ(seen[3].text, L"255");
    EXPECT_EQ(seen[3].focus, static_cast<int>(ip2));
    EXPECT_EQ(seen[4].text, L"255") << "accepted";
    EXPECT_EQ(seen[4].focus, static_cast<int>(mask2));
    EXPECT_EQ(seen[5].text, L"255");
    EXPECT_EQ(seen[5].focus, static_cast<int>(7038)) << "the subnet heads end on the next box";
    EXPECT_EQ(seen[6].text, L"25");
    EXPECT_EQ(seen[6].focus, static_cast<int>(gw4));
    // In order of typing: 224 and 0 in the first octet, then 256 in the address and 300 in the
    // mask. The accepted values raised nothing.
    EXPECT_EQ(answers_.boxes, (std::vector<std::wstring>{first, first, other, other}));
}

TEST_F(WiredPopup, PrefilledFirstOctetOutOfRangeIsCorrectedOnOpening) {
    Adapter a;
    // The address begins with an octet that typing would refuse, and the gateway has six parts for
    // four boxes.
    a.list = L"4/Zero/0.0.0.0/0/0/no/255.255.255.0/1.2.3.4.5.6/8.8.8.8/|";
    Open(a);
    Answering answering(answers_);
    Select(0);
    std::vector<std::wstring> ip, gateway;
    RunPopup(false, [&](CPopupWNETDlg& popup) {
        ip = Octets(popup, 0);
        gateway = Octets(popup, 2);
    });
    // Only the first octet is corrected; a 0 in the other three is valid.
    EXPECT_EQ(ip, (std::vector<std::wstring>{L"223", L"0", L"0", L"0"}));
    EXPECT_EQ(gateway, (std::vector<std::wstring>{L"1", L"2", L"3", L"4"})) << "parts after the fourth ignored";
    EXPECT_EQ(answers_.boxes, (std::vector<std::wstring>{Text(L"S_WIRED_INPUT_POPUP_DESC19")}));
}

TEST_F(WiredPopup, OkChecksThenStores) {
    Adapter a;
    Open(a);
    Answering answering(answers_);
    const auto fill = [](CPopupWNETDlg& popup, const std::wstring& name) {
        Clear(popup);
        popup.SetBoxText(CPopupWNETDlg::kNameBox, name);
        // The leading zeros are there to be removed: "001" and "010" go out as 1 and 10, "08" and
        // "008" as 8.
        const std::vector<std::vector<std::wstring>> rows = {{L"192", L"168", L"001", L"010"},
                                                             {L"255", L"255", L"255", L"0"},
                                                             {L"192", L"168", L"1", L"1"},
                                                             {L"8", L"08", L"008", L"8"},
                                                             {L"", L"", L"", L""}};
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t o = 0; o < 4; ++o) popup.SetBoxText(CPopupWNETDlg::kRows[r].boxes[o], rows[r][o]);
    };
    bool closed = false;
    // Add with an empty name: stored under the address, leading zeros gone.
    RunPopup(true, [&](CPopupWNETDlg& popup) {
        fill(popup, L"");
        // Set inside the open popup, so the queries made while opening it are not counted.
        Mark();
        // The handle is copied beforehand, since the popup object should not be relied on after OK
        // has closed the window.
        HWND h = popup.m_hWnd;
        ::SendMessageW(h, kKitButtonClicked, CPopupWNETDlg::kOkButton, 0);
        closed = !::IsWindowVisible(h) || !::IsWindow(h);
    });
    EXPECT_TRUE(closed);
    // An alternate DNS left empty is sent as its four empty octets joined by dots, hence "...".
    const std::wstring addresses = L" s:192.168.1.10 s:255.255.255.0 s:192.168.1.1 s:8.8.8.8 s:...";
    // The order is part of the check: name first, then addresses, then the store, and the list
    // refresh after the popup has closed.
    EXPECT_EQ(NewPushes(L"CmdWiredNetwork::"),
              (std::vector<std::wstring>{L"CmdWiredNetwork::GetProfileNameValid s:192.168.1.10 v:0",
                                         L"CmdWiredNetwork::GetIPSettingValid" + addresses,
                                         L"CmdWiredNetwork::OnAddProfile s:192.168.1.10" + addresses,
                                         L"CmdWiredNetwork::GetProfileList"}));

    // Edit: modify with the key; a failed modify is reported, the popup closes.
    Select(1);
    // The checks before it still pass, so this failure appears only when the profile is stored.
    Define(L"CmdWiredNetwork::OnModifyProfile", {-1});
    RunPopup(false, [&](CPopupWNETDlg& popup) {
        fill(popup, L"Lab 2");
        Mark();
        ::SendMessageW(popup.m_hWnd, kKitButtonClicked, CPopupWNETDlg::kOkButton, 0);
    });
    // Lab's key is 2. It is sent along with the new name, so the profile can be renamed.
    EXPECT_EQ(NewPushes(L"CmdWiredNetwork::On"),
              (std::vector<std::wstring>{L"CmdWiredNetwork::OnModifyProfile s:Lab 2 v:2" + addresses}));
    // Also shows that the successful Add above raised no message.
    EXPECT_EQ(answers_.boxes, (std::vector<std::wstring>{Text(L"S_WIRED_INPUT_POPUP_DESC17")}));
}

// Every case ends in exactly one message, with nothing stored and the typed name untouched.
TEST_F(WiredPopup, FailedChecksKeepThePopupOpen) {
    Adapter a;
    Open(a);
    Answering answering(answers_);
    const struct {
        const char* name;
        // In the two name cases the address check is scripted to pass, so the one message can only
        // come from the name.
        std::vector<int> nameValid;   // GetProfileNameValid's results, {kMissing}: none
        std::vector<int> ipValid;     // GetIPSettingValid's
        const wchar_t* message;
    } cases[] = {
        {"name refused", {0}, {1, 0}, L"S_WIRED_INPUT_POPUP_DESC21"},
        {"name check missing", {pagetest::kMissing}, {1, 0}, L"S_WIRED_INPUT_POPUP_DESC21"},
        {"address", {1}, {0, 0}, L"S_WIRED_INPUT_POPUP_DESC9"},
        {"gateway", {1}, {0, 1}, L"S_WIRED_INPUT_POPUP_DESC11"},
        {"subnet", {1}, {0, 2}, L"S_WIRED_INPUT_POPUP_DESC10"},
        {"preferred DNS", {1}, {0, 3}, L"S_WIRED_INPUT_POPUP_DESC12"},
        {"alternate DNS", {1}, {0, 4}, L"S_WIRED_INPUT_POPUP_DESC13"},
        {"mask", {1}, {0, 5}, L"S_WIRED_INPUT_POPUP_DESC15"},
        {"other code", {1}, {0, 9}, L"S_WIRED_INPUT_POPUP_DESC14"},
        {"address check missing", {1}, {pagetest::kMissing}, L"S_WIRED_INPUT_POPUP_DESC14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Define(L"CmdWiredNetwork::GetProfileNameValid", c.nameValid);
        Define(L"CmdWiredNetwork::GetIPSettingValid", c.ipValid);
        // The messages pile up over the cases, and each case has to show exactly its own.
        answers_.boxes.clear();
        bool open = false;
        std::wstring kept;
        RunPopup(true, [&](CPopupWNETDlg& popup) {
            popup.SetBoxText(CPopupWNETDlg::kNameBox, L"Name/with|bars");
            Mark();
            ::SendMessageW(popup.m_hWnd, kKitButtonClicked, CPopupWNETDlg::kOkButton, 0);
            // Read before the handler ends, because RunPopup then leaves the popup through Cancel.
            open = ::IsWindowVisible(popup.m_hWnd) != FALSE;
            kept = popup.BoxText(CPopupWNETDlg::kNameBox);
        });
        EXPECT_TRUE(open);
        EXPECT_EQ(kept, L"Name/with|bars");
        EXPECT_EQ(answers_.boxes, (std::vector<std::wstring>{Text(c.message)}));
        EXPECT_TRUE(NewPushes(L"CmdWiredNetwork::On").empty());
    }
}

}  // namespace
