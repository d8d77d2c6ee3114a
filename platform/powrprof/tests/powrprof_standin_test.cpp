// The powrprof.dll stand-in, reached as product code reaches Windows' own:
// linked normally, loaded in its place through the DLL override.
#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <powrprof.h>

#include <cwchar>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Has to match the store's component name, because simctl and the simnb calls below reach the same
// state by that name.
constexpr wchar_t kPower[] = L"PowerSchemes";

constexpr GUID kBalanced = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
constexpr GUID kHighPerformance = {0x8c5e7fda, 0xe8bf, 0x4a96, {0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c}};
constexpr GUID kPowerSaver = {0xa1841308, 0x3541, 0x4fab, {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};
// Belongs to none of the default schemes, so it serves as the unknown scheme until a test imports
// it.
constexpr GUID kImported = {0x12345678, 0x1234, 0x5678, {0x9a, 0xbc, 0xde, 0xf0, 0x12, 0x34, 0x56, 0x78}};

constexpr GUID kVideo = {0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}};
constexpr GUID kDisplayOff = {0x3c0bc021, 0xc8a8, 0x4e07, {0xa9, 0x73, 0x6b, 0x14, 0xcb, 0xcb, 0x2b, 0x7e}};
constexpr GUID kDim = {0x17aaa29b, 0x8b43, 0x4b94, {0xaa, 0xfe, 0x35, 0xf6, 0x4d, 0xaa, 0xf1, 0xee}};
constexpr GUID kSleep = {0x238c9fa8, 0x0aad, 0x41ed, {0x83, 0xf4, 0x97, 0xbe, 0x24, 0x2c, 0x8f, 0x20}};
constexpr GUID kSleepAfter = {0x29f6c1db, 0x86da, 0x48c5, {0x9f, 0xdb, 0xf2, 0xb6, 0x7b, 0x1f, 0x44, 0xda}};
constexpr GUID kNoSubgroup = {0xfea3413e, 0x7e05, 0x4911, {0x9a, 0x71, 0x70, 0x03, 0x31, 0xf1, 0xc2, 0x94}};
constexpr GUID kPasswordOnWake = {0x0e796bdb, 0x100d, 0x47d6, {0xa2, 0xd5, 0xf7, 0xd2, 0xda, 0xa5, 0x1f, 0x51}};
// This subgroup and the setting after it have no built-in value, which lets a test see a setting
// come into being by being written.
constexpr GUID kDisk = {0x0012ee47, 0x9041, 0x4b5d, {0x9b, 0x77, 0x53, 0x5f, 0xba, 0x8b, 0x14, 0x42}};
constexpr GUID kAhciLinkPower = {0x0b2d69d7, 0xa2a1, 0x449c, {0x96, 0x80, 0xf9, 0x1c, 0x70, 0x52, 0x1c, 0x60}};

// StringFromGUID2 writes upper-case hex digits, while the store and its call record use lower
// case. Without the conversion, comparisons with stored text would fail.
std::wstring Text(const GUID& g) {
    wchar_t text[40];
    StringFromGUID2(g, text, 40);
    std::wstring s = text;
    for (wchar_t& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

// Enumerates by rising index until a call returns non-zero. Any error ends the loop just as the
// end of the list does, so a failing export shows up as a short or empty list.
std::vector<GUID> Schemes() {
    std::vector<GUID> schemes;
    for (ULONG i = 0;; ++i) {
        GUID g;
        // Set again for each call because the parameter is in and out: buffer size going in, size
        // reported coming out.
        DWORD size = sizeof g;
        if (PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, i, reinterpret_cast<UCHAR*>(&g), &size) != 0)
            break;
        schemes.push_back(g);
    }
    return schemes;
}

std::vector<std::wstring> SchemeTexts() {
    std::vector<std::wstring> texts;
    for (const GUID& g : Schemes()) texts.push_back(Text(g));
    return texts;
}

// Gives "(failed)" instead of a GUID when the export fails, so a comparison with a scheme's text
// reports a mismatch rather than reading a null pointer.
std::wstring ActiveText() {
    GUID* active = nullptr;
    if (PowerGetActiveScheme(nullptr, &active) != ERROR_SUCCESS) return L"(failed)";
    std::wstring t = Text(*active);
    EXPECT_EQ(LocalFree(active), nullptr);  // Windows hands out LocalAlloc memory
    return t;
}

// Asks for the size with a null buffer, then reads into a buffer of that size. Sizes are in bytes
// and have to include the terminator, since the result is taken as a C string: "Balanced" needs 18
// bytes, or 9 characters.
std::wstring FriendlyName(const GUID& scheme) {
    DWORD size = 0;
    if (PowerReadFriendlyName(nullptr, &scheme, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return L"(failed)";
    std::vector<wchar_t> name(size / sizeof(wchar_t));
    PowerReadFriendlyName(nullptr, &scheme, nullptr, nullptr, reinterpret_cast<UCHAR*>(name.data()), &size);
    return name.data();
}

// Uses EXPECT because gtest's fatal ASSERT macros need a function returning void. The starting
// value matches no index these tests expect, so an output left unwritten fails the caller's
// comparison as well.
DWORD Ac(const GUID& scheme, const GUID& sub, const GUID& setting) {
    DWORD v = 0xDEAD;
    EXPECT_EQ(PowerReadACValueIndex(nullptr, &scheme, &sub, &setting, &v), 0u);
    return v;
}
DWORD Dc(const GUID& scheme, const GUID& sub, const GUID& setting) {
    DWORD v = 0xDEAD;
    EXPECT_EQ(PowerReadDCValueIndex(nullptr, &scheme, &sub, &setting, &v), 0u);
    return v;
}

// Creates a small file for import and leaves deleting it to the caller. The file name matters more
// than the content, since the imported scheme is named after it.
std::wstring TempFile(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    // GetTempPathW returns a path ending in a backslash, so the name can be appended directly.
    std::wstring path = std::wstring(dir) + name;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, "scheme", 6, &written, nullptr);
    // The file is opened with no sharing, so the handle must be closed before the import can open
    // it.
    CloseHandle(f);
    return path;
}

// gtest builds a new fixture for each test, so the simulated instance is set up and torn down
// around each body. The tests count on that: many change schemes or the call record, and most
// begin by expecting the default ones.
class PowerStandin : public ::testing::Test {
protected:
    ScopedSimInstance sim_{L"power"};
};

}  // namespace

TEST_F(PowerStandin, DefaultMachineHasTheThreeWindowsSchemes) {
    EXPECT_EQ(SchemeTexts(), (std::vector<std::wstring>{Text(kBalanced), Text(kHighPerformance), Text(kPowerSaver)}));
    EXPECT_EQ(ActiveText(), Text(kBalanced));
    EXPECT_EQ(FriendlyName(kBalanced), L"Balanced");
    EXPECT_EQ(FriendlyName(kHighPerformance), L"High performance");
    EXPECT_EQ(FriendlyName(kPowerSaver), L"Power saver");

    // Expected indexes on mains (ac) and on battery (dc) for one setting of one scheme.
    struct Case {
        const GUID* scheme;
        const GUID* sub;
        const GUID* setting;
        DWORD ac, dc;
    };
    // The cases cover all three scheme columns, so a column mix-up shows. High performance's 0 on
    // mains is a real value meaning never, and the last case goes through the no-subgroup GUID.
    for (const Case& c : {Case{&kBalanced, &kVideo, &kDisplayOff, 600, 300}, Case{&kBalanced, &kSleep, &kSleepAfter, 1800, 900},
                          Case{&kBalanced, &kVideo, &kDim, 300, 120}, Case{&kHighPerformance, &kSleep, &kSleepAfter, 0, 1800},
                          Case{&kPowerSaver, &kVideo, &kDisplayOff, 300, 120}, Case{&kPowerSaver, &kNoSubgroup, &kPasswordOnWake, 1, 1}}) {
        // Names the scheme and setting when an expectation inside the helpers fails, as the line
        // alone would not tell the cases apart.
        SCOPED_TRACE(Text(*c.scheme) + L" " + Text(*c.setting));
        EXPECT_EQ(Ac(*c.scheme, *c.sub, *c.setting), c.ac);
        EXPECT_EQ(Dc(*c.scheme, *c.sub, *c.setting), c.dc);
    }
}

TEST_F(PowerStandin, EnumerationEndsAndReportsTheBufferSize) {
    GUID g;
    DWORD size = sizeof g;
    // Indexes 0 to 2 are the default schemes, so 3 is the first one past the end.
    EXPECT_EQ(PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, 3, reinterpret_cast<UCHAR*>(&g), &size),
              static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    // A null buffer with size 0 is a size query: it has to answer ERROR_MORE_DATA and report the
    // 16 bytes of a GUID.
    size = 0;
    EXPECT_EQ(PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, 0, nullptr, &size), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(size, sizeof(GUID));
}

// Checks both directions: what the API sets is read by a separate simctl process, and what simctl
// sets is read through the API.
TEST_F(PowerStandin, ActiveSchemeIsSharedWithAnotherProcess) {
    ASSERT_EQ(PowerSetActiveScheme(nullptr, &kPowerSaver), 0u);
    RunResult get = RunProgram(L"simctl.exe", {L"get", kPower, L"Active"});
    EXPECT_EQ(get.exit_code, 0u);
    EXPECT_EQ(get.output, "{a1841308-3541-4fab-bc81-f71556f20b4a}\n");

    // Writes the state directly and not through an export, so it leaves no line in the call record
    // checked at the end.
    ASSERT_EQ(RunProgram(L"simctl.exe", {L"set", kPower, L"Active", L"string", Text(kHighPerformance)}).exit_code, 0u);
    EXPECT_EQ(ActiveText(), Text(kHighPerformance));

    // Both rejected calls must leave the active scheme alone. An unknown GUID and a null one give
    // different errors.
    EXPECT_EQ(PowerSetActiveScheme(nullptr, &kImported), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(PowerSetActiveScheme(nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ActiveText(), Text(kHighPerformance));
    // Rejected calls are recorded too, with a null scheme written as "(none)".
    EXPECT_EQ(simnb::GetLines(kPower, L"Calls"),
              (std::vector<std::wstring>{L"PowerSetActiveScheme " + Text(kPowerSaver), L"PowerSetActiveScheme " + Text(kImported),
                                         L"PowerSetActiveScheme (none)"}));
}

// Starts with one battery index and checks its neighbours, since scheme, subgroup, setting and
// side all have to be part of the key.
TEST_F(PowerStandin, ValueIndexesAreWrittenPerSchemeAndSide) {
    ASSERT_EQ(PowerWriteDCValueIndex(nullptr, &kBalanced, &kVideo, &kDisplayOff, 60), 0u);
    EXPECT_EQ(Dc(kBalanced, kVideo, kDisplayOff), 60u);
    EXPECT_EQ(Ac(kBalanced, kVideo, kDisplayOff), 600u);          // the other side
    EXPECT_EQ(Dc(kPowerSaver, kVideo, kDisplayOff), 120u);        // another scheme
    // A null subgroup is the no-subgroup group.
    ASSERT_EQ(PowerWriteACValueIndex(nullptr, &kBalanced, nullptr, &kPasswordOnWake, 0), 0u);
    EXPECT_EQ(Ac(kBalanced, kNoSubgroup, kPasswordOnWake), 0u);

    // A setting without a default exists once written.
    DWORD v = 0;
    EXPECT_EQ(PowerReadACValueIndex(nullptr, &kBalanced, &kDisk, &kAhciLinkPower, &v), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(PowerWriteACValueIndex(nullptr, &kBalanced, &kDisk, &kAhciLinkPower, 2), 0u);
    EXPECT_EQ(Ac(kBalanced, kDisk, kAhciLinkPower), 2u);

    // Unlike an unknown setting, an unknown scheme is refused on writing as well as on reading.
    EXPECT_EQ(PowerWriteACValueIndex(nullptr, &kImported, &kVideo, &kDisplayOff, 1), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(PowerReadACValueIndex(nullptr, &kImported, &kVideo, &kDisplayOff, &v), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Looks at the first line alone because later writes in this test add more.
    EXPECT_EQ(simnb::GetLines(kPower, L"Calls").front(),
              L"PowerWriteDCValueIndex " + Text(kBalanced) + L" " + Text(kVideo) + L" " + Text(kDisplayOff) + L" 60");
}

TEST_F(PowerStandin, ImportAddsASchemeNamedAfterTheFile) {
    // The API takes a GUID**, hence the cast. kImported is a constant, so the import may read
    // through this pointer but must not write to it.
    GUID* target = const_cast<GUID*>(&kImported);
    // The directory itself is missing, which gives the path error and must leave the three schemes
    // as they were.
    EXPECT_EQ(PowerImportPowerScheme(nullptr, L"C:\\absent\\Optimized.pow", &target), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Schemes().size(), 3u);

    std::wstring file = TempFile(L"Optimized Mode.pow");
    ASSERT_EQ(PowerImportPowerScheme(nullptr, file.c_str(), &target), 0u);
    EXPECT_EQ(target, &kImported);  // a given GUID is used, not replaced
    EXPECT_EQ(SchemeTexts().back(), Text(kImported));
    EXPECT_EQ(FriendlyName(kImported), L"Optimized Mode");
    // The file's content supplies no indexes; an added scheme gets Balanced as Base and so reads
    // its 1800 seconds.
    EXPECT_EQ(Ac(kImported, kSleep, kSleepAfter), 1800u);  // Balanced's values
    // target still holds the GUID just imported, so a second import collides with it.
    EXPECT_EQ(PowerImportPowerScheme(nullptr, file.c_str(), &target), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    // With a null target the import allocates a new GUID, which the caller has to release with
    // LocalFree. The same file can therefore be imported twice, giving 3 + 1 + 1 = 5 schemes.
    GUID* fresh = nullptr;
    ASSERT_EQ(PowerImportPowerScheme(nullptr, file.c_str(), &fresh), 0u);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(SchemeTexts().back(), Text(*fresh));
    EXPECT_EQ(LocalFree(fresh), nullptr);
    EXPECT_EQ(Schemes().size(), 5u);
    DeleteFileW(file.c_str());
}

TEST_F(PowerStandin, DeleteRemovesASchemeButNotTheActiveOne) {
    // Balanced is active on the default machine.
    EXPECT_EQ(PowerDeleteScheme(nullptr, &kBalanced), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Stores an index first, so that the deletion has more than the name, description and Base to
    // remove.
    ASSERT_EQ(PowerWriteACValueIndex(nullptr, &kPowerSaver, &kVideo, &kDisplayOff, 5), 0u);
    ASSERT_EQ(PowerDeleteScheme(nullptr, &kPowerSaver), 0u);
    EXPECT_EQ(SchemeTexts(), (std::vector<std::wstring>{Text(kBalanced), Text(kHighPerformance)}));
    DWORD v = 0;
    EXPECT_EQ(PowerReadACValueIndex(nullptr, &kPowerSaver, &kVideo, &kDisplayOff, &v), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(PowerDeleteScheme(nullptr, &kPowerSaver), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Goes through the raw value names, because the API cannot show leftovers: it refuses reads
    // for a scheme that is no longer listed.
    for (const auto& name : simnb::ValueNames(kPower)) EXPECT_EQ(name.find(Text(kPowerSaver)), std::wstring::npos) << name.c_str();
}

// Restores twice, first with no saved set and then with one, as the two take different sources.
TEST_F(PowerStandin, RestoreDefaultsBringsBackTheWindowsSetOrTheReplacedOne) {
    std::wstring file = TempFile(L"Eco.pow");
    GUID* target = const_cast<GUID*>(&kImported);
    // Changes the machine in four ways, an added scheme, a removed one, a written index and
    // another active scheme, so that the restore has to undo each of them.
    ASSERT_EQ(PowerImportPowerScheme(nullptr, file.c_str(), &target), 0u);
    ASSERT_EQ(PowerDeleteScheme(nullptr, &kHighPerformance), 0u);
    ASSERT_EQ(PowerWriteDCValueIndex(nullptr, &kBalanced, &kVideo, &kDisplayOff, 60), 0u);
    ASSERT_EQ(PowerSetActiveScheme(nullptr, &kImported), 0u);

    ASSERT_EQ(PowerRestoreDefaultPowerSchemes(), 0u);
    EXPECT_EQ(SchemeTexts(), (std::vector<std::wstring>{Text(kBalanced), Text(kHighPerformance), Text(kPowerSaver)}));
    EXPECT_EQ(ActiveText(), Text(kBalanced));
    // The stored 60 must be gone for the built-in 300 to show again.
    EXPECT_EQ(Dc(kBalanced, kVideo, kDisplayOff), 300u);

    // The replaced set is what a later restore brings back.
    ASSERT_EQ(PowerImportPowerScheme(nullptr, file.c_str(), &target), 0u);
    ASSERT_EQ(PowerSetActiveScheme(nullptr, &kImported), 0u);
    ASSERT_EQ(PowerWriteACValueIndex(nullptr, &kImported, &kVideo, &kDisplayOff, 42), 0u);
    ASSERT_EQ(PowerReplaceDefaultPowerSchemes(), 0u);
    // The active scheme cannot be deleted, so Balanced takes over before the imported one is
    // removed.
    ASSERT_EQ(PowerSetActiveScheme(nullptr, &kBalanced), 0u);
    ASSERT_EQ(PowerDeleteScheme(nullptr, &kImported), 0u);
    ASSERT_EQ(PowerRestoreDefaultPowerSchemes(), 0u);
    EXPECT_EQ(SchemeTexts().back(), Text(kImported));
    // The saved set includes which scheme was active, so the restore also undoes the switch to
    // Balanced.
    EXPECT_EQ(ActiveText(), Text(kImported));
    EXPECT_EQ(Ac(kImported, kVideo, kDisplayOff), 42u);
    DeleteFileW(file.c_str());
}

// Covers both kinds of export: those returning an error code pass on the injected one, while a
// BOOLEAN export turns any non-zero code into FALSE.
TEST_F(PowerStandin, InjectedFailuresAreReturned) {
    simnb::SetDword(kPower, L"Fail.PowerWriteDCValueIndex", ERROR_ACCESS_DENIED);
    simnb::SetDword(kPower, L"Fail.PowerGetActiveScheme", ERROR_INVALID_FUNCTION);
    simnb::SetDword(kPower, L"Fail.GetPwrCapabilities", 1);
    EXPECT_EQ(PowerWriteDCValueIndex(nullptr, &kPowerSaver, &kVideo, &kDisplayOff, 1), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The failed write must not have stored its 1, so the built-in 120 still reads. The read
    // itself works because a failure applies to the named export alone.
    EXPECT_EQ(Dc(kPowerSaver, kVideo, kDisplayOff), 120u);
    GUID* active = nullptr;
    EXPECT_EQ(PowerGetActiveScheme(nullptr, &active), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    SYSTEM_POWER_CAPABILITIES caps{};
    EXPECT_FALSE(GetPwrCapabilities(&caps));
}

TEST_F(PowerStandin, CapabilitiesAndSuspendComeFromTheSimulatedNotebook) {
    SYSTEM_POWER_CAPABILITIES caps{};
    ASSERT_TRUE(GetPwrCapabilities(&caps));
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&caps)[20], 0);  // AoAc, the byte the suite reads
    EXPECT_TRUE(caps.LidPresent);
    // Set after a first successful query, so a flag remembered from that call would be caught
    // here.
    simnb::SetDword(kPower, L"AoAc", 1);
    ASSERT_TRUE(GetPwrCapabilities(&caps));
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&caps)[20], 1);

    EXPECT_TRUE(SetSuspendState(TRUE, FALSE, FALSE));
    EXPECT_TRUE(SetSuspendState(FALSE, FALSE, FALSE));
    // The three arguments are recorded in order as 1 or 0, and the calls return TRUE with the test
    // still running.
    EXPECT_EQ(simnb::GetLines(kPower, L"Calls"), (std::vector<std::wstring>{L"SetSuspendState 1 0 0", L"SetSuspendState 0 0 0"}));
}

namespace {

// The size is in bytes and counts the terminator, so L"x" is passed as 4. The API's buffer
// parameter is not const, hence the cast.
DWORD WriteName(const GUID& scheme, const std::wstring& name) {
    return PowerWriteFriendlyName(nullptr, &scheme, nullptr, nullptr,
                                  reinterpret_cast<UCHAR*>(const_cast<wchar_t*>(name.c_str())),
                                  static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
}

// Reads in one call into a fixed buffer of 260 characters, with its size given in bytes. The
// zeroed buffer leaves the text terminated even if the export writes fewer characters.
std::wstring Description(const GUID& scheme) {
    wchar_t text[260] = {};
    DWORD size = sizeof text;
    if (PowerReadDescription(nullptr, &scheme, nullptr, nullptr, reinterpret_cast<UCHAR*>(text), &size) != 0)
        return L"(failed)";
    return text;
}

}  // namespace

TEST_F(PowerStandin, FriendlyNameAndDescriptionAreWrittenAsGiven) {
    // Quotes and shell characters are plain text to the power API.
    const std::wstring name = L"Mode \"x\" & del *";
    ASSERT_EQ(WriteName(kPowerSaver, name), 0u);
    EXPECT_EQ(FriendlyName(kPowerSaver), name);
    // Text outside ASCII has to survive storing and reading back unchanged. Its 5 characters and
    // the terminator make 12 bytes.
    std::wstring description = L"\uc808\uc804 \ubaa8\ub4dc";
    ASSERT_EQ(PowerWriteDescription(nullptr, &kPowerSaver, nullptr, nullptr,
                                    reinterpret_cast<UCHAR*>(description.data()),
                                    static_cast<DWORD>((description.size() + 1) * sizeof(wchar_t))),
              0u);
    EXPECT_EQ(Description(kPowerSaver), description);
    EXPECT_EQ(FriendlyName(kBalanced), L"Balanced");

    EXPECT_EQ(WriteName(kImported, L"x"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A friendly name is written here for a scheme alone, so naming a subgroup is an invalid
    // parameter even though the scheme exists.
    EXPECT_EQ(PowerWriteFriendlyName(nullptr, &kBalanced, &kVideo, nullptr, reinterpret_cast<UCHAR*>(description.data()), 4),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    simnb::SetDword(kPower, L"Fail.PowerWriteFriendlyName", ERROR_ACCESS_DENIED);
    EXPECT_EQ(WriteName(kBalanced, L"y"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(FriendlyName(kBalanced), L"Balanced");
    // The record also holds the name exactly as given, without escaping the quotes.
    EXPECT_EQ(simnb::GetLines(kPower, L"Calls").front(), L"PowerWriteFriendlyName " + Text(kPowerSaver) + L" " + name);
}

TEST_F(PowerStandin, DuplicateCopiesNameAndValues) {
    // Puts a written index next to an unwritten one, the battery side, because a copy gets the two
    // in different ways: by copying the value and through Base.
    ASSERT_EQ(PowerWriteACValueIndex(nullptr, &kPowerSaver, &kVideo, &kDisplayOff, 77), 0u);
    GUID* copy = nullptr;
    ASSERT_EQ(PowerDuplicateScheme(nullptr, &kPowerSaver, &copy), 0u);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SchemeTexts().back(), Text(*copy));
    EXPECT_EQ(FriendlyName(*copy), L"Power saver");
    EXPECT_EQ(Ac(*copy, kVideo, kDisplayOff), 77u);   // written value
    EXPECT_EQ(Dc(*copy, kVideo, kDisplayOff), 120u);  // Power saver's built-in value
    // Source and copy must be independent after duplication, so a write to the copy may not show
    // in Power saver.
    ASSERT_EQ(PowerWriteACValueIndex(nullptr, copy, &kVideo, &kDisplayOff, 5), 0u);
    EXPECT_EQ(Ac(kPowerSaver, kVideo, kDisplayOff), 77u);
    // A non-null destination means the caller chose the GUID, and this one is taken. again points
    // to the same memory as copy, so there is a single LocalFree at the end.
    GUID* again = copy;
    EXPECT_EQ(PowerDuplicateScheme(nullptr, &kPowerSaver, &again), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    GUID* none = nullptr;
    EXPECT_EQ(PowerDuplicateScheme(nullptr, &kImported, &none), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(LocalFree(copy), nullptr);
}
