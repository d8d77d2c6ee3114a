// Volume changes reach another process's XML command monitor through the
// suite's command server with the real engine, on the Core Audio stand-in's
// endpoints; the engine's callbacks are gone when the server has ended.
#include <cmdtest/real_engine.h>

#include <audio_store.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kSpeakers[] = L"{0.0.0.00000000}.{speakers}";
constexpr wchar_t kHeadset[] = L"{0.0.0.00000000}.{headset}";
constexpr char kVolumeEvent[] =
    "xml <OvelSettingsCmd><Name>CmdSoundControl::CmdGetEvent</Name><Result>50</Result>"
    "</OvelSettingsCmd>";

// Runs the client on the session's desktop with its output captured and returns that output line
// by line. A client that doesn't start or doesn't end within 60 s gives a single line instead, so
// the caller's comparison fails and shows the reason.
std::vector<std::string> RunMonitor(cmdtest::RealEngineSession& session, const std::vector<std::wstring>& args) {
    testsupport::ProcessOptions options;
    options.capture_output = true;
    testsupport::Process client;
    if (!client.Start(testsupport::SuiteDir() + L"cmdpush\\sound_monitor.exe", args,
                      session.Desktop().Options(options)))
        return {"not started"};
    if (!client.Wait(60000)) {
        client.Kill();
        return {"timeout"};
    }
    std::vector<std::string> lines;
    std::istringstream text(client.Output());
    for (std::string line; std::getline(text, line);) {
        // std::getline takes off only the line feed. A carriage return left at the end would make
        // every comparison with the expected lines fail.
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(line);
    }
    return lines;
}

TEST(SoundServerTest, VolumeChangesReachTheClientsXmlMonitorAsTheVolumeEvent) {
    testsupport::ScopedSimInstance machine(L"sound-server");
    audiosim::SetEndpoints({kSpeakers, kHeadset});
    audiosim::SetDefaultEndpoint(kSpeakers);
    audiosim::SetLevel(kSpeakers, 0.5f);
    audiosim::SetLevel(kHeadset, 0.25f);
    {
        // The session lives in its own block, so the server has ended before the checks after the
        // block count the callbacks.
        cmdtest::RealEngineSession session;
        ASSERT_TRUE(session.Ready()) << "no command server window";
        // 20000 / 65535 is about 0.305, not the 0.25 set above, so the first use is a change and
        // the second is none.
        const std::wstring headset = std::wstring(L"level:") + kHeadset + L"=20000";
        const std::vector<std::string> lines = RunMonitor(
            session, {L"push:CmdSoundControl::CmdSetAudioNotification", L"look:30000", headset, L"look:30000",
                      headset, L"look:30000", L"push:CmdSoundControl::CmdSetVolumeUP", L"look:30000"});
        std::vector<std::string> steps, events;
        // Events and steps are compared separately, so the test doesn't depend on how the two
        // kinds of line interleave. A look that times out prints a step line and so fails the
        // comparison of the steps.
        for (const std::string& line : lines) (line.rfind("xml ", 0) == 0 ? events : steps).push_back(line);
        // The speakers stand at 0.5, about 32768 of 65535, which lies just above step 8 (32767),
        // so the step up gives 9.
        EXPECT_EQ(steps, (std::vector<std::string>{"push CmdSoundControl::CmdSetAudioNotification 0 0",
                                                   std::string("level ") + "{0.0.0.00000000}.{headset}",
                                                   std::string("level ") + "{0.0.0.00000000}.{headset}",
                                                   "push CmdSoundControl::CmdSetVolumeUP 0 9"}));
        // The change of the endpoint that is not the default one, then the
        // engine's own step up; setting the same level again is no change.
        EXPECT_EQ(events, (std::vector<std::string>{kVolumeEvent, kVolumeEvent}));
        // One volume callback for each of the two endpoints, and one device callback for the whole
        // engine.
        EXPECT_EQ(audiosim::VolumeCallbackCount(), 2u);
        EXPECT_EQ(audiosim::DeviceCallbackCount(), 1u);
    }
    // 39321 is the level of step 9, the result the volume command gave.
    EXPECT_EQ(audiosim::Level(kSpeakers), static_cast<float>(39321 / 65535.0));
    EXPECT_EQ(audiosim::VolumeCallbackCount(), 0u);
    EXPECT_EQ(audiosim::DeviceCallbackCount(), 0u);
}

}  // namespace
