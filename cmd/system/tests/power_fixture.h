// Fixture of the power plan, eco mode and power figure tests: the engine's
// catalogue built in this process on a simulated notebook of the test's own
// (power schemes, BIOS, power source, desktop eco library), the eco-mode
// machine values cleared, and the timer ticks of commands driven through the
// base framework's timer window.
#pragma once

#include <ovelcmd/ovelcmd.h>

#include <ovelbase/Timer.h>

#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace ecotest {

inline constexpr wchar_t kBalanced[] = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";
inline constexpr wchar_t kHighPerformance[] = L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
inline constexpr wchar_t kPowerSaver[] = L"{a1841308-3541-4fab-bc81-f71556f20b4a}";
// The maker's schemes as the battery manager stores them (no braces).
inline constexpr wchar_t kKorvaneMode[] = L"6f1c2d4e-1a2b-4c3d-8e9f-0a1b2c3d4e5f";
inline constexpr wchar_t kKorvaneEco[] = L"7a2b3c4d-5e6f-4a1b-9c8d-1f2e3d4c5b6a";
inline constexpr wchar_t kUserScheme[] = L"{11111111-2222-4333-8444-555555555555}";

inline constexpr wchar_t kEcoKey[] = L"Software\\Korvane\\settingshub\\ECOMode";
inline constexpr wchar_t kHubKey[] = L"Software\\Korvane\\SettingsHub";
inline constexpr wchar_t kSpeedUpKey[] = L"Software\\Korvane\\OvelSpeedUpManager";
inline constexpr wchar_t kBatteryKey[] = L"SOFTWARE\\Korvane\\OvelBatteryManager";
inline constexpr wchar_t kSettingsKey[] = L"Software\\Korvane\\OvelSettings";

// WMI chassis types of the PC kinds.
enum class Pc { Notebook = 10, AllInOne = 13, Desktop = 3, Slate = 8 };

std::wstring Lower(std::wstring text);
std::wstring Braced(const wchar_t* bare);

// Sends the ticks of a Timer through the timer window's dispatch, as the
// system does when the interval has passed, without waiting for it.
void Tick(Timer& timer, int count = 1);
// The Timer part of a command handed out by the engine.
Timer& TimerOf(OVELCMD_HANDLE command);

class PowerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void SetPc(Pc pc);
    // The machine's schemes in enumeration order (braced texts); the first
    // three Windows schemes keep their values, others take Balanced's.
    static void SetSchemes(const std::vector<std::wstring>& schemes);
    static std::vector<std::wstring> Schemes();
    static std::wstring ActiveScheme();
    static void SetActiveScheme(const std::wstring& scheme);
    // The changing power calls, in order, from now on.
    static std::vector<std::wstring> PowerCalls();
    static void ClearPowerCalls();
    static std::optional<DWORD> SchemeValue(const std::wstring& scheme, const wchar_t* subgroup, const wchar_t* setting,
                                            bool ac);
    static void SetSchemeValue(const std::wstring& scheme, const wchar_t* subgroup, const wchar_t* setting, bool ac,
                               DWORD value);

    // Installs the maker's schemes (and stores their GUIDs as the battery
    // manager does).
    void InstallKorvaneSchemes();
    // Writes "KorvaneMode" or "KorvaneEcoMode" of the battery manager's key;
    // the value found before comes back when the test ends.
    void SetBatteryManagerValue(const wchar_t* name, const std::wstring& value);
    // Resolves the scheme texts and the meter again on this machine.
    static void InitModels();

    // The power meter's words R1 to R5.
    static void SetMeter(std::initializer_list<DWORD> words);
    static void SetOnAc(bool ac) { simnb::SetDword(L"Power", L"ACLineStatus", ac ? 1 : 0); }
    static void SetBios(const wchar_t* name, DWORD value) { simnb::SetDword(L"Bios", name, value); }
    static std::vector<std::wstring> BiosCalls(int function);
    static void ClearBiosCalls() { simnb::DeleteValue(L"Bios", L"Calls"); }

    static OVELCMD_HANDLE Push(const wchar_t* name, std::initializer_list<int> params = {});
    static int Result(OVELCMD_HANDLE command, int index) { return OVELCMD_GetResultValue(command, index); }
    static std::wstring ResultText(OVELCMD_HANDLE command, int index);

    static std::optional<DWORD> EcoValue(const wchar_t* name) {
        return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kEcoKey, name);
    }
    static std::optional<std::wstring> EcoText(const wchar_t* name) {
        return testsupport::RegGetString(HKEY_LOCAL_MACHINE, kEcoKey, name);
    }
    static std::optional<std::wstring> SavedPreviousScheme() {
        return testsupport::RegGetString(HKEY_LOCAL_MACHINE, kHubKey, L"PowerScheme");
    }

    testsupport::ScopedSimInstance sim_{L"eco"};

private:
    static void ClearEcoValues();
    struct SavedValue {
        std::wstring name;
        std::optional<std::wstring> value;
    };
    std::vector<SavedValue> savedBatteryManager_;
};

}  // namespace ecotest
