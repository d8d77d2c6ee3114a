// The CmdWiredNetwork commands pushed from another process into the suite's
// command server, which hosts the real engine over the wired-network library
// stand-in on the simulated notebook.
#include <cmdtest/real_engine.h>

#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kWired[] = L"Wired";

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::vector<std::wstring> Calls(const std::wstring& prefix) {
    std::vector<std::wstring> out;
    // rfind with position 0 can match only at the start of the line. A prefix ending in a space,
    // such as "DllIsIPSettingValid ", also keeps out functions whose longer names begin the same
    // way.
    for (const std::wstring& line : simnb::GetLines(kWired, L"Calls"))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// The pushing program's arguments for one command: its name, then
// "str:i=..." / "int:i=...", a push, then the results to print.
std::vector<std::wstring> Push(const std::wstring& name, std::vector<std::wstring> params, const std::wstring& results) {
    std::vector<std::wstring> args{L"get:CmdWiredNetwork::" + name};
    for (std::wstring& p : params) args.push_back(std::move(p));
    args.push_back(L"push");
    // Cuts the list at its commas: "rint:0,rint:1" becomes two arguments. The last piece ends at
    // the text's length, which puts the next start past it and ends the loop. An empty list adds
    // nothing, as for OnDeleteProfile.
    for (size_t at = 0; at < results.size();) {
        size_t end = results.find(L',', at);
        if (end == std::wstring::npos) end = results.size();
        args.push_back(results.substr(at, end - at));
        at = end + 1;
    }
    args.push_back(L"delete");
    return args;
}

std::vector<std::wstring> Joined(std::initializer_list<std::vector<std::wstring>> parts) {
    std::vector<std::wstring> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<std::wstring> Addresses(int first, const std::vector<std::wstring>& values) {
    std::vector<std::wstring> out;
    // Numbers the values upwards from first, so five values from 1 become str:1 to str:5. An empty
    // value is still sent, as in "str:3=". The checks start at 0, add at 1 after the name, modify
    // at 2 after name and key.
    for (size_t i = 0; i < values.size(); ++i) out.push_back(L"str:" + std::to_wstring(first + i) + L"=" + values[i]);
    return out;
}

class WiredThroughTheServer : public testing::Test {
protected:
    // Must come before a test opens its session, since the engine looks at the adapter while it
    // starts. A test that needs another state overwrites the value first.
    void SetUp() override { simnb::SetDword(kWired, L"Adapter", 1); }
    // Built with the fixture, so it exists before SetUp writes to the simulated state, and it
    // outlives each session, which is a local of the test body.
    testsupport::ScopedSimInstance machine_{L"wired-transport"};
};

}  // namespace

// Looks the commands up without pushing any, so only the names are tested. GetInformaion has to be
// spelled here just as in the command's class.
TEST_F(WiredThroughTheServer, EveryCommandIsFoundByName) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const wchar_t* names[] = {L"GetStatus",        L"GetInformaion",       L"GetProfileList", L"GetCurrentIPInfo",
                              L"GetProfileNameValid", L"GetIPSettingValid", L"OnDeleteProfile", L"OnAddProfile",
                              L"OnModifyProfile",  L"OnDHCP",              L"OnStatic"};
    std::vector<std::wstring> args;
    std::string expected;
    for (const wchar_t* name : names) {
        args.push_back(std::wstring(L"get:CmdWiredNetwork::") + name);
        expected += "get CmdWiredNetwork::" + Narrow(name) + " 1\n";
    }
    EXPECT_EQ(session.Run(args), expected);
}

TEST_F(WiredThroughTheServer, AddApplyListModifyDeleteAndBackToDhcp) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // One run carries all the steps because each builds on the last: the two accepted profiles get
    // keys 1 and 2, the second Lab is refused as a duplicate, Office is applied before the list is
    // read, key 2 is renamed to Lab2, and key 99 matches nothing.
    const std::string out = session.Run(Joined({
        Push(L"GetStatus", {}, L"rint:0"),
        Push(L"OnAddProfile", Joined({{L"str:0=Office"}, Addresses(1, {L"192.168.0.10", L"255.255.255.0",
                                                                         L"192.168.0.1", L"192.168.0.1", L""})}),
             L"rint:0"),
        Push(L"OnAddProfile", Joined({{L"str:0=Lab"}, Addresses(1, {L"10.0.0.2", L"255.0.0.0", L"", L"", L""})}),
             L"rint:0"),
        Push(L"OnAddProfile", Joined({{L"str:0=Lab"}, Addresses(1, {L"10.0.0.3", L"255.0.0.0", L"", L"", L""})}),
             L"rint:0"),
        Push(L"OnStatic", {L"str:0=Office"}, L"rint:0"),
        Push(L"GetInformaion", {}, L"rint:0,rint:1"),
        Push(L"GetProfileList", {}, L"rstr:0"),
        Push(L"GetCurrentIPInfo", {}, L"rstr:0,rstr:1,rstr:2"),
        Push(L"OnModifyProfile", Joined({{L"str:0=Lab2", L"int:1=2"}, Addresses(2, {L"10.0.0.9", L"255.255.0.0",
                                                                                  L"10.0.0.1", L"", L""})}),
             L"rint:0"),
        Push(L"OnModifyProfile", Joined({{L"str:0=Ghost", L"int:1=99"}, Addresses(2, {L"10.0.0.9", L"255.0.0.0",
                                                                                   L"", L"", L""})}),
             L"rint:0"),
        Push(L"OnDeleteProfile", {L"str:0=Office"}, L""),
        Push(L"OnDHCP", {}, L"rint:0"),
        Push(L"GetInformaion", {}, L"rint:0,rint:1"),
        Push(L"GetProfileList", {}, L"rstr:0"),
    }));
    // A list record reads key, name, address, current use, activated, DHCP, mask, gateway and two
    // DNS servers. With Office applied it shows 1/1 and Lab 0/1, as activated is one flag for the
    // whole list. After OnDHCP has cleared the flag, Lab2 shows 0/0.
    EXPECT_EQ(out,
              "get CmdWiredNetwork::GetStatus 1\npush 0\nr0 0\n"
              "get CmdWiredNetwork::OnAddProfile 1\npush 0\nr0 0\n"
              "get CmdWiredNetwork::OnAddProfile 1\npush 0\nr0 0\n"
              "get CmdWiredNetwork::OnAddProfile 1\npush 0\nr0 -1\n"
              "get CmdWiredNetwork::OnStatic 1\npush 0\nr0 0\n"
              "get CmdWiredNetwork::GetInformaion 1\npush 0\nr0 1\nr1 1\n"
              "get CmdWiredNetwork::GetProfileList 1\npush 0\n"
              "r0 1/Office/192.168.0.10/1/1/no/255.255.255.0/192.168.0.1/192.168.0.1/|"
              "2/Lab/10.0.0.2/0/1/no/255.0.0.0///|\n"
              "get CmdWiredNetwork::GetCurrentIPInfo 1\npush 0\nr0 no\nr1 192.168.0.10\nr2 255.255.255.0\n"
              "get CmdWiredNetwork::OnModifyProfile 1\npush 0\nr0 0\n"
              "get CmdWiredNetwork::OnModifyProfile 1\npush 0\nr0 -1\n"
              "get CmdWiredNetwork::OnDeleteProfile 1\npush 0\n"
              "get CmdWiredNetwork::OnDHCP 1\npush 0\nr0 0\n"
              "get CmdWiredNetwork::GetInformaion 1\npush 0\nr0 0\nr1 0\n"
              "get CmdWiredNetwork::GetProfileList 1\npush 0\n"
              "r0 2/Lab2/10.0.0.9/0/0/no/255.255.0.0/10.0.0.1//|\n");
}

TEST_F(WiredThroughTheServer, UnmatchedStaticSettingReadsAsStaticWithoutProfile) {
    // A stored profile is one tab-separated line: key, name, DHCP, address, mask, gateway and two
    // DNS servers. The last three are empty here, so the listed record ends in "///|".
    simnb::SetLines(kWired, L"Profiles", {L"3\tOffice\tno\t192.168.0.10\t255.255.255.0\t\t\t"});
    // -1 stands for a static address that belongs to no profile. Office then lists as 0/1: its key
    // 3 differs from -1, while the flag is the 1 that GetInformaion has just stored. That is why
    // GetInformaion is pushed before the list.
    simnb::SetDword(kWired, L"Current", static_cast<DWORD>(-1));
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run(Joined({Push(L"GetInformaion", {}, L"rint:0,rint:1"),
                                  Push(L"GetProfileList", {}, L"rstr:0")})),
              "get CmdWiredNetwork::GetInformaion 1\npush 0\nr0 1\nr1 0\n"
              "get CmdWiredNetwork::GetProfileList 1\npush 0\nr0 3/Office/192.168.0.10/0/1/no/255.255.255.0///|\n");
}

TEST_F(WiredThroughTheServer, IPSettingErrorCodes) {
    struct Case {
        std::vector<std::wstring> addresses;  // address, mask, gateway, DNS 1, DNS 2
        const char* expected;
    } cases[] = {
        {{L"192.168.0.5", L"255.255.255.0", L"192.168.0.1", L"8.8.8.8", L""}, "r0 1\nr1 -1\n"},
        {{L"192.168.0.256", L"255.255.255.0", L"", L"", L""}, "r0 0\nr1 0\n"},
        {{L"192.168.0.5", L"255.255.255.0", L"1.2.3", L"", L""}, "r0 0\nr1 1\n"},
        {{L"192.168.0.5", L"mask", L"", L"", L""}, "r0 0\nr1 2\n"},
        {{L"192.168.0.5", L"255.255.255.0", L"", L"x", L""}, "r0 0\nr1 3\n"},
        {{L"192.168.0.5", L"255.255.255.0", L"", L"", L"1.1.1.1.1"}, "r0 0\nr1 4\n"},
        {{L"192.168.0.5", L"255.0.255.0", L"", L"", L""}, "r0 0\nr1 5\n"},
        {{std::wstring(50, L'1'), L"255.255.255.0", L"", L"", L""}, "r0 0\nr1 0\n"},
        {{L"192.168.0.5", L"255.255.255.0", L"", L"", std::wstring(50, L'1')}, "r0 0\nr1 4\n"},
    };
    std::vector<std::wstring> args;
    std::string expected;
    for (const Case& c : cases) {
        for (const std::wstring& a : Push(L"GetIPSettingValid", Addresses(0, c.addresses), L"rint:0,rint:1"))
            args.push_back(a);
        expected += std::string("get CmdWiredNetwork::GetIPSettingValid 1\npush 0\n") + c.expected;
    }
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run(args), expected);
    for (const std::wstring& line : Calls(L"DllIsIPSettingValid "))
        EXPECT_EQ(line.rfind(L"DllIsIPSettingValid no\t", 0), 0u) << "DHCP passed as \"no\"";
    EXPECT_EQ(Calls(L"DllIsIPSettingValid ").size(), 7u) << "too-long fields never reach the library";
}

TEST_F(WiredThroughTheServer, NamesTheListCannotCarryOrThatDoNotFitAreRefused) {
    const std::wstring too_long(100, L'n');
    std::vector<std::wstring> args;
    // A slash or a bar would be taken for a separator in the profile list, and 100 characters
    // leave no room for the terminator. Each name goes through both the check and the add, so the
    // two have to agree.
    for (const std::wstring& name : {std::wstring(L"a/b"), std::wstring(L"a|b"), too_long}) {
        for (auto& a : Push(L"GetProfileNameValid", {L"str:0=" + name, L"int:1=0"}, L"rint:0")) args.push_back(a);
        for (auto& a : Push(L"OnAddProfile", Joined({{L"str:0=" + name}, Addresses(1, {L"10.0.0.2", L"255.0.0.0",
                                                                                       L"", L"", L""})}),
                            L"rint:0"))
            args.push_back(a);
    }
    // One character less than too_long is the longest name that fits, and it is the only one here
    // that reaches the library's own check.
    for (auto& a : Push(L"GetProfileNameValid", {L"str:0=" + std::wstring(99, L'n'), L"int:1=0"}, L"rint:0"))
        args.push_back(a);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    std::string refused;
    for (int i = 0; i < 3; ++i)
        refused += "get CmdWiredNetwork::GetProfileNameValid 1\npush 0\nr0 0\n"
                   "get CmdWiredNetwork::OnAddProfile 1\npush 0\nr0 -1\n";
    EXPECT_EQ(session.Run(args), refused + "get CmdWiredNetwork::GetProfileNameValid 1\npush 0\nr0 1\n");
    EXPECT_TRUE(Calls(L"DllAddNewProfile").empty());
    EXPECT_EQ(Calls(L"DllIsProfileNameValid").size(), 1u);
    EXPECT_TRUE(simnb::GetLines(kWired, L"Profiles").empty());
}

TEST_F(WiredThroughTheServer, WithoutTheLibraryNothingIsUsableAndNothingFails) {
    // Set before the session, because the library is loaded while the engine starts.
    simnb::SetDword(kWired, L"Absent", 1);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const std::string out = session.Run(Joined({
        Push(L"GetStatus", {}, L"rint:0"),
        Push(L"GetInformaion", {}, L"rint:0,rint:1"),
        Push(L"GetProfileList", {}, L"rstr:0"),
        Push(L"GetCurrentIPInfo", {}, L"rstr:0,rstr:1"),
        Push(L"GetProfileNameValid", {L"str:0=Office", L"int:1=0"}, L"rint:0"),
        Push(L"GetIPSettingValid", Addresses(0, {L"10.0.0.2", L"255.0.0.0", L"", L"", L""}), L"rint:0,rint:1"),
        Push(L"OnAddProfile", Joined({{L"str:0=Office"}, Addresses(1, {L"10.0.0.2", L"255.0.0.0", L"", L"", L""})}),
             L"rint:0"),
        Push(L"OnDeleteProfile", {L"str:0=Office"}, L""),
        Push(L"OnDHCP", {}, L"rint:0"),
        Push(L"OnStatic", {L"str:0=Office"}, L"rint:0"),
        {L"get:CmdSupportWiredMenu::GetMenuExistStatus", L"push", L"rint:0"},
    }));
    // Each command has its own answer without the library: status 1, DHCP with no profile, empty
    // text, or -1 for a change that was not made. GetIPSettingValid gives 0 with code -1, as no
    // field was found wrong.
    EXPECT_EQ(out,
              "get CmdWiredNetwork::GetStatus 1\npush 0\nr0 1\n"
              "get CmdWiredNetwork::GetInformaion 1\npush 0\nr0 0\nr1 0\n"
              "get CmdWiredNetwork::GetProfileList 1\npush 0\nr0 \n"
              "get CmdWiredNetwork::GetCurrentIPInfo 1\npush 0\nr0 \nr1 \n"
              "get CmdWiredNetwork::GetProfileNameValid 1\npush 0\nr0 0\n"
              "get CmdWiredNetwork::GetIPSettingValid 1\npush 0\nr0 0\nr1 -1\n"
              "get CmdWiredNetwork::OnAddProfile 1\npush 0\nr0 -1\n"
              "get CmdWiredNetwork::OnDeleteProfile 1\npush 0\n"
              "get CmdWiredNetwork::OnDHCP 1\npush 0\nr0 -1\n"
              "get CmdWiredNetwork::OnStatic 1\npush 0\nr0 -1\n"
              "get CmdSupportWiredMenu::GetMenuExistStatus 1\npush 0\nr0 0\n");
}

namespace {
// The initialisation looks at the adapter before any push; the menu row
// answers from that.
void ExpectMenuRow(const char* expected) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // Checked ahead of the push, so the logged call can only come from the engine's start.
    EXPECT_FALSE(Calls(L"DllRetrieveWiredAdapter").empty());
    EXPECT_EQ(session.Run({L"get:CmdSupportWiredMenu::GetMenuExistStatus", L"push", L"rint:0"}),
              std::string("get CmdSupportWiredMenu::GetMenuExistStatus 1\npush 0\n") + expected);
}
}  // namespace

TEST_F(WiredThroughTheServer, MenuRowShowsWithAnAdapter) { ExpectMenuRow("r0 1\n"); }

TEST_F(WiredThroughTheServer, MenuRowHiddenWithoutAnAdapter) {
    // Overwrites the 1 from SetUp; it would come too late once ExpectMenuRow has opened its
    // session.
    simnb::SetDword(kWired, L"Adapter", 0);
    ExpectMenuRow("r0 0\n");
}
