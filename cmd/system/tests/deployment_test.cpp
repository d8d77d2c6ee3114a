// The deployment tasks in this process on the simulated notebook, in the
// Windows 7 and the Windows 8 prefix: what the first-start, installation and
// removal tasks write by PC type, the audit-mode branch, the copies of the
// credential-provider files and the parked start-up entries put back on
// removal. Each case runs in a process of its own: the audit state is taken
// once per engine.
#include "engine_seams.h"
#include "startup_fixture.h"

#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/network/touch.h>
#include <ovelcmd/system/deployment.h>

#include <ovel/text.h>
#include <scheme_store.h>
#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>

#include <gmock/gmock.h>

#include <windows.h>
#include <wtsapi32.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::UnorderedElementsAreArray;
using ::testing::IsEmpty;
using startuptest::MachineRun32;
using startuptest::PutValue;
using startuptest::RegValue;
using startuptest::Store;
using startuptest::Values;

constexpr wchar_t kPdlcore[] = L"Software\\Korvane\\pdlcore";
constexpr wchar_t kSettings[] = L"Software\\Korvane\\OvelSettings";
// The same path serves two hives: this constant is used under HKEY_LOCAL_MACHINE and the next one
// under HKEY_CURRENT_USER, so the tests can tell machine values from the user's.
constexpr wchar_t kHub[] = L"Software\\Korvane\\settingshub";
constexpr wchar_t kHubUser[] = L"Software\\Korvane\\settingshub";
constexpr wchar_t kMovieColour[] = L"Software\\Korvane\\MovieColorEnhancer\\Settings";
constexpr wchar_t kSetupState[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Setup\\State";

// WMI chassis types.
enum class Chassis { Notebook = 10, Slate = 8, AllInOne = 13, Desktop = 3, Other = 1 };

// The old value goes first because AppendLine adds to a list and would leave the former chassis
// type in it. InitPcModelInfo then makes the engine take the new type; without it the tasks would
// go by the previous one.
void SetChassis(Chassis chassis) {
    simnb::DeleteValue(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", std::to_wstring(static_cast<int>(chassis)));
    ovelcmd::InitPcModelInfo();
}

// A view of 0 means the process's own registry view. An empty result stands for a value that is
// not there, which many checks below rely on.
std::optional<DWORD> Dword(const wchar_t* key, const wchar_t* name, REGSAM view = 0) {
    return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, key, name, view);
}

std::optional<std::wstring> Text(const wchar_t* key, const wchar_t* name, REGSAM view = 0) {
    return testsupport::RegGetString(HKEY_LOCAL_MACHINE, key, name, view);
}

// A file that cannot be opened gives an empty string, so the checks use "" for "was not copied".
// Binary mode keeps the bytes as they are.
std::string FileText(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::wstring& path, const std::string& text) {
    std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
    file << text;
}

// The Windows image's set-up state for one case; must be set before the
// engine first asks for the audit state.
class ImageState {
public:
    // Both members are filled before the body writes the value. Afterwards the key would exist in
    // any case, and the destructor could no longer tell a key that was there from one made here.
    explicit ImageState(const wchar_t* state)
        : existed_(KeyExists()), saved_(testsupport::RegGetString(HKEY_LOCAL_MACHINE, kSetupState, L"ImageState")) {
        testsupport::RegSetString(HKEY_LOCAL_MACHINE, kSetupState, L"ImageState", state);
    }
    // A key left behind without the value reads as audit mode to the engine.
    ~ImageState() {
        // Three ways back: a former value is written again, a key that had no such value loses
        // only the value, and a key that did not exist is deleted whole.
        if (saved_) testsupport::RegSetString(HKEY_LOCAL_MACHINE, kSetupState, L"ImageState", *saved_);
        else if (existed_) testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSetupState, L"ImageState");
        else testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kSetupState);
    }
    // A copy would put the saved state back a second time, possibly while another case still needs
    // its own.
    ImageState(const ImageState&) = delete;
    ImageState& operator=(const ImageState&) = delete;

private:
    static bool KeyExists() {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSetupState, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
            return false;
        ::RegCloseKey(key);
        return true;
    }
    bool existed_;
    std::optional<std::wstring> saved_;
};

// Each test starts from cleaned keys, a built command catalogue and a notebook chassis. The
// simulated machine is a member, so it exists before SetUp and is still there while TearDown
// cleans up.
class DeploymentTest : public ::testing::Test {
public:
    void SetUp() override {
        Clean();
        ovelcmd::BuildCommandCatalogue();
        SetChassis(Chassis::Notebook);
    }
    void TearDown() override {
        // The engine is released before the keys are cleared, so that it is no longer at work on
        // them.
        OVELCMD_Release();
        Clean();
    }

    // Public and static because the test without this fixture calls it too. Tests with several
    // rows also call it between rows, so that what one row wrote cannot satisfy the checks of the
    // next.
    static void Clean() {
        for (const wchar_t* key : {kPdlcore, kSettings, kHub, L"Software\\Korvane\\OvelBatteryManager"})
            testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, key);
        // The settings key is cleared in the 32-bit view as well, since the dock values are kept
        // there and a marker left over would change what the first-start task does.
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kSettings, KEY_WOW64_32KEY);
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kCurrentPathKey, KEY_WOW64_64KEY);
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardLayoutKey, L"Scancode Map");
        for (const wchar_t* file : {ovelcmd::kCredentialProvider32, ovelcmd::kCredentialProvider64})
            ::DeleteFileW((testsupport::SystemDir() + file).c_str());
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kHubUser, L"Display_ColorMode");
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kMovieColour, L"ColorEngineOnOff");
    }

protected:
    // Without a user, parameter 0 is not set at all, while "" sets it to an empty name; the
    // installation and removal tasks are pushed with "". The callers check results directly
    // afterwards, so the command must have finished when this returns.
    static void Push(const wchar_t* name, const char* user = nullptr) {
        OVELCMD_HANDLE command = OVELCMD_GetCommand(name);
        ASSERT_NE(command, 0u) << ::testing::PrintToString(std::wstring(name));
        if (user) OVELCMD_SetParamString(command, 0, ovel::WidenAnsi(user).c_str());
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
    }

    // The user's stored colour mode and movie colour switch (0 on).
    static void SetUserColourValues(DWORD mode, DWORD engine) {
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kHubUser, L"Display_ColorMode", REG_DWORD, &mode, sizeof mode);
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kMovieColour, L"ColorEngineOnOff", REG_DWORD, &engine, sizeof engine);
    }
    // The type filter makes a value of another type fail like a missing one, so an empty result
    // means that no DWORD of this name can be read.
    static std::optional<DWORD> UserDword(const wchar_t* key, const wchar_t* name) {
        DWORD value = 0;
        DWORD size = sizeof value;
        if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    }

    // The simulated power store logs its calls as lines. Tests delete the log before a push, so
    // that what they find was caused by that push.
    static std::vector<std::wstring> PowerStoreCalls() { return simnb::GetLines(powersim::kComponent, L"Calls"); }

    startuptest::StartupMachine machine_{testsupport::SuiteDir()};
};

TEST_F(DeploymentTest, FirstStartTasksByPcType) {
    struct Case {
        const wchar_t* command;
        Chassis chassis;
        bool keyboardAndEco;  // keyboard backlight defaults, eco-mode defaults, movie colour engine off
        bool imeValue;
        bool standardColour;  // the colour mode set to 0 (a desktop's is left alone)
    } rows[] = {
        {L"CmdDeployment::CmdOOBEtask", Chassis::Notebook, true, true, true},
        {L"CmdDeployment::CmdOOBEtask", Chassis::Slate, true, true, true},
        {L"CmdDeployment::CmdOOBEtask", Chassis::AllInOne, false, true, true},
        {L"CmdDeployment::CmdOOBEtask", Chassis::Desktop, false, true, false},
        {L"CmdDeployment::CmdOOBEtaskForWin8", Chassis::Notebook, true, true, true},
        {L"CmdDeployment::CmdOOBEtaskForWin8", Chassis::Slate, true, true, true},
        {L"CmdDeployment::CmdOOBEtaskForWin8", Chassis::AllInOne, false, true, true},
        {L"CmdDeployment::CmdOOBEtaskForWin8", Chassis::Desktop, false, true, false},
    };
    for (const Case& c : rows) {
        const std::string name = ::testing::PrintToString(std::wstring(c.command)) + " chassis " +
                                 std::to_string(static_cast<int>(c.chassis));
        Clean();
        SetChassis(c.chassis);
        // The start values differ from both possible results: the colour mode 5 becomes 0 or stays
        // 5, and the movie colour switch 0 becomes 1 or stays 0. Either way the check shows
        // whether the task wrote.
        SetUserColourValues(5, 0);
        Push(c.command);
        EXPECT_EQ(Dword(ovelcmd::kFirstStartKey, L"FirstOOBE"), 1u) << name;
        EXPECT_EQ(UserDword(kHubUser, L"Display_ColorMode"), c.standardColour ? 0u : 5u) << name;
        EXPECT_EQ(UserDword(kMovieColour, L"ColorEngineOnOff"), c.keyboardAndEco ? 1u : 0u) << name;
        EXPECT_EQ(Dword(ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_idle").has_value(), c.keyboardAndEco) << name;
        EXPECT_EQ(Dword(ovelcmd::kEcoModeKey, L"ECOWifiStatus").has_value(), c.keyboardAndEco) << name;
        EXPECT_EQ(Dword(kSettings, L"IME_CONFIGURE").has_value(), c.imeValue) << name;
        if (c.keyboardAndEco) {
            EXPECT_EQ(Dword(ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_PreviousIdle"), 2u) << name;
            EXPECT_EQ(Dword(ovelcmd::kEcoModeKey, L"ECOBTStatus"), 1u) << name;
            EXPECT_EQ(Dword(ovelcmd::kEcoModeKey, L"ecomode"), 0u) << name;
        }

        // Done once: a second start changes nothing.
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kSettings);
        // Deleting what the first run wrote makes a second write visible. The first-start marker
        // must survive these deletions, as it is what stops the second run.
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey);
        Push(c.command);
        EXPECT_FALSE(Dword(kSettings, L"IME_CONFIGURE")) << name;
        EXPECT_FALSE(Dword(ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_idle")) << name;
    }
}

// The chassis kind is kept once known: this case never sets a known one.
TEST(DeploymentUnknownPcType, FirstStartTasksOnlyMarkTheFirstStart) {
    // A plain test, because the fixture's SetUp would make the chassis a notebook and that kind
    // would then be kept. The machine, the catalogue and the cleaning are therefore handled here
    // by hand.
    startuptest::StartupMachine machine(testsupport::SuiteDir());
    for (const wchar_t* command : {L"CmdDeployment::CmdOOBEtask", L"CmdDeployment::CmdOOBEtaskForWin8"}) {
        DeploymentTest::Clean();
        SetChassis(Chassis::Other);
        // The precondition of the whole case: were a kind already known, the checks below would
        // test the tasks of that PC type instead.
        ASSERT_EQ(ovelcmd::ChassisKind(), 0);
        ovelcmd::BuildCommandCatalogue();
        simnb::DeleteValue(powersim::kComponent, L"Calls");
        OVELCMD_HANDLE handle = OVELCMD_GetCommand(command);
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(OVELCMD_PushCommand(handle, 1), 0);
        // The marker is written although the type is unknown, while the key set-up and the
        // eco-mode defaults, which depend on the type, are left out.
        EXPECT_EQ(Dword(ovelcmd::kFirstStartKey, L"FirstOOBE"), 1u);
        EXPECT_FALSE(Dword(kSettings, L"IME_CONFIGURE"));
        EXPECT_FALSE(Dword(ovelcmd::kEcoModeKey, L"ECOWifiStatus"));
    }
    OVELCMD_Release();
    DeploymentTest::Clean();
}

TEST_F(DeploymentTest, AuditModeAppliesTheAuditPowerSettingsOnceAndNeverMarksTheFirstStart) {
    // This has to come before the first push, since the engine takes the audit state once. The
    // object puts the former state back when the test body ends, before TearDown runs.
    ImageState audit(L"IMAGE_STATE_UNDEPLOYABLE");
    // In audit mode this task writes neither the first-start marker nor the key set-up, so a later
    // real first start still finds its work undone.
    Push(L"CmdDeployment::CmdOOBEtask");
    EXPECT_FALSE(Dword(ovelcmd::kFirstStartKey, L"FirstOOBE"));
    EXPECT_FALSE(Dword(kSettings, L"IME_CONFIGURE"));

    // Clears the log so that the power calls found below can only come from the Windows 8 task.
    simnb::DeleteValue(powersim::kComponent, L"Calls");
    Push(L"CmdDeployment::CmdOOBEtaskForWin8");
    EXPECT_EQ(Dword(ovelcmd::kFirstStartKey, L"FirstAudit"), 1u);
    EXPECT_FALSE(Dword(ovelcmd::kFirstStartKey, L"FirstOOBE"));
    EXPECT_THAT(PowerStoreCalls(), testing::Not(IsEmpty())) << "the audit power settings";

    simnb::DeleteValue(powersim::kComponent, L"Calls");
    Push(L"CmdDeployment::CmdOOBEtaskForWin8");
    EXPECT_THAT(PowerStoreCalls(), IsEmpty()) << "FirstAudit is set: nothing is applied again";

    // The Windows 8 installation applies them too when they were not yet.
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, ovelcmd::kFirstStartKey, L"FirstAudit");
    // With the marker deleted, the installation has to write it again, which shows that it goes
    // through the same once-only step as the first-start task.
    Push(L"CmdDeployment::CmdInstallationTaskForWin8");
    EXPECT_EQ(Dword(ovelcmd::kFirstStartKey, L"FirstAudit"), 1u);
}

TEST_F(DeploymentTest, KeyboardBacklightDefaultLevelAndImeScancodeMap) {
    // Of the three levels tried, 5 is turned into 3, while 8 and 0 come back unchanged.
    EXPECT_EQ(ovelcmd::DefaultKeyboardBacklightLevel(5), 3);
    EXPECT_EQ(ovelcmd::DefaultKeyboardBacklightLevel(8), 8);
    EXPECT_EQ(ovelcmd::DefaultKeyboardBacklightLevel(0), 0);

    // Wine's registry has no keyboard layout key: made for the case.
    HKEY made = nullptr;
    // Tells whether the key was made here or was there already. Only a key made by this test is
    // deleted at its end; one that existed keeps its other values.
    DWORD disposition = 0;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardLayoutKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &made, &disposition),
              ERROR_SUCCESS);
    ::RegCloseKey(made);
    ovelcmd::WriteImeScancodeMap();
    const std::vector<BYTE> expected = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
                                        0x00, 0x00, 0x3E, 0xE0, 0x38, 0xE0, 0x00, 0x00, 0x00, 0x00};
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardLayoutKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // The buffer is larger than the expected data, so a map that is too long shows up as a size
    // difference instead of a failed read. The query sets size to the number of bytes stored.
    BYTE data[64] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG read = ::RegQueryValueExW(key, L"Scancode Map", nullptr, &type, data, &size);
    ::RegCloseKey(key);
    ASSERT_EQ(read, ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(std::vector<BYTE>(data, data + size), expected);

    // Removed with the suite's keys when the installation configured the keys.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettings, L"IME_CONFIGURE", 1);
    ovelcmd::DeleteSuiteRegistryKeys();
    EXPECT_FALSE(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardLayoutKey, L"Scancode Map"));
    EXPECT_FALSE(Dword(kSettings, L"IME_CONFIGURE"));
    if (disposition == REG_CREATED_NEW_KEY) testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardLayoutKey);
}

TEST_F(DeploymentTest, InstallationTasksByPcTypeAndWindowsVersion) {
    // The credential-provider files lie in the suite's folder (shared by the
    // prefixes: written once) and, with other content, in the current folder.
    const std::wstring suite = testsupport::SuiteDir();
    // Existing files are left alone because the folder is shared; a missing or empty one reads as
    // "" and is written.
    for (const wchar_t* file : {ovelcmd::kCredentialProvider32, ovelcmd::kCredentialProvider64})
        if (FileText(suite + file).empty()) WriteFile(suite + file, "suite copy");
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // The process number in the name keeps test processes that run at the same time out of each
    // other's folder.
    const std::wstring current = std::wstring(temp) + L"ovt-deploy-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(current.c_str(), nullptr);
    // The other content makes the source visible: a task that copied from the current folder would
    // leave "current folder copy" in the system folder.
    for (const wchar_t* file : {ovelcmd::kCredentialProvider32, ovelcmd::kCredentialProvider64})
        WriteFile(current + L"\\" + file, "current folder copy");
    wchar_t before[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, before);
    ::SetCurrentDirectoryW(current.c_str());

    // Code 9 stands for the Windows 8 prefix here. Only the folder name in the expected path
    // depends on it; both variants lie under the x86 program folder.
    const bool win8 = ovelcmd::OsVersionCode() == 9;
    const std::wstring program = win8 ? L"\"C:\\Program Files (x86)\\Korvane\\Settings\\kSettings.exe\""
                                      : L"\"C:\\Program Files (x86)\\Korvane\\Ovel Settings\\kSettings.exe\"";
    std::vector<RegValue> exemptions;
    // The registry keeps one value per name, so an entry listed twice appears once in the store.
    // The expected list drops repeats in the same way, and the count of 20 pins the result.
    for (const std::wstring& entry : ovelcmd::StartupExemptionEntries()) {
        bool seen = false;
        for (const RegValue& v : exemptions) seen = seen || v.name == entry;
        if (!seen) exemptions.push_back({entry, REG_SZ, entry});
    }
    ASSERT_EQ(exemptions.size(), 20u) << "one entry is listed twice";

    struct Case {
        const wchar_t* command;
        Chassis chassis;
        bool copies;
        bool exemptions;
        bool dockDefaults;
    } rows[] = {
        {L"CmdDeployment::CmdInstallationTask", Chassis::Notebook, true, true, false},
        {L"CmdDeployment::CmdInstallationTask", Chassis::Slate, true, true, false},
        {L"CmdDeployment::CmdInstallationTask", Chassis::AllInOne, false, true, false},
        {L"CmdDeployment::CmdInstallationTask", Chassis::Desktop, false, true, false},
        {L"CmdDeployment::CmdInstallationTaskForWin8", Chassis::Notebook, false, false, false},
        {L"CmdDeployment::CmdInstallationTaskForWin8", Chassis::Slate, false, false, true},
    };
    for (const Case& c : rows) {
        const std::string name = ::testing::PrintToString(std::wstring(c.command)) + " chassis " +
                                 std::to_string(static_cast<int>(c.chassis));
        Clean();
        // The exemption store is emptied for each row; otherwise entries from an earlier row would
        // still be found where a Windows 8 row expects none.
        startuptest::DeleteKeyTree(Store(L"Exempt"));
        SetChassis(c.chassis);
        Push(c.command, "");
        EXPECT_EQ(Text(ovelcmd::kCurrentPathKey, L"60000", KEY_WOW64_64KEY), program) << name;
        EXPECT_EQ(Text(ovelcmd::kCurrentPathKey, L"60000_Parameter", KEY_WOW64_64KEY), L"\"/s\"") << name;
        for (const wchar_t* file : {ovelcmd::kCredentialProvider32, ovelcmd::kCredentialProvider64})
            EXPECT_EQ(FileText(testsupport::SystemDir() + file), c.copies ? "suite copy" : "") << name;
        if (c.exemptions) {
            EXPECT_THAT(Values(Store(L"Exempt")), UnorderedElementsAreArray(exemptions)) << name;
        } else {
            EXPECT_THAT(Values(Store(L"Exempt")), IsEmpty()) << name;
        }
        // The dock defaults in the dock family's 32-bit view; the marker is
        // then the dock-sound set-up's 0.
        EXPECT_EQ(Dword(kSettings, L"DockConnectionForPatch", KEY_WOW64_32KEY),
                  c.dockDefaults ? std::optional<DWORD>(0u) : std::nullopt)
            << name;
        if (c.dockDefaults) {
            EXPECT_EQ(Dword(kSettings, L"DockConnectionSound_Reserv", KEY_WOW64_32KEY), 0u) << name;
            EXPECT_EQ(Dword(kSettings, L"DockSound_on", KEY_WOW64_32KEY), 1u) << name;
        }
    }

    // A file already in the system folder stays as it is.
    WriteFile(testsupport::SystemDir() + ovelcmd::kCredentialProvider32, "older");
    // The last row left the system folder without either file, so the one written just above is
    // kept as "older" while the other is copied new from the suite's folder.
    Push(L"CmdDeployment::CmdCopyHiberOffCredProviderDll");
    EXPECT_EQ(FileText(testsupport::SystemDir() + ovelcmd::kCredentialProvider32), "older");
    EXPECT_EQ(FileText(testsupport::SystemDir() + ovelcmd::kCredentialProvider64), "suite copy");

    ::SetCurrentDirectoryW(before);
    // The working directory was set back first because Windows does not remove a folder that is a
    // process's current directory, and a folder must be empty before it can be removed.
    for (const wchar_t* file : {ovelcmd::kCredentialProvider32, ovelcmd::kCredentialProvider64})
        ::DeleteFileW((current + L"\\" + file).c_str());
    ::RemoveDirectoryW(current.c_str());
}

std::optional<DWORD> DockMarker() { return Dword(kSettings, L"DockConnectionForPatch", KEY_WOW64_32KEY); }

// Keeps the logged BIOS calls that begin with the prefix: rfind with position 0 tries only the
// start of the line, so the same text further on does not count.
std::vector<std::wstring> BiosCalls(const wchar_t* prefix) {
    std::vector<std::wstring> out;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// The compatibility assistant's exclusion list, made for the test and put
// back as it was.
class CompatAssistantList {
public:
    // The key is opened or created and stays open until the destructor. The first query passes no
    // buffer and so only fetches type and size; the second then reads exactly that many bytes.
    CompatAssistantList() {
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCompatKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                          &key_, nullptr);
        DWORD bytes = 0;
        existed_ = ::RegQueryValueExW(key_, kValue, nullptr, &type_, nullptr, &bytes) == ERROR_SUCCESS;
        if (existed_) {
            saved_.resize(bytes);
            ::RegQueryValueExW(key_, kValue, nullptr, &type_, saved_.data(), &bytes);
        }
    }
    ~CompatAssistantList() {
        // The former bytes go back with their former type, so even a value that was not a string
        // list is restored exactly. A list that did not exist is deleted.
        if (existed_) ::RegSetValueExW(key_, kValue, 0, type_, saved_.data(), static_cast<DWORD>(saved_.size()));
        else ::RegDeleteValueW(key_, kValue);
        ::RegCloseKey(key_);
    }
    CompatAssistantList(const CompatAssistantList&) = delete;
    CompatAssistantList& operator=(const CompatAssistantList&) = delete;

    void Clear() { ::RegDeleteValueW(key_, kValue); }
    std::vector<std::wstring> Entries() const {
        std::vector<std::wstring> out;
        wchar_t buffer[4096] = {};
        // Two characters of the zeroed buffer are kept out of the read, so the walk below meets an
        // empty string and ends even when the stored data lacks its closing zeros.
        DWORD size = sizeof buffer - 2 * sizeof(wchar_t);
        if (::RegQueryValueExW(key_, kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
            return out;
        // The strings lie one after another, each with its own zero: the step skips the text and
        // that zero, and an empty string marks the end of the list.
        for (const wchar_t* p = buffer; *p; p += std::wcslen(p) + 1) out.emplace_back(p);
        return out;
    }

private:
    static constexpr wchar_t kCompatKey[] =
        L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant";
    static constexpr wchar_t kValue[] = L"ExecutablesToExclude";
    HKEY key_ = nullptr;
    bool existed_ = false;
    DWORD type_ = REG_MULTI_SZ;
    std::vector<BYTE> saved_;
};

// A slate's installation excludes the suite's dock chime from the
// compatibility assistant and sets the dock sound up (marker 0) once the
// dock defaults are written; its first start sets it up again (marker 1)
// only when a marker is there.
TEST_F(DeploymentTest, SlateDockSoundSetUpOnInstallationAndFirstStart) {
    // Lives for the whole test, so the machine's own exclusion list is put back even when an
    // ASSERT ends the test early.
    CompatAssistantList compat;
    const std::vector<std::wstring> chime = {testsupport::SuiteDir() + L"DockChime.exe"};
    struct Case {
        Chassis chassis;
        bool excluded;
        std::optional<DWORD> marker;
    } rows[] = {
        {Chassis::Slate, true, 0u},
        {Chassis::Notebook, false, std::nullopt},
    };
    for (const Case& c : rows) {
        const std::string name = "chassis " + std::to_string(static_cast<int>(c.chassis));
        Clean();
        // Clean does not touch this list, so it is emptied here; the slate's entry would otherwise
        // still be there for the notebook row.
        compat.Clear();
        SetChassis(c.chassis);
        Push(L"CmdDeployment::CmdInstallationTaskForWin8", "");
        EXPECT_EQ(compat.Entries(), c.excluded ? chime : std::vector<std::wstring>{}) << name;
        EXPECT_EQ(DockMarker(), c.marker) << name;
    }

    // A slate with marker 0xFFFFFFFF ends at 1, a slate without one still has none, and a notebook
    // keeps its 0xFFFFFFFF, which shows that the task did not touch it.
    struct FirstStart {
        const char* name;
        Chassis chassis;
        std::optional<DWORD> before;
        std::optional<DWORD> after;
    } starts[] = {
        {"slate with the installation's marker", Chassis::Slate, 0xFFFFFFFFu, 1u},
        {"slate without a marker", Chassis::Slate, std::nullopt, std::nullopt},
        {"notebook", Chassis::Notebook, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const FirstStart& c : starts) {
        Clean();
        SetChassis(c.chassis);
        // Has to follow Clean, which deletes the settings key in this view and would take the
        // marker with it.
        if (c.before)
            testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettings, L"DockConnectionForPatch", *c.before,
                                     KEY_WOW64_32KEY);
        Push(L"CmdDeployment::CmdOOBEtaskForWin8");
        EXPECT_EQ(DockMarker(), c.after) << c.name;
    }
}

// The Windows 8 removal switches the touchpad on (BIOS function 0x30 with 1,
// whatever the switch program answers) on a notebook or slate only.
TEST_F(DeploymentTest, Windows8RemovalSwitchesTheTouchpadOnForNotebooksAndSlates) {
    ovelcmd::InitTouchpadBios();
    struct Case {
        // The expected lines are the whole list of calls with this function, so a second write on
        // a notebook would fail the row just as a missing one would.
        Chassis chassis;
        std::vector<std::wstring> writes;
    } rows[] = {
        {Chassis::Notebook, {L"30: 01"}},
        {Chassis::Slate, {L"30: 01"}},
        {Chassis::AllInOne, {}},
        {Chassis::Desktop, {}},
    };
    for (const Case& c : rows) {
        SetChassis(c.chassis);
        // Cleared after the chassis is set, so that only BIOS calls made by the removal itself are
        // counted.
        simnb::DeleteValue(L"Bios", L"Calls");
        Push(L"CmdDeployment::CmdUninstallTaskForWin8", "");
        EXPECT_EQ(BiosCalls(L"30:"), c.writes) << "chassis " << static_cast<int>(c.chassis);
    }
    simnb::DeleteValue(L"Bios", L"Calls");
    Push(L"CmdDeployment::CmdUninstallTask", "");
    EXPECT_THAT(BiosCalls(L"30:"), IsEmpty()) << "the Windows 7 removal leaves the touchpad alone";
}

TEST_F(DeploymentTest, CurrentPathProgramAndFastBootShortcutModels) {
    // The version code picks the product folder, "Ovel Settings" for 8 and "Settings" for 9, and
    // the flag picks the x86 program folder. The quotation marks are part of the returned text.
    EXPECT_EQ(ovelcmd::CurrentPathProgram(8, false), L"\"C:\\Program Files\\Korvane\\Ovel Settings\\kSettings.exe\"");
    EXPECT_EQ(ovelcmd::CurrentPathProgram(9, false), L"\"C:\\Program Files\\Korvane\\Settings\\kSettings.exe\"");
    EXPECT_EQ(ovelcmd::CurrentPathProgram(9, true), L"\"C:\\Program Files (x86)\\Korvane\\Settings\\kSettings.exe\"");
    EXPECT_TRUE(ovelcmd::KeepsFastBootShortcut(L"NP900X3C-A01"));
    EXPECT_FALSE(ovelcmd::KeepsFastBootShortcut(L"SIMNB 900X"));
    // A folder that already ends in a backslash gets no second one, while one without gets it
    // added.
    EXPECT_EQ(ovelcmd::HelpVersionPath(L"C:\\"), L"C:\\help\\HelpVersion.ini");
    EXPECT_EQ(ovelcmd::HelpVersionPath(L"C:\\Suite"), L"C:\\Suite\\help\\HelpVersion.ini");

    // The simulated BIOS's model is not one that keeps the shortcut.
    const std::wstring shortcut = ovelcmd::kFastBootShortcut;
    ::CreateDirectoryW(shortcut.substr(0, shortcut.find_last_of(L'\\')).c_str(), nullptr);
    // The file must exist first, or its absence after the call would prove nothing.
    WriteFile(shortcut, "link");
    ovelcmd::RemoveFastBootShortcut();
    EXPECT_FALSE(startuptest::IsFile(shortcut));
}

// The help version file lies in the suite's folder (shared by the prefixes:
// the same text from every case) and, with another version, in the current
// folder; the version is reported stored only when the value was written.
TEST_F(DeploymentTest, TheHelpVersionComesFromTheSuitesFolderAndIsStoredOrReportedNot) {
    const std::wstring help = testsupport::SuiteDir() + L"help";
    ::CreateDirectoryW(help.c_str(), nullptr);
    // Binary writing keeps the \r\n as given. The different versions in the two files show which
    // one was read: "suite-1" is right, "current-2" would mean the current folder was searched.
    WriteFile(help + L"\\HelpVersion.ini", "[HELP]\r\nVERSION=suite-1\r\n");
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring current = std::wstring(temp) + L"ovt-help-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(current.c_str(), nullptr);
    ::CreateDirectoryW((current + L"\\help").c_str(), nullptr);
    WriteFile(current + L"\\help\\HelpVersion.ini", "[HELP]\r\nVERSION=current-2\r\n");
    wchar_t before[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, before);
    ::SetCurrentDirectoryW(current.c_str());

    EXPECT_EQ(ovelcmd::StoreHelpVersion(), 1);
    EXPECT_EQ(Text(kSettings, L"HelpVersion"), L"suite-1");
    {
        // The key cannot be opened as long as this object lives, so the inner block limits the
        // failure to one call. Active is checked first, because without the block in force the
        // expected 0 would say nothing about a failed write.
        const testsupport::UnopenableMachineKey settings(kSettings);
        ASSERT_TRUE(settings.Active());
        EXPECT_EQ(ovelcmd::StoreHelpVersion(), 0);
    }
    // Windows limits a value name to 16383 characters, so 16384 is the first length that has to
    // fail. The ordinary write after it shows that the key can be used again once the block has
    // ended.
    EXPECT_EQ(ovelcmd::WriteOvelSettingsString(std::wstring(16384, L'n'), L"x"), 0) << "a name over the limit";
    EXPECT_EQ(ovelcmd::WriteOvelSettingsString(L"Written", L"x"), 1);

    ::SetCurrentDirectoryW(before);
    ::DeleteFileW((current + L"\\help\\HelpVersion.ini").c_str());
    ::RemoveDirectoryW((current + L"\\help").c_str());
    ::RemoveDirectoryW(current.c_str());
}

TEST_F(DeploymentTest, TaskUserIsTakenOnlyForTheSessionOrOwnAccount) {
    ovelcmd::UserContext& context = ovelcmd::TheUserContext();
    const std::wstring own = ovelcmd::OwnAccountName();
    ASSERT_FALSE(own.empty());
    // The context starts with the process's own account, so that an unknown name and an empty one
    // can both be seen to leave it unchanged.
    context.SetUser(own);
    ovelcmd::ApplyTaskUserName(L"NoSuchOvelUser");
    EXPECT_EQ(context.GetUserName(), own);
    ovelcmd::ApplyTaskUserName(L"");
    EXPECT_EQ(context.GetUserName(), own);

    // The served session's user (this process's account here) is kept.
    ovelcmd::SetUserFromServedSession();
    // Compared without regard to case, as Windows account names do not differ by case and the
    // session may report another spelling.
    EXPECT_TRUE(ovel::EqualsNoCase(context.GetUserName(), own)) << ::testing::PrintToString(context.GetUserName());

    // Served from another session than the console's (Wine runs one: it is
    // put in place of this process's own), the console's user is not taken.
    context.SetUser(L"NoSuchOvelUser");
    // Adding 1 gives a session number that cannot be the console's. The name set just before marks
    // the context: it stays only if neither of the two calls below replaces it, even with the
    // process's own account.
    ovelcmd::seams::SetServedSession(::WTSGetActiveConsoleSessionId() + 1, L"S-1-5-21-1-2-3-1005");
    ovelcmd::SetUserFromServedSession();
    ovelcmd::ApplyTaskUserName(own);
    // The replaced session holds for the whole process, so it is taken back as soon as the calls
    // under test are done.
    ovelcmd::seams::SetServedSession(0, nullptr);
    EXPECT_EQ(context.GetUserName(), L"NoSuchOvelUser");
}

// The suite's machine keys go from both registry views (the 32-bit boot
// tools keep their settings in the 32-bit one); a neighbour key stays.
TEST_F(DeploymentTest, BothRemovalTasksDeleteTheSuiteKeysInBothRegistryViews) {
    // It lies beside the suite's keys under the same parent, so a removal that deleted the whole
    // parent would be noticed.
    constexpr wchar_t kNeighbour[] = L"Software\\Korvane\\NotTheSuite";
    for (const wchar_t* command : {L"CmdDeployment::CmdUninstallTask", L"CmdDeployment::CmdUninstallTaskForWin8"}) {
        const std::string name = ::testing::PrintToString(std::wstring(command));
        for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            // The same value is planted in both views, so a removal that works in only one of them
            // leaves a "Left" behind and fails with the view named in the message.
            for (const wchar_t* key : {kSettings, kPdlcore, kHub, L"Software\\Korvane\\OvelSpeedUpManager"})
                testsupport::RegSetDword(HKEY_LOCAL_MACHINE, key, L"Left", 1, view);
            testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kNeighbour, L"Kept", 1, view);
        }
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettings, L"FastBiosMode", 1, KEY_WOW64_32KEY);
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettings, L"HiberOff_NotAsk", 1, KEY_WOW64_32KEY);

        Push(command, "");
        for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            const std::string where = name + (view == KEY_WOW64_32KEY ? " 32-bit view" : " 64-bit view");
            for (const wchar_t* key : {kSettings, kPdlcore, kHub, L"Software\\Korvane\\OvelSpeedUpManager"})
                EXPECT_FALSE(Dword(key, L"Left", view)) << where << " " << ::testing::PrintToString(std::wstring(key));
            EXPECT_EQ(Dword(kNeighbour, L"Kept", view), 1u) << where;
        }
        EXPECT_FALSE(Dword(kSettings, L"FastBiosMode", KEY_WOW64_32KEY)) << name;
        EXPECT_FALSE(Dword(kSettings, L"HiberOff_NotAsk", KEY_WOW64_32KEY)) << name;
    }
    // The neighbour is meant to survive the removal and Clean does not know it, so the test
    // removes it itself.
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kNeighbour, view);
}

// The suite's keys in the user's hive are the user's to change: one made a
// registry link to a machine key, another holding one. The removal deletes
// the links as links; the machine keys they name stay whole.
TEST_F(DeploymentTest, TheRemovalDeletesLinksInTheUsersHiveNotWhatTheyName) {
    // The process number keeps this tree apart from that of another test process. The targets lie
    // outside the suite's keys, so nothing but a followed link could lead the removal to them.
    const std::wstring machine = L"Software\\OvelTests\\deployment-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring named = machine + L"\\Named";
    const std::wstring below = machine + L"\\Below";
    const std::wstring holder = std::wstring(kMovieColour) + L"\\Linked";
    // The key "Inner" below the link's target is checked too, because a deletion that follows the
    // link could empty the target's subkeys and leave the target itself.
    for (const std::wstring& key : {named, named + L"\\Inner", below})
        ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, key, L"Kept", 1));
    // Writing the colour values also creates the movie colour key, which the second link needs as
    // its parent.
    SetUserColourValues(0, 1);
    // A link can only be made where no key exists, so a key left here has to go first. The target
    // is given as a native path, in which \Registry\Machine is HKEY_LOCAL_MACHINE.
    testsupport::RegDeleteTree(HKEY_CURRENT_USER, kPdlcore);
    ASSERT_TRUE(testsupport::RegCreateLink(HKEY_CURRENT_USER, kPdlcore, L"\\Registry\\Machine\\" + named));
    ASSERT_TRUE(testsupport::RegCreateLink(HKEY_CURRENT_USER, holder, L"\\Registry\\Machine\\" + below));

    Push(L"CmdDeployment::CmdUninstallTask", "");
    for (const std::wstring& key : {named, named + L"\\Inner", below})
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, key, L"Kept"), 1u) << testing::PrintToString(key);
    for (const wchar_t* key : {kPdlcore, L"Software\\Korvane\\MovieColorEnhancer"}) {
        ovel::UniqueRegKey left;
        // Opens the link itself instead of its target. Without this option a link left behind
        // could be followed to the machine key, and the answer would be about that key.
        EXPECT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, key, REG_OPTION_OPEN_LINK, KEY_READ, left.put()),
                  ERROR_FILE_NOT_FOUND)
            << testing::PrintToString(std::wstring(key));
    }
    // Needed for the case that the removal left a link: both go before the tree they point into is
    // deleted.
    testsupport::RegDeleteLink(HKEY_CURRENT_USER, holder);
    testsupport::RegDeleteLink(HKEY_CURRENT_USER, kPdlcore);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, machine);
}

TEST_F(DeploymentTest, BothRemovalTasksPutParkedStartupEntriesBackBeforeDeletingTheStore) {
    const std::wstring tool = machine_.Program(L"tool.exe");
    for (const wchar_t* command : {L"CmdDeployment::CmdUninstallTask", L"CmdDeployment::CmdUninstallTaskForWin8"}) {
        const std::string name = ::testing::PrintToString(std::wstring(command));
        // Each row starts without the entry in the Run key; the one put back by the first removal
        // would otherwise satisfy the check of the second.
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, startuptest::kRunKey, L"Parked", KEY_WOW64_32KEY);
        // The parked entry has quotation marks and an argument, so the comparison below also shows
        // that the command line comes back unchanged.
        PutValue(Store(L"HKLM"), L"Parked", L"\"" + tool + L"\" /parked");
        PutValue(Store(L"Exempt"), L"OvelStart", L"OvelStart");
        ovelcmd::RegisterCurrentPath();
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kFirstStartKey, L"FirstOOBE", 1);
        Push(command, "");
        // ElementsAre asks for exactly this one entry, so the exempted name must not turn up among
        // the start-up programs.
        EXPECT_THAT(Values(MachineRun32()), testing::ElementsAre(RegValue{L"Parked", REG_SZ, L"\"" + tool + L"\" /parked"}))
            << name;
        // Together with the check above this fixes the order: had the store been deleted before
        // the entry was put back, the entry would be in neither place.
        EXPECT_THAT(Values(Store(L"HKLM")), IsEmpty()) << name;
        EXPECT_THAT(Values(Store(L"Exempt")), IsEmpty()) << name << ": the store goes with the suite's keys";
        EXPECT_FALSE(Dword(ovelcmd::kFirstStartKey, L"FirstOOBE")) << name << ": the next installation starts afresh";
        EXPECT_FALSE(Text(ovelcmd::kCurrentPathKey, L"60000", KEY_WOW64_64KEY)) << name;
    }
}

}  // namespace
