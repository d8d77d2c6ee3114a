// The OSD module in a host program beside the real command client, with the
// suite's command server and engine: the hidden layered window comes up, its
// start-up commands reach the engine (the key hook's window appears), and a
// USB key the key hook reports shows the Windows 7 OSD until its timeout.
#include <cmdtest/real_engine.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

namespace {

constexpr wchar_t kOsdTitle[] = L"-Display Manager-";
constexpr wchar_t kKeyHookTitle[] = L"-KeyHook Dialog-";

bool IsWindows8() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExW(&version);
#pragma GCC diagnostic pop
    return version.dwMajorVersion == 6 && version.dwMinorVersion == 2;
}

TEST(OsdWithTheEngine, StartsTheKeyHookAndShowsAReportedKey) {
    testsupport::ScopedSimInstance machine(L"osd-engine");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    ASSERT_EQ(::FindWindowW(nullptr, kKeyHookTitle), nullptr);

    testsupport::Process host;
    ASSERT_TRUE(host.Start(testsupport::SuiteDir() + L"osd-host\\ovel_osd_host.exe", {}, session.Desktop().Options()));
    HWND osd = testsupport::WaitForWindow(kOsdTitle, {}, 60000);
    ASSERT_NE(osd, nullptr);
    EXPECT_EQ(::GetWindowThreadProcessId(osd, nullptr) != 0, true);
    DWORD owner_pid = 0;
    ::GetWindowThreadProcessId(osd, &owner_pid);
    EXPECT_EQ(owner_pid, host.Pid());
    EXPECT_FALSE(::IsWindowVisible(osd));
    EXPECT_NE(::GetWindowLongPtrW(osd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    // CmdKeyhook::CmdStart of the start-up sequence ran in the engine.
    HWND key_window = testsupport::WaitForWindow(kKeyHookTitle, {}, 30000);
    ASSERT_NE(key_window, nullptr);

    if (!IsWindows8()) {
        // Consumer page 0x0C, usage 0x6F: brightness up (map code 11).
        const UINT usb = ::RegisterWindowMessageW(L"TapHookUSB");
        ASSERT_TRUE(::PostMessageW(key_window, usb, 0x6F, 0x0C));
        EXPECT_TRUE(testsupport::PumpUntil([&] { return ::IsWindowVisible(osd) != FALSE; }, 15000))
            << "the brightness OSD did not show";
        EXPECT_NE(::GetWindowLongPtrW(osd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
        EXPECT_TRUE(testsupport::PumpUntil([&] { return ::IsWindowVisible(osd) == FALSE; }, 15000))
            << "the OSD did not end";
    }

    HWND host_window = ::FindWindowW(L"OvelOsdHost", nullptr);
    ASSERT_NE(host_window, nullptr);
    ::PostMessageW(host_window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(host.Wait(30000)) << "the host did not end";
    EXPECT_EQ(host.ExitCode(), 0u);
    EXPECT_FALSE(::IsWindow(osd));
}

}  // namespace
