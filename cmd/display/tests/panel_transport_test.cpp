// The brightness, backlight and Vardex display commands pushed from another
// process into the suite's command server, which hosts the real engine.
#include <cmdtest/real_engine.h>

#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies each wide character into one char, which is right only for ASCII text such as the command
// names here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Keeps the recorded lines that start with the prefix: rfind from position 0 can match nowhere
// else. The colon belongs in the prefix, as in "11:".
std::vector<std::wstring> BiosCalls(const wchar_t* prefix) {
    std::vector<std::wstring> calls;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(prefix, 0) == 0) calls.push_back(line);
    return calls;
}

TEST(PanelCommandsThroughTheServer, EveryCommandIsFoundByName) {
    // Declared before the session and so destroyed after it: the session lives wholly inside this
    // simulated machine.
    testsupport::ScopedSimInstance machine(L"panel-transport");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const wchar_t* names[] = {
        L"CmdLCDBrightness::GetStatus",           L"CmdLCDBrightness::GetALSStatus",
        L"CmdLCDBrightness::GetALSACStatus",      L"CmdLCDBrightness::GetALSDCStatus",
        L"CmdLCDBrightness::SetALS",              L"CmdLCDBrightness::SetALSACStatus",
        L"CmdLCDBrightness::SetALSDCStatus",      L"CmdLCDBrightness::GetBrightnessLevel",
        L"CmdLCDBrightness::SetBrightnessLevel",  L"CmdLCDBrightness::GetBrightnessSupportMode",
        L"CmdLCDBrightness::CmdSetLCDBrightness", L"CmdLCDBrightness::CmdGetLCDBrightness",
        L"CmdLCDBacklitOnOff::OnEnable",          L"CmdLCDBacklitOnOff::OnDisable",
        L"CmdLCDBacklitOnOff::GetStatus",         L"CmdVardexDisplay::GetStatus",
    };
    // Nothing is pushed here; the 1 after the name is the lookup alone, so a missing command fails
    // without any command having run.
    for (const wchar_t* name : names)
        EXPECT_EQ(session.Run({std::wstring(L"get:") + name}), "get " + Narrow(name) + " 1\n");
}

// Wine has no WMI brightness: the Windows 7 engine reaches the panel through
// the BIOS brightness functions.
TEST(PanelCommandsThroughTheServer, BrightnessThroughTheBiosOnWindows7) {
    testsupport::ScopedSimInstance machine(L"panel-transport");
    // Set before the session starts, so the first read through the BIOS must give this 5.
    simnb::SetDword(L"Bios", L"BrightnessLevel", 5);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    // The steps of one Run act on the same command: get finds it, push runs it, and rint:0 prints
    // its result 0 as "r0 5".
    EXPECT_EQ(session.Run({L"get:CmdLCDBrightness::GetBrightnessLevel", L"push", L"rint:0"}),
              "get CmdLCDBrightness::GetBrightnessLevel 1\npush 0\nr0 5\n");
    // Empties the call log so that the check below sees the set's own call and not those of the
    // read before it.
    simnb::DeleteValue(L"Bios", L"Calls");
    EXPECT_EQ(session.Run({L"get:CmdLCDBrightness::SetBrightnessLevel", L"int:0=3", L"push"}),
              "get CmdLCDBrightness::SetBrightnessLevel 1\npush 0\n");
    // The level is passed on unchanged and logged in hex: int:0=3 arrives as "11: 03", exactly
    // once.
    EXPECT_EQ(BiosCalls(L"11:"), std::vector<std::wstring>{L"11: 03"});
    EXPECT_EQ(session.Run({L"get:CmdLCDBrightness::CmdGetLCDBrightness", L"push", L"rint:0"}),
              "get CmdLCDBrightness::CmdGetLCDBrightness 1\npush 0\nr0 3\n");

    // The set's result says whether it went through: the BIOS refuses it.
    EXPECT_EQ(session.Run({L"get:CmdLCDBrightness::CmdSetLCDBrightness", L"int:0=7", L"push", L"rint:0"}),
              "get CmdLCDBrightness::CmdSetLCDBrightness 1\npush 0\nr0 1\n");
    // From here the simulated BIOS turns function 0x11 down, so the same command that gave 1 for
    // level 7 gives 0 for level 2.
    simnb::SetDword(L"Bios", L"Fn11.Refuse", 1);
    EXPECT_EQ(session.Run({L"get:CmdLCDBrightness::CmdSetLCDBrightness", L"int:0=2", L"push", L"rint:0"}),
              "get CmdLCDBrightness::CmdSetLCDBrightness 1\npush 0\nr0 0\n");
    // Still the 7 of the accepted set: the refused 2 left no trace.
    EXPECT_EQ(simnb::GetDword(L"Bios", L"BrightnessLevel", 0), 7u);
    // Compares the beginning of the output only, so the command must run and give a result, but
    // which mode it reports is left open.
    EXPECT_EQ(session.Run({L"get:CmdLCDBrightness::GetBrightnessSupportMode", L"push", L"rint:0"}).rfind(
                  "get CmdLCDBrightness::GetBrightnessSupportMode 1\npush 0\nr0 ", 0),
              0u);
}

// Nothing in the engine has loaded the display BIOS access: the backlight
// commands reach no BIOS function and the status reads 2.
TEST(PanelCommandsThroughTheServer, BacklightWithTheAccessNotLoaded) {
    testsupport::ScopedSimInstance machine(L"panel-transport");
    // The backlight starts as on, so an OnDisable that reached the BIOS would show in this value
    // at the end.
    simnb::SetDword(L"Bios", L"LcdBacklight", 1);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // Cleared once the session is up, so that calls made while it started do not count.
    simnb::DeleteValue(L"Bios", L"Calls");
    EXPECT_EQ(session.Run({L"get:CmdLCDBacklitOnOff::OnDisable", L"push"}),
              "get CmdLCDBacklitOnOff::OnDisable 1\npush 0\n");
    EXPECT_EQ(session.Run({L"get:CmdLCDBacklitOnOff::GetStatus", L"push", L"rint:0"}),
              "get CmdLCDBacklitOnOff::GetStatus 1\npush 0\nr0 2\n");
    // Both functions are checked, since OnDisable and GetStatus have run by now and neither may
    // have left a call.
    EXPECT_TRUE(BiosCalls(L"2E:").empty());
    EXPECT_TRUE(BiosCalls(L"2D:").empty());
    EXPECT_EQ(simnb::GetDword(L"Bios", L"LcdBacklight", 0), 1u);
    EXPECT_EQ(session.Run({L"get:CmdVardexDisplay::GetStatus", L"push", L"rint:0"}),
              "get CmdVardexDisplay::GetStatus 1\npush 0\nr0 2\n");
}

}  // namespace
