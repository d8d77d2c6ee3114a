// OvelSpeedupManager as its own process (its test build, whose optical
// drives are simulated) against the BIOS and power-scheme stand-ins, driven
// through its hidden window.
#include <testsupport/icons.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/window.h>

#include <ovel/tirn/probe.h>
#include <ovel/unique_handle.h>
#include <scheme_store.h>

#include <gmock/gmock.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::wstring>;
using Bytes = std::vector<BYTE>;

constexpr wchar_t kProgram[] = L"OvelSpeedupManager_simodd.exe";
constexpr wchar_t kTitle[] = L"OvelSpeedUpManager";
// wParam 1 asks for quiet mode and 0 ends it, while 2 is ignored. With 1, lParam decides the last
// byte of the BIOS request: 0 gives 81 and 1 gives 80.
constexpr UINT kQuietMode = 0x33BE;
constexpr wchar_t kQuietKey[] = L"Software\\Korvane\\OvelSpeedUpManager";
constexpr wchar_t kHubKey[] = L"Software\\Korvane\\settingshub";
constexpr wchar_t kBatteryKey[] = L"SOFTWARE\\Korvane\\OvelBatteryManager";
// Passed in the registry calls below, so that a test of either bitness reads and writes the 32-bit
// side of HKLM\SOFTWARE.
constexpr REGSAM kView = KEY_WOW64_32KEY;

// Lower case with braces, the form ActiveScheme() is compared with directly. Saved scheme texts go
// through Upper() on both sides instead.
constexpr wchar_t kBalanced[] = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";
constexpr wchar_t kHighPerformance[] = L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
constexpr wchar_t kPowerSaver[] = L"{a1841308-3541-4fab-bc81-f71556f20b4a}";

// The two speed commands differ in their seventh byte alone: 00 for quiet, FF for normal.
const std::wstring kQuietOdd = L"E: FF 07 B0 00 00 00 00 00 00 00 00 AA";
const std::wstring kNormalOdd = L"E: FF 07 B0 00 00 00 FF 00 00 00 00 AA";

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(::towupper(c));
    return text;
}

// The BIOS log shows the low byte first, so the request is split that way: a request of 0x1234
// would read "32: 34 12".
std::wstring Probe() {
    wchar_t line[32];
    std::swprintf(line, 32, L"32: %02X %02X", tirn::kProbeRequest & 0xFF, tirn::kProbeRequest >> 8);
    return line;
}

Lines BiosCalls() { return simnb::GetLines(L"Bios", L"Calls"); }
Lines OddRequests() { return simnb::GetLines(L"Odd", L"Requests"); }

// The logs grow line by line and are not emptied by a start or a request. A test clears them right
// before the step it checks; otherwise the lines of start-up stand in front.
void ClearCalls() {
    simnb::DeleteValue(L"Bios", L"Calls");
    simnb::DeleteValue(L"Odd", L"Requests");
    simnb::DeleteValue(powersim::kComponent, L"Calls");
}

// Empty when no scheme is active, which equals none of the scheme constants.
std::wstring ActiveScheme() {
    powersim::StoreAccess store;
    const std::optional<GUID> active = store.Active();
    return active ? powersim::GuidText(*active) : L"";
}

// Takes well-formed GUID text such as the constants above, as the parsed value is used directly.
void SetActiveScheme(const wchar_t* scheme) {
    powersim::StoreAccess store;
    store.SetActive(*powersim::ParseGuid(scheme));
}

// Creates the key when it is missing, so a value can be stored right after ResetState() has
// deleted the whole tree. The caller owns the handle.
ovel::UniqueRegKey QuietKey() {
    ovel::UniqueRegKey key;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kQuietKey, 0, nullptr, 0, KEY_ALL_ACCESS | kView, nullptr, key.put(), nullptr);
    return key;
}

void SetMode(const Bytes& bytes) {
    ::RegSetValueExW(QuietKey().get(), L"Mode", 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Empty when the key or value is missing, the type is not REG_BINARY or the data exceeds 16 bytes.
// An empty result never equals a byte list, so comparing with Bytes{0} also proves that the value
// exists.
std::optional<Bytes> Mode() {
    BYTE data[16] = {};
    DWORD type = 0, size = sizeof data;
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kQuietKey, 0, KEY_QUERY_VALUE | kView, key.put()) != ERROR_SUCCESS ||
        ::RegQueryValueExW(key.get(), L"Mode", nullptr, &type, data, &size) != ERROR_SUCCESS || type != REG_BINARY)
        return std::nullopt;
    return Bytes(data, data + size);
}

// Stored as given, with `bytes` bytes (default: the text and its zero).
void SetSavedScheme(const std::wstring& text, DWORD type = REG_SZ, DWORD bytes = 0) {
    // "garbage" takes (7 + 1) * 2 = 16 bytes. A caller that wants the zero left out passes its own
    // count.
    if (!bytes) bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    ::RegSetValueExW(QuietKey().get(), L"PowerScheme", 0, type, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

// Upper case makes the comparison independent of how the hex digits were written. A missing value
// reads like an empty text.
std::wstring SavedScheme() {
    return Upper(testsupport::RegGetString(HKEY_CURRENT_USER, kQuietKey, L"PowerScheme", kView).value_or(L""));
}

std::wstring ShiftoraPath() {
    wchar_t folder[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramFiles%\\Korvane\\Shiftora", folder, MAX_PATH);
    return folder;
}

// The program under test works on the real registry of the prefix, so the fixture clears those
// keys around each test. Members are destroyed in reverse order, program_ before sim_.
class SpeedupManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before ResetState() deletes it, so that TearDown() can put the value back.
        ecoBefore_ = testsupport::RegGetDword(HKEY_CURRENT_USER, kHubKey, L"ecomode", kView);
        ResetState();
    }

    // No stored state, one CD-ROM drive E:, Balanced active.
    void ResetState() {
        testsupport::RegDeleteTree(HKEY_CURRENT_USER, kQuietKey, kView);
        testsupport::RegDeleteValue(HKEY_CURRENT_USER, kHubKey, L"ecomode", kView);
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey, kView);
        simnb::SetString(L"Odd", L"CdRoms", L"E");
        SetActiveScheme(kBalanced);
    }

    void TearDown() override {
        // The program goes first: closing it in quiet mode writes "Mode" once more, which would
        // bring back a key deleted earlier.
        if (program_.Running()) Close();
        testsupport::RegDeleteTree(HKEY_CURRENT_USER, kQuietKey, kView);
        if (ecoBefore_)
            testsupport::RegSetDword(HKEY_CURRENT_USER, kHubKey, L"ecomode", *ecoBefore_, kView);
        else
            testsupport::RegDeleteValue(HKEY_CURRENT_USER, kHubKey, L"ecomode", kView);
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey, kView);
    }

    // Starts the program and returns once its start-up has run.
    void Start() {
        // A failed ASSERT leaves this function but not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(program_.Start(kProgram, {}));
        window_ = testsupport::WaitForWindow(kTitle);
        ASSERT_NE(window_, nullptr);
        // Answered once the dialog's initialisation is over.
        ASSERT_TRUE(testsupport::Send(window_, WM_NULL, 0, 0));
    }

    // The checks after a request read the logs and the registry at once, so they rely on the
    // message having been handled when this returns.
    void Request(WPARAM on, LPARAM option) { ASSERT_TRUE(testsupport::Send(window_, kQuietMode, on, option)); }

    // Posted and then waited for, up to 30 seconds, since the results of closing are complete once
    // the process has ended.
    void Close() {
        testsupport::Post(window_, WM_CLOSE);
        EXPECT_TRUE(program_.Wait(30000));
    }

    testsupport::ScopedSimInstance sim_{L"speedup"};
    testsupport::Process program_;
    HWND window_ = nullptr;
    std::optional<DWORD> ecoBefore_;
};

// Each row: the stored state before the start and the active scheme after.
TEST_F(SpeedupManagerTest, StartUpResetsSilentSettingsAndRestoresTheScheme) {
    const struct Row {
        const char* name;
        std::optional<Bytes> mode;
        const wchar_t* saved;  // null: no "PowerScheme"
        DWORD eco;
        const wchar_t* ecoScheme;  // "KorvaneEcoMode", without braces
        std::wstring active;
        std::wstring savedAfter;
    } rows[] = {
        {"no key", std::nullopt, nullptr, 0, nullptr, kBalanced, L""},
        {"off", Bytes{0}, kHighPerformance, 0, nullptr, kBalanced, Upper(kHighPerformance)},
        {"on: saved scheme back", Bytes{1}, kHighPerformance, 0, nullptr, kHighPerformance, Upper(kHighPerformance)},
        {"on, nothing saved: active kept and saved", Bytes{1}, nullptr, 0, nullptr, kBalanced, Upper(kBalanced)},
        {"eco mode wins over a saved scheme", Bytes{1}, kHighPerformance, 1, L"a1841308-3541-4fab-bc81-f71556f20b4a",
         kPowerSaver, Upper(kHighPerformance)},
        {"mode of two bytes reads as off", Bytes{1, 1}, kHighPerformance, 0, nullptr, kBalanced,
         Upper(kHighPerformance)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row left "Mode", a scheme and perhaps eco mode behind; without the reset
        // they would decide this row's start.
        ResetState();
        // In the "no key" row neither setter runs, so the program's key is still absent when it
        // starts.
        if (row.mode) SetMode(*row.mode);
        if (row.saved) SetSavedScheme(row.saved);
        if (row.eco) testsupport::RegSetDword(HKEY_CURRENT_USER, kHubKey, L"ecomode", row.eco, kView);
        if (row.ecoScheme) testsupport::RegSetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneEcoMode", row.ecoScheme, kView);
        // After the set-up and before the start, so that the logs hold what start-up does and
        // nothing older.
        ClearCalls();
        Start();
        // The probe, then the request without argument bytes, which switches silent mode off.
        // Start-up sends it even where the stored mode was already off.
        EXPECT_EQ(BiosCalls(), (Lines{Probe(), L"32:"}));
        // The drive is asked to identify itself before it gets the speed command.
        EXPECT_EQ(OddRequests(), (Lines{L"E: 12", kNormalOdd}));
        EXPECT_EQ(Mode(), Bytes{0});
        EXPECT_EQ(ActiveScheme(), row.active);
        // With the mode off or absent the saved scheme is left alone: "no key" ends with none,
        // "off" with the one it had.
        EXPECT_EQ(SavedScheme(), row.savedAfter);
        Close();
    }
}

// Two requests for quiet mode keep the scheme from before the first; off
// brings it back.
TEST_F(SpeedupManagerTest, OnOnOffSavesTheSchemeOnce) {
    Start();
    ClearCalls();
    Request(1, 0);
    EXPECT_EQ(BiosCalls(), (Lines{Probe(), L"32: 01 00 81"}));
    // The default of 9 tells a value that was never written from a real 0 or 1.
    EXPECT_EQ(simnb::GetDword(L"Bios", L"SilentMode", 9), 1u);
    EXPECT_EQ(OddRequests(), (Lines{L"E: 12", kQuietOdd}));
    EXPECT_EQ(Mode(), Bytes{1});
    EXPECT_EQ(SavedScheme(), Upper(kBalanced));
    EXPECT_EQ(ActiveScheme(), kPowerSaver);

    ClearCalls();
    Request(1, 1);
    EXPECT_EQ(BiosCalls(), (Lines{Probe(), L"32: 01 00 80"}));
    // By now Power saver is active. Saving again would store that one, and the off request at the
    // end would bring back Power saver instead of Balanced.
    EXPECT_EQ(SavedScheme(), Upper(kBalanced));
    EXPECT_EQ(ActiveScheme(), kPowerSaver);

    ClearCalls();
    Request(2, 0);  // ignored
    EXPECT_TRUE(BiosCalls().empty());

    // The logs are not cleared after the ignored request, so the exact lists below also show that
    // it reached neither the BIOS nor the drive.
    Request(0, 0);
    EXPECT_EQ(BiosCalls(), (Lines{Probe(), L"32:"}));
    EXPECT_EQ(simnb::GetDword(L"Bios", L"SilentMode", 9), 0u);
    EXPECT_EQ(OddRequests(), (Lines{L"E: 12", kNormalOdd}));
    EXPECT_EQ(Mode(), Bytes{0});
    EXPECT_EQ(ActiveScheme(), kBalanced);
}

// Off with nothing usable saved: the active scheme is saved and stays.
TEST_F(SpeedupManagerTest, OffWithMissingOrMalformedSchemeKeepsTheActiveOne) {
    // 1 + 70 + 1 = 72 characters, against the 38 of a GUID with braces.
    const std::wstring longText = L"{" + std::wstring(70, L'0') + L"}";
    // 38 characters, which its row stores as 38 * 2 = 76 bytes, leaving out the zero.
    const std::wstring unterminated = kHighPerformance;
    const struct Row {
        const char* name;
        std::wstring text;
        DWORD type;
        DWORD bytes;  // 0: text and zero
        bool remove;
    } rows[] = {
        {"missing", L"", REG_SZ, 0, true},
        {"not a GUID", L"garbage", REG_SZ, 0, false},
        {"no opening brace", L"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}", REG_SZ, 0, false},
        {"bad GUID", L"{8c5e7fda}", REG_SZ, 0, false},
        {"too long", longText, REG_SZ, 0, false},
        {"without its zero", unterminated, REG_SZ, static_cast<DWORD>(unterminated.size() * sizeof(wchar_t)), false},
        {"not text", L"{8c5e", REG_BINARY, 0, false},
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.remove)
            testsupport::RegDeleteValue(HKEY_CURRENT_USER, kQuietKey, L"PowerScheme", kView);
        else
            SetSavedScheme(row.text, row.type, row.bytes);
        // Start-up left Balanced active, so a different scheme is set here: Balanced coming back
        // would show.
        SetActiveScheme(kHighPerformance);
        // Quiet mode is already off at this point; the request still goes through the saved
        // scheme.
        Request(0, 0);
        EXPECT_EQ(SavedScheme(), Upper(kHighPerformance));
        EXPECT_EQ(ActiveScheme(), kHighPerformance);
    }
}

TEST_F(SpeedupManagerTest, WithShiftoraInstalledStartUpChangesNothing) {
    const std::wstring folder = ShiftoraPath();
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // Checked by its attributes, as creating the folder also reports an error when it already
    // exists.
    ASSERT_NE(::GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    const std::wstring file = folder + L"\\Shiftora.exe";
    // The file stays empty, as its presence is enough. The temporary handle closes at the end of
    // this statement; held longer, its share mode of 0 would keep the program from opening the
    // file.
    ovel::UniqueHandle(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // Stored as on with a saved scheme, the state in which a plain start would reset BIOS, drive
    // and scheme.
    SetMode({1});
    SetSavedScheme(kHighPerformance);
    ClearCalls();
    Start();
    EXPECT_TRUE(BiosCalls().empty());
    EXPECT_TRUE(OddRequests().empty());
    EXPECT_EQ(Mode(), Bytes{1});
    EXPECT_EQ(ActiveScheme(), kBalanced);
    // The window still switches.
    Request(0, 0);
    EXPECT_EQ(BiosCalls(), (Lines{Probe(), L"32:"}));
    // Start-up left the mode on and the saved scheme untouched, so the off request finds High
    // performance to restore.
    EXPECT_EQ(ActiveScheme(), kHighPerformance);
    // Closed here and not in TearDown(), so that the program has ended before the file and folder
    // are removed.
    Close();
    ::DeleteFileW(file.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

TEST_F(SpeedupManagerTest, SecondStartEndsAtOnce) {
    Start();
    // Cleared once the first process is up, so that a BIOS call from the second would stand alone
    // in the log.
    ClearCalls();
    testsupport::Process second;
    ASSERT_TRUE(second.Start(kProgram, {}));
    ASSERT_TRUE(second.Wait(60000));
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_TRUE(BiosCalls().empty());
    EXPECT_TRUE(program_.Running());
}

// Icon 128 of the program in both sizes, the big and the small one those of
// its hidden window.
TEST_F(SpeedupManagerTest, WindowCarriesIcon128InBothSizes) {
    // The icons are compared with those of the regular program file, not of the test build that is
    // running.
    const std::wstring program = testsupport::SuiteDir() + L"OvelSpeedupManager.exe";
    Start();
    const auto icons = testsupport::ReadWindowIcons(window_);
    EXPECT_EQ(testsupport::IconDifference(icons, program, 128), "");
}

TEST_F(SpeedupManagerTest, ClosingLeavesQuietMode) {
    Start();
    Request(1, 0);
    // Drops the lines of start-up and of the request, leaving those of closing.
    ClearCalls();
    Close();
    EXPECT_EQ(program_.ExitCode(), 0u);
    EXPECT_EQ(BiosCalls(), (Lines{Probe(), L"32:"}));
    EXPECT_EQ(Mode(), Bytes{0});
    EXPECT_EQ(ActiveScheme(), kBalanced);
}

// A refused request is made once more without the option byte.
TEST_F(SpeedupManagerTest, RefusedSilentModeIsRetriedWithoutTheOption) {
    Start();
    simnb::SetDword(L"Bios", L"Fn32.Status", 0x105);  // low byte 5
    ClearCalls();
    Request(1, 0);
    // One probe serves both attempts, and the second keeps just the first argument byte.
    EXPECT_EQ(BiosCalls(), (Lines{Probe(), L"32: 01 00 81", L"32: 01"}));
    // Both status values have 01 as their high byte, so this pair shows that the low byte alone
    // decides about a retry.
    simnb::SetDword(L"Bios", L"Fn32.Status", 0x100);  // low byte 0: done
    ClearCalls();
    Request(1, 0);
    EXPECT_EQ(BiosCalls(), (Lines{Probe(), L"32: 01 00 81"}));
}

// Without BIOS access quiet mode still switches drives and schemes. On
// Windows 8 the program uses WTIRN.dll, which must report a BIOS mode.
TEST_F(SpeedupManagerTest, WithoutBiosAccessDrivesAndSchemesStillSwitch) {
    const bool windows8 = testsupport::PrefixTag() == L"win8";
    simnb::SetDword(L"Bios", windows8 ? L"BiosMode" : L"Absent", windows8 ? 0 : 1);
    ClearCalls();
    // ClearCalls() does not cover this list, which records how the BIOS library was entered.
    simnb::DeleteValue(L"Bios", L"Entries");
    Start();
    EXPECT_EQ(simnb::GetLines(L"Bios", L"Entries"),
              windows8 ? (Lines{L"WTIRN.dll InitBIOSInterface", L"WTIRN.dll GetBiosMode"}) : Lines{});
    Request(1, 0);
    EXPECT_TRUE(BiosCalls().empty());
    // The drive log was not cleared after the start, so it shows start-up's pair first and then
    // the request's.
    EXPECT_EQ(OddRequests(), (Lines{L"E: 12", kNormalOdd, L"E: 12", kQuietOdd}));
    EXPECT_EQ(Mode(), Bytes{1});
    EXPECT_EQ(ActiveScheme(), kPowerSaver);
}

}  // namespace
