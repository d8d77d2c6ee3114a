// The start-up return to the mode the mode-shift program recorded, on a
// scheme table of the test's own (the maker's two schemes are copies of
// Balanced): the keyboard level, the BIOS silent function through the
// table's accessor, the stored flag and the scheme made active, by mode.
#include "silent_keyboard_fixture.h"

#include <ovelcmd/system/power_mode_table.h>
#include <ovelcmd/system/shiftora_mode.h>

#include <gmock/gmock.h>

#include <objbase.h>
#include <powrprof.h>

#include <memory>
#include <string>
#include <vector>

using namespace bios2test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr wchar_t kShiftoraKey[] = L"Software\\Korvane\\Shiftora";
constexpr wchar_t kMakerScheme[] = L"{5c2d1a40-0b7e-4f3a-9d61-2e8f0c4b7a10}";
constexpr wchar_t kMakerEcoScheme[] = L"{5c2d1a41-0b7e-4f3a-9d61-2e8f0c4b7a10}";
constexpr DWORD kStoredLevel = 3;

GUID Guid(const wchar_t* text) {
    GUID guid{};
    ::CLSIDFromString(text, &guid);
    return guid;
}

class ShiftoraModeTest : public SilentKeyboardTest {
protected:
    void SetUp() override {
        SilentKeyboardTest::SetUp();
        for (const wchar_t* scheme : {kMakerScheme, kMakerEcoScheme}) {
            GUID copy = Guid(scheme);
            GUID* target = &copy;
            const GUID balanced = Guid(kBalanced);
            ASSERT_EQ(::PowerDuplicateScheme(nullptr, &balanced, &target), static_cast<DWORD>(ERROR_SUCCESS));
        }
        holder_.accessor = std::make_unique<ovelcmd::TirnInterface>();
        table_.bios = &holder_;
        table_.korvaneModeScheme = Guid(kMakerScheme);
        table_.highPerformanceScheme = Guid(kHighPerformance);
        table_.korvaneEcoModeScheme = Guid(kMakerEcoScheme);
        table_.powerSaverScheme = Guid(kPowerSaver);
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_Level", kStoredLevel);
        SetBios(L"KeyboardBacklightLevel", 1);
    }

    static void Record(int mode, int changed) {
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kShiftoraKey, L"CurrentMode", static_cast<DWORD>(mode));
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kShiftoraKey, L"ModeChanged", static_cast<DWORD>(changed));
    }
    // The silent flag as the silent-mode model writes it (a DWORD).
    static void StoreSilentFlag(int flag) { ovelcmd::WriteSpeedUpManagerMode(flag); }
    // The flag as this unit writes it: one byte, REG_BINARY.
    static std::vector<BYTE> SilentFlagBytes() {
        BYTE bytes[8] = {};
        DWORD type = 0, size = sizeof bytes;
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"Mode", RRF_RT_ANY, &type, bytes, &size) !=
                ERROR_SUCCESS ||
            type != REG_BINARY)
            return {};
        return std::vector<BYTE>(bytes, bytes + size);
    }
    // The silent writes made, without the support probes.
    static std::vector<std::wstring> SilentWrites() {
        std::vector<std::wstring> writes;
        for (const std::wstring& call : BiosCalls(0x32))
            if (call.rfind(L"32: 01 00 81", 0) == 0 || call.rfind(L"32: 01 00 80", 0) == 0 || call == L"32:")
                writes.push_back(call);
        return writes;
    }

    ovelcmd::PowerModeBiosHolder holder_;
    ovelcmd::PowerModeSchemeTable table_;
};

struct ModeCase {
    const char* name;
    int mode, changed, silentFlag;
    const wchar_t* activeBefore;
    const wchar_t* activeAfter;
    bool keyboardSet;
    std::vector<std::wstring> silentWrites;
    std::vector<BYTE> flagAfter;  // empty: not written as a byte
};

// The table of the modes: the keyboard step of 0 and 1, silent mode left
// first by 0 to 2 (which returns to the maker's scheme from a mode scheme),
// the scheme of each mode, and nothing at all for an unknown mode.
TEST_F(ShiftoraModeTest, EachModeSetsItsKeyboardSilentStepAndScheme) {
    const std::vector<ModeCase> cases = {
        {"normal, unchanged", 0, 0, 0, kHighPerformance, kHighPerformance, true, {}, {}},
        {"normal, changed", 0, 1, 0, kHighPerformance, kMakerScheme, true, {}, {}},
        {"normal, changed, not a mode scheme", 0, 1, 0, kBalanced, kBalanced, true, {}, {}},
        {"normal from silent", 0, 0, 1, kPowerSaver, kMakerScheme, true, {L"32:"}, {0}},
        {"game", 1, 0, 0, kBalanced, kHighPerformance, true, {}, {}},
        {"eco from silent", 2, 0, 1, kPowerSaver, kMakerEcoScheme, false, {L"32:"}, {0}},
        {"silent, flag off", 3, 0, 0, kBalanced, kPowerSaver, false, {L"32: 01 00 81"}, {1}},
        {"silent, flag on", 3, 0, 1, kBalanced, kPowerSaver, false, {L"32: 01 00 80"}, {1}},
        {"unknown mode", 7, 1, 1, kHighPerformance, kHighPerformance, false, {}, {}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Record(c.mode, c.changed);
        StoreSilentFlag(c.silentFlag);
        SetActiveScheme(c.activeBefore);
        SetBios(L"KeyboardBacklightLevel", 1);
        ClearBiosCalls();
        ovelcmd::ApplyStartupModeRequest(table_);
        EXPECT_EQ(ActiveScheme(), Lower(c.activeAfter));
        EXPECT_EQ(Bios(L"KeyboardBacklightLevel"), c.keyboardSet ? kStoredLevel : 1u);
        EXPECT_EQ(SilentWrites(), c.silentWrites);
        EXPECT_EQ(SilentFlagBytes(), c.flagAfter);
        if (c.mode == 3) {
            EXPECT_EQ(Bios(L"SilentMode"), 1u);
            EXPECT_EQ(Bios(L"SilentOption"), c.silentFlag == 0 ? 0x81u : 0x80u);
        }
    }
}

// Nothing recorded: the normal mode, no scheme change, no silent step.
TEST_F(ShiftoraModeTest, MissingValuesApplyTheNormalModeWithoutASchemeChange) {
    SetActiveScheme(kPowerSaver);
    ClearBiosCalls();
    ovelcmd::ApplyStartupModeRequest(table_);
    EXPECT_EQ(ActiveScheme(), Lower(kPowerSaver));
    EXPECT_THAT(BiosCalls(0x78), ElementsAre(L"78: 82 03"));
    EXPECT_THAT(SilentWrites(), IsEmpty());
    EXPECT_EQ(ovelcmd::ReadShiftoraModeChanged(), 0);
    EXPECT_EQ(ovelcmd::ReadSpeedUpManagerMode(), 0);
}

// Without the maker's schemes (all zero) and without an accessor the steps
// still switch what they can: the flag, the Windows schemes.
TEST_F(ShiftoraModeTest, ZeroSchemesAndNoAccessorSkipOnlyTheirOwnStep) {
    table_.korvaneModeScheme = GUID{};
    table_.korvaneEcoModeScheme = GUID{};
    Record(2, 0);
    SetActiveScheme(kBalanced);
    ovelcmd::ApplyStartupModeRequest(table_);
    EXPECT_EQ(ActiveScheme(), Lower(kBalanced)) << "Windows refuses the zero scheme";

    table_.bios = nullptr;
    ClearBiosCalls();
    EXPECT_EQ(ovelcmd::ApplyShiftoraSilentMode(table_, 1), 1);
    EXPECT_THAT(BiosCalls(0x32), IsEmpty());
    EXPECT_EQ(ActiveScheme(), Lower(kPowerSaver));
    EXPECT_EQ(SilentFlagBytes(), std::vector<BYTE>{1});
    EXPECT_EQ(ovelcmd::ReadSpeedUpManagerMode(), 1) << "the byte reads as a number";
    EXPECT_EQ(ovelcmd::ApplyShiftoraSilentMode(table_, 0), 1);
    EXPECT_EQ(ActiveScheme(), Lower(kPowerSaver)) << "the zero maker scheme is refused";
    EXPECT_EQ(SilentFlagBytes(), std::vector<BYTE>{0});
}

// The mode schemes are the game, silent and eco ones; the maker's normal
// scheme and Balanced are not.
TEST_F(ShiftoraModeTest, ModeSchemesAreGameSilentAndEco) {
    const struct {
        const wchar_t* scheme;
        int active;
    } cases[] = {{kHighPerformance, 1}, {kPowerSaver, 1}, {kMakerEcoScheme, 1}, {kMakerScheme, 0}, {kBalanced, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.scheme)));
        SetActiveScheme(c.scheme);
        EXPECT_EQ(ovelcmd::IsModeSchemeActive(table_), c.active);
    }
}

}  // namespace
