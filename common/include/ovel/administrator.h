// Who counts as an administrator, for the shield icon and for the command
// server's elevation gate alike: the local system, or an account whose token
// holds the Administrators group, enabled or deny-only. Under UAC an
// administrator's programs run with the group deny-only; the account is still
// an administrator (user permission level 2), is shown no shield icon and is
// never held. A standard user's token does not hold the group at all.
// Header-only: the command server reads peers' tokens with it.
#pragma once

#include <windows.h>

#include <new>
#include <vector>

namespace ovelcmd {

// The decision on a token's user and groups.
[[nodiscard]] inline bool IsAdministratorAccount(PSID user, const TOKEN_GROUPS* groups) noexcept {
    BYTE system[SECURITY_MAX_SID_SIZE], administrators[SECURITY_MAX_SID_SIZE];
    DWORD system_size = sizeof system, administrators_size = sizeof administrators;
    if (user && ::IsValidSid(user) && ::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size) &&
        ::EqualSid(user, system))
        return true;
    if (!groups || !::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &administrators_size))
        return false;
    // Enabled, deny-only or disabled: the account is a member either way.
    for (DWORD i = 0; i < groups->GroupCount; ++i)
        if (::EqualSid(groups->Groups[i].Sid, administrators)) return true;
    return false;
}

// The decision on a token opened with TOKEN_QUERY; false when it cannot be read.
[[nodiscard]] inline bool IsAdministratorToken(HANDLE token) noexcept {
    try {
        auto read = [token](TOKEN_INFORMATION_CLASS kind) {
            DWORD size = 0;
            ::GetTokenInformation(token, kind, nullptr, 0, &size);
            std::vector<BYTE> data(size);
            if (size == 0 || !::GetTokenInformation(token, kind, data.data(), size, &size)) data.clear();
            return data;
        };
        const std::vector<BYTE> user = read(TokenUser);
        const std::vector<BYTE> groups = read(TokenGroups);
        if (user.empty()) return false;
        return IsAdministratorAccount(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid,
                                      groups.empty() ? nullptr : reinterpret_cast<const TOKEN_GROUPS*>(groups.data()));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace ovelcmd
