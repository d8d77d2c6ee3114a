// The OSD module in a host program beside the real command client, with the
// suite's command server and engine: the hidden layered window comes up, its
// start-up commands reach the engine (the key hook's window appears), and a
// USB key the key hook reports shows the Windows 7 OSD until its timeout.
#include <cmdtest/real_engine.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/window.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <powrprof.h>

#include <cwctype>
#include <string>

namespace {

constexpr wchar_t kOsdTitle[] = L"-Display Manager-";
constexpr wchar_t kKeyHookTitle[] = L"-KeyHook Dialog-";
// The longest an OSD of these keys stays up before it hides by itself.
constexpr DWORD kLongestOsdMs = 2500;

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
    HWND key_window = testsupport::WaitForWindow(kKeyHookTitle, {}, 60000);
    ASSERT_NE(key_window, nullptr);

    if (!IsWindows8()) {
        // Consumer page 0x0C, usage 0x6F: brightness up (map code 11).
        const UINT usb = ::RegisterWindowMessageW(L"TapHookUSB");
        ASSERT_TRUE(::PostMessageW(key_window, usb, 0x6F, 0x0C));
        EXPECT_TRUE(testsupport::PumpUntil([&] { return ::IsWindowVisible(osd) != FALSE; }, 60000))
            << "the brightness OSD did not show";
        EXPECT_NE(::GetWindowLongPtrW(osd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
        EXPECT_TRUE(testsupport::PumpUntil([&] { return ::IsWindowVisible(osd) == FALSE; }, kLongestOsdMs + 30000))
            << "the OSD did not end";
    }

    HWND host_window = ::FindWindowW(L"OvelOsdHost", nullptr);
    ASSERT_NE(host_window, nullptr);
    ::PostMessageW(host_window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(host.Wait(30000)) << "the host did not end";
    EXPECT_EQ(host.ExitCode(), 0u);
    EXPECT_FALSE(::IsWindow(osd));
}

int CountWindowsTitled(const wchar_t* title) {
    int count = 0;
    for (HWND w = ::FindWindowExW(nullptr, nullptr, nullptr, title); w; w = ::FindWindowExW(nullptr, w, nullptr, title))
        ++count;
    return count;
}

// The battery key (extended scan code 3) injected on the session's desktop
// shows its OSD each time; the Windows 8 OSD starts the key hook again at
// every timeout, which leaves one hook window that still reports keys.
TEST(OsdWithTheEngine, InjectedKeyShowsItsOsdAfterEveryTimeout) {
    testsupport::ScopedSimInstance machine(L"osd-engine-keys");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    testsupport::Process host;
    ASSERT_TRUE(host.Start(testsupport::SuiteDir() + L"osd-host\\ovel_osd_host.exe", {}, session.Desktop().Options()));
    HWND osd = testsupport::WaitForWindow(kOsdTitle, {}, 60000);
    ASSERT_NE(osd, nullptr);
    ASSERT_NE(testsupport::WaitForWindow(kKeyHookTitle, {}, 60000), nullptr);
    for (int press = 0; press < 3; ++press) {
        INPUT key[2] = {};
        for (INPUT& input : key) {
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = 0xFF;
            input.ki.wScan = 0x03;
            input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
        }
        key[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        ASSERT_EQ(::SendInput(2, key, sizeof(INPUT)), 2u);
        EXPECT_TRUE(testsupport::PumpUntil([&] { return ::IsWindowVisible(osd) != FALSE; }, 60000))
            << "press " << press << ": no OSD";
        EXPECT_TRUE(testsupport::PumpUntil([&] { return ::IsWindowVisible(osd) == FALSE; }, kLongestOsdMs + 30000))
            << "press " << press << ": the OSD did not end";
    }
    EXPECT_EQ(CountWindowsTitled(kKeyHookTitle), 1);

    ::PostMessageW(::FindWindowW(L"OvelOsdHost", nullptr), WM_CLOSE, 0, 0);
    ASSERT_TRUE(host.Wait(30000)) << "the host did not end";
}

// 0x4C8 from another program: the Windows 8 OSD asks the engine for the
// power mode (0: high performance); the Windows 7 OSD does not take it.
TEST(OsdWithTheEngine, PowerModeRequestChangesTheActiveSchemeOnWindows8) {
    testsupport::ScopedSimInstance machine(L"osd-engine-power");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", L"10");
    constexpr GUID kBalanced = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
    ASSERT_EQ(::PowerSetActiveScheme(nullptr, &kBalanced), static_cast<DWORD>(ERROR_SUCCESS));
    auto active = [] {
        std::wstring text = simnb::GetString(L"PowerSchemes", L"Active", L"");
        for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
        return text;
    };
    const std::wstring balanced = active();
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    testsupport::Process host;
    ASSERT_TRUE(host.Start(testsupport::SuiteDir() + L"osd-host\\ovel_osd_host.exe", {}, session.Desktop().Options()));
    HWND osd = testsupport::WaitForWindow(kOsdTitle, {}, 60000);
    ASSERT_NE(osd, nullptr);

    DWORD_PTR answer = 0;
    ASSERT_NE(::SendMessageTimeoutW(osd, 0x4C8, 0, 0, SMTO_NORMAL, 30000, &answer), 0);
    EXPECT_EQ(active(), IsWindows8() ? L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}" : balanced);

    ::PostMessageW(::FindWindowW(L"OvelOsdHost", nullptr), WM_CLOSE, 0, 0);
    ASSERT_TRUE(host.Wait(30000)) << "the host did not end";
}

}  // namespace
