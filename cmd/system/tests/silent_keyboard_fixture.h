// Fixture of the silent-mode and keyboard-backlight tests: the engine built
// in this process on a simulated notebook of the test's own, a private
// current-user hive (HwFeat's keyboard values), the engine's machine keys of
// both features cleared, recording optical drives, an idle clock the test
// sets, and windows with the suite's titles that record what they get.
#pragma once

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/system/keyboard_backlight.h>
#include <ovelcmd/system/odd_speed.h>
#include <ovelcmd/system/silent_mode.h>

#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class Timer;

namespace bios2test {

inline constexpr wchar_t kBalanced[] = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";
inline constexpr wchar_t kHighPerformance[] = L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
inline constexpr wchar_t kPowerSaver[] = L"{a1841308-3541-4fab-bc81-f71556f20b4a}";

std::wstring Lower(std::wstring text);

using testsupport::PrivateUserHive;

// The engine's user in these tests: an account name nothing resolves.
inline constexpr wchar_t kUnknownUser[] = L"OvelNoSuchUser_bios2";

struct WindowMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const WindowMessage& o) const {
        return message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
};
void PrintTo(const WindowMessage& m, std::ostream* os);

// A top-level window of this thread with a given title; records the private
// messages (WM_USER and above) it receives and answers them with `answer`.
class TestWindow {
public:
    explicit TestWindow(const wchar_t* title, LRESULT answer = 0);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // Dispatches what was posted to this window, then the messages so far.
    const std::vector<WindowMessage>& Received();
    [[nodiscard]] HWND Handle() const { return hwnd_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
    LRESULT answer_;
    std::vector<WindowMessage> received_;
};

// Drives a command's timer through the base framework's timer window: the
// first tick is the timer's own, later ones are that tick dispatched again,
// so a test never waits for the interval more than once.
class TickDriver {
public:
    explicit TickDriver(Timer& timer);
    bool Tick();

private:
    UINT_PTR id_;
    MSG tick_{};
    bool captured_ = false;
};

// Optical drives E: and G: are CD-ROM drives, F: is a fixed disk. Every
// pass-through request is recorded as "E: <cdb bytes>".
std::vector<std::wstring>& OddRequests();
const ovelcmd::OddDriveIo& RecordingDrives();

// The idle clock of the keyboard watch: input `idle` ms ago.
void SetIdleMs(DWORD idle);
void SetLastInputFails(bool fails);

class SilentKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Gets a command, sets its value parameters in order and pushes it.
    static OVELCMD_HANDLE Push(const wchar_t* name, std::initializer_list<int> params = {});
    static int Result(OVELCMD_HANDLE command, int index) { return OVELCMD_GetResultValue(command, index); }

    static void SetBios(const wchar_t* name, DWORD value) { simnb::SetDword(L"Bios", name, value); }
    static DWORD Bios(const wchar_t* name, DWORD fallback = 0xDEAD) { return simnb::GetDword(L"Bios", name, fallback); }
    // The BIOS requests of one function ("78: 82 03"), in order.
    static std::vector<std::wstring> BiosCalls(int function);
    static void ClearBiosCalls() { simnb::DeleteValue(L"Bios", L"Calls"); }

    static std::wstring ActiveScheme();
    static void SetActiveScheme(const wchar_t* scheme);

    static std::optional<DWORD> SilentValue(const wchar_t* name) {
        return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, name);
    }
    static std::optional<std::wstring> SavedScheme() {
        return testsupport::RegGetString(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"PowerScheme");
    }
    static std::optional<DWORD> KeyboardValue(const wchar_t* name) {
        return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey, name);
    }
    // HwFeat's own level under the current user's key.
    static void SetUserKeyboardLevel(DWORD level) {
        testsupport::RegSetDword(HKEY_CURRENT_USER, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_Level", level);
    }

    // The mode-shift program's executable, present until the test ends.
    void InstallShiftora();

    testsupport::ScopedSimInstance sim_{L"bios2"};
    PrivateUserHive hive_{sim_.Name()};

private:
    std::wstring shiftora_;
};

}  // namespace bios2test
