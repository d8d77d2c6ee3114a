// The power page in this test program's settings window, with the public
// API bound to the fake command module: sections by machine type, plan
// buttons, timeouts and the rules that keep them in order, eco mode and its
// collection pace, the 2000 ms poll, the power graph and the page as drawn.
#include "Controller_PMDlg.h"
#include "View_PMDlg.h"
#include "View_MenuBar.h"
#include "View_Root.h"
#include "fake_page_support.h"
#include "hub_utils.h"
#include "test_module.h"
#include "test_page.h"
#include "view_host.h"

#include <ovelapi/ovelapi.h>
#include <ovelbase/Timer.h>
#include <testsupport/simstate.h>
#include <widgets/combo_box.h>
#include <widgets/kit.h>
#include <widgets/list_button.h>
#include <widgets/switches.h>
#include <widgets/text_buttons.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

using namespace testsupport;
using pagetest::Define;
using pagetest::kMissing;

namespace {

// Large enough for the page to be drawn and captured, yet shorter than the battery page's
// contents, so tests scroll with ScrollTo and subtract m_nVPos from content positions.
constexpr RECT kMainRect = {0, 0, 900, 700};
using P = View_PMDlg;
// 24 hours is 86,400,000 ms, which fits both an int expression and a DWORD. Open gives this period
// to the page's poll once it has checked that the page started the poll itself.
constexpr DWORD kQuietPeriod = 24 * 3600 * 1000;

// What the fake engine answers when the page opens. The defaults describe a battery machine on
// plan 1 with the optimised plan offered and eco mode supported but off, so a test sets just the
// fields it is about. In eco, 0 is off, 1 is on and 2 means not supported; plan takes the numbers
// the page keeps in POWERPLAN_STATUS.
struct Notebook {
    int pcType = 1;
    int plan = 1;
    int optimal = 1;
    int balanced = 0;
    int eco = 0;
    int maxPower = 40;
    // The first two numbers are whole watts and thousandths, the next two the CO2 total in the
    // same form: 12, 50 reads as 12.050 and 3, 0 as 3.000. The second number of a pair is
    // therefore not a decimal fraction to be glued on.
    std::vector<int> ecoData = {12, 50, 3, 0, 1};
    // GetInformation: dimming settable, brightness, mains, charge, then the
    // mains and battery timeouts (display off, sleep, dimming).
    std::vector<int> info = {1, 5, 1, 80, 600, 1800, 300, 300, 900, 120};
};

// Commands sent to change something or start the help, defined without any reply values. A new
// setter used by the page belongs here too, so that ScriptNotebook defines it again before each
// opening.
const wchar_t* const kSetters[] = {
    L"CmdPowerPlan::OnHighPerfomance",      L"CmdPowerPlan::OnPowerSave",         L"CmdPowerPlan::OnKorvaneOptimalMode",
    L"CmdPowerPlan::OnBalanced",            L"CmdPowerPlan::OnEcoMode",           L"CmdPowerPlan::OnEcoModeRestore",
    L"CmdPowerPlan::OnDefaultSetting",      L"CmdPowerAndDisplay::OnACTurnOff",   L"CmdPowerAndDisplay::OnACPutSleep",
    L"CmdPowerAndDisplay::OnACDimGet",      L"CmdPowerAndDisplay::OnDCTurnOff",   L"CmdPowerAndDisplay::OnDCPutSleep",
    L"CmdPowerAndDisplay::OnDCDimGet",      L"CmdEcoMode::CallEcomodeKeepGoing_5secs",
    L"CmdEcoMode::CallEcomodeKeepGoing_1min", L"CmdProgramExecution::CmdExecuteHelp"};

// Replaces the replies of the fake command module with those of one machine. It has to run before
// the main window is opened, because the page takes its sections, buttons and first timeouts from
// these answers. Since all the setters are defined again, a command removed by an earlier case is
// back for the next one.
void ScriptNotebook(const Notebook& nb) {
    Define(L"CmdGetUserPermissionLevel", {1});
    Define(L"CmdGetProgramPermissionLevel", {1});
    Define(L"CmdPCInfo::GetPCType", {nb.pcType});
    Define(L"CmdPCInfo::GetPCModeID", {77});
    // These commands are taken away instead of being given an answer, so the settings window opens
    // as on a machine that lacks them, whatever was defined before.
    for (const wchar_t* absent : {L"CmdWirelessNetwork::GetStatus", L"CmdModem3G::GetStatus", L"CmdMobileAP::GetStatus",
                                  L"CmdExpressCache::GetStatus", L"CmdWiredNetwork::GetStatus",
                                  L"CmdAurivox::GetAurivoxSupport", L"CmdGameMode::GetStatus"})
        FakeCmdRemove(absent);
    Define(L"CmdPowerPlan::GetPowerPlanStatus", {nb.plan});
    Define(L"CmdPowerPlan::GetKorvaneOptimalMode", {nb.optimal});
    Define(L"CmdPowerPlan::GeBalancedStatus", {nb.balanced});
    Define(L"CmdPowerPlan::GetECOModeStatus", {nb.eco});
    Define(L"CmdPowerAndDisplay::GetMaxPower", {nb.maxPower});
    Define(L"CmdEcoMode::GetECOModeData", nb.ecoData);
    Define(L"CmdPowerAndDisplay::GetInformation", nb.info);
    for (const wchar_t* setter : kSetters) Define(setter);
}

// Builds the text under which a push with one number is recorded: OnACTurnOff with 900 becomes
// "CmdPowerAndDisplay::OnACTurnOff v:900". A push with no argument is recorded as the bare command
// name, and one with a string uses " s:" instead.
std::wstring V(const wchar_t* command, int value) { return std::wstring(command) + L" v:" + std::to_wstring(value); }

// The pushes that switch the eco collection to its fast pace (page shown) and
// back to the slow one (page hidden).
std::vector<std::wstring> FastPace() {
    // The order counts, as tests compare whole lists: the slow collection is switched off with 0
    // before the fast one is switched on with 1.
    return {V(L"CmdEcoMode::CallEcomodeKeepGoing_1min", 0), V(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", 1)};
}
// The mirror of FastPace: the five second collection ends first, then the one minute collection
// starts.
std::vector<std::wstring> SlowPace() {
    return {V(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", 0), V(L"CmdEcoMode::CallEcomodeKeepGoing_1min", 1)};
}

// Every Timer is set on the base timer window with one procedure: learn it
// from a timer of our own, then deliver ticks to the page's controller.
class ProbeTimer : public Timer {
public:
    // Stays empty because the probe's tick is taken off the queue by TickProcedure and never
    // dispatched.
    void OnTimer() override {}
};

// Returns the callback that Windows puts in the lParam of a WM_TIMER message when a timer was set
// with a procedure. It starts a 1 ms timer, reads its message without dispatching it and keeps the
// result in a static, so later calls return at once. The result is 0 if no tick arrived within 30
// seconds, and the next call then tries again.
LPARAM TickProcedure() {
    static LPARAM procedure = 0;
    if (procedure) return procedure;
    ProbeTimer probe;
    probe.StartTimer(1);
    const DWORD start = ::GetTickCount();
    MSG msg;
    // The unsigned difference stays right even when GetTickCount wraps to zero during the wait.
    while (!procedure && ::GetTickCount() - start < 30000) {
        // The filter takes WM_TIMER messages of the timer window alone and leaves other messages
        // queued. Ticks of other timers on that window are removed and dropped as well, hence the
        // comparison with the probe's id.
        while (::PeekMessageW(&msg, Timer::GetWindow(), WM_TIMER, WM_TIMER, PM_REMOVE))
            if (msg.wParam == probe.GetTimerId()) procedure = msg.lParam;
        // Sleeps until a timer message is due, 10 ms at most, so that the loop neither spins nor
        // misses the time limit.
        if (!procedure) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER);
    }
    probe.StopTimer();
    return procedure;
}

// Delivers ticks synchronously, without waiting for the period to pass. DispatchMessage calls the
// procedure in lParam for a WM_TIMER message, and that shared procedure finds the timer by the id
// in wParam. The timer must therefore be running, with a current id, when this is called; after
// the return the handler has finished and its effects can be checked.
void Tick(Timer& timer, int count = 1) {
    const LPARAM procedure = TickProcedure();
    ASSERT_NE(procedure, 0) << "the timer window's tick procedure";
    for (int i = 0; i < count; ++i) {
        MSG tick = {};
        tick.hwnd = Timer::GetWindow();
        tick.message = WM_TIMER;
        tick.wParam = timer.GetTimerId();
        tick.lParam = procedure;
        tick.time = ::GetTickCount();
        ::DispatchMessageW(&tick);
    }
}

// A press and release at (x, y) of a child window, as the mouse gives them.
void Click(HWND window, int x, int y) {
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    // The two messages were sent, so their handlers have already returned; pumping lets posted
    // follow-ups run before the caller checks anything. If the click opens a modal popup, this
    // line is reached after the popup has been answered.
    viewtest::Pump();
}

// GetPixel gives CLR_INVALID, 0xFFFFFFFF, for a point outside the surface. That equals neither the
// fill nor the grid colour and does not count as green in the graph test.
COLORREF SurfacePixel(CDC* surface, int x, int y) { return ::GetPixel(surface->GetSafeHdc(), x, y); }

// Opens the real settings window on a scripted machine and gives tests short ways to read the
// page: model values, sections, plan buttons, lists and recorded pushes. Usual order in a test:
// fill a Notebook, call Open, act on the page or call Tick, then compare NewPushes and the page's
// state. Changing a fake reply after Open has no effect until the page reads it again.
class PowerPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The simulated machine is made before the API is initialised and is never deleted, so it
        // lasts until the process ends. Both are static locals, which keeps a repeated run of the
        // suite from creating or initialising them a second time.
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub7-power");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine;
        (void)bound;
    }
    // Prepares the page registration but opens no window. Tests call Open themselves, because the
    // machine has to be scripted before the page is made.
    void SetUp() override {
        RegisterTestPages();
        SetPageViewMaker(P::kPageId, &MakePowerPageView);
    }
    // Runs after a failed test body too, so a window left by an early ASSERT does not reach the
    // next test.
    void TearDown() override { CloseTestMainWindow(); }

    // Shows the power page of the machine nb, with the commands in absent missing. It may be
    // called repeatedly in one test: each call closes the previous window, scripts the machine,
    // removes commands, opens the window and chooses the page, in that order. Pointers obtained
    // from the page before the call, such as a button or the graph surface, must not be used after
    // it.
    void Open(const Notebook& nb, const std::vector<const wchar_t*>& absent = {}, RECT rect = kMainRect) {
        CloseTestMainWindow();
        ScriptNotebook(nb);
        // Comes after ScriptNotebook, which would otherwise define these commands again.
        for (const wchar_t* command : absent) FakeCmdRemove(command);
        main_ = OpenTestMainWindow(rect);
        ASSERT_NE(main_, nullptr);
        root_ = dynamic_cast<View_Root*>(main_->RootView());
        ASSERT_NE(root_, nullptr);
        // Set between opening the window and choosing the page, so pushes counted from openMark_
        // include those of the page's first showing.
        openMark_ = pagetest::PushMark();
        ShowPowerPage();
        page_ = dynamic_cast<View_PMDlg*>(root_->FindPage(P::kPageId));
        ASSERT_NE(page_, nullptr);
        ASSERT_TRUE(page_->IsWindowVisible());
        controller_ = dynamic_cast<Controller_PMDlg*>(page_->GetController());
        ASSERT_NE(controller_, nullptr);
        // Checked before the timer is started again below; afterwards it would be running in any
        // case and the check would prove nothing about the page.
        ASSERT_TRUE(controller_->IsTimerOn());
        // Ticks come from the test only: the poll's own period is stretched
        // so that pumping messages never delivers one.
        controller_->StartTimer(kQuietPeriod);
        // Leaves the reads made while opening out of NewPushes. Tests that want them use
        // openMark_.
        Mark();
    }
    // Chooses the page as the menu bar's button does, with 1010 plus the page id as the button's
    // id. It can also be called while the page is on show, which counts as choosing it again.
    void ShowPowerPage() {
        ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + P::kPageId, 0);
        viewtest::Pump();
    }
    void Mark() { mark_ = pagetest::PushMark(); }
    // Pushes recorded since the last Mark, in order, limited to names starting with prefix.
    // Reading does not move the mark, so the same stretch can be examined under several prefixes.
    // "CmdPowerPlan::On" picks the plan changes and leaves out reads such as GetPowerPlanStatus;
    // the default takes in every command name starting with Cmd.
    std::vector<std::wstring> NewPushes(const std::wstring& prefix = L"Cmd") const {
        return pagetest::Pushes(mark_, prefix);
    }
    // Starts from -1, which no test expects, so a key that getValue does not fill shows up as a
    // mismatch instead of passing for 0.
    int Key(const char* key) const {
        int value = -1;
        page_->GetModel()->getValue(key, value);
        return value;
    }
    std::string Text(const char* key) const {
        std::string value = "<missing>";
        page_->GetModel()->getValue(key, value);
        return value;
    }
    std::vector<int> SectionIds() const {
        std::vector<int> ids;
        for (const SectionEntry& s : page_->m_Sections) ids.push_back(s.id);
        return ids;
    }
    // The section's top in the page's contents, before scrolling, or -1 if the machine has no such
    // section. To compare with a captured picture or a child's rectangle on a scrolled page,
    // subtract m_nVPos.
    int SectionY(int id) const {
        SectionEntry s{};
        return page_->GetSectionOffset(id, s) ? s.y : -1;
    }
    std::vector<UINT> PlanIds() const {
        std::vector<UINT> ids;
        for (const auto& b : page_->PlanButtons()) ids.push_back(static_cast<UINT>(b->GetDlgCtrlID()));
        return ids;
    }
    // The plan buttons shown as chosen.
    std::vector<UINT> CheckedPlans() const {
        std::vector<UINT> ids;
        for (const auto& b : page_->PlanButtons())
            if (b->m_bChecked) ids.push_back(static_cast<UINT>(b->GetDlgCtrlID()));
        return ids;
    }
    // Walks the ids from kDcDisplayOffCombo to kAcDimCombo, so the six list ids have to stay
    // consecutive and between these two ends. Lists the machine does not show are skipped, which
    // is how tests tell them apart.
    std::vector<UINT> Combos() const {
        std::vector<UINT> ids;
        for (UINT id = P::kDcDisplayOffCombo; id <= P::kAcDimCombo; ++id)
            if (page_->Combo(id)) ids.push_back(id);
        return ids;
    }
    // Gives -100 for a list that does not exist, so that a missing list cannot be mistaken for a
    // selected row or for no selection.
    int Row(UINT combo) const { return page_->Combo(combo) ? page_->Combo(combo)->GetCurSel() : -100; }
    RECT Rect(HWND child) const { return ChildRect(page_->m_hWnd, child); }

    // These four pointers are borrowed from the open window and are valid until the next Open or
    // TearDown closes it.
    SettingsHubDlg* main_ = nullptr;
    View_Root* root_ = nullptr;
    View_PMDlg* page_ = nullptr;
    Controller_PMDlg* controller_ = nullptr;
    // openMark_ stays at the point just before the page was chosen, while mark_ moves with each
    // Mark.
    size_t openMark_ = 0;
    size_t mark_ = 0;
};

// Each case names the sections in display order with their tops, the plan buttons and the timeout
// lists. The tops follow from the heights: on the battery machine 39 + 305 + 2 = 346 and 346 + 340
// + 2 = 688.
TEST_F(PowerPage, SectionsPlansAndListsFollowTheMachine) {
    Notebook battery;
    Notebook balancedDesk;
    balancedDesk.pcType = 2;
    // Eco mode is on here, yet the case expects no section 13: the machine type decides first.
    balancedDesk.eco = 1;
    balancedDesk.balanced = 1;
    Notebook desktop;
    desktop.pcType = 3;
    desktop.optimal = 0;
    desktop.balanced = 0;
    // The first number of the information reply says whether dimming can be set; 0 takes the
    // dimming list away and leaves display off and sleep.
    desktop.info[0] = 0;
    Notebook noEco;
    noEco.pcType = 4;
    noEco.eco = 2;
    noEco.optimal = 0;
    const std::vector<UINT> two = {P::kHighPerformanceButton, P::kPowerSaverButton};
    const std::vector<UINT> three = {P::kHighPerformanceButton, P::kPowerSaverButton, P::kThirdPlanButton};
    const std::vector<UINT> sixLists = {120004, 120005, 120006, 120007, 120008, 120009};
    const struct {
        const char* name;
        Notebook nb;
        std::vector<int> sections;
        std::vector<int> ys;
        std::vector<UINT> plans;
        const wchar_t* thirdCaption;
        std::vector<UINT> lists;
    } cases[] = {
        {"battery machine, optimised plan", battery, {11, 13, 12}, {39, 346, 688}, three, L"S_PWR_PLAN_KORVANE",
         sixLists},
        {"PC type 2: no eco section although supported", balancedDesk, {11, 12}, {39, 326}, three,
         L"S_PWR_PLAN_BALANCED", {120006, 120007, 120009}},
        {"desktop without dimming: text-only eco", desktop, {11, 13, 12}, {39, 326, 538}, two, nullptr,
         {120006, 120007}},
        {"eco mode not supported", noEco, {11, 12}, {39, 346}, two, nullptr, sixLists},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.nb);
        EXPECT_EQ(SectionIds(), c.sections);
        for (size_t i = 0; i < c.ys.size(); ++i) EXPECT_EQ(SectionY(c.sections[i]), c.ys[i]);
        // The scroll range has to cover the 39 pixel heading and each section with the 2 pixel gap
        // below it, the last section's gap included.
        int height = 39;
        for (const SectionEntry& s : page_->m_Sections) height += s.height + 2;
        EXPECT_EQ(page_->m_nVContentsSize, height);
        EXPECT_EQ(Key("PM_INITIALIZE"), 1);
        EXPECT_EQ(PlanIds(), c.plans);
        if (c.thirdCaption) {
            CString caption;
            page_->PlanButtons().back()->GetWindowTextW(caption);
            EXPECT_EQ(std::wstring(caption.GetString()), std::wstring(LoadLanguageString(c.thirdCaption).GetString()));
        }
        // The list's last button carries the closing faces.
        EXPECT_EQ(page_->PlanButtons().back()->GetDlgCtrlID() == P::kPowerSaverButton, c.plans.size() == 2);
        EXPECT_EQ(Combos(), c.lists);
        EXPECT_EQ(page_->EcoSwitch() != nullptr, c.sections.size() == 3);
        EXPECT_NE(page_->GraphSurface(), nullptr) << "made with the eco part, also without its section";
    }
}

// A click must push exactly one plan command, read the timeouts again and mark the clicked button
// alone. The fake still reports the old plan at that moment, so the expected status comes from the
// choice itself and not from a new answer.
TEST_F(PowerPage, PlanButtonsPushTheirPlanAndShowIt) {
    const struct {
        const char* name;
        int pcType, optimal, balanced;
        UINT click;
        std::vector<std::wstring> pushes;
        int status;
    } cases[] = {
        {"high performance", 1, 1, 0, P::kHighPerformanceButton, {L"CmdPowerPlan::OnHighPerfomance"}, 1},
        {"power saver", 1, 1, 0, P::kPowerSaverButton, {L"CmdPowerPlan::OnPowerSave"}, 2},
        {"optimised plan", 1, 1, 0, P::kThirdPlanButton, {L"CmdPowerPlan::OnKorvaneOptimalMode"}, 3},
        {"balanced plan on PC type 2", 2, 0, 1, P::kThirdPlanButton, {L"CmdPowerPlan::OnBalanced"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Notebook nb;
        nb.pcType = c.pcType;
        nb.optimal = c.optimal;
        nb.balanced = c.balanced;
        // Starts from a plan other than the one clicked; otherwise the status and the checked
        // button would already be right before the click.
        nb.plan = c.click == P::kHighPerformanceButton ? 2 : 1;
        Open(nb);
        CEvoListButton* button = nullptr;
        for (const auto& b : page_->PlanButtons())
            if (static_cast<UINT>(b->GetDlgCtrlID()) == c.click) button = b.get();
        ASSERT_NE(button, nullptr);
        Click(button->m_hWnd, 200, 27);
        EXPECT_EQ(NewPushes(L"CmdPowerPlan::On"), c.pushes);
        EXPECT_EQ(NewPushes(L"CmdPowerAndDisplay::GetInformation").size(), 1u) << "the timeouts are read again";
        EXPECT_EQ(Key("POWERPLAN_STATUS"), c.status);
        EXPECT_EQ(CheckedPlans(), (std::vector<UINT>{c.click}));
    }

    // The engine then reports balanced as 5: the poll keeps the third
    // button; 4 (eco) and 0 check none.
    for (int reported : {5, 4, 0}) {
        SCOPED_TRACE(reported);
        // Works on the window left open by the last case, PC type 2 with its three buttons. The
        // new reply is noticed at the next tick.
        Define(L"CmdPowerPlan::GetPowerPlanStatus", {reported});
        Tick(*controller_);
        EXPECT_EQ(Key("POWERPLAN_STATUS"), reported);
        EXPECT_EQ(CheckedPlans(), reported == 5 ? std::vector<UINT>{P::kThirdPlanButton} : std::vector<UINT>{});
    }

    // Two buttons only: 3 and 5 mark none.
    Notebook two;
    two.optimal = 0;
    Open(two);
    page_->SetPlanSelection(5);
    EXPECT_TRUE(CheckedPlans().empty());
    page_->SetPlanSelection(2);
    EXPECT_EQ(CheckedPlans(), (std::vector<UINT>{P::kPowerSaverButton}));
}

// The button exists because the optimised plan was offered at opening, but by the time of the
// click the model offers neither third plan. The command is then skipped while the selection still
// moves to 3.
TEST_F(PowerPage, ThirdButtonWithNoThirdPlanPushesNothingButSelects) {
    Notebook nb;
    Open(nb);
    // Changes the model alone; the buttons made at opening remain.
    page_->GetModel()->SetValue("POWERPLAN_KORVANEOPTIMALMODE", 0);
    ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, P::kThirdPlanButton, 0);
    EXPECT_TRUE(NewPushes(L"CmdPowerPlan::On").empty());
    EXPECT_EQ(Key("POWERPLAN_STATUS"), 3);
}

// The order to keep is dimming, then display off, then sleep, none later than the next. The chosen
// value is pushed first and the others are moved to it where they break the order: display off at
// 900 pulls dimming down from 1200 and pushes sleep up from 600. A timeout of 0 means never, so it
// already counts as the latest and is not raised, and choosing never moves nothing else.
TEST_F(PowerPage, TimeoutChoicesKeepDimmingDisplayOffAndSleepInOrder) {
    const struct {
        const char* name;
        std::vector<int> info;
        UINT combo;
        int row;
        std::vector<std::wstring> pushes;
    } cases[] = {
        {"15 minutes display off with dimming at 20 and sleep at 10",
         {1, 5, 1, 80, 600, 600, 1200, 300, 900, 120}, P::kAcDisplayOffCombo, 5,
         {V(L"CmdPowerAndDisplay::OnACTurnOff", 900), V(L"CmdPowerAndDisplay::OnACDimGet", 900),
          V(L"CmdPowerAndDisplay::OnACPutSleep", 900)}},
        {"15 minutes display off, sleep never", {1, 5, 1, 80, 600, 0, 1200, 300, 900, 120}, P::kAcDisplayOffCombo, 5,
         {V(L"CmdPowerAndDisplay::OnACTurnOff", 900), V(L"CmdPowerAndDisplay::OnACDimGet", 900)}},
        {"never pushes only its own command", {1, 5, 1, 80, 600, 600, 1200, 300, 900, 120}, P::kAcSleepCombo, 15,
         {V(L"CmdPowerAndDisplay::OnACPutSleep", 0)}},
        {"1 hour battery dimming: display off never stays",
         {1, 5, 1, 80, 600, 1800, 300, 0, 1800, 120}, P::kDcDimCombo, 10,
         {V(L"CmdPowerAndDisplay::OnDCDimGet", 3600), V(L"CmdPowerAndDisplay::OnDCPutSleep", 3600)}},
        {"2 minutes battery sleep pulls dimming and display off down",
         {1, 5, 1, 80, 600, 1800, 300, 300, 900, 180}, P::kDcSleepCombo, 1,
         {V(L"CmdPowerAndDisplay::OnDCPutSleep", 120), V(L"CmdPowerAndDisplay::OnDCDimGet", 120),
          V(L"CmdPowerAndDisplay::OnDCTurnOff", 120)}},
        {"5 minutes battery display off, nothing to move", {1, 5, 1, 80, 600, 1800, 300, 600, 900, 120},
         P::kDcDisplayOffCombo, 3, {V(L"CmdPowerAndDisplay::OnDCTurnOff", 300)}},
        {"mains dimming 45 minutes", {1, 5, 1, 80, 600, 1800, 300, 300, 900, 120}, P::kAcDimCombo, 9,
         {V(L"CmdPowerAndDisplay::OnACDimGet", 2700), V(L"CmdPowerAndDisplay::OnACTurnOff", 2700),
          V(L"CmdPowerAndDisplay::OnACPutSleep", 2700)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Notebook nb;
        nb.info = c.info;
        Open(nb);
        ::SendMessageW(page_->m_hWnd, widgets::kComboSelectionChanged, c.combo, c.row);
        EXPECT_EQ(NewPushes(L"CmdPowerAndDisplay::On"), c.pushes);
        // One reading however many timeouts were pushed: the case with three pushes also expects a
        // single one.
        EXPECT_EQ(NewPushes(L"CmdPowerAndDisplay::GetInformation").size(), 1u);
    }
}

// Covers the way from the mouse to the engine, which the test above shortens by sending the list's
// message itself. Five minutes of sleep is below the 600 seconds of display off, so that is pulled
// down to 300 as well, while dimming at 300 already fits and is not pushed.
TEST_F(PowerPage, ARowChosenWithTheMouseReachesTheEngine) {
    Notebook nb;
    Open(nb);
    CEvoComboBox* combo = page_->Combo(P::kAcSleepCombo);
    ASSERT_NE(combo, nullptr);
    const RECT rc = Rect(combo->m_hWnd);
    EXPECT_EQ(rc.left, 315);
    EXPECT_EQ(rc.top, SectionY(12) + 218);
    EXPECT_EQ(rc.right - rc.left, 136);
    EXPECT_EQ(rc.bottom - rc.top, 24);
    // Fifteen periods from 1 minute to 5 hours, and never as the last row.
    ASSERT_EQ(combo->GetItemCount(), 16);
    Click(combo->m_hWnd, 60, 12);
    ASSERT_TRUE(combo->m_pDropList) << "the press opens the list";
    Click(combo->m_pDropList->m_hWnd, 60, 3 * 24 + 12);  // 5 minutes, below display off at 10
    EXPECT_EQ(NewPushes(L"CmdPowerAndDisplay::On"),
              (std::vector<std::wstring>{V(L"CmdPowerAndDisplay::OnACPutSleep", 300),
                                         V(L"CmdPowerAndDisplay::OnACTurnOff", 300)}));
}

// Seconds become a row through whole minutes. Zero, negative values, less than a minute and more
// than 5 hours all show as never, row 15: 30 seconds is 0 minutes, and 18060 is 301. Values
// between two rows are pinned one by one, since 2400 gives row 10 while 3000 gives row 9.
TEST_F(PowerPage, TimeoutRowsFromSeconds) {
    const struct {
        int seconds;
        int row;
    } cases[] = {{60, 0},    {180, 2},   {300, 3},    {600, 4},   {1800, 8},   {2400, 10},
                 {2700, 9},  {3000, 9},  {3600, 10},  {18000, 14}, {18060, 15}, {0, 15},
                 {30, 15},   {-60, 15}};
    Notebook nb;
    Open(nb);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Writes the model and refreshes directly, so one open page serves all the values without
        // scripting a reply for each.
        page_->GetModel()->SetValue("AC_TURNOFF_VALUE", c.seconds);
        page_->RefreshTimeouts();
        EXPECT_EQ(Row(P::kAcDisplayOffCombo), c.row);
        // Compares the static conversion as well, but just for values that have a real row; the
        // never cases are checked through the list above.
        if (c.seconds > 0 && c.row != 15) {
            EXPECT_EQ(P::TimeoutIndexFromMinutes(c.seconds / 60), c.row);
        }
    }
    // Rows back to seconds, as the lists push them.
    const int seconds[] = {60, 120, 180, 300, 600, 900, 1200, 1500, 1800, 2700, 3600, 7200, 10800, 14400, 18000, 0};
    for (int row = 0; row < 16; ++row) EXPECT_EQ(Controller_PMDlg::SecondsOfRow(row), seconds[row]) << row;
    // A row outside the list gives 0, the same as never.
    EXPECT_EQ(Controller_PMDlg::SecondsOfRow(-1), 0);
    EXPECT_EQ(Controller_PMDlg::SecondsOfRow(16), 0);

    // The lists as first read: mains 600/1800/300, battery 300/900/120.
    Open(nb);
    EXPECT_EQ(Row(P::kAcDisplayOffCombo), 4);
    EXPECT_EQ(Row(P::kAcSleepCombo), 8);
    EXPECT_EQ(Row(P::kAcDimCombo), 3);
    EXPECT_EQ(Row(P::kDcDisplayOffCombo), 3);
    EXPECT_EQ(Row(P::kDcSleepCombo), 5);
    EXPECT_EQ(Row(P::kDcDimCombo), 1);
}

TEST_F(PowerPage, ShowingAndHidingSwitchTheCollectionPace) {
    Notebook nb;
    const std::vector<std::wstring> fast = FastPace(), slow = SlowPace();
    Open(nb);
    // The root view may show a chosen page more than once: each showing
    // pushes the pair.
    const std::vector<std::wstring> opened = pagetest::Pushes(openMark_, L"CmdEcoMode::Call");
    // The loop below would pass on an empty list, so it is ruled out first. The index modulo 2
    // then accepts the pair repeated any number of times, but not a wrong order.
    ASSERT_FALSE(opened.empty());
    for (size_t i = 0; i < opened.size(); ++i) EXPECT_EQ(opened[i], fast[i % 2]) << i;
    EXPECT_EQ(Key("ECO_UISHOWHISTORY"), 1);
    // A second round shows that hiding and showing work again after the first, with exactly one
    // pair each time.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Mark();
        page_->OnActivate(false);
        EXPECT_EQ(NewPushes(L"CmdEcoMode::Call"), slow);
        EXPECT_FALSE(controller_->IsTimerOn());
        Mark();
        page_->OnActivate(true);
        EXPECT_EQ(NewPushes(L"CmdEcoMode::Call"), fast);
        EXPECT_TRUE(controller_->IsTimerOn());
        // Showing the page has started the poll with its own period again, so it is stretched as
        // in Open; otherwise a real tick could arrive while messages are pumped.
        controller_->StartTimer(kQuietPeriod);
    }
    // Another page shown: the power page hears it is hidden.
    Mark();
    ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + 1, 0);
    viewtest::Pump();
    const std::vector<std::wstring> hidden = NewPushes(L"CmdEcoMode::Call");
    ASSERT_FALSE(hidden.empty());
    for (size_t i = 0; i < hidden.size(); ++i) EXPECT_EQ(hidden[i], slow[i % 2]) << i;
    EXPECT_FALSE(controller_->IsTimerOn());
}

// One selection shows its page once: the pace pair goes out once when the
// power page is chosen, once again when its button is clicked while it is on
// show, and the slow pair once when another page is chosen.
TEST_F(PowerPage, OneSelectionPushesThePaceOnce) {
    Notebook nb;
    const std::vector<std::wstring> fast = FastPace(), slow = SlowPace();
    Open(nb);
    // Compares the whole list, unlike the test above, so a second showing within one selection
    // fails here.
    EXPECT_EQ(pagetest::Pushes(openMark_, L"CmdEcoMode::Call"), fast);
    Mark();
    ShowPowerPage();
    EXPECT_EQ(NewPushes(L"CmdEcoMode::Call"), fast) << "the page on show, chosen again";
    Mark();
    ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + 1, 0);
    viewtest::Pump();
    EXPECT_EQ(NewPushes(L"CmdEcoMode::Call"), slow);
}

TEST_F(PowerPage, EachTickReadsEcoDataAndFollowsOutsideChanges) {
    Notebook nb;
    nb.ecoData = {12, 50, 3, 7, 1};
    Open(nb);
    // Thousandths: 12.050 W, never 12.5.
    EXPECT_EQ(Text("ECO_MODE_CURRENTPOWER"), "12.050");
    EXPECT_EQ(Text("ECO_MODE_CO2TOTAL"), "3.007");
    EXPECT_EQ(Key("ECO_MODE_ACONLINE"), 1);
    EXPECT_EQ(Key("SOLAR_ENABLE"), 0);

    Mark();
    Tick(*controller_);
    // The default prefix lets any extra command break the comparison. These three reads, in this
    // order, are all that a quiet tick may send.
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{L"CmdEcoMode::GetECOModeData", L"CmdPowerPlan::GetPowerPlanStatus",
                                                      L"CmdPowerAndDisplay::GetInformation"}))
        << "nothing changed: no re-reading";
    // Opening the page adds no sample; the count of 1 comes from the tick alone.
    ASSERT_EQ(page_->PowerSamples().size(), 1u);
    EXPECT_DOUBLE_EQ(page_->PowerSamples().back(), 12.05);

    // A plan and a timeout changed outside the window.
    Define(L"CmdPowerPlan::GetPowerPlanStatus", {2});
    std::vector<int> info = nb.info;
    // The last of the ten numbers is the battery dimming time. Going from 120 to 600 seconds moves
    // its list from row 1 to row 4.
    info[9] = 600;
    Define(L"CmdPowerAndDisplay::GetInformation", info);
    Mark();
    Tick(*controller_);
    EXPECT_EQ(Key("POWERPLAN_STATUS"), 2);
    EXPECT_EQ(CheckedPlans(), (std::vector<UINT>{P::kPowerSaverButton}));
    EXPECT_EQ(Key("DC_DIMGET_VALUE"), 600);
    EXPECT_EQ(Row(P::kDcDimCombo), 4);
    // The charge alone changes too: re-read.
    info[3] = 81;
    Define(L"CmdPowerAndDisplay::GetInformation", info);
    Tick(*controller_);
    EXPECT_EQ(Key("BATTERY_STATUS"), 81);

    // Eco mode not supported: no eco data and no reading on the poll.
    Notebook noEco;
    // With 2 the page must leave the eco data alone both at opening and on the poll, so no samples
    // gather either.
    noEco.eco = 2;
    Open(noEco);
    EXPECT_TRUE(pagetest::Pushes(openMark_, L"CmdEcoMode::GetECOModeData").empty());
    Tick(*controller_);
    EXPECT_TRUE(NewPushes(L"CmdEcoMode::GetECOModeData").empty());
    EXPECT_TRUE(page_->PowerSamples().empty());
}

// Turning the switch on sends the eco plan, turning it off sends the restore command, and the plan
// buttons follow what the engine reports. The fake does not change its replies by itself, so the
// state after each switch is defined before the switch is moved.
TEST_F(PowerPage, EcoSwitchSetsEcoModeAndBack) {
    Notebook nb;
    Open(nb);
    CSlideButton* eco = page_->EcoSwitch();
    ASSERT_NE(eco, nullptr);
    const RECT rc = Rect(eco->m_hWnd);
    EXPECT_EQ(rc.left, 72);
    EXPECT_EQ(rc.top, SectionY(13) + 84);
    EXPECT_EQ(eco->m_nCheck, 0);

    // On: eco plan; the engine then reports 4 and no plan stays checked.
    Define(L"CmdPowerPlan::GetPowerPlanStatus", {4});
    Define(L"CmdPowerPlan::GetECOModeStatus", {1});
    Click(eco->m_hWnd, 60, 17);
    EXPECT_EQ(NewPushes(L"CmdPowerPlan::On"), (std::vector<std::wstring>{L"CmdPowerPlan::OnEcoMode"}));
    EXPECT_EQ(Key("ECO_MODE_ENABLE"), 1);
    EXPECT_EQ(Key("POWERPLAN_STATUS"), 4);
    EXPECT_TRUE(CheckedPlans().empty());
    EXPECT_EQ(eco->m_nCheck, 1);

    // Off: back to the plan before.
    Define(L"CmdPowerPlan::GetPowerPlanStatus", {1});
    Define(L"CmdPowerPlan::GetECOModeStatus", {0});
    // Drops the OnEcoMode push, so the list below holds the restore command alone.
    Mark();
    ::SendMessageW(page_->m_hWnd, widgets::kSlideSwitchChanged, P::kEcoSwitch, 0);
    EXPECT_EQ(NewPushes(L"CmdPowerPlan::On"), (std::vector<std::wstring>{L"CmdPowerPlan::OnEcoModeRestore"}));
    EXPECT_EQ(CheckedPlans(), (std::vector<UINT>{P::kHighPerformanceButton}));
    EXPECT_EQ(eco->m_nCheck, 0);

    // Not supported: the switch does nothing.
    page_->GetModel()->SetValue("ECO_MODE_ENABLE", 2);
    // The prefix used after this mark covers reads as well as changes, so an unsupported eco mode
    // may not even ask for the plan.
    Mark();
    ::SendMessageW(page_->m_hWnd, widgets::kSlideSwitchChanged, P::kEcoSwitch, 1);
    EXPECT_TRUE(NewPushes(L"CmdPowerPlan::").empty());
}

// The defaults are applied after a confirmation, and eco mode, if on, is restored before them.
// Both popups are answered from inside their own loop by AnswerPopup, which returns true if one
// came up. As the cancelled try pushes nothing, the list after OK needs no new mark.
TEST_F(PowerPage, DefaultSettingsOnlyAfterOk) {
    Notebook nb;
    nb.eco = 1;
    Open(nb);
    EXPECT_TRUE(pagetest::AnswerPopup(
        [&] { Click(page_->DefaultButton()->m_hWnd, 50, 15); }, kMessageCancelButton));
    EXPECT_TRUE(NewPushes(L"CmdPowerPlan::On").empty());

    EXPECT_TRUE(pagetest::AnswerPopup(
        [&] { Click(page_->DefaultButton()->m_hWnd, 50, 15); }, kMessageOkButton));
    EXPECT_EQ(NewPushes(L"CmdPowerPlan::On"),
              (std::vector<std::wstring>{L"CmdPowerPlan::OnEcoModeRestore", L"CmdPowerPlan::OnDefaultSetting"}));
    // Closed before the next Open replaces the window it belongs to.
    CloseWaitPopup();

    // With eco mode off nothing restores it first; the help button.
    Notebook off;
    Open(off);
    EXPECT_TRUE(pagetest::AnswerPopup(
        [&] { Click(page_->DefaultButton()->m_hWnd, 50, 15); }, kMessageOkButton));
    CloseWaitPopup();
    EXPECT_EQ(NewPushes(L"CmdPowerPlan::On"), (std::vector<std::wstring>{L"CmdPowerPlan::OnDefaultSetting"}));
    EXPECT_EQ(NewPushes(L"CmdPowerPlan::GetPowerPlanStatus").size(), 1u) << "read again after the defaults";
    Mark();
    Click(page_->HelpButton()->m_hWnd, 10, 10);
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{L"CmdProgramExecution::CmdExecuteHelp s:" +
                                                      std::wstring(BuildHelpPath(3).GetString())}));
}

// A command that does not exist must leave a usable page: plan 0 with no button checked, eco mode
// and brightness as not supported, timeouts at 0 and shown as never. The eco value 2 is also why
// section 13 is missing here.
TEST_F(PowerPage, MissingCommandsLeaveTheDefaults) {
    Notebook nb;
    Open(nb, {L"CmdPowerPlan::GetPowerPlanStatus", L"CmdPowerPlan::GetKorvaneOptimalMode",
              L"CmdPowerPlan::GetECOModeStatus", L"CmdPowerAndDisplay::GetMaxPower",
              L"CmdPowerAndDisplay::GetInformation"});
    EXPECT_EQ(Key("POWERPLAN_STATUS"), 0);
    EXPECT_EQ(Key("ECO_MODE_ENABLE"), 2);
    EXPECT_EQ(Key("BRIGHTNESS_MODE_ENABLE"), 2);
    for (const char* key : {"AC_TURNOFF_VALUE", "AC_PUTSLEEP_VALUE", "AC_DIMGET_VALUE", "DC_TURNOFF_VALUE",
                            "DC_PUTSLEEP_VALUE", "DC_DIMGET_VALUE", "ECO_MODE_MAXPOWER"})
        EXPECT_EQ(Key(key), 0) << key;
    EXPECT_EQ(SectionIds(), (std::vector<int>{11, 12}));
    EXPECT_TRUE(CheckedPlans().empty());
    EXPECT_EQ(Row(P::kAcDisplayOffCombo), 15);
    // A missing plan command still shows the choice.
    FakeCmdRemove(L"CmdPowerPlan::OnPowerSave");
    ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, P::kPowerSaverButton, 0);
    EXPECT_EQ(CheckedPlans(), (std::vector<UINT>{P::kPowerSaverButton}));

    // Without the eco data command the readout is zero.
    Notebook noData;
    Open(noData, {L"CmdEcoMode::GetECOModeData"});
    EXPECT_EQ(Text("ECO_MODE_CURRENTPOWER"), "0.000");
    EXPECT_EQ(Key("ECO_MODE_ACONLINE"), 0);
}

// The graph surface at the section's place: grid rows by the scale and the
// curve of the newest readings, 4 pixels apart, ending at the right edge.
TEST_F(PowerPage, PowerGraphGridAndCurve) {
    const COLORREF fill = RGB(238, 238, 238);
    const COLORREF grid = RGB(209, 209, 209);
    // Thresholds instead of one colour, so blended edge pixels of the curve still count; the grey
    // fill and grid fail them because their red is above 120.
    const auto green = [](COLORREF c) { return GetGValue(c) > 150 && GetRValue(c) < 120 && GetBValue(c) < 90; };
    // The listed rows divide the height of 127 evenly, rounded up: four rows on a scale of 40 give
    // 127 * 3 / 4 = 95.25, so 96; nine rows on 90 give 127 * 8 / 9 = 112.9, so 113. A scale of 55
    // has no inner rows. The entry 127 lies below the checked range of 1 to 125.
    const struct {
        int scale;
        std::vector<int> rows;
    } scales[] = {{40, {127, 96, 64, 32}}, {200, {127, 96, 64, 32}},
                  {90, {127, 113, 99, 85, 71, 57, 43, 29, 15}}, {55, {}}};
    for (const auto& s : scales) {
        SCOPED_TRACE(s.scale);
        Notebook nb;
        nb.maxPower = s.scale;
        Open(nb);
        CDC* surface = page_->GraphSurface();
        ASSERT_NE(surface, nullptr);
        // Column 13 lies between the vertical lines at 0 and 27, so a grid colour here can come
        // from a horizontal row alone.
        for (int y = 1; y < 126; ++y) {
            const bool row = std::find(s.rows.begin(), s.rows.end(), y) != s.rows.end();
            EXPECT_EQ(SurfacePixel(surface, 13, y), row ? grid : fill) << "row " << y;
        }
        // Row 50 is not a grid row on any of the four scales, which leaves the vertical lines
        // every 27 pixels, from 0 to 243.
        for (int x = 0; x < 244; ++x) {
            const bool column = x % 27 == 0;
            EXPECT_EQ(SurfacePixel(surface, x, 50), column ? grid : fill) << "column " << x;
        }
        EXPECT_EQ(SurfacePixel(surface, 100, 0), grid);
        EXPECT_EQ(SurfacePixel(surface, 100, 126), grid);
    }

    // 20 W on a scale of 40: a flat line at y 64 once two readings are in.
    Notebook nb;
    // Half of the scale puts the curve at half of the height, 127 / 2 = 63.5, seen at y 64. This
    // is also a grid row, so the checks look for green and not merely for a change.
    nb.ecoData = {20, 0, 1, 0, 1};
    Open(nb);
    CDC* surface = page_->GraphSurface();
    Tick(*controller_);
    int greens = 0;
    for (int y = 0; y < 127; ++y)
        for (int x = 200; x < 244; ++x) greens += green(SurfacePixel(surface, x, y)) ? 1 : 0;
    EXPECT_EQ(greens, 0) << "one reading: the grid alone";
    Tick(*controller_);
    EXPECT_TRUE(green(SurfacePixel(surface, 242, 64)));
    EXPECT_FALSE(green(SurfacePixel(surface, 238, 64))) << "the segment is 4 pixels long";
    EXPECT_FALSE(green(SurfacePixel(surface, 242, 60)));
    // Ten readings now make nine segments of 4 pixels, 36 in all. The curve covers the checked
    // range from 216 to 243 and stays far from x 100.
    Tick(*controller_, 8);
    for (int x = 216; x < 244; x += 3) EXPECT_TRUE(green(SurfacePixel(surface, x, 64))) << x;
    EXPECT_FALSE(green(SurfacePixel(surface, 100, 64)));

    // On the screen: the surface copied to (40, y + 130) of the section.
    const int top = SectionY(13);
    page_->ScrollTo(CViewContents_BaseDlg::kVerticalBar, top - 40);
    // Read back instead of assuming top - 40, because scrolling can stop earlier at the end of the
    // contents.
    const int scrolled = page_->m_nVPos;
    const testsupport::ClientPixels p = viewtest::Capture(*page_, L"hub7_power_graph_20w");
    ASSERT_GT(p.width, 0);
    EXPECT_TRUE(green(p.At(40 + 230, top + 130 + 64 - scrolled)));
    // Surface column 13 is left of the curve, so the bare fill and the grid row at 64 must show
    // there.
    EXPECT_NEAR_COLOUR(p, 40 + 13, top + 130 + 50 - scrolled, fill);
    EXPECT_NEAR_COLOUR(p, 40 + 13, top + 130 + 64 - scrolled, grid);
    // Readouts in 0xFF82E100 right-aligned in their boxes, labels in grey.
    const auto readout = [](COLORREF c) { return viewtest::Near(c, RGB(0x82, 0xE1, 0x00), 40); };
    // Counts pixels near the colour instead of matching shapes, since the exact edges depend on
    // how the text is smoothed.
    EXPECT_GT(p.Count(RECT{320, top + 148 - scrolled, 453, top + 178 - scrolled}, readout), 20);
    EXPECT_GT(p.Count(RECT{320, top + 193 - scrolled, 453, top + 223 - scrolled}, readout), 20);
    // "ON" in green left of the switch's right end, "OFF" in grey.
    EXPECT_GT(p.Count(RECT{155, top + 90 - scrolled, 190, top + 124 - scrolled}, readout), 5);
    EXPECT_EQ(p.Count(RECT{35, top + 90 - scrolled, 70, top + 124 - scrolled}, readout), 0);
}

// Samples are parsed from the model's text, and the oldest goes when the hundred is exceeded.
// Three readings and the 98 from 3 to 100 make 101, so the 7.5 is dropped: the unreadable one,
// kept as 0, is now first, followed by 45.
TEST_F(PowerPage, HistoryKeepsTheNewestHundredReadings) {
    Notebook nb;
    Open(nb);
    const auto reading = [&](const char* text) {
        page_->GetModel()->SetString("ECO_MODE_CURRENTPOWER", text);
        page_->AddPowerSample();
    };
    reading("  7.5 W");
    reading("n/a");
    reading("45");  // above a scale of 40: drawn above the top edge
    for (int i = 3; i < 101; ++i) reading(std::to_string(i).c_str());
    const std::deque<double>& samples = page_->PowerSamples();
    ASSERT_EQ(samples.size(), 100u);
    EXPECT_DOUBLE_EQ(samples.front(), 0.0) << "the first reading dropped, the unreadable one is 0";
    EXPECT_DOUBLE_EQ(samples[1], 45.0);
    EXPECT_DOUBLE_EQ(samples.back(), 100.0);
}

// A reading repaints the eco section below its heading, where the window
// shows it after scrolling.
TEST_F(PowerPage, AReadingRepaintsTheEcoAreaWhereItIsShown) {
    Notebook nb;
    Open(nb);
    const RECT eco = page_->EcoSectionRect();
    EXPECT_EQ(eco.left, 10);
    EXPECT_EQ(eco.top, SectionY(13));
    EXPECT_EQ(eco.bottom, SectionY(13) + 340);
    for (int scroll : {0, 200}) {
        SCOPED_TRACE(scroll);
        page_->ScrollTo(CViewContents_BaseDlg::kVerticalBar, scroll);
        // Clears what scrolling left to repaint, so the update rectangle read below comes from the
        // new sample alone.
        page_->UpdateWindow();
        page_->AddPowerSample();
        RECT update = {};
        ASSERT_TRUE(::GetUpdateRect(page_->m_hWnd, &update, FALSE));
        // Content positions become window positions by subtracting the scroll: with the section at
        // 346, the area starts at 461 unscrolled. The 115 pixels above it, with the heading, are
        // not repainted.
        EXPECT_EQ(update.top, eco.top + 115 - page_->m_nVPos);
        EXPECT_EQ(update.left, eco.left);
        page_->UpdateWindow();
    }
}

TEST_F(PowerPage, BatteryPictureAndCharge) {
    const struct {
        int charge, mains;
        unsigned picture;
        const wchar_t* name;
    } cases[] = {
        {15, 1, 7270, L"hub7_power_battery_15_mains"},
        {100, 0, 7276, L"hub7_power_battery_100"},
        {101, 0, 7275, L"hub7_power_battery_101"},
        {255, 0, 7275, L"hub7_power_battery_unknown"},
        {45, 0, 7278, L"hub7_power_battery_45"},
    };
    // Just the low byte of the charge counts, so 0x1FF is 255, the unknown charge, and gets
    // picture index 0.
    EXPECT_EQ(P::GetBatteryImageIndex(0x1FF, 0), 0) << "low 8 bits: 255";
    EXPECT_EQ(P::GetBatteryImageIndex(16, 0), 4);
    EXPECT_EQ(P::GetBatteryImageIndex(89, 1), 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charge);
        Notebook nb;
        nb.info[2] = c.mains;
        nb.info[3] = c.charge;
        Open(nb);
        RECT client = {};
        page_->GetClientRect(&client);
        // The page is laid out at least 486 pixels wide, so in a narrower window the picture keeps
        // its place in the contents and does not follow the window's edge.
        const int w = std::max<int>(client.right, 486);
        const testsupport::ClientPixels p = viewtest::Capture(*page_, c.name);
        ASSERT_GT(p.width, 0);
        // A probe gives a point inside a numbered picture and the colour expected there. Adding it
        // to the picture's corner checks both which picture was drawn and where.
        const ArtProbe probe = pagetest::Probe(c.picture);
        EXPECT_NEAR_COLOUR(p, w - 110 + probe.x, 39 + 50 + probe.y, static_cast<COLORREF>(probe.colour));
        // The white charge text in (W - 124, y + 53, 121, 30); none at 255.
        // Counted inside the picture, which is nowhere white.
        const int white = p.Count(RECT{w - 107, 39 + 53, w - 34, 39 + 83},
                                  [](COLORREF x) { return viewtest::Near(x, RGB(255, 255, 255), 20); });
        if (c.charge == 255)
            EXPECT_EQ(white, 0);
        else
            EXPECT_GT(white, 15);
    }
}

// The buttons sit 162 and 40 pixels left of the right edge, but no closer than a width of 486
// allows. At 600 this gives 438 and 560. At 400 the width counts as 486, giving 324 and 446, and
// scrolling by 30 makes them 294 and 416.
TEST_F(PowerPage, HeaderButtonsFollowTheWindowWidth) {
    Notebook nb;
    Open(nb);
    page_->MoveWindow(0, 0, 600, 400, TRUE);
    EXPECT_EQ(Rect(page_->DefaultButton()->m_hWnd).left, 438);
    EXPECT_EQ(Rect(page_->HelpButton()->m_hWnd).left, 560);
    page_->MoveWindow(0, 0, 400, 400, TRUE);
    page_->ScrollTo(CViewContents_BaseDlg::kHorizontalBar, 30);
    page_->UpdateLayout();
    EXPECT_EQ(Rect(page_->DefaultButton()->m_hWnd).left, 294);
    EXPECT_EQ(Rect(page_->HelpButton()->m_hWnd).left, 416);
    EXPECT_EQ(Rect(page_->HelpButton()->m_hWnd).top, 7);
}

TEST_F(PowerPage, PageAsDrawn) {
    Notebook nb;
    nb.plan = 2;
    Open(nb);
    const testsupport::ClientPixels p = viewtest::Capture(*page_, L"hub7_power_page");
    ASSERT_GT(p.width, 0);
    // Plan buttons 55 apart from (35, y + 101): the chosen one selected.
    const ArtProbe first = pagetest::Probe(7249);
    // Plan 2 is the middle button, so its selected picture is expected while the first and last
    // have their normal ones.
    const ArtProbe middleSelected = pagetest::Probe(7256);
    const ArtProbe last = pagetest::Probe(7257);
    EXPECT_NEAR_COLOUR(p, 35 + first.x, 39 + 101 + first.y, static_cast<COLORREF>(first.colour));
    EXPECT_NEAR_COLOUR(p, 35 + middleSelected.x, 39 + 156 + middleSelected.y,
                       static_cast<COLORREF>(middleSelected.colour));
    EXPECT_NEAR_COLOUR(p, 35 + last.x, 39 + 211 + last.y, static_cast<COLORREF>(last.colour));
    // The timeout labels in grey bold left of the lists (scrolled in).
    const int top = SectionY(12);
    page_->ScrollTo(CViewContents_BaseDlg::kVerticalBar, top - 20);
    const int scrolled = page_->m_nVPos;
    const testsupport::ClientPixels q = viewtest::Capture(*page_, L"hub7_power_timeouts");
    const auto ink = [](COLORREF c) { return viewtest::Near(c, RGB(116, 116, 116), 30); };
    for (int labelTop : {115, 159, 203})
        EXPECT_GT(q.Count(RECT{35, top + labelTop - scrolled, 159, top + labelTop + 50 - scrolled}, ink), 15)
            << labelTop;
    EXPECT_GT(q.Count(RECT{200, top + 90 - scrolled, 305, top + 120 - scrolled}, ink), 10) << "battery column";
    EXPECT_GT(q.Count(RECT{354, top + 90 - scrolled, 459, top + 120 - scrolled}, ink), 10) << "mains column";
    // The list frame at the list's place.
    const ArtProbe frame = pagetest::Probe(7261);
    // Takes just the colour from the probe and looks at a fixed point, 60 right and 3 down from
    // the corner of the battery list's frame.
    EXPECT_NEAR_COLOUR(q, 160 + 60, top + 128 + 3 - scrolled, static_cast<COLORREF>(frame.colour));
}

// A desktop shows eco mode as texts and a bar instead of the graph. The bar picture and the text
// colour follow the engine's state, while the switch stays at 0 in both runs, so the drawn parts
// are what tells on from off.
TEST_F(PowerPage, DesktopEcoTextsFollowTheEcoState) {
    for (int eco : {0, 1}) {
        SCOPED_TRACE(eco);
        Notebook nb;
        nb.pcType = 3;
        nb.eco = eco;
        Open(nb);
        CSlideButton* sw = page_->EcoSwitch();
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(Rect(sw->m_hWnd).top, SectionY(13) + 100);
        EXPECT_EQ(sw->m_nCheck, 0) << "the desktop switch is not set from the state";
        const testsupport::ClientPixels p =
            viewtest::Capture(*page_, eco ? L"hub7_power_desktop_eco_on" : L"hub7_power_desktop_eco_off");
        const int y = SectionY(13);
        const ArtProbe bar = pagetest::Probe(eco ? 7269 : 7268);
        EXPECT_NEAR_COLOUR(p, 148 + bar.x, y + 180 + bar.y, static_cast<COLORREF>(bar.colour));
        const COLORREF textInk = eco ? RGB(120, 220, 110) : RGB(255, 92, 50);
        EXPECT_GT(p.Count(RECT{145, y + 144, 385, y + 170}, [&](COLORREF c) { return viewtest::Near(c, textInk, 30); }),
                  10);
        // The graph's fill colour must not occur even once where the battery machine has its
        // graph; the match is exact, so similar greys do not count.
        EXPECT_EQ(p.Count(RECT{40, y + 130, 284, y + 257},
                          [](COLORREF c) { return c == RGB(238, 238, 238); }),
                  0)
            << "no graph";
    }
}

}  // namespace
