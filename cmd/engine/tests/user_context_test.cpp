/*
 * Exercises the helpers that read, write, open and delete registry keys on behalf of a recorded
 * user instead of the account the process runs under. The fixture records SYSTEM as that user, so
 * a helper given HKEY_CURRENT_USER is expected to end up under HKEY_USERS\S-1-5-18, and the tests
 * check the result there with plain registry calls that bypass the helpers. The user record is
 * shared by the whole process: SetUp fills it and TearDown empties it. Later tests plant registry
 * links in the user's hive and check that nothing behind them is reached, and the last one
 * compares key names as plain text, without the fixture.
 */
#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/engine/user_context.h>

#include <ovel/user_hive.h>
#include <testsupport/registry.h>

#include "context_test_util.h"
#include "engine_seams.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <lm.h>

#include <optional>
#include <string>
#include <vector>

using namespace ovelcmd;
using testsupport::RegDeleteTree;
using testsupport::RegGetDword;
using testsupport::RegGetString;

namespace {

// What a GUID read gives when the value is missing, is no string or does not parse.
constexpr wchar_t kNullGuid[] = L"{00000000-0000-0000-0000-000000000000}";
// Both the SID that the name SYSTEM resolves to and the name of its key under HKEY_USERS, so the
// tests compare SIDs and build paths with the same constant.
constexpr wchar_t kSystemHive[] = L"S-1-5-18";

// usri1_priv as the local account database gives it (Wine gives 0 for its
// one user, an administrator on Windows would give 2).
int NetPrivilegeOf(const std::wstring& name) {
    BYTE* buffer = nullptr;
    // Stays 0 when the lookup fails, so an account the database does not hold looks the same as
    // one whose privilege is 0.
    int privilege = 0;
    if (::NetUserGetInfo(nullptr, name.c_str(), 1, &buffer) == NERR_Success)
        privilege = static_cast<int>(reinterpret_cast<USER_INFO_1*>(buffer)->usri1_priv);
    // NetUserGetInfo allocates the buffer and leaves it to the caller to free.
    if (buffer) ::NetApiBufferFree(buffer);
    return privilege;
}

// The engine runs as the one user of the prefix; the system account's hive
// HKEY_USERS\S-1-5-18 stands for "another user's hive" here.
class UserContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The same relative path is used under the user's hive, HKEY_CURRENT_USER and
        // HKEY_LOCAL_MACHINE, so the root a value turns up under tells which hive a helper went
        // to.
        subkey_ = L"Software\\OvelEngineTest\\" + Unique(L"ctx");
        TheUserContext().SetUser(L"SYSTEM");
        // Windows always has the system account's hive; a fresh Wine prefix
        // has none until something writes there.
        ovel::UniqueRegKey hive;
        ::RegCreateKeyExW(HKEY_USERS, kSystemHive, 0, nullptr, 0, KEY_READ, nullptr, hive.put(), nullptr);
    }
    void TearDown() override {
        // Only this test's keys: other tests of the prefix run at the same time.
        RegDeleteTree(HKEY_USERS, SystemPath());
        // The process's own hive and the machine root get keys too: the first when the recorded
        // user has no SID, the second when a test names that root or plants link targets in it.
        RegDeleteTree(HKEY_CURRENT_USER, subkey_);
        RegDeleteTree(HKEY_LOCAL_MACHINE, subkey_);
        // The record outlives the fixture. Emptied, it is filled from the process account at the
        // next query, so SYSTEM does not carry over into a later test.
        TheUserContext().SetUser(L"");
    }
    // Relative to HKEY_USERS, for checks that must not go through the helpers' own redirection.
    std::wstring SystemPath() const { return std::wstring(kSystemHive) + L"\\" + subkey_; }

    // Stores a raw value under the system hive's test key.
    void SetRaw(const std::wstring& name, DWORD type, const void* data, DWORD bytes) {
        // The byte count is stored as given, so the caller decides whether a string's terminating
        // null is part of the value. A failed ASSERT leaves just this function; the calling test
        // goes on.
        ovel::UniqueRegKey key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_USERS, SystemPath().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                                    nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExW(key.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes),
                  ERROR_SUCCESS);
    }
    static std::optional<std::vector<BYTE>> Raw(HKEY root, const std::wstring& path, const std::wstring& name,
                                                DWORD* type) {
        // Gives the stored bytes and type without any conversion. A missing key, a missing value
        // and data over 256 bytes all come back as nullopt; if the key does not open, type is left
        // untouched.
        ovel::UniqueRegKey key;
        if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return std::nullopt;
        std::vector<BYTE> data(256);
        DWORD bytes = static_cast<DWORD>(data.size());
        if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, type, data.data(), &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        // Cut to the size the query reported; otherwise a one-byte value would compare as 256
        // bytes with trailing zeros.
        data.resize(bytes);
        return data;
    }

    std::wstring subkey_;
};

TEST_F(UserContextTest, RecordOfAStoredAccount) {
    EXPECT_EQ(TheUserContext().GetUserName(), L"SYSTEM");
    EXPECT_EQ(TheUserContext().GetUserSid(), kSystemHive);
    EXPECT_TRUE(RefreshLoggedOnUserSid());
    EXPECT_EQ(GetSystemAccountSid(), kSystemHive);

    // A name that resolves to no account is still kept as the name. What shows the failure is the
    // empty SID, privilege 0 and the refresh returning false.
    TheUserContext().SetUser(L"NoSuchAccount_4711");
    EXPECT_EQ(TheUserContext().GetUserName(), L"NoSuchAccount_4711");
    EXPECT_EQ(TheUserContext().GetUserSid(), L"");
    EXPECT_EQ(TheUserContext().GetPrivilege(), 0);
    EXPECT_FALSE(RefreshLoggedOnUserSid());
}

TEST_F(UserContextTest, EmptyRecordTakesThisProcessAccount) {
    TheUserContext().SetUser(L"");
    const std::wstring own = OwnAccountName();
    // An empty name here would let the comparisons below hold without the record ever having been
    // filled.
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(TheUserContext().GetUserName(), own);
    EXPECT_EQ(TheUserContext().GetUserSid(), GetUserSidString(own));
    EXPECT_EQ(TheUserContext().GetPrivilege(), NetPrivilegeOf(own));
}

// A user set while the lazy fill looks the process account up wins.
TEST_F(UserContextTest, UserSetDuringTheLazyFillIsKept) {
    // Emptied first, as the hook runs during the fill that a query on an empty record starts.
    TheUserContext().SetUser(L"");
    seams::SetUserFillHook([] { TheUserContext().SetUser(L"SYSTEM"); });
    // The call whose own fill was overtaken must return the new name as well, not the process
    // account it was looking up.
    const std::wstring name = TheUserContext().GetUserName();
    // Taken out before anything else can start a fill, since the hook would set SYSTEM again.
    seams::SetUserFillHook(nullptr);
    EXPECT_EQ(name, L"SYSTEM");
    EXPECT_EQ(TheUserContext().GetUserSid(), kSystemHive);
}

TEST_F(UserContextTest, EveryValueKindIsWrittenIntoTheUsersHive) {
    const GUID scheme = StringToGuid(L"{a1841308-3541-4fab-bc81-f71556f20b4a}");
    // Values are handed over as text whatever their kind, and the kind decides the registry type
    // they are stored with.
    ASSERT_TRUE(WriteUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Number", kUserValueNumber, L"7", 1));
    ASSERT_TRUE(WriteUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Text", kUserValueText, L"a text \u00e9", 1));
    ASSERT_TRUE(WriteUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Byte", kUserValueByte, L"300", 1));
    ASSERT_TRUE(WriteUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Guid", kUserValueGuid,
                                       L"{a1841308-3541-4fab-bc81-f71556f20b4a}", 1));

    DWORD type = 0;
    EXPECT_EQ(RegGetDword(HKEY_USERS, SystemPath(), L"Number"), 7u);
    EXPECT_EQ(RegGetString(HKEY_USERS, SystemPath(), L"Text"), L"a text \u00e9");
    // A byte keeps the low eight bits of the number: 300 is 0x12C, which leaves 0x2C, or 44.
    EXPECT_EQ(Raw(HKEY_USERS, SystemPath(), L"Byte", &type), (std::vector<BYTE>{44}));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(RegGetString(HKEY_USERS, SystemPath(), L"Guid"), GuidToString(scheme));
    // A GUID text has 36 characters and two braces; with the null that is 39 characters, or 78
    // bytes.
    EXPECT_EQ(Raw(HKEY_USERS, SystemPath(), L"Guid", &type)->size(), 39 * sizeof(wchar_t)) << "with its null";
    // The engine account's own hive is not touched.
    EXPECT_FALSE(RegGetDword(HKEY_CURRENT_USER, subkey_, L"Number").has_value());

    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Number", kUserValueNumber), L"7");
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Text", kUserValueText), L"a text \u00e9");
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Byte", kUserValueByte), L"44");
    // The GUID was given in lower case and comes back in upper case: what is stored is the parsed
    // GUID formatted anew, not the caller's text.
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Guid", kUserValueGuid),
              L"{A1841308-3541-4FAB-BC81-F71556F20B4A}");
}

TEST_F(UserContextTest, TextsAreTurnedIntoNumbersAndGuidsAsTheKindSays) {
    struct Case {
        int kind;
        const wchar_t* text;
        const wchar_t* read_back;
    };
    // Unusable text is not an error: the write succeeds and stores 0 or the null GUID. A number
    // takes leading blanks, a sign and the digits up to the first other character, so "12abc"
    // gives 12. The -5 is stored as a 32-bit value and must be read back as signed, not as
    // 4294967291. A GUID without its braces does not parse.
    const Case cases[] = {
        {kUserValueNumber, L"abc", L"0"},     {kUserValueNumber, L"12abc", L"12"},
        {kUserValueNumber, L"  -5", L"-5"},   {kUserValueNumber, L"", L"0"},
        {kUserValueByte, L"255", L"255"},     {kUserValueByte, L"x", L"0"},
        {kUserValueGuid, L"not a guid", kNullGuid},
        {kUserValueGuid, L"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", kNullGuid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << testing::PrintToString(std::wstring(c.text)));
        // The value name is reused, so each write also has to replace what the previous kind left
        // behind.
        ASSERT_TRUE(WriteUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"V", c.kind, c.text, 1));
        EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"V", c.kind), c.read_back);
    }
}

TEST_F(UserContextTest, KindsWithoutAFormWriteNothing) {
    for (int kind : {0, 2, 5, -2}) {
        EXPECT_FALSE(WriteUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"V", kind, L"1", 1)) << kind;
        // Empty, not "0" or the null GUID that a missing value gives for the number, byte and GUID
        // kinds: the kind itself is turned down.
        EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"V", kind), L"") << kind;
    }
    DWORD type = 0;
    // Looked up directly, because the helper's empty answer above would be the same if some value
    // had been written.
    EXPECT_FALSE(Raw(HKEY_USERS, SystemPath(), L"V", &type).has_value());
    // The key was created all the same.
    ovel::UniqueRegKey key;
    EXPECT_EQ(::RegOpenKeyExW(HKEY_USERS, SystemPath().c_str(), 0, KEY_READ, key.put()), ERROR_SUCCESS);
}

TEST_F(UserContextTest, MissingValuesAndKeysReadAsTheirDefaults) {
    // Makes the key exist, so the next four reads miss the value and not the key.
    ASSERT_TRUE(WriteUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Other", kUserValueNumber, L"1", 1));
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Missing", kUserValueNumber), L"0");
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Missing", kUserValueByte), L"0");
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Missing", kUserValueText), L"");
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Missing", kUserValueGuid), kNullGuid);
    // Without the key the answer is empty for these kinds. A caller can thus tell a missing key
    // from a missing value for numbers, bytes and GUIDs, but not for text.
    for (int kind : {-1, 1, 3, 4})
        EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_ + L"\\Absent", L"Other", kind), L"") << kind;
}

TEST_F(UserContextTest, ReadsTakeStoredValuesAsTheyAre) {
    // Registry strings need not end in a null: no stray characters follow.
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    // Six bytes, three characters and no null; the read has to take the length from the stored
    // size.
    SetRaw(L"Unterminated", REG_SZ, unterminated, sizeof(unterminated));
    const wchar_t expand[] = L"%WINDIR%\\x";
    // Read back with %WINDIR% still in it: environment variables are not expanded.
    SetRaw(L"Expand", REG_EXPAND_SZ, expand, sizeof(expand));
    const DWORD number = 9;
    SetRaw(L"Dword", REG_DWORD, &number, sizeof(number));
    const BYTE one = 200;
    // One byte read as a number must come out as 200, with nothing stray in the upper bytes.
    SetRaw(L"OneByte", REG_BINARY, &one, 1);
    const ULONGLONG wide = 5;
    // Eight bytes do not fit a 32-bit number. The read gives 0 rather than the low half, which
    // would be 5.
    SetRaw(L"Qword", REG_QWORD, &wide, sizeof(wide));
    const std::wstring guid_unterminated = L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
    // 38 characters, or 76 bytes, again without a null.
    SetRaw(L"GuidNoNull", REG_SZ, guid_unterminated.data(), static_cast<DWORD>(guid_unterminated.size() * 2));
    const std::wstring longest(1023, L'y');
    // With its null this is 1024 characters, or 2048 bytes, and is read whole. The 1500 characters
    // below are too long and give an empty text, not a shortened one.
    SetRaw(L"Longest", REG_SZ, longest.c_str(), static_cast<DWORD>((longest.size() + 1) * 2));
    const std::wstring long_text(1500, L'x');
    SetRaw(L"Long", REG_SZ, long_text.c_str(), static_cast<DWORD>((long_text.size() + 1) * 2));

    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Unterminated", kUserValueText), L"abc");
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Expand", kUserValueText), L"%WINDIR%\\x");
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Dword", kUserValueText), L"");
    // A value of the wrong type is treated like a missing one: empty as text, the null GUID as a
    // GUID.
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Dword", kUserValueGuid), kNullGuid);
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"OneByte", kUserValueNumber), L"200");
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Qword", kUserValueNumber), L"0");
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"GuidNoNull", kUserValueGuid),
              L"{8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C}");
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Longest", kUserValueText), longest);
    EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Long", kUserValueText), L"") << "over 1023";
}

TEST_F(UserContextTest, OtherRootsAndUnknownUsersAreNotRedirected) {
    // Redirection applies to HKEY_CURRENT_USER; the machine root is used as named, even with a
    // user recorded.
    ASSERT_TRUE(WriteUserRegistryValue(HKEY_LOCAL_MACHINE, subkey_, L"Machine", kUserValueNumber, L"3", 1));
    EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, subkey_, L"Machine"), 3u);
    EXPECT_FALSE(RegGetDword(HKEY_USERS, SystemPath(), L"Machine").has_value());
    EXPECT_EQ(ReadUserRegistryValue(HKEY_LOCAL_MACHINE, subkey_, L"Machine", kUserValueNumber), L"3");

    // This name has no SID and so no hive to go to, and the helpers fall back to the process's own
    // HKEY_CURRENT_USER.
    TheUserContext().SetUser(L"NoSuchAccount_4711");
    ASSERT_TRUE(WriteUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Own", kUserValueText, L"mine", 1));
    EXPECT_EQ(RegGetString(HKEY_CURRENT_USER, subkey_, L"Own"), L"mine");
    EXPECT_FALSE(RegGetString(HKEY_USERS, SystemPath(), L"Own").has_value());
    ovel::UniqueRegKey key;
    ASSERT_TRUE(OpenUserRegistryKey(subkey_, KEY_READ, key));
    // With no buffers passed, the query just tells whether the value exists in the key that was
    // opened.
    EXPECT_EQ(::RegQueryValueExW(key.get(), L"Own", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
}

TEST_F(UserContextTest, KeysAreOpenedAndDeletedUnderTheUserKeyRoot) {
    // One write makes both missing levels, A and B.
    ASSERT_TRUE(WriteUserRegistryValue(HKEY_CURRENT_USER, subkey_ + L"\\A\\B", L"V", kUserValueNumber, L"1", 1));
    ovel::UniqueRegKey key;
    ASSERT_TRUE(OpenUserRegistryKey(subkey_ + L"\\A\\B", KEY_READ, key));
    EXPECT_EQ(::RegQueryValueExW(key.get(), L"V", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // Closed before the deletes below, since Windows does not remove a deleted key until the last
    // handle to it is closed.
    key.reset();
    EXPECT_FALSE(OpenUserRegistryKey(subkey_ + L"\\A\\Absent", KEY_READ, key));

    EXPECT_FALSE(DeleteUserRegistryKey(subkey_ + L"\\A")) << "a key with subkeys stays";
    // Deletion goes from the leaf up, one key per call; a second delete of the same key reports
    // false.
    EXPECT_TRUE(DeleteUserRegistryKey(subkey_ + L"\\A\\B"));
    EXPECT_TRUE(DeleteUserRegistryKey(subkey_ + L"\\A"));
    EXPECT_FALSE(DeleteUserRegistryKey(subkey_ + L"\\A"));
    EXPECT_FALSE(OpenUserRegistryKey(subkey_ + L"\\A", KEY_READ, key));

    // One level: directly under the user key root.
    const std::wstring top = Unique(L"OvelEngineTestTop");
    ASSERT_TRUE(WriteUserRegistryValue(HKEY_CURRENT_USER, top, L"V", kUserValueNumber, L"1", 1));
    EXPECT_TRUE(RegGetDword(HKEY_USERS, std::wstring(kSystemHive) + L"\\" + top, L"V").has_value());
    // This key lies outside subkey_, so TearDown would not remove it.
    EXPECT_TRUE(DeleteUserRegistryKey(top));
    EXPECT_FALSE(RegGetDword(HKEY_USERS, std::wstring(kSystemHive) + L"\\" + top, L"V").has_value());
}

// A user may make any key of the hive a registry link, here to a key of the
// machine that holds a value and a subkey: no helper reads, writes, makes or
// deletes anything there through the link, wherever it sits on the path.
TEST_F(UserContextTest, NoHelperGoesThroughARegistryLinkInTheUsersHive) {
    const std::wstring target = subkey_ + L"\\Target";
    // A link names its target by the full kernel name, in which HKEY_LOCAL_MACHINE is
    // \Registry\Machine.
    const std::wstring targetName = L"\\Registry\\Machine\\" + target;
    struct Case {
        const char* what;
        const wchar_t* link;    // below the test key of the user's hive
        std::wstring linkTo;    // full name of what it names
        const wchar_t* path;    // the helpers' path below the test key
    };
    // The target has an Inner subkey, so following Mid would find a real key at Mid\Inner.
    // Following Gone would let a create make the missing key in the machine's hive.
    const Case cases[] = {
        {"the key itself", L"Run", targetName, L"Run"},
        {"a level above it", L"Mid", targetName, L"Mid\\Inner"},
        {"a link to a missing key", L"Gone", targetName + L"\\Missing", L"Gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, target, L"Secret", 7));
        ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, target + L"\\Inner", L"Secret", 7));
        // Makes the test key in the user's hive, which the link is then placed in.
        ASSERT_TRUE(WriteUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Own", kUserValueNumber, L"1", 1));
        const std::wstring link = SystemPath() + L"\\" + c.link;
        ASSERT_TRUE(testsupport::RegCreateLink(HKEY_USERS, link, c.linkTo));
        const std::wstring path = subkey_ + L"\\" + c.path;

        EXPECT_FALSE(WriteUserRegistryValue(HKEY_CURRENT_USER, path, L"Written", kUserValueNumber, L"1", 1));
        // A followed link would give "7", and an opened key without the value "0"; empty means
        // that the key was not opened at all.
        EXPECT_EQ(ReadUserRegistryValue(HKEY_CURRENT_USER, path, L"Secret", kUserValueNumber), L"");
        ovel::UniqueRegKey key;
        EXPECT_FALSE(OpenUserRegistryKey(path, KEY_READ, key));
        // The result is not checked, as the path is the link itself in two cases and a key beyond
        // it in the other. What counts is that the target's values below are still there.
        DeleteUserRegistryKey(path);

        EXPECT_FALSE(RegGetDword(HKEY_LOCAL_MACHINE, target, L"Written").has_value());
        EXPECT_FALSE(RegGetDword(HKEY_LOCAL_MACHINE, target + L"\\Inner", L"Written").has_value());
        EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, target, L"Secret"), 7u) << "the named key stays";
        EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, target + L"\\Inner", L"Secret"), 7u);
        EXPECT_FALSE(RegGetDword(HKEY_LOCAL_MACHINE, target + L"\\Missing", L"Written").has_value());
        ovel::UniqueRegKey missing;
        EXPECT_NE(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (target + L"\\Missing").c_str(), 0, KEY_READ, missing.put()),
                  ERROR_SUCCESS)
            << "no key was made where the link points";
        EXPECT_TRUE(testsupport::RegDeleteLink(HKEY_USERS, link));
        // Each round builds the target afresh, so nothing one case did to it can affect the next.
        RegDeleteTree(HKEY_LOCAL_MACHINE, target);
    }
}

// A link made at the name of a missing level between the open that found
// it missing and the create that makes it: the level made is refused before
// anything is made below it, and nothing is made where the link points.
// The create opens such a link as itself; one that followed it (as a create
// without REG_OPTION_OPEN_LINK does) is caught by where the level made is.
TEST_F(UserContextTest, ALinkMadeWhereALevelIsBeingMadeIsRefusedBeforeGoingDeeper) {
    const std::wstring target = subkey_ + L"\\Target";
    const std::wstring targetName = L"\\Registry\\Machine\\" + target;
    using Create = LSTATUS (*)(HKEY, const std::wstring&, REGSAM, ovel::UniqueRegKey&);
    // Has the signature of CreateLevel, so a case can choose either. Without REG_OPTION_OPEN_LINK
    // it returns a handle to the link's target, and the refusal must come from looking at where
    // that key is.
    const Create followingCreate = [](HKEY parent, const std::wstring& level, REGSAM access,
                                      ovel::UniqueRegKey& key) -> LSTATUS {
        return ::RegCreateKeyExW(parent, level.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                 key.put(), nullptr);
    };
    struct Case {
        const char* what;
        const wchar_t* path;    // below the test key of the user's hive
        const wchar_t* linkAt;  // the level at whose name the link appears
        std::wstring linkTo;
        Create create;
    };
    const Case cases[] = {
        {"a level above the key, to a machine key", L"Mid\\Inner", L"Mid", targetName,
         &ovel::user_hive_detail::CreateLevel},
        {"a level above the key, to a missing key", L"Gone\\Inner", L"Gone", targetName + L"\\Missing",
         &ovel::user_hive_detail::CreateLevel},
        {"the key itself, to a missing key", L"Leaf", L"Leaf", targetName + L"\\Missing",
         &ovel::user_hive_detail::CreateLevel},
        {"a level above the key, followed", L"Mid\\Inner", L"Mid", targetName, followingCreate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, target, L"Secret", 7));
        ASSERT_TRUE(WriteUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Own", kUserValueNumber, L"1", 1));
        bool linked = false;
        // Stands in for the create step and makes the link at the last moment, once, when the
        // chosen level comes up. For Mid\Inner the open finds Mid missing, the link appears at
        // Mid, the create gets the link or its target, and the walk must stop before Inner.
        const auto linkThenCreate = [&](HKEY parent, const std::wstring& level, REGSAM access,
                                        ovel::UniqueRegKey& key) {
            if (!linked && level == c.linkAt) linked = testsupport::RegCreateLink(parent, level, c.linkTo);
            return c.create(parent, level, access, key);
        };
        ovel::UniqueRegKey key;
        // Access denied sets the refusal apart from a level that was simply not found.
        EXPECT_EQ(ovel::OpenUserHiveKeyWith(kSystemHive, subkey_ + L"\\" + c.path, KEY_READ | KEY_WRITE, true, key,
                                            linkThenCreate),
                  ERROR_ACCESS_DENIED);
        // Shows that the walk really reached the create of that level; a refusal from an earlier
        // step would prove nothing about the race.
        EXPECT_TRUE(linked) << "the link was not made";
        EXPECT_FALSE(key.valid());
        // Unlike in the test before, the target starts without Inner, so either key existing now
        // means it was made through the link.
        for (const wchar_t* below : {L"\\Inner", L"\\Missing"}) {
            ovel::UniqueRegKey made;
            EXPECT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (target + below).c_str(), 0, KEY_READ, made.put()),
                      ERROR_FILE_NOT_FOUND)
                << "a key was made where the link points: " << testing::PrintToString(std::wstring(below));
        }
        EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, target, L"Secret"), 7u);
        EXPECT_TRUE(testsupport::RegDeleteLink(HKEY_USERS, SystemPath() + L"\\" + c.linkAt));
        RegDeleteTree(HKEY_LOCAL_MACHINE, target);
    }
}

// A link is deleted as the link it is: the key it names stays.
TEST_F(UserContextTest, DeletingALinkInTheUsersHiveLeavesWhatItNames) {
    const std::wstring target = subkey_ + L"\\Target";
    ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, target, L"Secret", 7));
    ASSERT_TRUE(WriteUserRegistryValue(HKEY_CURRENT_USER, subkey_, L"Own", kUserValueNumber, L"1", 1));
    const std::wstring link = SystemPath() + L"\\Run";
    ASSERT_TRUE(testsupport::RegCreateLink(HKEY_USERS, link, L"\\Registry\\Machine\\" + target));
    EXPECT_TRUE(DeleteUserRegistryKey(subkey_ + L"\\Run"));
    EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, target, L"Secret"), 7u);
    ovel::UniqueRegKey gone;
    // REG_OPTION_OPEN_LINK opens the link itself, so "not found" means that the link is gone and
    // not that its target is missing.
    EXPECT_EQ(::RegOpenKeyExW(HKEY_USERS, link.c_str(), REG_OPTION_OPEN_LINK, KEY_READ, gone.put()),
              ERROR_FILE_NOT_FOUND);
    // Removes the link if the delete above failed; otherwise there is nothing left to do. The
    // target goes with subkey_ in TearDown.
    testsupport::RegDeleteLink(HKEY_USERS, link);
}

TEST(UserHiveKeyName, IsTheHivesNameFollowedByThePath) {
    const std::wstring hive = L"\\REGISTRY\\USER\\S-1-5-21-1";
    struct Case {
        const wchar_t* name;
        const wchar_t* path;
        bool at;
    };
    // Letter case is ignored, as are doubled and trailing backslashes in the path, and an empty
    // path means the hive's own key. The match must be exact: another hive, a sibling key or a key
    // further down does not count, nor does an empty name.
    const Case cases[] = {
        {L"\\REGISTRY\\USER\\S-1-5-21-1\\Software\\Run", L"Software\\Run", true},
        {L"\\Registry\\User\\s-1-5-21-1\\software\\RUN", L"Software\\Run", true},
        {L"\\REGISTRY\\USER\\S-1-5-21-1\\Software\\Run", L"Software\\\\Run\\", true},
        {L"\\REGISTRY\\USER\\S-1-5-21-1", L"", true},
        {L"\\REGISTRY\\MACHINE\\Software\\Run", L"Software\\Run", false},
        {L"\\REGISTRY\\USER\\S-1-5-21-2\\Software\\Run", L"Software\\Run", false},
        {L"\\REGISTRY\\USER\\S-1-5-21-1\\Software\\Other", L"Software\\Run", false},
        {L"\\REGISTRY\\USER\\S-1-5-21-1\\Software\\Run\\Below", L"Software\\Run", false},
        {L"", L"Software\\Run", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovel::IsKeyNameOf(c.name, hive, c.path), c.at) << testing::PrintToString(std::wstring(c.name));
    // An empty hive name matches nothing here, even with an empty path, so a hive whose name could
    // not be had does not pass as a match.
    EXPECT_FALSE(ovel::IsKeyNameOf(L"\\REGISTRY\\USER\\S-1-5-21-1", L"", L""));
}

}  // namespace
