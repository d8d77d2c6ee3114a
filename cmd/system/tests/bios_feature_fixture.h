// Fixture of the BIOS feature, fast start and launch tests: the engine built
// in this process on a simulated notebook of the test's own, a private
// current-user hive (the hardware feature library's values), the engine's
// machine keys and the power-button backup cleared, and helpers to read the
// BIOS, the scheme store and the recorded tool command lines.
#pragma once

#include <testsupport/registry.h>

#include <ovelcmd/ovelcmd.h>

#include <testsupport/simstate.h>

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace bios1test {

inline constexpr wchar_t kBalanced[] = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";
inline constexpr wchar_t kHighPerformance[] = L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
inline constexpr wchar_t kPowerSaver[] = L"{a1841308-3541-4fab-bc81-f71556f20b4a}";
inline constexpr wchar_t kSleepSubgroup[] = L"{238c9fa8-0aad-41ed-83f4-97be242c8f20}";
inline constexpr wchar_t kButtonSubgroup[] = L"{4f971e89-eebd-4455-a8de-9e59040e7347}";
inline constexpr wchar_t kHibernateAfter[] = L"{9d7815a6-7ee4-497e-8888-515a05f02364}";
inline constexpr wchar_t kHybridSleep[] = L"{94ac6d29-73ce-41a6-809f-6363ba21b47e}";
inline constexpr wchar_t kPowerButton[] = L"{7648efa3-dd9c-4e3e-b566-50f929386280}";
inline constexpr wchar_t kSleepButton[] = L"{96996bc0-ad50-47ec-923b-6f41874dd9eb}";
inline constexpr wchar_t kLidClose[] = L"{5ca83367-6e45-459f-a27b-476b1d01c936}";

using testsupport::PrivateUserHive;

// A top-level window of this thread that records every WM_SETTINGCHANGE.
class SettingChangeWindow {
public:
    SettingChangeWindow();
    ~SettingChangeWindow();
    SettingChangeWindow(const SettingChangeWindow&) = delete;
    SettingChangeWindow& operator=(const SettingChangeWindow&) = delete;
    [[nodiscard]] int Count() const { return count_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
    int count_ = 0;
};

// A folder of its own under %TEMP% (its name holds a blank), removed with
// everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] const std::wstring& Path() const { return path_; }
    // A copy of the recorder program under `name`; returns its full path.
    std::wstring AddRecorder(const std::wstring& name) const;
    std::wstring AddFile(const std::wstring& name, const std::string& content = {}) const;

private:
    std::wstring path_;
};

// The chassis the engine sees (WMI chassis type, e.g. 3 desktop, 10 notebook).
void SetChassisType(int chassisType);

class BiosFeatureTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static OVELCMD_HANDLE Push(const wchar_t* name);
    static int Result(OVELCMD_HANDLE command, int index = 0) { return OVELCMD_GetResultValue(command, index); }

    static void SetBios(const wchar_t* name, DWORD value);
    static DWORD Bios(const wchar_t* name, DWORD fallback = 0xDEAD);
    // The BIOS requests of one function ("6E: 81"), in order.
    static std::vector<std::wstring> BiosCalls(int function);
    static void ClearBiosCalls();
    // "<tool> <arguments>" of every recorded tool run.
    static std::vector<std::wstring> ToolCalls();
    static std::vector<std::wstring> SchemeCalls();

    static std::vector<std::wstring> Schemes();
    static std::wstring ActiveScheme();
    static std::optional<DWORD> SchemeValue(const std::wstring& scheme, const wchar_t* subgroup,
                                            const wchar_t* setting, bool ac);
    static void SetSchemeValue(const std::wstring& scheme, const wchar_t* subgroup, const wchar_t* setting, bool ac,
                               DWORD value);

    static std::optional<DWORD> MachineDword(const wchar_t* key, const wchar_t* name);
    static std::wstring StartPowerButtonAction();

    testsupport::ScopedSimInstance sim_{L"bios1"};
    PrivateUserHive hive_{sim_.Name()};
};

}  // namespace bios1test
