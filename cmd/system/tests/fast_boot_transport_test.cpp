// Fast boot and fast-on commands pushed from another process through the
// public API into the suite's command server with the real engine, against
// the BIOS stand-in, the recorded bcdedit and a fast boot dialog of the test.
#include "startup_fixture.h"

#include <cmdtest/real_engine.h>

#include <ovel/registry.h>

#include <scheme_store.h>
#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using startuptest::PutValue;
using startuptest::RegValue;
using startuptest::Store;
using startuptest::UserRun;
using startuptest::Values;

// Checks the same commands from end to end: a session starts the command server with the real
// engine, scripts are run against it, and their text output is compared whole. The BIOS values
// have to be set before the session is made, because the engine reads them at its start-up;
// refusals and failing exit codes are set after it. Effects are then read from the simulated
// state, the registry and a dialog that runs on its own thread of the server's desktop.
const wchar_t* const kValues[] = {L"FastBiosMode", L"FastWinAni", L"HiberOff_NotAsk", L"HiberOff_ChosenOption"};

// Shared with the 32-bit boot tools: the 32-bit view.
std::optional<DWORD> Setting(const wchar_t* name) {
    // Returns nullopt for a missing value, so a test can tell "never stored" from a stored 0.
    return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, name, KEY_WOW64_32KEY);
}
// Clears the 32-bit view and the default view, so nothing stored by an earlier test is taken for a
// result of this one.
void ClearSettings() {
    for (const wchar_t* name : kValues) {
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, name, KEY_WOW64_32KEY);
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, name);
    }
}

// The fast boot dialog on the server's desktop, on a thread of its own that
// answers the server's synchronous 0x4D2 while the test waits for a push.
class FastBootDialog {
public:
    explicit FastBootDialog(testsupport::ShellDesktop& desktop) {
        // The constructor waits on this event for up to 30 seconds, so the window handle and the
        // thread id are filled in before a test or the destructor uses them.
        HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, &desktop, ready] {
            // Comes before the window is made, because a window is created on the desktop its
            // thread belongs to at that time.
            desktop.JoinCurrentThread();
            WNDCLASSW wc = {};
            wc.lpfnWndProc = &Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"OvtFastBootDialog";
            ::RegisterClassW(&wc);
            // The server finds the dialog by this title, so the text has to match the one the
            // engine looks for.
            hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"_Korvane Fast Boot", WS_OVERLAPPED, 0, 0, 10, 10,
                                      nullptr, nullptr, wc.hInstance, nullptr);
            ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            // Stored before the event is set, since the destructor posts to this id.
            threadId_ = ::GetCurrentThreadId();
            ::SetEvent(ready);
            // The loop keeps the thread able to answer messages sent from the server. It ends at
            // WM_QUIT, and the window is then destroyed on the thread that made it.
            MSG msg;
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
            ::DestroyWindow(hwnd_);
        });
        ::WaitForSingleObject(ready, 30000);
        ::CloseHandle(ready);
    }
    // The quit message ends the loop, and the join keeps the mutex and the list alive until the
    // thread can no longer touch them.
    ~FastBootDialog() {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    // The window and the thread both hold this object's address, so it must stay where it is.
    FastBootDialog(const FastBootDialog&) = delete;
    FastBootDialog& operator=(const FastBootDialog&) = delete;
    [[nodiscard]] bool Made() const { return hwnd_ != nullptr; }
    // Returns a copy made under the lock, so the caller can compare it while the dialog's thread
    // goes on recording.
    std::vector<WPARAM> Messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<FastBootDialog*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && message == 0x4D2 && lParam == 0) {
            // This runs on the dialog's thread while the test reads from its own, so the list is
            // guarded.
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->messages_.push_back(wParam);
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Started in the constructor's body, when the members declared below it have already been
    // initialised.
    std::thread thread_;
    std::mutex mutex_;
    std::vector<WPARAM> messages_;
    HWND hwnd_ = nullptr;
    DWORD threadId_ = 0;
};

// Tests declare this first, so it is destroyed last and clears the values after the session has
// ended.
struct SettingsCleared {
    SettingsCleared() { ClearSettings(); }
    ~SettingsCleared() { ClearSettings(); }
};

// One script: look up the command, push it, then print its results 0 to 3.
const wchar_t* const kInformation[] = {L"get:CmdFastBoot::GetInformation", L"push", L"rint:0", L"rint:1",
                                       L"rint:2", L"rint:3"};

std::vector<std::wstring> Information() { return {std::begin(kInformation), std::end(kInformation)}; }

// Builds the exact text the script prints; 1, 2, 2, 1 gives the "get" and "push" lines followed by
// "r0 1", "r1 2", "r2 2" and "r3 1".
std::string InformationOutput(int r0, int r1, int r2, int r3) {
    return "get CmdFastBoot::GetInformation 1\npush 0\nr0 " + std::to_string(r0) + "\nr1 " + std::to_string(r1) +
           "\nr2 " + std::to_string(r2) + "\nr3 " + std::to_string(r3) + "\n";
}

TEST(FastBootTransport, EnableAndDisableTellTheDialogAndMoveTheEntries) {
    SettingsCleared settings;
    startuptest::StartupMachine machine(testsupport::SuiteDir());
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(UserRun(), L"Move", tool + L" m");
    // Starts from off, so the 1 read after enabling comes from the command.
    simnb::SetDword(L"Bios", L"FastBios", 0);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    FastBootDialog dialog(session.Desktop());
    ASSERT_TRUE(dialog.Made());

    EXPECT_EQ(session.Run({L"get:CmdFastBoot::OnEnable", L"push"}), "get CmdFastBoot::OnEnable 1\npush 0\n");
    // The dialog gets wParam 1 for on here and 0 for off below; the list keeps both, which also
    // shows that each switch sends a single notice.
    EXPECT_THAT(dialog.Messages(), ElementsAre(1u));
    EXPECT_THAT(Values(UserRun()), IsEmpty());
    EXPECT_THAT(Values(Store(L"HKCU")), ElementsAre(RegValue{L"Move", REG_SZ, tool + L" m"}));
    EXPECT_EQ(machine.Marker(), L"2");
    EXPECT_EQ(simnb::GetDword(L"Bios", L"FastBios", 0xDEAD), 1u);
    // System32's own tool by its full path (the folder's case is the expanded %windir%'s).
    const std::vector<std::wstring> lines = simnb::GetLines(L"Recorder", L"bcdedit.exe.Line");
    ASSERT_EQ(lines.size(), 1u);
    // Compares the whole command line with its arguments, ignoring case.
    EXPECT_EQ(_wcsicmp(lines[0].c_str(), (L"\"" + testsupport::SystemDir() + L"bcdedit.exe\" /set bootux basic").c_str()),
              0)
        << ::testing::PrintToString(lines[0]);
    EXPECT_EQ(session.Run(Information()), InformationOutput(1, 1, 1, 1));

    EXPECT_EQ(session.Run({L"get:CmdFastBoot::OnDisable", L"push"}), "get CmdFastBoot::OnDisable 1\npush 0\n");
    EXPECT_THAT(dialog.Messages(), ElementsAre(1u, 0u));
    EXPECT_EQ(simnb::GetDword(L"Bios", L"FastBios", 0xDEAD), 0u);
    // After disabling, the stored values and the BIOS agree again, so all four results are 0.
    EXPECT_EQ(session.Run(Information()), InformationOutput(0, 0, 0, 0));
}

// A BIOS that refuses the switch and a bcdedit that fails leave the stored
// values as they were.
TEST(FastBootTransport, RefusedBiosAndFailedBcdeditStoreNothing) {
    SettingsCleared settings;
    testsupport::ScopedSimInstance machine(L"fastboot");
    simnb::SetDword(L"Bios", L"FastBios", 0);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(Setting(L"FastBiosMode"), 0u);  // the engine's start-up read the BIOS
    // Set only after the engine has started, so the refusal meets the command and not the start-up
    // read.
    simnb::SetDword(L"Bios", L"Fn81.Refuse", 1);
    simnb::SetDword(L"Recorder", L"bcdedit.exe.ExitCode", 1);

    // Both pushes still answer 0: the return code does not show that the BIOS refused or that
    // bcdedit failed, so the settings are checked instead.
    EXPECT_EQ(session.Run({L"get:CmdFastBoot::OnSetFastBiosMode", L"int:0=1", L"push",
                           L"get:CmdFastBoot::OnSetFastWinAniMode", L"int:0=1", L"push"}),
              "get CmdFastBoot::OnSetFastBiosMode 1\npush 0\nget CmdFastBoot::OnSetFastWinAniMode 1\npush 0\n");
    EXPECT_EQ(Setting(L"FastBiosMode"), 0u);
    EXPECT_EQ(Setting(L"FastWinAni"), std::nullopt);
    // bcdedit did run; only its exit code of 1 kept the animation from being stored.
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"bcdedit.exe"), ElementsAre(L"/set bootux basic"));

    // No fast BIOS at all: the status is the animation's.
    simnb::SetDword(L"Bios", L"Fn81.Supported", 0);
    simnb::SetDword(L"Recorder", L"bcdedit.exe.ExitCode", 0);
    EXPECT_EQ(session.Run({L"get:CmdFastBoot::OnSetFastWinAniMode", L"int:0=1", L"push"}),
              "get CmdFastBoot::OnSetFastWinAniMode 1\npush 0\n");
    // The engine started while the function was present and stored 0. Taking the function away now
    // does not repeat the start-up, so the test writes the 2 itself.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, L"FastBiosMode", 2, KEY_WOW64_32KEY);
    EXPECT_EQ(session.Run(Information()), InformationOutput(1, 2, 2, 1));
}

TEST(FastBootTransport, FastOnChoiceBiosStateAndPowerButtonAction) {
    SettingsCleared settings;
    testsupport::ScopedSimInstance machine(L"faston");
    // Fast-on is reported as on only when both values are 1, which gives r1 its first value below.
    simnb::SetDword(L"Bios", L"FastOn", 1);
    simnb::SetDword(L"Bios", L"Ffsr", 1);
    {
        powersim::StoreAccess store;
        const std::optional<GUID> active = store.Active();
        ASSERT_TRUE(active);
        const GUID sub = *powersim::ParseGuid(L"{4f971e89-eebd-4455-a8de-9e59040e7347}");
        const GUID setting = *powersim::ParseGuid(L"{7648efa3-dd9c-4e3e-b566-50f929386280}");
        // Different actions for mains, 3, and battery, 2, let r4 show which of them was read.
        store.WriteIndex(*active, &sub, setting, true, 3);
        store.WriteIndex(*active, &sub, setting, false, 2);
    }
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const std::vector<std::wstring> information = {L"get:CmdFastOn::GetInformation", L"push", L"rint:0", L"rint:1",
                                                   L"rint:2", L"rint:3", L"rint:4"};
    const std::string header = "get CmdFastOn::GetInformation 1\npush 0\n";

    // Nothing chosen yet: ask, option missing (-1); on mains the AC action.
    EXPECT_EQ(session.Run(information), header + "r0 2\nr1 1\nr2 0\nr3 -1\nr4 3\n");
    EXPECT_EQ(session.Run({L"get:CmdFastOn::SetFastOnMode", L"int:0=1", L"push"}),
              "get CmdFastOn::SetFastOnMode 1\npush 0\n");
    // Mode 1 stores "do not ask" as 1, seen in r2, and option 0, seen in r3 in place of the -1 for
    // a missing one.
    EXPECT_EQ(session.Run(information), header + "r0 1\nr1 1\nr2 1\nr3 0\nr4 3\n");
    EXPECT_EQ(session.Run({L"get:CmdFastOn::SetHiberOffStatus", L"int:0=0", L"push"}),
              "get CmdFastOn::SetHiberOffStatus 1\npush 0\n");
    EXPECT_EQ(simnb::GetDword(L"Bios", L"FastOn", 0xDEAD), 0u);
    // Only r1 falls to 0: switching the BIOS off leaves the stored choice and the power-button
    // action as they were.
    EXPECT_EQ(session.Run(information), header + "r0 1\nr1 0\nr2 1\nr3 0\nr4 3\n");
}

}  // namespace
