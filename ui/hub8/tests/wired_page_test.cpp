// The wired network page, its profile popup and the popup's editor in this
// process, the public API bound to the fake command module: scripted
// profile lists, rows clicked and octets typed with real mouse and key
// messages, the engine's checks answered by the fake module.
#include "pages/ContentsChild_NET_Wired.h"
#include "hub_utils.h"
#include "pages/Popup_WiredDlg.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/fakecmd.h>
#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include "display_test_support.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using display_test::FindThreadWindow;

namespace {

// Held as a function static in SetUpTestSuite, so GDI+ starts once in the process even though two
// suites share that function. The token stays in the object for as long as the session lasts.
struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

// Drains this thread's queue and returns as soon as it is empty; it never waits for a message to
// arrive. Due thread timers come out of PeekMessage too, so a modal popup opened by a posted click
// runs its whole life inside one DispatchMessage call here.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// A position in the fake module's push log. A test takes a mark before it acts and hands it to the
// helpers below, which then ignore whatever SetUp, Show or earlier steps pushed.
size_t Mark() { return FakeCmdPushes().size(); }
std::vector<FakePush> PushesSince(size_t from) {
    std::vector<FakePush> all = FakeCmdPushes();
    // The clamp covers a mark beyond the end of the log: the result is then an empty list instead
    // of an iterator range outside the vector. The log is copied first, so both iterators belong
    // to one snapshot even if a worker pushes meanwhile.
    return std::vector<FakePush>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
}
std::vector<std::wstring> NamesSince(size_t from) {
    std::vector<std::wstring> names;
    for (const FakePush& p : PushesSince(from)) names.push_back(p.command);
    return names;
}
bool Pushed(size_t from, const std::wstring& name) {
    for (const FakePush& p : PushesSince(from))
        if (p.command == name) return true;
    return false;
}
// Later matches overwrite earlier ones, so the newest push of that name wins. Without a match the
// value-initialised push comes back, and a comparison of its params with a non-empty list fails in
// the test instead of reading an older push.
FakePush LastOf(size_t from, const std::wstring& name) {
    FakePush found{};
    for (const FakePush& p : PushesSince(from))
        if (p.command == name) found = p;
    return found;
}

// One list record as the engine writes it.
std::wstring Record(int key, const std::wstring& name, const std::wstring& ip, int inUse, int applied,
                    const std::wstring& dhcp = L"no", const std::wstring& mask = L"255.255.255.0",
                    const std::wstring& gateway = L"10.0.0.1", const std::wstring& dns1 = L"8.8.8.8",
                    const std::wstring& dns2 = L"") {
    return std::to_wstring(key) + L"/" + name + L"/" + ip + L"/" + std::to_wstring(inUse) + L"/" +
           std::to_wstring(applied) + L"/" + dhcp + L"/" + mask + L"/" + gateway + L"/" + dns1 + L"/" + dns2 + L"|";
}

// Steps run one per thread-timer tick inside modal loops; a step that
// returns false is tried again on the next tick.
class ModalScript {
public:
    using Step = std::function<bool()>;
    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        current_ = this;
        // With no window the timer belongs to the thread, and any loop that dispatches messages
        // calls Tick. That is how steps go on while a popup or a message box holds the test inside
        // its own modal loop.
        timer_ = ::SetTimer(nullptr, 0, 15, &ModalScript::Tick);
    }
    ~ModalScript() {
        ::KillTimer(nullptr, timer_);
        // KillTimer does not take back a timer message already queued. Such a late tick finds null
        // here and returns instead of reaching a destroyed script.
        current_ = nullptr;
    }
    [[nodiscard]] size_t Done() const noexcept { return next_; }
    [[nodiscard]] bool Finished() const noexcept { return next_ == steps_.size(); }

private:
    // A timer callback gets no user data, so the running script is found through current_. At most
    // one step runs in a tick, which leaves the messages a step has posted to be handled before
    // the next step looks at their effect.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalScript* self = current_;
        // busy_ stops a nested tick: if a step ends up in a message loop of its own, the timer
        // keeps firing there and would start the same step a second time, because next_ moves only
        // after the step has returned true.
        if (!self || self->next_ >= self->steps_.size() || self->busy_) return;
        self->busy_ = true;
        if (self->steps_[self->next_]()) ++self->next_;
        self->busy_ = false;
    }
    // One script at a time: a second one created while the first lives would take over the ticks,
    // and its destructor would leave none current.
    static inline ModalScript* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool busy_ = false;
    UINT_PTR timer_ = 0;
};

// Found anew at each call, because every opening makes another window. FromHandlePermanent returns
// only objects MFC already maps on this thread, so foreign windows give null and the cast then
// picks the popup; null also means that no popup is open.
CPopup_WiredDlg* OpenPopup() {
    HWND h = FindThreadWindow([](HWND w) { return dynamic_cast<CPopup_WiredDlg*>(CWnd::FromHandlePermanent(w)); });
    return h ? dynamic_cast<CPopup_WiredDlg*>(CWnd::FromHandlePermanent(h)) : nullptr;
}
// The octet and name fields are children of the popup's editor, not of the popup itself. The
// handle is null while either is absent, so steps should first wait for OpenPopup.
HWND Field(UINT id) {
    CPopup_WiredDlg* popup = OpenPopup();
    return popup && popup->Editor() ? ::GetDlgItem(popup->Editor()->GetSafeHwnd(), static_cast<int>(id)) : nullptr;
}
std::wstring FieldText(UINT id) { return WindowText(Field(id)); }
// The "Settings" message box over the popup.
HWND MessageBoxWindow() {
    return FindThreadWindow([](HWND w) {
        wchar_t cls[16] = {};
        ::GetClassNameW(w, cls, 16);
        // "#32770" is the system's dialog class, shared by message boxes and ordinary dialogs, so
        // the title is needed as well to tell this box from another dialog.
        return std::wstring(cls) == L"#32770" && WindowText(w) == L"Settings";
    });
}
// A system message box gives its text control the id 0xFFFF.
std::wstring MessageText(HWND box) { return WindowText(::GetDlgItem(box, 0xFFFF)); }
// The box can still be up when this returns. Steps that follow test MessageBoxWindow again and let
// themselves be retried until it has gone.
bool CloseMessageBox(HWND box) { return Post(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
// Once the message box is up: its text, and the box closed.
bool ReadAndCloseMessageBox(std::wstring& shown) {
    HWND box = MessageBoxWindow();
    // False makes the script try again on the next tick, so the step doubles as the wait for the
    // box to appear.
    if (!box) return false;
    shown = MessageText(box);
    return CloseMessageBox(box);
}
bool ClickPopupButton(UINT id) {
    CPopup_WiredDlg* popup = OpenPopup();
    return popup && popup->Button(id) && ClickAt(popup->Button(id)->GetSafeHwnd(), 20, 10);
}

// Timer callbacks take no context, so what GuardTick and PasteTick need is kept in these globals,
// set by the test just before it starts the timer.
DWORD g_guardStart = 0;
HWND g_pasteField = nullptr;
const wchar_t* g_pasteText = L"";
bool g_pasted = false;
// Runs once: the timer is killed before the text is sent, because the replacement may raise a
// message box whose loop would fire the same timer again and paste twice.
void CALLBACK PasteTick(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    ::SendMessageW(g_pasteField, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(g_pasteText));
    // Set only after SendMessage has returned, so after any message box raised by the paste has
    // been closed. The script waits for this flag before it reads the field.
    g_pasted = true;
}
void CALLBACK GuardTick(HWND, UINT, UINT_PTR, DWORD) {
    // The unsigned difference stays right when the tick count wraps to zero. Until 30 seconds have
    // passed since RunPopup began, the guard does nothing.
    if (::GetTickCount() - g_guardStart < 30000) return;
    // The box goes first, since it is modal over the popup and its loop sits on top of the
    // popup's. The guard keeps ticking each half second, so whatever is still open then is tried
    // again.
    if (HWND box = MessageBoxWindow()) CloseMessageBox(box);
    if (CPopup_WiredDlg* popup = OpenPopup()) popup->EndAsCancel();
}

// Expected messages go through the same language table as the page's, so the tests compare string
// keys and do not depend on the wording or language loaded.
std::wstring Text(const wchar_t* key) { return LoadLanguageString(key).GetString(); }

class Hub8WiredPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Both Hub8WiredPage and Hub8WiredPixels run this function. The statics make each piece
        // once, in this order: GDI+, the simulated instance, then the API bound within that
        // instance. The instance is held by a pointer that is not deleted, so it lasts as long as
        // the process.
        static GdiplusSession gdiplus;
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-wired");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    void SetUp() override {
        // The direction is a process-wide setting and has to be in place before the host and page
        // are created and laid out below.
        kit8::SetRightToLeftLayout(rightToLeft_);
        SetInformation(1, 1);
        // The default list the row numbers in the tests refer to: row 0 is "Office" (key 1, in use
        // and applied), row 1 "Lab" (key 2, static), row 2 "Home" (key 3, DHCP). Tests that need
        // another list define it again and call Show.
        SetList(Record(1, L"Office", L"10.0.0.5", 1, 1) + Record(2, L"Lab", L"192.168.1.9", 0, 0) +
                Record(3, L"Home", L"172.16.0.2", 0, 0, L"yes"));
        // The leading "yes" says the adapter is on DHCP. An add popup then starts with empty
        // fields, although this answer carries addresses too; several tests rely on typing into
        // empty fields.
        FakeCmdDefine(L"CmdWiredNetwork::GetCurrentIPInfo",
                      {FakeResult::Text(L"yes"), FakeResult::Text(L"10.1.2.3"), FakeResult::Text(L"255.0.0.0"),
                       FakeResult::Text(L"10.0.0.1"), FakeResult::Text(L"1.1.1.1"), FakeResult::Text(L"")});
        // 0 is the success result for these commands; the rejection test redefines OnAddProfile
        // with -1 to make a save fail.
        for (const wchar_t* name : {L"CmdWiredNetwork::OnDHCP", L"CmdWiredNetwork::OnStatic",
                                    L"CmdWiredNetwork::OnDeleteProfile", L"CmdWiredNetwork::OnAddProfile",
                                    L"CmdWiredNetwork::OnModifyProfile"})
            FakeCmdDefine(name, {FakeResult::Value(0)});
        FakeCmdDefine(L"CmdWiredNetwork::GetProfileNameValid", {FakeResult::Value(1)});
        // First the verdict, then a code for the part at fault. The code matters only when the
        // verdict is 0, so with a verdict of 1 the 0 here does not mean a bad address.
        FakeCmdDefine(L"CmdWiredNetwork::GetIPSettingValid", {FakeResult::Value(1), FakeResult::Value(0)});
        host_ = std::make_unique<CWnd>();
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8WiredHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 520, 470}, nullptr, 0));
        page_ = std::make_unique<CViewContentsChild_NET_Wired>(host_.get(), &model_);
        ASSERT_TRUE(page_->CreateWindowIn(host_.get()));
        page_->MoveWindow(0, 0, 500, 460);
        page_->ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override {
        // The page's window goes while its parent still exists, and the page object before the
        // host. page_ may be null here, because TearDown also runs after a failed assertion in
        // SetUp.
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        host_->DestroyWindow();
        // Puts the process-wide direction back, so a mirrored run does not leak into tests of
        // other fixtures in the same process.
        kit8::SetRightToLeftLayout(0);
    }

    static void SetInformation(int mode, int applied) {
        // Mode 0 shows the page as DHCP, mode 1 as static. The command name has to stay spelled
        // like this: the mode test finds the very same string in the push log, sent by the page.
        FakeCmdDefine(L"CmdWiredNetwork::GetInformaion", {FakeResult::Value(mode), FakeResult::Value(applied)});
    }
    static void SetList(const std::wstring& text) {
        FakeCmdDefine(L"CmdWiredNetwork::GetProfileList", {FakeResult::Text(text)});
    }
    // Activation makes the page ask the engine again, so a test can change the scripted answers
    // and call Show a second time to see them on the same page.
    void Show() {
        page_->OnActivate(true);
        Pump();
    }
    int Rows() const { return static_cast<int>(page_->List()->m_rows.size()); }
    HWND ListWindow() const { return page_->List()->GetSafeHwnd(); }
    // The list's rows start below its header.
    int RowY(int row) const { return page_->List()->m_nHeaderHeight + row * 35 + 17; }
    // The click is handled before this returns, so the selection can be checked on the next line.
    // RowY aims at the middle of a 35 pixel row: row 1 is hit 52 pixels below the header's height.
    void ClickRow(int row) {
        ClickAt(ListWindow(), 150, RowY(row));
        Pump();
    }
    // Posts only the second half of a double click. Callers use ClickRow on the same row first,
    // which gives the down, up, double click, up order that a real mouse produces.
    void DoubleClickRow(int row) {
        const LPARAM at = MAKELPARAM(150, RowY(row));
        Post(ListWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        Post(ListWindow(), WM_LBUTTONUP, 0, at);
        Pump();
    }
    // For a button that opens the popup, the popup's modal loop runs inside this Pump, so the call
    // comes back only when the popup has ended.
    void ClickButton(UINT id) {
        ClickAt(::GetDlgItem(page_->GetSafeHwnd(), static_cast<int>(id)), 8, 8);
        Pump();
    }
    // Runs the popup that a page button opens through the steps; whether
    // every step ran.
    bool RunPopup(UINT opener, std::vector<ModalScript::Step> steps) {
        // A script that stalls ends the popup (and fails) instead of hanging.
        const DWORD start = ::GetTickCount();
        // An extra step that succeeds at once is put in front, so the index in the failure text is
        // shifted: "stalled at step 1" means the caller's first step never returned true.
        steps.insert(steps.begin(), [] { return true; });
        // The script's timer has to be running before the opener is clicked, because the click
        // does not return until the popup closes and only the ticks can close it.
        ModalScript script(std::move(steps));
        g_guardStart = start;
        const UINT_PTR guard = ::SetTimer(nullptr, 0, 500, &GuardTick);
        ClickButton(opener);
        // Both conditions are needed: the last step merely asks the popup to close, so the script
        // can be finished while the window is still there. The limit lies beyond the guard's 30
        // seconds, which leaves the guard time to end a stalled popup.
        PumpUntil([&] { return script.Finished() && !OpenPopup(); }, 60000);
        ::KillTimer(nullptr, guard);
        EXPECT_TRUE(script.Finished()) << "stalled at step " << script.Done();
        return script.Finished() && !OpenPopup();
    }

    int rightToLeft_ = 0;
    // Declared before host_ and page_ and therefore destroyed after them: the page holds a pointer
    // to this model.
    Model model_;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<CViewContentsChild_NET_Wired> page_;
};

// Only text closed by "|" counts as a record, so a cut-off tail is dropped whole. Numbers are read
// from their leading digits: "12abc" becomes key 12, and "x" becomes key 0 without the record
// being refused.
TEST(Hub8WiredList, RecordsFieldsLimitsAndCutText) {
    const std::wstring longName(150, L'n');
    struct Case {
        const char* what;
        std::wstring text;
        std::vector<int> keys;
    } cases[] = {
        {"empty", L"", {}},
        {"one record", L"5/Office/10.0.0.5/1/1/no/255.0.0.0/10.0.0.1/8.8.8.8/|", {5}},
        {"text after the last record", L"5/A/1.2.3.4/0/0/no/m/g/d/e|6/B/5.6", {5}},
        {"no record end", L"5/A/1.2.3.4/0/0/no/m/g/d/e", {}},
        {"key not a number", L"x/A/1/0/0/no/m/g/d/e|12abc/B/2/0/0/no/m/g/d/e|", {0, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<WiredProfileEntry> entries = ParseWiredProfileList(c.text);
        // Fatal on purpose: the loop below indexes keys by the number of entries and would run
        // past its end if the counts differed.
        ASSERT_EQ(entries.size(), c.keys.size());
        for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].Profile.ProfileKey, c.keys[i]);
    }
    const WiredProfileEntry one = ParseWiredProfileList(cases[1].text)[0];
    EXPECT_STREQ(one.Profile.ProfileName, L"Office");
    EXPECT_STREQ(one.Profile.IPInfo.IPAddress, L"10.0.0.5");
    EXPECT_EQ(one.CurrentUse, 1);
    EXPECT_EQ(one.Activated, 1);
    EXPECT_STREQ(one.Profile.IPInfo.DHCPEnabled, L"no");
    EXPECT_STREQ(one.Profile.IPInfo.SubnetMask, L"255.0.0.0");
    EXPECT_STREQ(one.Profile.IPInfo.Gateway, L"10.0.0.1");
    EXPECT_STREQ(one.Profile.IPInfo.PrimaryDNS, L"8.8.8.8");
    EXPECT_STREQ(one.Profile.IPInfo.AlternateDNS, L"");

    // A "/" inside a value shifts the later fields.
    const WiredProfileEntry split = ParseWiredProfileList(L"7/A/B/1.2.3.4/1/0/no/m/g/d/e|")[0];
    // The extra "/" moves every later value one field on: the name ends at "A", "B" lands in the
    // address, and the real address in the in-use number.
    EXPECT_STREQ(split.Profile.ProfileName, L"A");
    EXPECT_STREQ(split.Profile.IPInfo.IPAddress, L"B");
    EXPECT_EQ(split.CurrentUse, 1);  // "1.2.3.4": its leading digits
    // Fields longer than their record field are cut.
    const WiredProfileEntry cut =
        ParseWiredProfileList(L"1/" + longName + L"/" + std::wstring(60, L'9') + L"/0/0/enabled/m/g/d/e|")[0];
    // The record's arrays hold their text plus a terminator, which leaves 99 characters for the
    // name, 49 for an address and 4 for the DHCP word, so "enabled" becomes "enab".
    EXPECT_EQ(std::wstring(cut.Profile.ProfileName), longName.substr(0, 99));
    EXPECT_EQ(std::wstring(cut.Profile.IPInfo.IPAddress), std::wstring(49, L'9'));
    EXPECT_STREQ(cut.Profile.IPInfo.DHCPEnabled, L"enab");
}

TEST_F(Hub8WiredPage, RowsCarryTheInUseMarkAndTheWholeListIsRead) {
    std::wstring text = Record(5, L"InUse", L"10.0.0.5", 1, 1) + Record(6, L"UsedNotApplied", L"10.0.0.6", 1, 0) +
                        Record(7, L"Other", L"10.0.0.7", 0, 1);
    // Far past 512 characters: every record reaches the list.
    for (int i = 0; i < 30; ++i) text += Record(100 + i, L"Far" + std::to_wstring(i) + std::wstring(30, L'x'), L"1.1.1.1", 0, 0);
    ASSERT_GT(text.size(), 2000u);
    SetList(text);
    Show();
    // 3 named records and the 30 from the loop; the last of them, "Far29", is therefore row 32.
    ASSERT_EQ(Rows(), 33);
    kit8::CEvoListCtrl* list = page_->List();
    // Column first, then row. Column 0 carries the mark, column 1 the name and column 2 the
    // address.
    EXPECT_EQ(list->GetItemText(1, 0).text, L"InUse");
    EXPECT_EQ(list->GetItemText(2, 0).text, L"10.0.0.5");
    // The mark needs both numbers, in use and applied, while the cell's flag follows in use alone.
    // The three named records cover 1/1, 1/0 and 0/1.
    EXPECT_EQ(list->GetItemText(0, 0).image, page_->InUseSlot());
    EXPECT_EQ(list->GetItemText(0, 0).flag, 1);
    EXPECT_EQ(list->GetItemText(0, 1).image, nullptr) << "in use, not applied: no mark";
    EXPECT_EQ(list->GetItemText(0, 1).flag, 1);
    EXPECT_EQ(list->GetItemText(0, 2).image, nullptr);
    EXPECT_EQ(list->GetItemText(0, 2).flag, 0);
    EXPECT_EQ(list->GetItemText(1, 32).text, L"Far29" + std::wstring(30, L'x'));

    // An empty list text: no rows, no error.
    SetList(L"");
    Show();
    EXPECT_EQ(Rows(), 0);
}

TEST_F(Hub8WiredPage, ModesFollowTheEngineAndTheChoices) {
    SetInformation(0, 0);
    size_t mark = Mark();
    Show();
    // In DHCP mode the page asks for the mode only; the profile list is not read until it is to be
    // shown.
    EXPECT_EQ(NamesSince(mark), std::vector<std::wstring>{L"CmdWiredNetwork::GetInformaion"});
    // 180 is the DHCP choice and 181 the static one; exactly one of them is checked at a time.
    EXPECT_TRUE(page_->Choice(180)->m_bChecked);
    EXPECT_FALSE(page_->Choice(181)->m_bChecked);
    EXPECT_FALSE(::IsWindowVisible(ListWindow()));
    EXPECT_FALSE(::IsWindowVisible(page_->Button(185)->GetSafeHwnd()));

    // DHCP while DHCP shows: nothing. Static: the list, no adapter change.
    mark = Mark();
    ClickButton(180);
    EXPECT_TRUE(NamesSince(mark).empty());
    ClickButton(181);
    // Choosing static reads and shows the list but connects nothing. The adapter changes only when
    // a profile is connected, hence no OnStatic in the log.
    EXPECT_EQ(NamesSince(mark), std::vector<std::wstring>{L"CmdWiredNetwork::GetProfileList"});
    EXPECT_EQ(model_.GetValue("WIREDNET_STATIC_STATUS"), 1);
    EXPECT_TRUE(page_->Choice(181)->m_bChecked);
    EXPECT_FALSE(page_->Choice(180)->m_bChecked);
    for (UINT id : {182u, 183u, 184u, 185u}) EXPECT_TRUE(::IsWindowVisible(page_->Button(id)->GetSafeHwnd()));
    EXPECT_TRUE(::IsWindowVisible(ListWindow()));
    EXPECT_EQ(Rows(), 3);
    mark = Mark();
    ClickButton(181);
    EXPECT_TRUE(NamesSince(mark).empty());

    // DHCP: pushed by a worker; after its pause the page's timer runs one
    // period on this thread, then stops.
    ClickButton(180);
    EXPECT_EQ(model_.GetValue("WIREDNET_STATIC_STATUS"), 0);
    EXPECT_FALSE(::IsWindowVisible(ListWindow()));
    ASSERT_TRUE(PumpUntil([&] { return Pushed(mark, L"CmdWiredNetwork::OnDHCP"); }, 30000));
    // The push comes from another thread, so the page's thread is not held up while the engine
    // works.
    EXPECT_NE(LastOf(mark, L"CmdWiredNetwork::OnDHCP").thread_id, ::GetCurrentThreadId());
    // The worker pauses after its push before the timer is started, so at the moment the push is
    // seen the timer is still off.
    EXPECT_FALSE(page_->WiredController()->IsTimerOn());
    using Controller = Controller_ContentsChild_NET_Wired;
    ASSERT_TRUE(PumpUntil([&] { return page_->WiredController()->IsTimerOn(); }, Controller::kDhcpPauseMs + 30000));
    ASSERT_TRUE(PumpUntil([&] { return !page_->WiredController()->IsTimerOn(); }, Controller::kTimerMs + 30000));
    // The mark was taken before the DHCP click, so this covers the worker and the timer's whole
    // period: neither reads the profile list while the page is on DHCP.
    EXPECT_EQ(NamesSince(mark), std::vector<std::wstring>{L"CmdWiredNetwork::OnDHCP"});
}

TEST_F(Hub8WiredPage, ConnectEditAndDeleteFollowTheProfileKeyOnAFreshList) {
    Show();
    ASSERT_EQ(Rows(), 3);
    // Nothing selected: a warning, nothing pushed.
    size_t mark = Mark();
    // 183 edits, 184 deletes and 185 connects, and each of them needs a selected row. 182 adds a
    // profile and is left out because it needs none.
    for (UINT id : {183u, 184u, 185u}) ClickButton(id);
    EXPECT_TRUE(NamesSince(mark).empty());

    // "Lab" (key 2) selected; meanwhile a profile came before it.
    ClickRow(1);
    ASSERT_EQ(page_->List()->m_nSelectedRow, 1);
    // "Lab" moves from row 1 to row 2 while the page still shows and selects the old row 1.
    // Connecting by row number would now push "Office"; the page has to look up key 2 in the list
    // it reads afresh.
    SetList(Record(9, L"New", L"10.9.9.9", 0, 0) + Record(1, L"Office", L"10.0.0.5", 1, 1) +
            Record(2, L"Lab", L"192.168.1.9", 0, 0));
    mark = Mark();
    ClickButton(185);
    ASSERT_TRUE(PumpUntil([&] { return Pushed(mark, L"CmdWiredNetwork::OnStatic"); }, 30000));
    const FakePush connect = LastOf(mark, L"CmdWiredNetwork::OnStatic");
    EXPECT_EQ(connect.params, std::vector<std::wstring>{L"s:Lab"});
    EXPECT_NE(connect.thread_id, ::GetCurrentThreadId());
    EXPECT_EQ(model_.GetValue("WIREDNET_IPINFO_PROFILEKEY"), 2);
    // After the pause the list is read again on this thread.
    const size_t afterPush = Mark();
    ASSERT_TRUE(PumpUntil([&] { return Pushed(afterPush, L"CmdWiredNetwork::GetProfileList"); },
                          Controller_ContentsChild_NET_Wired::kStaticPauseMs + 30000));
    EXPECT_EQ(LastOf(afterPush, L"CmdWiredNetwork::GetProfileList").thread_id, ::GetCurrentThreadId());
    EXPECT_EQ(Rows(), 3);
    EXPECT_TRUE(page_->WiredController()->IsTimerOn());

    // The selected profile gone from the fresh list: nothing acts on another.
    ClickRow(2);  // "Lab" again
    // Key 2 is missing and the selected row number now belongs to "Else", which neither button may
    // touch.
    SetList(Record(9, L"New", L"10.9.9.9", 0, 0) + Record(1, L"Office", L"10.0.0.5", 1, 1) +
            Record(4, L"Else", L"10.4.4.4", 0, 0));
    mark = Mark();
    // Taken before the clicks, so that the wait afterwards covers just the threads started by
    // them. Without it a wrongly started worker could push after the check had already passed.
    const std::vector<DWORD> threads = ProcessThreads();
    ClickButton(184);
    ClickButton(185);
    // A connect would push from a worker of its own.
    EXPECT_TRUE(WaitForThreadsEndedSince(threads));
    Pump();
    // One list reading for each button: both look for the key on a fresh list, do not find it and
    // stop.
    EXPECT_EQ(NamesSince(mark), (std::vector<std::wstring>{L"CmdWiredNetwork::GetProfileList",
                                                           L"CmdWiredNetwork::GetProfileList"}));

    // Delete: no question, the name, the list again.
    SetList(Record(9, L"New", L"10.9.9.9", 0, 0) + Record(1, L"Office", L"10.0.0.5", 1, 1) +
            Record(2, L"Lab", L"192.168.1.9", 0, 0));
    Show();
    ClickRow(2);
    mark = Mark();
    ClickButton(184);
    // The order matters: the fresh list to turn the key into a name, the deletion by that name,
    // then the list again so the page shows what is left.
    EXPECT_EQ(NamesSince(mark), (std::vector<std::wstring>{L"CmdWiredNetwork::GetProfileList",
                                                           L"CmdWiredNetwork::OnDeleteProfile",
                                                           L"CmdWiredNetwork::GetProfileList"}));
    EXPECT_EQ(LastOf(mark, L"CmdWiredNetwork::OnDeleteProfile").params, std::vector<std::wstring>{L"s:Lab"});
}

TEST_F(Hub8WiredPage, DoubleClickConnectsOnlyARowNotInUse) {
    Show();
    // One mark serves both halves: the first must leave no OnStatic after it, so the push found in
    // the second half can only come from "Lab".
    size_t mark = Mark();
    const std::vector<DWORD> threads = ProcessThreads();
    ClickRow(0);
    DoubleClickRow(0);  // "Office", in use
    // A connect would push from a worker of its own.
    EXPECT_TRUE(WaitForThreadsEndedSince(threads));
    Pump();
    EXPECT_FALSE(Pushed(mark, L"CmdWiredNetwork::OnStatic"));
    ClickRow(1);
    DoubleClickRow(1);
    ASSERT_TRUE(PumpUntil([&] { return Pushed(mark, L"CmdWiredNetwork::OnStatic"); }, 30000));
    EXPECT_EQ(LastOf(mark, L"CmdWiredNetwork::OnStatic").params, std::vector<std::wstring>{L"s:Lab"});
}

TEST_F(Hub8WiredPage, AddFromTheAdapterOnDhcpStartsEmptyAndSendsDotsAlone) {
    Show();
    const size_t mark = Mark();
    bool empty = false;
    ASSERT_TRUE(RunPopup(182, {[&] { return OpenPopup() != nullptr; },
                               [&] {
                                   // 7027 is the name. 7028 to 7047 are five rows of four octets,
                                   // the address from 7028, the mask from 7036 and the alternate
                                   // DNS ending at 7047; checking the name and the two ends
                                   // samples the editor.
                                   empty = FieldText(7027).empty() && FieldText(7028).empty() &&
                                           FieldText(7047).empty();
                                   return ClickPopupButton(CPopup_WiredDlg::kOkButton);
                               }}));
    EXPECT_TRUE(empty);
    // Four empty octets still get their three dots, giving "...". The empty name takes the address
    // and so becomes "..." too. The key sent for a profile not yet stored is 0.
    EXPECT_EQ(LastOf(mark, L"CmdWiredNetwork::GetProfileNameValid").params,
              (std::vector<std::wstring>{L"s:...", L"v:0"}));
    // Name, address, mask, gateway and the two DNS servers: six values, all left empty.
    EXPECT_EQ(LastOf(mark, L"CmdWiredNetwork::OnAddProfile").params,
              (std::vector<std::wstring>(6, L"s:...")));
    // OK: the list again.
    EXPECT_EQ(NamesSince(mark).back(), L"CmdWiredNetwork::GetProfileList");
}

TEST_F(Hub8WiredPage, EditPrefillsTheProfileAndSendsItsKeyWithOctetsTrimmed) {
    Show();
    ClickRow(1);  // "Lab", key 2, static
    const size_t mark = Mark();
    std::wstring ip[4], name;
    ASSERT_TRUE(RunPopup(183, {[&] { return OpenPopup() != nullptr; },
                               [&] {
                                   // Read inside the step, because the fields are gone once
                                   // RunPopup returns.
                                   name = FieldText(7027);
                                   for (int i = 0; i < 4; ++i) ip[i] = FieldText(7028 + i);
                                   for (UINT id = 7028; id <= 7031; ++id) ::SetWindowTextW(Field(id), L"");
                                   ::SetWindowTextW(Field(7027), L"");
                                   // A typed first "0" is refused at once: the first octet as pasted.
                                   ::SetWindowTextW(Field(7028), L"010");
                                   return TypeText(Field(7029), L"007") &&
                                          TypeText(Field(7030), L"000") && TypeText(Field(7031), L"5");
                               },
                               [&] { return ClickPopupButton(CPopup_WiredDlg::kOkButton); }}));
    EXPECT_EQ(name, L"Lab");
    EXPECT_EQ(ip[0], L"192");
    EXPECT_EQ(ip[3], L"9");
    const FakePush modify = LastOf(mark, L"CmdWiredNetwork::OnModifyProfile");
    // An empty name takes the address.
    EXPECT_EQ(modify.params, (std::vector<std::wstring>{L"s:10.7.0.5", L"v:2", L"s:10.7.0.5", L"s:255.255.255.0",
                                                        L"s:10.0.0.1", L"s:8.8.8.8", L"s:..."}));
    // The address check sees the octets already trimmed, exactly as they are saved: "010", "007",
    // "000" and "5" arrive as 10.7.0.5. It gets neither the name nor the key.
    EXPECT_EQ(LastOf(mark, L"CmdWiredNetwork::GetIPSettingValid").params,
              (std::vector<std::wstring>{L"s:10.7.0.5", L"s:255.255.255.0", L"s:10.0.0.1", L"s:8.8.8.8", L"s:..."}));
}

TEST_F(Hub8WiredPage, RejectedChecksAndFailedSavesKeepThePopupAndTheTyping) {
    Show();
    // The numbers are the name verdict, the address verdict, the code that goes with it and the
    // save's result. Codes 0 to 5 each have a message of their own; any other, here 9, falls to
    // the general one.
    struct Case {
        const char* what;
        int nameValid, addressValid, code, saveResult;
        const wchar_t* message;
    } cases[] = {
        {"name rejected", 0, 1, 0, 0, L"S_WIRED_INPUT_POPUP_DESC21"},
        {"ip address", 1, 0, 0, 0, L"S_WIRED_INPUT_POPUP_DESC9"},
        {"gateway", 1, 0, 1, 0, L"S_WIRED_INPUT_POPUP_DESC11"},
        {"subnet mask", 1, 0, 2, 0, L"S_WIRED_INPUT_POPUP_DESC10"},
        {"preferred dns", 1, 0, 3, 0, L"S_WIRED_INPUT_POPUP_DESC12"},
        {"alternate dns", 1, 0, 4, 0, L"S_WIRED_INPUT_POPUP_DESC13"},
        {"not a mask", 1, 0, 5, 0, L"S_WIRED_INPUT_POPUP_DESC15"},
        {"other code", 1, 0, 9, 0, L"S_WIRED_INPUT_POPUP_DESC14"},
        {"add failed", 1, 1, 0, -1, L"S_WIRED_INPUT_POPUP_DESC16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCmdDefine(L"CmdWiredNetwork::GetProfileNameValid", {FakeResult::Value(c.nameValid)});
        FakeCmdDefine(L"CmdWiredNetwork::GetIPSettingValid",
                      {FakeResult::Value(c.addressValid), FakeResult::Value(c.code)});
        FakeCmdDefine(L"CmdWiredNetwork::OnAddProfile", {FakeResult::Value(c.saveResult)});
        const size_t mark = Mark();
        std::wstring shown, kept;
        bool stayed = false;
        ASSERT_TRUE(RunPopup(182, {[&] { return OpenPopup() != nullptr; },
                                   [&] { return TypeText(Field(7027), L"Mine"); },
                                   [&] { return ClickPopupButton(CPopup_WiredDlg::kOkButton); },
                                   [&] { return ReadAndCloseMessageBox(shown); },
                                   [&] {
                                       // The close request may not have been handled yet. Pressing
                                       // Cancel while the box is up would reach a popup disabled
                                       // by it, so the step waits for the box to go.
                                       if (MessageBoxWindow()) return false;
                                       stayed = OpenPopup() != nullptr;
                                       kept = FieldText(7027);
                                       return ClickPopupButton(CPopup_WiredDlg::kCancelButton);
                                   }}));
        EXPECT_EQ(shown, Text(c.message));
        EXPECT_TRUE(stayed);
        EXPECT_EQ(kept, L"Mine");
        // The checks run in turn: a rejected name ends the attempt before the address is looked
        // at.
        EXPECT_EQ(Pushed(mark, L"CmdWiredNetwork::GetIPSettingValid"), c.nameValid == 1);
        // Only "add failed" passes both checks, and it is also the only case with a result other
        // than 0, so that number tells here whether the save was reached.
        EXPECT_EQ(Pushed(mark, L"CmdWiredNetwork::OnAddProfile"), c.saveResult != 0);
        // Cancel: no refill.
        EXPECT_NE(NamesSince(mark).back(), L"CmdWiredNetwork::GetProfileList");
    }
}

// Keys pressed in the focused name field, as the keyboard delivers them:
// Enter stores what the OK button stores and closes, Esc closes and pushes
// nothing.
TEST_F(Hub8WiredPage, EnterStoresAsOkDoesAndEscDropsTheTyping) {
    Show();
    // The name and the address as typed, then the mask, gateway and both DNS rows, which stay
    // empty and are sent as their dots.
    const std::vector<std::wstring> typed = {L"s:Desk", L"s:10.1.2.3", L"s:...", L"s:...", L"s:...", L"s:..."};
    struct Case {
        const char* what;
        UINT key;  // 0: the OK button clicked
        bool stores;
    } cases[] = {{"OK button", 0, true}, {"Enter", VK_RETURN, true}, {"Esc", VK_ESCAPE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t mark = Mark();
        ASSERT_TRUE(RunPopup(182, {[&] { return OpenPopup() != nullptr; },
                                   [&] {
                                       // The click comes first to put the focus in the name field.
                                       // None of the octets typed has three digits.
                                       return ClickAt(Field(7027), 5, 5) && TypeText(Field(7027), L"Desk") &&
                                              TypeText(Field(7028), L"10") && TypeText(Field(7029), L"1") &&
                                              TypeText(Field(7030), L"2") && TypeText(Field(7031), L"3");
                                   },
                                   [&] {
                                       if (!c.key) return ClickPopupButton(CPopup_WiredDlg::kOkButton);
                                       // While the focus is elsewhere this returns false and the
                                       // step is tried again, so the key is pressed only where the
                                       // keyboard would deliver it.
                                       return ::GetFocus() == Field(7027) && PressKey(Field(7027), c.key);
                                   }}));
        if (c.stores) {
            EXPECT_EQ(LastOf(mark, L"CmdWiredNetwork::GetProfileNameValid").params,
                      (std::vector<std::wstring>{L"s:Desk", L"v:0"}));
            EXPECT_EQ(LastOf(mark, L"CmdWiredNetwork::OnAddProfile").params, typed);
            EXPECT_EQ(NamesSince(mark).back(), L"CmdWiredNetwork::GetProfileList");
        } else {
            // Esc must skip the checks as well as the save, and it must not refill the list
            // either.
            for (const wchar_t* name : {L"CmdWiredNetwork::GetProfileNameValid", L"CmdWiredNetwork::OnAddProfile",
                                        L"CmdWiredNetwork::GetProfileList"})
                EXPECT_FALSE(Pushed(mark, name)) << testing::PrintToString(NamesSince(mark));
        }
    }
}

// Enter after a check that fails: the check's message, and the popup stays
// with what was typed; Esc then closes it without storing.
TEST_F(Hub8WiredPage, EnterOnARejectedCheckKeepsThePopupAndTheTyping) {
    Show();
    struct Case {
        const char* what;
        int nameValid, addressValid, code;
        const wchar_t* message;
    } cases[] = {
        {"name rejected", 0, 1, 0, L"S_WIRED_INPUT_POPUP_DESC21"},
        {"subnet mask rejected", 1, 0, 2, L"S_WIRED_INPUT_POPUP_DESC10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCmdDefine(L"CmdWiredNetwork::GetProfileNameValid", {FakeResult::Value(c.nameValid)});
        FakeCmdDefine(L"CmdWiredNetwork::GetIPSettingValid",
                      {FakeResult::Value(c.addressValid), FakeResult::Value(c.code)});
        const size_t mark = Mark();
        size_t afterBox = 0;
        std::wstring shown, kept;
        bool stayed = false;
        ASSERT_TRUE(RunPopup(182, {[&] { return OpenPopup() != nullptr; },
                                   [&] { return ClickAt(Field(7027), 5, 5) && TypeText(Field(7027), L"Mine"); },
                                   [&] { return ::GetFocus() == Field(7027) && PressKey(Field(7027), VK_RETURN); },
                                   [&] { return ReadAndCloseMessageBox(shown); },
                                   [&] {
                                       if (MessageBoxWindow()) return false;
                                       stayed = OpenPopup() != nullptr;
                                       kept = FieldText(7027);
                                       // Separates the pushes made by Enter from those made by
                                       // Esc: everything the rejected check sent lies before this
                                       // mark.
                                       afterBox = Mark();
                                       // The message box took the focus, so the name field is
                                       // clicked again before the next step waits for the focus
                                       // and presses Esc.
                                       return ClickAt(Field(7027), 5, 5);
                                   },
                                   [&] { return ::GetFocus() == Field(7027) && PressKey(Field(7027), VK_ESCAPE); }}));
        EXPECT_EQ(shown, Text(c.message));
        EXPECT_TRUE(stayed);
        EXPECT_EQ(kept, L"Mine");
        EXPECT_EQ(LastOf(mark, L"CmdWiredNetwork::GetProfileNameValid").params,
                  (std::vector<std::wstring>{L"s:Mine", L"v:0"}));
        EXPECT_FALSE(Pushed(mark, L"CmdWiredNetwork::OnAddProfile"));
        EXPECT_EQ(NamesSince(afterBox), std::vector<std::wstring>{}) << "Esc";
    }
}

TEST_F(Hub8WiredPage, OctetsAreCheckedAsTyped) {
    Show();
    struct Result {
        std::wstring message, text;
    };
    // Types into one field of a fresh add popup; the message shown, the
    // field's text and where the focus ends.
    auto type = [&](UINT id, const std::wstring& typed, bool paste) {
        Result r;
        // The timer callback reads the text through a raw pointer, g_pasteText. A static keeps
        // that buffer alive independently of the argument, which may be a temporary of the caller.
        static std::wstring pasted;
        pasted = typed;
        EXPECT_TRUE(RunPopup(
            182, {[&] { return OpenPopup() != nullptr; },
                  [&] {
                      if (!paste) return TypeText(Field(id), typed);
                      // Pasted outside the script's step: the message box
                      // it may raise runs its own loop.
                      g_pasteField = Field(id);
                      g_pasteText = pasted.c_str();
                      // Cleared before the timer starts; otherwise the flag left by an earlier
                      // paste would let the next step pass before this paste has happened.
                      g_pasted = false;
                      return ::SetTimer(nullptr, 0, 10, &PasteTick) != 0;
                  },
                  // Typed characters are handled before the next tick (a
                  // timer comes after the messages queued); a paste once
                  // its own tick has sent it.
                  [&] {
                      if (HWND box = MessageBoxWindow()) {
                          r.message = MessageText(box);
                          // Always false, so the step comes round again after the box was closed.
                          // Only a tick that finds no box, and for a paste g_pasted set, moves the
                          // script on.
                          return CloseMessageBox(box) && false;
                      }
                      return !paste || g_pasted;
                  },
                  [&] {
                      r.text = FieldText(id);
                      return ClickPopupButton(CPopup_WiredDlg::kCancelButton);
                  }}));
        return r;
    };
    // The table below keeps its messages by reference, so the empty one has to be a named string
    // that outlives the table, like the two beside it.
    const std::wstring none;
    const std::wstring first = Text(L"S_WIRED_INPUT_POPUP_DESC19"), other = Text(L"S_WIRED_INPUT_POPUP_DESC20");
    // First octets outside 1 to 223 are set to 223, with 0 treated like 224; other octets and the
    // mask go up to 255 and are set to 255 beyond that. Pasted dots are dropped, so "1.2" becomes
    // 12, which fits, while "12.34" becomes 1234, which is too large.
    struct Case {
        const char* what;
        UINT id;
        const wchar_t* typed;
        bool paste;
        const std::wstring& message;
        const wchar_t* text;
    } cases[] = {
        {"first octet 224", 7028, L"224", false, first, L"223"},
        {"first octet 0", 7032, L"0", false, first, L"223"},
        {"first octet in range moves on", 7028, L"192", false, none, L"192"},
        {"last octet of a row moves to the next row", 7031, L"254", false, none, L"254"},
        {"alternate dns to the name", 7047, L"100", false, none, L"100"},
        {"mask accepts 255", 7036, L"255", false, none, L"255"},
        {"mask 256", 7036, L"256", false, other, L"255"},
        {"middle octet 300", 7033, L"300", false, other, L"255"},
        {"pasted 12.34", 7029, L"12.34", true, other, L"255"},
        {"pasted 1.2 keeps 12", 7042, L"1.2", true, none, L"12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = type(c.id, c.typed, c.paste);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.text, c.text);
    }
}

// One zero has to survive: "000" and "00" become "0", not an empty octet. An empty octet stays
// empty, which is what lets an untouched row be sent as its dots alone.
TEST(Hub8WiredOctets, LeadingZerosAreDropped) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {{L"010", L"10"}, {L"007", L"7"}, {L"000", L"0"}, {L"05", L"5"}, {L"0", L"0"},
                 {L"100", L"100"}, {L"", L""}, {L"00", L"0"}};
    for (const auto& c : cases) EXPECT_EQ(TrimOctet(c.in), c.out) << static_cast<const void*>(c.in);
}

// The profile area's frame and bar, and the editor's field frames from
// x 215, in both reading directions.
class Hub8WiredPixels : public Hub8WiredPage, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        // Set before the base SetUp, which applies the direction and then creates the page;
        // afterwards would be too late for the layout.
        rightToLeft_ = GetParam();
        Hub8WiredPage::SetUp();
    }
};

TEST_P(Hub8WiredPixels, ProfileAreaFrameAndBar) {
    Show();
    ::RedrawWindow(page_->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const COLORREF frame = RGB(0xC0, 0xCC, 0xD2), bar = RGB(0xE9, 0xEE, 0xF1);
    // Captures again until the two colours are there, as painting may lag behind the redraw. The
    // same points are still checked one by one below, so a capture that never matched names the
    // part that is missing.
    const ClientPixels shot = CaptureShownOwnWindowWhen(page_->GetSafeHwnd(), [&](const ClientPixels& p) {
        return p.At(300, 386) == frame && p.At(300, 175) == bar;
    });
    ASSERT_GT(shot.width, 0);
    SavePixelsPng(shot, GetParam() ? L"hub8-wired-page-mirrored" : L"hub8-wired-page");
    const int w = std::max(shot.width, 476);
    EXPECT_EQ(shot.At(300, 406 - 20), frame) << "bottom line";
    // The side lines stand under the bar and the list: the bottom line spans
    // from x 40.
    EXPECT_EQ(shot.At(60, 406 - 20), frame) << "bottom line, left end";
    EXPECT_EQ(shot.At(300, 175), bar) << "button bar over the top line";
    EXPECT_EQ(shot.At(w / 2, 207), bar) << "button bar below the buttons";
    // The section icon on its side.
    auto blue = [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 60; };
    // The two areas mirror each other, 38 pixels wide and 15 from their edge. Blue pixels must
    // appear in the one for the direction and in none of the other, which catches an icon drawn on
    // the wrong side or twice.
    const RECT left = {15, 13, 53, 43}, right = {w - 53, 13, w - 15, 43};
    EXPECT_GT(shot.Count(GetParam() ? right : left, blue), 20);
    EXPECT_EQ(shot.Count(GetParam() ? left : right, blue), 0);

    // DHCP: the frame goes.
    SetInformation(0, 0);
    Show();
    ::RedrawWindow(page_->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Here the wait is for the frame's colour to go, since a capture taken too early would still
    // show the static layout.
    const ClientPixels dhcp = CaptureShownOwnWindowWhen(page_->GetSafeHwnd(),
                                                     [&](const ClientPixels& p) { return p.At(300, 386) != frame; });
    EXPECT_NE(dhcp.At(300, 386), frame);
    EXPECT_NE(dhcp.At(300, 175), bar);
}

// The header's help and "Default" buttons are made and stay hidden, through
// a show, its re-layout and a mode change: the header's far end (mirrored:
// its near end), where they would stand, shows only the page's white.
TEST_P(Hub8WiredPixels, HeaderShowsNeitherHelpNorDefault) {
    Show();
    // Static, then DHCP, then static by a click: each change lays the header out again and could
    // bring a hidden button back.
    SetInformation(0, 0);
    Show();
    ClickButton(181);
    ASSERT_EQ(model_.GetValue("WIREDNET_STATIC_STATUS"), 1);
    for (int id : {275, 276}) {
        SCOPED_TRACE(id);
        HWND button = ::GetDlgItem(page_->GetSafeHwnd(), id);
        ASSERT_NE(button, nullptr) << "made with the header";
        // The button's own style bit is read, because IsWindowVisible also says no when merely a
        // parent is hidden.
        EXPECT_FALSE(::GetWindowLongPtrW(button, GWL_STYLE) & WS_VISIBLE);
    }
    ::RedrawWindow(page_->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const COLORREF frame = RGB(0xC0, 0xCC, 0xD2);
    // The frame is drawn in static mode only, so its colour shows that the page was painted after
    // the click before the header is judged.
    const ClientPixels shot =
        CaptureShownOwnWindowWhen(page_->GetSafeHwnd(), [&](const ClientPixels& p) { return p.At(300, 386) == frame; });
    ASSERT_GT(shot.width, 0);
    SavePixelsPng(shot, GetParam() ? L"hub8-wired-header-mirrored" : L"hub8-wired-header");
    // "Default" from the right edge less 31 and its width (at least 95), help
    // from the right edge less 53, 32 wide; both 26 high at y 13.
    const int w = shot.width;
    // One area covers both places: from w - 127, one pixel before "Default" at w - 126, to w - 21,
    // where help ends (w - 53 plus 32). The mirrored area runs from 21 to 127.
    const RECT farEnd = {w - 31 - 95 - 1, 13, w - 21, 39}, nearEnd = {21, 13, 31 + 95 + 1, 39};
    auto notWhite = [](COLORREF c) { return c != RGB(0xFF, 0xFF, 0xFF); };
    EXPECT_EQ(shot.Count(GetParam() ? nearEnd : farEnd, notWhite), 0);
}

TEST_P(Hub8WiredPixels, EditorFieldFramesAndLabels) {
    // Adding while the adapter is on DHCP: empty fields.
    Show();
    // Filled in by the step and examined after the popup has closed, so the pixel checks do not
    // hold up its modal loop.
    ClientPixels shot;
    LONG_PTR nameStyle = 0;
    std::vector<int> bordered;  // fields with a border of their own: the frames are drawn behind them
    ASSERT_TRUE(RunPopup(182, {[&] { return OpenPopup() != nullptr; },
                               [&] {
                                   nameStyle = ::GetWindowLongPtrW(Field(7027), GWL_STYLE);
                                   for (int id = 7027; id <= 7047; ++id)
                                       if (::GetWindowLongPtrW(Field(id), GWL_STYLE) & WS_BORDER)
                                           bordered.push_back(id);
                                   // The focused field's caret blinks over where the labels
                                   // must not be: hidden while the frames and labels are read.
                                   ::HideCaret(nullptr);
                                   ::RedrawWindow(OpenPopup()->Editor()->GetSafeHwnd(), nullptr, nullptr,
                                                  RDW_INVALIDATE | RDW_UPDATENOW);
                                   shot = CaptureShownOwnWindow(OpenPopup()->Editor()->GetSafeHwnd());
                                   ::ShowCaret(nullptr);
                                   // An empty capture returns false and the whole step runs again.
                                   // It therefore has to tolerate repetition.
                                   return shot.width > 0;
                               },
                               [&] { return ClickPopupButton(CPopup_WiredDlg::kCancelButton); }}));
    SavePixelsPng(shot, GetParam() ? L"hub8-wired-editor-mirrored" : L"hub8-wired-editor");
    const int w = shot.width;
    const COLORREF edge = RGB(0xC8, 0xC8, 0xC8);
    // The frames' left ends at x 215 (mirrored: their right ends at W - 215).
    for (int top : {25, 64, 103, 142, 181, 220}) {
        SCOPED_TRACE(top);
        // Pixel 215 counted from the left has its mirror image at w - 1 - 215, which is w - 216.
        const int x = GetParam() ? w - 216 : 215;
        // The edge may also stand one pixel further in: to the right normally, to the left when
        // mirrored.
        EXPECT_TRUE(shot.At(x, top + 2) == edge || shot.At(x + (GetParam() ? -1 : 1), top + 2) == edge);
    }
    // The address label from x 40 (mirrored: on the right), above the
    // dots' lower edge.
    auto dark = [](COLORREF c) { return GetRValue(c) < 0x80 && GetGValue(c) < 0x80; };
    // The same 125 pixel wide strip, 40 from either edge. Dark pixels on the one side and none on
    // the other show that the label moved over with the direction.
    const RECT fromLeft = {40, 66, 165, 86}, fromRight = {w - 165, 66, w - 40, 86};
    EXPECT_GT(shot.Count(GetParam() ? fromRight : fromLeft, dark), 5);
    EXPECT_EQ(shot.Count(GetParam() ? fromLeft : fromRight, dark), 0);
    // The name's text follows the reading direction: right-aligned in the mirrored editor, not in
    // the other.
    EXPECT_EQ((nameStyle & ES_RIGHT) != 0, GetParam() == 1);
    EXPECT_TRUE(bordered.empty()) << testing::PrintToString(bordered);
}

// The value goes straight into rightToLeft_: 0 is left to right, 1 mirrored. Only the TEST_P tests
// run twice; those written for Hub8WiredPage itself run once, left to right.
INSTANTIATE_TEST_SUITE_P(BothDirections, Hub8WiredPixels, ::testing::Values(0, 1));

}  // namespace
