// The fast boot options popup and the boot items popup in this test
// program's settings window, on the fake command module: the list text read
// in pages and parsed, the check flags sent back per record, the delay check
// box, the switches, sizes and shapes, and the pictures as drawn.
#include "PopupFastDlg.h"
#include "PopupSpeedBootDlg.h"
#include "fake_page_support.h"
#include "popup_watch.h"
#include "test_module.h"
#include "test_page.h"
#include "view_host.h"

#include <ovelapi/ovelapi.h>
#include <testsupport/simstate.h>
#include <widgets/kit.h>
#include <widgets/list_ctrl.h>
#include <widgets/text_buttons.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;
using pagetest::Define;
using pagetest::kMissing;

namespace {

constexpr RECT kMainRect = {0, 0, 900, 700};

// Nine fields parted by bars, with "?|" closing the record. Record(L"A", L"a.exe", 1, L"A.EXE", 0)
// starts A|0|a.exe|1|0|1|A.EXE|0| and ends with the folder, so the check flag is the sixth field
// and the exempt flag the eighth.
std::wstring Record(const std::wstring& name, const std::wstring& value, int checked, const std::wstring& process,
                    int exempt) {
    return name + L"|0|" + value + L"|1|0|" + std::to_wstring(checked) + L"|" + process + L"|" +
           std::to_wstring(exempt) + L"|C:\\Folder?|";
}

// The engine's side of the list: the whole text, cut into pages of the size
// asked for, numbered from 0. The fake module reads a command's results when
// it is pushed, after the monitor's enter callback has run.
struct EngineList {
    // Static because the monitor callbacks are plain functions without a context argument. Two
    // lists alive at once would share this text, so a test keeps one at a time.
    static std::wstring& Text() {
        static std::wstring text;
        return text;
    }
    // The count doubles as the number of the next page. Pages go out in push order whatever number
    // the popup asks for; the tests check the numbers asked for through the recorded pushes.
    static int& PagesServed() {
        static int served = 0;
        return served;
    }
    static void OnEnter(OVELAPI_HANDLE command) {
        wchar_t name[128] = {};
        OVELAPI_GetCommandName(command, name, 128);
        // Other commands pass through untouched and must not advance the page count.
        if (std::wstring(name) != L"CmdSpeedBoot::GetItemPage") return;
        // The third request finds a count of 2 and starts at 512. A start beyond the text yields
        // an empty page, because substr would throw there.
        const size_t start = static_cast<size_t>(PagesServed()++) * 256;
        const std::wstring page = start < Text().size() ? Text().substr(start, 256) : L"";
        FakeCmdDefine(L"CmdSpeedBoot::GetItemPage", {FakeResult::Text(page)});
    }
    static void OnExit(OVELAPI_HANDLE) {}

    explicit EngineList(const std::wstring& text) {
        Text() = text;
        PagesServed() = 0;
        // Rounds up: 990 characters give 1245 / 256 = 4 pages, and an empty text gives 0.
        const int pages = static_cast<int>((text.size() + 255) / 256);
        Define(L"CmdSpeedBoot::GetItemPageCount", {pages});
        FakeCmdDefine(L"CmdSpeedBoot::GetItemPage", {FakeResult::Text(L"")});
        // Attached last, once the text and the counter are set, since OnEnter reads both.
        OVELAPI_AttachCmdMonitor(&OnEnter, &OnExit);
    }
    // Only the callbacks go; the command definitions stay until a test or the next SetUp replaces
    // them.
    ~EngineList() { OVELAPI_DetachCmdMonitor(&OnEnter, &OnExit); }
};

// Each test gets a fresh main window and a default set of fake commands. The Run helpers show a
// popup modally, let a callback act on it, then copy the results out of the model; NewPushes tells
// which commands the popup sent meanwhile.
class BootPopups : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Function statics are set up once, in this order: the simulated machine exists before
        // OVELAPI_Init runs. The instance is never deleted, so it lasts until the process ends.
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub7-boot-popups");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine;
        (void)bound;
    }
    void SetUp() override {
        RegisterTestPages();
        Define(L"CmdGetUserPermissionLevel", {2});
        Define(L"CmdGetProgramPermissionLevel", {1});
        Define(L"CmdPCInfo::GetPCType", {1});
        Define(L"CmdPCInfo::GetPCModeID", {77});
        for (const wchar_t* absent : {L"CmdWirelessNetwork::GetStatus", L"CmdModem3G::GetStatus",
                                      L"CmdMobileAP::GetStatus", L"CmdWiredNetwork::GetStatus",
                                      L"CmdAurivox::GetAurivoxSupport", L"CmdGameMode::GetStatus",
                                      L"CmdExpressCache::GetStatus"})
            FakeCmdRemove(absent);
        // Status 1 is supported and on, which the delay check box shows as checked; 0 is off and 2
        // hides the box.
        Define(L"CmdSpeedBoot::GetDelayExecutionStatus", {1});
        for (const wchar_t* setter :
             {L"CmdSpeedBoot::SetDelayExecutionStatus", L"CmdSpeedBoot::SetItemCheckStatus",
              L"CmdSpeedBoot::ConfigureSpeedBoot", L"CmdFastBoot::OnSetFastBiosMode", L"CmdFastBoot::OnSetFastWinAniMode"})
            Define(setter);
        // The list is empty by default. An EngineList has to be built in the test body, after this
        // line, or its page count would be overwritten.
        Define(L"CmdSpeedBoot::GetItemPageCount", {0});
        main_ = OpenTestMainWindow(kMainRect);
        ASSERT_NE(main_, nullptr);
        // Taken after the window has opened, so commands pushed while it starts up do not count as
        // the popup's.
        mark_ = pagetest::PushMark();
    }
    void TearDown() override { CloseTestMainWindow(); }

    // Pushes since the mark whose text begins with the prefix, oldest first. Numbers appear as "
    // v:256" and texts as " s:...", so the expected strings cover the arguments too; the default
    // prefix lets every Cmd name through.
    std::vector<std::wstring> NewPushes(const std::wstring& prefix = L"Cmd") const {
        return pagetest::Pushes(mark_, prefix);
    }

    // Runs the boot items popup; `inside` runs once it is shown.
    INT_PTR RunBootItems(const std::function<void(CPopupSpeedBootDlg&)>& inside) {
        // Declared before the popup so that it outlives it and can still be read after DoModal.
        Model model;
        CPopupSpeedBootDlg popup(main_, &model);
        INT_PTR result = -1;
        // DoModal blocks until the dialog ends, so the checks have to run from within, through
        // `inside`, which also has to press a button that closes the popup.
        const bool up = popupwatch::WhileUp(
            {CPopupSpeedBootDlg::kWidth, CPopupSpeedBootDlg::kHeight}, [&](HWND) { inside(popup); },
            [&] { result = popup.DoModal(); });
        EXPECT_TRUE(up) << "the boot items popup did not come up";
        // Reset first, so that a value from an earlier run in the same test cannot pass for this
        // one's.
        delay_ = -1;
        model.getValue("DELAYEXECTUIONFLAG", delay_);
        return result;
    }
    // The caller gives the height because it depends on the mode: 409 with the fast BIOS switch,
    // 371 without it. Both keys are set before the popup is built on the model.
    INT_PTR RunOptions(int biosMode, int animation, int height, const std::function<void(CPopupFastDlg&)>& inside) {
        Model model;
        model.SetValue("FASTBIOSMODE", biosMode);
        model.SetValue("FASTWINANIMODE", animation);
        CPopupFastDlg popup(&model);
        INT_PTR result = -1;
        const bool up = popupwatch::WhileUp(
            {CPopupFastDlg::kWidth, height}, [&](HWND) { inside(popup); }, [&] { result = popup.DoModal(); });
        EXPECT_TRUE(up) << "the options popup did not come up";
        biosMode_ = -1;
        animation_ = -1;
        model.getValue("FASTBIOSMODE", biosMode_);
        model.getValue("FASTWINANIMODE", animation_);
        return result;
    }
    // GetItem takes the column first, then the row; column 1 holds the names.
    static std::vector<std::wstring> RowNames(CEvoListCtrl& list) {
        std::vector<std::wstring> names;
        for (int row = 0; row < list.GetItemCount(); ++row) names.push_back(list.GetItem(1, row).text);
        return names;
    }
    // Reads the cell, changes the check alone and writes it back, so the cell's other contents
    // survive. No click is simulated: the popup has to pick the state up from the list when OK is
    // pressed.
    static void Tick(CEvoListCtrl& list, int row, int check) {
        CEvoListCtrl::Cell cell = list.GetItem(0, row);
        cell.check = check;
        list.SetItem(0, row, cell);
    }
    // OK on the boot items popup, the confirmation answered with `answer`.
    static bool ConfirmWith(CPopupSpeedBootDlg& popup, UINT answer) {
        // SendMessage does not return while the confirmation is open, so the click is handed over
        // as a callable and the answer is given while it is still running.
        return pagetest::AnswerPopup(
            [&] { ::SendMessageW(popup.m_hWnd, widgets::kButtonClicked, CPopupSpeedBootDlg::kOkButton, 0); }, answer);
    }

    SettingsHubDlg* main_ = nullptr;
    size_t mark_ = 0;
    // Copies of the model's values after the last run, kept here because each run's model is local
    // to its helper.
    int delay_ = -1, biosMode_ = -1, animation_ = -1;
};

// ---------------------------------------------------------------- list text

TEST(BootItemText, RecordsFieldsAndRepeats) {
    const std::wstring text = Record(L"A", L"a.exe", 1, L"A.EXE", 0) + Record(L"B", L"b.exe", 0, L"B.EXE", 1) +
                              Record(L"a", L"a.exe", 0, L"", 0) + Record(L"a", L"A.EXE", 0, L"", 0) +
                              L"Short|x|y?|" + L"Cut|1|tail";
    const std::vector<BootItem> items = ParseBootItems(text);
    // Four full records and "Short" make five; "Cut|1|tail" lacks the closing "?|" and is dropped.
    ASSERT_EQ(items.size(), 5u) << "text after the last record end is no record";
    EXPECT_EQ(items[0].ItemName, L"A");
    EXPECT_EQ(items[0].ItemValue, L"a.exe");
    EXPECT_EQ(items[0].LocalType, 1);
    EXPECT_EQ(items[0].bChecked, 1);
    EXPECT_EQ(items[0].ProcessName, L"A.EXE");
    EXPECT_EQ(items[0].bExemptItem, 0);
    EXPECT_EQ(items[0].workingFolder, L"C:\\Folder");
    EXPECT_EQ(items[1].bExemptItem, 1);
    // Record 2 repeats record 0: the names "a" and "A" match without regard to case, the values
    // are equal, and the differing process names do not matter. Record 3 is no repeat, since its
    // value "A.EXE" differs from "a.exe" in case.
    const int repeats[] = {-1, -1, 0, -1, -1};
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].nRepeatOf, repeats[i]) << "record " << i;
    // Missing fields stay empty, text that is no number reads 0.
    EXPECT_EQ(items[4].ItemName, L"Short");
    // The second field of "Short" is "x", which is no number.
    EXPECT_EQ(items[4].Type, 0);
    EXPECT_EQ(items[4].ItemValue, L"y");
    EXPECT_EQ(items[4].ProcessName, L"");
    // One flag and a bar per record, in order. Record 2 writes its own 0, not the 1 of record 0
    // that it repeats; carrying a row's state over to its repeats is the popup's work.
    EXPECT_EQ(BootItemCheckText(items), L"1|0|0|0|0|");
    EXPECT_TRUE(ParseBootItems(L"").empty());
    EXPECT_EQ(BootItemCheckText({}), L"");
}

// ---------------------------------------------------------------- boot items

TEST_F(BootPopups, PagesAreJoinedBeforeTheRecordsAreSplit) {
    std::wstring text;
    std::vector<std::wstring> names;
    // The first ten records are 82 characters long and the last two 85, 990 in all, which makes
    // four pages. Three records fill 246 characters, so page 0 ends after "Program nu" of record
    // 3; splitting each page by itself would tear that name apart.
    for (int i = 0; i < 12; ++i) {
        names.push_back(L"Program number " + std::to_wstring(i));
        text += Record(names.back(), L"C:\\Programs\\Tool" + std::to_wstring(i) + L".exe /background", 0,
                       L"Tool" + std::to_wstring(i) + L".exe", 0);
    }
    ASSERT_GT(text.size(), 2u * 256) << "the list spans three pages at least";
    EngineList engine(text);
    const int pages = static_cast<int>((text.size() + 255) / 256);
    const INT_PTR result = RunBootItems([&](CPopupSpeedBootDlg& popup) {
        ASSERT_NE(popup.ItemList(), nullptr);
        // The full list in its original order shows that no record was lost or cut at a page
        // boundary.
        EXPECT_EQ(RowNames(*popup.ItemList()), names);
        ::SendMessageW(popup.m_hWnd, widgets::kButtonClicked, CPopupSpeedBootDlg::kCancelButton, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The order matters as well: the delay status is asked first, then the page count for 256
    // characters a page, then the pages one after another.
    std::vector<std::wstring> want = {L"CmdSpeedBoot::GetDelayExecutionStatus",
                                      L"CmdSpeedBoot::GetItemPageCount v:256"};
    for (int page = 0; page < pages; ++page)
        want.push_back(L"CmdSpeedBoot::GetItemPage v:" + std::to_wstring(page) + L" v:256");
    // The default prefix takes in all commands, so a setter sent on Cancel would make the lists
    // differ.
    EXPECT_EQ(NewPushes(), want) << "pages from 0, and nothing sent on Cancel";
}

TEST_F(BootPopups, OkSendsAFlagPerRecordInTheEnginesOrder) {
    // Rows map to records by position: the shown "B" is not the exempt "B",
    // and the repeated "a" follows the row of "A".
    EngineList engine(Record(L"A", L"a.exe", 1, L"A.EXE", 0) + Record(L"B", L"b.exe", 1, L"B.EXE", 1) +
                      Record(L"a", L"a.exe", 0, L"A.EXE", 0) + Record(L"C", L"c.exe", 0, L"C.EXE", 0) +
                      Record(L"B", L"other.exe", 0, L"OTHER.EXE", 0));
    const INT_PTR result = RunBootItems([&](CPopupSpeedBootDlg& popup) {
        CEvoListCtrl& list = *popup.ItemList();
        // Five records leave three rows: "B" with b.exe is exempt and "a" repeats "A", so neither
        // is shown. Rows 0, 1 and 2 stand for records 0, 3 and 4.
        ASSERT_EQ(RowNames(list), (std::vector<std::wstring>{L"A", L"C", L"B"}));
        EXPECT_EQ(list.GetItem(0, 0).check, 1);
        EXPECT_EQ(list.GetItem(0, 1).check, 0);
        // Column 2 shows the process name and column 3 the value; row 2 with other.exe proves that
        // it is the second "B".
        EXPECT_EQ(list.GetItem(2, 0).text, L"A.EXE");
        EXPECT_EQ(list.GetItem(3, 0).text, L"a.exe");
        EXPECT_EQ(list.GetItem(3, 2).text, L"other.exe");
        // Unticks "A" and ticks the second "B", so a flag sent for the wrong record shows up in
        // the text below.
        Tick(list, 0, 0);
        Tick(list, 2, 1);
        // Confirmation cancelled: the popup stays and nothing is sent.
        EXPECT_TRUE(ConfirmWith(popup, kMessageCancelButton));
        EXPECT_TRUE(::IsWindowVisible(popup.m_hWnd));
        // The prefix covers both SetItemCheckStatus and SetDelayExecutionStatus.
        EXPECT_TRUE(NewPushes(L"CmdSpeedBoot::S").empty());
        EXPECT_TRUE(ConfirmWith(popup, kMessageOkButton));
    });
    EXPECT_EQ(result, IDOK);
    // Record by record: "A" was unticked, 0; the exempt "B" keeps its 1; "a" takes the 0 of "A";
    // "C" stays 0; the second "B" was ticked, 1. Matching by name would have mixed up the two Bs.
    EXPECT_EQ(NewPushes(L"CmdSpeedBoot::SetItem"),
              (std::vector<std::wstring>{L"CmdSpeedBoot::SetItemCheckStatus s:0|1|0|0|1|"}));
    EXPECT_EQ(NewPushes(L"CmdSpeedBoot::Configure"), (std::vector<std::wstring>{L"CmdSpeedBoot::ConfigureSpeedBoot"}));
}

TEST_F(BootPopups, ExemptItemKeepsItsFlagAndAnEmptyListStillConfigures) {
    {
        // The inner block ends this list before the second half, so its callback no longer serves
        // pages there.
        EngineList engine(Record(L"A", L"a.exe", 1, L"A.EXE", 0) + Record(L"B", L"b.exe", 0, L"B.EXE", 1));
        RunBootItems([&](CPopupSpeedBootDlg& popup) {
            ASSERT_EQ(RowNames(*popup.ItemList()), (std::vector<std::wstring>{L"A"}));
            Tick(*popup.ItemList(), 0, 0);
            EXPECT_TRUE(ConfirmWith(popup, kMessageOkButton));
        });
        // "A" was unticked and the hidden "B" keeps its 0; the exempt record still takes its place
        // in the text.
        EXPECT_EQ(NewPushes(L"CmdSpeedBoot::SetItem"),
                  (std::vector<std::wstring>{L"CmdSpeedBoot::SetItemCheckStatus s:0|0|"}));
    }
    // A new mark leaves the first run's pushes out of the comparison below.
    mark_ = pagetest::PushMark();
    // With the count command gone there is nothing to page through, and the popup still has to
    // open with an empty list.
    FakeCmdRemove(L"CmdSpeedBoot::GetItemPageCount");
    RunBootItems([&](CPopupSpeedBootDlg& popup) {
        EXPECT_EQ(popup.ItemList()->GetItemCount(), 0);
        EXPECT_TRUE(ConfirmWith(popup, kMessageOkButton));
    });
    // No records give an empty flag text, which is sent all the same.
    EXPECT_EQ(NewPushes(L"CmdSpeedBoot::S"), (std::vector<std::wstring>{L"CmdSpeedBoot::SetItemCheckStatus s:"}));
}

TEST_F(BootPopups, DelayCheckBoxAppliesAtOnceAndKeysDoNotClose) {
    const INT_PTR result = RunBootItems([&](CPopupSpeedBootDlg& popup) {
        CCheckButton& check = popup.DelayCheck();
        ASSERT_TRUE(check.m_hWnd);
        EXPECT_TRUE(check.IsWindowVisible());
        EXPECT_EQ(check.SendMessage(BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(ChildRect(popup.m_hWnd, check.m_hWnd).left, 30);
        EXPECT_EQ(ChildRect(popup.m_hWnd, check.m_hWnd).top, CPopupSpeedBootDlg::kHeight - 70);
        // BM_CLICK toggles the box and notifies the popup as a mouse click would; setting the
        // check state alone would send no notification.
        check.SendMessage(BM_CLICK, 0, 0);
        viewtest::Pump();
        // Checked while the popup is still up: the setting goes out with the click and does not
        // wait for OK.
        EXPECT_EQ(NewPushes(L"CmdSpeedBoot::SetDelay"),
                  (std::vector<std::wstring>{L"CmdSpeedBoot::SetDelayExecutionStatus v:0"}));
        // A dialog turns Enter into the IDOK command and Escape into IDCANCEL, so sending these
        // tests the keys without keyboard focus.
        for (WPARAM key : {IDOK, IDCANCEL}) ::SendMessageW(popup.m_hWnd, WM_COMMAND, key, 0);
        ::SendMessageW(popup.m_hWnd, WM_CLOSE, 0, 0);
        viewtest::Pump();
        EXPECT_TRUE(::IsWindowVisible(popup.m_hWnd)) << "Enter, Escape and close leave the popup open";
        ::SendMessageW(popup.m_hWnd, widgets::kButtonClicked, CPopupSpeedBootDlg::kCancelButton, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The model holds the new state although the popup was cancelled: Cancel does not take the
    // delay setting back.
    EXPECT_EQ(delay_, 0);
    EXPECT_EQ(NewPushes(L"CmdSpeedBoot::S"),
              (std::vector<std::wstring>{L"CmdSpeedBoot::SetDelayExecutionStatus v:0"}));

    // Two ways of being unsupported: status 2 first, then no command at all. Both hide the box and
    // leave 2 in the model; the helper's reset to -1 makes sure the second 2 comes from the second
    // run.
    for (int missing : {0, 1}) {
        if (missing)
            FakeCmdRemove(L"CmdSpeedBoot::GetDelayExecutionStatus");
        else
            Define(L"CmdSpeedBoot::GetDelayExecutionStatus", {2});
        RunBootItems([&](CPopupSpeedBootDlg& popup) {
            EXPECT_FALSE(popup.DelayCheck().IsWindowVisible()) << "not supported, missing " << missing;
            ::SendMessageW(popup.m_hWnd, widgets::kButtonClicked, CPopupSpeedBootDlg::kCancelButton, 0);
        });
        EXPECT_EQ(delay_, 2);
    }
}

TEST_F(BootPopups, BootItemsAsDrawn) {
    EngineList engine(Record(L"Checked", L"a.exe", 1, L"A.EXE", 0) + Record(L"Clear", L"b.exe", 0, L"B.EXE", 0));
    RunBootItems([&](CPopupSpeedBootDlg& popup) {
        RECT window = {};
        popup.GetWindowRect(&window);
        RECT main = {};
        main_->GetWindowRect(&main);
        // Centred over the main window. If that stands exactly at kMainRect, its centre is (450,
        // 350) and the popup's corner falls at (222, 170).
        EXPECT_EQ(window.left, (main.left + main.right) / 2 - 228);
        EXPECT_EQ(window.top, (main.top + main.bottom) / 2 - 180);
        // GetWindowRgn copies into a region that must already exist, hence the empty one; the copy
        // belongs to the test, which deletes it.
        HRGN region = ::CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(::GetWindowRgn(popup.m_hWnd, region), ERROR);
        EXPECT_FALSE(::PtInRegion(region, 0, 0)) << "rounded corner cut away";
        EXPECT_TRUE(::PtInRegion(region, 228, 180));
        ::DeleteObject(region);

        const HWND list = popup.ItemList()->m_hWnd;
        const RECT at = ChildRect(popup.m_hWnd, list);
        EXPECT_EQ(at.left, 20);
        EXPECT_EQ(at.top, 90);
        EXPECT_EQ(at.right, 435);
        // Paints the popup and its children at once, so the capture does not depend on a paint
        // message still to come.
        popup.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        viewtest::Pump();
        const ClientPixels p = CaptureOwnClient(popup.m_hWnd);
        SavePixelsPng(p, L"hub7_boot_items_popup");
        ASSERT_GT(p.width, 0);
        // The check column: a ticked box in the first row, an empty one in
        // the second (rows 30 high under the 34-pixel header).
        const ArtProbe on = pagetest::Probe(7556), off = pagetest::Probe(7555);
        // Tries the probe's pixel at a range of offsets, 20 across and 10 down, so the box need
        // not sit at an exact spot. Row 1 is searched from 34 + 30 = 64 pixels below the list's
        // top; one pixel within the colour tolerance is enough.
        const auto box = [&](int row, const ArtProbe& probe) {
            for (int x = at.left + 2; x < at.left + 42 - 20; ++x)
                for (int y = at.top + 34 + 30 * row; y < at.top + 34 + 30 * row + 10; ++y)
                    if (viewtest::Near(p.At(x + probe.x, y + probe.y), static_cast<COLORREF>(probe.colour), 8))
                        return true;
            return false;
        };
        EXPECT_TRUE(box(0, on)) << "no ticked box in row 0";
        EXPECT_FALSE(box(1, on)) << "a ticked box in row 1";
        EXPECT_TRUE(box(1, off)) << "no empty box in row 1";
        // Names in dark ink in the name column.
        auto ink = [](COLORREF c) { return GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80; };
        // Counts dark pixels, all three channels below 128, instead of comparing glyphs, so the
        // check does not hang on how the font is rendered.
        EXPECT_GT(p.Count(RECT{at.left + 45, at.top + 34, at.left + 160, at.top + 64}, ink), 5);
        ::SendMessageW(popup.m_hWnd, widgets::kButtonClicked, CPopupSpeedBootDlg::kCancelButton, 0);
    });
}

// ---------------------------------------------------------------- options

TEST_F(BootPopups, OptionsSizeRegionAndSwitchesFollowTheModel) {
    // FASTBIOSMODE 2 leaves the fast BIOS switch out: the popup is 38 pixels lower in height and
    // the parts below move up by 109, from 213 to 104 and from 322 to 213. An animation value of 5
    // shows as on, like 1.
    const struct {
        int bios, animation, height;
        bool biosSwitch;
        // The biosState of -1 is a filler: without the switch it is not compared.
        int animationTop, itemsTop, biosState, animationState;
        UINT shape;
    } cases[] = {
        {1, 5, 409, true, 213, 322, 1, 1, CPopupFastDlg::kRegionBitmap},
        {0, 0, 409, true, 213, 322, 0, 0, CPopupFastDlg::kRegionBitmap},
        {2, 1, 371, false, 104, 213, -1, 1, CPopupFastDlg::kRegionBitmapWithoutBios},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "FASTBIOSMODE " << c.bios);
        RunOptions(c.bios, c.animation, c.height, [&](CPopupFastDlg& popup) {
            RECT window = {}, main = {};
            popup.GetWindowRect(&window);
            main_->GetWindowRect(&main);
            EXPECT_EQ(window.left, (main.left + main.right) / 2 - 233);
            // Half the height in whole pixels: 409 / 2 = 204 and 371 / 2 = 185.
            EXPECT_EQ(window.top, (main.top + main.bottom) / 2 - (c.biosSwitch ? 204 : 185));
            HRGN region = ::CreateRectRgn(0, 0, 0, 0);
            ASSERT_NE(::GetWindowRgn(popup.m_hWnd, region), ERROR);
            EXPECT_FALSE(::PtInRegion(region, 0, c.height - 1));
            EXPECT_TRUE(::PtInRegion(region, 233, c.height - 2));
            // The first row below the popup. A region made for the 409-pixel popup would still
            // contain (233, 371) in the short one, so this catches the wrong shape.
            EXPECT_FALSE(::PtInRegion(region, 233, c.height)) << "shaped to the popup's own height";
            ::DeleteObject(region);
            EXPECT_EQ(popup.BiosSwitch() != nullptr, c.biosSwitch);
            if (popup.BiosSwitch()) {
                EXPECT_EQ(ChildRect(popup.m_hWnd, popup.BiosSwitch()->m_hWnd).left, 72);
                EXPECT_EQ(ChildRect(popup.m_hWnd, popup.BiosSwitch()->m_hWnd).top, 110);
                // Inside the condition because BiosSwitch is null when the mode leaves the switch
                // out.
                EXPECT_EQ(popup.BiosSwitch()->m_nCheck, c.biosState);
            }
            EXPECT_EQ(ChildRect(popup.m_hWnd, popup.AnimationSwitch()->m_hWnd).top, c.animationTop);
            EXPECT_EQ(popup.AnimationSwitch()->m_nCheck, c.animationState);
            const RECT items = ChildRect(popup.m_hWnd, popup.BootItemsButton()->m_hWnd);
            EXPECT_EQ(items.left, 40);
            EXPECT_EQ(items.top, c.itemsTop);
            const RECT ok = ChildRect(popup.m_hWnd, popup.OkButton()->m_hWnd);
            EXPECT_EQ(ok.right, CPopupFastDlg::kWidth);
            EXPECT_EQ(ok.top, c.height - 38);
            ::SendMessageW(popup.m_hWnd, widgets::kButtonClicked, CPopupFastDlg::kOkButton, 0);
        });
    }
}

TEST_F(BootPopups, OptionSwitchesPushAtOnceAndOnlyOkCloses) {
    const INT_PTR result = RunOptions(1, 0, 409, [&](CPopupFastDlg& popup) {
        const HWND h = popup.m_hWnd;
        // Only the first three moves may push a command. State 3 is neither on nor off, and the
        // last message carries the id of a button instead of a switch; both have to be ignored.
        const struct {
            UINT id;
            LPARAM state;
        } moves[] = {{CPopupFastDlg::kBiosSwitch, 1}, {CPopupFastDlg::kBiosSwitch, 0},
                     {CPopupFastDlg::kAnimationSwitch, 1}, {CPopupFastDlg::kAnimationSwitch, 3},
                     {CPopupFastDlg::kBootItemsButton, 1}};
        // Posted messages keep their order, and the Pump below handles them all before anything is
        // checked.
        for (const auto& m : moves) viewtest::Post(h, widgets::kSlideSwitchChanged, m.id, m.state);
        viewtest::Pump();
        for (WPARAM key : {IDOK, IDCANCEL}) ::SendMessageW(h, WM_COMMAND, key, 0);
        ::SendMessageW(h, WM_CLOSE, 0, 0);
        viewtest::Pump();
        EXPECT_TRUE(::IsWindowVisible(h)) << "Enter, Escape and Alt+F4 leave the popup open";
        // A missing command: the key still follows the switch.
        FakeCmdRemove(L"CmdFastBoot::OnSetFastWinAniMode");
        viewtest::Post(h, widgets::kSlideSwitchChanged, CPopupFastDlg::kAnimationSwitch, 0);
        viewtest::Pump();
        ::SendMessageW(h, widgets::kButtonClicked, CPopupFastDlg::kOkButton, 0);
    });
    EXPECT_EQ(result, IDOK);
    // Three pushes for six switch messages: the two invalid ones sent nothing, and the last one
    // found its command removed.
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{L"CmdFastBoot::OnSetFastBiosMode v:1",
                                                      L"CmdFastBoot::OnSetFastBiosMode v:0",
                                                      L"CmdFastBoot::OnSetFastWinAniMode v:1"}));
    EXPECT_EQ(biosMode_, 0);
    // The last animation command pushed was 1, yet the key is 0, set by the message that had no
    // command to send.
    EXPECT_EQ(animation_, 0);
}

TEST_F(BootPopups, BootItemsButtonRunsTheListOverTheOptions) {
    EngineList engine(Record(L"A", L"a.exe", 0, L"A.EXE", 0));
    RunOptions(2, 0, 371, [&](CPopupFastDlg& options) {
        // A second watch inside the first: the options popup stays up while its button opens the
        // list. The button message returns only after the list has closed, so the checks on the
        // list run in the inner callback.
        const bool up = popupwatch::WhileUp(
            {CPopupSpeedBootDlg::kWidth, CPopupSpeedBootDlg::kHeight},
            [&](HWND items) {
                // Owned by the options popup and not by the main window, so the list stays above
                // the popup it was opened from.
                EXPECT_EQ(::GetWindow(items, GW_OWNER), options.m_hWnd);
                EXPECT_FALSE(::IsWindowEnabled(options.m_hWnd)) << "the options wait for the list";
                ::SendMessageW(items, widgets::kButtonClicked, CPopupSpeedBootDlg::kCancelButton, 0);
            },
            [&] {
                ::SendMessageW(options.m_hWnd, widgets::kButtonClicked, CPopupFastDlg::kBootItemsButton, 0);
            });
        EXPECT_TRUE(up);
        // The options must take input again, or the OK below would stand for a click no user could
        // make.
        EXPECT_TRUE(::IsWindowEnabled(options.m_hWnd));
        ::SendMessageW(options.m_hWnd, widgets::kButtonClicked, CPopupFastDlg::kOkButton, 0);
    });
    // A single short record fits into one page, so one count and one page request are expected.
    EXPECT_EQ(NewPushes(L"CmdSpeedBoot::GetItem"), (std::vector<std::wstring>{L"CmdSpeedBoot::GetItemPageCount v:256",
                                                                            L"CmdSpeedBoot::GetItemPage v:0 v:256"}));
}

TEST_F(BootPopups, OptionsAsDrawn) {
    RunOptions(1, 1, 409, [&](CPopupFastDlg& popup) {
        // Sets the control directly to get an off and an on switch into one picture; the animation
        // switch keeps the 1 from the model.
        popup.BiosSwitch()->SetCheck(0);
        popup.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        viewtest::Pump();
        const ClientPixels p = CaptureOwnClient(popup.m_hWnd);
        SavePixelsPng(p, L"hub7_fast_boot_options");
        ASSERT_EQ(p.width, CPopupFastDlg::kWidth);
        // Each y is 6 pixels below a switch's top, 110 and 213. Both words are expected beside
        // each switch whatever its state: OFF to the left, ON to the right.
        for (int y : {116, 219}) {
            EXPECT_GT(p.Count(RECT{35, y, 70, y + 20},
                              [](COLORREF c) { return viewtest::Near(c, RGB(116, 116, 116), 16); }),
                      5)
                << "OFF at y " << y;
            EXPECT_GT(p.Count(RECT{155, y, 190, y + 20},
                              [](COLORREF c) { return viewtest::Near(c, RGB(130, 225, 0), 30); }),
                      5)
                << "ON at y " << y;
        }
        // The thumb (the switch's darkest part) at the side of each state:
        // fast BIOS off at the left, the animation on at the right.
        const auto darkest = [&](const RECT& r) {
            // Starts at 768, above the highest possible sum of 3 * 255 = 765, so the first pixel
            // always replaces it. On a tie the leftmost pixel stays. Only the switch's middle row
            // is scanned.
            int best = 0x300, bestX = -1;
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF c = p.At(x, (r.top + r.bottom) / 2);
                const int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
                if (sum < best) best = sum, bestX = x;
            }
            return bestX;
        };
        const RECT bios = ChildRect(popup.m_hWnd, popup.BiosSwitch()->m_hWnd);
        const RECT animation = ChildRect(popup.m_hWnd, popup.AnimationSwitch()->m_hWnd);
        // The dividing line at 112 lies 40 pixels in from the fast BIOS switch's left edge at 72.
        EXPECT_LT(darkest(bios), 112) << "fast BIOS thumb on the left";
        EXPECT_GT(darkest(animation), 112) << "animation thumb on the right";
        ::SendMessageW(popup.m_hWnd, widgets::kButtonClicked, CPopupFastDlg::kOkButton, 0);
    });
}

}  // namespace
