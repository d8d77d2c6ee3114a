// The wallpaper and screen saver page in this test program's settings
// window, with the public API bound to the fake command module: sections
// and title, the screen-saver list with its none entry, the preview of the
// screen saver in use (a test screen saver that records how it was
// started), the waiting time, the password box, the display type, and the
// wallpaper preview as drawn per display type.
#include "Controller_WPDlg.h"
#include "View_MenuBar.h"
#include "View_Root.h"
#include "View_WPDlg.h"
#include "fake_page_support.h"
#include "hub_utils.h"
#include "test_module.h"
#include "test_page.h"
#include "view_host.h"

#include <ovelapi/ovelapi.h>
#include <testsupport/simstate.h>
#include <widgets/combo_box.h>
#include <widgets/edit_box.h>
#include <widgets/kit.h>
#include <widgets/text_buttons.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace testsupport;
using pagetest::Define;

namespace {

constexpr RECT kMainRect = {0, 0, 900, 700};
using P = View_WPDlg;

// The folder of the test program, with its trailing backslash. Without a backslash in the path,
// rfind gives npos, npos + 1 wraps to 0 and the result is empty.
std::wstring Folder() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return path.substr(0, path.rfind(L'\\') + 1);
}
std::wstring SaverPath() { return Folder() + L"testsaver.scr"; }
// A log of this process's own: test processes running side by side start
// the same test screen saver, which writes where the inherited variable says.
std::wstring SaverLog() { return SaverPath() + L"." + std::to_wstring(::GetCurrentProcessId()) + L".log"; }

// The command lines the test screen saver was started with.
std::vector<std::wstring> SaverStarts() {
    std::vector<std::wstring> lines;
    // Sharing for writing lets this open succeed while a saver still holds the log, and lets a
    // saver starting meanwhile append to it. A log that does not exist yet counts as no starts.
    HANDLE file = ::CreateFileW(SaverLog().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::wstring text;
    wchar_t buffer[512];
    DWORD read = 0;
    // ReadFile counts bytes, so the 512-character buffer takes up to 1024 of them and the count is
    // divided back into characters.
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read / sizeof(wchar_t));
    ::CloseHandle(file);
    std::wstringstream in(text);
    // The saver ends each command line with a newline, so one line of the log is one start.
    for (std::wstring line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Waits (bounded) for the screen saver to have logged `count` starts.
std::vector<std::wstring> AwaitSaverStarts(size_t count) {
    const DWORD start = ::GetTickCount();
    std::vector<std::wstring> lines = SaverStarts();
    // The unsigned difference stays right when the tick count wraps around. After 60 seconds the
    // lines found so far are returned, so the caller's check fails on the count instead of
    // hanging. More than `count` lines are returned as they are.
    while (lines.size() < count && ::GetTickCount() - start < 60000) {
        ::Sleep(20);
        lines = SaverStarts();
    }
    return lines;
}

// The preview runs on: the saver has reached its preview loop (it sets its
// event there), and the page, which ends a preview only in its handlers on
// this thread, has handled all that is queued without ending it (Wine ends
// a terminated process before TerminateProcess returns).
bool ProcessRuns(int id) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    // A process that can no longer be opened by its id is not running.
    if (!process) return false;
    const std::wstring name = L"ovel-test-saver-preview-" + std::to_wstring(id);
    HANDLE ready = nullptr;
    for (const DWORD start = ::GetTickCount(); !ready && ::GetTickCount() - start < 60000;) {
        ready = ::OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
        // The event cannot be opened until the saver has created it. The 10 ms wait on the process
        // paces the retries and also leaves the loop early when the saver ends before it gets that
        // far.
        if (!ready && ::WaitForSingleObject(process, 10) == WAIT_OBJECT_0) break;
    }
    viewtest::Pump();
    // A wait of 0 only reads the state: WAIT_TIMEOUT means that the process has not ended. It is
    // read after the pump, so an end caused by a queued message is seen.
    const bool runs = ready && ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    if (ready) ::CloseHandle(ready);
    ::CloseHandle(process);
    return runs;
}

bool ProcessEnds(int id) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    // An id that no longer opens counts as ended; otherwise the process gets 30 seconds to finish.
    if (!process) return true;
    const bool ended = ::WaitForSingleObject(process, 30000) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

// The answers the fake commands give while a page opens. The defaults stand for a stretched
// wallpaper on blue, the password box checked and 10 minutes of waiting, with no screen saver
// listed. A test changes only the fields it is about.
struct Desktop {
    std::wstring wallpaper = L"C:\\Windows\\Web\\Wallpaper\\Windows\\img0.jpg";
    int type = 2;
    std::wstring colour = L"0 0 255";
    int secure = 1;
    int minutes = 10;
    // Each record is path/in use/name/one more field and ends with '|', as in
    // C:\a.scr/1/Aurora/0|.
    std::wstring savers;  // the GetList text
};

void DefineText(const wchar_t* command, const std::wstring& text) {
    FakeCmdDefine(command, {FakeResult::Text(text)});
}

// Commands the page sends rather than asks. They are defined without result values, since the
// tests look at the pushes recorded for them and not at an answer.
const wchar_t* const kSetters[] = {L"CmdWallpaper::SetWallpaper",    L"CmdWallpaper::SetWallpaperStyle",
                                   L"CmdWallpaper::SetWallpaperBackground", L"CmdScreenSaver::SetScreenSaver",
                                   L"CmdScreenSaver::SetWaitTime",    L"CmdScreenSaver::SetSecure",
                                   L"CmdProgramExecution::CmdExecuteHelp"};

void ScriptDesktop(const Desktop& d) {
    Define(L"CmdGetUserPermissionLevel", {1});
    Define(L"CmdGetProgramPermissionLevel", {1});
    Define(L"CmdPCInfo::GetPCType", {1});
    Define(L"CmdPCInfo::GetPCModeID", {77});
    // Removed rather than scripted, so a definition made earlier in the same program does not
    // carry over into this desktop.
    for (const wchar_t* absent : {L"CmdWirelessNetwork::GetStatus", L"CmdModem3G::GetStatus", L"CmdMobileAP::GetStatus",
                                  L"CmdExpressCache::GetStatus", L"CmdWiredNetwork::GetStatus",
                                  L"CmdAurivox::GetAurivoxSupport", L"CmdGameMode::GetStatus"})
        FakeCmdRemove(absent);
    DefineText(L"CmdWallpaper::GetWallpaperFileName", d.wallpaper);
    Define(L"CmdWallpaper::GetWallpaperType", {d.type});
    DefineText(L"CmdWallpaper::GetBackgroundColor", d.colour);
    Define(L"CmdScreenSaver::GetSecure", {d.secure});
    Define(L"CmdScreenSaver::GetWaitTime", {d.minutes});
    DefineText(L"CmdScreenSaver::GetList", d.savers);
    for (const wchar_t* setter : kSetters) Define(setter);
}

bool NotStarter() { return false; }
// Assigned to g_pfnIsStarterEdition in place of the real check, so a test chooses the edition
// itself.
bool Starter() { return true; }

// The name expected as the last argument of the wallpaper and screen saver setters.
std::wstring User() { return GetCurrentUserName().GetString(); }

// Opens the real wallpaper page between test pages and checks what it shows and which commands it
// pushes. Open scripts the desktop, opens the window, shows the page and sets the mark from which
// NewPushes counts. The pointers belong to the window: they hold until it is closed, and another
// Open replaces them.
class WallpaperPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::SetEnvironmentVariableW(L"OVEL_TEST_SAVER_LOG", SaverLog().c_str());
        // Kept in a static and never deleted, so the simulated machine lasts until the process
        // ends. It is created before OVELAPI_Init, so the API is bound with the machine in place,
        // and both happen once however often the suite is set up.
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub7-wallpaper");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine;
        (void)bound;
    }
    void SetUp() override {
        RegisterTestPages();
        // Comes after RegisterTestPages, so that the real view is the last one registered for its
        // page.
        SetPageViewMaker(P::kPageId, &MakeWallpaperPageView);
        g_pfnIsStarterEdition = NotStarter;
        ::DeleteFileW(SaverLog().c_str());
    }
    void TearDown() override {
        // The preview ends with its page, so the window goes before the log is deleted.
        CloseTestMainWindow();
        g_pfnIsStarterEdition = NotStarter;
        ::DeleteFileW(SaverLog().c_str());
    }

    void Open(const Desktop& d, const std::vector<const wchar_t*>& absent = {}) {
        // The old page is gone before the commands are scripted anew, so it cannot pick up answers
        // meant for the next one.
        CloseTestMainWindow();
        ScriptDesktop(d);
        // Has to follow ScriptDesktop, which would define these commands again.
        for (const wchar_t* command : absent) FakeCmdRemove(command);
        main_ = OpenTestMainWindow(kMainRect);
        ASSERT_NE(main_, nullptr);
        root_ = dynamic_cast<View_Root*>(main_->RootView());
        ASSERT_NE(root_, nullptr);
        Show();
        page_ = dynamic_cast<View_WPDlg*>(root_->FindPage(P::kPageId));
        ASSERT_NE(page_, nullptr);
        ASSERT_TRUE(page_->IsWindowVisible());
        controller_ = dynamic_cast<Controller_WPDlg*>(page_->GetController());
        ASSERT_NE(controller_, nullptr);
        // Set last, so that pushes made while the page opens are not counted as a test's own.
        Mark();
    }
    // Takes the way of a click in the menu bar: the button id is 1010 plus the page number.
    void Show() {
        ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + P::kPageId, 0);
        viewtest::Pump();
    }
    // 1011 is 1010 + 1, so page 1, a test page, takes the place of the wallpaper page.
    void ShowOtherPage() {
        ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1011, 0);
        viewtest::Pump();
    }
    void Mark() { mark_ = pagetest::PushMark(); }
    // Only pushes since the last Mark whose text begins with `prefix`; the default takes in all
    // commands named Cmd.
    std::vector<std::wstring> NewPushes(const std::wstring& prefix = L"Cmd") const {
        return pagetest::Pushes(mark_, prefix);
    }
    int Key(const char* key) const {
        // Starts at a value no test expects, so a key that is not set does not pass for a 0.
        int value = -100;
        page_->GetModel()->getValue(key, value);
        return value;
    }
    std::wstring WText(const char* key) const { return page_->GetModel()->GetStringW(key); }
    std::vector<std::wstring> SaverNames() const {
        std::vector<std::wstring> names;
        for (const auto& item : page_->SaverCombo()->m_items) names.push_back(item->cells[1].text);
        return names;
    }
    // The test button, the settings button and the wait box have to be enabled or disabled
    // together. If they differ, the test fails here; the value returned is the test button's.
    bool SaverControlsEnabled() const {
        const bool test = page_->Button(P::kTestButton)->IsWindowEnabled() != FALSE;
        EXPECT_EQ(test, page_->Button(P::kSettingsButton)->IsWindowEnabled() != FALSE);
        EXPECT_EQ(test, page_->WaitBox()->IsWindowEnabled() != FALSE);
        return test;
    }
    void ChooseSaver(int row) {
        // The row is selected before the message goes out, so the page's handler finds the combo
        // already on it.
        page_->SaverCombo()->SetCurSel(row);
        ::SendMessageW(page_->m_hWnd, widgets::kComboSelectionChanged, P::kSaverCombo, row);
    }
    int SectionY(int id) const {
        SectionEntry s{};
        // -1 stands for a section the page does not have, as in the starter edition.
        return page_->GetSectionOffset(id, s) ? s.y : -1;
    }

    SettingsHubDlg* main_ = nullptr;
    View_Root* root_ = nullptr;
    View_WPDlg* page_ = nullptr;
    Controller_WPDlg* controller_ = nullptr;
    size_t mark_ = 0;
};

// ---------------------------------------------------------------- texts

TEST(ScreenSaverList, NoneEntryRecordsAndNames) {
    // The none entry comes first and is in use exactly when no kept record is: one saver in use
    // gives 0, 1, 0, none in use gives 1, 0. A last record without its closing '|' is dropped even
    // when marked as in use, so the none entry takes over there.
    const struct {
        const char* name;
        std::wstring text;
        std::vector<std::wstring> names;
        std::vector<int> inUse;
    } cases[] = {
        {"empty: only none, in use", L"", {L"(none)"}, {1}},
        {"one in use", L"C:\\a.scr/1/Aurora/0|C:\\b.scr/0/Bubbles/0|", {L"(none)", L"Aurora", L"Bubbles"}, {0, 1, 0}},
        {"none in use", L"C:\\a.scr/0/Aurora/0|", {L"(none)", L"Aurora"}, {1, 0}},
        {"unterminated last record", L"C:\\a.scr/0/Aurora/0|C:\\c.scr/1/Cut", {L"(none)", L"Aurora"}, {1, 0}},
        {"wide names unchanged", L"C:\\\x0416\x6F22.scr/1/\x0416\x6F22\x00E9/0|", {L"(none)", L"\x0416\x6F22\x00E9"}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> names;
        std::vector<int> inUse;
        for (const ScreenSaverEntry& e : ParseScreenSaverList(c.text, L"(none)")) {
            names.push_back(e.FileName);
            inUse.push_back(e.CurrentlyUse);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(inUse, c.inUse);
    }
    // The none entry has no path, which is why choosing it sends an empty one.
    EXPECT_TRUE(ParseScreenSaverList(L"", L"(none)")[0].FilePath.empty());

    // The title runs from behind the last slash of either kind to the last dot, so a.b.png gives
    // a.b. Where there is no slash or no dot, that side is left uncut.
    const struct {
        const wchar_t* path;
        const wchar_t* title;
    } titles[] = {{L"C:\\Windows\\Web\\Wallpaper\\Windows\\img0.jpg", L"img0"},
                  {L"C:/Pictures/a.b.png", L"a.b"},
                  {L"C:\\Pictures\\noextension", L"noextension"},
                  {L"plain", L"plain"},
                  {L"", L""}};
    for (const auto& t : titles) EXPECT_EQ(FileTitleFromPath(t.path), t.title) << t.path;
}

// ---------------------------------------------------------------- page

TEST_F(WallpaperPage, OpensWithSettingsAndNoScreenSaver) {
    Desktop d;
    d.savers = L"C:\\Windows\\System32\\Mystify.scr/0/Mystify/0|";
    Open(d);
    // The first section starts at 39. The wallpaper section is 388 high and the screen saver
    // section 335, so the second one starts at 427 and the content ends at 762.
    EXPECT_EQ(SectionY(P::kWallpaperSection), 39);
    EXPECT_EQ(SectionY(P::kScreenSaverSection), 39 + 388);
    EXPECT_EQ(page_->m_nVContentsSize, 39 + 388 + 335);
    EXPECT_EQ(Key("WP_INITIALIZE"), 1);
    EXPECT_EQ(WText("WALLPAPER_FILEFULLNAME"), d.wallpaper);
    // The picture does not exist here: the name field says so.
    EXPECT_EQ(WText("WALLPAPER_FILENAME"), LoadLanguageString(L"S_SCREEN_WP_NOFILE").GetString());
    EXPECT_EQ(page_->TypeCombo()->GetCurSel(), 2);
    EXPECT_EQ(page_->ColourButton()->m_crNormal, RGB(0, 0, 255));
    EXPECT_EQ(page_->ResumeCheck().GetCheck(), BST_CHECKED);
    EXPECT_EQ(page_->WaitMinutes(), 10);
    const std::wstring none = LoadLanguageString(L"S_SCREEN_SS_NONE").GetString();
    EXPECT_EQ(SaverNames(), (std::vector<std::wstring>{none, L"Mystify"}));
    // The only record is not in use, so row 0, the none entry, is selected and no preview is
    // started.
    EXPECT_EQ(page_->SaverCombo()->GetCurSel(), 0);
    EXPECT_FALSE(SaverControlsEnabled()) << "nothing in use";
    EXPECT_EQ(Key("SCREENSAVER_RUNNING_PID"), 0);

    // Without the list command: nothing listed, the controls disabled.
    Open(d, {L"CmdScreenSaver::GetList", L"CmdScreenSaver::GetSecure", L"CmdScreenSaver::GetWaitTime"});
    // Not even the none entry is there. An empty list text would still give it, so a missing
    // command and an empty list look different on the page.
    EXPECT_TRUE(SaverNames().empty());
    EXPECT_FALSE(SaverControlsEnabled());
    EXPECT_EQ(Key("SCREENSAVER_SECURE"), 0);
    EXPECT_EQ(page_->ResumeCheck().GetCheck(), BST_UNCHECKED);
}

TEST_F(WallpaperPage, StarterEditionHasOnlyTheScreenSaver) {
    // Set before Open, so that the page is built with the starter edition in force. TearDown puts
    // the other answer back.
    g_pfnIsStarterEdition = Starter;
    Desktop d;
    Open(d);
    EXPECT_EQ(Key("XP_START_EDITION"), 1);
    // An ASSERT, because the first element is read next.
    ASSERT_EQ(page_->m_Sections.size(), 1u);
    EXPECT_EQ(page_->m_Sections[0].id, P::kScreenSaverSection);
    // Without the wallpaper section the screen saver section moves up to 39, and the content ends
    // at 374.
    EXPECT_EQ(page_->m_nVContentsSize, 39 + 335);
    // The controls of the section left out are not created, so the accessors for them return null.
    EXPECT_EQ(page_->TypeCombo(), nullptr);
    const testsupport::ClientPixels p = viewtest::Capture(*page_, L"hub7_wallpaper_starter");
    ASSERT_GT(p.width, 0);
}

TEST_F(WallpaperPage, PreviewRunsWhileShownAndEndsWithThePage) {
    Desktop d;
    // The test saver is the second record and the one in use. With the none entry in row 0, it is
    // row 2 of the combo.
    d.savers = L"C:\\Windows\\System32\\Mystify.scr/0/Mystify/0|" + SaverPath() + L"/1/Test saver/0|";
    Open(d);
    const int pid = Key("SCREENSAVER_RUNNING_PID");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(pid, controller_->PreviewProcessId());
    EXPECT_EQ(WText("SCREENSAVER_FILEPATH"), SaverPath());
    EXPECT_EQ(page_->SaverCombo()->GetCurSel(), 2);
    EXPECT_TRUE(SaverControlsEnabled());
    // A preview is started with /p and the handle of the window to draw in, written as a decimal
    // number.
    const std::wstring window =
        std::to_wstring(reinterpret_cast<UINT_PTR>(page_->PreviewWindow().m_hWnd));
    std::vector<std::wstring> starts = AwaitSaverStarts(1);
    // More than one start is accepted here; the loop further down checks that each of them was a
    // preview in this same window.
    ASSERT_GE(starts.size(), 1u);
    EXPECT_EQ(starts[0], L"\"" + SaverPath() + L"\" /p " + window);
    EXPECT_TRUE(ProcessRuns(pid));

    // Hidden: the preview ends; shown again: a new one starts.
    ShowOtherPage();
    EXPECT_TRUE(ProcessEnds(pid));
    Show();
    const int again = Key("SCREENSAVER_RUNNING_PID");
    ASSERT_GT(again, 0);
    // The new preview is a process of its own, not the ended one reported again.
    EXPECT_NE(again, pid);
    // This also settles the count taken next: the saver writes its log line before it sets the
    // event awaited here, so the line of this preview is already in the log.
    EXPECT_TRUE(ProcessRuns(again));

    // The full-screen test and the settings dialog.
    const size_t before = SaverStarts().size();
    ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, P::kTestButton, 0);
    ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, P::kSettingsButton, 0);
    starts = AwaitSaverStarts(before + 2);
    // Exactly two more, one per button; a preview started again by either click would show as an
    // extra line.
    ASSERT_EQ(starts.size(), before + 2);
    EXPECT_EQ(starts[before], L"\"" + SaverPath() + L"\" /s");
    EXPECT_EQ(starts[before + 1], L"\"" + SaverPath() + L"\" /c");
    for (size_t i = 0; i < before; ++i) EXPECT_EQ(starts[i], L"\"" + SaverPath() + L"\" /p " + window) << i;

    // The page goes: so does its preview.
    CloseTestMainWindow();
    // The view went with the window, so the pointer is dropped before anything can use it.
    page_ = nullptr;
    EXPECT_TRUE(ProcessEnds(again));
}

TEST_F(WallpaperPage, ChoosingAScreenSaver) {
    Desktop d;
    // Row 0 is the none entry, rows 1 and 2 are the two savers named Twin, and row 3 is the test
    // saver, whose preview runs at first.
    d.savers = L"C:\\one\\Twin.scr/0/Twin/0|C:\\two\\Twin.scr/0/Twin/0|" + SaverPath() + L"/1/Test saver/0|";
    Open(d);
    const int pid = Key("SCREENSAVER_RUNNING_PID");
    ASSERT_GT(pid, 0);
    const std::wstring user = User();

    // The none entry: an empty path, no waiting time; the preview stops.
    ChooseSaver(0);
    EXPECT_TRUE(ProcessEnds(pid));
    // Nothing stands between the first "s:" and the next argument, which is the empty path. The
    // prefix takes in SetWaitTime and SetSecure as well, so the single entry also shows that
    // neither was sent.
    EXPECT_EQ(NewPushes(L"CmdScreenSaver::Set"),
              (std::vector<std::wstring>{L"CmdScreenSaver::SetScreenSaver s: s:" + user}));

    // A name listed twice takes the first path; the box's minutes follow.
    Mark();
    ChooseSaver(1);
    // The 10 minutes of the box go out as 10 x 60 = 600 seconds, after the saver itself has been
    // set.
    EXPECT_EQ(NewPushes(L"CmdScreenSaver::Set"),
              (std::vector<std::wstring>{L"CmdScreenSaver::SetScreenSaver s:C:\\one\\Twin.scr s:" + user,
                                         L"CmdScreenSaver::SetWaitTime v:600 s:" + user}));
}

TEST_F(WallpaperPage, WaitingTimePasswordTypeAndHelp) {
    Desktop d;
    // Marked as in use, because without a saver in use the wait box is disabled and the arrows
    // could not be tested.
    d.savers = L"C:\\Windows\\System32\\Mystify.scr/1/Mystify/0|";
    Open(d);
    const std::wstring user = User();
    CArBtnEditBox* box = page_->WaitBox();
    ASSERT_TRUE(box->IsWindowEnabled());
    // Arrows: the box counts minutes, the command takes seconds.
    ::SendMessageW(box->m_hWnd, widgets::kButtonClicked, P::kWaitUp, 0);
    viewtest::Pump();
    EXPECT_EQ(page_->WaitMinutes(), 11);
    page_->SetWaitMinutes(1);
    ::SendMessageW(box->m_hWnd, widgets::kButtonClicked, P::kWaitDown, 0);
    viewtest::Pump();
    EXPECT_EQ(page_->WaitMinutes(), 1) << "not below 1";
    page_->SetWaitMinutes(6);
    ::SendMessageW(box->m_hWnd, widgets::kButtonClicked, P::kWaitDown, 0);
    viewtest::Pump();
    // One push per arrow click: 10 + 1 = 11 minutes give 660, the click at the lower limit sends
    // its 1 minute again as 60, and 6 - 1 = 5 give 300. The calls to SetWaitMinutes add no push of
    // their own.
    EXPECT_EQ(NewPushes(L"CmdScreenSaver::SetWaitTime"),
              (std::vector<std::wstring>{L"CmdScreenSaver::SetWaitTime v:660 s:" + user,
                                         L"CmdScreenSaver::SetWaitTime v:60 s:" + user,
                                         L"CmdScreenSaver::SetWaitTime v:300 s:" + user}));

    // The resume box: its click, and the model's state (other values ignored).
    Mark();
    // Cleared before the click is reported, since BN_CLICKED does not carry the state of the box;
    // the expected v:0 is that state.
    page_->ResumeCheck().SetCheck(BST_UNCHECKED);
    ::SendMessageW(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(P::kResumeCheck, BN_CLICKED),
                   reinterpret_cast<LPARAM>(page_->ResumeCheck().m_hWnd));
    EXPECT_EQ(NewPushes(L"CmdScreenSaver::SetSecure"),
              (std::vector<std::wstring>{L"CmdScreenSaver::SetSecure v:0 s:" + user}));
    // The value 2 comes once after 1 and once after 0. It has to leave the box checked the first
    // time and unchecked the second, which a fixed reaction to 2 could not do.
    for (const auto& c : {std::make_pair(1, BST_CHECKED), std::make_pair(2, BST_CHECKED),
                          std::make_pair(0, BST_UNCHECKED), std::make_pair(2, BST_UNCHECKED)}) {
        page_->GetModel()->SetValue("SCREENSAVER_SECURE", c.first);
        page_->GetModel()->Notify();
        EXPECT_EQ(page_->ResumeCheck().GetCheck(), c.second) << c.first;
    }

    // The display type.
    Mark();
    page_->TypeCombo()->SetCurSel(3);
    ::SendMessageW(page_->m_hWnd, widgets::kComboSelectionChanged, P::kTypeCombo, 3);
    EXPECT_EQ(NewPushes(L"CmdWallpaper::"),
              (std::vector<std::wstring>{L"CmdWallpaper::SetWallpaperStyle v:3 s:" + user}));
    // The choice is kept in the model as well as sent, with the same number as the row.
    EXPECT_EQ(Key("WALLPAPER_TYPE"), 3);

    Mark();
    ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, P::kHelpButton, 0);
    // With the default prefix this list holds every command pushed since the mark, so the click
    // sends the help command and nothing else.
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{L"CmdProgramExecution::CmdExecuteHelp s:" +
                                                      std::wstring(BuildHelpPath(8).GetString())}));
}

// A picture file of one colour for the preview.
std::wstring WritePicture(const wchar_t* name, int w, int h, Gdiplus::Color colour) {
    const std::wstring path = Folder() + name;
    Gdiplus::Bitmap bitmap(w, h, PixelFormat32bppARGB);
    {
        // The inner block ends the Graphics before the bitmap is saved, so the drawing is complete
        // by then.
        Gdiplus::Graphics g(&bitmap);
        Gdiplus::SolidBrush brush(colour);
        g.FillRectangle(&brush, 0, 0, w, h);
    }
    CLSID png = {};
    UINT count = 0, size = 0;
    // `size` is in bytes and larger than `count` structures, because the strings they point to lie
    // behind them in the same buffer. That is why the buffer is made of bytes and has to outlive
    // the loop below.
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (std::wstring(codecs[i].MimeType) == L"image/png") png = codecs[i].Clsid;
    bitmap.Save(path.c_str(), &png, nullptr);
    return path;
}

TEST_F(WallpaperPage, WallpaperPreviewPerDisplayType) {
    // The pictures are drawn before the first window opens, so GDI+ has to be started here
    // already.
    viewtest::StartGdiplus();
    const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
    // The colours expected below rest on this: only on a screen wider than it is high does a
    // square picture leave bars at the left and right when it is fitted.
    ASSERT_GT(sw, sh) << "a wide screen";
    // Sized from the screen, so that the pictures keep their proportions to it at any resolution:
    // the square is as high as the screen, the small one an eighth of it each way.
    const std::wstring square = WritePicture(L"square.png", sh, sh, Gdiplus::Color(255, 255, 0, 0));
    const std::wstring small = WritePicture(L"small.png", sw / 8, sh / 8, Gdiplus::Color(255, 255, 0, 0));
    const std::wstring dot = WritePicture(L"dot.png", 1, 1, Gdiplus::Color(255, 255, 0, 0));
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    // Probes inside the preview (42, 115)-(176, 193): left and right edge
    // middles, top middle, centre, corner.
    struct Expect {
        COLORREF left, right, top, centre, corner;
    };
    // The preview is 134 by 78. Fitted, the square becomes 78 wide and leaves (134 - 78) / 2 = 28
    // pixels of blue on each side, where the left, right and corner probes fall. Filled, it is 134
    // wide and its height overlaps, so all five probes are red.
    const struct {
        const char* name;
        const std::wstring* picture;
        int type;
        Expect want;
    } cases[] = {
        {"fill: square picture as wide as the preview", &square, 0, {red, red, red, red, red}},
        {"fit: square picture as high as the preview", &square, 1, {blue, blue, red, red, blue}},
        {"stretch", &square, 2, {red, red, red, red, red}},
        {"tile: small pictures cover the preview", &small, 3, {red, red, red, red, red}},
        {"tile: a one-pixel picture does not stall", &dot, 3, {red, red, red, red, red}},
        {"centre: a small picture in the middle", &small, 4, {blue, blue, blue, red, blue}},
        {"unknown type: the background alone", &square, 7, {blue, blue, blue, blue, blue}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop d;
        d.wallpaper = *c.picture;
        d.type = c.type;
        // Each case gets a new window, so nothing drawn for the type before it is left over.
        Open(d);
        // Holds for the unknown type too: the picture is loaded there, although only the
        // background is drawn.
        EXPECT_TRUE(page_->HasWallpaperPicture());
        EXPECT_EQ(WText("WALLPAPER_FILENAME"), FileTitleFromPath(*c.picture));
        // The name carries only the type, so the two tile cases write the same file and the
        // one-pixel case is the one that stays.
        const testsupport::ClientPixels p =
            viewtest::Capture(*page_, L"hub7_wallpaper_type_" + std::to_wstring(c.type));
        ASSERT_GT(p.width, 0);
        // The section's offset counts from the top of the scrolled content; taking off the scroll
        // position gives its place in the captured client area.
        const int y = SectionY(P::kWallpaperSection) - page_->m_nVPos;
        const RECT r = P::kPreviewRect;
        const int midX = (r.left + r.right) / 2, midY = y + (r.top + r.bottom) / 2;
        // The edge probes sit 3 pixels inside the preview, off its very border, and the comparison
        // allows 12 steps per channel, which leaves room for blending when the picture is scaled.
        EXPECT_NEAR_COLOUR(p, r.left + 3, midY, c.want.left);
        EXPECT_NEAR_COLOUR(p, r.right - 3, midY, c.want.right);
        EXPECT_NEAR_COLOUR(p, midX, y + r.top + 3, c.want.top);
        EXPECT_NEAR_COLOUR(p, midX, midY, c.want.centre);
        EXPECT_NEAR_COLOUR(p, r.left + 3, y + r.top + 3, c.want.corner);
    }
}

}  // namespace
