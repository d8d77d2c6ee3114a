// The touch screen page in this process, the public API bound to the fake
// command module: the sensitivity section of the tablet model, the
// checksum file, the switch with its log-off question, the configuration
// pushed by a worker, and the pixels both ways round.
#include "Popups.h"
#include "SettingsHub2Dlg.h"
#include "hub_module.h"
#include "pages/ContentsChild_IN_TouchScreen.h"
#include "resource.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include "display_test_support.h"
#include "popup_answer.h"
#include "test_module.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

using namespace testsupport;
using namespace display_test;

namespace {

using Page = CViewContentsChild_IN_TouchScreen;
using PageController = Controller_ContentsChild_IN_TouchScreen;

constexpr wchar_t kChecksumFile[] = L"cfgcrc.txt";

void WriteChecksumFile(const char* text, const wchar_t* path = kChecksumFile) {
    if (!text) {
        ::DeleteFileW(path);
        return;
    }
    FILE* file = _wfopen(path, L"wb");
    ASSERT_NE(file, nullptr);
    std::fputs(text, file);
    std::fclose(file);
}

// The pushes of the worker arrive on its own thread.
bool WaitForPush(size_t from, const std::wstring& line) {
    return WaitFor(
        [&] {
            Pump(1);
            for (const std::wstring& pushed : PushesSince(from))
                if (pushed == line) return true;
            return false;
        },
        30000);
}

class Hub8TouchScreenPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static GdiplusSession gdiplus;
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-touchscreen");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    void SetUp() override {
        FakeCmdDefine(L"CmdPCInfo::GetPCModeID", {FakeResult::Value(30)});
        FakeCmdDefine(L"CmdTouchScreen::CmdGetStatus", {FakeResult::Value(1)});
        for (const wchar_t* setter :
             {L"CmdTouchScreen::CmdOnEnable", L"CmdTouchScreen::CmdOnDisable", L"CmdTouchScreen::CmdSensitivity",
              L"CmdTouchScreen::CmdAntiNoise", L"CmdSystemEventHander::SystemLogOff",
              L"CmdProgramExecution::CmdExecuteHelp"})
            FakeCmdDefine(setter);
        WriteChecksumFile(PageController::kAntiNoiseChecksum);
    }
    void TearDown() override {
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        if (host_ && host_->GetSafeHwnd()) host_->DestroyWindow();
        host_.reset();
        kit8::SetRightToLeftLayout(0);
        WriteChecksumFile(nullptr);
    }
    void Open(bool rightToLeft = false, CWnd* parent = nullptr) {
        kit8::SetRightToLeftLayout(rightToLeft ? 1 : 0);
        if (!parent) {
            host_ = std::make_unique<CWnd>();
            ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8TouchScreenHost", WS_POPUP | WS_VISIBLE,
                                        RECT{0, 0, 520, 420}, nullptr, 0));
            parent = host_.get();
        }
        model_ = std::make_unique<Model>();
        page_ = std::make_unique<Page>(parent, model_.get());
        ASSERT_TRUE(page_->CreateWindowIn(parent));
        page_->MoveWindow(0, 0, 520, 420);
        page_->ShowWindow(SW_SHOW);
        page_->OnActivate(true);
        Pump();
    }
    HWND Item(UINT id) const {
        CWnd* item = page_->GetDlgItem(id);
        return item ? item->GetSafeHwnd() : nullptr;
    }
    // The switch dragged to the other end by the mouse.
    void Slide() {
        HWND sw = page_->Switch()->GetSafeHwnd();
        RECT r;
        ::GetClientRect(sw, &r);
        const bool on = page_->Switch()->m_nChecked != 0;
        const int from = on ? r.right - 8 : 8, to = on ? 4 : r.right - 4;
        ::SendMessageW(sw, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, r.bottom / 2));
        ::SendMessageW(sw, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, r.bottom / 2));
        ::SendMessageW(sw, WM_LBUTTONUP, 0, MAKELPARAM(to, r.bottom / 2));
        Pump();
    }
    bool More() const { return page_->MoreSensitive()->m_bChecked != 0; }
    bool Less() const { return page_->LessSensitive()->m_bChecked != 0; }

    std::unique_ptr<Model> model_;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<Page> page_;
};

// The first line of the file decides: the anti-noise checksum gives 0,
// every other content (or none) the sensitive configuration.
TEST_F(Hub8TouchScreenPage, TheChecksumFileNamesTheConfiguration) {
    const std::string sensitive = PageController::kSensitiveChecksum;
    const std::string antiNoise = PageController::kAntiNoiseChecksum;
    const struct {
        const char* text;
        std::string content;
        int expected;
    } cases[] = {
        {"sensitive", sensitive, 1},
        {"anti-noise", antiNoise, 0},
        {"anti-noise, line ended", antiNoise + "\r\n", 0},
        {"anti-noise with more after it", antiNoise + "ff\n", 0},
        {"anti-noise in capitals", "A2715E", 1},
        {"five characters of anti-noise", antiNoise.substr(0, 5), 1},
        {"anti-noise on the second line", "000000\n" + antiNoise, 1},
        {"another checksum", "123abc", 1},
        {"empty", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteChecksumFile(c.content.c_str(), L"checksum-case.txt");
        EXPECT_EQ(PageController::ReadTouchConfigChecksum(L"checksum-case.txt"), c.expected);
    }
    ::DeleteFileW(L"checksum-case.txt");
    EXPECT_EQ(PageController::ReadTouchConfigChecksum(L"checksum-case.txt"), 1) << "no file";

    // Read while the tool may still hold the file open for writing.
    HANDLE held = ::CreateFileW(kChecksumFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(PageController::ReadTouchConfigChecksum(), 0);
    ::CloseHandle(held);
}

// Only the tablet model (30) has the sensitivity section; its boxes follow
// the checksum file read when the controller is made and on every showing.
TEST_F(Hub8TouchScreenPage, TheTabletModelAloneHasTheSensitivitySection) {
    const struct {
        bool defined;
        int modelId;
        bool section;
    } cases[] = {{true, 30, true}, {true, 29, false}, {false, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modelId);
        if (c.defined)
            FakeCmdDefine(L"CmdPCInfo::GetPCModeID", {FakeResult::Value(c.modelId)});
        else
            FakeCmdRemove(L"CmdPCInfo::GetPCModeID");
        Open();
        EXPECT_EQ(model_->GetValue("TouchScreenSensitivity_Enable"), c.section ? 1 : 0);
        EXPECT_EQ(page_->Sections().size(), c.section ? 2u : 1u);
        EXPECT_EQ(Item(Page::kMoreSensitive) != nullptr, c.section);
        EXPECT_EQ(Item(Page::kLessSensitive) != nullptr, c.section);
        EXPECT_EQ(Item(Page::kSensitivityDefault) != nullptr, c.section);
        EXPECT_NE(Item(Page::kDefault), nullptr);
        EXPECT_FALSE(::IsWindowVisible(Item(Page::kHelp)));
        if (c.section) {
            EXPECT_EQ(page_->Sections()[1].y, 165);
            EXPECT_EQ(model_->GetValue("TouchScreenSensitivity"), 0);
            EXPECT_FALSE(More());
            EXPECT_TRUE(Less());
            WriteChecksumFile(PageController::kSensitiveChecksum);
            page_->OnActivate(true);
            EXPECT_EQ(model_->GetValue("TouchScreenSensitivity"), 1);
            EXPECT_TRUE(More());
            EXPECT_FALSE(Less());
            WriteChecksumFile(PageController::kAntiNoiseChecksum);
        }
        TearDown();
    }
}

// Showing reads the state: on only for 1 (2, no touch screen, shows off);
// hiding reads nothing; the gate keeps other pages' notifications out.
TEST_F(Hub8TouchScreenPage, ShowingReadsTheStateAndOnlyOneShowsOn) {
    Open();
    const struct {
        bool defined;
        int result, shown;
    } cases[] = {{true, 0, 0}, {true, 1, 1}, {true, 2, 0}, {true, 1, 1}, {false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.defined << " " << c.result);
        if (c.defined)
            FakeCmdDefine(L"CmdTouchScreen::CmdGetStatus", {FakeResult::Value(c.result)});
        else
            FakeCmdRemove(L"CmdTouchScreen::CmdGetStatus");
        const size_t mark = Mark();
        page_->OnActivate(true);
        EXPECT_EQ(PushesSince(mark), c.defined ? Lines{L"CmdTouchScreen::CmdGetStatus"} : Lines{});
        EXPECT_EQ(model_->GetValue("TouchScreenEnable"), c.defined ? c.result : 0);
        EXPECT_EQ(page_->Switch()->m_nChecked, c.shown);
    }
    const size_t mark = Mark();
    page_->OnActivate(false);
    EXPECT_EQ(PushesSince(mark), Lines{});

    model_->SetValue("TouchScreenEnable", 1);
    model_->SetValue("TouchScreenSensitivity", 1);
    model_->Notify();
    EXPECT_EQ(page_->Switch()->m_nChecked, 0) << "a notification outside the gate";
    EXPECT_FALSE(More());
}

// The switch writes the setting; the log-off question comes only after the
// setter was pushed, and only OK logs off. "Default" switches on.
TEST_F(Hub8TouchScreenPage, SwitchingAsksToLogOffOnlyAfterThePush) {
    auto* dialog = new SettingsHub2Dlg;
    SetTestSettingsDlg(dialog);
    dialog->Create(IDD_SETTINGSHUB2, nullptr);
    ASSERT_TRUE(dialog->GetSafeHwnd());
    // Beside the page's host: a closing popup activates its owner, which
    // comes to the top and must not cover the page's buttons.
    ::MoveWindow(dialog->GetSafeHwnd(), 540, 20, 768, 700, TRUE);
    ::ShowWindow(dialog->GetSafeHwnd(), SW_SHOW);
    Open();
    ASSERT_EQ(page_->Switch()->m_nChecked, 1);

    const struct {
        const char* text;
        bool setter;
        UINT answer;
        bool asked;
        Lines pushes;
        int state;
    } cases[] = {
        {"off, OK", true, CPopup_ConfirmDlg::kOkButton, true,
         {L"CmdTouchScreen::CmdOnDisable", L"CmdSystemEventHander::SystemLogOff"}, 0},
        {"on, Cancel", true, CPopup_ConfirmDlg::kCancelButton, true, {L"CmdTouchScreen::CmdOnEnable"}, 1},
        {"off without its setter", false, CPopup_ConfirmDlg::kOkButton, false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.setter) FakeCmdRemove(L"CmdTouchScreen::CmdOnDisable");
        const size_t mark = Mark();
        {
            PopupAnswer answer(c.answer);
            Slide();
            EXPECT_EQ(answer.Answered(), c.asked);
        }
        EXPECT_EQ(PushesSince(mark), c.pushes);
        EXPECT_EQ(model_->GetValue("TouchScreenEnable"), c.state);
        EXPECT_EQ(page_->Switch()->m_nChecked, c.state) << "the switch keeps what was asked";
    }

    // "Default" asks for on, and shows it.
    FakeCmdDefine(L"CmdTouchScreen::CmdOnDisable");
    const size_t mark = Mark();
    {
        PopupAnswer answer(CPopup_ConfirmDlg::kCancelButton);
        Click(Item(Page::kDefault));
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdTouchScreen::CmdOnEnable"});
    EXPECT_EQ(model_->GetValue("TouchScreenEnable"), 1);
    EXPECT_EQ(page_->Switch()->m_nChecked, 1);
    TearDown();
    EndMainWindow();
    Pump();
}

// A box or the section's "Default" loads a configuration on a worker: the
// key and the boxes change at once, the command is pushed by the worker;
// a missing command pushes nothing and still records the choice.
TEST_F(Hub8TouchScreenPage, TheBoxesLoadAConfigurationOnAWorker) {
    Open();
    ASSERT_TRUE(Less());
    const struct {
        UINT id;
        bool defined;
        const wchar_t* command;
        int value;
    } cases[] = {{Page::kMoreSensitive, true, L"CmdTouchScreen::CmdSensitivity", 1},
                 {Page::kLessSensitive, true, L"CmdTouchScreen::CmdAntiNoise", 0},
                 {Page::kSensitivityDefault, true, L"CmdTouchScreen::CmdSensitivity", 1},
                 {Page::kLessSensitive, false, L"CmdTouchScreen::CmdAntiNoise", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        if (!c.defined) FakeCmdRemove(c.command);
        const size_t mark = Mark();
        const std::vector<DWORD> threads = ProcessThreads();
        Click(Item(c.id));
        EXPECT_EQ(model_->GetValue("TouchScreenSensitivity"), c.value);
        EXPECT_EQ(More(), c.value == 1);
        EXPECT_EQ(Less(), c.value == 0);
        if (c.defined) {
            EXPECT_TRUE(WaitForPush(mark, c.command));
        } else {
            // A push would come from a worker of its own.
            EXPECT_TRUE(WaitForThreadsEndedSince(threads));
            Pump();
            EXPECT_EQ(PushesSince(mark), Lines{});
        }
    }
    // Help opens the page's topic.
    const size_t mark = Mark();
    ::SendMessageW(page_->GetSafeHwnd(), kit8::kButtonClicked, Page::kHelp, 0);
    const Lines help = PushesSince(mark);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_NE(help[0].find(L"Touch_Screen.htm"), std::wstring::npos) << help[0];
}

// The sensitivity section's icon, separator and boxes, and the labels of
// the switch, in both reading directions.
TEST_F(Hub8TouchScreenPage, PixelsBothWaysRound) {
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        Open(rtl);
        page_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        RECT client;
        page_->GetClientRect(&client);
        const int w = client.right;
        auto place = [&](int x, int width) { return rtl ? w - (x + width) : x; };
        auto blue = [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 0x40; };
        const int top = 165;
        const RECT icon = {place(16, 38), top + 13, place(16, 38) + 38, top + 43};
        ::SetForegroundWindow(host_->GetSafeHwnd());
        ClientPixels shot = CaptureShownOwnWindowWhen(page_->GetSafeHwnd(),
                                                   [&](const ClientPixels& s) { return s.Count(icon, blue) > 30; });
        SavePixelsPng(shot, rtl ? L"hub8-page-touchscreen-mirrored" : L"hub8-page-touchscreen");
        ASSERT_GT(shot.width, 0);
        EXPECT_GT(shot.Count(icon, blue), 30) << "section icon";
        // The separator runs from x 21 for W - 37 pixels.
        const RECT separator = {place(21, w - 37) + 2, top + 49, place(21, w - 37) + w - 39, top + 50};
        EXPECT_EQ(shot.Count(separator, [](COLORREF c) { return c == RGB(0xD9, 0xD9, 0xD9); }),
                  separator.right - separator.left);
        // The boxes at x 41, 17 x 17.
        for (UINT id : {Page::kMoreSensitive, Page::kLessSensitive}) {
            RECT box = ScreenPlace(page_->GetSafeHwnd(), Item(id));
            EXPECT_EQ(box.left, place(41, 17)) << id;
            EXPECT_EQ(box.right - box.left, 17);
        }
        EXPECT_EQ(ScreenPlace(page_->GetSafeHwnd(), Item(Page::kMoreSensitive)).top, top + 100);
        EXPECT_EQ(ScreenPlace(page_->GetSafeHwnd(), Item(Page::kLessSensitive)).top, top + 159);
        // The two Defaults share the right edge (the left one mirrored).
        const RECT first = ScreenPlace(page_->GetSafeHwnd(), Item(Page::kDefault));
        const RECT second = ScreenPlace(page_->GetSafeHwnd(), Item(Page::kSensitivityDefault));
        EXPECT_EQ(first.left, second.left);
        EXPECT_EQ(second.top, top + 13);
        // OFF left of ON as the viewer sees it, either way round: the green
        // ON lies right of the switch's left edge in LTR, left of it
        // mirrored.
        const RECT sw = ScreenPlace(page_->GetSafeHwnd(), page_->Switch()->GetSafeHwnd());
        const RECT labels = {0, sw.top, w, sw.bottom};
        int greenFrom = w, greenTo = -1;
        for (int y = labels.top; y < labels.bottom; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF c = shot.At(x, y);
                if (GetGValue(c) > GetRValue(c) + 0x40 && GetGValue(c) > GetBValue(c) + 0x40)
                    greenFrom = std::min(greenFrom, x), greenTo = std::max(greenTo, x);
            }
        ASSERT_GT(greenTo, greenFrom) << "ON";
        if (rtl)
            EXPECT_NEAR(w - greenTo, 41, 6);
        else
            EXPECT_NEAR(greenFrom, 132, 3);
        TearDown();
    }
}

}  // namespace
