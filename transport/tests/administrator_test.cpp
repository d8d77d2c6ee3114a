// The one meaning of "administrator" for the shield icon and the server's
// gate, on tokens made to differ: this process's, the same filtered as UAC
// filters an administrator's, and its groups without the administrators.
#include <ovel/administrator.h>

#include <ovel/unique_handle.h>

#include <testsupport/access.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

// Checks the administrator decision on whole tokens and on a user SID with a group list. The
// fixture opens this process's token and insists that its administrators group is enabled; one
// test derives a filtered token from it, the other edits a fetched copy of its groups in memory.
// Token data is fetched in two calls, the first only for the size, and a failed fetch gives an
// empty vector, so callers check for that before reading through a cast pointer.
std::vector<BYTE> Information(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> data(size);
    if (!::GetTokenInformation(token, kind, data.data(), size, &size)) data.clear();
    return data;
}

using WellKnown = testsupport::WellKnownSid;

// The attributes of the administrators group in the token; 0 when absent.
DWORD AdministratorsAttributes(HANDLE token) {
    std::vector<BYTE> data = Information(token, TokenGroups);
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(data.data());
    WellKnown administrators(WinBuiltinAdministratorsSid);
    // The empty check stands first because groups points at no data when the fetch failed.
    for (DWORD i = 0; !data.empty() && i < groups->GroupCount; ++i)
        if (::EqualSid(groups->Groups[i].Sid, administrators.get())) return groups->Groups[i].Attributes;
    return 0;
}

class AdministratorDecision : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, token_.put()));
        ASSERT_NE(AdministratorsAttributes(token_.get()) & SE_GROUP_ENABLED, 0u) << "the prefix's user is an administrator";
    }
    ovel::UniqueHandle token_;
};

TEST_F(AdministratorDecision, AnAdministratorCountsElevatedOrFilteredByUac) {
    EXPECT_TRUE(ovelcmd::IsAdministratorToken(token_.get()));

    WellKnown administrators(WinBuiltinAdministratorsSid);
    SID_AND_ATTRIBUTES deny{administrators.get(), 0};
    ovel::UniqueHandle filtered;
    // A SID given to be disabled stays in the new token's groups but turns deny-only, so the
    // lookup below still finds it.
    ASSERT_TRUE(::CreateRestrictedToken(token_.get(), 0, 1, &deny, 0, nullptr, 0, nullptr, filtered.put()));
    ASSERT_EQ(AdministratorsAttributes(filtered.get()) & (SE_GROUP_ENABLED | SE_GROUP_USE_FOR_DENY_ONLY),
              static_cast<DWORD>(SE_GROUP_USE_FOR_DENY_ONLY));
    EXPECT_TRUE(ovelcmd::IsAdministratorToken(filtered.get())) << "shown no shield icon, so never held";
}

TEST_F(AdministratorDecision, AStandardUserDoesNotAndTheLocalSystemDoes) {
    std::vector<BYTE> user = Information(token_.get(), TokenUser);
    std::vector<BYTE> data = Information(token_.get(), TokenGroups);
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(data.empty());
    // This SID and those in the group list lie inside the two vectors, which must outlive their
    // use.
    PSID self = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(data.data());

    // A standard user's token: the same groups without the administrators.
    WellKnown administrators(WinBuiltinAdministratorsSid);
    DWORD kept = 0;
    // Closes the gaps in place: kept never passes i, so no unread entry is overwritten. Groups A,
    // administrators, B become A, B with kept 2.
    for (DWORD i = 0; i < groups->GroupCount; ++i)
        if (!::EqualSid(groups->Groups[i].Sid, administrators.get())) groups->Groups[kept++] = groups->Groups[i];
    ASSERT_LT(kept, groups->GroupCount);
    groups->GroupCount = kept;
    EXPECT_FALSE(ovelcmd::IsAdministratorAccount(self, groups));
    EXPECT_FALSE(ovelcmd::IsAdministratorAccount(self, nullptr));

    WellKnown system(WinLocalSystemSid);
    // The account's own SID decides here, as the list holds no administrators and the next call
    // passes none.
    EXPECT_TRUE(ovelcmd::IsAdministratorAccount(system.get(), groups));
    EXPECT_TRUE(ovelcmd::IsAdministratorAccount(system.get(), nullptr));
    EXPECT_FALSE(ovelcmd::IsAdministratorToken(nullptr));
}

}  // namespace
