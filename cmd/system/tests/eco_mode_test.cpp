// Eco mode on and off per PC type and Windows version, its support and state.
#include "power_fixture.h"

#include <ovelcmd/system/eco_mode.h>
#include <ovelcmd/system/power_plan.h>

#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/model_startup.h>
#include <ovelcmd/network/wireless_network.h>

#include <gmock/gmock.h>

namespace ecotest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each case begins with the maker's schemes installed and Balanced active. The BIOS call log is
// cleared last, so calls made during the set-up don't appear in the exact lists that the cases
// compare.
class EcoModeTest : public PowerTest {
protected:
    void SetUp() override {
        PowerTest::SetUp();
        InstallKorvaneSchemes();
        InitModels();
        SetActiveScheme(kBalanced);
        ClearBiosCalls();
    }

    // The expectations branch on the running Windows version instead of setting one, so the same
    // cases hold on both.
    static bool Windows8() { return ovelcmd::OsVersionCode() == 9; }
    // The scheme eco mode switches to in this Windows version.
    static std::wstring EcoScheme() { return Windows8() ? std::wstring(kPowerSaver) : Braced(kKorvaneEco); }
    static std::vector<std::wstring> LibraryCalls() { return simnb::GetLines(L"EcoLibrary", L"Calls"); }
};

TEST_F(EcoModeTest, NotebookSwitchesTheSchemeAndRecordsTheState) {
    Push(L"CmdPowerPlan::OnEcoMode");
    EXPECT_EQ(ActiveScheme(), EcoScheme());
    EXPECT_EQ(EcoValue(L"ecomode"), 1u);
    // An assertion that ends the case, because the next line dereferences the optional.
    ASSERT_TRUE(SavedPreviousScheme());
    // Lower-cased first, as only the GUID itself matters here and not the letter case in which it
    // was saved.
    EXPECT_EQ(Lower(*SavedPreviousScheme()), kBalanced);
    if (!Windows8()) {
        EXPECT_THAT(BiosCalls(0x6A), ElementsAre(L"6A:")) << "every radio off";
    }
    EXPECT_THAT(BiosCalls(0x74), IsEmpty()) << "the BIOS eco switch is for desktops";

    ClearBiosCalls();
    Push(L"CmdPowerPlan::OnEcoModeRestore");
    EXPECT_EQ(ActiveScheme(), kBalanced);
    EXPECT_EQ(EcoValue(L"ecomode"), 0u);
    EXPECT_TRUE(SavedPreviousScheme()) << "switching off leaves the saved scheme";
    if (!Windows8()) {
        // Switching off sends the same BIOS function with five 01 bytes, where switching on sent
        // it with no bytes at all.
        EXPECT_THAT(BiosCalls(0x6A), ElementsAre(L"6A: 01 01 01 01 01"));
    }
}

TEST_F(EcoModeTest, SwitchingOnTwiceKeepsTheSchemeToReturnTo) {
    SetActiveScheme(kHighPerformance);
    Push(L"CmdPowerPlan::OnEcoMode");
    // The eco scheme is already active at this second push. Saving it would make the restore
    // return to eco mode instead of to High performance.
    Push(L"CmdPowerPlan::OnEcoMode");
    EXPECT_EQ(Lower(SavedPreviousScheme().value_or(L"")), kHighPerformance);
    Push(L"CmdPowerPlan::OnEcoModeRestore");
    EXPECT_EQ(ActiveScheme(), kHighPerformance);
}

TEST_F(EcoModeTest, SwitchingOnAfterChoosingAnotherSchemeSavesThatScheme) {
    Push(L"CmdPowerPlan::OnEcoModeForWin8");
    SetActiveScheme(kHighPerformance);  // the user picks a plan while eco mode is recorded on
    // Eco mode is recorded as on, yet the active scheme is not the eco one. The decision to save
    // must therefore rest on the active scheme; going by the record would bring back Balanced.
    Push(L"CmdPowerPlan::OnEcoModeForWin8");
    Push(L"CmdPowerPlan::OnEcoModeRestoreForWin8");
    EXPECT_EQ(ActiveScheme(), kHighPerformance);
}

TEST_F(EcoModeTest, RestoreFallsBackToTheOptimisedSchemeThenBalanced) {
    Push(L"CmdPowerPlan::OnEcoModeForWin8");
    // This GUID is not among the installed schemes, so the restore can't activate it and moves on
    // to the maker's optimised scheme.
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kHubKey, L"PowerScheme", kUserScheme);  // since deleted
    Push(L"CmdPowerPlan::OnEcoModeRestoreForWin8");
    EXPECT_EQ(ActiveScheme(), Braced(kKorvaneMode));

    Push(L"CmdPowerPlan::OnEcoModeForWin8");
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kHubKey, L"PowerScheme");  // missing: the all-zero GUID
    // With both the saved value and the maker's schemes gone, Balanced is the last resort. Eco
    // mode must still be recorded as off.
    SetSchemes({kBalanced, kHighPerformance, kPowerSaver});                      // the maker's schemes removed
    Push(L"CmdPowerPlan::OnEcoModeRestoreForWin8");
    EXPECT_EQ(ActiveScheme(), kBalanced);
    EXPECT_EQ(EcoValue(L"ecomode"), 0u);
}

TEST_F(EcoModeTest, WindowsEightFlavourTurnsWifiOffOnlyWhenAsked) {
    // The switch is recorded in the wireless module as well as the registry.
    int& wifiState = ovelcmd::WirelessNetwork().WifiState;
    // The wireless state outlives this case, so it is put back at the end.
    const int savedWifiState = wifiState;
    // Differs from the 0 and 1 written in the second half, so finding 2 again proves that neither
    // push touched it.
    wifiState = 2;
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEcoKey, L"ECOWifiStatus", 0);
    Push(L"CmdPowerPlan::OnEcoModeForWin8");
    // No version branch here: the Windows 8 command is expected to choose the power saver on
    // either version.
    EXPECT_EQ(ActiveScheme(), kPowerSaver);
    EXPECT_FALSE(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Status_WIFI"));
    Push(L"CmdPowerPlan::OnEcoModeRestoreForWin8");
    EXPECT_FALSE(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Status_WIFI"));
    EXPECT_EQ(wifiState, 2);

    // With the option set, switching on must write 0 to both the registry and the module, and the
    // restore 1 to both.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEcoKey, L"ECOWifiStatus", 1);
    Push(L"CmdPowerPlan::OnEcoModeForWin8");
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Status_WIFI"), 0u);
    EXPECT_EQ(wifiState, 0);
    Push(L"CmdPowerPlan::OnEcoModeRestoreForWin8");
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Status_WIFI"), 1u);
    EXPECT_EQ(wifiState, 1);
    wifiState = savedWifiState;
    EXPECT_EQ(ActiveScheme(), kBalanced);
}

TEST_F(EcoModeTest, DesktopHandsEcoModeToItsLibraryAndTellsTheBios) {
    SetPc(Pc::Desktop);
    Push(L"CmdPowerPlan::OnEcoMode");
    EXPECT_THAT(LibraryCalls(), ElementsAre(L"SetEcoMode"));
    EXPECT_THAT(BiosCalls(0x74), ElementsAre(L"74: 81"));
    EXPECT_EQ(ActiveScheme(), kBalanced);
    // The value must be absent, not zero: on a desktop the scheme and the recorded state are left
    // alone.
    EXPECT_FALSE(EcoValue(L"ecomode"));
    Push(L"CmdPowerPlan::OnEcoModeRestore");
    // Neither log was cleared since the first push, so both lists show the whole sequence in
    // order. The BIOS gets 81 for on and 80 for off.
    EXPECT_THAT(LibraryCalls(), ElementsAre(L"SetEcoMode", L"SetNormalMode"));
    EXPECT_THAT(BiosCalls(0x74), ElementsAre(L"74: 81", L"74: 80"));

    // Without the library the BIOS is still told.
    simnb::SetDword(L"EcoLibrary", L"Absent", 1);
    ClearBiosCalls();
    Push(L"CmdPowerPlan::OnEcoModeForWin8");
    EXPECT_THAT(BiosCalls(0x74), ElementsAre(L"74: 81"));
    // Still 0 from the earlier return to normal mode, as the absent library could not change it.
    // The default of 9 would reveal a missing value.
    EXPECT_EQ(simnb::GetDword(L"EcoLibrary", L"EcoMode", 9), 0u);
}

TEST_F(EcoModeTest, StatusByPcType) {
    // Pushes a new command on each call, so every check sees the settings made just before it.
    auto status = [this] {
        OVELCMD_HANDLE h = Push(L"CmdPowerPlan::GetECOModeStatus");
        return std::vector<int>{Result(h, 0), Result(h, 1), Result(h, 2)};
    };
    SetPc(Pc::AllInOne);
    EXPECT_THAT(status(), ElementsAre(2, 0, 0));

    SetPc(Pc::Desktop);
    simnb::SetDword(L"EcoLibrary", L"Status", 1);
    EXPECT_EQ(status()[0], 1);
    simnb::SetDword(L"EcoLibrary", L"Status", 0);
    EXPECT_EQ(status()[0], 2) << "only 1 counts as supported";
    EXPECT_EQ(ovelcmd::IsEcoModeMenuSupported(), 0);
    simnb::SetDword(L"EcoLibrary", L"Status", 1);
    // The status may be 1 on a desktop while the menu answer is still 0; the two questions are
    // answered separately.
    EXPECT_EQ(ovelcmd::IsEcoModeMenuSupported(), 0) << "no eco page on desktops";

    SetPc(Pc::Notebook);
    // Has to be checked before any value is written below, because writing one creates the key,
    // and a key without the ecomode value gives 2 instead of 0.
    EXPECT_EQ(status()[0], 0) << "no eco-mode key yet";
    EXPECT_EQ(ovelcmd::IsEcoModeMenuSupported(), 1);
    EXPECT_TRUE(ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::EcoMode).filled);
    EXPECT_EQ(ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::EcoMode).supported, 1);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEcoKey, L"ECOWifiStatus", 0);
    EXPECT_EQ(status()[0], 2) << "the key without its value";
    EXPECT_EQ(ovelcmd::IsEcoModeMenuSupported(), 0);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEcoKey, L"ecomode", 1);
    EXPECT_EQ(status()[0], 1);
    SetPc(Pc::Slate);
    EXPECT_EQ(status()[0], 1);

    // The recorded ecomode is still 1 here, so this shows that a missing power meter outweighs it.
    SetBios(L"Fn77.Supported", 0);
    EXPECT_EQ(status()[0], 2) << "no power meter";
}

TEST_F(EcoModeTest, WindowsSevenNeedsTheMakersEcoScheme) {
    // Recorded as on beforehand, so the installed schemes alone decide between 1 and 2.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEcoKey, L"ecomode", 1);
    SetSchemes({kBalanced, kHighPerformance, kPowerSaver});
    const int expected = Windows8() ? 1 : 2;
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GetECOModeStatus"), 0), expected);
    EXPECT_EQ(ovelcmd::IsKorvaneEcoSchemeInstalled(), Windows8() ? 1 : 0);
    InstallKorvaneSchemes();
    // Replaces the configured GUID with one in capital letters; an exact text comparison would no
    // longer find the scheme.
    SetBatteryManagerValue(L"KorvaneEcoMode", L"7A2B3C4D-5E6F-4A1B-9C8D-1F2E3D4C5B6A");
    EXPECT_EQ(ovelcmd::IsKorvaneEcoSchemeInstalled(), 1) << "compared without regard to case";
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GetECOModeStatus"), 0), 1);
}

// The mode-shift program's executable, present while the object lives.
class ShiftoraFile {
public:
    ShiftoraFile() {
        wchar_t programFiles[MAX_PATH] = {};
        ::ExpandEnvironmentStringsW(L"%ProgramFiles%", programFiles, MAX_PATH);
        std::wstring dir = std::wstring(programFiles) + L"\\Korvane";
        ::CreateDirectoryW(dir.c_str(), nullptr);
        // The parent had to be made first, since CreateDirectoryW creates a single level. A
        // directory that already exists only makes the call fail, and the path can still be used.
        dir += L"\\Shiftora";
        ::CreateDirectoryW(dir.c_str(), nullptr);
        path_ = dir + L"\\Shiftora.exe";
        HANDLE file = ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        // The file was opened without sharing, so a handle left open would keep the destructor
        // from deleting it.
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    }
    // Removes the executable only; the directories stay.
    ~ShiftoraFile() { ::DeleteFileW(path_.c_str()); }
    // A copy would delete the same file when it goes, while the other object still relies on it.
    ShiftoraFile(const ShiftoraFile&) = delete;
    ShiftoraFile& operator=(const ShiftoraFile&) = delete;

private:
    std::wstring path_;
};

TEST_F(EcoModeTest, ShiftoraTakesEcoModeFromWindowsSevenNotebooksAndDesktops) {
    ShiftoraFile shiftora;
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEcoKey, L"ecomode", 1);
    OVELCMD_HANDLE status = Push(L"CmdPowerPlan::GetECOModeStatus");
    EXPECT_EQ(Result(status, 0), Windows8() ? 1 : 2);
    // Result 2 reports the program's presence on both Windows versions, even where the status
    // itself stays 1.
    EXPECT_EQ(Result(status, 2), 1);
    SetPc(Pc::Desktop);
    simnb::SetDword(L"EcoLibrary", L"Status", 1);
    // The library alone would give 1, but on a desktop the program overrides it whatever the
    // Windows version.
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GetECOModeStatus"), 0), 2);
}

// Removes the settings-hub key when nothing but this test's values were in
// it; false when it holds other values and stays.
bool RemoveEmptyHubKey() {
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(kHubKey) + L"\\ECOMode").c_str());
    HKEY key = nullptr;
    // A key that can't be opened is treated as absent, which is the state the caller wants.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHubKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
    DWORD subkeys = 0, values = 0;
    // A failed query counts as not empty, so a key whose contents are unknown is left in place.
    const bool empty = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                          nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                       subkeys == 0 && values == 0;
    ::RegCloseKey(key);
    return empty && ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kHubKey) == ERROR_SUCCESS;
}

TEST_F(EcoModeTest, RestoreWithoutASavedSchemeKeepsTheActiveOneAndLeavesSilentModesScheme) {
    // Only meaningful while the settings-hub key does not exist at all.
    if (!RemoveEmptyHubKey()) GTEST_SKIP() << "the settings-hub key holds other values in this prefix";
    SetActiveScheme(kHighPerformance);
    ovelcmd::EcoModeRestoreWin8(ovelcmd::ThePowerPlanModel());
    EXPECT_EQ(ActiveScheme(), kHighPerformance);
    // The silent mode's key must end up holding the scheme that was active.
    EXPECT_EQ(Lower(testsupport::RegGetString(HKEY_LOCAL_MACHINE, kSpeedUpKey, L"PowerScheme").value_or(L"")),
              kHighPerformance);

    // Checked again because the restore above may have created the key anew, and the second half
    // needs it absent too.
    ASSERT_TRUE(RemoveEmptyHubKey());
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kSpeedUpKey, L"PowerScheme", kBalanced);
    // Must differ from the Balanced just stored, otherwise an overwrite with the active scheme
    // would go unnoticed.
    SetActiveScheme(kPowerSaver);
    ovelcmd::EcoModeRestoreWin8(ovelcmd::ThePowerPlanModel());
    EXPECT_EQ(Lower(testsupport::RegGetString(HKEY_LOCAL_MACHINE, kSpeedUpKey, L"PowerScheme").value_or(L"")),
              kBalanced)
        << "the silent mode's scheme is kept";
}

}  // namespace
}  // namespace ecotest
