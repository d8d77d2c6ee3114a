// The UAC level: the two tables, and the machine policy key written only
// for an administrator user.
#include "bios_feature_fixture.h"

#include <ovelcmd/system/uac_level.h>

#include <ovelcmd/engine/user_context.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <optional>

using namespace bios1test;

namespace {

using ovelcmd::UacValues;

// Relative to HKEY_LOCAL_MACHINE: reads and writes here touch the machine's real policy values, so
// a test that writes them has to put them back.
constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
// The order matches the fields of UacValues. WriteAll, ReadAll and the fixture's saved_ all go by
// these indexes, so a reordering here would silently swap values.
constexpr const wchar_t* kNames[] = {L"EnableLUA", L"PromptOnSecureDesktop", L"ConsentPromptBehaviorAdmin"};

// Gives nullopt for a missing value and also for one that is not a REG_DWORD, since the type
// filter makes the read fail.
std::optional<DWORD> ReadPolicy(const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, kPolicyKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// Sets the value, or deletes it when given nullopt, so a result of ReadPolicy can be written back
// as it was. Deleting a value that is already missing is no failure here, as that status is
// ignored. The ASSERT leaves only this helper; the calling test runs on.
void WritePolicy(const wchar_t* name, std::optional<DWORD> value) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPolicyKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value) ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), sizeof(DWORD));
    else ::RegDeleteValueW(key, name);
    ::RegCloseKey(key);
}

void WriteAll(std::optional<DWORD> lua, std::optional<DWORD> secure, std::optional<DWORD> consent) {
    WritePolicy(kNames[0], lua);
    WritePolicy(kNames[1], secure);
    WritePolicy(kNames[2], consent);
}

// A missing value reads as 99, not 0, so that a comparison can tell a deleted value from one
// written as zero.
UacValues ReadAll() {
    return {static_cast<int>(ReadPolicy(kNames[0]).value_or(99)), static_cast<int>(ReadPolicy(kNames[1]).value_or(99)),
            static_cast<int>(ReadPolicy(kNames[2]).value_or(99))};
}

TEST(UacLevelTables, ReadingTable) {
    struct Case {
        UacValues values;
        int level;
    };
    // Zero means that the values match no level. With enableLua 0 the other two don't matter: {0,
    // 7, 9} is still level 4. With it at 1 all three must fit: {1, 2, 5} gives 0, although {1, 1,
    // 5} is level 2.
    const Case cases[] = {
        {{1, 1, 2}, 1}, {{1, 1, 5}, 2}, {{1, 0, 5}, 3}, {{1, 0, 0}, 4}, {{0, 0, 0}, 4}, {{0, 7, 9}, 4},
        {{1, 1, 0}, 0}, {{1, 1, 1}, 0}, {{1, 0, 1}, 0}, {{1, 2, 5}, 0}, {{2, 1, 2}, 0}, {{-1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.values.enableLua << " " << c.values.promptOnSecureDesktop << " "
                                          << c.values.consentPromptBehaviorAdmin);
        EXPECT_EQ(ovelcmd::UacLevelOf(c.values), c.level);
    }
}

TEST(UacLevelTables, WritingTableLeavesOtherLevelsAlone) {
    EXPECT_EQ(ovelcmd::UacValuesOf(1, 8), (UacValues{1, 1, 2}));
    EXPECT_EQ(ovelcmd::UacValuesOf(2, 8), (UacValues{1, 1, 5}));
    EXPECT_EQ(ovelcmd::UacValuesOf(3, 9), (UacValues{1, 0, 5}));
    // Never notify keeps UAC on only on Windows 8.
    EXPECT_EQ(ovelcmd::UacValuesOf(4, 9), (UacValues{1, 0, 0}));
    EXPECT_EQ(ovelcmd::UacValuesOf(4, 8), (UacValues{0, 0, 0}));
    for (int level : {0, 5, -1, 100}) EXPECT_FALSE(ovelcmd::UacValuesOf(level, 9).has_value()) << level;
}

// The policy key is prefix-wide: the test keeps and restores its values.
class UacLevelTest : public BiosFeatureTest {
protected:
    void SetUp() override {
        BiosFeatureTest::SetUp();
        // Taken before the test body writes anything; nullopt records a value that was missing,
        // and TearDown deletes it again.
        for (int i = 0; i < 3; ++i) saved_[i] = ReadPolicy(kNames[i]);
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) WritePolicy(kNames[i], saved_[i]);
        BiosFeatureTest::TearDown();
    }
    std::optional<DWORD> saved_[3];
};

TEST_F(UacLevelTest, ReadsMissingValuesAsZero) {
    WriteAll(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(ovelcmd::GetUacLevel(), 4);
    // With the missing consent value taken as zero this is {1, 1, 0}, which matches no level.
    WriteAll(1, 1, std::nullopt);
    EXPECT_EQ(ovelcmd::GetUacLevel(), 0);
    WriteAll(1, 0, 5);
    EXPECT_EQ(ovelcmd::GetUacLevel(), 3);
}

TEST_F(UacLevelTest, WritesOnlyLevelsOneToFourForAnAdministrator) {
    WriteAll(1, 1, 2);
    struct Case {
        int level;
        int privilege;
    };
    // The first three cases have the administrator privilege, 2, but a level outside 1 to 4; the
    // others have a valid level but a lower privilege. The starting values are level 1, which no
    // case asks for, so a write let through would show in ReadAll.
    for (const Case& c : {Case{0, 2}, Case{5, 2}, Case{-1, 2}, Case{3, 1}, Case{3, 0}, Case{4, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.level << " " << c.privilege);
        EXPECT_FALSE(ovelcmd::SetUacLevel(c.level, c.privilege));
        EXPECT_EQ(ReadAll(), (UacValues{1, 1, 2}));
    }
    EXPECT_TRUE(ovelcmd::SetUacLevel(3, 2));
    EXPECT_EQ(ReadAll(), (UacValues{1, 0, 5}));
    EXPECT_EQ(ovelcmd::GetUacLevel(), 3);
}

// A write that fails part-way (the key's access changed, the registry full)
// leaves the key as it was, a missing value missing again.
const wchar_t* g_failingValue = nullptr;
// Stands in for the registry write of SetUacLevel. It refuses the value named by g_failingValue
// before touching the registry and really writes or deletes the others; with a null name it
// refuses none.
bool WriteFailingAt(const wchar_t* name, std::optional<int> value) {
    if (g_failingValue && std::wcscmp(name, g_failingValue) == 0) return false;
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPolicyKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const DWORD number = value ? static_cast<DWORD>(*value) : 0;
    const LONG status = value ? ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                                 sizeof number)
                              : ::RegDeleteValueW(key, name);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

TEST_F(UacLevelTest, AWriteThatFailsPartWayPutsBackWhatWasWritten) {
    struct Case {
        const wchar_t* failing;
        std::optional<DWORD> lua, secure, consent;
    };
    // Level 4 is {0, 0, 0} or {1, 0, 0} depending on the Windows version. Both differ from every
    // starting row, and the last row checks that a value missing before is deleted again rather
    // than left as zero.
    const Case cases[] = {
        {L"PromptOnSecureDesktop", 1, 1, 2},
        {L"ConsentPromptBehaviorAdmin", 1, 1, 2},
        {L"ConsentPromptBehaviorAdmin", std::nullopt, 1, std::nullopt},
    };
    ovelcmd::SetUacPolicyWrite(&WriteFailingAt);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        // Goes through WritePolicy, not the replaced write, so the failure set for the previous
        // case cannot disturb this setup.
        WriteAll(c.lua, c.secure, c.consent);
        g_failingValue = c.failing;
        EXPECT_FALSE(ovelcmd::SetUacLevel(4, 2));
        EXPECT_EQ(ReadPolicy(kNames[0]), c.lua);
        EXPECT_EQ(ReadPolicy(kNames[1]), c.secure);
        EXPECT_EQ(ReadPolicy(kNames[2]), c.consent);
    }
    // The same replaced write now refuses nothing, which shows that the failures above came from
    // the named value alone.
    g_failingValue = nullptr;
    EXPECT_TRUE(ovelcmd::SetUacLevel(3, 2));
    EXPECT_EQ(ReadAll(), (UacValues{1, 0, 5}));
    // The replacement outlasts a single call, so it is taken out before other tests set a level.
    ovelcmd::SetUacPolicyWrite(nullptr);
}

// Through the commands, for the logged-on user's privilege (the local
// account database gives the prefix's one user no administrator privilege,
// so under Wine the level stays).
TEST_F(UacLevelTest, CommandsSetAndGetTheLevel) {
    WriteAll(1, 1, 2);
    const bool administrator = ovelcmd::TheUserContext().GetPrivilege() == 2;
    // The order matters: for an administrator the refused 0 must leave the 2 set just before it.
    // For any other user each read gives 1, the level of the starting {1, 1, 2}.
    for (int level : {2, 0, 3}) {
        OVELCMD_HANDLE set = OVELCMD_GetCommand(L"CmdUAC::SetLevel");
        ASSERT_NE(set, 0u);
        OVELCMD_SetParamValue(set, 0, level);
        // The push itself returns 0 even for a level that is refused; only the level read back
        // shows whether it was set.
        EXPECT_EQ(OVELCMD_PushCommand(set, 1), 0);
        OVELCMD_HANDLE get = Push(L"CmdUAC::GetLevel");
        EXPECT_EQ(Result(get), administrator && level != 0 ? level : administrator ? 2 : 1) << level;
    }
}

}  // namespace
