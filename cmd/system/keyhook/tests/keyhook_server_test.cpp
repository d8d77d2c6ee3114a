// Key events from the command server's key window reach another process's
// XML command monitor: HID usages posted to the window, and keys injected on
// the session's desktop.
#include <cmdtest/real_engine.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the monitoring client on the session's desktop; its output lines.
std::vector<std::string> RunMonitor(cmdtest::RealEngineSession& session, const std::vector<std::wstring>& args) {
    testsupport::ProcessOptions options;
    options.capture_output = true;
    testsupport::Process client;
    if (!client.Start(testsupport::SuiteDir() + L"cmdpush\\keyhook_monitor.exe", args,
                      session.Desktop().Options(options)))
        return {"not started"};
    if (!client.Wait(60000)) {
        client.Kill();
        return {"timeout"};
    }
    std::vector<std::string> lines;
    std::istringstream text(client.Output());
    for (std::string line; std::getline(text, line);) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(line);
    }
    return lines;
}

std::string HidEvent(int code, int page, int usage) {
    return "xml <OvelSettingsCmd><Name>CmdKeyhook::CmdGetHIDInput</Name><Result>0</Result><Result>" +
           std::to_string(static_cast<unsigned>(code)) + "</Result><Result>" + std::to_string(page) +
           "</Result><Result>" + std::to_string(usage) + "</Result></OvelSettingsCmd>";
}

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::vector<std::string> XmlLines(const std::vector<std::string>& lines) {
    std::vector<std::string> xml;
    for (const std::string& line : lines)
        if (line.rfind("xml ", 0) == 0) xml.push_back(line);
    return xml;
}

TEST(KeyHookServerTest, UsbUsagesPostedToTheKeyWindowReachTheClientsXmlMonitor) {
    testsupport::ScopedSimInstance machine(L"keyhook-server");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    const std::vector<std::string> lines =
        // The key window takes the posts in order: once the last one's event
        // is here, the earlier ones have given theirs.
        RunMonitor(session, {L"start", L"windows", L"usb:C:6F", L"usb:C:CD", L"usb:C:0", L"usb:1:C6",
                             L"until:30000=" + Widen(HidEvent(29, 0x01, 0xC6).substr(4)), L"start", L"windows"});
    const std::vector<std::string> expected_steps = {"start 0", "windows 1", "usb 1", "usb 1", "usb 1", "usb 1",
                                                     "start 0", "windows 1"};
    std::vector<std::string> steps;
    for (const std::string& line : lines)
        if (line.rfind("xml ", 0) != 0) steps.push_back(line);
    EXPECT_EQ(steps, expected_steps);
    // In order; the unknown usage with -1, wParam 0 with nothing.
    EXPECT_EQ(XmlLines(lines), (std::vector<std::string>{HidEvent(11, 0x0C, 0x6F), HidEvent(-1, 0x0C, 0xCD),
                                                         HidEvent(29, 0x01, 0xC6)}));

    // The stand-in was handed the key window and the registered message.
    HWND window = ::FindWindowW(nullptr, L"-KeyHook Dialog-");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(simnb::GetDword(L"TapHookUSB", L"Window", 0),
              static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(window)));
    EXPECT_EQ(simnb::GetDword(L"TapHookUSB", L"Message", 0), ::RegisterWindowMessageW(L"TapHookUSB"));
    // The second start loaded nothing again.
    EXPECT_EQ(simnb::GetLines(L"TapHookUSB", L"Calls"), (std::vector<std::wstring>{L"load", L"HIDKbdLoadDevice"}));
}

}  // namespace

namespace {

// Wine hands injected keys to the hidden raw-input sink: a press of a mapped
// key gives one event, its release and unmapped keys none.
TEST(KeyHookServerTest, InjectedKeysReachTheClientAsKeyboardEvents) {
    testsupport::ScopedSimInstance machine(L"keyhook-keys");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    // The last mapped key's event is awaited; then the time is the check:
    // the release and the unmapped key, handled after it, give none.
    const std::vector<std::string> lines =
        RunMonitor(session, {L"start", L"wait:300", L"key:AF:30", L"down:41:1E", L"up:41:1E", L"key:AD:20",
                             L"until:30000=<Result>17</Result>", L"wait:1500"});
    EXPECT_EQ(XmlLines(lines),
              (std::vector<std::string>{
                  "xml <OvelSettingsCmd><Name>CmdKeyhook::CmdGetInput</Name><Result>0</Result><Result>14</Result>"
                  "<Result>0</Result><Result>0</Result></OvelSettingsCmd>",
                  "xml <OvelSettingsCmd><Name>CmdKeyhook::CmdGetInput</Name><Result>0</Result><Result>17</Result>"
                  "<Result>0</Result><Result>0</Result></OvelSettingsCmd>"}));
}

}  // namespace
