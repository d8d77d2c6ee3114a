// The battery manager: installing the maker's schemes, naming them in the
// user's language, removing them, naming them again for a new user, and
// wake from the network for the listed adapters. Built for the Windows 7 and
// the Windows 8 prefix; each test runs where its Windows applies.
#include "battery_manager_fixture.h"

#include <ovelcmd/display/vardex_display.h>
#include <ovelcmd/system/battery_manager.h>
#include <ovelcmd/system/battery_manager_commands.h>

#include <ovelcmd/engine/environment.h>

#include <testsupport/process.h>
#include <testsupport/registry.h>

#include <simnb/state.h>

#include <gmock/gmock.h>

#include <powrprof.h>

#include <string>
#include <vector>

using namespace bmtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Both are false on any other Windows, and the tests that ask for one of them are then skipped.
bool Windows7() { return ovelcmd::OsVersionCode() == 8; }
bool Windows8() { return ovelcmd::OsVersionCode() == 9; }

// Keeps the order of enumeration, so comparisons with ElementsAre check the order of the schemes
// as well.
std::vector<std::wstring> SchemeTexts() {
    std::vector<std::wstring> texts;
    for (const GUID& g : Schemes()) texts.push_back(Text(g));
    return texts;
}

// Ends in a path separator; the tests append "res\..." and file names directly.
std::wstring Host() { return testsupport::SuiteDir(); }

// A fresh machine: the three Windows schemes again, nothing installed.
void ResetMachine() {
    // Also drops the failures and the connected standby switch that a test sets under this
    // component, so they do not reach the next case.
    simnb::Clear(powersim::kComponent);
    simnb::Clear(L"PowerSchemeDefaults");
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey);
    ovelcmd::TheBatteryManagerModel() = {};
    Schemes();
    // Comes last, so the record starts empty for what the test does next.
    ClearPowerCalls();
}

// An all-zero GUID means that the battery manager recorded no such scheme.
struct Installed {
    GUID main{};
    GUID eco{};
};

// Installs through the command and reads the ids back from the registry. A missing value leaves
// its GUID zero, as the eco id on Windows 8, and a failed install is reported without ending the
// test.
Installed Install() {
    Installed ids;
    EXPECT_EQ(BatteryManagerTest::Push(L"CmdBatteryMgr::OnInstall"), 1);
    if (auto v = BatteryValue(L"KorvaneMode")) ids.main = ParseId(*v);
    if (auto v = BatteryValue(L"KorvaneEcoMode")) ids.eco = ParseId(*v);
    return ids;
}

class BatteryManager : public BatteryManagerTest {};

}  // namespace

// ---- Installation ------------------------------------------------------------------

TEST_F(BatteryManager, InstallImportsActivatesTunesAndNamesBothSchemesOnWindows7) {
    if (!Windows7()) GTEST_SKIP() << "Windows 7 installation";
    const Installed ids = Install();
    ASSERT_FALSE(IsEqualGUID(ids.main, GUID{}));
    ASSERT_FALSE(IsEqualGUID(ids.eco, GUID{}));
    // The registry holds the ids without braces.
    EXPECT_EQ(*BatteryValue(L"KorvaneMode"), IdText(ids.main));

    // ElementsAre also fixes the order: the three Windows schemes, then the imported ones in the
    // order of their import.
    EXPECT_THAT(SchemeTexts(), ElementsAre(Text(kBalanced), Text(kHighPerformance), Text(kPowerSaver), Text(ids.main),
                                           Text(ids.eco)));
    EXPECT_EQ(Text(*ActiveScheme()), Text(ids.main));
    EXPECT_EQ(SchemeName(ids.main), L"Korvane Optimized Mode");
    EXPECT_EQ(SchemeDescription(ids.main), L"Balances performance and battery life on this notebook.");
    EXPECT_EQ(SchemeName(ids.eco), L"Korvane Eco Mode");
    EXPECT_EQ(SchemeDescription(ids.eco), L"Saves energy with the notebook's eco functions.");
    // Tuning touches the battery values of Power saver only; the processor limit on mains power
    // stays at 100.
    EXPECT_EQ(ReadValue(kPowerSaver, kMaxProcessorState, false), 50u);
    EXPECT_EQ(ReadValue(kPowerSaver, kDimmedBrightness, false), 0u);
    EXPECT_EQ(ReadValue(kPowerSaver, kMaxProcessorState, true), 100u);

    const std::wstring ps = Text(kPowerSaver);
    // The complete record in order. Replacing the defaults must come last, because it saves the
    // schemes as they are at that moment; done earlier, the default set would lack the names or
    // the tuned values.
    EXPECT_THAT(PowerCalls(),
                ElementsAre(L"PowerImportPowerScheme " + Host() + L"res\\Korvane.pow " + Text(ids.main),
                            L"PowerImportPowerScheme " + Host() + L"res\\KorvaneEco.pow " + Text(ids.eco),
                            L"PowerSetActiveScheme " + Text(ids.main),
                            L"PowerWriteDCValueIndex " + ps + L" " + Text(kMaxProcessorState.subgroup) + L" " +
                                Text(kMaxProcessorState.setting) + L" 50",
                            L"PowerWriteDCValueIndex " + ps + L" " + Text(kDimmedBrightness.subgroup) + L" " +
                                Text(kDimmedBrightness.setting) + L" 0",
                            L"PowerWriteFriendlyName " + Text(ids.main) + L" Korvane Optimized Mode",
                            L"PowerWriteDescription " + Text(ids.main) +
                                L" Balances performance and battery life on this notebook.",
                            L"PowerWriteFriendlyName " + Text(ids.eco) + L" Korvane Eco Mode",
                            L"PowerWriteDescription " + Text(ids.eco) +
                                L" Saves energy with the notebook's eco functions.",
                            L"PowerReplaceDefaultPowerSchemes"));
    // Names go through the power interface: no tool and no command interpreter runs.
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"Calls"), IsEmpty());
    EXPECT_EQ(Push(L"CmdBatteryMgr::CheckOBMInstalled"), 1);

    // The installed set is the Windows default set now.
    ASSERT_EQ(::PowerRestoreDefaultPowerSchemes(), 0u);
    // Three Windows schemes and two imported ones. The active scheme comes back with the set, so
    // the main scheme is active again after the restore.
    EXPECT_EQ(SchemeTexts().size(), 5u);
    EXPECT_EQ(Text(*ActiveScheme()), Text(ids.main));
}

// Windows 8 imports a single scheme, records no eco id and sets wake-up values in the Windows
// schemes instead of tuning Power saver.
TEST_F(BatteryManager, InstallOnWindows8NamesOnlyTheMainSchemeAndSecuresWakeUp) {
    if (!Windows8()) GTEST_SKIP() << "Windows 8 installation";
    // Lid close does something else before, so that the write shows.
    WriteValue(kHighPerformance, kLidClose, true, 0);
    const Installed ids = Install();
    ASSERT_FALSE(IsEqualGUID(ids.main, GUID{}));
    EXPECT_FALSE(BatteryValue(L"KorvaneEcoMode"));
    EXPECT_THAT(SchemeTexts(),
                ElementsAre(Text(kBalanced), Text(kHighPerformance), Text(kPowerSaver), Text(ids.main)));
    EXPECT_EQ(Text(*ActiveScheme()), Text(ids.main));
    EXPECT_EQ(SchemeName(ids.main), L"Korvane Optimized Mode");
    EXPECT_EQ(SchemeDescription(ids.main), L"Balances performance and battery life on this Windows 8 notebook.");
    EXPECT_THAT(PowerCalls(),
                ::testing::Contains(L"PowerImportPowerScheme " + Host() + L"res\\Korvane_NP.pow " + Text(ids.main)));
    // Each Windows scheme must ask for the password on wake and have the lid action 1, on mains
    // power and on battery. High performance was set to 0 for mains above, so its 1 can only come
    // from the install.
    for (const GUID& scheme : {kBalanced, kHighPerformance, kPowerSaver}) {
        SCOPED_TRACE(Text(scheme));
        for (bool ac : {true, false}) {
            EXPECT_EQ(ReadValue(scheme, kPasswordOnWake, ac), 1u);
            EXPECT_EQ(ReadValue(scheme, kLidClose, ac), 1u);
        }
    }
    // Windows 8 leaves the Power saver values alone.
    EXPECT_EQ(ReadValue(kPowerSaver, kMaxProcessorState, false), 100u);
    EXPECT_EQ(Push(L"CmdBatteryMgr::CheckOBMInstalled"), 1);
}

TEST_F(BatteryManager, Windows8SchemeFileFollowsTheChassis) {
    if (!Windows8()) GTEST_SKIP() << "Windows 8 scheme files";
    struct Case {
        int wmiChassis;
        int vardex;
        const wchar_t* file;
    };
    // Chassis 10, 3, 13 and 8 each lead to a file of their own while the display value stays at 2,
    // as in SetUp. The row with display value 1 expects the Vardex file.
    for (const Case& c : {Case{10, 2, L"Korvane_NP.pow"}, Case{9, 1, L"Korvane_Vardex.pow"}, Case{3, 2, L"Korvane_DT.pow"},
                          Case{13, 2, L"Korvane_AIO.pow"}, Case{8, 2, L"Korvane_SL.pow"}}) {
        SCOPED_TRACE(c.file);
        // Needed for each row: an install on a machine that is already installed is refused, and
        // no import would be recorded.
        ResetMachine();
        SetChassisType(c.wmiChassis);
        ovelcmd::VardexDisplayPresent() = c.vardex;
        const Installed ids = Install();
        const std::wstring expected = L"PowerImportPowerScheme " + Host() + L"res\\" + c.file + L" " + Text(ids.main);
        EXPECT_THAT(PowerCalls(), ::testing::Contains(expected));
    }
}

// The refusal shows as result 0 and an unchanged scheme list. On Windows 7 no changing power call
// is made at all; on Windows 8 some are, but no import among them.
TEST_F(BatteryManager, SecondInstallIsRefusedAndChangesNothing) {
    Install();
    const auto before = SchemeTexts();
    ClearPowerCalls();
    EXPECT_EQ(Push(L"CmdBatteryMgr::OnInstall"), 0);
    EXPECT_EQ(SchemeTexts(), before);
    if (Windows7()) {
        EXPECT_THAT(PowerCalls(), IsEmpty());
    } else {
        // Windows 8 secures wake-up in every scheme before the installed test.
        for (const std::wstring& call : PowerCalls()) EXPECT_EQ(call.find(L"PowerImportPowerScheme"), std::wstring::npos);
    }
}

// With connected standby the install succeeds without importing anything: no id is recorded, the
// three Windows schemes remain, and the current set is still saved as the default.
TEST_F(BatteryManager, ConnectedStandbyKeepsTheWindowsSchemes) {
    simnb::SetDword(powersim::kComponent, L"AoAc", 1);
    EXPECT_EQ(Push(L"CmdBatteryMgr::OnInstall"), 1);
    EXPECT_FALSE(BatteryValue(L"KorvaneMode"));
    EXPECT_EQ(SchemeTexts().size(), 3u);
    // Ends the test on an empty record, since back() on an empty vector is undefined.
    ASSERT_FALSE(PowerCalls().empty());
    EXPECT_EQ(PowerCalls().back(), L"PowerReplaceDefaultPowerSchemes");
    for (const std::wstring& call : PowerCalls()) {
        EXPECT_EQ(call.find(L"Import"), std::wstring::npos) << testing::PrintToString(call);
        // Windows 8 secures wake-up; lid close stays as it is with connected standby.
        EXPECT_EQ(call.find(Text(kLidClose.setting)), std::wstring::npos) << testing::PrintToString(call);
    }
    if (Windows8()) {
        EXPECT_EQ(ReadValue(kBalanced, kPasswordOnWake, false), 1u);
        EXPECT_THAT(PowerCalls(), ::testing::Contains(L"PowerWriteDCValueIndex " + Text(kPowerSaver) + L" " +
                                                      Text(kPasswordOnWake.subgroup) + L" " +
                                                      Text(kPasswordOnWake.setting) + L" 1"));
    }

    ClearPowerCalls();
    // Uninstalling succeeds here without a single power call, whereas without connected standby
    // the same command returns 0 when nothing is installed.
    EXPECT_EQ(Push(L"CmdBatteryMgr::OnUnInstall"), 1);
    EXPECT_THAT(PowerCalls(), IsEmpty());
}

// The import comes before the recorded id and the activation, so when it fails there is no
// registry value, Balanced stays active and the installed check says 0.
TEST_F(BatteryManager, FailedImportEndsTheInstallWithoutMarkingItInstalled) {
    // A value named "Fail." plus the function makes the simulated call return this error until the
    // value is deleted.
    simnb::SetDword(powersim::kComponent, L"Fail.PowerImportPowerScheme", ERROR_ACCESS_DENIED);
    EXPECT_EQ(Push(L"CmdBatteryMgr::OnInstall"), 0);
    EXPECT_FALSE(BatteryValue(L"KorvaneMode"));
    EXPECT_EQ(Text(*ActiveScheme()), Text(kBalanced));
    EXPECT_EQ(Push(L"CmdBatteryMgr::CheckOBMInstalled"), 0);
}

// The check goes by the registry values alone: no scheme with these ids exists here, yet they
// count as installed. Before Windows 8 the main id by itself is not enough.
TEST_F(BatteryManager, InstalledStateNeedsBothValuesOnlyBeforeWindows8) {
    SetBatteryValue(L"KorvaneMode", L"11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(Push(L"CmdBatteryMgr::CheckOBMInstalled"), Windows8() ? 1 : 0);
    SetBatteryValue(L"KorvaneEcoMode", L"66666666-2222-3333-4444-555555555555");
    EXPECT_EQ(Push(L"CmdBatteryMgr::CheckOBMInstalled"), 1);
    // The check also loads the id into the model, without an install in this process.
    EXPECT_EQ(ovelcmd::TheBatteryManagerModel().mainSchemeId, L"11111111-2222-3333-4444-555555555555");
}

// ---- Names in the user's language ------------------------------------------------------

TEST_F(BatteryManager, SchemesAreNamedInTheUsersLanguage) {
    struct Case {
        const wchar_t* language;
        const wchar_t* mainName;  // null: the imported name stays
        const wchar_t* ecoName;
    };
    // 0407 has no "Name": nothing is renamed. 040C holds quotes and shell
    // characters, which are the scheme's name and nothing else.
    for (const Case& c : {Case{L"0412", L"\ucf54\ub974\ubc14\ub124 \ucd5c\uc801\ud654 \ubaa8\ub4dc",
                               L"\ucf54\ub974\ubc14\ub124 \uc5d0\ucf54 \ubaa8\ub4dc"},
                          Case{L"0407", nullptr, nullptr},
                          Case{L"040C", L"Mode \"Rapide\" & del /q *.* | calc", nullptr}}) {
        SCOPED_TRACE(c.language);
        ResetMachine();
        ovelcmd::SetUiLanguageId(c.language);
        const Installed ids = Install();
        // An imported scheme is named after its file without the extension, so the fallback
        // differs with the file that each Windows uses.
        const std::wstring importedMain = Windows8() ? L"Korvane_NP" : L"Korvane";
        EXPECT_EQ(SchemeName(ids.main), c.mainName ? c.mainName : importedMain);
        if (!c.mainName) {
            EXPECT_EQ(SchemeDescription(ids.main), L"");
        }
        if (Windows7()) {
            EXPECT_EQ(SchemeName(ids.eco), c.ecoName ? c.ecoName : L"KorvaneEco");
        }
    }
    // Windows 8 describes the main scheme with "Description2", which 040C lacks.
    EXPECT_EQ(SchemeDescription(ParseId(*BatteryValue(L"KorvaneMode"))),
              Windows8() ? L"" : L"Texte avec \"guillemets\" & %windir%");
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"Calls"), IsEmpty());
}

// Needs an installed machine. The language is changed only after the install, so the default set
// holds the English names and the renaming has something to change.
TEST_F(BatteryManager, NewUserGetsTheSchemeNamesInTheirLanguage) {
    const Installed ids = Install();
    // The first start of a new user: Windows' defaults (the installed set,
    // named at installation) come back, then the names of that user's language.
    ovelcmd::SetUiLanguageId(L"0412");
    ASSERT_EQ(::PowerRestoreDefaultPowerSchemes(), 0u);
    // Proves that the restore brought the English name back. Without this check the Korean name
    // below could stem from somewhere other than the renaming.
    ASSERT_EQ(SchemeName(ids.main), L"Korvane Optimized Mode");
    // Empties the record of the install and the restore, so the last call checked below belongs to
    // the renaming.
    ClearPowerCalls();
    ovelcmd::RelocalizeBatteryManagerSchemeNames(ovelcmd::TheBatteryManagerModel());
    EXPECT_EQ(SchemeName(ids.main), L"\ucf54\ub974\ubc14\ub124 \ucd5c\uc801\ud654 \ubaa8\ub4dc");
    if (Windows7()) {
        EXPECT_EQ(SchemeName(ids.eco), L"\ucf54\ub974\ubc14\ub124 \uc5d0\ucf54 \ubaa8\ub4dc");
    }
    ASSERT_FALSE(PowerCalls().empty());
    EXPECT_EQ(PowerCalls().back(), L"PowerReplaceDefaultPowerSchemes");
    // The renamed set is the default set from now on.
    ASSERT_EQ(::PowerRestoreDefaultPowerSchemes(), 0u);
    EXPECT_EQ(SchemeName(ids.main), L"\ucf54\ub974\ubc14\ub124 \ucd5c\uc801\ud654 \ubaa8\ub4dc");
}

// The three Windows schemes take indexes 0 to 2. With 11 fillers at 3 to 13 the maker's scheme is
// at 14, inside the limit; with 12 it moves to 15 and is passed over.
TEST_F(BatteryManager, NewUserNamingLooksAtTheFirstFifteenSchemesOnly) {
    // The maker's scheme at enumeration index 14 is found, at 15 it is not.
    for (int fillers : {11, 12}) {
        SCOPED_TRACE(fillers);
        ResetMachine();
        for (int i = 0; i < fillers; ++i) {
            // The last byte counts up to keep the ids distinct.
            GUID filler = {0x0f111111, 0x1111, 0x1111, {0x11, 0x11, 0, 0, 0, 0, 0, static_cast<BYTE>(i)}};
            AddScheme(filler, L"Filler");
        }
        const GUID maker = {0x5ca1ab1e, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
        AddScheme(maker, L"Korvane");
        SetBatteryValue(L"KorvaneMode", IdText(maker));
        ClearPowerCalls();
        const bool found = fillers == 11;
        // A match comes back in braces, although the registry value has none. No match gives empty
        // text.
        EXPECT_EQ(ovelcmd::LookUpKorvaneModeScheme(), found ? L"{" + IdText(maker) + L"}" : L"");
        ovelcmd::RelocalizeBatteryManagerSchemeNames(ovelcmd::TheBatteryManagerModel());
        EXPECT_EQ(SchemeName(maker), found ? L"Korvane Optimized Mode" : L"Korvane");
        if (found) {
            EXPECT_EQ(PowerCalls().back(), L"PowerReplaceDefaultPowerSchemes");
        } else {
            // A scheme that is not found means no call at all, so the default set is not replaced
            // either.
            EXPECT_THAT(PowerCalls(), IsEmpty());
        }
    }
}

// Covers the text helpers around scheme ids: cutting the braces, reading the recorded eco id, and
// what the main lookup returns when nothing matches or enumeration fails.
TEST_F(BatteryManager, SchemeIdTexts) {
    // Text outside the outer braces is dropped and braces inside are removed: "x{ABC}y" and
    // "{A{B}C}" both end as "ABC".
    EXPECT_EQ(ovelcmd::FormatGuidText(L"{ABC}", 1), L"ABC");
    EXPECT_EQ(ovelcmd::FormatGuidText(L"x{ABC}y", 1), L"ABC");
    EXPECT_EQ(ovelcmd::FormatGuidText(L"{A{B}C}", 0), L"ABC");
    EXPECT_EQ(ovelcmd::LookUpKorvaneEcoModeScheme(), L"");
    // A recorded text too short to be an id is treated like a missing one.
    SetBatteryValue(L"KorvaneEcoMode", L"ab");
    EXPECT_EQ(ovelcmd::LookUpKorvaneEcoModeScheme(), L"");
    // The id is accepted with braces too and returned without them.
    SetBatteryValue(L"KorvaneEcoMode", L"{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(ovelcmd::LookUpKorvaneEcoModeScheme(), L"11111111-2222-3333-4444-555555555555");
    // Not installed: schemes enumerate but none matches.
    EXPECT_EQ(ovelcmd::LookUpKorvaneModeScheme(), L"");
    simnb::SetDword(powersim::kComponent, L"Fail.PowerEnumerate", ERROR_ACCESS_DENIED);
    // A failed enumeration gives the text of the zero GUID, not the empty text of "no match", so a
    // caller that tests for empty alone would take it for a scheme.
    EXPECT_EQ(ovelcmd::LookUpKorvaneModeScheme(), L"{00000000-0000-0000-0000-000000000000}");
}

// ---- Removal -------------------------------------------------------------------------

TEST_F(BatteryManager, UninstallLeavesTheWindowsSchemesAsDefaults) {
    const Installed ids = Install();
    ClearPowerCalls();
    EXPECT_EQ(Push(L"CmdBatteryMgr::OnUnInstall"), 1);
    EXPECT_THAT(SchemeTexts(), ElementsAre(Text(kBalanced), Text(kHighPerformance), Text(kPowerSaver)));
    EXPECT_EQ(Text(*ActiveScheme()), Text(kBalanced));
    EXPECT_FALSE(BatteryValue(L"KorvaneMode"));
    EXPECT_EQ(Push(L"CmdBatteryMgr::CheckOBMInstalled"), 0);

    // Balanced is activated before the deletion because the restore makes the main scheme active
    // again, and Windows does not delete the active scheme.
    std::vector<std::wstring> expected = {L"PowerRestoreDefaultPowerSchemes", L"PowerSetActiveScheme " + Text(kBalanced),
                                          L"PowerDeleteScheme " + Text(ids.main)};
    if (Windows7()) {
        expected.push_back(L"PowerDeleteScheme " + Text(ids.eco));
        const std::wstring ps = Text(kPowerSaver);
        // Undoes the tuning of the install: the processor limit goes from 50 back to 100, the
        // dimmed brightness from 0 to 50.
        expected.push_back(L"PowerWriteDCValueIndex " + ps + L" " + Text(kMaxProcessorState.subgroup) + L" " +
                           Text(kMaxProcessorState.setting) + L" 100");
        expected.push_back(L"PowerWriteDCValueIndex " + ps + L" " + Text(kDimmedBrightness.subgroup) + L" " +
                           Text(kDimmedBrightness.setting) + L" 50");
        EXPECT_EQ(ReadValue(kPowerSaver, kMaxProcessorState, false), 100u);
        EXPECT_EQ(ReadValue(kPowerSaver, kDimmedBrightness, false), 50u);
    }
    // Last again, so that the saved set no longer contains the deleted schemes. The restore below
    // then finds three.
    expected.push_back(L"PowerReplaceDefaultPowerSchemes");
    EXPECT_EQ(PowerCalls(), expected);

    ASSERT_EQ(::PowerRestoreDefaultPowerSchemes(), 0u);
    EXPECT_EQ(SchemeTexts().size(), 3u);
    // Installable again.
    ResetMachine();
    EXPECT_EQ(Push(L"CmdBatteryMgr::OnInstall"), 1);
}

// Three failures in turn: nothing to delete, a refused deletion and a refused activation. Each
// returns 0, and what follows the failing step is not done.
TEST_F(BatteryManager, UninstallStopsAtTheFirstFailingStep) {
    // Nothing installed: the delete step fails and the key is kept.
    EXPECT_EQ(Push(L"CmdBatteryMgr::OnUnInstall"), 0);

    const Installed ids = Install();
    simnb::SetDword(powersim::kComponent, L"Fail.PowerDeleteScheme", ERROR_ACCESS_DENIED);
    EXPECT_EQ(Push(L"CmdBatteryMgr::OnUnInstall"), 0);
    // The recorded id survives the failed deletion, so the machine still counts as installed and
    // the removal can be tried again.
    EXPECT_TRUE(BatteryValue(L"KorvaneMode"));
    // On Windows 7 the last call is the deletion of the eco scheme: both deletions are tried
    // before the step counts as failed, and the defaults are not replaced after it.
    EXPECT_EQ(PowerCalls().back(), L"PowerDeleteScheme " + Text(Windows7() ? ids.eco : ids.main));

    // The first failure is taken away so that the second one is tested alone.
    simnb::DeleteValue(powersim::kComponent, L"Fail.PowerDeleteScheme");
    simnb::SetDword(powersim::kComponent, L"Fail.PowerSetActiveScheme", ERROR_ACCESS_DENIED);
    ClearPowerCalls();
    EXPECT_EQ(Push(L"CmdBatteryMgr::OnUnInstall"), 0);
    EXPECT_THAT(PowerCalls(), ElementsAre(L"PowerRestoreDefaultPowerSchemes", L"PowerSetActiveScheme " + Text(kBalanced)));
    // The earlier attempt had left Balanced active. The restore brings back the installed default
    // set with the main scheme active, and the refused activation leaves it so.
    EXPECT_EQ(Text(*ActiveScheme()), Text(ids.main));
}

// ---- Windows 8 hibernation after the disk check ------------------------------------------

TEST_F(BatteryManager, DiskCheckDecidesHibernationOnWindows8Notebooks) {
    if (!Windows8()) GTEST_SKIP() << "Windows 8 notebook values";
    struct Case {
        DWORD ffsr;
        DWORD probeExit;
        bool probeRuns;
        DWORD hibernate;
    };
    // Hibernate after (AC) is 64800 s in the Windows schemes.
    for (const Case& c : {Case{1, 1, true, 0}, Case{1, 0, true, 64800}, Case{0, 1, false, 64800}}) {
        SCOPED_TRACE(testing::Message() << "ffsr " << c.ffsr << " exit " << c.probeExit);
        ResetMachine();
        simnb::SetDword(L"Bios", L"FfsrAvailable", c.ffsr);
        simnb::SetDword(L"SetupProbe", L"ExitCode", c.probeExit);
        // Runs add up across the cases and ResetMachine does not clear this component. Without
        // this line the second case would see two runs.
        simnb::DeleteValue(L"SetupProbe", L"Runs");
        const Installed ids = Install();
        // The probe beside the host program, run once.
        EXPECT_EQ(simnb::GetLines(L"SetupProbe", L"Runs"),
                  c.probeRuns ? std::vector<std::wstring>{Host() + L"SetupProbe.exe"} : std::vector<std::wstring>{});
        for (const GUID& scheme : {kBalanced, kPowerSaver, ids.main}) {
            SCOPED_TRACE(Text(scheme));
            EXPECT_EQ(ReadValue(scheme, kHibernateAfter, true), c.hibernate);
        }
        // Writing values into the other schemes must not change which scheme is active.
        EXPECT_EQ(Text(*ActiveScheme()), Text(ids.main));
    }
}

// ---- Battery life extender --------------------------------------------------------------

TEST_F(BatteryManager, BatteryLifeExtenderStatusComesFromTheHardwareLibrary) {
    struct Case {
        DWORD featureFlags;
        DWORD state;
        int status;
    };
    // Feature flag 0x08: not supported.
    for (const Case& c : {Case{0, 1, 1}, Case{0, 0, 0}, Case{0x08, 1, 2}}) {
        simnb::SetDword(L"Bios", L"FeatureFlags", c.featureFlags);
        simnb::SetDword(L"Bios", L"BatteryLifeExtender", c.state);
        // The status is a stored value that this call refreshes, so it has to run after the BIOS
        // values are set.
        ovelcmd::InitBatteryLifeExtend();
        EXPECT_EQ(ovelcmd::BatteryLifeExtenderStatus().load(), c.status);
    }
}

// Works on the configuration file beside the test program, which may be a real one. Its value is
// saved first and put back at the end; a file that the test itself created is deleted.
TEST_F(BatteryManager, PromptCounterIsReadFromTheConfigurationBesideTheHost) {
    const std::wstring conf = Host() + L"conf.ini";
    const bool existed = ::GetFileAttributesW(conf.c_str()) != INVALID_FILE_ATTRIBUTES;
    std::wstring saved;
    if (existed) {
        wchar_t text[64] = {};
        ::GetPrivateProfileStringW(L"BatteryLifeExtender", L"nValue", L"", text, 64, conf.c_str());
        saved = text;
    }
    struct Case {
        const wchar_t* text;  // null: no value
        int counter;
    };
    // A null text removes the entry, and a missing entry reads as 0. The -2 shows that the sign is
    // kept.
    for (const Case& c : {Case{L"3240", 3240}, Case{L"-2", -2}, Case{nullptr, 0}}) {
        ::WritePrivateProfileStringW(L"BatteryLifeExtender", L"nValue", c.text, conf.c_str());
        // EXPECT rather than ASSERT, so that the restoring code below also runs after a mismatch.
        EXPECT_EQ(ovelcmd::ReadBatteryLifeExtenderCounter(), c.counter);
    }
    if (existed) {
        ::WritePrivateProfileStringW(L"BatteryLifeExtender", L"nValue", saved.empty() ? nullptr : saved.c_str(),
                                     conf.c_str());
    } else {
        ::DeleteFileW(conf.c_str());
    }
}

// ---- Wake from the network --------------------------------------------------------------

namespace {

bool EnglishUsLocale() {
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    ::GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    // Compares without regard to case, as Windows spells the name "en-US".
    return ::lstrcmpiW(locale, L"en-us") == 0;
}

void AddListedAdapters() {
    // ID0: the Realtek instance is absent, the Intel one present (named by its
    // description); ID1: one pattern after a leading ";", a name with quotes;
    // ID2: eleven devices, only the eleventh present; ID4 comes after the gap.
    AddDevice({L"PCI\\VEN_10EC&DEV_8168&SUBSYS_00011179\\4&1a2b&0&00E0", false, L"Realtek PCIe GBE Family Controller", L""});
    AddDevice({L"PCI\\VEN_8086&DEV_10D3&SUBSYS_00011179\\3&2c3d&0&C8", true, L"",
               L"@net1ic64.inf,%e1000e.devicedesc%;Intel(R) 82574L Gigabit Network Connection"});
    AddDevice({L"USB\\VID_0B95&PID_1790\\000001", true, L"ASIX AX88179 \"USB 3.0\" Gigabit Ethernet", L""});
    // Numbers 00 to 10 make eleven devices, and the last alone gets a "Control" key, which marks
    // it as present.
    for (int i = 0; i <= 10; ++i) {
        wchar_t name[16];
        swprintf(name, 16, L"NIC%02d", i);
        AddDevice({std::wstring(L"OVELTEST\\") + name + L"\\0", i == 10, L"Test NIC " + std::wstring(name), L""});
    }
    AddDevice({L"PCI\\VEN_14E4&DEV_1692&SUBSYS_00011179\\5&3e4f&0&E0", true, L"Broadcom NetLink Gigabit Ethernet", L""});
}

}  // namespace

// Runs both commands over the same adapters. Success is result 1, and the recorded command lines
// show which adapters were touched.
TEST_F(BatteryManager, WakeOnLanIsSwitchedForTheListedAdaptersFound) {
    if (!EnglishUsLocale()) GTEST_SKIP() << "the prefix's user locale is not en-US";
    AddListedAdapters();
    EXPECT_EQ(Push(L"CmdBatteryMgr::OnEnableWOL"), 1);
    EXPECT_EQ(Push(L"CmdBatteryMgr::OnDisableWOL"), 1);
    // Two of the listed adapters remain. The first is absent, NIC10 is the eleventh match of its
    // pattern, and the last one stands behind the gap in the numbering. Quotes inside a name are
    // escaped so that powercfg gets the name as one argument.
    EXPECT_THAT(ToolRuns(L"powercfg.exe"),
                ElementsAre(L"-deviceenablewake \"Intel(R) 82574L Gigabit Network Connection\"",
                            L"-deviceenablewake \"ASIX AX88179 \\\"USB 3.0\\\" Gigabit Ethernet\"",
                            L"-DEVICEDISABLEWAKE \"Intel(R) 82574L Gigabit Network Connection\"",
                            L"-DEVICEDISABLEWAKE \"ASIX AX88179 \\\"USB 3.0\\\" Gigabit Ethernet\""));
    // powercfg itself, not a command interpreter.
    for (const std::wstring& call : simnb::GetLines(L"Recorder", L"Calls"))
        EXPECT_EQ(call.rfind(L"powercfg.exe ", 0), 0u) << testing::PrintToString(call);
    EXPECT_THAT(PowerCalls(), IsEmpty());
}

namespace {

// Switches this process's user locale (Windows keeps it per logon; the
// prefix's one comes from the host, which has only en-US).
using SetDefaultLocaleFn = LONG(WINAPI*)(BOOLEAN user, LCID lcid);
// The function is looked up at run time, and a missing export counts as a failure. TRUE selects
// the user's locale rather than the system's, and status 0 is success.
bool SetUserLocale(LCID lcid) {
    auto set = reinterpret_cast<SetDefaultLocaleFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtSetDefaultLocale")));
    return set && set(TRUE, lcid) == 0;
}

}  // namespace

// Adapters are present here, so the missing tool runs can only come from the locale test. Both
// commands return 0 for a locale other than en-US.
TEST_F(BatteryManager, WakeOnLanNeedsTheEnglishUsLocale) {
    if (!EnglishUsLocale()) GTEST_SKIP() << "the prefix's user locale is not en-US";
    AddListedAdapters();
    // Kept for putting the locale back. The change can outlast the test, so it is undone before
    // the skip as well as at the end.
    const LCID original = ::GetUserDefaultLCID();
    struct Case {
        LCID lcid;
        int result;
    };
    // British English is another locale.
    for (const Case& c : {Case{0x0407, 0}, Case{0x0809, 0}}) {
        // A successful return is not enough: the locale is read again, and if it still says en-US
        // the test is skipped, as its result would mean nothing.
        if (!SetUserLocale(c.lcid) || EnglishUsLocale()) {
            SetUserLocale(original);
            GTEST_SKIP() << "this Windows does not switch the user locale of a process";
        }
        EXPECT_EQ(Push(L"CmdBatteryMgr::OnEnableWOL"), c.result);
        EXPECT_EQ(Push(L"CmdBatteryMgr::OnDisableWOL"), c.result);
    }
    SetUserLocale(original);
    EXPECT_THAT(ToolRuns(L"powercfg.exe"), IsEmpty());
    // Confirms that the locale was put back, because the other network tests skip themselves
    // without it.
    EXPECT_TRUE(EnglishUsLocale());
}

// Finding no adapter is still success: the result is 1 and no tool is started.
TEST_F(BatteryManager, WakeOnLanWithoutListedDevicesRunsNothing) {
    if (!EnglishUsLocale()) GTEST_SKIP() << "the prefix's user locale is not en-US";
    EXPECT_EQ(Push(L"CmdBatteryMgr::OnEnableWOL"), 1);
    EXPECT_THAT(ToolRuns(L"powercfg.exe"), IsEmpty());
}

// Order of choice for the name: the friendly name, then the device description, then empty text.
// From a description of the form "@file,%key%;Text" the part behind the semicolon is used; a plain
// one is taken whole.
TEST_F(BatteryManager, DeviceDisplayNames) {
    AddDevice({L"OVELTEST\\NAMES\\friendly", true, L"Friendly \"Name\"", L"@x.inf,%a.devicedesc%;Described"});
    AddDevice({L"OVELTEST\\NAMES\\described", true, L"", L"@x.inf,%a.devicedesc%;Described"});
    AddDevice({L"OVELTEST\\NAMES\\plain", true, L"", L"Plain description"});
    AddDevice({L"OVELTEST\\NAMES\\nameless", true, L"", L""});
    // The function expects the full key path below HKEY_LOCAL_MACHINE, whereas AddDevice takes the
    // part below Enum.
    const std::wstring base = L"SYSTEM\\CurrentControlSet\\Enum\\OVELTEST\\NAMES\\";
    EXPECT_EQ(ovelcmd::GetDeviceDisplayName(base + L"friendly"), L"Friendly \"Name\"");
    EXPECT_EQ(ovelcmd::GetDeviceDisplayName(base + L"described"), L"Described");
    EXPECT_EQ(ovelcmd::GetDeviceDisplayName(base + L"plain"), L"Plain description");
    EXPECT_EQ(ovelcmd::GetDeviceDisplayName(base + L"nameless"), L"");
}
