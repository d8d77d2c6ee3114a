// The CmdMobileAP commands pushed from another process into the suite's
// command server with the real engine and the hotspot library, on the
// simulated notebook's hosted network and sharing manager. One simulated
// machine and one server per case.
#include <cmdtest/real_engine.h>

#include <ovel/unique_handle.h>
#include <simnb/state.h>
#include <testsupport/access.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gmock/gmock.h>

#include <windows.h>
#include <sddl.h>
#include <wincrypt.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

// Component names in the simulated machine's state. The suite writes states and failures under
// them and reads back the calls and values the server left there, so both processes meet in this
// state.
constexpr wchar_t kWlan[] = L"Wlan";
constexpr wchar_t kSharing[] = L"Sharing";
constexpr wchar_t kMobileApKey[] = L"Software\\Korvane\\settingshub\\MobileAP";
constexpr wchar_t kHostedGuidText[] = L"{5d1c0a77-0b6e-4f1e-9c3a-0000000000a0}";
constexpr wchar_t kInternetGuidText[] = L"{8a000000-0000-4000-8000-000000000001}";
constexpr UINT kHotspotEvent = 0x460;

std::wstring EngineDir() { return testsupport::SuiteDir() + L"cmdserver-hotspot\\"; }
// The same server and engine without the hotspot library.
std::wstring EngineDirWithoutTheLibrary() { return testsupport::SuiteDir() + L"cmdserver-nohotspot\\"; }

// Returns the lines that begin with the prefix, with the prefix cut off. A last line without a
// newline counts, and no match gives an empty vector. With "r0 " the output "push 0\nr0 2\n" gives
// {"2"}; callers that only count matches use the size.
std::vector<std::string> Lines(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(pos, end - pos);
        // Searching backwards from position 0 can match only at the start of the line, so the
        // prefix text further inside a line does not count.
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
        pos = end + 1;
    }
    return lines;
}

// Keeps whole lines, unlike Lines, so the size of the result is the number of recorded calls that
// begin with the prefix.
std::vector<std::wstring> WlanCalls(const wchar_t* prefix) {
    std::vector<std::wstring> out;
    for (const std::wstring& line : simnb::GetLines(kWlan, L"Calls"))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// A missing value and an empty one both read as an empty string. Zero bytes inside the data are
// kept, so a stored terminator shows up in a comparison.
std::string Bytes(const wchar_t* component, const wchar_t* name) {
    const auto data = simnb::GetBinary(component, name);
    return data ? std::string(data->begin(), data->end()) : std::string();
}

// Reads the 32-bit registry view, the one the fixture clears. A missing key, a missing value and a
// failed read all give nullopt, while a value that is present but empty gives an empty vector.
std::optional<std::vector<BYTE>> MobileApValue(const wchar_t* name) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMobileApKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD size = 0;
    DWORD type = 0;
    std::optional<std::vector<BYTE>> value;
    // The first query only asks for the size, the second fills a buffer of that size. A value that
    // grew in between fails the second query and reads as absent.
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::vector<BYTE> data(size);
        if (::RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) value = data;
    }
    ::RegCloseKey(key);
    return value;
}

// Compares byte by byte, so a UTF-16 text is found at odd offsets too. The size is in bytes, not
// characters. The three parameters keep it apart from the gmock matcher of the same name.
bool Contains(const std::vector<BYTE>& data, const void* needle, size_t size) {
    const BYTE* n = static_cast<const BYTE*>(needle);
    return std::search(data.begin(), data.end(), n, n + size) != data.end();
}

// A window titled as the Windows 7 settings window on the server's desktop,
// recording the hotspot events posted to it.
class SettingsHubWindow {
public:
    SettingsHubWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"MobileApTestHub";
        ::RegisterClassW(&wc);
        // A top-level window without WS_VISIBLE: it can be found by its title but shows nothing. A
        // second hub in the same process fails to register the class again, which is ignored, and
        // is made from the class already there.
        window_ = ::CreateWindowExW(0, wc.lpszClassName, L"_Korvane Settings Hub", WS_OVERLAPPED, 0, 0, 10, 10,
                                    nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~SettingsHubWindow() {
        if (window_) ::DestroyWindow(window_);
    }
    // The wParams of the 0x460 messages received so far.
    std::vector<WPARAM> Events() {
        MSG msg;
        // Posted messages wait in the queue of the thread that made the window, so this has to run
        // on that thread. The list grows over the object's life: each call returns everything
        // since construction, not just what is new.
        while (::PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) {
            if (msg.message == kHotspotEvent) {
                EXPECT_EQ(msg.lParam, 0);
                events_.push_back(msg.wParam);
            }
            ::DispatchMessageW(&msg);
        }
        return events_;
    }
    // The events once pred(events) holds, or at the time-out.
    template <typename Pred>
    std::vector<WPARAM> EventsOnce(Pred pred, DWORD timeout_ms = 30000) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it is 32 ms. A time-out is not a failure here; the caller's matcher judges the events
        // returned.
        const DWORD start = ::GetTickCount();
        while (!pred(Events()) && ::GetTickCount() - start < timeout_ms) ::Sleep(10);
        return Events();
    }

private:
    HWND window_ = nullptr;
    std::vector<WPARAM> events_;
};

class HotspotMachine : public ::testing::Test {
protected:
    HotspotMachine() {
        // The sim member is initialised before this body runs, so these writes go to the case's
        // own simulated machine. They must be in place before a test starts its server.
        simnb::SetDword(kSharing, L"Connections", 2);
        simnb::SetString(kSharing, L"Conn0.Guid", kInternetGuidText);
        simnb::SetString(kSharing, L"Conn1.Guid", kHostedGuidText);
        simnb::SetBinary(kWlan, L"Hosted.Ssid", "Before", 6);
        // Deleted before the case as well as after it, so a store left by an interrupted run is
        // not taken for one written by this case.
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kMobileApKey, KEY_WOW64_32KEY);
    }
    ~HotspotMachine() override { testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kMobileApKey, KEY_WOW64_32KEY); }

    // The push runs the command and "rint:0" prints its first result as an "r0 " line. "none"
    // means that no such line came, which no status can be confused with.
    static std::string Status(cmdtest::RealEngineSession& session) {
        const auto r = Lines(session.Run({L"get:CmdMobileAP::GetStatus", L"push", L"rint:0"}), "r0 ");
        return r.empty() ? "none" : r[0];
    }
    // "none" tells a missing result from an empty name, which is a valid answer.
    static std::string Name(cmdtest::RealEngineSession& session) {
        const std::string out = session.Run({L"get:CmdMobileAP::GetMobileAPName", L"push", L"rstr:0"});
        const auto r = Lines(out, "r0 ");
        return r.empty() ? "none" : r[0];
    }
    static bool WaitForValue(const wchar_t* name, DWORD value, DWORD ms) {
        const DWORD start = ::GetTickCount();
        // The server is another process, so its state is polled. A value not yet written reads as
        // 99, which differs from the states waited for here (0, 1 and 2).
        while (simnb::GetDword(kWlan, name, 99) != value) {
            if (::GetTickCount() - start >= ms) return false;
            ::Sleep(10);
        }
        return true;
    }
    static bool WaitForState(DWORD state, DWORD ms) { return WaitForValue(L"Hosted.State", state, ms); }
    // The server's clients have been told of this state (and have posted
    // what they post for it).
    static bool WaitForReported(DWORD state) { return WaitForValue(L"Hosted.Reported", state, 30000); }

    // The start, pumped until its event, until the command has ended (its
    // timer stopped before the event) and through a round trip: every event
    // the server sent for it is then in the output.
    static std::vector<std::wstring> EnableUntilItsEnd() {
        return {L"xml", L"get:CmdMobileAP::OnEnable", L"push",
                L"until:50000=xml exit <OvelSettingsCmd><Name>CmdMobileAP::SetNotify</Name>", L"idle:30000", L"sync"};
    }

    testsupport::ScopedSimInstance sim{L"mobile-ap-transport"};
};

TEST_F(HotspotMachine, WithoutTheLibraryStatusIsNotSupported) {
    cmdtest::RealEngineSession session(EngineDirWithoutTheLibrary());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // 2 is the status while no hotspot library is initialised. The name must then be an empty
    // text, not a missing result, for which Name would give "none".
    EXPECT_EQ(Status(session), "2");
    EXPECT_EQ(Name(session), "");
    // Start and stop still end with their event.
    const std::string out =
        session.Run({L"xml", L"get:CmdMobileAP::OnEnable", L"push", L"until:30000=CmdMobileAP::SetNotify"});
    EXPECT_EQ(Lines(out, "xml enter <").size() + Lines(out, "xml exit <").size() > 0, true) << out;
    EXPECT_NE(out.find("CmdMobileAP::SetNotify"), std::string::npos) << out;
}

// The suite as it is shipped (its own folder, where the engine finds the
// library) has the hotspot on this notebook.
TEST_F(HotspotMachine, TheSuitesFolderHasTheHotspot) {
    // A missing library fails here by itself instead of showing up later as an unexpected status.
    ASSERT_NE(::GetFileAttributesW((testsupport::SuiteDir() + L"HotspotCore.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(Status(session), "0");
    EXPECT_EQ(Name(session), "Before");
}

TEST_F(HotspotMachine, NameAndKeyStoredAndAppliedAtTheNextStart) {
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // Made before the start, so an event posted while the command runs waits in this thread's
    // queue until EventsOnce collects it.
    SettingsHubWindow hub;
    EXPECT_EQ(Status(session), "0");
    EXPECT_EQ(Name(session), "Before");

    // Both texts are the longest accepted: a name of 32 bytes and a key of 30 + 33 = 63
    // characters. The refusal test takes one more of each, 33 and 64.
    const std::string name(32, 'N');
    const std::string key = "k3y-of-sixty-three-characters-" + std::string(33, 'z');
    ASSERT_EQ(key.size(), 63u);
    session.Run({L"get:CmdMobileAP::SetRegMobileAPNameAndPWD", L"str:0=" + std::wstring(name.begin(), name.end()),
                 L"str:1=" + std::wstring(key.begin(), key.end()), L"push"});

    const auto ssid = MobileApValue(L"MA_SSID");
    ASSERT_TRUE(ssid.has_value());
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(ssid->data())), std::wstring(name.begin(), name.end()));
    auto sealed = MobileApValue(L"MA_PWD");
    ASSERT_TRUE(sealed.has_value());
    const std::wstring wideKey(key.begin(), key.end());
    EXPECT_FALSE(Contains(*sealed, key.data(), key.size())) << "no ANSI copy";
    EXPECT_FALSE(Contains(*sealed, wideKey.data(), wideKey.size() * sizeof(wchar_t))) << "no UTF-16 copy";
    DATA_BLOB in{static_cast<DWORD>(sealed->size()), sealed->data()};
    DATA_BLOB out{};
    ASSERT_TRUE(::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    // The length comes from the blob, so the terminator is compared too: 63 characters and a null,
    // 128 bytes in UTF-16.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(out.pbData), out.cbData / sizeof(wchar_t)),
              wideKey + L'\0');
    ::LocalFree(out.pbData);
    EXPECT_EQ(Bytes(kWlan, L"Hosted.Ssid"), "Before") << "nothing reaches the network before the start";

    // The push returns before the start has run; exactly one event follows.
    const std::string events = session.Run(EnableUntilItsEnd(), 120000);
    const size_t pushed = events.find("push 0\n");
    ASSERT_NE(pushed, std::string::npos) << events;
    // With no xml line at all, find gives npos and the comparison still holds; the counts that
    // follow rule that case out.
    EXPECT_LT(pushed, events.find("xml ")) << events;
    EXPECT_EQ(Lines(events, "xml exit <OvelSettingsCmd><Name>CmdMobileAP::SetNotify</Name>").size(), 1u) << events;
    // Counting the exits of every command as well shows that SetNotify was the only one to end.
    EXPECT_EQ(Lines(events, "xml exit ").size(), 1u) << events;
    EXPECT_THAT(WlanCalls(L"WlanHostedNetworkForceStart"), ::testing::SizeIs(1));

    EXPECT_TRUE(WaitForState(2, 30000));
    EXPECT_EQ(Bytes(kWlan, L"Hosted.Ssid"), name);
    // The key reaches the network as single-byte text with its terminator, 64 bytes, while the
    // name has none.
    EXPECT_EQ(Bytes(kWlan, L"Hosted.Key"), key + '\0');
    EXPECT_EQ(Status(session), "1");
    // Other events may come before or after, so the wait and the matcher ask only that a 1 is
    // among them.
    EXPECT_THAT(hub.EventsOnce([](const std::vector<WPARAM>& e) { return std::count(e.begin(), e.end(), 1u) > 0; }),
                Contains(1u));
}

// A store made before with the rights a key under HKLM\Software inherits on
// Windows (users may read).
void MakeReadableStore() {
    // A failed ASSERT leaves only this helper, not the test that called it. The callers therefore
    // check with StandardUserGrants that the store really is readable before they go on.
    PSECURITY_DESCRIPTOR inherited = nullptr;
    // Users get read access (KR), administrators and the local system full access (KA); OICI makes
    // each entry inheritable.
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;OICI;KR;;;BU)(A;OICI;KA;;;BA)(A;OICI;KA;;;SY)", SDDL_REVISION_1, &inherited, nullptr));
    HKEY made = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMobileApKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                                nullptr, &made, nullptr),
              ERROR_SUCCESS);
    // Set afterwards: Wine gives a new key its own default access list.
    const LONG set = ::RegSetKeySecurity(made, DACL_SECURITY_INFORMATION, inherited);
    ::LocalFree(inherited);
    ::RegCloseKey(made);
    // Checked only now because ASSERT returns at once and would skip the two releases above.
    ASSERT_EQ(set, ERROR_SUCCESS);
}

// What the store's list grants a standard user.
DWORD StandardUserGrants() {
    // Without a token the answer is full access, so a check for no rights fails instead of passing
    // unproved.
    const ovel::UniqueHandle standard = testsupport::StandardUserToken();
    EXPECT_TRUE(standard);
    return standard ? testsupport::KeyGrants(HKEY_LOCAL_MACHINE, kMobileApKey, standard.get(), KEY_WOW64_32KEY)
                    : KEY_ALL_ACCESS;
}

// The key is sealed for the machine: whoever may read the store may unseal
// it. The store, even one made before with inherited rights, is open to the
// local system and administrators only.
TEST_F(HotspotMachine, TheStoreIsOpenOnlyToTheLocalSystemAndAdministrators) {
    MakeReadableStore();
    // Proves the starting point: had the store been closed already, the 0 expected below would
    // show nothing.
    ASSERT_NE(StandardUserGrants(), 0u);
    ovel::UniqueHandle own;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, own.put()));

    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    session.Run({L"get:CmdMobileAP::SetRegMobileAPNameAndPWD", L"str:0=Name", L"str:1=a-good-key", L"push"});
    ASSERT_TRUE(MobileApValue(L"MA_PWD").has_value());
    EXPECT_EQ(StandardUserGrants(), 0u) << "a standard user may open the store";
    // A list that shut everybody out would pass the check above. The test's own token must still
    // hold all of KEY_READ; further rights do not matter and are masked off.
    EXPECT_EQ(testsupport::KeyGrants(HKEY_LOCAL_MACHINE, kMobileApKey, own.get(), KEY_WOW64_32KEY) & KEY_READ,
              static_cast<DWORD>(KEY_READ));
}

// Closed as the server starts, not left readable until the next write.
TEST_F(HotspotMachine, AStoreLeftReadableIsClosedWhenTheServerStarts) {
    MakeReadableStore();
    ASSERT_NE(StandardUserGrants(), 0u);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // No command has been pushed in this session, so only the server's start can have closed the
    // store.
    EXPECT_EQ(StandardUserGrants(), 0u) << "a standard user may open the store";
}

TEST_F(HotspotMachine, RefusedNameOrKeyStoresAndPassesNothing) {
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(Status(session), "0");
    struct Case {
        const char* what;
        std::wstring name;
        std::wstring key;
    };
    // Each case breaks one limit by the smallest step and keeps the other text valid, so the
    // refusal can come only from the text named. The store starts out absent and one session
    // serves all cases, so a value written by one would fail the later ones too.
    const Case cases[] = {
        {"empty name", L"", L"good-key-1"},
        {"33-byte name", std::wstring(33, L'N'), L"good-key-1"},
        {"7-character key", L"Name", L"seven77"},
        {"64-character key", L"Name", std::wstring(64, L'k')},
    };
    for (const Case& c : cases) {
        session.Run({L"get:CmdMobileAP::SetRegMobileAPNameAndPWD", L"str:0=" + c.name, L"str:1=" + c.key, L"push"});
        EXPECT_FALSE(MobileApValue(L"MA_SSID").has_value()) << c.what;
        EXPECT_FALSE(MobileApValue(L"MA_PWD").has_value()) << c.what;
        EXPECT_EQ(Name(session), "Before") << c.what;
    }
}

TEST_F(HotspotMachine, OnlyForwardedCodesReachTheSettingsWindow) {
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    SettingsHubWindow hub;
    EXPECT_EQ(Status(session), "0");
    simnb::SetDword(kWlan, L"Hosted.State", 0);  // 3: not available
    ASSERT_TRUE(WaitForReported(0));
    EXPECT_EQ(hub.Events(), std::vector<WPARAM>({3}));
    simnb::SetDword(kWlan, L"Hosted.State", 1);  // 4: available, not forwarded
    // Without this wait an unchanged list could just mean that the server had not got to the new
    // state yet. The list is cumulative, so it still holds the 3 from before.
    ASSERT_TRUE(WaitForReported(1));
    EXPECT_EQ(hub.Events(), std::vector<WPARAM>({3}));
}

TEST_F(HotspotMachine, FailingSharingManagerStillStartsTheNetwork) {
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(Status(session), "0");
    // Set after the server has answered once, so the failure meets the start and not the server's
    // own start-up.
    simnb::SetDword(kSharing, L"Fail.CreateInstance", 0x80040154);
    const DWORD start = ::GetTickCount();
    const std::string events = session.Run(EnableUntilItsEnd(), 120000);
    EXPECT_EQ(Lines(events, "xml exit <OvelSettingsCmd><Name>CmdMobileAP::SetNotify</Name>").size(), 1u) << events;
    EXPECT_TRUE(WaitForState(2, 30000));
    // The clock was read before the push, so the bound covers the whole command and the wait for
    // the running state: a failing sharing manager must not hold up the network.
    EXPECT_LT(::GetTickCount() - start, 30000u);
    EXPECT_THAT(simnb::GetLines(kSharing, L"Calls"), IsEmpty());
    EXPECT_EQ(Status(session), "1");
}

}  // namespace
