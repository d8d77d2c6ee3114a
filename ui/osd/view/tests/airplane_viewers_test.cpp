// The airplane-mode result: ready-made pages for three present radios,
// composed pictures for two, nothing for none.
#include "osd_fixture.h"

using namespace osdtest;

namespace {

class RadioViewerTest : public OsdViewTest {
protected:
    // Wireless LAN, Bluetooth, wireless WAN.
    void ShowRadios(int lan, int bluetooth, int wan) {
        model_.SetValue("MAXINDEX", 3);
        const int states[] = {lan, bluetooth, wan, 0, 0};
        for (int i = 0; i < 5; ++i) model_.SetValue("WIRELESSSTATUS", i, states[i]);
        Show(30);
    }
    testsupport::ClientPixels ShotShowing(const Page& page, int x, int y, const std::wstring& name) {
        testsupport::ClientPixels shot = ShotWhen(Window(), [&](const testsupport::ClientPixels& p) {
            return static_cast<bool>(PageShowsAt(p, page, x, y));
        });
        testsupport::SavePixelsPng(shot, name);
        return shot;
    }
};

}  // namespace

TEST_F(RadioViewerTest, AllThreePresentShowTheReadyMadePageOfTheirStates) {
    MakeView();
    struct Case {
        int lan, bluetooth, wan, page;
    };
    for (const Case& c : {Case{1, 0, 1, 6}, Case{0, 0, 0, 0}, Case{1, 1, 1, 7}, Case{0, 1, 0, 1}}) {
        SCOPED_TRACE("radios " + std::to_string(c.lan) + std::to_string(c.bluetooth) + std::to_string(c.wan));
        ShowRadios(c.lan, c.bluetooth, c.wan);
        EXPECT_EQ(view_->CurrentViewer(), &view_->Radios());
        EXPECT_EQ(view_->Radios().LayoutModeNow(), RFImageViewer::kReadyMade);
        const Page page = ReadPage(L"ofxRFfast.dll", c.page);
        EXPECT_TRUE(PageShowsAt(ShotShowing(page, 0, 0, L"osd_radios_fast_" + std::to_wstring(c.page)), page, 0, 0));
    }
}

TEST_F(RadioViewerTest, TwoPresentRadiosAreComposedWithCaptionsAndDivider) {
    MakeView();
    ShowRadios(0, 2, 1);
    ASSERT_EQ(view_->Radios().LayoutModeNow(), RFImageViewer::kComposed);
    const Page lan_off = ReadPage(L"ofxRF.dll", 10);
    testsupport::ClientPixels shot = ShotShowing(lan_off, 78, 47, L"osd_radios_composed");
    EXPECT_EQ(shot.width, ReadPage(L"ofxRF.dll", 0).width);
    EXPECT_TRUE(PageShowsAt(shot, lan_off, 78, 47));
    EXPECT_TRUE(PageShowsAt(shot, ReadPage(L"ofxRF.dll", 6), 64, 7));
    EXPECT_TRUE(PageShowsAt(shot, ReadPage(L"ofxRF.dll", 3), 226, 47));
    EXPECT_TRUE(PageShowsAt(shot, ReadPage(L"ofxRF.dll", 5), 218, 7));
    EXPECT_TRUE(PageShowsAt(shot, ReadPage(L"ofxRF.dll", 14), 212, 7));
}

TEST_F(RadioViewerTest, NoPresentRadioDrawsNothing) {
    MakeView();
    ShowRadios(2, 2, 2);
    EXPECT_EQ(view_->Radios().LayoutModeNow(), RFImageViewer::kNothing);
}

// The result's code without the toggle's values (none written): no radio is
// drawn and nothing raises; the next result with values shows as usual.
TEST_F(RadioViewerTest, AResultWithoutItsValuesShowsNoRadio) {
    MakeView();
    Show(30);
    EXPECT_EQ(view_->CurrentViewer(), &view_->Radios());
    EXPECT_EQ(view_->Radios().LayoutModeNow(), RFImageViewer::kNothing);
    ShowRadios(1, 1, 1);
    EXPECT_EQ(view_->Radios().LayoutModeNow(), RFImageViewer::kReadyMade);
    // A viewer whose own store lacks the values prepares as for no radio.
    RFImageViewer viewer;
    EXPECT_EQ(viewer.Prepare(), 1);
    EXPECT_EQ(viewer.LayoutModeNow(), RFImageViewer::kNothing);
}
