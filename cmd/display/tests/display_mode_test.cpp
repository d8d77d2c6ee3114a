// Reading, listing and setting display modes against the simulated topology.
#include "display_fixture.h"

#include <ovelcmd/display/display_mode.h>

#include <simnb/state.h>

#include <algorithm>

namespace displaytest {
namespace {

using namespace ovelcmd::display;

class DisplayModeTest : public DisplayTest {
protected:
    // Takes the topology by value, so callers can alter their own copy and store it again. Its
    // outputs are replaced by the Intel panel alone. The device names live in globals, so they are
    // cleared to keep names found for an earlier topology from being reused.
    void Store(simnb::SimDisplayTopology t) {
        t.outputs = {IntelPanel()};
        ASSERT_TRUE(simnb::SaveDisplayTopology(t));
        ClearDisplayDeviceNames();
    }
};

TEST_F(DisplayModeTest, CurrentSizeAskedAgainChangesNothing) {
    Store(Notebook());
    // A frequency and depth of 0 also count as a match with the current mode, so no settings call
    // is recorded.
    EXPECT_EQ(SetOptimalResolution(0, 1366, 768, 0), 1);
    EXPECT_EQ(SetOptimalResolution(60, 1366, 768, 32), 1);
    EXPECT_TRUE(ChangeSettingsCalls().empty());
}

TEST_F(DisplayModeTest, PortraitPrimaryStaysPortrait) {
    simnb::SimDisplayTopology t = Notebook();
    t.devices[0].mode = {768, 1366, 32, 60};
    Store(t);
    // The landscape size is asked for on a portrait desktop, and the call succeeds with 768x1366
    // still in place.
    EXPECT_EQ(SetOptimalResolution(60, 1366, 768, 32), 1);
    EXPECT_EQ(simnb::LoadDisplayTopology().devices[0].mode, (simnb::SimMode{768, 1366, 32, 60}));
}

TEST_F(DisplayModeTest, FailedChangesAreRetriedSizeOnlySwappedThenAt16Bits) {
    simnb::SimDisplayTopology t = Notebook();
    // The standard list has no 768x1024, so it is added at 16 bits for the last attempt to land
    // on.
    t.devices[0].modes.push_back({768, 1024, 16, 60});
    Store(t);
    // Three forced failures use up the first three attempts, leaving the fourth to succeed.
    simnb::SetDword(simnb::kDisplayComponent, L"SettingsFailures", 3);
    EXPECT_EQ(SetOptimalResolution(60, 1024, 768, 32), 1);
    const std::vector<std::wstring> calls = ChangeSettingsCalls();
    ASSERT_EQ(calls.size(), 4u);
    // The masks are Windows DM_ bits: 0x40000 is depth, 0x80000 width and 0x100000 height. The
    // second attempt's 0x180000 is thus size without depth, and the fourth's 0x1c0000 is all
    // three.
    EXPECT_NE(calls[0].find(L"1024x768 bpp=32 fields=0xc0000"), std::wstring::npos) << calls[0];
    EXPECT_NE(calls[1].find(L"1024x768 bpp=32 fields=0x180000"), std::wstring::npos) << calls[1];
    EXPECT_NE(calls[2].find(L"768x1024"), std::wstring::npos) << calls[2];
    EXPECT_NE(calls[3].find(L"768x1024 bpp=16 fields=0x1c0000"), std::wstring::npos) << calls[3];
    EXPECT_EQ(simnb::LoadDisplayTopology().devices[0].mode, (simnb::SimMode{768, 1024, 16, 60}));

    ClearRecords();
    // With all four attempts failing the result is 0, and the count of 4 shows there is no fifth
    // try. The records were cleared first so that the earlier four calls are not counted.
    simnb::SetDword(simnb::kDisplayComponent, L"SettingsFailures", 4);
    EXPECT_EQ(SetOptimalResolution(60, 800, 600, 32), 0);
    EXPECT_EQ(ChangeSettingsCalls().size(), 4u);
}

TEST_F(DisplayModeTest, LongModeListsAreReadAgainWithRoomFor64) {
    simnb::SimDisplayTopology t = Notebook();
    t.devices[0].modes.clear();
    // 70 landscape modes, each listed twice in a row and once at 16 bits.
    for (DWORD i = 0; i < 70; ++i) {
        // Widths fall from 2152 at i = 0 to 1600 at i = 69, so the driver's order is the reverse
        // of the sorted order expected below.
        const simnb::SimMode m{1600 + 8 * (69 - i), 900, 32, 60};
        t.devices[0].modes.push_back(m);
        t.devices[0].modes.push_back(m);
        t.devices[0].modes.push_back({m.width, m.height, 16, 60});
    }
    t.devices[0].modes.push_back({640, 480, 32, 60});  // too small
    Store(t);
    int count = 0;
    std::vector<Resolution> list;
    ListResolutions(count, list);
    ASSERT_EQ(count, 64);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    // The first 64 distinct sizes are kept, i = 0 to 63. The narrowest of them has 69 - 63 = 6,
    // giving 1648, which sorts to the front.
    EXPECT_EQ(list.front(), Resolution(1600 + 8 * 6, 900));
    EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());
}

TEST_F(DisplayModeTest, PortraitListKeepsPortraitModesOnly) {
    simnb::SimDisplayTopology t = Notebook();
    t.devices[0].mode = {768, 1366, 32, 60};
    Store(t);
    int count = 0;
    std::vector<Resolution> list;
    ListResolutions(count, list);
    // The only portrait entry among the standard modes.
    EXPECT_EQ(list, (std::vector<Resolution>{{768, 1366}}));
}

TEST_F(DisplayModeTest, MaxResolutionIsTheLargestOr1024x768) {
    Store(Notebook());
    int w = 0, h = 0;
    GetMaxResolution(w, h);
    EXPECT_EQ(Resolution(w, h), Resolution(1920, 1080));

    simnb::SimDisplayTopology t = Notebook();
    t.devices[0].modes = {{640, 480, 32, 60}};
    Store(t);
    // w and h still hold 1920x1080 from the first half, so this also shows that the fallback is
    // written to them when the only mode is too small.
    GetMaxResolutionQuiet(w, h);
    EXPECT_EQ(Resolution(w, h), Resolution(1024, 768));
}

TEST_F(DisplayModeTest, ExtendedDesktopCountsAttachedSecondariesButNotMirrors) {
    simnb::SimDisplayTopology t = Notebook();
    Store(t);
    int count = -1;
    CountExtendedDisplays(count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(IsDesktopExtended(), 0);

    simnb::SimDisplayDevice mirror = t.devices[1];
    mirror.name = L"\\\\.\\DISPLAYV1";
    // Attached like a real secondary, so only the mirroring flag can keep it out of the count.
    mirror.flags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_MIRRORING_DRIVER;
    t.devices.push_back(mirror);
    Store(t);
    EXPECT_EQ(IsDesktopExtended(), 0);

    t.devices[1].flags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    Store(t);
    CountExtendedDisplays(count);
    // The mirror is still in the list, so a count of 1 rather than 2 shows that just the real
    // secondary was added.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(IsDesktopExtended(), 1);
}

TEST_F(DisplayModeTest, DeviceNamesFallBackToTheThirdAndFourthDevice) {
    simnb::SimDisplayTopology t = Notebook();
    t.devices[0].name = L"\\\\.\\DISPLAY7";
    t.devices[1].name = L"\\\\.\\DISPLAY8";
    // Copies bring the list to four devices. Neither DISPLAY7 nor DISPLAY8 is accepted, so the
    // names come from positions three and four.
    t.devices.push_back(t.devices[1]);
    t.devices.back().name = L"\\\\.\\DISPLAY9";
    t.devices.push_back(t.devices[1]);
    t.devices.back().name = L"\\\\.\\DISPLAY10";
    Store(t);
    GetDisplayDeviceName();
    EXPECT_STREQ(g_szPrimaryDisplay, L"\\\\.\\DISPLAY9");
    EXPECT_STREQ(g_szSecondaryDisplay, L"\\\\.\\DISPLAY10");

    t.devices[0].name = L"\\\\.\\DISPLAY3";
    Store(t);
    GetDisplayDeviceName();
    EXPECT_STREQ(g_szPrimaryDisplay, L"\\\\.\\DISPLAY3");
    // No device in the list is called DISPLAY4, so with DISPLAY3 as primary the secondary name
    // does not depend on such a device being present.
    EXPECT_STREQ(g_szSecondaryDisplay, L"\\\\.\\DISPLAY4");
}

}  // namespace
}  // namespace displaytest
