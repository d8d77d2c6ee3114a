// The server's single-instance mutex: what its access list grants to tokens
// made to differ, and how a name found taken is told apart.
#include <cmdtransport/transport.h>

#include <ovel/text.h>
#include <testsupport/access.h>
#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

namespace {

std::wstring TestName(const wchar_t* what) {
    return L"OvelServerMutexTest_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + what;
}

using WellKnown = testsupport::WellKnownSid;

// What the object's access list grants to `token` (MAXIMUM_ALLOWED) when
// the object is owned by the local system, as the server's is: the owner's
// own implied rights stay out. 0 when it grants nothing.
DWORD GrantedTo(HANDLE object, HANDLE token) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR original = nullptr;
    EXPECT_EQ(::GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                &original),
              static_cast<DWORD>(ERROR_SUCCESS));
    const GENERIC_MAPPING mapping = {STANDARD_RIGHTS_READ | MUTANT_QUERY_STATE, STANDARD_RIGHTS_WRITE,
                                     STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE, MUTEX_ALL_ACCESS};
    const DWORD granted = testsupport::GrantedBy(dacl, token, mapping);
    ::LocalFree(original);
    return granted;
}

bool IsMember(HANDLE token, WELL_KNOWN_SID_TYPE type) {
    ovel::UniqueHandle impersonation;
    if (!::DuplicateToken(token, SecurityImpersonation, impersonation.put())) return false;
    WellKnown sid(type);
    BOOL member = FALSE;
    return ::CheckTokenMembership(impersonation.get(), sid.get(), &member) && member;
}

// An administrator gets every right; the same token with the administrators
// group deny-only (a UAC-filtered administrator, or a standard user) may
// wait for the mutex if it is an interactive user's, and do nothing else.
TEST(ServerMutex, AdministratorsGetEveryRightOthersOnlyWaitForIt) {
    cmdtransport::ServerMutex mutex = cmdtransport::CreateServerMutex(TestName(L"access"));
    ASSERT_TRUE(mutex.handle);
    EXPECT_FALSE(mutex.existed);

    ovel::UniqueHandle own, filtered;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, own.put()));
    ASSERT_TRUE(IsMember(own.get(), WinBuiltinAdministratorsSid));
    EXPECT_EQ(GrantedTo(mutex.handle.get(), own.get()), static_cast<DWORD>(MUTEX_ALL_ACCESS));

    WellKnown administrators(WinBuiltinAdministratorsSid);
    SID_AND_ATTRIBUTES deny{administrators.get(), 0};
    ASSERT_TRUE(::CreateRestrictedToken(own.get(), 0, 1, &deny, 0, nullptr, 0, nullptr, filtered.put()));
    ASSERT_FALSE(IsMember(filtered.get(), WinBuiltinAdministratorsSid));
    const DWORD expected = IsMember(filtered.get(), WinInteractiveSid) ? SYNCHRONIZE : 0;
    EXPECT_EQ(GrantedTo(mutex.handle.get(), filtered.get()), expected);

    // Without the interactive group too, nothing at all.
    WellKnown interactive(WinInteractiveSid);
    SID_AND_ATTRIBUTES both[] = {{administrators.get(), 0}, {interactive.get(), 0}};
    ovel::UniqueHandle outsider;
    ASSERT_TRUE(::CreateRestrictedToken(own.get(), 0, 2, both, 0, nullptr, 0, nullptr, outsider.put()));
    EXPECT_EQ(GrantedTo(mutex.handle.get(), outsider.get()), 0u);
}

TEST(ServerMutex, ANameFoundTakenIsForeignUnlessThisAccountOwnsIt) {
    struct Case {
        const wchar_t* what;
        const wchar_t* taken_with;  // null: the name is free
        bool opened, existed, foreign;
    };
    const Case cases[] = {
        {L"free", nullptr, true, false, false},
        {L"own", L"", true, true, false},  // taken by an earlier CreateServerMutex
        {L"other-owner", L"O:BAD:(A;;GA;;;WD)", true, true, true},
        {L"closed", L"O:BAD:P(A;;GA;;;SY)", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ovel::Narrow(c.what));
        const std::wstring name = TestName(c.what);
        ovel::UniqueHandle first;
        cmdtransport::ServerMutex earlier;
        if (c.taken_with && c.taken_with[0] == L'\0') {
            earlier = cmdtransport::CreateServerMutex(name);
            ASSERT_TRUE(earlier.handle);
        } else if (c.taken_with) {
            PSECURITY_DESCRIPTOR descriptor = nullptr;
            ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.taken_with, SDDL_REVISION_1,
                                                                               &descriptor, nullptr));
            SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
            first.reset(::CreateMutexW(&attributes, FALSE, name.c_str()));
            ::LocalFree(descriptor);
            ASSERT_TRUE(first);
        }
        const cmdtransport::ServerMutex mutex = cmdtransport::CreateServerMutex(name);
        EXPECT_EQ(mutex.handle.valid(), c.opened);
        EXPECT_EQ(mutex.existed, c.existed);
        EXPECT_EQ(mutex.foreign, c.foreign);
    }
}

}  // namespace
