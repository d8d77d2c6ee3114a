/*
 * Finds out which account and integrity level stand behind a process or kernel object, and builds
 * the security for the shared objects the transport creates. A Sid holds its own copy of an
 * account identifier, and an empty one stands for a failed lookup, so results are tested for
 * empty. QueryProcessIdentity starts from the process token, while ObjectOwner and
 * QueryObjectOrigin read an object's descriptor through WithDescriptor. CreateFreshMapping applies
 * SharedObjectSecurity to a new mapping and hands out nothing when the name is already taken.
 */
#include <cmdtransport/security.h>

#include <cmdtransport/transport.h>

#include <ovel/administrator.h>

#include <ovel/security_ids.h>
#include <ovel/unique_handle.h>

#include <aclapi.h>
#include <sddl.h>
#include <wtsapi32.h>

#include <memory>

namespace cmdtransport {

namespace {

Sid WellKnown(WELL_KNOWN_SID_TYPE type) {
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    if (!::CreateWellKnownSid(type, nullptr, buffer, &size)) return {};
    return Sid(buffer);
}

std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    // The first call has no buffer and only reports the size needed; its own result does not
    // matter.
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<BYTE> data(size);
    if (!::GetTokenInformation(token, kind, data.data(), size, &size)) return {};
    return data;
}

Sid FromBytes(ovel::SidBytes bytes) { return Sid(bytes.empty() ? nullptr : bytes.data()); }

Sid TokenUserSid(HANDLE token) { return FromBytes(ovel::TokenUserSid(token)); }

// A process whose token this process may not query (a service's process
// seen from a user's process): its account from the session service.
Sid ProcessUserFromSessionService(DWORD pid) {
    WTS_PROCESS_INFOW* list = nullptr;
    DWORD count = 0;
    if (!::WTSEnumerateProcessesW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &list, &count)) return {};
    Sid user;
    for (DWORD i = 0; i < count; ++i) {
        if (list[i].ProcessId == pid && list[i].pUserSid) {
            user = Sid(list[i].pUserSid);
            break;
        }
    }
    ::WTSFreeMemory(list);
    // The account was copied into user, so it outlives the freed list. It stays empty when the
    // process is not listed or its entry has no account.
    return user;
}

}  // namespace

// Copies the bytes, so the caller may free the source afterwards. A null or invalid identifier
// leaves the object empty.
Sid::Sid(PSID sid) {
    if (!sid || !::IsValidSid(sid)) return;
    const DWORD length = ::GetLengthSid(sid);
    bytes_.assign(static_cast<const BYTE*>(sid), static_cast<const BYTE*>(sid) + length);
}

bool Sid::operator==(const Sid& other) const noexcept {
    // EqualSid needs valid identifiers, so empty ones are settled here: two empty ones are equal,
    // an empty and a filled one are not.
    if (empty() || other.empty()) return empty() && other.empty();
    return ::EqualSid(get(), other.get()) != FALSE;
}

std::wstring Sid::ToString() const {
    ovel::UniqueLocal<LPWSTR> text;
    if (empty() || !::ConvertSidToStringSidW(get(), text.put())) return {};
    return text.get();
}

Sid LocalSystemSid() { return WellKnown(WinLocalSystemSid); }

Sid CurrentUserSid() {
    // A process's account does not change: asked once.
    static const Sid user = [] {
        ovel::UniqueHandle token;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return Sid();
        return TokenUserSid(token.get());
    }();
    return user;
}

Sid AccountSid(const std::wstring& name) { return FromBytes(ovel::AccountSid(name)); }

Sid ExpectedServerSid() { return AccountSid(ServerAccountName()); }

Sid SessionUserSid(DWORD session) { return FromBytes(ovel::SessionUserSid(session)); }

// Use identity only after true: it is reset first and may be partly filled on failure. A missing
// integrity label is no failure; integrity then keeps its default.
bool QueryProcessIdentity(DWORD pid, ProcessIdentity& identity) {
    identity = ProcessIdentity{};
    if (!::ProcessIdToSessionId(pid, &identity.session)) return false;
    ovel::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    ovel::UniqueHandle token;
    if (!process || !::OpenProcessToken(process.get(), TOKEN_QUERY, token.put())) {
        // Without the token, neither the integrity level nor the groups can be read. Integrity
        // keeps its default and only the system account counts as administrator.
        identity.user = ProcessUserFromSessionService(pid);
        identity.admin = identity.user == LocalSystemSid();
        return !identity.user.empty();
    }
    identity.user = TokenUserSid(token.get());
    if (identity.user.empty()) return false;

    std::vector<BYTE> label = TokenInformation(token.get(), TokenIntegrityLevel);
    if (!label.empty()) {
        PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
        // The level is the last part of the label's identifier: S-1-16-8192 has one sub-authority,
        // so index 0 gives 8192, the medium level.
        identity.integrity = *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1u);
    }

    identity.admin = ovelcmd::IsAdministratorToken(token.get());
    return true;
}

namespace {

// One query into a buffer that holds any owner-and-label descriptor (this
// runs for every request); a size query and a second try only beyond it.
template <typename Use>
bool WithDescriptor(HANDLE object, SECURITY_INFORMATION what, Use use) {
    alignas(SECURITY_DESCRIPTOR) BYTE buffer[sizeof(SECURITY_DESCRIPTOR_RELATIVE) + 2 * SECURITY_MAX_SID_SIZE + 64];
    DWORD needed = 0;
    std::vector<BYTE> larger;
    PSECURITY_DESCRIPTOR descriptor = buffer;
    if (!::GetKernelObjectSecurity(object, what, descriptor, sizeof buffer, &needed)) {
        // Only a buffer that was too small is worth a second try; needed then holds the size to
        // allocate.
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
        larger.resize(needed);
        descriptor = larger.data();
        if (!::GetKernelObjectSecurity(object, what, descriptor, needed, &needed)) return false;
    }
    // The descriptor lies in buffer or larger, and both end with this call, so use must copy
    // whatever it wants to keep.
    return use(descriptor);
}

Sid DescriptorOwner(PSECURITY_DESCRIPTOR descriptor) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted)) return {};
    return Sid(owner);
}

// The level of the descriptor's mandatory label; medium without one.
bool DescriptorLevel(PSECURITY_DESCRIPTOR descriptor, DWORD& level) {
    level = SECURITY_MANDATORY_MEDIUM_RID;
    BOOL present = FALSE, defaulted = FALSE;
    PACL sacl = nullptr;
    if (!::GetSecurityDescriptorSacl(descriptor, &present, &sacl, &defaulted)) return false;
    if (!present || !sacl) return true;
    for (DWORD i = 0; i < sacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(sacl, i, &ace)) return false;
        // The list can hold entries of other kinds. The first label entry decides the level.
        if (static_cast<const ACE_HEADER*>(ace)->AceType != SYSTEM_MANDATORY_LABEL_ACE_TYPE) continue;
        PSID sid = &static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace)->SidStart;
        // The count must not be zero, because the index below is the count minus one and would
        // wrap around.
        if (!::IsValidSid(sid) || *::GetSidSubAuthorityCount(sid) == 0) return false;
        level = *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1u);
        return true;
    }
    return true;
}

}  // namespace

// Gives an empty Sid both when the query fails and when the object has no owner.
Sid ObjectOwner(HANDLE object) {
    Sid owner;
    WithDescriptor(object, OWNER_SECURITY_INFORMATION, [&](PSECURITY_DESCRIPTOR descriptor) {
        owner = DescriptorOwner(descriptor);
        return true;
    });
    return owner;
}

bool QueryObjectOrigin(HANDLE object, ObjectOrigin& origin) {
    origin = ObjectOrigin{};
    return WithDescriptor(object, OWNER_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION,
                          [&](PSECURITY_DESCRIPTOR descriptor) {
                              origin.owner = DescriptorOwner(descriptor);
                              // An object without an owner is a failure, and its level is then not
                              // read.
                              return !origin.owner.empty() && DescriptorLevel(descriptor, origin.level);
                          });
}

// The descriptor stores pointers to self_, acl_ and label_ and no copies, so those members must
// stay in place while it is in use. valid_ is set last; an early return at any step leaves the
// object invalid.
SharedObjectSecurity::SharedObjectSecurity(const Sid& peer) : self_(CurrentUserSid()), peer_(peer) {
    if (self_.empty()) return;
    // An empty peer, or one equal to this account, adds no second entry: the list then grants
    // access to this account alone.
    const bool two = !peer_.empty() && peer_ != self_;
    // sizeof(ACCESS_ALLOWED_ACE) already counts the first four bytes of the identifier, so the sum
    // is slightly more than needed, which InitializeAcl accepts.
    DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(self_.get());
    if (two) size += sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(peer_.get());
    acl_.resize(size);
    ACL* acl = reinterpret_cast<ACL*>(acl_.data());
    if (!::InitializeAcl(acl, size, ACL_REVISION) ||
        !::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, self_.get()))
        return;
    if (two && !::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, peer_.get())) return;
    const Sid medium = WellKnown(WinMediumLabelSid);
    if (medium.empty()) return;
    // The label goes into a list of its own, because it belongs in the descriptor's SACL and not
    // in the DACL. It stops processes below medium level from reading or writing the object, even
    // where the DACL would let them.
    const DWORD label_size = sizeof(ACL) + sizeof(SYSTEM_MANDATORY_LABEL_ACE) + ::GetLengthSid(medium.get());
    label_.resize(label_size);
    ACL* label = reinterpret_cast<ACL*>(label_.data());
    if (!::InitializeAcl(label, label_size, ACL_REVISION) ||
        !::AddMandatoryAce(label, ACL_REVISION, 0,
                           SYSTEM_MANDATORY_LABEL_NO_WRITE_UP | SYSTEM_MANDATORY_LABEL_NO_READ_UP, medium.get()))
        return;
    if (!::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorOwner(&descriptor_, self_.get(), FALSE) ||
        !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !::SetSecurityDescriptorSacl(&descriptor_, TRUE, label, FALSE))
        return;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    valid_ = true;
}

// Either returns a mapping that this call created, or an empty handle with the reason in error. An
// invalid security object ends the call before anything is created, so no mapping is made with
// default access.
ovel::UniqueHandle CreateFreshMapping(const std::wstring& name, const Sid& peer, std::size_t size, DWORD& error) {
    SharedObjectSecurity security(peer);
    if (!security.valid()) {
        error = ERROR_INVALID_SECURITY_DESCR;
        return {};
    }
    // The size is passed as two 32-bit halves; the widening keeps the shift by 32 valid where
    // size_t has only 32 bits. 65536 bytes give 0 and 65536.
    const unsigned long long bytes = size;
    ovel::UniqueHandle mapping(::CreateFileMappingW(INVALID_HANDLE_VALUE, security.get(), PAGE_READWRITE,
                                                    static_cast<DWORD>(bytes >> 32), static_cast<DWORD>(bytes),
                                                    name.c_str()));
    // Must be read straight after the creation: CreateFileMappingW also succeeds when the name
    // exists, and only the error code tells the two cases apart.
    error = ::GetLastError();
    if (mapping && error == ERROR_ALREADY_EXISTS) return {};
    if (!mapping && error == ERROR_ACCESS_DENIED) error = ERROR_ALREADY_EXISTS;  // someone else's
    if (mapping) error = ERROR_SUCCESS;
    return mapping;
}

}  // namespace cmdtransport
