// The environment probes under the Windows 7 and Windows 8 prefixes, with
// the simulated BIOS, power-scheme store and WMI answers (sim_wmi.cpp).
#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/engine/environment.h>

#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include "context_test_util.h"
#include <ovelcmd/engine/model_table.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>

using namespace ovelcmd;
using testsupport::RegDeleteTree;
using testsupport::RegDeleteValue;
using testsupport::RegGetDword;
using testsupport::RegGetString;
using testsupport::RegSetString;
using testsupport::ScopedSimInstance;

namespace {

// Sections of the simulated machine's store. The tests write BIOS and WMI answers here before
// calling the probe that reads them.
constexpr wchar_t kBios[] = L"Bios";
constexpr wchar_t kWmi[] = L"Wmi";

void SetWmiLines(const std::wstring& name, std::initializer_list<const wchar_t*> lines) {
    // AppendLine adds to what is stored, so the old lines have to go first. An empty list
    // therefore leaves the value missing.
    simnb::DeleteValue(kWmi, name);
    for (const wchar_t* line : lines) simnb::AppendLine(kWmi, name, line);
}

TEST(OsVersion, CodeOfEachWindowsVersion) {
    struct Case {
        DWORD platform, major, minor;
        bool media_center;
        // Here -1 stands for a version outside the table, for which the function must not touch
        // the caller's variable.
        int code;
    };
    // The codes do not simply rise with the version: 6.2 gives 9, but 6.3 gives 8, the same as
    // 6.1. Version 10.0 and the unlisted 5.3 fall outside the table.
    const Case cases[] = {
        {VER_PLATFORM_WIN32_NT, 4, 0, false, 3},  {VER_PLATFORM_WIN32_NT, 5, 0, false, 4},
        {VER_PLATFORM_WIN32_NT, 5, 1, false, 5},  {VER_PLATFORM_WIN32_NT, 5, 2, true, 6},
        {VER_PLATFORM_WIN32_NT, 6, 0, false, 7},  {VER_PLATFORM_WIN32_NT, 6, 1, false, 8},
        {VER_PLATFORM_WIN32_NT, 6, 2, false, 9},  {VER_PLATFORM_WIN32_NT, 6, 3, false, 8},
        {VER_PLATFORM_WIN32_NT, 10, 0, false, -1}, {VER_PLATFORM_WIN32_NT, 5, 3, false, -1},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, false, 1}, {VER_PLATFORM_WIN32_WINDOWS, 4, 90, false, 2},
        {VER_PLATFORM_WIN32s, 3, 1, false, -1},
    };
    for (const Case& c : cases) {
        // Set anew for each row; otherwise the code of an earlier row could pass for an answer to
        // this one.
        int code = -1;  // left alone outside the table
        OsVersionCodeFor(c.platform, c.major, c.minor, c.media_center, code);
        EXPECT_EQ(code, c.code) << c.platform << " " << c.major << "." << c.minor;
    }
}

TEST(OsVersion, ComputedAtLoadForThisPrefix) {
    EXPECT_EQ(OsVersionCode(), ExpectedOsVersionCode()) << "prefix " << testing::PrintToString(PrefixVersion());
    int code = 0;
    // The return value reports success, and the code itself comes back through the argument.
    EXPECT_EQ(GetOsVersionCode(code), 1);
    EXPECT_EQ(code, OsVersionCode());
    wchar_t language[8];
    // Four hexadecimal digits, padded with zeros: language 0x409 becomes "0409". The IME test
    // below uses ids of the same form.
    std::swprintf(language, 8, L"%04X", static_cast<unsigned>(::GetUserDefaultUILanguage()));
    EXPECT_EQ(UiLanguageId(), language);
}

TEST(Chassis, KindOfTheEnclosuresThatWmiReports) {
    ScopedSimInstance sim(L"env-chassis");
    struct Step {
        std::initializer_list<const wchar_t*> types;
        // 0 lets the simulated WMI answer; the steps with 1 and 2 make the query fail.
        DWORD status;
        int kind;  // -1: unchanged
    };
    // The steps build on each other, so their order matters. Type 10 sets the notebook kind and
    // the following 31 leaves it standing. In {13, 2} the 2 has no known kind, so 13 still
    // decides. The empty answer at the end keeps the desktop kind from the step before it.
    const Step steps[] = {
        {{L"31"}, 0, -1},         // a later convertible type is none of the kinds
        {{L"10"}, 0, kChassisNotebook},
        {{L"31"}, 0, kChassisNotebook},
        {{L"3", L"13"}, 0, kChassisAllInOne},  // the last enclosure of a known kind decides
        {{L"13", L"2"}, 0, kChassisAllInOne},
        {{L"9"}, 1, kChassisAllInOne},         // no locator: nothing changes
        {{L"9"}, 2, kChassisAllInOne},
        {{L"8"}, 0, kChassisSlate},
        {{L"3"}, 0, kChassisDesktop},
        {{}, 0, kChassisDesktop},
    };
    for (const Step& step : steps) {
        // Read before InitPcModelInfo, because a step marked -1 is compared with the kind that was
        // in force until then.
        const int before = ChassisKind();
        SetWmiLines(L"Win32_SystemEnclosure.ChassisTypes", step.types);
        simnb::SetDword(kWmi, L"Status", step.status);
        InitPcModelInfo();
        EXPECT_EQ(ChassisKind(), step.kind < 0 ? before : step.kind)
            << (step.types.size() ? *step.types.begin() : L"none");
    }
    // Follows from the last step, which left the desktop kind in place.
    EXPECT_FALSE(IsAllInOneChassis());
    // ChassisKindOf maps a single type without the carried state. The types 3, 8, 9, 10 and 13
    // used in the steps above are left out of this list.
    for (int type : {1, 2, 4, 5, 6, 7, 11, 12, 14, 30, 31})
        EXPECT_EQ(ChassisKindOf(type), kChassisUnknown) << type;
}

TEST(PcModelTable, HoldsTheMakersModelsInOneTable) {
    const PcModelTable table = ModelTable();
    ASSERT_EQ(table.count, 48u);
    std::size_t bios_rows = 0;
    std::set<std::string> patterns;
    for (std::size_t i = 0; i < table.count; ++i) {
        const PcModelEntry& e = table.entries[i];
        EXPECT_GE(e.number, 1);
        // Rows that also belong to the BIOS table use numbers up to 26; the others may go up to
        // 30.
        EXPECT_LE(e.number, e.inBiosTable ? 26 : 30) << e.pattern;
        if (e.inBiosTable) ++bios_rows;
        // A pattern tested twice has the same number both times.
        for (std::size_t j = 0; j < i; ++j) {
            // Compares the text through std::string, since comparing the two pointers would miss
            // equal patterns stored at different places.
            if (std::string(table.entries[j].pattern) == e.pattern) {
                EXPECT_EQ(table.entries[j].number, e.number);
            }
        }
        patterns.insert(e.pattern);
    }
    // With 48 rows, 37 in the BIOS table leave 11 that count only for the engine's own lookup.
    EXPECT_EQ(bios_rows, 37u);
    // One less than the row count, so exactly one pattern stands in the table twice.
    EXPECT_EQ(patterns.size(), 47u);
    int hook_numbers = 0;
    // Covers the whole number range of the table. The model test below shows 12 inside the group
    // and 1 outside it.
    for (int n = 1; n <= 30; ++n) hook_numbers += IsHookGroupNumber(n) ? 1 : 0;
    EXPECT_EQ(hook_numbers, 4);
}

TEST(PcModelTable, FirstContainedPatternGivesTheNumber) {
    struct Case {
        const char* text;
        int engine;
        int bios;
    };
    // Upper and lower case match alike, and the pattern may be just a part of the text. NT900X3C
    // gives 17 in the full lookup but 0 in the BIOS one, and a text without a known pattern gives
    // 0 in both.
    for (const Case& c : {Case{"KN900X3C", 17, 17}, Case{"kn900x3c", 17, 17}, Case{"NT900X3C", 17, 0},
                          Case{"KX-700T SERIES", 25, 0}, Case{"KA310", 29, 0}, Case{"SIMNB 900X", 0, 0},
                          Case{"", 0, 0}}) {
        // The second argument chooses the table: false searches every row, true only those marked
        // inBiosTable.
        EXPECT_EQ(LookUpModelNumber(c.text, false), c.engine) << c.text;
        EXPECT_EQ(LookUpModelNumber(c.text, true), c.bios) << c.text;
    }
}

TEST(PcModel, TextFromTheBiosOrElseFromWmi) {
    ScopedSimInstance sim(L"env-model");
    simnb::SetString(kBios, L"ModelName", L"kn700z5c");
    EXPECT_EQ(GetPcModelNumber(), 12);
    // The lookup ignores case, but the name is not converted: it keeps the lower-case letters of
    // the BIOS.
    EXPECT_EQ(GetPcModelName(), L"kn700z5c") << "kept as read";
    EXPECT_TRUE(IsModelInHookGroup());
    std::string text;
    EXPECT_TRUE(QueryBiosModelName(text));
    EXPECT_EQ(text, "kn700z5c");

    // The number is not cached. The next call reads the BIOS again and goes from 12 to 1, and the
    // hook group answer changes with it.
    simnb::SetString(kBios, L"ModelName", L"KN200A");
    EXPECT_EQ(GetPcModelNumber(), 1) << "looked up again";
    EXPECT_FALSE(IsModelInHookGroup());

    // BIOS not usable, no WMI model either.
    simnb::SetDword(kBios, L"InitResult", 1);
    // Both sources have to fail to get number 0 and an empty name; with WMI working, its model
    // would be used instead, as the next step shows.
    simnb::SetDword(kWmi, L"Status", 3);
    EXPECT_FALSE(QueryBiosModelName(text));
    EXPECT_EQ(GetPcModelNumber(), 0);
    EXPECT_EQ(GetPcModelName(), L"");

    // The BIOS is still switched off by InitResult, so the model text below can only come from
    // WMI.
    simnb::SetDword(kWmi, L"Status", 0);
    SetWmiLines(L"Win32_ComputerSystem.Model", {L"KX-700T Notebook Series"});
    EXPECT_EQ(GetPcModelNumber(), 25);
    EXPECT_EQ(GetPcModelName(), L"KX-700T Noteboo") << "cut to 15 characters";
    SetWmiLines(L"Win32_ComputerSystem.Model", {L"KA100"});
    // The WMI text is kept whole, all 23 characters of it; the cut to 15 applies to
    // GetPcModelName.
    EXPECT_EQ(GetPCModelNameFromWMI(), L"KX-700T Notebook Series") << "the first answer is kept";

    // Initialisation works again, so the failure that follows is due to the status of function 04
    // alone.
    simnb::SetDword(kBios, L"InitResult", 0);
    simnb::SetDword(kBios, L"Fn04.Status", 3);
    EXPECT_FALSE(QueryBiosModelName(text));
    // BiosMode is tested only for code 9, Windows 8. The function status goes back to 0 first,
    // which leaves the mode as the one reason to fail.
    if (OsVersionCode() == 9) {
        simnb::SetDword(kBios, L"Fn04.Status", 0);
        simnb::SetDword(kBios, L"BiosMode", 0);
        EXPECT_FALSE(QueryBiosModelName(text));
    }
}

// The IME model list sits beside the suite, shared by every prefix: only the
// Windows 7 run writes it.
TEST(PcModel, ImeConfigurationFollowsTheModelListOfTheLanguage) {
    ScopedSimInstance sim(L"env-ime");
    // The language id is state of the whole process, so it is saved here and put back at both ends
    // of the test.
    const std::wstring language = UiLanguageId();
    simnb::SetString(kBios, L"ModelName", L"KN900X3C");
    ASSERT_EQ(GetPcModelNumber(), 17);
    // Type 3 is a desktop. The same language and model are then tried as a notebook, so the
    // chassis is the one thing that differs between the two answers on Windows 8.
    SetWmiLines(L"Win32_SystemEnclosure.ChassisTypes", {L"3"});
    InitPcModelInfo();
    SetUiLanguageId(L"0422");
    EXPECT_FALSE(IsImeConfigureModel()) << "never on a desktop";

    SetWmiLines(L"Win32_SystemEnclosure.ChassisTypes", {L"10"});
    InitPcModelInfo();
    // With code 9 the answer for 0422 is yes, and the test stops before it touches the shared
    // file.
    if (OsVersionCode() == 9) {
        EXPECT_TRUE(IsImeConfigureModel()) << "0422 on Windows 8";
        SetUiLanguageId(language);
        return;
    }
    // Held from here on because the file lies in a folder common to all prefixes.
    MachineStateLock lock(L"ime_model_list");
    const std::wstring folder = testsupport::SuiteDir() + L"res";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\IME_ModelList.ini";
    // Each language has a section of its own. The model under test, KN900X3C, is missing from this
    // list, present in the next, and in the last one written in lower case.
    ASSERT_TRUE(::WritePrivateProfileStringW(L"IME_CONFIGURE_0412", L"ModelNameList", L"KN200A,KN300E", file.c_str()));
    ASSERT_TRUE(::WritePrivateProfileStringW(L"IME_CONFIGURE_0411", L"ModelNameList", L"KN200A,KN900X3C", file.c_str()));
    ASSERT_TRUE(::WritePrivateProfileStringW(L"IME_CONFIGURE_0404", L"ModelNameList", L"", file.c_str()));
    ASSERT_TRUE(::WritePrivateProfileStringW(L"IME_CONFIGURE_0415", L"ModelNameList", L"kn900x3c", file.c_str()));
    struct Case {
        const wchar_t* language;
        bool configure;
    };
    // A listed model is excluded, not chosen: 0412 does not name KN900X3C and gives true, 0411
    // names it and gives false. An empty list (0404) or no section (0419) also gives false. The
    // lower-case entry for 0415 does not match, so that language gives true.
    for (const Case& c : {Case{L"0412", true}, Case{L"0411", false}, Case{L"0404", false}, Case{L"0419", false},
                          Case{L"0415", true}, Case{L"0422", false}}) {
        SetUiLanguageId(c.language);
        EXPECT_EQ(IsImeConfigureModel(), c.configure) << testing::PrintToString(std::wstring(c.language));
    }
    ::DeleteFileW(file.c_str());
    ::RemoveDirectoryW(folder.c_str());
    SetUiLanguageId(language);
}

TEST(Graphics, VendorAndDriverNamesOfADeviceId) {
    struct Case {
        const wchar_t* id;
        int vendor;
        std::vector<std::wstring> names;
    };
    // Only the vendor part of the id decides. An unknown vendor such as 1234, and even an empty
    // id, falls to the AMD entry, so the function gives an answer for each of these.
    const Case cases[] = {
        {L"PCI\\VEN_8086&DEV_0166&SUBSYS_C0D3144D", kVendorIntel, {L"igdumd", L"igdaux"}},
        {L"PCI\\VEN_10DE&DEV_0DE9", kVendorNvidia, {L"nvd3dum"}},
        {L"PCI\\VEN_1002&DEV_6841", kVendorAmd, {L"atiumdva"}},
        {L"PCI\\VEN_1234&DEV_1111", kVendorAmd, {L"atiumdva"}},
        {L"", kVendorAmd, {L"atiumdva"}},
    };
    for (const Case& c : cases) {
        int vendor = 0;
        std::vector<std::wstring> names;
        GraphicsVendorOf(c.id, vendor, names);
        EXPECT_EQ(vendor, c.vendor) << testing::PrintToString(std::wstring(c.id));
        EXPECT_EQ(names, c.names);
    }
}

TEST(Graphics, DetectedOnceAndMatchedInModuleNames) {
    // Holds only while nothing in this process has called GetGraphicsVendor, so no earlier test
    // may trigger the detection.
    EXPECT_EQ(GraphicsVendor(), kVendorUnknown) << "nothing detected before the first use";
    GetGraphicsVendor();
    const int vendor = GraphicsVendor();
    // The vendor depends on the machine, so the test asks only for a detected one and takes the
    // driver names from the engine.
    EXPECT_GE(vendor, kVendorAmd);
    const std::vector<std::wstring> names = GraphicsDriverNames();
    ASSERT_FALSE(names.empty());
    // The driver name need only occur within the path: the added "64.dll" does not prevent the
    // match.
    EXPECT_TRUE(HasGraphicsDriver(L"C:\\Windows\\System32\\" + names[0] + L"64.dll"));
    std::wstring upper = names[0];
    // Changes nothing but the case, so a failed match below can have no other cause.
    for (wchar_t& ch : upper) ch = static_cast<wchar_t>(towupper(ch));
    EXPECT_FALSE(HasGraphicsDriver(L"C:\\Windows\\System32\\" + upper + L".dll")) << "case counts";
    EXPECT_FALSE(HasGraphicsDriver(L"C:\\Windows\\System32\\d3d9.dll"));
    GetGraphicsVendor();
    EXPECT_EQ(GraphicsVendor(), vendor);
}

TEST(Editions, ThisPrefixIsA64BitFullEdition) {
    EXPECT_FALSE(IsStarterEdition());
    // A double negative: false means that Windows is the 64-bit one.
    EXPECT_FALSE(IsNot64BitWindows());
}

TEST(ColorMode, RegistryValueIsAlwaysOne) {
    MachineStateLock lock(L"ovel_settings_key");
    ASSERT_TRUE(SetColorModeRegistry());
    EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\OvelSettings", L"ColorMode"), 1u);
}

TEST(AuditMode, ImageStateDecidesAndTheFirstAnswerIsKept) {
    MachineStateLock lock(L"image_state");
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Setup\\State";
    const auto saved = RegGetString(HKEY_LOCAL_MACHINE, key, L"ImageState");
    // Kept apart from the saved value, because a key without the value must be restored
    // differently from a missing key.
    const bool key_existed = [&] {
        ovel::UniqueRegKey k;
        return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, k.put()) == ERROR_SUCCESS;
    }();
    // Has to run before the loop, whose first case creates the key. A missing key means no audit
    // mode, while an existing key without the value means audit mode, as the last case shows.
    if (!key_existed) {
        EXPECT_FALSE(IsAuditMode()) << "no state key";
    }
    struct Case {
        const wchar_t* state;  // null: the value is missing
        bool audit;
    };
    // Only the exact text IMAGE_STATE_COMPLETE means no audit mode; the same words in lower case
    // already count as audit.
    for (const Case& c : {Case{L"IMAGE_STATE_COMPLETE", false}, Case{L"IMAGE_STATE_UNDEPLOYABLE", true},
                          Case{L"image_state_complete", true}, Case{nullptr, true}}) {
        if (c.state) {
            ASSERT_TRUE(RegSetString(HKEY_LOCAL_MACHINE, key, L"ImageState", c.state));
        } else {
            RegDeleteValue(HKEY_LOCAL_MACHINE, key, L"ImageState");
        }
        EXPECT_EQ(IsAuditMode(), c.audit) << (c.state ? c.state : L"missing");
    }
    // The state must be complete before the first CachedAuditMode call, since that call fixes the
    // answer. Changing the state afterwards would turn IsAuditMode to true but leaves the cached
    // false.
    ASSERT_TRUE(RegSetString(HKEY_LOCAL_MACHINE, key, L"ImageState", L"IMAGE_STATE_COMPLETE"));
    EXPECT_FALSE(CachedAuditMode());
    ASSERT_TRUE(RegSetString(HKEY_LOCAL_MACHINE, key, L"ImageState", L"IMAGE_STATE_UNDEPLOYABLE"));
    EXPECT_FALSE(CachedAuditMode()) << "kept for the life of the engine";

    // Restores one of three situations: the old value, a key without the value, or no key at all.
    if (saved) {
        RegSetString(HKEY_LOCAL_MACHINE, key, L"ImageState", *saved);
    } else if (key_existed) {
        RegDeleteValue(HKEY_LOCAL_MACHINE, key, L"ImageState");
    } else {
        RegDeleteTree(HKEY_LOCAL_MACHINE, key);
    }
}

// The maker's scheme, as the battery manager installs it.
constexpr wchar_t kMakerScheme[] = L"{5e1b2a70-4c3d-4f8e-9a1b-2c3d4e5f6a7b}";
// An installed scheme that has no place in the table; like Balanced, it gives index -1 when
// active.
constexpr wchar_t kOtherScheme[] = L"{0d2c3b4a-1111-2222-3333-444455556666}";
constexpr wchar_t kBalanced[] = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";
// Entry 0 of the scheme table; the power saver is entry 1. Entry2 checks both on every call.
constexpr wchar_t kHighPerformance[] = L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
constexpr wchar_t kPowerSaver[] = L"{a1841308-3541-4fab-bc81-f71556f20b4a}";
constexpr wchar_t kBatteryManagerKey[] = L"SOFTWARE\\Korvane\\OvelBatteryManager";

// Prepares the two things that decide the third table entry: the schemes installed in the
// simulated store and the KorvaneMode value in the registry. The real registry value is saved
// before each test and restored after it.
class PowerSchemeTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = RegGetString(HKEY_LOCAL_MACHINE, kBatteryManagerKey, L"KorvaneMode");
        // A saved value proves that the key exists, so the key is opened only when the value is
        // missing.
        key_existed_ = saved_.has_value() || KeyExists();
    }
    void TearDown() override {
        if (saved_) {
            RegSetString(HKEY_LOCAL_MACHINE, kBatteryManagerKey, L"KorvaneMode", *saved_);
        } else if (key_existed_) {
            RegDeleteValue(HKEY_LOCAL_MACHINE, kBatteryManagerKey, L"KorvaneMode");
        } else {
            RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryManagerKey);
        }
    }
    static bool KeyExists() {
        ovel::UniqueRegKey k;
        return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kBatteryManagerKey, 0, KEY_READ, k.put()) == ERROR_SUCCESS;
    }
    // The installed schemes are one text separated by semicolons, in the order in which they are
    // enumerated.
    static void Machine(const std::wstring& schemes, const wchar_t* active) {
        simnb::SetString(L"PowerSchemes", L"Schemes", schemes);
        simnb::SetString(L"PowerSchemes", L"Active", active);
    }
    // Null removes the value. The function returns void because ASSERT_TRUE can be used only in
    // such a function.
    static void MakerMode(const wchar_t* value) {
        if (value) {
            ASSERT_TRUE(RegSetString(HKEY_LOCAL_MACHINE, kBatteryManagerKey, L"KorvaneMode", value));
        } else {
            RegDeleteValue(HKEY_LOCAL_MACHINE, kBatteryManagerKey, L"KorvaneMode");
        }
    }
    // Returns the maker's entry for the test to judge, in upper case with braces. The first two
    // entries must be the same whatever the machine and registry hold.
    static std::wstring Entry2() {
        PowerSchemeTable table;
        GetBatteryManagerSchemes(table);
        EXPECT_EQ(GuidToString(table.schemes[0]), L"{8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C}");
        EXPECT_EQ(GuidToString(table.schemes[1]), L"{A1841308-3541-4FAB-BC81-F71556F20B4A}");
        return GuidToString(table.schemes[2]);
    }

    // As members, the lock and the simulated store are set up before SetUp and given up after
    // TearDown, so the saving and restoring of the registry value happens under the lock.
    MachineStateLock lock_{L"battery_manager_key"};
    ScopedSimInstance sim_{L"env-power"};
    std::optional<std::wstring> saved_;
    bool key_existed_ = false;
};

// The maker's scheme comes last, so the enumeration has to pass the four others before it finds
// it.
const std::wstring kAllSchemes = std::wstring(kBalanced) + L";" + kHighPerformance + L";" + kPowerSaver + L";" +
                                 kOtherScheme + L";" + kMakerScheme;

TEST_F(PowerSchemeTableTest, ActiveSchemeIsFoundInTheTable) {
    // Written without braces and in lower case, unlike the upper-case form in the next test; both
    // are accepted.
    MakerMode(L"5e1b2a70-4c3d-4f8e-9a1b-2c3d4e5f6a7b");
    struct Case {
        const wchar_t* active;
        int index;
    };
    for (const Case& c : {Case{kMakerScheme, 2}, Case{kHighPerformance, 0}, Case{kPowerSaver, 1},
                          Case{kBalanced, -1}, Case{kOtherScheme, -1}}) {
        Machine(kAllSchemes, c.active);
        EXPECT_EQ(GetActivePowerSchemeIndex(), c.index) << testing::PrintToString(std::wstring(c.active));
    }
    EXPECT_EQ(Entry2(), L"{5E1B2A70-4C3D-4F8E-9A1B-2C3D4E5F6A7B}");

    // Makes the query for the active scheme itself fail, which has to give -1 like a scheme that
    // is not in the table.
    simnb::SetDword(L"PowerSchemes", L"Fail.PowerGetActiveScheme", 2);
    EXPECT_EQ(GetActivePowerSchemeIndex(), -1);
}

TEST_F(PowerSchemeTableTest, MakersSchemeIsTheNullGuidUnlessInstalledAndNamed) {
    constexpr wchar_t kNull[] = L"{00000000-0000-0000-0000-000000000000}";
    MakerMode(L"5E1B2A70-4C3D-4F8E-9A1B-2C3D4E5F6A7B");
    Machine(std::wstring(kMakerScheme) + L";" + kOtherScheme, kMakerScheme);
    EXPECT_EQ(Entry2(), L"{5E1B2A70-4C3D-4F8E-9A1B-2C3D4E5F6A7B}") << "found first: the enumeration ends";
    // KorvaneMode still names the maker's scheme, but the scheme is not among the installed ones:
    // a name alone is not enough.
    Machine(std::wstring(kBalanced) + L";" + kOtherScheme, kBalanced);
    EXPECT_EQ(Entry2(), kNull) << "not installed";
    // The opposite case: the scheme is installed and even active, but the registry no longer names
    // it.
    MakerMode(nullptr);
    Machine(kAllSchemes, kMakerScheme);
    EXPECT_EQ(Entry2(), kNull) << "KorvaneMode missing";
    // The active maker's scheme cannot match, because entry 2 is now the null GUID.
    EXPECT_EQ(GetActivePowerSchemeIndex(), -1);
    RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryManagerKey);
    EXPECT_EQ(Entry2(), kNull) << "no battery manager key";
}

}  // namespace
