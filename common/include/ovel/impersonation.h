// The calling thread acting as another account for a scope: what it opens,
// creates and renames meanwhile is checked against that account's rights.
#pragma once

#include <windows.h>

namespace ovel {

class Impersonation {
public:
    // A primary or impersonation token (TOKEN_QUERY | TOKEN_DUPLICATE).
    explicit Impersonation(HANDLE token) noexcept : active_(token && ::ImpersonateLoggedOnUser(token)) {}
    ~Impersonation() {
        if (active_) ::RevertToSelf();
    }
    Impersonation(const Impersonation&) = delete;
    Impersonation& operator=(const Impersonation&) = delete;
    // False when the thread could not take the token: do nothing then.
    [[nodiscard]] bool Active() const noexcept { return active_; }

private:
    bool active_;
};

}  // namespace ovel
