// The power plan and eco mode pages in this process, the public API bound
// to the fake command module: the timeout rules apart from any window, then
// plan clicks, combo choices and the refresh timer by real messages, the
// eco sampling and readout, and the pictures where the layout puts them.
#include "hub_utils.h"
#include "pages/ContentsChild_PM_Eco.h"
#include "pages/ContentsChild_PM_PM.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/fakecmd.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using namespace power_timeouts;

namespace {

using Lines = std::vector<std::wstring>;

// Empties this thread's message queue without waiting. A timer that is due is dispatched here too,
// so a page's own refresh tick can run inside a Pump and add its pushes to the log.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Starts GDI+ and keeps its token. There is no shutdown call, so the static instance in
// SetUpTestSuite leaves GDI+ running until the process ends.
struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

// The length of the push log at this moment. Take it just before an action and hand it to
// PushesSince, which then leaves out whatever the set-up sent.
size_t Mark() { return FakeCmdPushes().size(); }
// "name" or "name v:1" per push since the mark.
Lines PushesSince(size_t from) {
    Lines lines;
    const std::vector<FakePush> all = FakeCmdPushes();
    // With nothing pushed since the mark the loop does not run and the result is empty, which
    // several tests compare against directly.
    for (size_t i = from; i < all.size(); ++i) {
        std::wstring line = all[i].command;
        // Parameters are joined with one space, so a setter called with 2700 seconds reads
        // "CmdPowerAndDisplay::OnACDimGet v:2700". The expected lines in the tests depend on this
        // exact form.
        for (const std::wstring& p : all[i].params) line += L" " + p;
        lines.push_back(line);
    }
    return lines;
}

// Turns 0xRRGGBB into a COLORREF, which keeps red in its lowest byte: 0xF4F7FA becomes 0x00FAF7F4.
// The failure texts print the raw COLORREF in hex, so their bytes read blue, green, red.
COLORREF Hex(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
// Compares channel by channel, so one channel out of range is enough to fail. The default of 6 is
// tight on purpose-like pairs: 0xE8F3E0 and 0xEEF7E8 differ by 6, 4 and 8, and blue alone tells
// them apart. A tolerance of 8 would merge them.
bool Near(COLORREF a, COLORREF b, int tolerance = 6) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

}  // namespace

// ---------------------------------------------------------------- rules

TEST(PowerTimeouts, RowsAndSecondsMapBothWays) {
    // Rows 0 to 14 carry a time; row 15 and anything above gives 0 seconds, which means never. The
    // last entry is what -1 becomes as an unsigned index, so it must read as never as well.
    const struct {
        unsigned index;
        int seconds;
    } rows[] = {{0, 60},     {2, 180},     {3, 300},   {8, 1800}, {9, 2700},
                {10, 3600},  {14, 18000},  {15, 0},    {16, 0},   {0xFFFFFFFFu, 0}};
    for (const auto& r : rows) EXPECT_EQ(IndexToSeconds(r.index), r.seconds) << r.index;

    // The scheme's value to the row shown; 35 to 39 minutes show 45 minutes
    // and 40 to 44 one hour, as the rows' arithmetic gives.
    const struct {
        int seconds;
        int index;
    } shown[] = {{0, 15},       {20, 15},      {59, 15},      {60, 0},       {90, 0},      {180, 2},
                 {240, 2},      {300, 3},      {34 * 60, 8},  {35 * 60, 9},  {39 * 60, 9}, {40 * 60, 10},
                 {44 * 60, 10}, {45 * 60, 9},  {50 * 60, 9},  {90 * 60, 10}, {5 * 3600, 14},
                 {5 * 3600 + 60, 15}, {6 * 3600, 15}};
    // Less than 60 seconds and more than five hours both land on row 15, so 20 seconds and 6 hours
    // show as never. Elsewhere a value between two rows usually shows the lower one: 90 seconds
    // gives row 0, 240 seconds row 2 and 90 minutes row 10.
    for (const auto& s : shown) EXPECT_EQ(SecondsToIndex(s.seconds), s.index) << s.seconds;
    // A time the user picked must come back as the same row after a refresh. Row 15 is left out of
    // the loop because the two tables above already check it: 15 gives 0, and 0 gives 15.
    for (unsigned i = 0; i < 15; ++i) EXPECT_EQ(SecondsToIndex(IndexToSeconds(i)), static_cast<int>(i)) << i;
}

// Runs PushesForChoice on plain state, with no window. The timeouts keep the order dim, off,
// sleep: a longer choice raises shorter timeouts after it, and a shorter choice lowers longer ones
// before it. In the first case row 5 is 900 seconds, above off at 300 and sleep at 600, so both
// are pushed to 900.
TEST(PowerTimeouts, NeighboursMoveAlongOnlyWhereTheFormSays) {
    using V = PowerPlanVariant;
    const struct {
        const char* what;
        V variant;
        TimeoutState state;
        UINT combo;
        unsigned index;
        // The expected pushes in sending order, the chosen combo first and its neighbours after
        // it. Order counts, since the lists are compared entry by entry.
        std::vector<TimeoutPush> pushes;
    } cases[] = {
        {"dim 15 min over off 5, sleep 10", V::kNotebook,
         [] { TimeoutState s; s.pcType = 1; s.acOff = 300; s.acSleep = 600; return s; }(), kAcDim, 5,
         {{kAcDim, 900}, {kAcOff, 900}, {kAcSleep, 900}}},
        {"sleep 5 min under dim 10, off 15", V::kNotebook,
         [] { TimeoutState s; s.pcType = 1; s.acDim = 600; s.acOff = 900; s.acSleep = 1800; return s; }(), kAcSleep,
         3, {{kAcSleep, 300}, {kAcDim, 300}, {kAcOff, 300}}},
        {"never changes no neighbour", V::kNotebook,
         [] { TimeoutState s; s.pcType = 1; s.acDim = 600; s.acOff = 900; s.acSleep = 1800; return s; }(), kAcOff,
         15, {{kAcOff, 0}}},
        {"a neighbour at never stays", V::kNotebook,
         [] { TimeoutState s; s.pcType = 1; s.acOff = 300; return s; }(), kAcDim, 4, {{kAcDim, 600}, {kAcOff, 600}}},
        {"battery rules need a notebook type", V::kNotebook,
         [] { TimeoutState s; s.pcType = 3; s.dcOff = 60; s.dcSleep = 60; return s; }(), kDcDim, 4, {{kDcDim, 600}}},
        {"mains off raises sleep whatever the type", V::kNotebook,
         [] { TimeoutState s; s.pcType = 0; s.acDim = 1800; s.acSleep = 60; return s; }(), kAcOff, 4,
         {{kAcOff, 600}, {kAcSleep, 600}}},
        {"desktop without dim leaves it", V::kDesktop,
         [] { TimeoutState s; s.pcType = 3; s.brightnessMode = 0; s.acDim = 900; s.acSleep = 120; return s; }(),
         kAcOff, 3, {{kAcOff, 300}, {kAcSleep, 300}}},
        {"desktop with dim lowers it", V::kDesktop,
         [] { TimeoutState s; s.pcType = 3; s.brightnessMode = 1; s.acDim = 900; s.acOff = 1800; return s; }(),
         kAcSleep, 3, {{kAcSleep, 300}, {kAcDim, 300}, {kAcOff, 300}}},
        {"optimised-only dim raises the unseen sleep", V::kOptimisedOnly,
         [] { TimeoutState s; s.pcType = 1; s.acOff = 60; s.acSleep = 600; return s; }(), kAcDim, 5,
         {{kAcDim, 900}, {kAcSleep, 900}}},
        {"optimised-only second row lowers dim", V::kOptimisedOnly,
         [] { TimeoutState s; s.pcType = 1; s.dcDim = 900; s.dcSleep = 60; return s; }(), kDcOff, 3,
         {{kDcOff, 300}, {kDcDim, 300}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pushes = PushesForChoice(c.variant, c.state, c.combo, c.index);
        // Stops the test on a length mismatch, so the loop below cannot index past the end of the
        // expected list.
        ASSERT_EQ(pushes.size(), c.pushes.size());
        for (size_t i = 0; i < pushes.size(); ++i) {
            EXPECT_EQ(pushes[i].combo, c.pushes[i].combo) << i;
            EXPECT_EQ(pushes[i].seconds, c.pushes[i].seconds) << i;
        }
    }
}

// ---------------------------------------------------------------- pages

class Hub8PowerPages : public ::testing::Test {
protected:
    // Runs once for the suite. The function statics are initialised in the order written: GDI+,
    // the simulated machine, then the API binding. The machine is held by a plain pointer that is
    // not deleted, so its destructor does not run and it stays for the whole process.
    static void SetUpTestSuite() {
        static GdiplusSession gdiplus;
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-power");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    void SetUp() override {
        host_ = std::make_unique<CWnd>();
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8PowerHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 560, 760}, nullptr, 0));
    }
    // The page goes before its host, because destroying a parent window destroys its children too.
    // The check covers tests that opened no page or already closed theirs, and the last Pump
    // clears messages left over for the next test.
    void TearDown() override {
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        host_->DestroyWindow();
        Pump();
    }
    // Creates, sizes and shows a page, but leaves OnActivate to the caller so a test can look at
    // the page before its first activation. page_ owns the object; the returned pointer is good
    // until page_ is reset or the next Open replaces it.
    template <typename Page>
    Page* Open() {
        auto page = std::make_unique<Page>(host_.get(), &model_);
        Page* raw = page.get();
        page_ = std::move(page);
        // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(page_->CreateWindowIn(host_.get()));
        page_->MoveWindow(0, 0, 540, 740);
        page_->ShowWindow(SW_SHOW);
        Pump();
        return raw;
    }
    // Null when the page has no control with this id, which is how the form test tells an absent
    // control from a hidden one.
    HWND Child(UINT id) { return ::GetDlgItem(page_->GetSafeHwnd(), static_cast<int>(id)); }
    RECT Place(UINT id) { return ChildRect(page_->GetSafeHwnd(), Child(id)); }

    // Declared before the host and the page, so it is destroyed after them; the page is given a
    // pointer to it.
    Model model_;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<CViewContentsChild_BaseDlg> page_;
};

namespace {

// A notebook on Balanced with its optimised plan, mains off 10 min, sleep
// 30, dim 5; battery off 5, sleep 15, dim 2.
void DefineNotebook(int status = 5) {
    // These definitions replace earlier ones for the same commands. A test that wants another
    // value must define it after this call, or it is put back.
    FakeCmdDefine(L"CmdPowerPlan::GetPowerPlanStatus", {FakeResult::Value(status)});
    FakeCmdDefine(L"CmdPowerPlan::GetKorvaneOptimalMode", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdPowerPlan::GetPowSaverStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdPowerPlan::GetHighPerformStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdPCInfo::GetPCType", {FakeResult::Value(1)});
    std::vector<FakeResult> info;
    // The last six are seconds: mains off 600, sleep 1800, dim 300, then battery off 300, sleep
    // 900, dim 120. The combos show them as rows 4, 8, 3 and 3, 5, 1. The first value is the
    // brightness mode, which the form test varies.
    for (int v : {1, 50, 1, 80, 600, 1800, 300, 300, 900, 120}) info.push_back(FakeResult::Value(v));
    FakeCmdDefine(L"CmdPowerAndDisplay::GetInformation", info);
    for (const wchar_t* c : {L"CmdPowerPlan::OnHighPerfomance", L"CmdPowerPlan::OnPowerSave",
                             L"CmdPowerPlan::OnKorvaneOptimalMode", L"CmdPowerPlan::OnBalanced",
                             L"CmdPowerPlan::OnDefaultSetting"})
        FakeCmdDefine(c);
    for (UINT combo : {kDcDim, kAcDim, kDcOff, kAcOff, kDcSleep, kAcSleep}) FakeCmdDefine(SetterOf(combo));
}

}  // namespace

// Follows the plan status through the page. Statuses 1, 2, 3 and 5 belong to buttons 220, 221, 222
// and 224, while 0 and 4 have no button.
TEST_F(Hub8PowerPages, NotebookPlanClicksSelectOnePlanAndReadTheSchemeBack) {
    DefineNotebook();
    auto* page = Open<CViewContentsChild_PM_PM>();
    page->OnActivate(true);
    Pump();
    EXPECT_EQ(model_.GetValue("POWERPLAN_STATUS"), 5);
    EXPECT_EQ(model_.GetValue("PCTYPE"), 1);
    // The optimised plan takes the first slot; Balanced is hidden.
    EXPECT_TRUE(::IsWindowVisible(Child(222)));
    EXPECT_FALSE(::IsWindowVisible(Child(224)));
    const struct {
        UINT combo;
        int index;
    } shown[] = {{kAcOff, 4}, {kAcSleep, 8}, {kAcDim, 3}, {kDcOff, 3}, {kDcSleep, 5}, {kDcDim, 1}};
    for (const auto& s : shown) EXPECT_EQ(page->Combo(s.combo)->m_nSelectedRow, s.index) << s.combo;

    // The optimised plan is clicked twice: a second click on the checked radio must send its
    // command again and leave it checked, not toggle it off.
    const struct {
        UINT button;
        const wchar_t* command;
        int status;
        const wchar_t* nameKey;
    } clicks[] = {{220, L"CmdPowerPlan::OnHighPerfomance", 1, L"S_PWR_PLAN_MAX"},
                  {221, L"CmdPowerPlan::OnPowerSave", 2, L"S_PWR_PLAN_SAVER"},
                  {222, L"CmdPowerPlan::OnKorvaneOptimalMode", 3, L"S_PWR_PLAN_KORVANE"},
                  {222, L"CmdPowerPlan::OnKorvaneOptimalMode", 3, L"S_PWR_PLAN_KORVANE"}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.button);
        // The scheme the switch leaves: a refresh tick between the click and
        // the checks reads it, as it would on the notebook.
        FakeCmdDefine(L"CmdPowerPlan::GetPowerPlanStatus", {FakeResult::Value(c.status)});
        const size_t mark = Mark();
        ASSERT_TRUE(ClickAt(Child(c.button), 8, 8));
        Pump();
        const Lines pushes = PushesSince(mark);
        ASSERT_FALSE(pushes.empty());
        // Just the first push is pinned to the switch command. The rest are searched, because a
        // refresh tick inside Pump may add reads of its own.
        EXPECT_EQ(pushes.front(), c.command);
        EXPECT_NE(std::find(pushes.begin(), pushes.end(), L"CmdPowerAndDisplay::GetInformation"), pushes.end())
            << "the new plan's timeouts are read";
        EXPECT_EQ(model_.GetValue("POWERPLAN_STATUS"), c.status);
        for (UINT other : {220u, 221u, 222u, 224u})
            EXPECT_EQ(page->PlanButton(other)->m_bChecked != FALSE, other == c.button) << other;
        EXPECT_EQ(page->CurrentPlanName(), LoadLanguageString(c.nameKey));
    }

    // The refresh: the scheme changed outside the window shows at the next
    // tick; eco and a plan of the user's own check nothing.
    const struct {
        int status;
        UINT checked;
        const wchar_t* nameKey;
    } outside[] = {{2, 221, L"S_PWR_PLAN_SAVER"}, {4, 0, L"S_PWR_ECO"}, {0, 0, L"S_PWR_PLAN_USER_DEFINE"},
                   {5, 224, L"S_PWR_PLAN_BALANCED"}};
    // Nothing is clicked here; the command's answer alone changes. SendMessage returns after the
    // page has handled the tick, so the checks need no Pump. Status 5 checks button 224 although
    // the optimised plan holds its slot on this form.
    for (const auto& o : outside) {
        SCOPED_TRACE(o.status);
        FakeCmdDefine(L"CmdPowerPlan::GetPowerPlanStatus", {FakeResult::Value(o.status)});
        ::SendMessageW(page->GetSafeHwnd(), WM_TIMER, CViewContentsChild_PM_PlanBase::kRefreshTimer, 0);
        EXPECT_EQ(model_.GetValue("POWERPLAN_STATUS"), o.status);
        for (UINT other : {220u, 221u, 222u, 224u})
            EXPECT_EQ(page->PlanButton(other)->m_bChecked != FALSE, other == o.checked) << other;
        EXPECT_EQ(page->CurrentPlanName(), LoadLanguageString(o.nameKey));
    }

    // Default: the system's plans back, everything read again.
    FakeCmdDefine(L"CmdPowerPlan::GetPowerPlanStatus", {FakeResult::Value(3)});
    // The fake answers 3 after the reset, so the check on button 222 shows that the page reads the
    // plan back and does not simply assume Balanced.
    const size_t mark = Mark();
    ASSERT_TRUE(ClickAt(Child(261), 20, 13));
    Pump();
    const Lines pushes = PushesSince(mark);
    ASSERT_FALSE(pushes.empty());
    EXPECT_EQ(pushes.front(), L"CmdPowerPlan::OnDefaultSetting");
    EXPECT_EQ(model_.GetValue("POWERPLAN_STATUS"), 3);
    EXPECT_TRUE(page->PlanButton(222)->m_bChecked);
}

// Takes a choice through the whole route: window message or mouse, the timeout rules, the setter
// commands, then the values read back into the combos.
TEST_F(Hub8PowerPages, ComboChoicesWriteTheSchemeAndItsNeighbours) {
    DefineNotebook();
    auto* page = Open<CViewContentsChild_PM_PM>();
    page->OnActivate(true);
    Pump();
    // The scroll bars' own message is not a combo choice.
    size_t mark = Mark();
    ::SendMessageW(page->GetSafeHwnd(), kit8::kScrollBarMoved, 3, 1);
    // No Pump comes between the mark and this check, so no timer tick can slip in and the log must
    // be exactly empty.
    EXPECT_TRUE(PushesSince(mark).empty());

    // Mains dim 45 minutes, picked from the drop list with the mouse: over
    // the display-off (10 min) and sleep (30 min) timeouts, both raised.
    kit8::CEvoComboBox* dim = page->Combo(kAcDim);
    ASSERT_TRUE(ClickAt(*dim, 60, 12));
    Pump();
    ASSERT_TRUE(dim->DropListOpen());
    const int rowHeight = dim->m_pDropList->m_nRowHeight;
    mark = Mark();
    // The middle of row 9, which is 45 minutes. With rows 20 pixels high this is y 190, inside the
    // row's 180 to 199. It relies on the list being open at its top.
    ASSERT_TRUE(ClickAt(*dim->m_pDropList, 50, 9 * rowHeight + rowHeight / 2));
    Pump();
    Lines pushes = PushesSince(mark);
    const Lines expected = {L"CmdPowerAndDisplay::OnACDimGet v:2700", L"CmdPowerAndDisplay::OnACTurnOff v:2700",
                            L"CmdPowerAndDisplay::OnACPutSleep v:2700"};
    // Guards the begin() + 3 below, which needs at least three pushes. More may follow, as the
    // page reads the timeouts back after the setters.
    ASSERT_GE(pushes.size(), expected.size());
    EXPECT_EQ(Lines(pushes.begin(), pushes.begin() + 3), expected);
    EXPECT_NE(std::find(pushes.begin() + 3, pushes.end(), L"CmdPowerAndDisplay::GetInformation"), pushes.end());

    // What the scheme then holds is what the combos show: 40 minutes as one
    // hour.
    std::vector<FakeResult> info;
    // Mains off is 2400 seconds and both sleep and dim are 2700. By the rows' arithmetic 2400
    // shows as row 10 and 2700 as row 9, so off looks later than sleep although the scheme holds
    // it earlier.
    for (int v : {1, 50, 1, 80, 2400, 2700, 2700, 300, 900, 120}) info.push_back(FakeResult::Value(v));
    FakeCmdDefine(L"CmdPowerAndDisplay::GetInformation", info);
    ::SendMessageW(page->GetSafeHwnd(), WM_TIMER, CViewContentsChild_PM_PlanBase::kRefreshTimer, 0);
    EXPECT_EQ(page->Combo(kAcOff)->m_nSelectedRow, 10);
    EXPECT_EQ(page->Combo(kAcSleep)->m_nSelectedRow, 9);

    // Never: only its own setter.
    mark = Mark();
    ::SendMessageW(page->GetSafeHwnd(), kit8::kComboChanged, kDcSleep, kNeverIndex);
    pushes = PushesSince(mark);
    ASSERT_FALSE(pushes.empty());
    EXPECT_EQ(pushes.front(), L"CmdPowerAndDisplay::OnDCPutSleep v:0");
    // In this test the setters carry a " v:" value and the page's reads carry none. A count of one
    // therefore means that no neighbour was written.
    EXPECT_EQ(std::count_if(pushes.begin(), pushes.end(),
                            [](const std::wstring& p) { return p.find(L" v:") != std::wstring::npos; }),
              1);
}

// A command that is not there must not stop the page: its values read as defaults, and a click is
// still recorded until the next refresh replaces it with what the scheme reports.
TEST_F(Hub8PowerPages, MissingCommandsReadAsZeroAndTheNextRefreshCorrectsAClick) {
    DefineNotebook();
    FakeCmdRemove(L"CmdPowerAndDisplay::GetInformation");
    FakeCmdRemove(L"CmdPowerPlan::OnPowerSave");
    auto* page = Open<CViewContentsChild_PM_PM>();
    page->OnActivate(true);
    Pump();
    EXPECT_EQ(model_.GetValue("BRIGHTNESS_MODE_ENABLE"), 2);
    // Without timeout data the seconds are 0, which maps to the never row, so the combos show that
    // row instead of an empty selection.
    for (UINT combo : CombosOf(PowerPlanVariant::kNotebook, 1))
        EXPECT_EQ(page->Combo(combo)->m_nSelectedRow, kNeverIndex) << combo;
    // The refresh ticks are the test's own: one of the page's timer between
    // the click and the check would correct the click before it is seen.
    ::KillTimer(page->GetSafeHwnd(), CViewContentsChild_PM_PlanBase::kRefreshTimer);
    ASSERT_TRUE(ClickAt(Child(221), 8, 8));
    Pump();
    EXPECT_EQ(model_.GetValue("POWERPLAN_STATUS"), 2) << "the choice is recorded without its command";
    ::SendMessageW(page->GetSafeHwnd(), WM_TIMER, CViewContentsChild_PM_PlanBase::kRefreshTimer, 0);
    // DefineNotebook's status of 5 still stands, since the power saver command was missing and
    // nothing changed the answer. The tick puts 5 over the recorded 2 and the check moves to
    // Balanced.
    EXPECT_EQ(model_.GetValue("POWERPLAN_STATUS"), 5);
    EXPECT_TRUE(page->PlanButton(224)->m_bChecked);
}

// Controls that do not belong to a form must not be created at all, so absence is tested by a null
// handle and not by visibility. The power saver value also stands for high performance: at 0 both
// radios, 220 and 221, are missing, along with combos 234 and 235.
TEST_F(Hub8PowerPages, FormsHaveTheirCombosAndButtons) {
    const struct {
        int powerSaver, pcType, brightness;
        std::vector<UINT> combos, absent;
    } forms[] = {
        {1, 1, 1, {230, 231, 232, 233, 234, 235}, {}},
        {1, 3, 1, {231, 233, 235}, {230, 232, 234}},
        {1, 2, 0, {233, 235}, {230, 231, 232, 234}},
        {0, 1, 1, {230, 231, 232, 233}, {234, 235, 220, 221}},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(testing::Message() << f.powerSaver << " " << f.pcType << " " << f.brightness);
        DefineNotebook();
        // The overrides follow DefineNotebook, which would otherwise set these commands back to a
        // notebook with both plans.
        FakeCmdDefine(L"CmdPowerPlan::GetPowSaverStatus", {FakeResult::Value(f.powerSaver)});
        FakeCmdDefine(L"CmdPowerPlan::GetHighPerformStatus", {FakeResult::Value(f.powerSaver)});
        FakeCmdDefine(L"CmdPCInfo::GetPCType", {FakeResult::Value(f.pcType)});
        std::vector<FakeResult> info;
        for (int v : {f.brightness, 50, 1, 80, 600, 1800, 300, 300, 900, 120}) info.push_back(FakeResult::Value(v));
        FakeCmdDefine(L"CmdPowerAndDisplay::GetInformation", info);
        // MakePowerPlanPage is given the model but no PC type, so the type has to be in the model
        // before the call. The fake command reports the same type, so reading it on activation
        // changes nothing.
        model_.SetValue("PCTYPE", f.pcType);
        page_.reset(MakePowerPlanPage(host_.get(), &model_, f.powerSaver, f.powerSaver));
        ASSERT_NE(page_, nullptr);
        ASSERT_TRUE(page_->CreateWindowIn(host_.get()));
        page_->MoveWindow(0, 0, 540, 740);
        page_->ShowWindow(SW_SHOW);
        page_->OnActivate(true);
        Pump();
        for (UINT id : f.combos) EXPECT_NE(Child(id), nullptr) << id;
        for (UINT id : f.absent) EXPECT_EQ(Child(id), nullptr) << id;
        EXPECT_FALSE(::IsWindowVisible(Child(257)));
        // The window goes first, then the object, so that the next form is built on an empty host.
        page_->DestroyWindow();
        page_.reset();
    }
    model_.SetValue("PCTYPE", 0);
    // The smart pointer takes whatever is returned, so a page made against expectation is still
    // freed when the check fails.
    EXPECT_EQ(std::unique_ptr<CViewContentsChild_BaseDlg>(MakePowerPlanPage(host_.get(), &model_, 1, 0)), nullptr);

    // The optimised-only form without the maker's plan lists Balanced alone,
    // its button moved up into the first place.
    DefineNotebook();
    FakeCmdDefine(L"CmdPowerPlan::GetKorvaneOptimalMode", {FakeResult::Value(0)});
    auto* alone = Open<CViewContentsChild_PM_PM_Tessvik>();
    alone->OnActivate(true);
    Pump();
    EXPECT_FALSE(::IsWindowVisible(Child(222)));
    EXPECT_TRUE(::IsWindowVisible(Child(224)));
    EXPECT_EQ(Place(224).left, 40);
    EXPECT_EQ(Place(224).top, 107);
    EXPECT_TRUE(alone->PlanButton(224)->m_bChecked);
}

// Starts on power saver so that one radio is checked and can be compared with an unchecked one.
// Positions below the texts are measured from PanelTop, because the height of the texts decides
// where the panel starts.
TEST_F(Hub8PowerPages, NotebookPicturesAndControlsSitWhereTheTextsEnd) {
    DefineNotebook(2);
    auto* page = Open<CViewContentsChild_PM_PM>();
    page->OnActivate(true);
    Pump();
    const int Y = page->PanelTop();
    ASSERT_GT(Y, 200);
    const ClientPixels shot = CaptureOwnClient(page->GetSafeHwnd());
    SavePixelsPng(shot, L"hub8_power_plan_notebook");
    // The panel's left and right edges, its middle between them.
    EXPECT_TRUE(Near(shot.At(42, Y + 200), Hex(0xF4F7FA))) << std::hex << shot.At(42, Y + 200);
    // The pixels tested lie on both sides of each edge: 42 and 487 inside the panel, 39 and 491
    // outside on white. A panel shifted or stretched by a few pixels fails one of them.
    EXPECT_TRUE(Near(shot.At(487, Y + 200), Hex(0xE2E8EE))) << std::hex << shot.At(487, Y + 200);
    EXPECT_TRUE(Near(shot.At(39, Y + 200), Hex(0xFFFFFF)));
    EXPECT_TRUE(Near(shot.At(491, Y + 200), Hex(0xFFFFFF)));
    // The combos in their columns, one row 54 pixels below the other.
    EXPECT_EQ(Place(kDcDim).left, 191);
    EXPECT_EQ(Place(kAcDim).left, 336);
    EXPECT_EQ(Place(kAcDim).right - Place(kAcDim).left, 124);
    EXPECT_EQ(Place(kAcOff).right - Place(kAcOff).left, 125);
    EXPECT_EQ(Place(kAcOff).top - Place(kAcDim).top, 54);
    EXPECT_EQ(Place(kAcSleep).top - Place(kAcOff).top, 54);
    EXPECT_GT(Place(kAcDim).top, Y + 40);
    EXPECT_LT(Place(kAcSleep).bottom, Y + 220);
    // The radios beside their names, stacked in plan order; the checked one
    // (power saver) drawn with its checked picture.
    EXPECT_EQ(Place(222).left, 41);
    EXPECT_LT(Place(222).top, Place(221).top);
    EXPECT_LT(Place(221).top, Place(220).top);
    EXPECT_LT(Place(220).bottom, Y);
    const ClientPixels saver = CaptureOwnClient(Child(221));
    const ClientPixels high = CaptureOwnClient(Child(220));
    // Counts pixels that differ in the same 17 by 17 area of both radios, 289 in all. Asking for
    // more than 10 proves a different picture without fixing its exact pixels.
    int differing = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) differing += saver.At(x, y) != high.At(x, y) ? 1 : 0;
    EXPECT_GT(differing, 10) << "the checked radio looks like an unchecked one";
}

// ---------------------------------------------------------------- eco

namespace {

void DefineEco() {
    FakeCmdDefine(L"CmdWirelessNetwork::GetStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdMuiTest::GetStatus", {FakeResult::Value(0)});
    FakeCmdDefine(L"CmdEcoMode::CallEcomodeKeepGoing_1min");
    FakeCmdDefine(L"CmdEcoMode::CallEcomodeKeepGoing_5secs");
    // Whole units and thousandths come as separate numbers: 12 and 345 are shown as 12.345W, 0 and
    // 7 as 0.007g.
    FakeCmdDefine(L"CmdEcoMode::GetECOModeData", {FakeResult::Value(12), FakeResult::Value(345), FakeResult::Value(0),
                                                 FakeResult::Value(7), FakeResult::Value(1)});
    FakeCmdDefine(L"CmdPowerPlan::GetECOModeStatus", {FakeResult::Value(0), FakeResult::Value(0), FakeResult::Value(0)});
    FakeCmdDefine(L"CmdPowerPlan::OnEcoModeForWin8");
    FakeCmdDefine(L"CmdPowerPlan::OnEcoModeRestoreForWin8");
    FakeCmdDefine(L"CmdPageInitialization::OnPowManageEcoModeInitial");
}

Controller_ContentsChild_PM_Eco* EcoController(CViewContentsChild_PM_Eco* page) {
    return dynamic_cast<Controller_ContentsChild_PM_Eco*>(page->GetController());
}

}  // namespace

// Compares complete push lists, order included. There is no Pump after Open returns, so the page's
// own timer cannot add a line between a mark and its check.
TEST_F(Hub8PowerPages, EcoSamplesEveryFiveSecondsOnlyWhileShown) {
    DefineEco();
    auto* page = Open<CViewContentsChild_PM_Eco>();
    // Hidden before ever shown: the engine's sampling is left alone.
    size_t mark = Mark();
    page->OnActivate(false);
    EXPECT_TRUE(PushesSince(mark).empty());

    mark = Mark();
    page->OnActivate(true);
    // Showing the page stops the one-minute sampling and starts the five-second one before the
    // figures are read. Hiding it reverses both, five seconds off first and then one minute on.
    const Lines first = {L"CmdWirelessNetwork::GetStatus",
                         L"CmdMuiTest::GetStatus",
                         L"CmdEcoMode::CallEcomodeKeepGoing_1min v:0",
                         L"CmdEcoMode::CallEcomodeKeepGoing_5secs v:1",
                         L"CmdEcoMode::GetECOModeData",
                         L"CmdPowerPlan::GetECOModeStatus",
                         L"CmdPowerPlan::GetECOModeStatus"};
    EXPECT_EQ(PushesSince(mark), first);
    EXPECT_EQ(page->ReadoutText(1), L"12.345W   |   ");
    EXPECT_EQ(page->ReadoutText(3), L"0.007g");
    EXPECT_EQ(page->ReadoutText(0), LoadLanguageString(L"S_PWR_ECO_POWER ") + L" : ");

    mark = Mark();
    page->OnActivate(false);
    EXPECT_EQ(PushesSince(mark),
              (Lines{L"CmdEcoMode::CallEcomodeKeepGoing_5secs v:0", L"CmdEcoMode::CallEcomodeKeepGoing_1min v:1"}));

    // Shown again: the wireless state is kept from the first showing.
    mark = Mark();
    page->OnActivate(true);
    // Drops the first two entries, the wireless and MUI queries, which are sent at the first
    // showing only. The sampling switches and the reads are repeated in full.
    Lines again(first.begin() + 2, first.end());
    EXPECT_EQ(PushesSince(mark), again);

    // The page's timer re-reads the figures.
    FakeCmdDefine(L"CmdEcoMode::GetECOModeData", {FakeResult::Value(7), FakeResult::Value(5), FakeResult::Value(3),
                                                 FakeResult::Value(250), FakeResult::Value(0)});
    mark = Mark();
    ::SendMessageW(page->GetSafeHwnd(), WM_TIMER, CViewContentsChild_PM_Eco::kRefreshTimer, 0);
    // A tick reads the figures alone; it neither restarts the sampling nor asks for the eco status
    // again.
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdEcoMode::GetECOModeData"});
    // The thousandths are padded to three digits: 7 and 5 must read 7.005, not 7.5.
    EXPECT_EQ(page->ReadoutText(1), L"7.005W   |   ");
    EXPECT_EQ(page->ReadoutText(3), L"3.250g");
}

TEST_F(Hub8PowerPages, EcoSwitchOptionAndDefault) {
    DefineEco();
    auto* page = Open<CViewContentsChild_PM_Eco>();
    std::vector<int> writes;
    int answer = 1;
    // Stands in for the registry write: it notes the value asked for and returns the answer, 1 for
    // stored and 0 for refused. Both locals are captured by reference and the page lives on until
    // TearDown, so option clicks belong inside this test body.
    EcoController(page)->SetOptionWriter([&](int v) {
        writes.push_back(v);
        return answer;
    });
    page->OnActivate(true);
    Pump();
    ASSERT_NE(page->WifiOption(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(*page->WifiOption()));
    EXPECT_TRUE(::IsWindowEnabled(*page->WifiOption()));
    EXPECT_EQ(page->Switch()->m_nChecked, 0);

    // The switch by the mouse: eco mode on, the option locked.
    size_t mark = Mark();
    ASSERT_TRUE(ClickAt(*page->Switch(), 40, 13));
    Pump();
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdPowerPlan::OnEcoModeForWin8"});
    EXPECT_EQ(model_.GetValue("ECOModeStatus"), 1);
    EXPECT_FALSE(::IsWindowEnabled(*page->WifiOption()));
    // The side clicked decides the state: x 40 above turned eco mode on, x 10 turns it off and
    // unlocks the option.
    ASSERT_TRUE(ClickAt(*page->Switch(), 10, 13));
    Pump();
    EXPECT_EQ(model_.GetValue("ECOModeStatus"), 0);
    EXPECT_TRUE(::IsWindowEnabled(*page->WifiOption()));

    // The option: written, then refused (a user the registry turns away
    // keeps the stored value and sees it).
    model_.SetValue("ECOWifiStatus", 0);
    ::SendMessageW(page->GetSafeHwnd(), kit8::kButtonClicked, CViewContentsChild_PM_Eco::kWifiOption, 0);
    EXPECT_EQ(writes, std::vector<int>{1});
    EXPECT_EQ(model_.GetValue("ECOWifiStatus"), 1);
    EXPECT_TRUE(page->WifiOption()->m_bChecked);
    answer = 0;
    ::SendMessageW(page->GetSafeHwnd(), kit8::kButtonClicked, CViewContentsChild_PM_Eco::kWifiOption, 0);
    // The second click asked the writer for 0 and was refused, so the model and the check box must
    // stay at 1. The attempt is still in the list.
    EXPECT_EQ(writes, (std::vector<int>{1, 0}));
    EXPECT_EQ(model_.GetValue("ECOWifiStatus"), 1);
    EXPECT_TRUE(page->WifiOption()->m_bChecked);

    // Default: eco mode off and the option on.
    answer = 1;
    // Cleared first, so that the 1 expected after Default can only come from Default and not from
    // the clicks above.
    model_.SetValue("ECOWifiStatus", 0);
    mark = Mark();
    ::SendMessageW(page->GetSafeHwnd(), kit8::kButtonClicked, CViewContentsChild_PM_Eco::kDefault, 0);
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdPageInitialization::OnPowManageEcoModeInitial"});
    EXPECT_EQ(model_.GetValue("ECOModeStatus"), 0);
    EXPECT_EQ(model_.GetValue("ECOWifiStatus"), 1);

    // The main window's disable pulse.
    model_.SetValue("PM_ECO_Disable", 1);
    model_.Notify();
    model_.SetValue("PM_ECO_Disable", 0);
    // The flag is already back at 0 when the controls are checked. The lock has to come from the
    // notification sent while it was 1 and must outlast the pulse.
    EXPECT_FALSE(::IsWindowEnabled(*page->Switch()));
    EXPECT_FALSE(::IsWindowEnabled(*page->WifiOption()));
    EXPECT_FALSE(::IsWindowEnabled(*page->DefaultButton()));
}

// Reads the controls straight after OnActivate, with no Pump, because a timer tick in between
// would already enable the option again.
TEST_F(Hub8PowerPages, EcoModeSwitchingProgramLocksTheControlsOnShow) {
    DefineEco();
    FakeCmdDefine(L"CmdPowerPlan::GetECOModeStatus", {FakeResult::Value(0), FakeResult::Value(2), FakeResult::Value(1)});
    auto* page = Open<CViewContentsChild_PM_Eco>();
    page->OnActivate(true);
    EXPECT_FALSE(::IsWindowEnabled(*page->Switch()));
    EXPECT_FALSE(::IsWindowEnabled(*page->WifiOption()));
    // The next refresh enables the option again; the switch stays locked.
    ::SendMessageW(page->GetSafeHwnd(), WM_TIMER, CViewContentsChild_PM_Eco::kRefreshTimer, 0);
    EXPECT_TRUE(::IsWindowEnabled(*page->WifiOption()));
    EXPECT_FALSE(::IsWindowEnabled(*page->Switch()));
}

TEST_F(Hub8PowerPages, EcoReadoutBoxAndOptionFollowTheDescription) {
    for (int wifi : {1, 2}) {
        SCOPED_TRACE(wifi);
        DefineEco();
        FakeCmdDefine(L"CmdWirelessNetwork::GetStatus", {FakeResult::Value(wifi)});
        // The model outlives both pages and this flag is 1 once an eco page has been shown.
        // Clearing it makes the second pass ask for the wireless state again instead of keeping
        // the first answer.
        model_.SetValue("INITIALIZE_ECOMENU", 0);
        auto* page = Open<CViewContentsChild_PM_Eco>();
        page->OnActivate(true);
        Pump();
        // Works back from the switch to the base line that the description's height sets. If the
        // switch is at 100, this is 70, the option belongs at 154 and the readout box at 272.
        const int d = Place(CViewContentsChild_PM_Eco::kSwitch).top - 30;
        ASSERT_GT(d, 58);
        EXPECT_EQ(Place(CViewContentsChild_PM_Eco::kSwitch).left, 71);
        EXPECT_EQ(::IsWindowVisible(*page->WifiOption()) != FALSE, wifi != 2);
        if (wifi != 2) {
            EXPECT_EQ(Place(CViewContentsChild_PM_Eco::kWifiOption).left, 40);
            EXPECT_EQ(Place(CViewContentsChild_PM_Eco::kWifiOption).top, d + 84);
        }
        const ClientPixels shot = CaptureOwnClient(page->GetSafeHwnd());
        SavePixelsPng(shot, wifi == 2 ? L"hub8_eco_without_wifi" : L"hub8_eco");
        // The same offset serves both passes: with the option hidden for state 2 the readout box
        // keeps its place and does not move up.
        const int Y0 = d + 202;
        EXPECT_TRUE(Near(shot.At(42, Y0 + 3), Hex(0xE8F3E0))) << std::hex << shot.At(42, Y0 + 3);
        EXPECT_TRUE(Near(shot.At(40, Y0 + 3), Hex(0xFFFFFF)));
        // Past the cap, in the middle part of the box. Its colour is close to the cap's at 42, and
        // only the blue channel is further apart than Near allows.
        EXPECT_TRUE(Near(shot.At(50, Y0 + 3), Hex(0xEEF7E8)));
        EXPECT_TRUE(Near(shot.At(42, Y0 - 2), Hex(0xFFFFFF)));
        page_->DestroyWindow();
        page_.reset();
    }
}

// ---------------------------------------------------------------- mirrored

// Right to left: the pictures drawn at W - (x + w), the controls at their
// left-to-right places mirrored by the window's layout, as the screen
// shows them.
TEST_F(Hub8PowerPages, MirroredPanelAndReadoutAsTheScreenShowsThem) {
    kit8::SetRightToLeftLayout(1);
    // The layout setting is shared by the process. Restoring it in a destructor also covers an
    // ASSERT that leaves the test early, so later tests are not mirrored.
    struct Restore {
        ~Restore() { kit8::SetRightToLeftLayout(0); }
    } restore;

    DefineNotebook(1);
    auto* plan = Open<CViewContentsChild_PM_PM>();
    plan->OnActivate(true);
    Pump();
    RECT client;
    plan->GetClientRect(&client);
    const int W = client.right;
    RECT pageOnScreen;
    plan->GetWindowRect(&pageOnScreen);
    // Works from screen rectangles because client coordinates of a mirrored window count from the
    // right. It refers to pageOnScreen rather than copying it, so that rectangle must be refreshed
    // when another page is opened.
    auto onScreen = [&](HWND child) {
        RECT r;
        ::GetWindowRect(child, &r);
        ::OffsetRect(&r, -pageOnScreen.left, -pageOnScreen.top);
        return r;
    };
    const int Y = plan->PanelTop();
    ::RedrawWindow(plan->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ClientPixels shot = CaptureShownOwnWindowWhen(plan->GetSafeHwnd(), [&](const ClientPixels& p) {
        return Near(p.At(W - 43, Y + 200), Hex(0xF4F7FA));
    });
    SavePixelsPng(shot, L"hub8_power_plan_notebook_mirrored");
    // A pixel at x is mirrored to W - 1 - x, so 42 becomes W - 43 and 487 becomes W - 488. The
    // colour is checked again after the capture, so a wrong one is reported with its value.
    EXPECT_TRUE(Near(shot.At(W - 43, Y + 200), Hex(0xF4F7FA))) << std::hex << shot.At(W - 43, Y + 200);
    EXPECT_TRUE(Near(shot.At(W - 488, Y + 200), Hex(0xE2E8EE))) << std::hex << shot.At(W - 488, Y + 200);
    EXPECT_TRUE(Near(shot.At(W - 39, Y + 200), Hex(0xFFFFFF)));
    // Combos at x 191 and 336 read from the right; the radios at 41.
    EXPECT_EQ(onScreen(Child(kDcDim)).right, W - 191);
    // An edge needs no extra 1, since a rectangle's right side is exclusive: a left edge at 336
    // becomes a right edge at W - 336, or 204 when W is 540.
    EXPECT_EQ(onScreen(Child(kAcOff)).right, W - 336);
    EXPECT_EQ(onScreen(Child(220)).right, W - 41);
    // Every radio drawn: its ring darker than the white around it.
    for (UINT id : {220u, 221u, 222u}) {
        const RECT r = onScreen(Child(id));
        // One pixel in from the left and about half way down the 17 pixel picture, where the ring
        // passes. The channel sum must be under 672, while plain white gives 765.
        const COLORREF ring = shot.At(r.left + 1, r.top + 8);
        EXPECT_LT(GetRValue(ring) + GetGValue(ring) + GetBValue(ring), 3 * 0xE0) << id << " " << std::hex << ring;
    }
    plan->DestroyWindow();
    page_.reset();

    DefineEco();
    auto* eco = Open<CViewContentsChild_PM_Eco>();
    eco->OnActivate(true);
    Pump();
    // Refills the rectangle that onScreen subtracts. W is kept from the plan page, because Open
    // gives both pages the same size.
    eco->GetWindowRect(&pageOnScreen);
    const int d = onScreen(Child(CViewContentsChild_PM_Eco::kSwitch)).top - 30;
    EXPECT_EQ(onScreen(Child(CViewContentsChild_PM_Eco::kSwitch)).right, W - 71);
    const int Y0 = d + 202;
    ::RedrawWindow(eco->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    shot = CaptureShownOwnWindowWhen(eco->GetSafeHwnd(),
                                  [&](const ClientPixels& p) { return Near(p.At(W - 43, Y0 + 3), Hex(0xD8EACB)); });
    SavePixelsPng(shot, L"hub8_eco_mirrored");
    // The right cap where the left one was, the middle left of it.
    EXPECT_TRUE(Near(shot.At(W - 43, Y0 + 3), Hex(0xD8EACB))) << std::hex << shot.At(W - 43, Y0 + 3);
    // The caps change sides with the layout: where left to right had 0xE8F3E0 near the edge, the
    // colour is now 0xD8EACB. The middle colour is the same in both layouts.
    EXPECT_TRUE(Near(shot.At(W - 50, Y0 + 3), Hex(0xEEF7E8))) << std::hex << shot.At(W - 50, Y0 + 3);
    EXPECT_TRUE(Near(shot.At(W - 39, Y0 + 3), Hex(0xFFFFFF)));
}
