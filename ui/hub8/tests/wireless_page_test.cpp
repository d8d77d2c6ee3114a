// The Bluetooth and mobile broadband page in this process, the public API
// bound to the fake command module: sections by device, switches slid and
// "Default" clicked with real mouse messages.
#include "pages/ContentsChild_NET_Wireless.h"

#include <kit8/kit.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/fakecmd.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Page = CViewContentsChild_NET_Wireless;

// Constructing this starts GDI+. It is held as a function static in SetUpTestSuite, so one session
// serves all the tests here.
struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

// Drains the thread's queue and returns as soon as it is empty, so messages posted by a click are
// handled before the test looks at the result.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Takes a count from Mark() and returns the commands logged after it, in order. With 5 pushes at
// the mark and 7 now, it gives entries 5 and 6; with nothing new it gives an empty vector.
std::vector<std::wstring> NamesSince(size_t from) {
    std::vector<std::wstring> names;
    const std::vector<FakePush> all = FakeCmdPushes();
    for (size_t i = from; i < all.size(); ++i) names.push_back(all[i].command);
    return names;
}
size_t Mark() { return FakeCmdPushes().size(); }

class Hub8WirelessPage : public ::testing::Test {
protected:
    // Function statics make this run once per process, in order: the simulated machine exists
    // before OVELAPI_Init binds to it. The instance is allocated and kept, so its destructor does
    // not run at exit.
    static void SetUpTestSuite() {
        static GdiplusSession gdiplus;
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-wireless");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    void SetUp() override {
        // The two radios answer differently, on and off, so a test can tell if their readings were
        // swapped.
        FakeCmdDefine(L"CmdBluetooth::GetStatus", {FakeResult::Value(1)});
        FakeCmdDefine(L"CmdModem3G::GetStatus", {FakeResult::Value(0)});
        for (const wchar_t* name : {L"CmdBluetooth::OnEnable", L"CmdBluetooth::OnDisable", L"CmdModem3G::OnEnable",
                                    L"CmdModem3G::OnDisable", L"CmdPageInitialization::OnNetworkWirelessBTInitial",
                                    L"CmdPageInitialization::OnNetworkWireless3GInitial"})
            FakeCmdDefine(name);
        host_ = std::make_unique<CWnd>();
        // The host itself must be visible: IsWindowVisible on a control also checks every parent
        // window.
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8WirelessHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 520, 340}, nullptr, 0));
    }
    // The device flags go into the model before the page is constructed, and the sections a test
    // then finds depend on them.
    void Open(int bt, int modem) {
        model_.SetValue("BT_EXIST", bt);
        model_.SetValue("3G_EXIST", modem);
        page_ = std::make_unique<Page>(host_.get(), &model_);
        ASSERT_TRUE(page_->CreateWindowIn(host_.get()));
        page_->MoveWindow(0, 0, 500, 330);
        page_->ShowWindow(SW_SHOW);
        // Paints at once instead of waiting for the queue, because the switches get their position
        // during drawing.
        page_->UpdateWindow();
        Pump();
    }
    // The page may already be gone, as a test can close it itself. Its window is destroyed before
    // the host, which would otherwise take the child window down with it.
    void TearDown() override {
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        host_->DestroyWindow();
    }
    // Packs id and top into one number so that a single comparison checks both, and the order too:
    // section 25 at y 140 becomes 25140. This holds while y stays below 1000.
    std::vector<int> SectionTops() const {
        std::vector<int> tops;
        for (const PageSection& s : page_->Sections()) tops.push_back(s.id * 1000 + s.y);
        return tops;
    }
    // Use this and Shown only for a section whose device is present; RadioSwitch gives null for
    // the others.
    HWND SwitchOf(int section) const { return page_->RadioSwitch(section)->GetSafeHwnd(); }
    int Shown(int section) const { return page_->RadioSwitch(section)->m_nChecked; }

    // Members are destroyed in reverse order, so the page goes before the host and the model it
    // was given pointers to.
    Model model_;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<Page> page_;
};

TEST_F(Hub8WirelessPage, SectionsFollowTheDevices) {
    struct Case {
        int bt, modem;
        std::vector<int> tops;  // id * 1000 + y
    } cases[] = {{1, 1, {24000, 25140}}, {0, 1, {25000}}, {1, 0, {24000}}, {0, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bt " + std::to_string(c.bt) + " modem " + std::to_string(c.modem));
        Open(c.bt, c.modem);
        EXPECT_EQ(SectionTops(), c.tops);
        EXPECT_EQ(page_->RadioSwitch(Page::kBluetoothSection) != nullptr, c.bt != 0);
        EXPECT_EQ(page_->RadioSwitch(Page::kModemSection) != nullptr, c.modem != 0);
        if (c.modem) {
            // The switch is placed by drawing, below the description.
            const RECT r = ChildRect(page_->GetSafeHwnd(), SwitchOf(Page::kModemSection));
            EXPECT_EQ(r.left, 71);
            // The modem section is last whenever it exists, so back() % 1000 is its top: the
            // switch must lie below 198 with both devices, below 58 with the modem alone.
            EXPECT_GT(r.top, c.tops.back() % 1000 + 58);
            EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page_->GetSafeHwnd(), Page::kModemHelp)));
            EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page_->GetSafeHwnd(), Page::kModemDefault)));
        }
        page_->DestroyWindow();
        page_.reset();
    }
}

TEST_F(Hub8WirelessPage, ShowingReadsBothSwitchesPushWithoutReadingBack) {
    Open(1, 1);
    // Marked after Open, so commands sent while the page was created are not counted.
    size_t mark = Mark();
    page_->OnActivate(true);
    EXPECT_EQ(NamesSince(mark), (std::vector<std::wstring>{L"CmdBluetooth::GetStatus", L"CmdModem3G::GetStatus"}));
    EXPECT_EQ(Shown(Page::kBluetoothSection), 1);
    EXPECT_EQ(Shown(Page::kModemSection), 0);

    // Whatever the engine says afterwards, the switch shows what was asked.
    FakeCmdDefine(L"CmdModem3G::GetStatus", {FakeResult::Value(0)});
    // Starting from Bluetooth on and modem off, each slide reverses the current state of its
    // switch.
    struct Slide {
        int section;
        int to;
        const wchar_t* command;
        const char* key;
    } slides[] = {
        {Page::kModemSection, 1, L"CmdModem3G::OnEnable", "3GStatus"},
        {Page::kBluetoothSection, 0, L"CmdBluetooth::OnDisable", "BTStatus"},
        {Page::kBluetoothSection, 1, L"CmdBluetooth::OnEnable", "BTStatus"},
        {Page::kModemSection, 0, L"CmdModem3G::OnDisable", "3GStatus"},
    };
    for (const Slide& s : slides) {
        SCOPED_TRACE(s.key + std::string(s.to ? " on" : " off"));
        mark = Mark();
        // The x position picks the side of the switch: 40 for on, 10 for off.
        ClickAt(SwitchOf(s.section), s.to ? 40 : 10, 13);
        Pump();
        // Comparing the whole list also proves that no GetStatus follows the push.
        EXPECT_EQ(NamesSince(mark), std::vector<std::wstring>{s.command});
        EXPECT_EQ(model_.GetValue(s.key), s.to);
        EXPECT_EQ(Shown(s.section), s.to);
    }

    // Default: the section's initialisation, shown on.
    const struct {
        int section;
        const wchar_t* command;
    } defaults[] = {{Page::kBluetoothSection, L"CmdPageInitialization::OnNetworkWirelessBTInitial"},
                    {Page::kModemSection, L"CmdPageInitialization::OnNetworkWireless3GInitial"}};
    for (const auto& d : defaults) {
        mark = Mark();
        ClickAt(page_->DefaultButton(d.section)->GetSafeHwnd(), 30, 13);
        Pump();
        EXPECT_EQ(NamesSince(mark), std::vector<std::wstring>{d.command});
        EXPECT_EQ(Shown(d.section), 1);
    }
}

TEST_F(Hub8WirelessPage, NoDeviceOrNoCommandShowsOffAndStillSwitches) {
    Open(1, 1);
    // Set on beforehand, so the 0 expected below can only come from activation.
    page_->RadioSwitch(Page::kBluetoothSection)->SetCheck(1);
    FakeCmdDefine(L"CmdBluetooth::GetStatus", {FakeResult::Value(2)});
    FakeCmdRemove(L"CmdModem3G::GetStatus");
    page_->OnActivate(true);
    // A reported 2 and a missing status command end the same way: 2 in the model, the switch off.
    EXPECT_EQ(model_.GetValue("BTStatus"), 2);
    EXPECT_EQ(model_.GetValue("3GStatus"), 2);
    EXPECT_EQ(Shown(Page::kBluetoothSection), 0);
    EXPECT_EQ(Shown(Page::kModemSection), 0);

    // A radio without a device still takes its enable command; without the
    // command only the model and the switch change.
    size_t mark = Mark();
    ClickAt(SwitchOf(Page::kBluetoothSection), 40, 13);
    Pump();
    EXPECT_EQ(NamesSince(mark), std::vector<std::wstring>{L"CmdBluetooth::OnEnable"});
    FakeCmdRemove(L"CmdModem3G::OnEnable");
    mark = Mark();
    ClickAt(SwitchOf(Page::kModemSection), 40, 13);
    Pump();
    EXPECT_TRUE(NamesSince(mark).empty());
    EXPECT_EQ(model_.GetValue("3GStatus"), 1);
    EXPECT_EQ(Shown(Page::kModemSection), 1);
}

}  // namespace
