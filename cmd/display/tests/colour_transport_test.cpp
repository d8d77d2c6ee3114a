// The display colour and movie colour commands pushed from other processes
// into the suite's command server, which hosts the real engine: the stored
// values land in the user's hive, the hidden window answers by its title,
// and a player reported by the hook library stand-in switches the colour
// mode there and back while a client's XML monitor hears the relay.
#include "colour_image_state.h"

#include <cmdtest/real_engine.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kSettingsHubKey[] = L"Software\\Korvane\\settingshub";
constexpr wchar_t kMovieColorKey[] = L"Software\\Korvane\\MovieColorEnhancer\\Settings";
// Has to match the title of the server's window exactly, since the window is looked up by title
// alone with no class name.
constexpr wchar_t kTitle[] = L"-MovieColorEnhancer-";

// Cuts each wide character down to one byte, which suits the plain ASCII command names it is used
// for.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A value of another registry type counts as missing, because the flag admits REG_DWORD alone.
std::optional<DWORD> UserDword(const wchar_t* key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void SetUserDword(const wchar_t* key, const wchar_t* name, DWORD value) {
    ::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value);
}

// Polls for up to 30 seconds, then reads once more, so a failed comparison prints the number
// really stored instead of a bare timeout. A missing value equals no expected number and keeps the
// wait going.
std::optional<DWORD> WaitForUserDword(const wchar_t* key, const wchar_t* name, DWORD expected) {
    testsupport::WaitFor([&] { return UserDword(key, name) == expected; }, 30000);
    return UserDword(key, name);
}

std::wstring OwnAccount() {
    wchar_t name[256] = {};
    // The size is counted in characters, not bytes, and includes the terminating null.
    DWORD size = 256;
    ::GetUserNameW(name, &size);
    return name;
}

class ColourThroughTheServer : public ::testing::Test {
protected:
    // The members are constructed before this body runs, so the values are deleted with the
    // simulated notebook and the set-up state already in place.
    ColourThroughTheServer() {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsHubKey, L"Display_ColorMode");
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kMovieColorKey, L"ColorEngineOnOff");
    }
    // The body runs before the members are destroyed. Deleting both values again keeps one test's
    // modes out of the next, as these tests write to the user's real hive.
    ~ColourThroughTheServer() override {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsHubKey, L"Display_ColorMode");
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kMovieColorKey, L"ColorEngineOnOff");
    }
    testsupport::ScopedSimInstance machine_{L"colour-transport"};
    // Declared after the simulated machine, so it is destroyed first and puts the set-up state
    // back while that machine still stands.
    colourtest::ScopedCompleteImageState notAudit_;
};

TEST_F(ColourThroughTheServer, EveryCommandIsFoundByName) {
    // Local to the test, so the session is destroyed before the fixture's destructor deletes the
    // stored values.
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const wchar_t* names[] = {
        L"CmdDisplayColor::GetStatus",           L"CmdDisplayColor::GetColorMode",
        L"CmdDisplayColor::SetColorMode",        L"CmdDisplayColor::SetAutoColorMode",
        L"CmdDisplayColor::GetIntelSupport",     L"CmdDisplayColor::RecoverColorMode",
        L"MovieColorEnhancer::CmdStart",         L"MovieColorEnhancer::CmdStop",
        L"MovieColorEnhancer::CmdIsRunning",     L"MovieColorEnhancer::CmdSetOn",
        L"MovieColorEnhancer::CmdSetOff",        L"MovieColorEnhancer::CmdIsOn",
        L"MovieColorEnhancer::CmdApplyEffect",   L"MovieColorEnhancer::CmdRestoreEffect",
        L"MovieColorEnhancer::CmdSetColorMode",  L"MovieColorEnhancer::CmdEffectorObserver",
    };
    // Each name is looked up by a client run of its own, and the whole output is compared: the 1
    // after the name means the command was found.
    for (const wchar_t* name : names)
        EXPECT_EQ(session.Run({std::wstring(L"get:") + name}), "get " + Narrow(name) + " 1\n");
}

// No vendor path is ready on the simulated notebook: the gamma tables are
// selected and the mode is stored for the user the client names.
TEST_F(ColourThroughTheServer, SetColorModeStoresTheModeInTheUsersHive) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // Drops the calls recorded so far. The list expected below therefore holds the two gamma calls
    // and no init calls, unlike in the tests that run the commands in their own process.
    simnb::DeleteValue(L"Colour", L"Calls");
    // The client's arguments are carried out in order: find the command, set number 0 to the mode
    // and text 1 to the account, then push.
    EXPECT_EQ(session.Run({L"get:CmdDisplayColor::SetColorMode", L"int:0=2", L"str:1=" + OwnAccount(), L"push"}),
              "get CmdDisplayColor::SetColorMode 1\npush 0\n");
    EXPECT_EQ(UserDword(kSettingsHubKey, L"Display_ColorMode"), 2u);
    EXPECT_EQ(simnb::GetLines(L"Colour", L"Calls"),
              (std::vector<std::wstring>{L"DllSetPredefinedGamma 4", L"DllSetPredefinedGamma 2"}));
    // A second client run asks for the mode, so the 2 has to come from the server's side and not
    // from the client that set it.
    EXPECT_EQ(session.Run({L"get:CmdDisplayColor::GetColorMode", L"push", L"rint:0"}),
              "get CmdDisplayColor::GetColorMode 1\npush 0\nr0 2\n");
    EXPECT_EQ(session.Run({L"get:CmdDisplayColor::GetIntelSupport", L"push", L"rint:0"}),
              "get CmdDisplayColor::GetIntelSupport 1\npush 0\nr0 0\n");

    // Named for another account: nothing is set, in no one's hive.
    simnb::DeleteValue(L"Colour", L"Calls");
    // The push still answers 0 for a refused account, so the refusal shows only in what was left
    // undone: the stored mode stays 2 instead of 3, and no library call is recorded.
    EXPECT_EQ(session.Run({L"get:CmdDisplayColor::SetColorMode", L"int:0=3", L"str:1=Administrator", L"push"}),
              "get CmdDisplayColor::SetColorMode 1\npush 0\n");
    EXPECT_EQ(UserDword(kSettingsHubKey, L"Display_ColorMode"), 2u);
    EXPECT_TRUE(simnb::GetLines(L"Colour", L"Calls").empty());
}

TEST_F(ColourThroughTheServer, TheWindowIsFoundByTitleAndSwitchesTheEngine) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run({L"get:MovieColorEnhancer::CmdIsRunning", L"push", L"rint:0"}),
              "get MovieColorEnhancer::CmdIsRunning 1\npush 0\nr0 0\n");
    EXPECT_EQ(session.Run({L"get:MovieColorEnhancer::CmdStart", L"str:0=" + OwnAccount(), L"push"}),
              "get MovieColorEnhancer::CmdStart 1\npush 0\n");
    // There is no wait here: the window must exist by the time the push of CmdStart has returned.
    HWND window = ::FindWindowW(nullptr, kTitle);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(session.Run({L"get:MovieColorEnhancer::CmdIsRunning", L"push", L"rint:0"}),
              "get MovieColorEnhancer::CmdIsRunning 1\npush 0\nr0 1\n");

    // Posted, so it is handled at some later moment and the stored value has to be waited for. The
    // last argument is the stored form: 0 turns the engine on, which CmdIsOn then reports as 1.
    ASSERT_TRUE(::PostMessageW(window, 0x5220, 5000, 0));
    EXPECT_EQ(WaitForUserDword(kMovieColorKey, L"ColorEngineOnOff", 0), 0u);
    EXPECT_EQ(session.Run({L"get:MovieColorEnhancer::CmdIsOn", L"push", L"rint:0"}),
              "get MovieColorEnhancer::CmdIsOn 1\npush 0\nr0 1\n");
    ASSERT_TRUE(::PostMessageW(window, 0x5220, 5000, 1));
    EXPECT_EQ(WaitForUserDword(kMovieColorKey, L"ColorEngineOnOff", 1), 1u);
    // Another code changes nothing: sent, so it has been handled on return.
    ASSERT_TRUE(testsupport::Send(window, 0x5220, 4999, 0));
    // The stored value was 1 and the message carried 0, so a handler that ignored the code would
    // have changed it.
    EXPECT_EQ(UserDword(kMovieColorKey, L"ColorEngineOnOff"), 1u);

    // The settings windows' automatic colour mode reaches the window too.
    EXPECT_EQ(session.Run({L"get:CmdDisplayColor::SetAutoColorMode", L"int:0=1", L"push"}),
              "get CmdDisplayColor::SetAutoColorMode 1\npush 0\n");
    // The command's 1 for on arrives as a stored 0, and GetStatus turns that back into 1.
    EXPECT_EQ(WaitForUserDword(kMovieColorKey, L"ColorEngineOnOff", 0), 0u);
    EXPECT_EQ(session.Run({L"get:CmdDisplayColor::GetStatus", L"push", L"rint:0"}),
              "get CmdDisplayColor::GetStatus 1\npush 0\nr0 1\n");

    EXPECT_EQ(session.Run({L"get:MovieColorEnhancer::CmdStop", L"push"}), "get MovieColorEnhancer::CmdStop 1\npush 0\n");
    // As with the start, nothing is waited for: the window has to be gone once the push has
    // returned.
    EXPECT_EQ(::FindWindowW(nullptr, kTitle), nullptr);
    EXPECT_EQ(session.Run({L"get:MovieColorEnhancer::CmdIsRunning", L"push", L"rint:0"}),
              "get MovieColorEnhancer::CmdIsRunning 1\npush 0\nr0 0\n");
}

// A player starting and ending, as the hook library reports it, switches the
// colour mode to movie mode and back; the client's monitor hears both.
TEST_F(ColourThroughTheServer, APlayerSwitchesToMovieModeAndBackWhileAClientListens) {
    // Stored before the server starts. A 3 differs from movie mode's 1 and from the 0 read for a
    // missing value, so its return at the end proves the earlier mode was restored.
    SetUserDword(kSettingsHubKey, L"Display_ColorMode", 3);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // Clears old hook notices, leaving the two lines appended below as the ones to be reported.
    simnb::DeleteValue(L"WindowHook", L"Notices");

    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // The process id keeps runs side by side apart. A file left from before is deleted, because it
    // would end the wait below at once.
    const std::wstring ready = std::wstring(temp) + L"colour-monitor-" + std::to_wstring(::GetCurrentProcessId());
    ::DeleteFileW(ready.c_str());
    testsupport::ProcessOptions options;
    options.capture_output = true;
    testsupport::Process client;
    // The order of the arguments matters: the ready file appears only after the monitor is
    // attached and both commands are pushed. The client then listens until the off event has been
    // printed, and the final round trip brings in whatever the server had queued.
    ASSERT_TRUE(client.Start(testsupport::SuiteDir() + L"cmdpush\\colour_monitor.exe",
                             {L"start", L"ready", ready, L"until:60000=Show Icon (Movie Color Off)", L"sync"},
                             session.Desktop().Options(options)));
    testsupport::WaitFor([&] { return ::GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000);
    ASSERT_NE(::GetFileAttributesW(ready.c_str()), INVALID_FILE_ATTRIBUTES);
    ::DeleteFileW(ready.c_str());

    testsupport::Process player;
    // The player exits with code 2 when the DLL cannot be loaded and then shows no window, which
    // the wait below would report.
    ASSERT_TRUE(player.Start(testsupport::SuiteDir() + L"colour-players\\vlc.exe", {L"atiumdva.dll"}));
    // The title holds the process id, so the window of another player cannot be taken for this
    // one.
    HWND playerWindow = testsupport::WaitForWindow(L"colour-player " + std::to_wstring(player.Pid()), L"colour-player");
    ASSERT_NE(playerWindow, nullptr);
    wchar_t handle[32];
    // Hexadecimal in capitals without a prefix: a handle of 0x1A2B is written as "1A2B". The cast
    // to unsigned long long makes the argument fit the format in 32-bit and 64-bit builds alike.
    std::swprintf(handle, 32, L"%llX", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(playerWindow)));
    simnb::AppendLine(L"WindowHook", L"Notices", std::wstring(L"created ") + handle);
    // Waiting here keeps the two notices apart. If the end were reported before the switch had
    // happened, the 1 might not be seen.
    EXPECT_EQ(WaitForUserDword(kSettingsHubKey, L"Display_ColorMode", 1), 1u);

    simnb::AppendLine(L"WindowHook", L"Notices", std::wstring(L"destroyed ") + handle);
    player.Kill();
    player.Wait(30000);
    EXPECT_EQ(WaitForUserDword(kSettingsHubKey, L"Display_ColorMode", 3), 3u);

    // The client ends by itself after the off event and its round trip, so its output is complete
    // once this succeeds.
    ASSERT_TRUE(client.Wait(60000));
    std::vector<std::string> xml;
    std::istringstream text(client.Output());
    for (std::string line; std::getline(text, line);) {
        // Text output on Windows ends lines with a carriage return as well, which would break the
        // exact comparison of the start line.
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        // Both pushes must give 0; a -100 in either place would mean the command was not found.
        if (line.rfind("start ", 0) == 0) {
            EXPECT_EQ(line, "start 0 0");
        }
        // The monitor hears every command's XML, so the lines of the other commands are left out.
        if (line.find("MovieColorEnhancer::CmdEffectorObserver") != std::string::npos) xml.push_back(line);
    }
    // Stops the test on another count, since the two checks below index the list. The order counts
    // too: on first, then off.
    ASSERT_EQ(xml.size(), 2u) << client.Output();
    EXPECT_NE(xml[0].find("Show Icon (Movie Color On)"), std::string::npos) << xml[0];
    EXPECT_NE(xml[1].find("Show Icon (Movie Color Off)"), std::string::npos) << xml[1];
}

}  // namespace
