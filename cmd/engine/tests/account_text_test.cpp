/*
 * Checks the conversions between account names, SIDs, GUIDs and their texts, using the accounts of
 * the machine that runs the tests. Failure is expected to show as an empty text, a null SID or the
 * null GUID, never as an exception.
 */
#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/engine/user_context.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

namespace {

using ovelcmd::GetUserSidString;
using ovelcmd::GuidToString;
using ovelcmd::StringToGuid;

constexpr wchar_t kNullGuid[] = L"{00000000-0000-0000-0000-000000000000}";

TEST(AccountText, SidTextsOfKnownAndUnknownAccounts) {
    EXPECT_EQ(GetUserSidString(L"SYSTEM"), L"S-1-5-18");
    // The own account differs between machines, so just the start is compared; rfind from position
    // 0 can match nowhere else.
    const std::wstring own = GetUserSidString(ovelcmd::OwnAccountName());
    EXPECT_EQ(own.rfind(L"S-1-5-", 0), 0u) << own;
    EXPECT_EQ(GetUserSidString(L"NoSuchAccount_4711"), L"");
}

TEST(AccountText, LookupGivesAHeapSidThatTheCallerFrees) {
    PSID sid = reinterpret_cast<PSID>(1);
    ASSERT_EQ(ovelcmd::LookupAccountSid(L"SYSTEM", &sid), 1);
    ASSERT_NE(sid, nullptr);
    EXPECT_TRUE(::IsValidSid(sid));
    wchar_t* text = nullptr;
    ASSERT_TRUE(::ConvertSidToStringSidW(sid, &text));
    EXPECT_STREQ(text, L"S-1-5-18");
    ::LocalFree(text);
    // The SID goes back to the process heap, unlike its text, which ConvertSidToStringSidW
    // allocates for LocalFree.
    EXPECT_TRUE(::HeapFree(::GetProcessHeap(), 0, sid));

    // A non-null start value proves that the failing lookup itself sets the pointer to null.
    sid = reinterpret_cast<PSID>(1);
    EXPECT_EQ(ovelcmd::LookupAccountSid(L"NoSuchAccount_4711", &sid), 0);
    EXPECT_EQ(sid, nullptr);
    EXPECT_EQ(ovelcmd::LookupAccountSid(L"SYSTEM", nullptr), 0);
}

TEST(AccountText, GuidTextsRoundTripInUpperCase) {
    const GUID high = StringToGuid(L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}");
    EXPECT_EQ(GuidToString(high), L"{8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C}");
    EXPECT_EQ(GuidToString(StringToGuid(L"{8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C}")), GuidToString(high));
    EXPECT_EQ(GuidToString(GUID{}), kNullGuid);
}

TEST(AccountText, AnyOtherTextGivesTheNullGuid) {
    // Near misses of a valid text: no braces, a digit too few, a digit too many, a wrong
    // separator, a non-hex digit and round brackets.
    for (const wchar_t* text : {L"", L"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635}",
                                L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635cc}", L"{8c5e7fda+e8bf-4a96-9a85-a6e23a8c635c}",
                                L"{zc5e7fda-e8bf-4a96-9a85-a6e23a8c635c}", L"(8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c)",
                                // A ProgID, which CLSIDFromString alone would resolve.
                                L"Shell.Application", L"7"})
        EXPECT_EQ(GuidToString(StringToGuid(text)), kNullGuid) << text;
}

}  // namespace
