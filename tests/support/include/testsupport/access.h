// What an access list grants to tokens made to differ: Wine checks no
// registry access list and gives every token the administrators group, so
// a test decides a descriptor by Windows' own access check instead.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>

namespace testsupport {

// A well-known SID held by value.
struct WellKnownSid {
    explicit WellKnownSid(WELL_KNOWN_SID_TYPE type) noexcept {
        DWORD size = sizeof bytes;
        ::CreateWellKnownSid(type, nullptr, bytes, &size);
    }
    PSID get() noexcept { return bytes; }
    BYTE bytes[SECURITY_MAX_SID_SIZE];
};

// This process's token with the administrators group deny-only: the token
// of a standard user, or of an administrator's program under UAC.
ovel::UniqueHandle StandardUserToken();

// What `dacl` grants to `token` (MAXIMUM_ALLOWED, generic rights mapped by
// `mapping`) on an object owned by the local system, so that the owner's
// own implied rights stay out. 0 when it grants nothing.
DWORD GrantedBy(PACL dacl, HANDLE token, const GENERIC_MAPPING& mapping);

// The same for a registry key's access list (64-bit view, or as `view` gives).
DWORD KeyGrants(HKEY root, const wchar_t* path, HANDLE token, REGSAM view = KEY_WOW64_64KEY);

}  // namespace testsupport
