// The panel reset's backlight step through the display BIOS access.
#include "display_fixture.h"

#include <ovelcmd/display/display_bios_access.h>
#include <ovelcmd/display/display_commands.h>

#include <simnb/state.h>

namespace displaytest {
namespace {

using namespace ovelcmd::display;

// Keeps just the log lines that begin with "2E:", so other BIOS calls made by a reset cannot
// disturb the comparisons.
std::vector<std::wstring> BacklightSets() {
    std::vector<std::wstring> calls;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(L"2E:", 0) == 0) calls.push_back(line);
    return calls;
}

class ResetDisplayBacklightTest : public DisplayTest {};

TEST_F(ResetDisplayBacklightTest, BacklightGoesOnOnlyThroughALoadedAccess) {
    ASSERT_TRUE(simnb::SaveDisplayTopology(Notebook()));
    DisplayBiosAccess& access = TheDisplayBiosAccess();
    simnb::SetDword(L"Bios", L"LcdBacklight", 0);

    // The access has not been loaded by this test yet, so this reset must log no 2E call.
    CmdDisplayControl::CmdResetDisplay().Run();
    EXPECT_TRUE(BacklightSets().empty());

    ASSERT_EQ(LoadDisplayBiosInterface(access), 0);
    // Dropping the log after the load leaves only the second reset's calls in it, and the exact
    // one-element comparison relies on that.
    simnb::DeleteValue(L"Bios", L"Calls");
    CmdDisplayControl::CmdResetDisplay().Run();
    EXPECT_EQ(BacklightSets(), std::vector<std::wstring>{L"2E: 01"});
    EXPECT_EQ(simnb::GetDword(L"Bios", L"LcdBacklight", 0), 1u);

    access.displayManager = 0;  // no exit controls from the test
    RunDisplayBiosExitStep(access);
    access.displayManager = 1;
}

}  // namespace
}  // namespace displaytest
