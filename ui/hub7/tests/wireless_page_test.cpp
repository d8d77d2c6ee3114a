// The wireless pages in this test program's settings window, with the public
// API bound to the fake command module: the list text, sections by machine,
// the network rows, connecting (open, secured, cancelled, same SSID, refused
// key), the engine's Wi-Fi notices, the keep boxes and radios, the hotspot
// popup's checks, the desktop and 3G-only pages, and the pages and the two
// popups as drawn.
#include "Controller_WLNETDTDlg.h"
#include "Controller_WLNETDlg.h"
#include "PopupWirelessDlg.h"
#include "View_MenuBar.h"
#include "View_Root.h"
#include "View_WLNETDTDlg.h"
#include "View_WLNETDlg.h"
#include "fake_page_support.h"
#include "hub_utils.h"
#include "popup_watch.h"
#include "test_module.h"
#include "test_page.h"
#include "view_host.h"

#include <ovelapi/ovelapi.h>
#include <testsupport/simstate.h>
#include <widgets/kit.h>
#include <widgets/list_ctrl.h>
#include <widgets/switches.h>
#include <widgets/text_buttons.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace testsupport;
using pagetest::Define;
using pagetest::kMissing;

namespace {

// Main window rectangle for each Open. Checks at a page's right edge use PageWidth() instead of
// these numbers, since the page can be drawn wider than the client area.
constexpr RECT kMainRect = {0, 0, 900, 700};
using W = View_WLNETDlg;
// The key popup and the hotspot popup share the base dialog's size, so this one constant serves
// every popupwatch::WhileUp call below.
constexpr SIZE kPopupSize = {CPopup_BaseDlg::kWidth, CPopup_BaseDlg::kHeight};

// Builds one record of the list text: seven fields joined by `/?!/` and ended by `|?!|`, with the
// third field, the profile name, left empty. Record(80, L"A", 1, 1, 0, 1) gives
// `80/?!/A/?!//?!/1/?!/1/?!/0/?!/1|?!|`.
std::wstring Record(int quality, const std::wstring& ssid, int bss, int auth, int cipher, int inUse) {
    return std::to_wstring(quality) + L"/?!/" + ssid + L"/?!//?!/" + std::to_wstring(bss) + L"/?!/" +
           std::to_wstring(auth) + L"/?!/" + std::to_wstring(cipher) + L"/?!/" + std::to_wstring(inUse) + L"|?!|";
}

// What the fake engine reports when a page opens. For the radios 0 is off, 1 is on and 2 is not
// there; userPriv 2 is an administrator. The defaults give a page with Wi-Fi and Bluetooth on and
// the hotspot off.
struct Machine {
    int pcType = 1;
    int userPriv = 2;
    int wifi = 1;
    int hotspot = 0;
    int modem = 0;
    int bluetooth = 1;
    // Tests click these networks by row, so their order matters: 0 is in use, 1 is open, 2 is
    // secured, 3 is ad hoc (BSS type 2) and has cipher 1. A new network belongs at the end, and
    // the checks that expect four rows would have to follow.
    std::wstring list = Record(80, L"Home", 1, 1, 0, 1) + Record(60, L"Cafe", 1, 1, 0, 0) +
                        Record(40, L"Office", 1, 7, 4, 0) + Record(10, L"Lab", 2, 1, 1, 0);
    // Tests repeat this name as a literal to show that a cancelled or refused popup left the
    // page's name alone.
    std::wstring apName = L"MyHotspot";
    std::wstring apKey = L"secret123";
};

// Commands with which the pages change something. ScriptMachine defines them without values; a
// test that depends on an answer, such as OnConnect returning 1206, defines that one itself.
const wchar_t* const kSetters[] = {
    L"CmdWirelessNetwork::OnEnable",      L"CmdWirelessNetwork::OnDisable",   L"CmdWirelessNetwork::OnConnect",
    L"CmdWirelessNetwork::OnReConnect",   L"CmdWirelessNetwork::OnDisConnect", L"CmdWirelessNetwork::DeleteWIFIProfile",
    L"CmdWirelessNetwork::SaveTempProfile", L"CmdWirelessNetwork::SetCheckStatusKeepWifi",
    L"CmdBluetooth::OnEnable",            L"CmdBluetooth::OnDisable",          L"CmdBluetooth::SetCheckStatusKeepBT",
    L"CmdModem3G::OnEnable",              L"CmdModem3G::OnDisable",            L"CmdModem3G::SetCheckStatusKeep3G",
    L"CmdMobileAP::OnEnable",             L"CmdMobileAP::OnDisable",           L"CmdMobileAP::SetRegMobileAPSetting",
    L"CmdMobileAP::SetRegMobileAPNameAndPWD", L"CmdProgramExecution::CmdExecuteHelp"};

// Must run before the window is made, because the pages read these states while they open. It also
// puts back answers that a previous test or case replaced.
void ScriptMachine(const Machine& m) {
    Define(L"CmdGetUserPermissionLevel", {m.userPriv});
    Define(L"CmdGetProgramPermissionLevel", {1});
    Define(L"CmdPCInfo::GetPCType", {m.pcType});
    Define(L"CmdPCInfo::GetPCModeID", {77});
    // A removed command counts as missing, which is not the same as a command that answers with a
    // state.
    for (const wchar_t* absent : {L"CmdExpressCache::GetStatus", L"CmdWiredNetwork::GetStatus",
                                  L"CmdAurivox::GetAurivoxSupport", L"CmdGameMode::GetStatus"})
        FakeCmdRemove(absent);
    Define(L"CmdWirelessNetwork::GetStatus", {m.wifi});
    FakeCmdDefine(L"CmdWirelessNetwork::GetDeviceGUID", {FakeResult::Text(L"{GUID-1}")});
    Define(L"CmdWirelessNetwork::GetCheckStatusKeepWifi", {1});
    FakeCmdDefine(L"CmdWirelessNetwork::GetWIFIList", {FakeResult::Text(m.list)});
    // The first value tells of a stored profile, the second of a profile with the same name. {0,
    // 0} makes a secured network ask for its key, {1, 0} connects without asking, and {0, 1} turns
    // the connection into OnReConnect.
    Define(L"CmdWirelessNetwork::GetProfileInfoFromSSID", {0, 0});
    Define(L"CmdMobileAP::GetStatus", {m.hotspot});
    FakeCmdDefine(L"CmdMobileAP::GetMobileAPName", {FakeResult::Text(m.apName)});
    FakeCmdDefine(L"CmdMobileAP::GetMobileAPKey", {FakeResult::Text(m.apKey)});
    Define(L"CmdModem3G::GetStatus", {m.modem});
    Define(L"CmdModem3G::GetCheckStatusKeep3G", {0});
    Define(L"CmdBluetooth::GetStatus", {m.bluetooth});
    Define(L"CmdBluetooth::GetCheckStatusKeepBT", {1});
    for (const wchar_t* setter : kSetters) Define(setter);
}

// Pumps until a push starting with `prefix` arrives after `mark` (pushes of
// worker threads), for at most 10 s.
std::vector<std::wstring> PushLines(size_t mark, const std::wstring& prefix) {
    // A single reading without any wait: the recorded commands after `mark` that start with
    // `prefix`, in their order. An empty result means none has arrived so far.
    std::vector<std::wstring> got;
    for (const std::wstring& line : pagetest::Pushes(mark, L"Cmd"))
        if (line.rfind(prefix, 0) == 0) got.push_back(line);
    return got;
}

// For commands sent by worker threads. It returns with the first reading that finds something, or
// empty after 30 seconds, so a caller comparing a whole list gets what had arrived by that
// reading. Messages are pumped meanwhile because a worker may need the window thread.
std::vector<std::wstring> AwaitPushes(size_t mark, const std::wstring& prefix) {
    const DWORD start = ::GetTickCount();
    std::vector<std::wstring> got;
    // The reading comes before the clock check, so pushes are looked for at least once. The
    // unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    while ((got = PushLines(mark, prefix)).empty() && ::GetTickCount() - start < 30000) {
        viewtest::Pump();
        ::Sleep(10);
    }
    return got;
}

// Answers the framed popups that come up while `action` runs: a warning
// with its OK button, a Wi-Fi key popup with `key` typed and OK (Cancel when
// `key` is empty). The texts of the warnings shown, in order, and the number
// of key popups.
struct Answered {
    std::wstring key;
    std::vector<std::wstring> warnings;
    int keyPopups = 0;
};

// The timer and enumeration callbacks are plain function pointers and can't capture anything, so
// they reach the key and the results through this one static object. AnswerPopups therefore can't
// be nested in itself without losing the outer results.
Answered& Answers() {
    static Answered answered;
    return answered;
}

// The reference shows the latest run only: the next AnswerPopups call clears the list, so a caller
// that needs the texts longer has to copy them.
std::vector<std::wstring>& Warnings() { return Answers().warnings; }

// Runs `action` while a 10 ms timer looks through this thread's windows for a popup to answer. A
// popup that blocks inside `action` runs a message loop of its own, and that loop delivers the
// timer too, so the answer comes from within the blocked call.
void AnswerPopups(const std::wstring& key, const std::function<void()>& action) {
    // Starts from nothing, so warnings and key popups of an earlier run are not counted again.
    Answers() = Answered{key, {}, 0};
    // With no window, the timer belongs to the thread and any message loop on it calls the
    // callback. Windows picks the id, which is kept for KillTimer.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND h, LPARAM) -> BOOL {
                // A popup that exists but is not shown yet is passed over and gets its answer at a
                // later tick.
                if (!::IsWindowVisible(h)) return TRUE;
                // This gives null for windows that have no permanent CWnd object. A dynamic_cast
                // of null is null as well, so such windows fall through to the end and the search
                // goes on.
                CWnd* w = CWnd::FromHandlePermanent(h);
                if (auto* warning = dynamic_cast<CPopupConfirmDlg*>(w)) {
                    std::wstring text;
                    warning->GetModel()->getValue("WARNING_DESC", text);
                    // Recorded before OK is sent, while the popup and its model are certain to
                    // exist.
                    Warnings().push_back(text);
                    ::SendMessageW(h, kKitButtonClicked, kConfirmOkButton, 0);
                    // Ends the search after one answer, as the click may have destroyed windows
                    // that the enumeration would visit next. Another popup waits for the next
                    // tick.
                    return FALSE;
                }
                if (dynamic_cast<CPopupPasswordDlg*>(w)) {
                    // Counted even when the popup is then cancelled, so a test can demand that no
                    // key was asked by expecting 0.
                    ++Answers().keyPopups;
                    const std::wstring typed = Answers().key;
                    ::SetDlgItemTextW(h, CPopupPasswordDlg::kKeyBox, typed.c_str());
                    ::SendMessageW(h, kKitButtonClicked,
                                   typed.empty() ? CPopupPasswordDlg::kCancelButton : CPopupPasswordDlg::kOkButton, 0);
                    return FALSE;
                }
                return TRUE;
            },
            0);
    });
    // The timer lives only as long as this call. Popups have to come up, and messages have to be
    // pumped, before `action` returns; a later popup would find nobody to answer it.
    action();
    ::KillTimer(nullptr, timer);
}

// The empty key means that a key popup coming up here is cancelled rather than left to block the
// test.
void AnswerWarnings(const std::function<void()>& action) { AnswerPopups(L"", action); }

// Expected warnings are looked up by key in the language table, so the checks don't depend on the
// wording.
std::wstring Text(const wchar_t* key) { return LoadLanguageString(key).GetString(); }

using testsupport::ClientPixels;

// Drawn text has blended edges, so the tests look for ink by a minimum number of near pixels in an
// area instead of by exact positions.
int CountNear(const ClientPixels& p, const RECT& area, COLORREF colour, int tolerance) {
    return p.Count(area, [&](COLORREF c) { return viewtest::Near(c, colour, tolerance); });
}

COLORREF ProbeColour(unsigned id) { return pagetest::ProbeColour(id); }

constexpr COLORREF kOnInk = RGB(130, 225, 0);
// Used for the word OFF as well as for the notes beside the keep boxes.
constexpr COLORREF kGreyInk = RGB(116, 116, 116);

// What every wireless section draws at its top `y` (client coordinates):
// the icon in its colour, the title, "ON" in green and "OFF" in grey beside
// the switch, and the switch's thumb at the end of its state.
void ExpectSectionHead(const ClientPixels& p, int y, COLORREF icon, int on) {
    EXPECT_GT(CountNear(p, RECT{28, y + 13, 66, y + 37}, icon, 24), 20) << "icon";
    // Dark pixels, with red below 140, stand for the title's ink here; the background has to be
    // lighter than that.
    EXPECT_GT(p.Count(RECT{73, y + 15, 300, y + 42}, [](COLORREF c) { return GetRValue(c) < 140; }), 20) << "title";
    EXPECT_GT(CountNear(p, RECT{155, y + 90, 190, y + 124}, kOnInk, 40), 5) << "ON";
    // No green may appear left of the switch, so the two words drawn in each other's place would
    // fail even though both are there.
    EXPECT_EQ(CountNear(p, RECT{35, y + 90, 70, y + 124}, kOnInk, 40), 0);
    EXPECT_GT(CountNear(p, RECT{35, y + 90, 70, y + 124}, kGreyInk, 30), 5) << "OFF";
    // The thumb has a different picture for each state, so its colour is checked along with its
    // place.
    const COLORREF thumb = ProbeColour(on ? 7225 : 7222);
    // The switch starts at x 72 and is 80 wide, its thumb is 34 wide and the probe lies 16 into
    // it. On puts the probe at 72 + 80 - 34 + 16 = 134, off at 72 + 16 = 88; `other` is the end
    // that must be free of the thumb.
    const int at = on ? 72 + 80 - 34 + 16 : 72 + 16, other = on ? 72 + 16 : 72 + 80 - 34 + 16;
    EXPECT_NEAR_COLOUR(p, at, y + 84 + 17, thumb);
    EXPECT_FALSE(viewtest::Near(p.At(other, y + 84 + 17), thumb)) << "thumb at both ends";
}

// The keep box at (35, top) as its state shows it.
void ExpectKeepBox(const ClientPixels& p, int top, int checked) {
    // A probe is a point inside a picture with the colour found there, so its x and y are added to
    // the corner where the picture should have been drawn.
    const ArtProbe face = pagetest::Probe(checked ? 7169 : 7168);
    EXPECT_NEAR_COLOUR(p, 35 + face.x, top + face.y, static_cast<COLORREF>(face.colour));
}

// The hotspot section's frame from (15, y + 136) to (W - 15, y + 185) and
// the settings button over its left end.
void ExpectHotspotFrame(const ClientPixels& p, int y, int width, bool buttonEnabled) {
    // x 300 lies well to the right of the settings button, so this pixel belongs to the frame
    // itself.
    EXPECT_NEAR_COLOUR(p, 300, y + 136, RGB(0xD0, 0xD0, 0xD0));
    // This point and the next lie on both sides of the frame's right end. For a width of 600 the
    // line must still be there at 581 and gone at 590.
    EXPECT_NEAR_COLOUR(p, width - 15 - 4, y + 136, RGB(0xD0, 0xD0, 0xD0));
    EXPECT_FALSE(viewtest::Near(p.At(width - 10, y + 136), RGB(0xD0, 0xD0, 0xD0), 4)) << "frame ends at W - 15";
    // A disabled button has the paler caption, so the caller passes the button's real state and
    // the drawing has to agree with it.
    const COLORREF caption = buttonEnabled ? RGB(100, 100, 100) : RGB(186, 186, 186);
    EXPECT_GT(CountNear(p, RECT{15, y + 137, 95, y + 175}, caption, 30), 10) << "settings caption";
}


class WirelessPage : public ::testing::Test {
protected:
    // The static locals are set once for the program, however often this is called. The simulated
    // machine comes before OVELAPI_Init and is never deleted, so it outlasts the tests that use
    // the API.
    static void SetUpTestSuite() {
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub7-wireless");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine;
        (void)bound;
    }
    // The three makers are set after RegisterTestPages, so the wireless ids end with the real
    // views. Which of the three gets made depends on the machine that a test scripts.
    void SetUp() override {
        RegisterTestPages();
        SetPageViewMaker(W::kPageId, &MakeWirelessPageView);
        SetPageViewMaker(View_WLNETDTDlg::kCreatedAs, &MakeDesktopWirelessPageView);
        SetPageViewMaker(View_WLNETWWANOnlyDlg::kCreatedAs, &MakeModemOnlyPageView);
    }
    // Open closes the window as well, so a test may call it several times; this one takes care of
    // the last window.
    void TearDown() override { CloseTestMainWindow(); }

    // Opens the settings window on machine `m` and presses the wireless page's menu button. A
    // failed ASSERT leaves only this function, not the test that called it, so tests check the
    // pointers they depend on.
    void Open(const Machine& m) {
        // The old window goes before the new answers are defined, so that no earlier page is alive
        // to read the next machine's states.
        CloseTestMainWindow();
        ScriptMachine(m);
        main_ = OpenTestMainWindow(kMainRect);
        ASSERT_NE(main_, nullptr);
        root_ = dynamic_cast<View_Root*>(main_->RootView());
        ASSERT_NE(root_, nullptr);
        ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + W::kPageId, 0);
        // Lets messages left by the button press run before the page is looked up.
        viewtest::Pump();
        // The reduced pages are found under this same id, so page_ is set for all three kinds of
        // page.
        page_ = dynamic_cast<PageViewFrame*>(root_->FindPage(W::kPageId));
        ASSERT_NE(page_, nullptr);
        ASSERT_TRUE(page_->IsWindowVisible());
        // Null on the desktop and 3G-only pages, and controller_ with it. Tests of those pages
        // cast page_ to their own view type.
        wl_ = dynamic_cast<View_WLNETDlg*>(page_);
        controller_ = wl_ ? dynamic_cast<Controller_WLNETDlg*>(wl_->GetController()) : nullptr;
        // Placed last, so the commands read while opening don't turn up in NewPushes.
        Mark();
    }
    void Mark() { mark_ = pagetest::PushMark(); }
    // Takes one reading and doesn't wait. That suits commands sent on the window thread; for a
    // worker's command call AwaitPushes first.
    std::vector<std::wstring> NewPushes(const std::wstring& prefix = L"Cmd") const {
        return pagetest::Pushes(mark_, prefix);
    }
    int Key(const char* key) const {
        // Differs from the states 0, 1 and 2, so a key that was never filled in can't pass for one
        // of them.
        int value = -1;
        page_->GetModel()->getValue(key, value);
        return value;
    }
    std::wstring WText(const char* key) const {
        std::wstring value = L"<missing>";
        page_->GetModel()->getValue(key, value);
        return value;
    }
    // Keeps the page's own order, so comparing the result checks the order of the sections as well
    // as which ones exist.
    std::vector<int> SectionIds() const {
        std::vector<int> ids;
        for (const SectionEntry& s : page_->m_Sections) ids.push_back(s.id);
        return ids;
    }
    // The view's click on row `row` of the network list, as the list sends it.
    void ClickRow(int row) {
        ::SendMessageW(page_->m_hWnd, widgets::kListClicked, W::kWifiList, row);
        viewtest::Pump();
    }

    // The section's top within the page's content, before scrolling, or -1 when the page has no
    // such section.
    int SectionY(int id) const {
        SectionEntry s{};
        return page_->GetSectionOffset(id, s) ? s.y : -1;
    }
    // The page's width as drawn: the client width, at least the content's.
    int PageWidth() const {
        RECT client = {};
        page_->GetClientRect(&client);
        return std::max<int>(client.right, W::kContentWidth);
    }
    // Scrolls section `id` near the top; its top in client coordinates.
    int ScrollToSection(int id) {
        // Aims to leave 40 pixels above the section. The result is worked out from the position
        // really reached: a section at 500 gives 40 if the page stands at 460, but 200 if it could
        // get no further than 300.
        page_->ScrollTo(CViewContents_BaseDlg::kVerticalBar, SectionY(id) - 40);
        return SectionY(id) - page_->m_nVPos;
    }

    // These pointers are filled by Open and refer to windows that CloseTestMainWindow destroys.
    // After closing they must not be used until the next Open.
    SettingsHubDlg* main_ = nullptr;
    View_Root* root_ = nullptr;
    PageViewFrame* page_ = nullptr;
    View_WLNETDlg* wl_ = nullptr;
    Controller_WLNETDlg* controller_ = nullptr;
    size_t mark_ = 0;
};

// Covers ParseWifiList alone, without a window. A record counts only once its end mark is there,
// so a text broken off in the middle loses its last network and not the ones before it.
TEST(WifiListText, RecordsFieldsAndCutEnd) {
    const struct {
        const char* name;
        std::wstring text;
        std::vector<std::wstring> ssids;
        std::vector<int> qualities;
    } cases[] = {
        {"empty", L"", {}, {}},
        {"two records", Record(80, L"A", 1, 1, 0, 1) + Record(5, L"B", 2, 7, 4, 0), {L"A", L"B"}, {80, 5}},
        {"a record cut off at the end is dropped", Record(80, L"A", 1, 1, 0, 1) + L"50/?!/Cut/?!/", {L"A"}, {80}},
        {"fields past the seventh are ignored", L"9/?!/X/?!/p/?!/1/?!/1/?!/0/?!/0/?!/extra|?!|", {L"X"}, {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<WifiListEntry> list = ParseWifiList(c.text);
        std::vector<std::wstring> ssids;
        std::vector<int> qualities;
        for (const auto& e : list) {
            ssids.push_back(e.SSID);
            qualities.push_back(e.SignalQuality);
        }
        EXPECT_EQ(ssids, c.ssids);
        EXPECT_EQ(qualities, c.qualities);
    }
    // The four numbers 2, 7, 4 and 1 all differ, so two fields read in the wrong order would show.
    const auto two = ParseWifiList(Record(80, L"A", 2, 7, 4, 1));
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].BssType, 2);
    EXPECT_EQ(two[0].DefaultAuthAlgorithm, 7);
    EXPECT_EQ(two[0].DefaultCipherAlgorithm, 4);
    EXPECT_EQ(two[0].Using, 1);
    // A field end inside the name shifts the later fields.
    const auto shifted = ParseWifiList(L"50/?!/Odd/?!/Name/?!//?!/1/?!/1/?!/0/?!/1|?!|");
    // The text splits into 50, Odd, Name, an empty field, 1, 1, 0 and 1. The fourth is empty, so
    // BssType reads 0; the seventh is 0, so Using is 0; the eighth, which was meant as the in-use
    // mark, is ignored.
    ASSERT_EQ(shifted.size(), 1u);
    EXPECT_EQ(shifted[0].SSID, L"Odd");
    EXPECT_EQ(shifted[0].ProfileName, L"Name");
    EXPECT_EQ(shifted[0].BssType, 0);
    EXPECT_EQ(shifted[0].Using, 0);
}

TEST_F(WirelessPage, SectionsFollowTheRadiosAndTheUser) {
    Machine all;
    all.modem = 1;
    // Copied from `all`, so the missing hotspot section can only come from the user's permission
    // level.
    Machine user = all;
    user.userPriv = 1;
    Machine noWifiOff;
    noWifiOff.wifi = 0;
    noWifiOff.hotspot = 2;
    noWifiOff.bluetooth = 2;
    noWifiOff.modem = 2;
    // Here Wi-Fi is on, and hotspot state 2 drops section 17. The machine above reports the same
    // hotspot state with Wi-Fi off and keeps the section, which is the difference these two cases
    // are for.
    Machine wifiOnly;
    wifiOnly.hotspot = 2;
    wifiOnly.modem = 2;
    wifiOnly.bluetooth = 2;
    const struct {
        const char* name;
        Machine m;
        std::vector<int> sections;
    } cases[] = {
        {"every radio, administrator", all, {16, 17, 14, 15}},
        {"not an administrator: no hotspot", user, {16, 14, 15}},
        {"Wi-Fi off with no hotspot on a full edition: hotspot section stays", noWifiOff, {16, 17}},
        {"Wi-Fi only", wifiOnly, {16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.m);
        ASSERT_NE(wl_, nullptr);
        EXPECT_EQ(SectionIds(), c.sections);
        // The scroll height is 39 plus the height of each section and a gap of 2 after it. Two
        // sections of 100 and 50 would give 39 + 102 + 52 = 193.
        int height = 39;
        for (const SectionEntry& s : page_->m_Sections) height += s.height + 2;
        EXPECT_EQ(page_->m_nVContentsSize, height);
        EXPECT_EQ(Key("WLNET_INITIALIZE"), 1);
        EXPECT_EQ(Key("SHOW_WIFI_DIALOG"), 1);
        // The switch must exist exactly when section 17 does. The size is tested first because the
        // Wi-Fi only case has no second entry to look at.
        EXPECT_EQ(wl_->Switch(W::kHotspotSwitch) != nullptr, c.m.userPriv == 2 && c.sections.size() > 1 &&
                                                                 c.sections[1] == 17);
    }
    // Not an administrator: nothing of the hotspot was read.
    const size_t before = pagetest::PushMark();
    Open(user);
    EXPECT_TRUE(pagetest::Pushes(before, L"CmdMobileAP::").empty());
}

TEST_F(WirelessPage, RowsShowDotBarsAndPadlock) {
    Machine m;
    // The last record is cut to its first nine characters, `50/?!/Cut`, and so has no end mark.
    m.list = Record(75, L"Home", 1, 1, 0, 1) + Record(74, L"B", 1, 1, 1, 0) + Record(50, L"C", 1, 7, 4, 0) +
             Record(49, L"D", 1, 1, 0, 0) + Record(24, L"E", 1, 1, 0, 0) + Record(50, L"Cut", 1, 1, 0, 0).substr(0, 9);
    Open(m);
    CEvoListCtrl* list = wl_->WifiList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 5) << "the cut record is dropped";
    const struct {
        // `level` is the signal quality itself, not a number of bars. The padlock follows the
        // security fields: authentication 1 with cipher 0 counts as open, while 1 with cipher 1
        // (B) and 7 with cipher 4 (C) are secured.
        int dot, level, padlock;
        const wchar_t* ssid;
    } rows[] = {{1, 75, 0, L"Home"}, {0, 74, 1, L"B"}, {0, 50, 1, L"C"}, {0, 49, 0, L"D"}, {0, 24, 0, L"E"}};
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        // GetItem takes the column first and then the row: 0 is the dot, 1 the bars, 2 the name
        // and 3 the padlock.
        EXPECT_EQ(list->GetItem(0, r).check, rows[r].dot);
        EXPECT_EQ(list->GetItem(1, r).level, rows[r].level);
        EXPECT_EQ(list->GetItem(2, r).text, rows[r].ssid);
        EXPECT_EQ(list->GetItem(3, r).check, rows[r].padlock);
    }
    EXPECT_TRUE(list->IsWindowEnabled());
    // Taken for the saved picture; the pixels of the rows are checked in NetworkRowsAsDrawn.
    const testsupport::ClientPixels shot = viewtest::Capture(*page_, L"hub7_wireless_page");
    (void)shot;
}

TEST_F(WirelessPage, ClicksConnectDisconnectOrAskForTheKey) {
    Open(Machine{});
    // The network in use: disconnect, nothing else.
    ClickRow(0);
    // The prefix ends at `On`, so it would also catch a connect, reconnect, enable or disable sent
    // along with the disconnection.
    EXPECT_EQ(NewPushes(L"CmdWirelessNetwork::On"), (std::vector<std::wstring>{L"CmdWirelessNetwork::OnDisConnect"}));
    EXPECT_TRUE(NewPushes(L"CmdWirelessNetwork::GetProfileInfoFromSSID").empty());

    // Open without a profile: no key asked, connect with an empty key.
    Mark();
    const bool asked = popupwatch::WhileUp(kPopupSize, [](HWND h) { ::SendMessageW(h, kKitButtonClicked, 200036, 0); },
                                           [&] { ClickRow(1); });
    EXPECT_FALSE(asked);
    // A recorded command is its name followed by its arguments, `s:` for texts and `v:` for
    // numbers. Here these are the name, 0 for infrastructure, authentication 1, cipher 0 and an
    // empty key. OnConnect is sent by a worker, hence the wait.
    EXPECT_EQ(AwaitPushes(mark_, L"CmdWirelessNetwork::OnConnect"),
              (std::vector<std::wstring>{L"CmdWirelessNetwork::OnConnect s:Cafe v:0 v:1 v:0 s:"}));
    // This query carries the BSS type as the list has it, 1 for infrastructure, while OnConnect
    // sends 0 for the same network. The two must not be made alike.
    EXPECT_EQ(NewPushes(L"CmdWirelessNetwork::GetProfileInfoFromSSID"),
              (std::vector<std::wstring>{L"CmdWirelessNetwork::GetProfileInfoFromSSID s:Cafe v:1 v:1 v:0"}));
    // The wait popup stays up after the command was sent, and the controller remembers the
    // network, because the outcome comes later as a notice from the engine.
    EXPECT_NE(main_->WaitPopup(), nullptr);
    EXPECT_EQ(controller_->Pending().SSID, L"Cafe");
    CloseWaitPopup();

    // Secured without a profile: the key popup; Cancel pushes nothing.
    Mark();
    EXPECT_TRUE(popupwatch::WhileUp(
        kPopupSize, [](HWND h) {
            ::SendMessageW(h, kKitButtonClicked, CPopupPasswordDlg::kCancelButton, 0); },
        [&] { ClickRow(2); }));
    // Cancelling has to stop before any connect command, and the next check shows that no wait
    // popup was put up either.
    EXPECT_TRUE(NewPushes(L"CmdWirelessNetwork::On").empty());
    EXPECT_EQ(main_->WaitPopup(), nullptr);

    // With a key typed: OK, connect with it; a profile of the same name
    // makes it a reconnection. The key keeps characters outside the code page.
    Define(L"CmdWirelessNetwork::GetProfileInfoFromSSID", {0, 1});
    Mark();
    EXPECT_TRUE(popupwatch::WhileUp(
        kPopupSize,
        [](HWND h) {
            // OK with an empty box leaves the popup up.
            ::SendMessageW(h, kKitButtonClicked, CPopupPasswordDlg::kOkButton, 0);
            EXPECT_TRUE(::IsWindowVisible(h));
            ::SetDlgItemTextW(h, CPopupPasswordDlg::kKeyBox, L"k\u00e9y\u4e2d");
            ::SendMessageW(h, kKitButtonClicked, CPopupPasswordDlg::kOkButton, 0);
        },
        [&] { ClickRow(2); }));
    // The short prefix would also show an OnConnect sent beside or in place of OnReConnect. That
    // there is just one line also proves that OK with the empty box sent nothing.
    EXPECT_EQ(AwaitPushes(mark_, L"CmdWirelessNetwork::On"),
              (std::vector<std::wstring>{L"CmdWirelessNetwork::OnReConnect s:Office v:0 v:7 v:4 s:k\u00e9y\u4e2d"}));
    CloseWaitPopup();

    // Ad hoc network: parameter 1 is 1 (joined: 1).
    Define(L"CmdWirelessNetwork::GetProfileInfoFromSSID", {1, 0});
    Define(L"CmdWirelessNetwork::OnConnect", {1});
    Mark();
    ClickRow(3);
    // Lab is secured, but the stored profile spares the question for its key, so the key argument
    // is empty. BSS type 2 in the list becomes 1 here.
    EXPECT_EQ(AwaitPushes(mark_, L"CmdWirelessNetwork::On"),
              (std::vector<std::wstring>{L"CmdWirelessNetwork::OnConnect s:Lab v:1 v:1 v:1 s:"}));
    CloseWaitPopup();

    // Rows outside the list do nothing.
    Mark();
    // The list has rows 0 to 3, so -1 and 4 are the nearest values outside it at both ends.
    ClickRow(-1);
    ClickRow(4);
    EXPECT_TRUE(NewPushes().empty());
}

TEST_F(WirelessPage, RefusedKeyWarnsOnTheWindowThread) {
    // The same result means opposite things by network type: for infrastructure 1206 is the
    // refusal and 0 is fine, for ad hoc 0 is the failure. Both codes are run on both types so that
    // one shared test for them can't pass.
    const struct {
        const char* name;
        int row;
        int result;
        bool warned;
    } cases[] = {
        {"infrastructure, 1206", 1, 1206, true},
        {"infrastructure, 0", 1, 0, false},
        {"ad hoc, 1206", 3, 1206, false},
        {"ad hoc, 0", 3, 0, true},
    };
    // Like the default list, except that Lab has cipher 0 here and so is an open network.
    Machine m;
    m.list = Record(80, L"Home", 1, 1, 0, 1) + Record(60, L"Cafe", 1, 1, 0, 0) + Record(40, L"Office", 1, 7, 4, 0) +
             Record(10, L"Lab", 2, 1, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(m);
        // These answers have to follow Open, because ScriptMachine defines both commands again.
        Define(L"CmdWirelessNetwork::GetProfileInfoFromSSID", {1, 0});
        Define(L"CmdWirelessNetwork::OnConnect", {c.result});
        Mark();
        // The worker hands its warning to the window thread, so the timer must keep running until
        // the worker has ended. Otherwise the check could come too early and take a late warning
        // for none.
        AnswerWarnings([&] {
            ClickRow(c.row);
            // The worker's end: a warning it handed over has been shown.
            EXPECT_TRUE(pagetest::AwaitPusherEnd(mark_, L"CmdWirelessNetwork::OnConnect"));
        });
        EXPECT_EQ(Warnings(), c.warned ? std::vector<std::wstring>{Text(L"S_WIRELESS_WIFI_PWERR")}
                                       : std::vector<std::wstring>{});
        if (c.warned) {
            EXPECT_EQ(main_->WaitPopup(), nullptr) << "0x472 closed the wait popup";
        }
        CloseWaitPopup();
    }
}

TEST_F(WirelessPage, NoticesBySourceAndCode) {
    Open(Machine{});
    // Connection complete with a temporary profile for the network being
    // connected: the temporary profile becomes the stored one.
    ClickRow(1);
    // The notice may only be sent once the worker has issued its command, or the two could arrive
    // in either order.
    AwaitPushes(mark_, L"CmdWirelessNetwork::OnConnect");
    Mark();
    // The texts are the source, the code, the temporary profile mark, the network and the device.
    // Source and code count together: 8 with 10 is a completed connection, 8 with 11 a failed one
    // and 8 with 14 a removed interface, but 16 with 10 is a disconnection.
    ASSERT_TRUE(FakeCmdSendEvent(L"CmdWirelessNetwork::SetNotify", {L"8", L"10", L"1", L"Cafe", L"{GUID-1}"}));
    viewtest::Pump();
    // The order is part of the check. The old profile is deleted before the temporary one is saved
    // under the same name; the other way round the deletion would hit the new profile.
    EXPECT_EQ(NewPushes(L"CmdWirelessNetwork::"),
              (std::vector<std::wstring>{L"CmdWirelessNetwork::GetWIFIList",
                                         L"CmdWirelessNetwork::DeleteWIFIProfile s:Cafe",
                                         L"CmdWirelessNetwork::SaveTempProfile s:Cafe"}));
    // With the pending network forgotten, a later failure notice can't start a retry for it.
    EXPECT_EQ(controller_->Pending().SSID, L"");
    CloseWaitPopup();

    // Failure with a stored profile: the key is asked once more and the
    // connection retried once, without asking the engine for profiles.
    Define(L"CmdWirelessNetwork::GetProfileInfoFromSSID", {1, 0});
    // Office is secured, but the stored profile scripted above lets it connect without a key
    // popup, so the popup counted further down comes from the failure.
    ClickRow(2);
    AwaitPushes(mark_, L"CmdWirelessNetwork::OnConnect s:Office");
    CloseWaitPopup();
    // Makes an action for AnswerPopups that sends a failure notice for `ssid` and then pumps,
    // since the popups must come up while the action runs. Only the pointer is captured, so pass
    // texts that live long enough, such as literals.
    const auto failed = [](const wchar_t* ssid) {
        return [ssid] {
            FakeCmdSendEvent(L"CmdWirelessNetwork::SetNotify", {L"8", L"11", L"0", ssid, L"{GUID-1}"});
            viewtest::Pump();
        };
    };
    Mark();
    AnswerPopups(L"again", failed(L"Office"));
    EXPECT_EQ(Answers().keyPopups, 1);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(AwaitPushes(mark_, L"CmdWirelessNetwork::OnConnect"),
              (std::vector<std::wstring>{L"CmdWirelessNetwork::OnConnect s:Office v:0 v:7 v:4 s:again"}));
    EXPECT_TRUE(NewPushes(L"CmdWirelessNetwork::GetProfileInfoFromSSID").empty());
    CloseWaitPopup();
    // The retry failing too is not retried: it had no stored profile, so
    // that profile goes, with the warning.
    Mark();
    // A key is supplied although no popup is expected. Were the question asked again, it would be
    // answered and counted instead of blocking.
    AnswerPopups(L"third", failed(L"Office"));
    EXPECT_EQ(Answers().keyPopups, 0);
    EXPECT_EQ(Warnings(), (std::vector<std::wstring>{Text(L"S_WIRELESS_WIFI_DESC1")}));
    EXPECT_EQ(NewPushes(L"CmdWirelessNetwork::"),
              (std::vector<std::wstring>{L"CmdWirelessNetwork::DeleteWIFIProfile s:Office"}));
    EXPECT_EQ(controller_->Pending().SSID, L"");
    CloseWaitPopup();
    Mark();
    AnswerPopups(L"fourth", failed(L"Office"));
    EXPECT_EQ(Answers().keyPopups, 0);
    EXPECT_TRUE(Warnings().empty()) << "nothing pending any more";
    EXPECT_TRUE(NewPushes().empty());

    // Failure of a network without any profile: its profile goes, a warning;
    // a failure of another network than the pending one changes nothing.
    Define(L"CmdWirelessNetwork::GetProfileInfoFromSSID", {0, 0});
    ClickRow(1);
    AwaitPushes(mark_, L"CmdWirelessNetwork::OnConnect s:Cafe");
    Mark();
    // Cafe is pending and the notice names Office. The Cafe failure sent next still has its full
    // effect, which shows that this one left the pending network alone.
    AnswerPopups(L"", failed(L"Office"));
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(NewPushes().empty());
    AnswerPopups(L"", failed(L"Cafe"));
    EXPECT_EQ(Warnings(), (std::vector<std::wstring>{Text(L"S_WIRELESS_WIFI_DESC1")}));
    EXPECT_EQ(NewPushes(L"CmdWirelessNetwork::"),
              (std::vector<std::wstring>{L"CmdWirelessNetwork::DeleteWIFIProfile s:Cafe"}));
    CloseWaitPopup();

    // Interface removal of another device changes nothing; of ours, empties
    // the list and stops the timer; a disconnection reads the list again.
    FakeCmdSendEvent(L"CmdWirelessNetwork::SetNotify", {L"8", L"14", L"0", L"", L"{OTHER}"});
    // Only a notice with the id that GetDeviceGUID reported, {GUID-1}, concerns this page, so the
    // four rows stay.
    EXPECT_EQ(wl_->WifiList()->GetItemCount(), 4);
    FakeCmdSendEvent(L"CmdWirelessNetwork::SetNotify", {L"8", L"14", L"0", L"", L"{GUID-1}"});
    EXPECT_EQ(wl_->WifiList()->GetItemCount(), 0);
    EXPECT_FALSE(controller_->IsTimerOn());
    Mark();
    // This follows the removal, so the list starts empty and the four rows checked below can only
    // come from the new reading.
    FakeCmdSendEvent(L"CmdWirelessNetwork::SetNotify", {L"16", L"10", L"0", L"", L""});
    EXPECT_EQ(NewPushes(L"CmdWirelessNetwork::GetWIFIList").size(), 1u);
    EXPECT_EQ(wl_->WifiList()->GetItemCount(), 4);

    // Hidden: notices are not followed and the monitor is detached.
    page_->OnActivate(false);
    EXPECT_FALSE(controller_->MonitorAttached());
    Mark();
    FakeCmdSendEvent(L"CmdWirelessNetwork::SetNotify", {L"16", L"10", L"0", L"", L""});
    EXPECT_TRUE(NewPushes().empty());
}

// The tests send the controls' messages straight to the page, without clicking the controls, and
// compare the complete set of commands that follows. A command too many fails as well.
TEST_F(WirelessPage, SwitchesAndKeepBoxesPushTheirCommands) {
    Machine m;
    m.modem = 1;
    Open(m);
    main_->SetBusy(true);  // the 5-second wait popups return at once
    // `state` is the new position the switch reports. The page has to send the matching command
    // and keep the same value in the model under `key`.
    const struct {
        UINT id;
        int state;
        std::wstring push;
        const char* key;
    } switches[] = {
        {W::kModemSwitch, 0, L"CmdModem3G::OnDisable", "MODEM3G_STATUS"},
        {W::kBluetoothSwitch, 1, L"CmdBluetooth::OnEnable", "BLUETOOTH_STATUS"},
        {W::kBluetoothSwitch, 0, L"CmdBluetooth::OnDisable", "BLUETOOTH_STATUS"},
    };
    for (const auto& c : switches) {
        Mark();
        ::SendMessageW(page_->m_hWnd, widgets::kSlideSwitchChanged, c.id, c.state);
        EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{c.push})) << c.id;
        EXPECT_EQ(Key(c.key), c.state);
    }
    const struct {
        UINT box;
        int state;
        std::wstring push;
    } boxes[] = {
        {W::kKeepWifiBox, 0, L"CmdWirelessNetwork::SetCheckStatusKeepWifi v:0"},
        {W::kKeepBluetoothBox, 1, L"CmdBluetooth::SetCheckStatusKeepBT v:1"},
        {W::kKeepModemBox, 1, L"CmdModem3G::SetCheckStatusKeep3G v:1"},
    };
    for (const auto& c : boxes) {
        Mark();
        ::SendMessageW(page_->m_hWnd, widgets::kCheckBoxChanged, c.box, c.state);
        EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{c.push}));
        // No box was really clicked, so the page itself must have set it. The Wi-Fi box going from
        // 1 to 0 and the modem box from 0 to 1 show this; the Bluetooth box was already set.
        EXPECT_EQ(wl_->KeepBox(c.box)->SendMessage(BM_GETCHECK), c.state);
    }

    // Wi-Fi off: the hotspot goes off and is disabled, the list empties,
    // the notices are detached; on again: the list is read back.
    Mark();
    ::SendMessageW(page_->m_hWnd, widgets::kSlideSwitchChanged, W::kWifiSwitch, 0);
    EXPECT_EQ(NewPushes(L"CmdWirelessNetwork::OnDisable").size(), 1u);
    EXPECT_EQ(Key("MOBILEAP_SATATUS"), 0);
    EXPECT_FALSE(wl_->Switch(W::kHotspotSwitch)->IsWindowEnabled());
    EXPECT_FALSE(wl_->HotspotSettingsButton()->IsWindowEnabled());
    EXPECT_EQ(wl_->WifiList()->GetItemCount(), 0);
    EXPECT_FALSE(controller_->MonitorAttached());
    EXPECT_FALSE(controller_->IsTimerOn());
    ::SendMessageW(page_->m_hWnd, widgets::kSlideSwitchChanged, W::kWifiSwitch, 1);
    // The rows come back by reading the engine's list again, as switching off had emptied the
    // control.
    EXPECT_EQ(wl_->WifiList()->GetItemCount(), 4);
    EXPECT_TRUE(controller_->MonitorAttached());
    EXPECT_TRUE(controller_->IsTimerOn());
    // Restored because the busy state is what makes the wait popups return at once.
    main_->SetBusy(false);
}

TEST_F(WirelessPage, HotspotEventsAndTheRadioNotice) {
    Machine m;
    m.hotspot = 1;
    Open(m);
    // A window titled "WifiManager" hears of radio changes.
    struct Listener : CWnd {
        int heard = 0;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            // Counts just this message with this value and passes everything on, so ordinary
            // window messages don't disturb the count.
            if (message == 0x8B1 && wParam == 76) ++heard;
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } listener;
    // A hidden top-level window with the title that the page's notice goes to. It has to exist
    // before the Bluetooth switch is changed.
    ASSERT_TRUE(listener.CreateEx(0, L"STATIC", L"WifiManager", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
    main_->SetBusy(true);
    ::SendMessageW(page_->m_hWnd, widgets::kSlideSwitchChanged, W::kBluetoothSwitch, 0);
    viewtest::Pump();
    main_->SetBusy(false);
    // Exactly one notice for one change, not merely at least one.
    EXPECT_EQ(listener.heard, 1);
    // Destroyed while the object is still in scope, and so that no window with this title is left
    // for the rest of the test.
    listener.DestroyWindow();

    // Of these codes only 3 ends with the hotspot off; after 4, 8 and 1 it counts as on, and the
    // switch has to follow.
    const struct {
        int code;
        int status;
    } events[] = {{4, 1}, {8, 1}, {1, 1}, {3, 0}};
    for (const auto& e : events) {
        SCOPED_TRACE(e.code);
        // Each pass starts from 1, so the 0 expected for code 3 is a real change. The code is set
        // before MOBILEAPCHANGE, so it is in place when the model notifies.
        page_->GetModel()->SetValue("MOBILEAP_SATATUS", 1);
        page_->GetModel()->SetValue("MOBILEAPCHANGEMESSAGE", e.code);
        page_->GetModel()->SetValue("MOBILEAPCHANGE", 1);
        page_->GetModel()->Notify();
        // Taken back so that the next pass raises the mark afresh.
        page_->GetModel()->SetValue("MOBILEAPCHANGE", 0);
        EXPECT_EQ(Key("MOBILEAP_SATATUS"), e.status);
        EXPECT_EQ(wl_->Switch(W::kHotspotSwitch)->m_nCheck, e.status == 1 ? 1 : 0);
    }
}

TEST_F(WirelessPage, HotspotPopupChecksNameAndPassPhrase) {
    // The cases sit at the limits: a name of 32 characters and a key of 8 pass, a key of 7 is
    // refused. Name and key are judged separately, so two faults give two warnings, the name's
    // first.
    const struct {
        const char* name;
        std::wstring ssid, key;
        std::vector<const wchar_t*> warnings;
        bool stored;
    } cases[] = {
        {"32 ASCII characters, 8 character key", std::wstring(32, L'n'), L"12345678", {}, true},
        {"7 character key", L"Net", L"1234567", {L"S_WIRELESS_MOBILEAP_POPUP_DESC2"}, false},
        {"empty name, good key: one warning", L"", L"12345678", {L"S_WIRELESS_MOBILEAP_POPUP_DESC1"}, false},
        {"empty name and key: both warnings", L"", L"", {L"S_WIRELESS_MOBILEAP_POPUP_DESC1",
                                                         L"S_WIRELESS_MOBILEAP_POPUP_DESC2"}, false},
    };
    Machine m;
    Open(m);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> expected;
        for (const wchar_t* w : c.warnings) expected.push_back(Text(w));
        Mark();
        // Neither IDOK nor IDCANCEL, so it shows if the popup call never delivered a result.
        int result = -100;
        std::vector<std::wstring> shown;
        bool stillUp = false;
        popupwatch::WhileUp(
            kPopupSize,
            [&](HWND h) {
                ::SetDlgItemTextW(h, CPopupMobileAP::kNameBox, c.ssid.c_str());
                ::SetDlgItemTextW(h, CPopupMobileAP::kKeyBox, c.key.c_str());
                ::ShowWindow(h, SW_HIDE);  // the warnings are the only popups up
                // The click doesn't return until its warnings are closed. They are answered by the
                // timer from inside the message loops they run, while WhileUp's handler is still
                // waiting here.
                AnswerWarnings([h] { ::SendMessageW(h, kKitButtonClicked, CPopupMobileAP::kOkButton, 0); });
                shown = Warnings();
                // Must be read before Cancel is sent. A popup that accepted its input may still
                // exist as a window at this moment, so the stored cases are left out.
                stillUp = ::IsWindow(h) && !c.stored;
                // After a refusal the popup stays open, and ShowHotspotPopup would not return
                // without this.
                if (!c.stored) ::SendMessageW(h, kKitButtonClicked, CPopupMobileAP::kCancelButton, 0);
            },
            [&] { result = wl_->ShowHotspotPopup(L"Old", L"oldpass1", 0); });
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(result, c.stored ? IDOK : IDCANCEL);
        EXPECT_EQ(stillUp, !c.stored);
        // A refused input must not reach the engine, and an accepted one is stored exactly as
        // typed.
        EXPECT_EQ(NewPushes(L"CmdMobileAP::SetRegMobileAPNameAndPWD"),
                  c.stored ? std::vector<std::wstring>{L"CmdMobileAP::SetRegMobileAPNameAndPWD s:" + c.ssid + L" s:" +
                                                       c.key}
                           : std::vector<std::wstring>{});
        EXPECT_EQ(WText("MOBILEAP_APNAME"), c.stored ? c.ssid : L"MyHotspot");
        // The page is opened once for all the cases, so the name goes back to what the later ones
        // expect.
        if (c.stored) page_->GetModel()->SetStringW("MOBILEAP_APNAME", L"MyHotspot");
    }
}

TEST_F(WirelessPage, HotspotPopupBoxesLimitsAndShowCharacters) {
    Open(Machine{});
    popupwatch::WhileUp(
        kPopupSize,
        [](HWND h) {
            const HWND name = ::GetDlgItem(h, CPopupMobileAP::kNameBox);
            const HWND key = ::GetDlgItem(h, CPopupMobileAP::kKeyBox);
            // 32 is the longest SSID and 63 the longest WPA pass phrase, so the boxes themselves
            // keep longer input out. Input that is too short is left to the checks on OK.
            EXPECT_EQ(::SendMessageW(name, EM_GETLIMITTEXT, 0, 0), 32);
            EXPECT_EQ(::SendMessageW(key, EM_GETLIMITTEXT, 0, 0), 63);
            // The last argument of ShowHotspotPopup, 1 here, tells that the hotspot is running.
            // The name is then locked while the key box is still used.
            EXPECT_FALSE(::IsWindowEnabled(name)) << "running: read-only";
            EXPECT_EQ(::SendMessageW(key, EM_GETPASSWORDCHAR, 0, 0), L'*');
            auto* popup = dynamic_cast<CPopupMobileAP*>(CWnd::FromHandlePermanent(h));
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(key, WM_GETFONT, 0, 0)), popup->MaskedFont());
            // BM_SETCHECK changes the box without telling its parent, so the tests send the
            // BN_CLICKED command themselves afterwards. The popup has to go by the box's state,
            // not by the click alone.
            const HWND box = ::GetDlgItem(h, CPopupMobileAP::kShowBox);
            ::SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
            ::SendMessageW(h, WM_COMMAND, MAKEWPARAM(CPopupMobileAP::kShowBox, BN_CLICKED), reinterpret_cast<LPARAM>(box));
            // A password character of 0 means the text is shown as it is. The font has to change
            // together with it, and back again.
            EXPECT_EQ(::SendMessageW(key, EM_GETPASSWORDCHAR, 0, 0), 0);
            EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(key, WM_GETFONT, 0, 0)), popup->PlainFont());
            ::SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
            ::SendMessageW(h, WM_COMMAND, MAKEWPARAM(CPopupMobileAP::kShowBox, BN_CLICKED), reinterpret_cast<LPARAM>(box));
            EXPECT_EQ(::SendMessageW(key, EM_GETPASSWORDCHAR, 0, 0), L'*');
            // Enter and Escape neither confirm nor close.
            for (WPARAM k : {VK_RETURN, VK_ESCAPE}) {
                ::PostMessageW(key, WM_KEYDOWN, k, 0);
                // The key is posted rather than sent, so it passes through the popup's message
                // loop, where dialogs turn Enter and Escape into OK and Cancel. A sent message
                // would skip that step and prove nothing.
                viewtest::Pump();
                EXPECT_TRUE(::IsWindowVisible(h));
            }
            ::SendMessageW(h, kKitButtonClicked, CPopupMobileAP::kCancelButton, 0);
        },
        [&] { EXPECT_EQ(wl_->ShowHotspotPopup(L"Name", L"passphrase", 1), IDCANCEL); });
    EXPECT_EQ(WText("MOBILEAP_APNAME"), L"MyHotspot") << "Cancel keeps the page's name";
}

TEST_F(WirelessPage, HotspotSwitchWithoutAStoredNameAsksForOne) {
    Machine m;
    // With neither a name nor a key stored, switching on has to ask first, and the name box must
    // be editable.
    m.apName = L"";
    m.apKey = L"";
    Open(m);
    Mark();
    bool editable = false;
    popupwatch::WhileUp(
        kPopupSize,
        [&](HWND h) {
            editable = ::IsWindowEnabled(::GetDlgItem(h, CPopupMobileAP::kNameBox)) != FALSE;
            ::SetDlgItemTextW(h, CPopupMobileAP::kNameBox, L"Fresh");
            ::SetDlgItemTextW(h, CPopupMobileAP::kKeyBox, L"freshkey");
            ::SendMessageW(h, kKitButtonClicked, CPopupMobileAP::kOkButton, 0);
        },
        [&] { ::SendMessageW(page_->m_hWnd, widgets::kSlideSwitchChanged, W::kHotspotSwitch, 1); });
    EXPECT_TRUE(editable);
    EXPECT_EQ(WText("MOBILEAP_APNAME"), L"Fresh");
    // Waiting for the worker's OnEnable first means the settings sent before it have been recorded
    // by the time the next check reads them.
    EXPECT_EQ(AwaitPushes(mark_, L"CmdMobileAP::OnEnable"), (std::vector<std::wstring>{L"CmdMobileAP::OnEnable"}));
    // The name and key are stored before the setting is turned to 1, and the prefix covers both
    // commands so that their order is checked.
    EXPECT_EQ(NewPushes(L"CmdMobileAP::SetReg"),
              (std::vector<std::wstring>{L"CmdMobileAP::SetRegMobileAPNameAndPWD s:Fresh s:freshkey",
                                         L"CmdMobileAP::SetRegMobileAPSetting v:1"}));
    EXPECT_NE(main_->WaitPopup(), nullptr);
    CloseWaitPopup();
}

TEST_F(WirelessPage, DestroyingThePageDetachesAndForgetsTheController) {
    Open(Machine{});
    // Current() must lead to this page's controller while the page lives, or the null expected
    // after closing would prove little.
    ASSERT_EQ(Controller_WLNETDlg::Current(), controller_);
    // A re-reading in progress sets the notices aside; the page still goes
    // with its monitor detached.
    page_->GetModel()->SetValue("SHOW_WIFI_DIALOG", 0);
    CloseTestMainWindow();
    // controller_ points to a destroyed object from here on, so the check asks the static
    // Current() instead.
    EXPECT_EQ(Controller_WLNETDlg::Current(), nullptr);
    Mark();
    // A notice that arrives after the page is gone must find no receiver; one left attached would
    // read the list again and show up as a push.
    FakeCmdSendEvent(L"CmdWirelessNetwork::SetNotify", {L"16", L"10", L"0", L"", L""});
    EXPECT_TRUE(NewPushes().empty());
}

// ---------------------------------------------------------------- reduced pages

TEST_F(WirelessPage, DesktopPageConfirmsAndClosesTheWaitPopupAfterTheSwitch) {
    Machine m;
    // PC type 3 makes the root view create the desktop page under the wireless page's id. wl_ is
    // null here, so the test works through `dt` and page_.
    m.pcType = 3;
    Open(m);
    auto* dt = dynamic_cast<View_WLNETDTDlg*>(page_);
    ASSERT_NE(dt, nullptr);
    EXPECT_EQ(SectionIds(), (std::vector<int>{17}));
    EXPECT_EQ(page_->m_nVContentsSize, 221);
    auto* controller = dynamic_cast<Controller_WLNETDTDlg*>(dt->GetController());
    ASSERT_NE(controller, nullptr);

    // On with a stored name: a read-only confirmation, then the worker.
    Mark();
    bool readOnly = false;
    popupwatch::WhileUp(
        kPopupSize,
        [&](HWND h) {
            // With a name stored the popup only confirms, so its name box is locked, unlike in the
            // test without a stored name.
            readOnly = !::IsWindowEnabled(::GetDlgItem(h, CPopupMobileAP::kNameBox));
            ::SendMessageW(h, kKitButtonClicked, CPopupMobileAP::kOkButton, 0);
        },
        [&] { ::SendMessageW(page_->m_hWnd, widgets::kSlideSwitchChanged, W::kHotspotSwitch, 1); });
    EXPECT_TRUE(readOnly);
    EXPECT_NE(main_->WaitPopup(), nullptr);
    EXPECT_EQ(AwaitPushes(mark_, L"CmdMobileAP::OnEnable").size(), 1u);
    const DWORD start = ::GetTickCount();
    while (!controller->IsTimerOn() && ::GetTickCount() - start < 30000) viewtest::Pump();
    // The worker's end reaches the window thread as a message, so the loop above has to pump until
    // the timer is on.
    EXPECT_TRUE(controller->IsTimerOn()) << "the close timer starts on the window thread";
    // Called directly instead of waiting for the interval. One call has to close the wait popup
    // and stop the timer.
    controller->OnTimer();
    EXPECT_EQ(main_->WaitPopup(), nullptr);
    EXPECT_FALSE(controller->IsTimerOn());

    // Cancelled confirmation: status back to 0, nothing enabled.
    Mark();
    popupwatch::WhileUp(kPopupSize, [](HWND h) { ::SendMessageW(h, kKitButtonClicked, CPopupMobileAP::kCancelButton, 0); },
                        [&] { ::SendMessageW(page_->m_hWnd, widgets::kSlideSwitchChanged, W::kHotspotSwitch, 1); });
    EXPECT_EQ(Key("MOBILEAP_SATATUS"), 0);
    EXPECT_TRUE(NewPushes(L"CmdMobileAP::OnEnable").empty());
    // Cancelling still writes the setting, as 0, so that it matches the status shown on the page.
    EXPECT_EQ(NewPushes(L"CmdMobileAP::SetRegMobileAPSetting"),
              (std::vector<std::wstring>{L"CmdMobileAP::SetRegMobileAPSetting v:0"}));

    // Off: no wait popup; the worker pushes the command.
    Mark();
    ::SendMessageW(page_->m_hWnd, widgets::kSlideSwitchChanged, W::kHotspotSwitch, 0);
    EXPECT_EQ(main_->WaitPopup(), nullptr);
    // The command comes from a worker here too, so it is awaited even though no wait popup is
    // shown.
    EXPECT_EQ(AwaitPushes(mark_, L"CmdMobileAP::OnDisable").size(), 1u);

    // Hiding sends nothing; the settings button needs both name and key.
    page_->GetModel()->SetStringW("MOBILEAP_APKEY", L"");
    Mark();
    const bool opened = popupwatch::WhileUp(kPopupSize, [](HWND h) { ::SendMessageW(h, kKitButtonClicked, 200031, 0); },
                                            [&] {
                                                ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked,
                                                               W::kHotspotSettingsButton, 0);
                                            });
    // The name is still there and only the key was emptied, which must be enough to keep the popup
    // from opening.
    EXPECT_FALSE(opened);
}

TEST_F(WirelessPage, ModemOnlyPageReadsAtEveryShowing) {
    Machine m;
    m.wifi = 2;
    m.modem = 1;
    Open(m);
    // With Wi-Fi unsupported the root view makes the 3G-only page.
    auto* modem = dynamic_cast<View_WLNETWWANOnlyDlg*>(page_);
    ASSERT_NE(modem, nullptr);
    EXPECT_EQ(SectionIds(), (std::vector<int>{14}));
    EXPECT_EQ(page_->m_nVContentsSize, 185);
    ASSERT_NE(modem->ModemSwitch(), nullptr);
    EXPECT_EQ(modem->ModemSwitch()->m_nCheck, 1);
    Mark();
    ::SendMessageW(page_->m_hWnd, widgets::kSlideSwitchChanged, W::kModemSwitch, 0);
    EXPECT_EQ(NewPushes(L"CmdModem3G::"), (std::vector<std::wstring>{L"CmdModem3G::OnDisable"}));
    Mark();
    page_->OnActivate(false);
    EXPECT_TRUE(NewPushes().empty()) << "hiding sends nothing";
    // The state changes while the page is hidden. Showing it again must ask the engine and move
    // the switch, not rely on the value read earlier.
    Define(L"CmdModem3G::GetStatus", {0});
    page_->OnActivate(true);
    EXPECT_EQ(NewPushes(L"CmdModem3G::"), (std::vector<std::wstring>{L"CmdModem3G::GetStatus"}));
    EXPECT_EQ(modem->ModemSwitch()->m_nCheck, 0);
    // The command missing: the switch keeps its state.
    FakeCmdRemove(L"CmdModem3G::GetStatus");
    // Set by hand because the switch stood at 0 after the last reading. Starting from 1, a switch
    // wrongly moved by the failed reading would show.
    modem->ModemSwitch()->SetCheck(1);
    page_->OnActivate(true);
    // A missing command gives the model the state 2, not there, while the switch itself is left as
    // it was.
    EXPECT_EQ(Key("WIRELESSWWAN_STATUS"), 2);
    EXPECT_EQ(modem->ModemSwitch()->m_nCheck, 1);
}

// ---------------------------------------------------------------- as drawn

TEST_F(WirelessPage, SectionsAsDrawn) {
    Machine m;
    m.modem = 1;
    // With Bluetooth off as well as the hotspot, two sections are drawn on and two off.
    m.bluetooth = 0;
    Open(m);
    ASSERT_EQ(SectionIds(), (std::vector<int>{16, 17, 14, 15}));
    const struct {
        int id;
        const wchar_t* shot;
        COLORREF icon;
        int on;
        // These are distances from the section's top, added to the client position that
        // ScrollToSection returns.
        int keepTop, keep, noteTop;  // keepTop 0: no box, no note
    } sections[] = {
        {16, L"hub7_wireless_wifi", RGB(0x2B, 0x7C, 0xD3), 1, 335, 1, 336},
        {17, L"hub7_wireless_hotspot", RGB(0x3C, 0xB4, 0x4B), 0, 0, 0, 0},
        {14, L"hub7_wireless_3g", RGB(0x2B, 0x7C, 0xD3), 1, 135, 0, 135},
        {15, L"hub7_wireless_bluetooth", RGB(0x1F, 0x5F, 0xA8), 0, 135, 1, 135},
    };
    for (const auto& c : sections) {
        SCOPED_TRACE(c.id);
        // Must come before the capture: the sections don't have to fit into the window together,
        // and the offsets below count from where this one has landed.
        const int y = ScrollToSection(c.id);
        const ClientPixels p = viewtest::Capture(*page_, c.shot);
        ASSERT_GT(p.width, 0);
        ExpectSectionHead(p, y, c.icon, c.on);
        if (c.keepTop) {
            ExpectKeepBox(p, y + c.keepTop, c.keep);
            EXPECT_GT(CountNear(p, RECT{65, y + c.noteTop, 451, y + c.noteTop + 50}, kGreyInk, 30), 15) << "note";
        } else {
            // The area starts at x 100, past the settings button's caption. That caption's grey of
            // 100 lies within 20 of the note's 116 and would be counted as a note.
            EXPECT_EQ(CountNear(p, RECT{100, y + 135, 451, y + 185}, kGreyInk, 20), 0) << "no note";
            ExpectHotspotFrame(p, y, PageWidth(), wl_->HotspotSettingsButton()->IsWindowEnabled() != FALSE);
        }
    }
}

TEST_F(WirelessPage, NetworkRowsAsDrawn) {
    Open(Machine{});
    const int y = ScrollToSection(16);
    const int w = PageWidth();
    const ClientPixels p = viewtest::Capture(*page_, L"hub7_wireless_rows");
    ASSERT_GT(p.width, 0);
    // The list bar from 35 to W - 35 with the separator at W - 135 and the
    // refresh button right of it, its caption in white.
    EXPECT_NEAR_COLOUR(p, 35 + 2, y + 136 + 17, ProbeColour(7301));
    // The three probes cover the bar's left end, its fill and the separator, each drawn from a
    // picture of its own.
    EXPECT_NEAR_COLOUR(p, 200, y + 136 + 17, ProbeColour(7300));
    EXPECT_NEAR_COLOUR(p, w - 135, y + 136 + 17, ProbeColour(7284));
    const ArtProbe refresh = pagetest::Probe(7542);
    EXPECT_NEAR_COLOUR(p, w - 134 + refresh.x, y + 136 + refresh.y, static_cast<COLORREF>(refresh.colour));
    EXPECT_GT(CountNear(p, RECT{w - 134 + 32, y + 136, w - 134 + 97, y + 170}, RGB(255, 255, 255), 30), 10);
    // Rows of 30 from y + 170: dot (in use), bars by quality, padlock
    // unless open (centred in the last column, which takes the rest of the
    // list's width), the name in dark ink.
    RECT listClient = {};
    ::GetClientRect(wl_->WifiList()->m_hWnd, &listClient);
    // The first three columns take 340 of the list, and the 13 wide padlock is centred in the
    // rest. For a list 440 wide that is 35 + 340 + (440 - 340 - 13) / 2 + 6 = 424, where the 6
    // leads to the picture's middle.
    const int lockX = 35 + 340 + (listClient.right - 340 - 13) / 2 + 6;
    // The machine's qualities 80, 60, 40 and 10 each fall into a different picture of the bars.
    // The padlocks belong to Office and Lab.
    const struct {
        bool dot;
        unsigned bars;
        bool padlock;
    } rows[] = {{true, 7293, false}, {false, 7292, false}, {false, 7291, true}, {false, 7290, true}};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        // Row 2, for instance, starts at y + 170 + 60 = y + 230.
        const int top = y + 170 + 30 * r;
        // Compared with the expected flag rather than just looked for, so a dot in a row that is
        // not in use fails too. The padlock is checked in the same way.
        EXPECT_EQ(viewtest::Near(p.At(35 + 17 + 7, top + 7 + 7), ProbeColour(7194)), rows[r].dot)
            << viewtest::Hex(p.At(35 + 17 + 7, top + 7 + 7));
        EXPECT_NEAR_COLOUR(p, 35 + 65 + 2, top + 7 + 14, ProbeColour(rows[r].bars));
        EXPECT_EQ(viewtest::Near(p.At(lockX, top + 7 + 12), ProbeColour(7289)), rows[r].padlock)
            << viewtest::Hex(p.At(lockX, top + 7 + 12));
        EXPECT_GT(p.Count(RECT{35 + 100, top, 35 + 340, top + 30}, [](COLORREF c) { return GetRValue(c) < 120; }), 10)
            << "name";
    }
}

TEST_F(WirelessPage, ReducedPagesAsDrawn) {
    Machine desktop;
    desktop.pcType = 3;
    Open(desktop);
    auto* dt = dynamic_cast<View_WLNETDTDlg*>(page_);
    ASSERT_NE(dt, nullptr);
    {
        // Not scrolled: the single section's position is just corrected by where the page stands.
        const int y = SectionY(17) - page_->m_nVPos;
        const ClientPixels p = viewtest::Capture(*page_, L"hub7_wireless_desktop");
        ASSERT_GT(p.width, 0);
        ExpectSectionHead(p, y, RGB(0x3C, 0xB4, 0x4B), 0);
        ExpectHotspotFrame(p, y, PageWidth(), dt->HotspotSettingsButton()->IsWindowEnabled() != FALSE);
    }
    Machine modemOnly;
    modemOnly.wifi = 2;
    modemOnly.modem = 1;
    Open(modemOnly);
    ASSERT_NE(dynamic_cast<View_WLNETWWANOnlyDlg*>(page_), nullptr);
    const int y = SectionY(14) - page_->m_nVPos;
    const ClientPixels p = viewtest::Capture(*page_, L"hub7_wireless_3g_only");
    ASSERT_GT(p.width, 0);
    ExpectSectionHead(p, y, RGB(0x2B, 0x7C, 0xD3), 1);
    // On the full page the 3G section's box and note begin 135 below its top, so this strip would
    // catch them if they were drawn here.
    EXPECT_EQ(CountNear(p, RECT{35, y + 125, 451, y + 142}, kGreyInk, 20), 0) << "no keep box or note";
}

// The framed popup's OK (blue, white caption) and Cancel (grey, dark grey
// caption) at the bottom right of the 368 by 276 client area.
void ExpectOkCancel(const ClientPixels& p) {
    // Blue has to exceed red by more than 60 in over 1000 of the area's 100 by 38 = 3800 pixels. A
    // caption or border alone could not reach that, so the button must be filled.
    EXPECT_GT(p.Count(RECT{168, 238, 268, 276}, [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 60; }), 1000)
        << "blue OK";
    EXPECT_GT(CountNear(p, RECT{168, 238, 268, 276}, RGB(255, 255, 255), 30), 20) << "its white caption";
    EXPECT_NEAR_COLOUR(p, 275, 245, RGB(0xE6, 0xE6, 0xE6));
    EXPECT_GT(CountNear(p, RECT{268, 238, 368, 276}, RGB(0x64, 0x64, 0x64), 60), 20) << "Cancel's caption";
    // A point left of both buttons, where the bottom strip has a grey slightly different from
    // Cancel's 0xE6.
    EXPECT_NEAR_COLOUR(p, 60, 270, RGB(0xE4, 0xE4, 0xE4));
}

// Asks for all three channels to be dark, so blue or other coloured ink is not taken for black
// text.
int BlackInk(const ClientPixels& p, const RECT& area) {
    return p.Count(area, [](COLORREF c) { return GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90; });
}

ClientPixels CapturePopup(HWND h, const std::wstring& name) {
    ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    // RDW_UPDATENOW has painted the popup and its children before RedrawWindow returned, so the
    // capture doesn't depend on paint messages still waiting.
    const ClientPixels p = testsupport::CaptureOwnClient(h);
    testsupport::SavePixelsPng(p, name);
    return p;
}

TEST_F(WirelessPage, HotspotPopupAsDrawn) {
    Open(Machine{});
    for (int running : {0, 1}) {
        SCOPED_TRACE(running);
        // The checks run inside the handler, so a popup that never came up would skip them
        // silently. `up` is tested at the end to rule that out.
        const bool up = popupwatch::WhileUp(
            kPopupSize,
            [&](HWND h) {
                const ClientPixels p =
                    CapturePopup(h, running ? L"hub7_wireless_hotspot_popup_running" : L"hub7_wireless_hotspot_popup");
                ASSERT_EQ(p.width, 368);
                ExpectOkCancel(p);
                // Edit frames from 124 to 334 at y 60 and 160, the boxes
                // inside filled in 0xEEEEEE, also read-only.
                for (int top : {60, 160}) {
                    // The frame's two ends are separate pictures. The right one is 12 wide and
                    // ends at 334, so its probe is at 334 - 12 + 6 = 328.
                    EXPECT_NEAR_COLOUR(p, 124 + 1, top + 12, ProbeColour(7328));
                    EXPECT_NEAR_COLOUR(p, 334 - 12 + 6, top + 12, ProbeColour(7329));
                    // x 322 is near the right end of the box, beyond the short texts used here, so
                    // it shows the fill and not a letter.
                    EXPECT_NEAR_COLOUR(p, 127 + 195, top + 2 + 10, RGB(0xEE, 0xEE, 0xEE));
                }
                EXPECT_GT(BlackInk(p, RECT{10, 10, 210, 34}), 10) << "title";
                EXPECT_GT(BlackInk(p, RECT{30, 60, 124, 84}), 10) << "name label";
                EXPECT_GT(BlackInk(p, RECT{30, 160, 124, 184}), 10) << "key label";
                EXPECT_GT(BlackInk(p, RECT{150, 192, 350, 216}), 10) << "show label";
                // The name in black, or greyed while the hotspot runs.
                const int nameInk =
                    running ? p.Count(RECT{127, 62, 327, 82}, [](COLORREF c) { return GetRValue(c) < 200; })
                            : BlackInk(p, RECT{127, 62, 327, 82});
                EXPECT_GT(nameInk, 10) << "the name";
                // While the hotspot runs the name must be visible but not black. The wider limit
                // of 200 above finds the grey ink, and this check makes sure it is really grey.
                EXPECT_EQ(BlackInk(p, RECT{127, 62, 327, 82}) > 10, running == 0);
                const ArtProbe box = pagetest::Probe(7168);
                EXPECT_NEAR_COLOUR(p, 125 + box.x, 192 + box.y, static_cast<COLORREF>(box.colour));
                ::SendMessageW(h, kKitButtonClicked, CPopupMobileAP::kCancelButton, 0);
            },
            [&] { wl_->ShowHotspotPopup(L"Net", L"key12345", running); });
        EXPECT_TRUE(up);
    }
}

TEST_F(WirelessPage, KeyPopupAsDrawn) {
    Open(Machine{});
    std::wstring key;
    const bool up = popupwatch::WhileUp(
        kPopupSize,
        [&](HWND h) {
            const ClientPixels p = CapturePopup(h, L"hub7_wireless_key_popup");
            ASSERT_EQ(p.width, 368);
            ExpectOkCancel(p);
            EXPECT_NEAR_COLOUR(p, 45 + 1, 110 + 12, ProbeColour(7328));
            EXPECT_NEAR_COLOUR(p, 308 - 12 + 6, 110 + 12, ProbeColour(7329));
            // The key box is still empty, so this point shows its fill.
            EXPECT_NEAR_COLOUR(p, 47 + 230, 112 + 11, RGB(0xEE, 0xEE, 0xEE));
            // The lock picture beside the host at (22, 15), 32 by 32.
            EXPECT_GT(CountNear(p, RECT{22, 15, 54, 47}, RGB(0x6E, 0x6E, 0x6E), 30), 30) << "lock";
            // The lock's grey must not appear at the popup's left edge below the picture, so the
            // count above can't come from a grey background.
            EXPECT_EQ(CountNear(p, RECT{0, 50, 20, 100}, RGB(0x6E, 0x6E, 0x6E), 30), 0);
            EXPECT_GT(BlackInk(p, RECT{45, 10, 304, 57}), 20) << "network name";
            EXPECT_GT(BlackInk(p, RECT{45, 90, 304, 107}), 10) << "key label";
            EXPECT_GT(BlackInk(p, RECT{70, 140, 310, 159}), 10) << "show label";
            const ArtProbe box = pagetest::Probe(7168);
            EXPECT_NEAR_COLOUR(p, 47 + box.x, 140 + box.y, static_cast<COLORREF>(box.colour));
            ::SendMessageW(h, kKitButtonClicked, CPopupPasswordDlg::kCancelButton, 0);
        },
        [&] { EXPECT_EQ(wl_->AskWifiPassword(L"Office", key), IDCANCEL); });
    EXPECT_TRUE(up);
}

}  // namespace
