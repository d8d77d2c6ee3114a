// Accounts, process identities and the security of the transport's mappings.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace cmdtransport {

// A security identifier held by value.
class Sid {
public:
    Sid() = default;
    explicit Sid(PSID sid);
    [[nodiscard]] bool empty() const noexcept { return bytes_.empty(); }
    [[nodiscard]] PSID get() const noexcept { return empty() ? nullptr : const_cast<BYTE*>(bytes_.data()); }
    bool operator==(const Sid& other) const noexcept;
    bool operator!=(const Sid& other) const noexcept { return !(*this == other); }
    [[nodiscard]] std::wstring ToString() const;

private:
    std::vector<BYTE> bytes_;
};

Sid LocalSystemSid();
Sid CurrentUserSid();
// "LocalSystem" or "SYSTEM" give the local system account, "S-1-..." is read
// as a SID text, any other name is looked up. Empty when unknown.
Sid AccountSid(const std::wstring& name);
// The account the server's process must run as (machine setting).
Sid ExpectedServerSid();
// The user logged on in a session; empty when none.
Sid SessionUserSid(DWORD session);

struct ProcessIdentity {
    Sid user;
    DWORD session = 0;
    DWORD integrity = 0;  // mandatory label RID; 0 when unknown
    bool admin = false;   // ovelcmd::IsAdministratorToken: UAC-filtered administrators count
};
// False when the process cannot be opened or its account cannot be learned.
bool QueryProcessIdentity(DWORD pid, ProcessIdentity& identity);

// The owner of a kernel object (the handle needs READ_CONTROL).
Sid ObjectOwner(HANDLE object);

// Who made an object: its owner, and the level of its mandatory label. An
// object made by a process below medium carries that process's level; one
// with no label counts as medium, as the system treats it.
struct ObjectOrigin {
    Sid owner;
    DWORD level = 0;  // mandatory label RID
};
// False when the descriptor cannot be read or has no owner (READ_CONTROL).
bool QueryObjectOrigin(HANDLE object, ObjectOrigin& origin);

// Security attributes of an object shared by this process's account and one
// peer account: owned by this account, full access for both, no one else;
// labelled medium with no read-up and no write-up, so a process of either
// account below the medium level can neither read nor write it.
class SharedObjectSecurity {
public:
    explicit SharedObjectSecurity(const Sid& peer);
    SharedObjectSecurity(const SharedObjectSecurity&) = delete;
    SharedObjectSecurity& operator=(const SharedObjectSecurity&) = delete;
    [[nodiscard]] SECURITY_ATTRIBUTES* get() noexcept { return valid_ ? &attributes_ : nullptr; }
    [[nodiscard]] bool valid() const noexcept { return valid_; }

private:
    Sid self_;
    Sid peer_;
    std::vector<BYTE> acl_;
    std::vector<BYTE> label_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool valid_ = false;
};

// Creates a page-file mapping of `size` bytes under `name` for this account
// and `peer`. A mapping of that name that exists already is refused (someone
// else made it): null, with ERROR_ALREADY_EXISTS in `error`.
ovel::UniqueHandle CreateFreshMapping(const std::wstring& name, const Sid& peer, std::size_t size, DWORD& error);

}  // namespace cmdtransport
