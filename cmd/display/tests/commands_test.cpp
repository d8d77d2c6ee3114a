// The monitor count of the display-setting commands.
#include "display_fixture.h"

#include <ovelcmd/display/display_commands.h>

namespace displaytest {
namespace {

using ovelcmd::display::ReadMonitorCount;

class MonitorCountTest : public DisplayTest {};

TEST_F(MonitorCountTest, DefaultMonitorsLeftOutOnlyOnADesktop) {
    const std::wstring def = L"DISPLAY\\Default_Monitor\\4&1A2B&0&UID0", real = L"DISPLAY\\ABC1234\\5&2B3C&0&UID1";
    struct Case {
        const char* name;
        int pcType;
        DWORD count;
        std::vector<std::wstring> entries;
        int expected;
    } rows[] = {
        {"notebook keeps a default monitor", 1, 2, {def, real}, 2},
        {"desktop, first is default", 3, 2, {def, real}, 1},
        {"desktop, only the second is default", 3, 2, {real, def}, 2},
        {"desktop, both default", 3, 3, {def, def}, 1},
        {"desktop, short path", 3, 2, {L"DISPLAY", real}, 2},
        {"low byte of the count", 1, 0x102, {}, 2},
    };
    for (const Case& c : rows) {
        SetMonitorEnum(c.count, c.entries);
        EXPECT_EQ(ReadMonitorCount(c.pcType), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace displaytest
