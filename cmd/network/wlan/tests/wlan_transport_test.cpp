// The CmdWirelessNetwork commands pushed from another process into the
// suite's command server, which hosts the real engine over the wlanapi
// stand-in; Wi-Fi events raised on the stand-in's thread reach the pushing
// program's XML monitor.
#include <cmdtest/real_engine.h>

#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kWlan[] = L"Wlan";

// Each wchar_t is cut down to one char, which is right for ASCII text such as the command names it
// is given here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Writes the network list of interface 0: entry k gets the SSID "network k" was given and its
// signal, while auth 7 and cipher 4 are the same for the whole list. The SSID is stored as raw
// bytes with its length, so it needs no terminator.
void SetNetworks(const std::vector<std::pair<std::string, DWORD>>& nets) {
    for (DWORD k = 0; k < nets.size(); ++k) {
        const std::wstring n = L"If0.Net" + std::to_wstring(k) + L".";
        simnb::SetBinary(kWlan, n + L"Ssid", nets[k].first.data(), nets[k].first.size());
        simnb::SetDword(kWlan, n + L"Signal", nets[k].second);
        simnb::SetDword(kWlan, n + L"Auth", 7);
        simnb::SetDword(kWlan, n + L"Cipher", 4);
    }
    simnb::SetDword(kWlan, L"If0.Networks", static_cast<DWORD>(nets.size()));
}

// Gives the stored profile text, or the marker when there is no such string, so a test can tell a
// missing profile from an empty one.
std::wstring Stored(const std::wstring& name) { return simnb::GetString(kWlan, L"If0.Profile." + name, L"<none>"); }

// Splits at line feeds and keeps the lines that begin with the prefix, prefix included. A last
// line without a line feed counts too, because a failed find is taken as the end of the text.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
        at = end + 1;
    }
    return out;
}

// Gives each test its own simulated machine and, in TearDown, removes the two registry values that
// the commands write, so that one test's choice is not read by the next. The delete result is
// ignored because most tests never write them.
class WlanThroughTheServer : public testing::Test {
protected:
    void TearDown() override {
        for (const wchar_t* v : {L"WifiKeepStatus", L"Status_WIFI"})
            ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\OvelSettings", v);
    }
    testsupport::ScopedSimInstance machine_{L"wlan-transport"};
};

}  // namespace

// Looks commands up without pushing them. The expected text grows in the same loop as the
// arguments, so the comparison also checks that the replies come in the order asked.
TEST_F(WlanThroughTheServer, EveryCommandIsFoundByName) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const wchar_t* names[] = {
        L"GetStatus",         L"OnEnable",        L"OnDisable",     L"OnConnect",
        L"OnReConnect",       L"OnDisConnect",    L"GetWIFIList",   L"DeleteWIFIProfile",
        L"SaveTempProfile",   L"GetDeviceGUID",   L"GetCheckStatusKeepWifi",
        L"SetCheckStatusKeepWifi", L"GetProfileInfoFromSSID", L"SetNotify",
    };
    std::vector<std::wstring> args;
    std::string expected;
    for (const wchar_t* name : names) {
        args.push_back(std::wstring(L"get:CmdWirelessNetwork::") + name);
        expected += "get CmdWirelessNetwork::" + Narrow(name) + " 1\n";
    }
    EXPECT_EQ(session.Run(args), expected);
}

TEST_F(WlanThroughTheServer, WifiListIsSortedConnectedFirstAndKeepsAnSsidHoldingTheEndTagName) {
    // Four of the five survive: the SSID holding the record separator is dropped although its
    // signal of 99 is the highest. Sorting gives 90, 60, 20, 10, and the connected network with 10
    // then moves to the front.
    SetNetworks({{"low", 20}, {"a/OvelSettingsCmd>b", 60}, {"x|?!|y", 99}, {"mine", 10}, {"high", 90}});
    simnb::SetBinary(kWlan, L"If0.Conn.Ssid", "mine", 4);
    // Auth and cipher must equal those of the listed entry, since BuildWifiList compares them as
    // well as the SSID before it marks a network as in use.
    simnb::SetDword(kWlan, L"If0.Conn.Auth", 7);
    simnb::SetDword(kWlan, L"If0.Conn.Cipher", 4);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run({L"get:CmdWirelessNetwork::GetWIFIList", L"push", L"rstr:0"}),
              "get CmdWirelessNetwork::GetWIFIList 1\npush 0\n"
              "r0 10/?!/mine/?!//?!/1/?!/7/?!/4/?!/1|?!|90/?!/high/?!//?!/1/?!/7/?!/4/?!/0|?!|"
              "60/?!/a/OvelSettingsCmd>b/?!//?!/1/?!/7/?!/4/?!/0|?!|20/?!/low/?!//?!/1/?!/7/?!/4/?!/0|?!|\n");
}

TEST_F(WlanThroughTheServer, WifiListTextStopsBefore512) {
    std::vector<std::pair<std::string, DWORD>> nets;
    // Signals fall from 99 to 80, so the sort keeps the order of the names and every signal has
    // two digits, which makes the records equally long.
    for (int i = 0; i < 20; ++i) nets.push_back({"network-" + std::to_string(100 + i), DWORD(99 - i)});
    SetNetworks(nets);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const std::string out = session.Run({L"get:CmdWirelessNetwork::GetWIFIList", L"push", L"rstr:0"});
    const auto lines = Lines(out, "r0 ");
    ASSERT_EQ(lines.size(), 1u) << out;
    // The 3 is the "r0 " prefix. A record has 17 characters of values (2 signal, 11 SSID, no
    // profile name, 4 single digits) and 7 separators of 4, so 45. Eleven records make 495; a
    // twelfth would make 540 and pass the limit of 512, so the last name is network-110.
    EXPECT_EQ(lines[0].size(), 3u + 11u * 45u);
    EXPECT_NE(lines[0].find("network-110"), std::string::npos);
    EXPECT_EQ(lines[0].find("network-111"), std::string::npos);
}

TEST_F(WlanThroughTheServer, ConnectAndDisconnectEventsReachAnXmlMonitor) {
    SetNetworks({{"home", 70}});
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // GetStatus goes first because its Run installs the event handler; until then the device drops
    // notifications. The awaited pair is source 8, the auto configuration module, with code 10,
    // connection complete.
    const std::string out = session.Run({L"xml", L"get:CmdWirelessNetwork::GetStatus", L"push",
                                         L"get:CmdWirelessNetwork::OnConnect", L"str:0=home", L"int:1=0", L"int:2=7",
                                         L"int:3=4", L"str:4=secret", L"push", L"rint:0",
                                         L"until:30000=<Result>8</Result><Result>10</Result>", L"sync"});
    EXPECT_NE(out.find("get CmdWirelessNetwork::OnConnect 1\npush 0\nr0 0\n"), std::string::npos) << out;
    // The stored profile carries the key in readable form, which gives the check on the event
    // lines below something to look for.
    EXPECT_NE(Stored(L"home").find(L"<keyMaterial>secret</keyMaterial>"), std::wstring::npos);
    bool completion = false;
    for (const std::string& line : Lines(out, "xml ")) {
        // Other commands also write XML lines, so the checks are limited to the event command.
        if (line.find("CmdWirelessNetwork::SetNotify") == std::string::npos) continue;
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        // Code pair and SSID must be in the same line; found in two different events they would
        // prove nothing.
        if (line.find("<Result>8</Result><Result>10</Result>") != std::string::npos &&
            line.find("<Result>home</Result>") != std::string::npos)
            completion = true;
    }
    EXPECT_TRUE(completion) << out;
    // Without a connection here, the check after the disconnect would pass without showing
    // anything.
    ASSERT_TRUE(simnb::GetBinary(kWlan, L"If0.Conn.Ssid").has_value());

    // Disconnecting ends the connection; the media-specific module's event follows.
    const std::string off = session.Run({L"xml", L"get:CmdWirelessNetwork::OnDisConnect", L"push",
                                         L"until:30000=<Result>16</Result><Result>10</Result>", L"sync"});
    EXPECT_FALSE(simnb::GetBinary(kWlan, L"If0.Conn.Ssid").has_value());
    bool disconnected = false;
    for (const std::string& line : Lines(off, "xml "))
        if (line.find("CmdWirelessNetwork::SetNotify") != std::string::npos &&
            line.find("<Result>16</Result><Result>10</Result>") != std::string::npos)
            disconnected = true;
    EXPECT_TRUE(disconnected) << off;

    EXPECT_EQ(session.Run({L"get:CmdWirelessNetwork::GetDeviceGUID", L"push", L"rstr:0"}),
              "get CmdWirelessNetwork::GetDeviceGUID 1\npush 0\nr0 {5D1C0A77-0B6E-4F1E-9C3A-000000000000}\n");
}

TEST_F(WlanThroughTheServer, ProfileInfoDeleteAndATemporaryProfileSavedOnce) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // A stored WPAPSK/AES profile written by the engine itself.
    EXPECT_EQ(session.Run({L"get:CmdWirelessNetwork::OnConnect", L"str:0=office", L"int:1=0", L"int:2=4", L"int:3=4",
                           L"str:4=k1", L"push", L"rint:0"}),
              "get CmdWirelessNetwork::OnConnect 1\npush 0\nr0 0\n");
    // Asks about cipher 4 with a chosen auth. r0 tells whether a stored profile matches the
    // security asked for, r1 whether the SSID has a profile at all.
    auto info = [&](const wchar_t* ssid, int auth) {
        return session.Run({L"get:CmdWirelessNetwork::GetProfileInfoFromSSID", std::wstring(L"str:0=") + ssid,
                            L"int:1=1", L"int:2=" + std::to_wstring(auth), L"int:3=4", L"push", L"rint:0", L"rint:1"});
    };
    const std::string head = "get CmdWirelessNetwork::GetProfileInfoFromSSID 1\npush 0\n";
    // The profile was stored with auth 4, so asking for 7 finds the SSID but no match.
    EXPECT_EQ(info(L"office", 7), head + "r0 0\nr1 1\n");
    EXPECT_EQ(info(L"office", 4), head + "r0 1\nr1 1\n");
    EXPECT_EQ(info(L"elsewhere", 4), head + "r0 0\nr1 0\n");

    EXPECT_EQ(session.Run({L"get:CmdWirelessNetwork::DeleteWIFIProfile", L"str:0=office", L"push"}),
              "get CmdWirelessNetwork::DeleteWIFIProfile 1\npush 0\n");
    EXPECT_EQ(Stored(L"office"), L"<none>");
    EXPECT_EQ(info(L"office", 4), head + "r0 0\nr1 0\n");

    // A connection with a temporary profile stores nothing, but the module keeps the profile text
    // for the SaveTempProfile below.
    EXPECT_EQ(session.Run({L"get:CmdWirelessNetwork::OnReConnect", L"str:0=cafe", L"int:1=0", L"int:2=7", L"int:3=4",
                           L"str:4=k2", L"push", L"rint:0"}),
              "get CmdWirelessNetwork::OnReConnect 1\npush 0\nr0 0\n");
    EXPECT_EQ(Stored(L"cafe"), L"<none>");
    const std::vector<std::wstring> save = {L"get:CmdWirelessNetwork::SaveTempProfile", L"str:0=cafe", L"push"};
    EXPECT_EQ(session.Run(save), "get CmdWirelessNetwork::SaveTempProfile 1\npush 0\n");
    const std::wstring saved = Stored(L"cafe");
    EXPECT_NE(saved.find(L"<keyMaterial>k2</keyMaterial>"), std::wstring::npos);
    // Empties the call log so that it holds the second save alone.
    simnb::DeleteValue(kWlan, L"Calls");
    EXPECT_EQ(session.Run(save), "get CmdWirelessNetwork::SaveTempProfile 1\npush 0\n");
    EXPECT_EQ(Stored(L"cafe"), saved);
    const auto calls = simnb::GetLines(kWlan, L"Calls");
    // The first save wiped the kept text, so this one hands over an empty profile. Its refusal is
    // not ERROR_ALREADY_EXISTS, so StoreProfileKeepingStored returns at once and no second
    // WlanSetProfile follows.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find(L"WlanSetProfile"), std::wstring::npos);
    EXPECT_NE(calls[0].find(L" ? "), std::wstring::npos);  // the empty kept text, refused
}

TEST_F(WlanThroughTheServer, KeepStatusIsStoredAsGivenAndTheSwitchWritesTheLastChoice) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // The value is not limited to 0 and 1: a 5 comes back as 5.
    EXPECT_EQ(session.Run({L"get:CmdWirelessNetwork::SetCheckStatusKeepWifi", L"int:0=5", L"push",
                           L"get:CmdWirelessNetwork::GetCheckStatusKeepWifi", L"push", L"rint:0"}),
              "get CmdWirelessNetwork::SetCheckStatusKeepWifi 1\npush 0\n"
              "get CmdWirelessNetwork::GetCheckStatusKeepWifi 1\npush 0\nr0 5\n");
    EXPECT_EQ(session.Run({L"get:CmdWirelessNetwork::OnDisable", L"push", L"get:CmdWirelessNetwork::GetStatus",
                           L"push", L"rint:0"}),
              "get CmdWirelessNetwork::OnDisable 1\npush 0\nget CmdWirelessNetwork::GetStatus 1\npush 0\nr0 0\n");
    // Starts at 9 so that a read which left it untouched could not pass for the expected 0.
    DWORD status = 9, size = sizeof status;
    EXPECT_EQ(::RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\OvelSettings", L"Status_WIFI", RRF_RT_REG_DWORD,
                             nullptr, &status, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(session.Run({L"get:CmdWirelessNetwork::OnEnable", L"push", L"get:CmdWirelessNetwork::GetStatus",
                           L"push", L"rint:0"}),
              "get CmdWirelessNetwork::OnEnable 1\npush 0\nget CmdWirelessNetwork::GetStatus 1\npush 0\nr0 1\n");
}
