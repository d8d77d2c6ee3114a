// The display colour modes and the CmdDisplayColor commands in this process,
// with the colour library stand-in and GfxColorMode beside the tests.
#include "colour_fixture.h"

#include <ovelcmd/display/colour.h>
#include <ovelcmd/display/colour_commands.h>

#include <ovelcmd/engine/user_context.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using namespace colourtest;
using namespace ovelcmd::display;

using Lines = std::vector<std::wstring>;

// Leaves parameter 1, the account name, unset, and the tests below expect the mode to be stored
// all the same.
void SetMode(int mode) {
    CmdDisplayColor::SetColorMode command;
    command.SetParam(0, mode);
    command.Run();
}

TEST_F(ColourTest, EachVendorPathSetsAndStoresAsItsResultAllows) {
    struct Case {
        const char* name;
        Vendor vendor;
        const wchar_t* resultValue;  // the stand-in's result of the vendor's set
        DWORD result;
        int mode;
        Lines calls;  // after the two init calls
        DWORD stored;  // 7 when the old mode stays
    };
    // The stored number is the mode asked for, not the one handed to the library: mode 12 passes
    // 11 and stores 12. The gamma path makes two calls, 4 first and then the mode, and stores 1
    // although its row sets a vendor result of 0.
    const Case cases[] = {
        {"Intel, GfxColorMode ends with 1", Vendor::Intel, L"IntelResult", 1, 2, {L"DllSetIntelColorMode 2"}, 2},
        {"Intel, GfxColorMode ends with 0", Vendor::Intel, L"IntelResult", 0, 2, {L"DllSetIntelColorMode 2"}, 7},
        {"Intel, mode 12 passes 11", Vendor::Intel, L"IntelResult", 1, 12, {L"DllSetIntelColorMode 11"}, 12},
        {"nVidia, set done", Vendor::NVidia, L"NVidiaResult", 1, 3, {L"DllSetNVidiaColorMode 3"}, 3},
        {"nVidia, set refused", Vendor::NVidia, L"NVidiaResult", 0, 3, {L"DllSetNVidiaColorMode 3"}, 7},
        {"other, gamma tables", Vendor::Other, L"NVidiaResult", 0, 1,
         {L"DllSetPredefinedGamma 4", L"DllSetPredefinedGamma 1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes first in each pass because it gives a fresh library state: the calls of the row
        // before are gone, and the two init calls are made anew for the exact comparison below.
        SetVendor(c.vendor);
        simnb::SetDword(kColour, c.resultValue, c.result);
        // No row asks for mode 7, so reading 7 afterwards means the command stored nothing. The
        // refused nVidia row asks for 3 and must still read 7.
        SetUserDword(kSettingsHubKey, L"Display_ColorMode", 7);
        SetMode(c.mode);
        Lines expected = {L"DllInitIntelLibrary", L"DllInitNVidiaLibrary"};
        // Vectors compare in order and in length, so an extra, missing or swapped library call
        // fails the row.
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(Calls(), expected);
        EXPECT_EQ(StoredMode(), c.stored);
    }
}

TEST_F(ColourTest, ADesktopIsNeverTouched) {
    SetDesktop(true);
    SetMode(2);
    CmdDisplayColor::RecoverColorMode recover;
    recover.Run();
    EXPECT_EQ(Calls(), (Lines{L"DllInitIntelLibrary", L"DllInitNVidiaLibrary"}));  // the library is read, never set
    // Nothing was seeded, so an empty result also shows that neither command wrote a default
    // value.
    EXPECT_EQ(StoredMode(), std::nullopt);
}

// A colour-mode program that has not ended within the wait has not applied
// the mode: nothing is stored, and the caller waits no longer than that.
TEST_F(ColourTest, AHungColourModeProgramStoresNothing) {
    SetVendor(Vendor::Intel);
    simnb::SetDword(kColour, L"IntelDelayMs", 4000);
    // The wait of 1000 ms ends well before the program's 4000 ms. The bound of 3500 lies between
    // the two: a caller that sat out the whole delay fails, while a slow start of the program
    // still has 2500 ms to spare.
    SetColourModeProgramWait(1000);
    const DWORD start = ::GetTickCount();
    SetMode(3);
    // The unsigned subtraction stays right even when the tick count wraps to zero during the run.
    EXPECT_LT(::GetTickCount() - start, 3500u);
    EXPECT_EQ(StoredMode(), std::nullopt);
}

TEST_F(ColourTest, GetAndRecoverReadA10AsStandard) {
    CmdDisplayColor::GetColorMode get;
    get.Run();
    EXPECT_EQ(Result(get), 0);  // missing
    SetUserDword(kSettingsHubKey, L"Display_ColorMode", 10);
    CmdDisplayColor::GetColorMode get10;
    get10.Run();
    EXPECT_EQ(Result(get10), 0);

    CmdDisplayColor::RecoverColorMode recover;
    // A 3 that was read would show as a gamma call with 3; the calls below end with 0 instead.
    recover.SetParam(0, 3);  // not read
    recover.Run();
    EXPECT_EQ(Calls(), (Lines{L"DllInitIntelLibrary", L"DllInitNVidiaLibrary", L"DllSetPredefinedGamma 4",
                              L"DllSetPredefinedGamma 0"}));
    // Recovering also writes back: the 10 seeded above has become 0 in the registry.
    EXPECT_EQ(StoredMode(), 0u);

    // With the Intel path active nothing is re-applied.
    SetVendor(Vendor::Intel);
    // A plain mode such as 2 is stored so that the missing set call must come from the Intel path
    // and not from the value.
    SetUserDword(kSettingsHubKey, L"Display_ColorMode", 2);
    CmdDisplayColor::RecoverColorMode intel;
    intel.Run();
    EXPECT_EQ(Calls(), (Lines{L"DllInitIntelLibrary", L"DllInitNVidiaLibrary"}));
}

TEST_F(ColourTest, IntelSupportIsEitherVendorPath) {
    // The element type of the list is deduced from the first entry, so that one has to spell out
    // std::pair while the others can stay bare braces.
    for (auto [vendor, expected] : {std::pair{Vendor::Intel, 1}, {Vendor::NVidia, 1}, {Vendor::Other, 0}}) {
        SetVendor(vendor);
        CmdDisplayColor::GetIntelSupport command;
        command.Run();
        EXPECT_EQ(Result(command), expected);
    }
}

TEST_F(ColourTest, StatusReadsTheMovieColourSwitch) {
    // The switch is stored inverted: 0 reads as status 1 and 1 as status 0. Another number comes
    // back unchanged, as 5 does, and a missing value gives 2.
    struct Case {
        std::optional<DWORD> stored;
        int status;
    };
    for (const Case& c : {Case{0u, 1}, Case{1u, 0}, Case{5u, 5}, Case{std::nullopt, 2}}) {
        // The last row has to delete the value, because the row before left a 5 there.
        if (c.stored) SetUserDword(kMovieColorKey, L"ColorEngineOnOff", *c.stored);
        else DeleteUserValue(kMovieColorKey, L"ColorEngineOnOff");
        CmdDisplayColor::GetStatus command;
        command.Run();
        EXPECT_EQ(Result(command), c.status);
    }
}

// A window titled as the movie colour window hears the switch.
class NoticeWindow {
public:
    // The title is what matters here, as the command has to reach this window by it. The window is
    // created without WS_VISIBLE and so stays hidden.
    NoticeWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"colour-test-notice";
        ::RegisterClassW(&wc);
        window_ = ::CreateWindowExW(0, wc.lpszClassName, kMovieColorEnhancerTitle, WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                    nullptr, wc.hInstance, nullptr);
        // The list outlives each window, so it is emptied here to count notices from this point
        // on.
        notices().clear();
    }
    ~NoticeWindow() { ::DestroyWindow(window_); }
    // Static because the window procedure is a plain callback without an object to store into.
    static std::vector<std::pair<WPARAM, LPARAM>>& notices() {
        static std::vector<std::pair<WPARAM, LPARAM>> list;
        return list;
    }
    // Takes what is queued and returns at once. A posted notice reaches Proc only when it is
    // dispatched here, so the list must not be compared before this call.
    static void Pump() {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }

private:
    // Other messages pass through to DefWindowProcW unrecorded; creating the window depends on its
    // answers.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kWmMovieColorEnable) notices().emplace_back(wParam, lParam);
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND window_ = nullptr;
};

TEST_F(ColourTest, AutoColourModeStoresTheSwitchAndTellsTheWindow) {
    // Must exist before the commands run, or there is no window to tell.
    NoticeWindow window;
    CmdDisplayColor::SetAutoColorMode on;
    on.SetParam(0, 1);
    on.Run();
    EXPECT_EQ(UserDword(kMovieColorKey, L"ColorEngineOnOff"), 0u);
    EXPECT_TRUE(IsColorEngineOnCached());
    CmdDisplayColor::SetAutoColorMode off;
    off.SetParam(0, 0);
    off.Run();
    EXPECT_EQ(UserDword(kMovieColorKey, L"ColorEngineOnOff"), 1u);
    EXPECT_FALSE(IsColorEngineOnCached());
    NoticeWindow::Pump();
    // The second number carries the stored form of the switch: turning on gives 0, turning off
    // gives 1, in the order of the two runs.
    EXPECT_EQ(NoticeWindow::notices(),
              (std::vector<std::pair<WPARAM, LPARAM>>{{kMovieColorEnableCode, 0}, {kMovieColorEnableCode, 1}}));
}

TEST_F(ColourTest, SwitchReadWritesOffWhenMissing) {
    // A missing value reads as off and is then written as 1, the stored form of off.
    EXPECT_FALSE(LoadColorEngineOnOff());
    EXPECT_EQ(UserDword(kMovieColorKey, L"ColorEngineOnOff"), 1u);
    SetUserDword(kMovieColorKey, L"ColorEngineOnOff", 0);
    EXPECT_TRUE(LoadColorEngineOnOff());
}

// A user name that is neither the session's nor this process's account is
// not adopted, and the mode meant for it is not stored in this user's hive.
TEST_F(ColourTest, OnlyTheSessionsOrOwnAccountIsAdopted) {
    ovelcmd::UserContext& context = ovelcmd::TheUserContext();
    const std::wstring before = context.GetUserName();
    CmdDisplayColor::SetColorMode command;
    command.SetParam(0, 2);
    command.SetParam(1, std::wstring(L"SomebodyElse"));
    command.Run();
    EXPECT_EQ(context.GetUserName(), before);
    // The refusal has to come before the store: mode 2 was asked for, and the value is still
    // missing.
    EXPECT_EQ(StoredMode(), std::nullopt);
}

}  // namespace
