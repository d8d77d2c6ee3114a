// The display-setting and display-control commands pushed from another
// process into the suite's command server, which hosts the real engine.
#include <cmdtest/real_engine.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Pushes display commands from a separate program into the real engine behind a command server and
// compares the text that program prints with the expected lines. Every test opens its own session
// and stops at once if the server is not ready. Arguments travel as text such as int:0=5, and
// results come back as lines such as r0 1. The DPI test also plants and reads registry values of
// the current user directly, so it saves both values first and puts them back at the end.
constexpr wchar_t kMetrics[] = L"Control Panel\\Desktop\\WindowMetrics";
constexpr wchar_t kDesktop[] = L"Control Panel\\Desktop";

// Any failure gives an empty optional, so an absent value stays distinct from a stored 0. Restore
// relies on that difference.
std::optional<DWORD> ReadDword(const wchar_t* key, const wchar_t* name) {
    DWORD value = 0, size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// Takes what ReadDword returned before the test. An empty optional deletes the value, so one that
// did not exist beforehand does not stay behind.
void Restore(const wchar_t* key, const wchar_t* name, const std::optional<DWORD>& value) {
    if (value) ::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &*value, sizeof(DWORD));
    else ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
}

// Cuts each wide character down to one char, which keeps text intact only while it is ASCII, as
// the command names and index arguments here are.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring OwnAccount() {
    wchar_t name[256] = {};
    // Counted in characters, terminator included, so it must match the array length and not its
    // size in bytes.
    DWORD size = 256;
    ::GetUserNameW(name, &size);
    return name;
}

TEST(DisplayCommandsThroughTheServer, EveryCommandIsFoundByName) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const wchar_t* names[] = {
        L"CmdDisplaySetting::GetConnectMonitorCount",      L"CmdDisplaySetting::GetAllDeviceMonitorCount",
        L"CmdDisplaySetting::GetDisplaySettingsHubUI",     L"CmdDisplaySetting::GetDisplayMode",
        L"CmdDisplaySetting::GetInstalledDisplay",         L"CmdDisplaySetting::RunDisplaySettingDetail",
        L"CmdDisplaySetting::SetDisplayMode",              L"CmdDisplayControl::CmdGetIsTopologyExternal",
        L"CmdDisplayControl::CmdResetDisplay",             L"CmdDisplayControl::GetConnectedDisplayMode",
        L"CmdDisplayControl::ChangeDisplayConfiguration",  L"CmdDisplayControl::ChangeMultiDisplayConfiguration",
        L"CmdDisplayControl::ChangeDisplayConfigurationByMessage", L"CmdDisplayControl::GetDisplayDPI",
        L"CmdDisplayControl::SetDisplayDPI",               L"CmdDisplayControl::IsHighDPISupport",
    };
    // Each name is only looked up with get, without a push step; the 1 at the end of the line is
    // the expected answer for a name that was found.
    for (const wchar_t* name : names)
        EXPECT_EQ(session.Run({std::wstring(L"get:") + name}), "get " + Narrow(name) + " 1\n");
}

TEST(DisplayCommandsThroughTheServer, ToggleIndexOutsideTheTableDoesNothing) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // Before any table was built, and past its end after one was.
    EXPECT_EQ(session.Run({L"get:CmdDisplayControl::ChangeDisplayConfiguration", L"int:0=5", L"push"}),
              "get CmdDisplayControl::ChangeDisplayConfiguration 1\npush 0\n");
    // This query builds the toggle table inside the engine, so the pushes below meet an existing
    // table and not the empty state of the first push.
    const std::string built = session.Run({L"get:CmdDisplayControl::GetConnectedDisplayMode", L"push", L"rint:5"});
    // A search limited to position 0 works as a prefix test. The number after r5 is left open.
    ASSERT_EQ(built.rfind("get CmdDisplayControl::GetConnectedDisplayMode 1\npush 0\nr5 ", 0), 0u) << built;
    // -1 tries the lower bound, 14 and 1000000 the upper one. The push itself must still report 0.
    for (const wchar_t* index : {L"int:0=-1", L"int:0=14", L"int:0=1000000"})
        EXPECT_EQ(session.Run({L"get:CmdDisplayControl::ChangeDisplayConfiguration", index, L"push"}),
                  "get CmdDisplayControl::ChangeDisplayConfiguration 1\npush 0\n")
            << Narrow(index);
    // The server is still there.
    EXPECT_EQ(session.Run({L"get:CmdDisplayControl::IsHighDPISupport", L"push"}),
              "get CmdDisplayControl::IsHighDPISupport 1\npush 0\n");
}

TEST(DisplayCommandsThroughTheServer, DpiForAnAcceptedAndARefusedUser) {
    // Both values are read before the session starts and before the rows overwrite them.
    const std::optional<DWORD> applied = ReadDword(kMetrics, L"AppliedDPI");
    const std::optional<DWORD> logPixels = ReadDword(kDesktop, L"LogPixels");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const std::wstring own = OwnAccount();

    // One row covers both directions: AppliedDPI is planted and must be read back as the text in
    // read, then mode is sent and LogPixels must become written. For example, 96 reads as "0", and
    // mode 1 then stores 120. The last row sends mode 5, outside 0 to 2, and expects 96.
    struct Case {
        DWORD applied;
        int mode;
        const char* read;
        DWORD written;
    } rows[] = {{96, 1, "0", 120}, {120, 2, "1", 144}, {144, 0, "2", 96}, {192, 5, "3", 96}};
    for (const Case& c : rows) {
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kMetrics, L"AppliedDPI", REG_DWORD, &c.applied, sizeof(DWORD));
        EXPECT_EQ(session.Run({L"get:CmdDisplayControl::GetDisplayDPI", L"str:0=" + own, L"push", L"rint:0"}),
                  std::string("get CmdDisplayControl::GetDisplayDPI 1\npush 0\nr0 ") + c.read + "\n")
            << c.applied;
        EXPECT_EQ(session.Run({L"get:CmdDisplayControl::SetDisplayDPI", L"int:0=" + std::to_wstring(c.mode),
                               L"str:1=" + own, L"push"}),
                  "get CmdDisplayControl::SetDisplayDPI 1\npush 0\n");
        EXPECT_EQ(ReadDword(kDesktop, L"LogPixels"), std::optional<DWORD>(c.written)) << c.mode;
    }

    // An account that is neither the session's nor the engine's own is not
    // adopted, and nothing is written for it into the stored user's hive.
    EXPECT_EQ(session.Run({L"get:CmdDisplayControl::SetDisplayDPI", L"int:0=1", L"str:1=OvelNoSuchUser", L"push"}),
              "get CmdDisplayControl::SetDisplayDPI 1\npush 0\n");
    const std::string current = session.Run({L"get:CmdGetCurrentUserName", L"push", L"rstr:0"});
    EXPECT_EQ(current.find("OvelNoSuchUser"), std::string::npos) << current;
    // The last row left 96 here. Mode 1 would have stored 120, so an unchanged 96 shows that the
    // call for the unknown account wrote nothing.
    EXPECT_EQ(ReadDword(kDesktop, L"LogPixels"), std::optional<DWORD>(96));

    // The only fatal check stands before the first registry write, so a failed expectation in the
    // rows still reaches these two calls.
    Restore(kMetrics, L"AppliedDPI", applied);
    Restore(kDesktop, L"LogPixels", logPixels);
}

}  // namespace
