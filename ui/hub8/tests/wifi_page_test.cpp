// The Wi-Fi page and its password popup in this process, the public API
// bound to the fake command module: scripted network lists and WLAN events,
// rows clicked and passwords typed with real mouse and key messages.
#include "pages/ContentsChild_NET_Wifi.h"
#include "pages/Popup_PasswordDlg.h"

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

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace testsupport;

namespace {

// The interface the fake module reports as the page's device. Events carry it unless a test passes
// another, which is how events for a foreign interface are told apart.
constexpr wchar_t kGuid[] = L"{5C3E1A0B-1111-2222-3333-444455556666}";
constexpr wchar_t kNotify[] = L"CmdWirelessNetwork::SetNotify";

// Kept as a function static by the suite, so GDI+ is started before the first page is created.
struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

// Drains what is queued now and returns without waiting. Results that come from another thread
// need PumpUntil instead.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// The clamp turns a mark beyond the end of the log into an empty range instead of an iterator past
// the end. With 5 entries, a mark of 3 gives the last two and a mark of 9 gives none.
std::vector<FakePush> PushesSince(size_t from) {
    std::vector<FakePush> all = FakeCmdPushes();
    return std::vector<FakePush>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
}
// Drops the parameters, for checks on which commands ran and in what order. Queries such as
// GetStatus are logged as well, so an empty result means that the page did not even read.
std::vector<std::wstring> NamesSince(size_t from) {
    std::vector<std::wstring> names;
    for (const FakePush& p : PushesSince(from)) names.push_back(p.command);
    return names;
}
size_t Mark() { return FakeCmdPushes().size(); }
bool Pushed(size_t from, const std::wstring& name) {
    for (const FakePush& p : PushesSince(from))
        if (p.command == name) return true;
    return false;
}
// With several matches the latest wins. With none the result is an empty push, so callers either
// wait for the command first or check the parameter count.
FakePush LastOf(size_t from, const std::wstring& name) {
    FakePush found{};
    for (const FakePush& p : PushesSince(from))
        if (p.command == name) found = p;
    return found;
}

// One list record as the engine writes it.
std::wstring Record(int quality, const std::wstring& ssid, int bss, int auth, int cipher, int inUse,
                    const std::wstring& profile = L"") {
    // The order is quality, SSID, profile, BSS type, authentication, cipher, in use. Record(40,
    // "Cafe", 1, 1, 0, 0) gives "40/?!/Cafe/?!//?!/1/?!/1/?!/0/?!/0|?!|"; the empty profile still
    // takes its place between two separators, or the later fields would shift.
    return std::to_wstring(quality) + L"/?!/" + ssid + L"/?!/" + profile + L"/?!/" + std::to_wstring(bss) + L"/?!/" +
           std::to_wstring(auth) + L"/?!/" + std::to_wstring(cipher) + L"/?!/" + std::to_wstring(inUse) + L"|?!|";
}

// Numbers travel as decimal text in a fixed order. The tests use code 7 for a scan, 10 for a
// completed connection, 11 for a failed one, 13 for an interface arriving and 14 for one being
// removed.
bool SendWlanEvent(int source, int code, int mode, const std::wstring& ssid, const std::wstring& guid = kGuid) {
    return FakeCmdSendEvent(kNotify, {std::to_wstring(source), std::to_wstring(code), std::to_wstring(mode), ssid, guid});
}

// Steps run one per thread-timer tick inside a modal loop; a step that
// returns false is tried again on the next tick.
class ModalScript {
public:
    using Step = std::function<bool()>;
    // Has to exist before the click or event that opens the popup, since that call does not return
    // until the popup closes. A timer without a window is delivered by whichever message loop runs
    // on this thread, the popup's modal loop included. The single current_ pointer allows one
    // script at a time.
    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 15, &ModalScript::Tick);
    }
    ~ModalScript() {
        ::KillTimer(nullptr, timer_);
        // A tick already in the queue can still be delivered after KillTimer; the null pointer
        // makes Tick ignore it.
        current_ = nullptr;
    }
    // Number of steps that have returned true, so a script of three is finished at 3.
    [[nodiscard]] size_t Done() const noexcept { return next_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalScript* self = current_;
        if (!self || self->next_ >= self->steps_.size() || self->busy_) return;
        // A step that sends input may run messages itself and let another tick in. The flag keeps
        // that tick from starting the same step a second time.
        self->busy_ = true;
        if (self->steps_[self->next_]()) ++self->next_;
        self->busy_ = false;
    }
    // The timer callback has no parameter for an object, so it finds its script here.
    static inline ModalScript* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool busy_ = false;
    UINT_PTR timer_ = 0;
};

// The password popup open on this thread, if any.
CPopup_PasswordDlg* OpenPopup() {
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM out) -> BOOL {
            // FromHandlePermanent gives null for a window that no MFC object on this thread owns,
            // and the cast then gives null too, so foreign windows and other dialogs are passed
            // over.
            if (::IsWindowVisible(h) && dynamic_cast<CPopup_PasswordDlg*>(CWnd::FromHandlePermanent(h))) {
                *reinterpret_cast<HWND*>(out) = h;
                // Ends the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found ? dynamic_cast<CPopup_PasswordDlg*>(CWnd::FromHandlePermanent(found)) : nullptr;
}
// Null as long as the popup or its content does not exist, so the scripts use it both to wait for
// the popup and to address its field.
HWND PopupEdit() {
    CPopup_PasswordDlg* popup = OpenPopup();
    return popup && popup->Content() ? popup->Content()->PasswordEdit().GetSafeHwnd() : nullptr;
}

class Hub8WifiPage : public ::testing::Test {
protected:
    // The statics are built once per process and in this order, so GDI+ and the simulated instance
    // are there before the API is bound. The instance is not deleted when the suite ends.
    static void SetUpTestSuite() {
        static GdiplusSession gdiplus;
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-wifi");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    void SetUp() override {
        // Before any window is created. The value is 0 unless the derived pixel fixture has set
        // it.
        kit8::SetRightToLeftLayout(rightToLeft_);
        FakeCmdDefine(L"CmdWirelessNetwork::GetStatus", {FakeResult::Value(1)});
        FakeCmdDefine(L"CmdWirelessNetwork::GetDeviceGUID", {FakeResult::Text(kGuid)});
        // The tests click by position in this list: row 0 is "Home", secured; row 1 is "Cafe",
        // open; row 2 is "Office", the network in use.
        SetList(Record(90, L"Home", 1, 4, 4, 0) + Record(40, L"Cafe", 1, 1, 0, 0) + Record(70, L"Office", 1, 7, 4, 1));
        SetProfileInfo(0, 0);
        for (const wchar_t* name :
             {L"CmdWirelessNetwork::OnEnable", L"CmdWirelessNetwork::OnDisable", L"CmdWirelessNetwork::OnConnect",
              L"CmdWirelessNetwork::OnReConnect", L"CmdWirelessNetwork::OnDisConnect",
              L"CmdWirelessNetwork::DeleteWIFIProfile", L"CmdWirelessNetwork::SaveTempProfile",
              L"CmdPageInitialization::OnNetworkWifiInitial"})
            FakeCmdDefine(name, {FakeResult::Value(0)});
        FakeCmdSetDelay(L"CmdWirelessNetwork::OnConnect", 0);
        host_ = std::make_unique<CWnd>();
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8WifiHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 520, 460}, nullptr, 0));
        // The page is created and shown here but not activated. Tests call Show for that, after
        // scripting whatever results they want it to read.
        page_ = std::make_unique<CViewContentsChild_NET_Wifi>(host_.get(), &model_);
        ASSERT_TRUE(page_->CreateWindowIn(host_.get()));
        page_->MoveWindow(0, 0, 500, 450);
        page_->ShowWindow(SW_SHOW);
        Pump();
    }
    // The page may already be gone, as in the test that destroys it itself, so it is checked; the
    // host is still there. The direction is reset for later tests.
    void TearDown() override {
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        host_->DestroyWindow();
        kit8::SetRightToLeftLayout(0);
    }

    // Replaces the answer to later queries. Rows already on the page stay until it reads the list
    // again.
    static void SetList(const std::wstring& text) {
        FakeCmdDefine(L"CmdWirelessNetwork::GetWIFIList", {FakeResult::Text(text)});
    }
    // Two results in a fixed order: whether a stored profile matches, then whether the same SSID
    // exists.
    static void SetProfileInfo(int hasProfile, int hasSameSsid) {
        FakeCmdDefine(L"CmdWirelessNetwork::GetProfileInfoFromSSID",
                      {FakeResult::Value(hasProfile), FakeResult::Value(hasSameSsid)});
    }
    void Show() {
        page_->OnActivate(true);
        Pump();
    }
    int Rows() const { return static_cast<int>(page_->List()->m_rows.size()); }
    HWND ListWindow() const { return page_->List()->GetSafeHwnd(); }
    // A real click on the row's name cell.
    void ClickRow(int row) {
        // Rows are 35 high and 17 is about the middle: row 2 is clicked at y = 2 * 35 + 17 = 87.
        ClickAt(ListWindow(), 150, row * 35 + 17);
        Pump();
    }
    // For pushes made by the connect worker. It keeps this thread's messages moving while it
    // waits, for up to 30 seconds, and returns false if the push does not come.
    bool WaitForPush(size_t from, const std::wstring& name) {
        return PumpUntil([&] { return Pushed(from, name); }, 30000);
    }

    int rightToLeft_ = 0;
    Model model_;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<CViewContentsChild_NET_Wifi> page_;
};

// Needs no page or fake module: the parser takes the text alone. A record counts once its end mark
// has been seen, so "Cut", which lacks one, is dropped while the complete records before it
// remain.
TEST(Hub8WifiList, RecordsFieldsAndCutText) {
    const std::wstring two = Record(55, L"A", 1, 1, 0, 0, L"prof") + Record(101, L"B", 2, 4, 4, 1);
    struct Case {
        const char* what;
        std::wstring text;
        std::vector<std::wstring> ssids;
    } cases[] = {
        {"two records", two, {L"A", L"B"}},
        {"last record not ended", two + L"70/?!/Cut/?!//?!/1/?!/1/?!/0/?!/0", {L"A", L"B"}},
        {"no record end", L"70/?!/Cut/?!//?!/1/?!/1/?!/0/?!/0", {}},
        {"empty", L"", {}},
        {"extra fields skipped", L"10/?!/X/?!//?!/1/?!/1/?!/0/?!/1/?!/junk/?!/more|?!|", {L"X"}},
        {"fields missing", L"33/?!/Short|?!|", {L"Short"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<WifiListEntry> entries = ParseWifiList(c.text);
        // Must stop here on a wrong count, as the loop below indexes both lists with the same i.
        ASSERT_EQ(entries.size(), c.ssids.size());
        for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].SSID, c.ssids[i]);
    }
    const std::vector<WifiListEntry> entries = ParseWifiList(two);
    EXPECT_EQ(entries[0].SignalQuality, 55);
    EXPECT_EQ(entries[0].ProfileName, L"prof");
    EXPECT_EQ(entries[1].BssType, 2);
    EXPECT_EQ(entries[1].DefaultAuthAlgorithm, 4);
    EXPECT_EQ(entries[1].DefaultCipherAlgorithm, 4);
    EXPECT_EQ(entries[1].Using, 1);
    // The seventh field is the last one used; "junk" and "more" after it must not disturb the
    // in-use value.
    const WifiListEntry extra = ParseWifiList(L"10/?!/X/?!//?!/1/?!/1/?!/0/?!/1/?!/junk/?!/more|?!|")[0];
    EXPECT_EQ(extra.Using, 1);
    const WifiListEntry shortOne = ParseWifiList(L"33/?!/Short|?!|")[0];
    EXPECT_EQ(shortOne.SignalQuality, 33);
    // Fields that are not in the text come out as 0 or empty and do not make the record invalid.
    EXPECT_EQ(shortOne.BssType, 0);
    EXPECT_TRUE(shortOne.ProfileName.empty());
}

TEST_F(Hub8WifiPage, RowsShowSignalSecurityAndUseAndTheWholeListIsRead) {
    // The qualities probe the edges of the signal pictures: 79 gives 8199 and 80 gives 8200, while
    // 101, above the range, falls back to the picture used for 0. The lock is absent just where
    // authentication is 1 and cipher is 0; {79, 1, 4} and {80, 4, 0} show that either value alone
    // brings it.
    struct Row {
        int quality, auth, cipher, inUse;
        UINT signal;
        bool lock;
    } rows[] = {
        {0, 1, 0, 0, 8196, false},  {79, 1, 4, 0, 8199, true},  {80, 4, 0, 0, 8200, true},
        {100, 7, 4, 1, 8200, true}, {101, 1, 0, 0, 8196, false}, {20, 1, 0, 0, 8197, false},
    };
    std::wstring text;
    for (size_t i = 0; i < std::size(rows); ++i)
        text += Record(rows[i].quality, L"Net" + std::to_wstring(i), 1, rows[i].auth, rows[i].cipher, rows[i].inUse);
    // Far past 512 characters: every record reaches the list.
    const std::wstring filler(40, L'x');
    for (int i = 0; i < 40; ++i) text += Record(50, L"Far" + std::to_wstring(i) + filler, 1, 1, 0, 0);
    ASSERT_GT(text.size(), 2000u);
    SetList(text);
    Show();

    ASSERT_EQ(Rows(), static_cast<int>(std::size(rows)) + 40);
    EXPECT_TRUE(::IsWindowEnabled(ListWindow()));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("quality " + std::to_string(rows[i].quality));
        const int r = static_cast<int>(i);
        kit8::CEvoListCtrl* list = page_->List();
        // Compares with the page's own picture slots and so checks which image was chosen, not its
        // pixels. Column 0 holds the in-use mark, 1 the signal, 2 the name and 3 the lock.
        EXPECT_EQ(list->GetItemText(1, r).image, page_->PictureSlot(rows[i].signal));
        EXPECT_EQ(list->GetItemText(3, r).image, rows[i].lock ? page_->PictureSlot(8170) : nullptr);
        EXPECT_EQ(list->GetItemText(0, r).image, rows[i].inUse ? page_->PictureSlot(8169) : nullptr);
        EXPECT_EQ(list->GetItemText(2, r).text, L"Net" + std::to_wstring(i));
    }
    // The six rows of the table take indexes 0 to 5, so filler 39 is at 6 + 39 = 45, the last row.
    EXPECT_EQ(page_->List()->GetItemText(2, 45).text, L"Far39" + filler);
    EXPECT_EQ(model_.GetString("DEVICEGUID"), "{5C3E1A0B-1111-2222-3333-444455556666}");

    // A text without any record end: an empty list, disabled.
    SetList(L"70/?!/Cut/?!//?!/1/?!/1/?!/0/?!/0");
    // Rescan makes the page read the list again, which brings in the text just set.
    ClickAt(page_->Rescan()->GetSafeHwnd(), 25, 13);
    Pump();
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(::IsWindowEnabled(ListWindow()));
}

TEST_F(Hub8WifiPage, NoDeviceOrNoCommandsShowTheSwitchOff) {
    // Status 2 turns the switch off, yet the list is read all the same, hence the three rows
    // further down.
    FakeCmdDefine(L"CmdWirelessNetwork::GetStatus", {FakeResult::Value(2)});
    Show();
    EXPECT_EQ(page_->Switch()->m_nChecked, 0);
    EXPECT_EQ(model_.GetValue("WIRELESSLAN_STATUS"), 2);
    // A further model update while the status is 2 must not turn the switch back on.
    page_->OnModelUpdate(&model_);
    EXPECT_EQ(page_->Switch()->m_nChecked, 0);
    EXPECT_EQ(Rows(), 3);

    // Without commands: status 2, the list kept, no GUID.
    FakeCmdRemove(L"CmdWirelessNetwork::GetStatus");
    FakeCmdRemove(L"CmdWirelessNetwork::GetWIFIList");
    FakeCmdRemove(L"CmdWirelessNetwork::GetDeviceGUID");
    // Set on by hand first, so the check below passes only if Show turns it off itself.
    page_->Switch()->SetCheck(1);
    Show();
    EXPECT_EQ(page_->Switch()->m_nChecked, 0);
    // The two absent answers are treated differently: without a list the old rows remain, but
    // without a GUID the stored one is cleared.
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(model_.GetString("DEVICEGUID"), "");
}

TEST_F(Hub8WifiPage, SwitchAndDefaultPushAndFollowTheMonitor) {
    Show();
    ASSERT_EQ(model_.GetValue("SHOW_WIFI_DIALOG"), 1);
    // Changed before the click, because the page reads the status back right after pushing
    // OnDisable.
    FakeCmdDefine(L"CmdWirelessNetwork::GetStatus", {FakeResult::Value(0)});
    size_t mark = Mark();
    // The click lands in the left part of the switch, which turns it off; the later one at x = 40
    // turns it on.
    ClickAt(page_->Switch()->GetSafeHwnd(), 10, 13);
    Pump();
    EXPECT_EQ(NamesSince(mark), (std::vector<std::wstring>{L"CmdWirelessNetwork::OnDisable",
                                                           L"CmdWirelessNetwork::GetStatus",
                                                           L"CmdWirelessNetwork::GetWIFIList",
                                                           L"CmdWirelessNetwork::GetDeviceGUID"}));
    EXPECT_EQ(model_.GetValue("SHOW_WIFI_DIALOG"), 0);
    // Off: events are not followed.
    mark = Mark();
    ASSERT_TRUE(SendWlanEvent(8, 7, 0, L""));
    EXPECT_TRUE(NamesSince(mark).empty());

    EXPECT_EQ(page_->Switch()->m_nChecked, 0);
    FakeCmdDefine(L"CmdWirelessNetwork::GetStatus", {FakeResult::Value(1)});
    mark = Mark();
    ClickAt(page_->Switch()->GetSafeHwnd(), 40, 13);
    Pump();
    // Just the first push is checked here; the reads that follow it were compared in full for the
    // off case.
    EXPECT_EQ(NamesSince(mark).front(), L"CmdWirelessNetwork::OnEnable");
    EXPECT_EQ(model_.GetValue("SHOW_WIFI_DIALOG"), 1);
    mark = Mark();
    ASSERT_TRUE(SendWlanEvent(8, 7, 0, L""));
    // The pushes are already in the log when the send returns, so no Pump comes between. A scan
    // reads status and list but not the GUID, unlike the switch.
    EXPECT_EQ(NamesSince(mark), (std::vector<std::wstring>{L"CmdWirelessNetwork::GetStatus",
                                                           L"CmdWirelessNetwork::GetWIFIList"}));

    // Default: the radio's initialisation, the page read again.
    mark = Mark();
    ClickAt(::GetDlgItem(page_->GetSafeHwnd(), CViewContentsChild_NET_Wifi::kDefault), 30, 13);
    Pump();
    ASSERT_FALSE(NamesSince(mark).empty());
    EXPECT_EQ(NamesSince(mark).front(), L"CmdPageInitialization::OnNetworkWifiInitial");
    EXPECT_EQ(model_.GetValue("SHOW_WIFI_DIALOG"), 1);

    // Hidden: the monitor goes, a scan is not followed.
    page_->OnActivate(false);
    mark = Mark();
    ASSERT_TRUE(SendWlanEvent(8, 7, 0, L""));
    EXPECT_TRUE(NamesSince(mark).empty());
}

// Which command a first attempt pushes, and whether it asks for a password.
TEST_F(Hub8WifiPage, ConnectChoiceTable) {
    Show();
    // A stored profile leads to OnConnect without a question, whatever the second flag says.
    // Without one, the same SSID selects OnReConnect and a new SSID OnConnect, and a password is
    // asked for only when the network is secured.
    struct Case {
        const char* what;
        int row;  // 0 secured "Home", 1 open "Cafe"
        int hasProfile, hasSameSsid;
        bool asks;
        const wchar_t* command;
    } cases[] = {
        {"stored profile, secured", 0, 1, 1, false, L"CmdWirelessNetwork::OnConnect"},
        {"stored profile, open", 1, 1, 0, false, L"CmdWirelessNetwork::OnConnect"},
        {"new, secured", 0, 0, 0, true, L"CmdWirelessNetwork::OnConnect"},
        {"new, open", 1, 0, 0, false, L"CmdWirelessNetwork::OnConnect"},
        {"same name, secured", 0, 0, 1, true, L"CmdWirelessNetwork::OnReConnect"},
        {"same name, open", 1, 0, 1, false, L"CmdWirelessNetwork::OnReConnect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetProfileInfo(c.hasProfile, c.hasSameSsid);
        const size_t mark = Mark();
        bool asked = false;
        {
            // The first step records that the popup appeared. In the cases that do not ask, it
            // keeps returning false until the script ends with this block, and asked stays false.
            ModalScript script({[&] { return (asked = PopupEdit() != nullptr); },
                                [&] { return TypeText(PopupEdit(), L"secret"); },
                                [&] { return PressKey(PopupEdit(), VK_RETURN); }});
            ClickRow(c.row);
            // The click can return before the last step has been counted, so the script is kept
            // until its third step is done.
            if (c.asks) PumpUntil([&] { return script.Done() == 3; }, 30000);
        }
        EXPECT_EQ(asked, c.asks);
        // The worker makes this push, so it may come well after the click has returned.
        ASSERT_TRUE(WaitForPush(mark, c.command));
        // The query must carry the clicked row's own SSID, BSS type, authentication and cipher: 1,
        // 4, 4 for "Home" and 1, 1, 0 for "Cafe".
        const FakePush profile = LastOf(mark, L"CmdWirelessNetwork::GetProfileInfoFromSSID");
        const std::wstring ssid = c.row == 0 ? L"Home" : L"Cafe";
        EXPECT_EQ(profile.params, (std::vector<std::wstring>{L"s:" + ssid, L"v:1", c.row == 0 ? L"v:4" : L"v:1",
                                                              c.row == 0 ? L"v:4" : L"v:0"}));
        const FakePush connect = LastOf(mark, c.command);
        ASSERT_EQ(connect.params.size(), 5u);
        EXPECT_EQ(connect.params[0], L"s:" + ssid);
        EXPECT_EQ(connect.params[1], L"v:0");
        // The fifth parameter is the password; it is sent empty when none was asked for.
        EXPECT_EQ(connect.params[4], c.asks ? L"s:secret" : L"s:");
        EXPECT_NE(connect.thread_id, ::GetCurrentThreadId()) << "pushed by the worker";
        // The attempt stays pending after the push, until a connection event settles it.
        EXPECT_EQ(page_->WifiController()->Pending().SSID, ssid);
    }

    // The network in use: a disconnect and nothing else.
    const size_t mark = Mark();
    // The exact list also shows that no profile query precedes the disconnect.
    ClickRow(2);
    EXPECT_EQ(NamesSince(mark), std::vector<std::wstring>{L"CmdWirelessNetwork::OnDisConnect"});
}

TEST_F(Hub8WifiPage, PasswordStaysWideAndThePopupTakesItOnlyOnOk) {
    Show();
    SetProfileInfo(0, 0);
    // Outside any single ANSI code page.
    const std::wstring password = L"\u043f\u0430\u0440\u043e\u043b\u044c-\u5bc6\u7801-\u00e9\u20ac";

    // Esc: nothing pushed, nothing pending.
    size_t mark = Mark();
    // Taken before the click, so that a worker started by it would count as new. Once the new
    // threads have ended no late push can follow, which makes the absence of a push a sound result
    // without a fixed delay.
    std::vector<DWORD> threads = ProcessThreads();
    {
        ModalScript script({[&] { return PopupEdit() != nullptr; }, [&] { return TypeText(PopupEdit(), L"abc"); },
                            [&] { return PressKey(PopupEdit(), VK_ESCAPE); }});
        ClickRow(0);
    }
    // A connect would push from a worker of its own.
    EXPECT_TRUE(WaitForThreadsEndedSince(threads));
    Pump();
    EXPECT_FALSE(Pushed(mark, L"CmdWirelessNetwork::OnConnect"));
    EXPECT_TRUE(page_->WifiController()->Pending().SSID.empty());

    // OK on an empty field keeps the popup; the box shows the characters in
    // the smaller font and hides them again; OK takes the typed text.
    mark = Mark();
    bool stayedOpen = false;
    // Starts as a character that neither check expects, so a step that did not run shows up as a
    // failure.
    wchar_t shownChar = L'?', maskedChar = L'?';
    {
        // Looked up when a step runs, since the popup and its controls do not exist while the
        // script is being built.
        auto button = [](UINT id) { return OpenPopup()->Button(id)->GetSafeHwnd(); };
        auto box = [] { return OpenPopup()->Content()->ShowBox()->GetSafeHwnd(); };
        ModalScript script({
            [&] { return PopupEdit() != nullptr; },
            [&] { return ClickAt(button(CPopup_PasswordDlg::kOkButton), 20, 10); },
            [&] { return (stayedOpen = OpenPopup() != nullptr); },
            [&] { return ClickAt(box(), 8, 8); },
            [&] {
                // EM_GETPASSWORDCHAR returns 0 when the edit shows its text and the mask character
                // otherwise. The first click on the box must lead to 0 and the second back to '*'.
                shownChar = static_cast<wchar_t>(::SendMessageW(PopupEdit(), EM_GETPASSWORDCHAR, 0, 0));
                return ClickAt(box(), 8, 8);
            },
            [&] {
                maskedChar = static_cast<wchar_t>(::SendMessageW(PopupEdit(), EM_GETPASSWORDCHAR, 0, 0));
                return TypeText(PopupEdit(), password);
            },
            [&] { return ClickAt(button(CPopup_PasswordDlg::kOkButton), 20, 10); },
        });
        ClickRow(0);
    }
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(shownChar, L'\0');
    EXPECT_EQ(maskedChar, L'*');
    ASSERT_TRUE(WaitForPush(mark, L"CmdWirelessNetwork::OnConnect"));
    // Compared as one wide string: a detour through a single ANSI code page would lose the
    // Cyrillic, the Chinese or the accented characters.
    EXPECT_EQ(LastOf(mark, L"CmdWirelessNetwork::OnConnect").params.at(4), L"s:" + password);
}

TEST_F(Hub8WifiPage, ConnectionEventsEndOrRetryTheAttempt) {
    Show();
    // Starts an attempt and returns once its connect command is in the log, so an event sent
    // afterwards meets a pending attempt. The script types a password if the popup opens; with a
    // stored profile it does not, and the script is dropped unused.
    auto connect = [&](int row, int hasProfile, int hasSameSsid) {
        SetProfileInfo(hasProfile, hasSameSsid);
        const size_t mark = Mark();
        ModalScript script({[&] { return PopupEdit() != nullptr; }, [&] { return TypeText(PopupEdit(), L"pw"); },
                            [&] { return PressKey(PopupEdit(), VK_RETURN); }});
        ClickRow(row);
        return PumpUntil([&] {
            return Pushed(mark, L"CmdWirelessNetwork::OnConnect") || Pushed(mark, L"CmdWirelessNetwork::OnReConnect");
        }, 30000);
    };
    // Fetches the controller's entry anew at each use, so checks after an event see its present
    // state.
    const auto& pending = [&]() -> const WifiListEntry& { return page_->WifiController()->Pending(); };

    // Complete through a temporary profile: the attempt's profile is kept.
    ASSERT_TRUE(connect(0, 0, 1));
    size_t mark = Mark();
    ASSERT_TRUE(SendWlanEvent(8, 10, 1, L"Home"));
    // The delete has to come before the save. The list is read first, as the new connection
    // changes which row is in use.
    EXPECT_EQ(NamesSince(mark), (std::vector<std::wstring>{L"CmdWirelessNetwork::GetWIFIList",
                                                           L"CmdWirelessNetwork::DeleteWIFIProfile",
                                                           L"CmdWirelessNetwork::SaveTempProfile"}));
    EXPECT_EQ(LastOf(mark, L"CmdWirelessNetwork::SaveTempProfile").params, std::vector<std::wstring>{L"s:Home"});
    EXPECT_TRUE(pending().SSID.empty());

    // Failed with a new profile: that profile is deleted, only for its SSID.
    ASSERT_TRUE(connect(0, 0, 0));
    mark = Mark();
    ASSERT_TRUE(SendWlanEvent(8, 11, 0, L"Other"));
    // The failure names another SSID, so the attempt stays open; the next event, for "Home", finds
    // it and deletes the profile.
    EXPECT_TRUE(NamesSince(mark).empty());
    ASSERT_TRUE(SendWlanEvent(8, 11, 0, L"Home"));
    EXPECT_EQ(NamesSince(mark), std::vector<std::wstring>{L"CmdWirelessNetwork::DeleteWIFIProfile"});
    EXPECT_TRUE(pending().SSID.empty());

    // Failed with a stored profile: asked once more, pushed again; a second
    // failure does nothing.
    ASSERT_TRUE(connect(0, 1, 1));
    // The mark is set after the first connect push, so what follows belongs to the retry alone.
    mark = Mark();
    bool askedAgain = false;
    {
        ModalScript script({[&] { return (askedAgain = PopupEdit() != nullptr); },
                            [&] { return TypeText(PopupEdit(), L"again"); },
                            [&] { return PressKey(PopupEdit(), VK_RETURN); }});
        // The event does not return until the second popup has closed, so the script must already
        // be running. With a stored profile the SSID in the event is not compared: "whatever"
        // still starts the retry for "Home".
        ASSERT_TRUE(SendWlanEvent(8, 11, 0, L"whatever"));
    }
    EXPECT_TRUE(askedAgain);
    // The retry goes out as OnReConnect although the first attempt with the stored profile used
    // OnConnect.
    ASSERT_TRUE(WaitForPush(mark, L"CmdWirelessNetwork::OnReConnect"));
    EXPECT_EQ(LastOf(mark, L"CmdWirelessNetwork::OnReConnect").params.at(4), L"s:again");
    // The retry reuses the pending entry and does not query the profile again.
    EXPECT_FALSE(Pushed(mark, L"CmdWirelessNetwork::GetProfileInfoFromSSID"));
    // This count is what allows a single retry: the next failure finds it at 1 and asks no more.
    EXPECT_EQ(pending().Retried, 1);
    mark = Mark();
    std::vector<DWORD> threads = ProcessThreads();
    ASSERT_TRUE(SendWlanEvent(8, 11, 0, L"Home"));
    // A retry would push from a worker of its own.
    EXPECT_TRUE(WaitForThreadsEndedSince(threads));
    Pump();
    EXPECT_TRUE(NamesSince(mark).empty());
    // Unlike a completed connection, a second failure leaves the entry in place.
    EXPECT_EQ(pending().SSID, L"Home");

    // A retry cancelled ends the attempt without a push.
    ASSERT_TRUE(connect(0, 1, 1));
    mark = Mark();
    threads = ProcessThreads();
    {
        // Esc takes the place of typing, so the popup closes without a password and no worker may
        // start.
        ModalScript script({[&] { return PopupEdit() != nullptr; }, [&] { return PressKey(PopupEdit(), VK_ESCAPE); }});
        ASSERT_TRUE(SendWlanEvent(8, 11, 0, L"Home"));
    }
    EXPECT_TRUE(WaitForThreadsEndedSince(threads));
    Pump();
    EXPECT_TRUE(NamesSince(mark).empty());

    // Another notification name changes nothing.
    mark = Mark();
    // The parameters are those of a scan event, which would cause reads; the name alone makes the
    // page ignore it.
    ASSERT_TRUE(FakeCmdSendEvent(L"CmdWirelessNetwork::GetStatus", {L"8", L"7", L"0", L"", kGuid}));
    EXPECT_TRUE(NamesSince(mark).empty());
}

TEST_F(Hub8WifiPage, InterfaceRemovalEmptiesTheListWithoutAPush) {
    Show();
    ASSERT_EQ(Rows(), 3);
    size_t mark = Mark();
    // A removal on another interface must leave the rows alone.
    ASSERT_TRUE(SendWlanEvent(8, 14, 0, L"", L"{another}"));
    EXPECT_EQ(Rows(), 3);
    ASSERT_TRUE(SendWlanEvent(8, 14, 0, L"", kGuid));
    EXPECT_TRUE(NamesSince(mark).empty());
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(::IsWindowEnabled(ListWindow()));
    EXPECT_EQ(page_->Switch()->m_nChecked, 0);
    // The removal turns the switch off on the page, while the model keeps the status last read.
    // That is why the arrival below has to read it again.
    EXPECT_EQ(model_.GetValue("WIRELESSLAN_STATUS"), 1) << "display only";

    // Arrival of the same interface reads status and list again.
    mark = Mark();
    ASSERT_TRUE(SendWlanEvent(8, 13, 0, L"", kGuid));
    EXPECT_EQ(NamesSince(mark), (std::vector<std::wstring>{L"CmdWirelessNetwork::GetStatus",
                                                           L"CmdWirelessNetwork::GetWIFIList"}));
    EXPECT_EQ(Rows(), 3);
}

// While the worker's connect push runs, the window thread keeps answering:
// an event sent from another thread is handled and its pushes made at once.
TEST_F(Hub8WifiPage, AChangeIsAnsweredDuringAConnectPush) {
    Show();
    // A stored profile avoids the popup, so the click returns at once and leaves the push to the
    // worker.
    SetProfileInfo(1, 1);
    // Keeps OnConnect from completing until Release, which holds the worker inside its push for as
    // long as the test needs.
    FakeCmdHold connecting(L"CmdWirelessNetwork::OnConnect");
    const size_t mark = Mark();
    ClickRow(1);
    std::atomic<bool> answered{false};
    // Sent from a second thread because this one has to keep pumping: the event is answered on the
    // window thread.
    std::thread sender([&] { answered = SendWlanEvent(8, 7, 0, L""); });
    const bool answeredInTime = PumpUntil([&] { return answered.load(); }, 30000);
    // Joined after the pumping and not before, or this thread would wait for a sender that is
    // itself waiting for it.
    sender.join();
    ASSERT_TRUE(answeredInTime);
    // A held push is not yet in the log, so its absence shows that the answer came while the
    // worker was still busy.
    EXPECT_FALSE(Pushed(mark, L"CmdWirelessNetwork::OnConnect")) << "still pushing";
    EXPECT_TRUE(Pushed(mark, L"CmdWirelessNetwork::GetWIFIList"));
    connecting.Release();
    ASSERT_TRUE(WaitForPush(mark, L"CmdWirelessNetwork::OnConnect"));
}

TEST_F(Hub8WifiPage, PageGoneLeavesNoReferenceAndNoMonitor) {
    Show();
    // Makes sure a controller was registered at first, so that the null after the page is gone
    // means something.
    ASSERT_NE(Controller_ContentsChild_NET_Wifi::Current(), nullptr);
    page_->DestroyWindow();
    page_.reset();
    EXPECT_EQ(Controller_ContentsChild_NET_Wifi::Current(), nullptr);
    const size_t mark = Mark();
    ASSERT_TRUE(SendWlanEvent(8, 7, 0, L""));
    // Carries the page's own GUID, so it cannot be passed over merely as an event for another
    // interface.
    ASSERT_TRUE(SendWlanEvent(8, 14, 0, L"", kGuid));
    EXPECT_TRUE(NamesSince(mark).empty());
}

// The list's frame and title bar at their pixels, in both reading directions.
class Hub8WifiPagePixels : public Hub8WifiPage, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        // Has to precede the base SetUp, which applies the direction before it creates the
        // windows.
        rightToLeft_ = GetParam();
        Hub8WifiPage::SetUp();
    }
};

TEST_P(Hub8WifiPagePixels, FrameAndTitleBar) {
    Show();
    ::RedrawWindow(page_->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const COLORREF frame = RGB(0xC0, 0xCC, 0xD2), bar = RGB(0xE9, 0xEE, 0xF1);
    // As the screen shows it: a mirrored window's own device context reads
    // back turned round.
    const ClientPixels shot = CaptureShownOwnWindowWhen(page_->GetSafeHwnd(), [&](const ClientPixels& p) {
        return p.At(100, 149) == frame && p.At(100, 430) == frame;
    });
    ASSERT_GT(shot.width, 0);
    SavePixelsPng(shot, GetParam() ? L"hub8-wifi-page-mirrored" : L"hub8-wifi-page");
    // The right side is measured from here: at a width of 500 the right line is expected at x =
    // 459. The lower bound of 476 keeps the positions from moving in with a narrower capture.
    const int w = std::max(shot.width, 476);
    EXPECT_EQ(shot.At(100, 149), frame) << "top line";
    EXPECT_EQ(shot.At(100, 393 + 37), frame) << "bottom line";
    if (GetParam() == 0) {
        EXPECT_EQ(shot.At(40, 300), frame) << "left line";
        EXPECT_EQ(shot.At(w - 41, 300), frame) << "right line";
    } else {
        // The mirrored copy of the page image lands one pixel to the left
        // under Wine; the right line is then under the list.
        EXPECT_TRUE(shot.At(39, 300) == frame || shot.At(40, 300) == frame) << "left line";
    }
    EXPECT_EQ(shot.At(w - 45, 160), bar) << "title bar";
    EXPECT_EQ(shot.At(41, 170), bar);
    // The section icon on its side of the page.
    auto blue = [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 60; };
    // The second box is the first one mirrored: at a width of 500, x 15 to 53 becomes 447 to 485.
    // Blue must be found in one of them and be wholly absent from the other.
    const RECT left = {15, 13, 53, 43}, right = {w - 53, 13, w - 15, 43};
    EXPECT_GT(shot.Count(GetParam() ? right : left, blue), 20);
    EXPECT_EQ(shot.Count(GetParam() ? left : right, blue), 0);
}

// The list title in its box (56, 162, W - 105 wide): from its left end in
// left-to-right reading, ending at its right end (W - 49) in right-to-left
// reading, clear of the mirrored rescan button either way.
TEST_P(Hub8WifiPagePixels, ListTitleStartsWhereItReads) {
    Show();
    ::RedrawWindow(page_->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const COLORREF frame = RGB(0xC0, 0xCC, 0xD2);
    const ClientPixels shot = CaptureShownOwnWindowWhen(page_->GetSafeHwnd(), [&](const ClientPixels& p) {
        return p.At(100, 149) == frame && p.At(100, 430) == frame;
    });
    ASSERT_GT(shot.width, 0);
    SavePixelsPng(shot, GetParam() ? L"hub8-wifi-title-mirrored" : L"hub8-wifi-title");
    const int w = std::max(shot.width, 476);
    auto dark = [](COLORREF c) { return GetRValue(c) < 0x70 && GetGValue(c) < 0x70 && GetBValue(c) < 0x70; };
    // The rescan button's side of the bar is left out.
    const int from = GetParam() ? 101 : 41, to = GetParam() ? w - 41 : w - 101;
    // right holds the column after the last dark one, so it can be compared directly with the
    // box's end. With no ink the values stay at w and 0 and the ASSERT below stops the test.
    int left = w, right = 0;
    for (int y = 160; y < 182; ++y)
        for (int x = from; x < to; ++x)
            if (dark(shot.At(x, y))) left = std::min(left, x), right = std::max(right, x + 1);
    ASSERT_LT(left, right) << "no title ink";
    if (GetParam() == 0) {
        // (GDI+ pads a line by a sixth of the em on each side.)
        EXPECT_GE(left, 56);
        EXPECT_LE(left, 61);
    } else {
        // Under the mirrored window the copy may land a pixel to the left.
        EXPECT_GE(right, w - 49 - 6);
        EXPECT_LE(right, w - 49);
    }
}

// The popup's field: right-aligned when the UI reads right to left; its
// labels on the side they read from.
TEST_P(Hub8WifiPagePixels, PasswordPopupFollowsTheReadingDirection) {
    Show();
    SetProfileInfo(0, 0);
    LONG_PTR style = 0;
    // -1 fails both checks at the end, so a script that did not get to the capture cannot pass.
    int labelInk = -1, otherInk = -1;
    {
        ModalScript script({
            [&] { return PopupEdit() != nullptr; },
            [&] {
                style = ::GetWindowLongPtrW(PopupEdit(), GWL_STYLE);
                const ClientPixels shot = CaptureShownOwnWindow(OpenPopup()->Content()->GetSafeHwnd());
                // An empty capture is not counted as done; the step is tried again on the next
                // tick.
                if (shot.width == 0) return false;
                // "SSID" and the password label from x 40 (mirrored: ending
                // 40 from the right edge); the other side stays empty there.
                auto dark = [](COLORREF c) { return GetRValue(c) < 0x80 && GetGValue(c) < 0x80; };
                // The two boxes mirror each other, 40 to 100 from either edge, so the label's ink
                // must change sides with the direction.
                const RECT fromLeft = {40, 25, 100, 40}, fromRight = {shot.width - 100, 25, shot.width - 40, 40};
                labelInk = shot.Count(GetParam() ? fromRight : fromLeft, dark);
                otherInk = shot.Count(GetParam() ? fromLeft : fromRight, dark);
                return true;
            },
            [&] { return PressKey(PopupEdit(), VK_ESCAPE); },
        });
        ClickRow(0);
    }
    // Compared as truth values, so the field must be right-aligned when mirrored and must not be
    // otherwise.
    EXPECT_EQ((style & ES_RIGHT) != 0, GetParam() == 1);
    EXPECT_GT(labelInk, 5);
    EXPECT_EQ(otherInk, 0);
}

// Runs each test of the pixel fixture twice, with 0 for left to right and 1 for mirrored.
INSTANTIATE_TEST_SUITE_P(BothDirections, Hub8WifiPagePixels, ::testing::Values(0, 1));

}  // namespace
