// The reply and notification mappings both ends make: their mandatory label
// keeps processes below the medium level from reading what they carry.
#include <cmdtransport/security.h>
#include <cmdtransport/transport.h>

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Makes a mapping with CreateFreshMapping and reads its mandatory label back with plain Windows
// calls, so the result does not rest on the library's own reading of it. ReadLabel fills a Label
// from the object's SACL; the test compares that with the medium level and both policies, then
// puts the same handle to QueryObjectOrigin.
struct Label {
    bool present = false;
    DWORD level = 0;
    DWORD policy = 0;
};

// A failed step returns the label with present still false, which the test reports apart from a
// wrong level or policy.
Label ReadLabel(HANDLE object) {
    Label label;
    DWORD needed = 0;
    ::GetKernelObjectSecurity(object, LABEL_SECURITY_INFORMATION, nullptr, 0, &needed);
    // The first query is made only for the size. At least one byte is allocated so that data()
    // points at real storage even when the size came back as 0.
    std::vector<BYTE> descriptor(needed ? needed : 1);
    if (!::GetKernelObjectSecurity(object, LABEL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
        return label;
    BOOL present = FALSE, defaulted = FALSE;
    PACL sacl = nullptr;
    if (!::GetSecurityDescriptorSacl(descriptor.data(), &present, &sacl, &defaulted) || !present || !sacl)
        return label;
    for (DWORD i = 0; i < sacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(sacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != SYSTEM_MANDATORY_LABEL_ACE_TYPE)
            continue;
        auto* mandatory = static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace);
        PSID sid = &mandatory->SidStart;
        label.present = true;
        // The integrity level is the SID's last sub-authority, at index count minus one:
        // S-1-16-8192 has one, so index 0 gives 8192, the medium level.
        label.level = *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1u);
        label.policy = mandatory->Mask;
    }
    return label;
}

TEST(TransportMappings, AreLabelledMediumWithNoReadUpAndNoWriteUp) {
    // The process id in the name keeps test processes running side by side from meeting at one
    // mapping.
    const std::wstring name = L"OvelMappingLabelTest_" + std::to_wstring(::GetCurrentProcessId());
    DWORD error = 0;
    const ovel::UniqueHandle mapping =
        cmdtransport::CreateFreshMapping(name, cmdtransport::LocalSystemSid(), cmdtransport::kMappingSize, error);
    ASSERT_TRUE(mapping) << error;
    const Label label = ReadLabel(mapping.get());
    ASSERT_TRUE(label.present) << "no mandatory label";
    EXPECT_EQ(label.level, static_cast<DWORD>(SECURITY_MANDATORY_MEDIUM_RID));
    EXPECT_EQ(label.policy, static_cast<DWORD>(SYSTEM_MANDATORY_LABEL_NO_READ_UP | SYSTEM_MANDATORY_LABEL_NO_WRITE_UP));

    // The server's origin check still reads it as made at the medium level
    // by this account.
    cmdtransport::ObjectOrigin origin;
    ASSERT_TRUE(cmdtransport::QueryObjectOrigin(mapping.get(), origin));
    EXPECT_EQ(origin.owner, cmdtransport::CurrentUserSid());
    EXPECT_EQ(origin.level, static_cast<DWORD>(SECURITY_MANDATORY_MEDIUM_RID));
}

}  // namespace
