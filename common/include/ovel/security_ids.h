// Account identities: SIDs of accounts, of tokens' users and of objects' owners.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>
#include <sddl.h>
#include <wtsapi32.h>

#include <string>
#include <vector>

namespace ovel {

// A SID's bytes; empty when there is none.
using SidBytes = std::vector<BYTE>;

inline SidBytes CopySid(PSID sid) {
    if (!sid || !::IsValidSid(sid)) return {};
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return SidBytes(bytes, bytes + ::GetLengthSid(sid));
}

inline bool SameSid(const SidBytes& a, PSID b) {
    return !a.empty() && b && ::IsValidSid(b) && ::EqualSid(const_cast<BYTE*>(a.data()), b);
}

// "LocalSystem", "SYSTEM" or "NT AUTHORITY\SYSTEM", a SID text ("S-1-..."),
// or an account name looked up on this machine.
inline SidBytes AccountSid(const std::wstring& name) {
    if (::lstrcmpiW(name.c_str(), L"LocalSystem") == 0 || ::lstrcmpiW(name.c_str(), L"SYSTEM") == 0 ||
        ::lstrcmpiW(name.c_str(), L"NT AUTHORITY\\SYSTEM") == 0) {
        BYTE sid[SECURITY_MAX_SID_SIZE] = {};
        DWORD size = sizeof sid;
        if (!::CreateWellKnownSid(WinLocalSystemSid, nullptr, sid, &size)) return {};
        return CopySid(sid);
    }
    if (name.size() > 4 && (name.compare(0, 4, L"S-1-") == 0 || name.compare(0, 4, L"s-1-") == 0)) {
        UniqueLocal<PSID> sid;
        if (!::ConvertStringSidToSidW(name.c_str(), sid.put())) return {};
        return CopySid(sid.get());
    }
    DWORD sid_size = 0, domain_size = 0;
    SID_NAME_USE use;
    ::LookupAccountNameW(nullptr, name.c_str(), nullptr, &sid_size, nullptr, &domain_size, &use);
    if (sid_size == 0) return {};
    SidBytes sid(sid_size);
    std::wstring domain(domain_size + 1, L'\0');
    if (!::LookupAccountNameW(nullptr, name.c_str(), sid.data(), &sid_size, domain.data(), &domain_size, &use))
        return {};
    return sid;
}

// The SID's text form (S-1-5-...); empty when there is none.
inline std::wstring SidText(const SidBytes& sid) {
    if (sid.empty()) return {};
    UniqueLocal<wchar_t*> text;
    if (!::ConvertSidToStringSidW(const_cast<BYTE*>(sid.data()), text.put()) || !text) return {};
    return text.get();
}

// The user of a token (TOKEN_QUERY).
inline SidBytes TokenUserSid(HANDLE token) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    return CopySid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// True only when the token's user can be read and is `expected`.
inline bool TokenUserIs(HANDLE token, const SidBytes& expected) {
    SidBytes user = TokenUserSid(token);
    return !user.empty() && SameSid(expected, user.data());
}

// Whether the SID is the local system's (S-1-5-18). Its account name is
// translated on some language versions of Windows: only the SID tells.
inline bool IsLocalSystemSid(const SidBytes& sid) noexcept {
    PSID bytes = const_cast<BYTE*>(sid.data());
    return !sid.empty() && ::IsValidSid(bytes) && ::IsWellKnownSid(bytes, WinLocalSystemSid);
}

// Whether the token's user (TOKEN_QUERY) is the local system; false when it
// cannot be read.
inline bool TokenIsLocalSystem(HANDLE token) { return IsLocalSystemSid(TokenUserSid(token)); }

// Whether this process runs as the local system.
inline bool ProcessRunsAsLocalSystem() {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    return TokenIsLocalSystem(token.get());
}

// The user logged on at a session: the user of its token, else the session's
// user name looked up. Empty when no one is logged on.
inline SidBytes SessionUserSid(DWORD session) {
    UniqueHandle token;
    if (::WTSQueryUserToken(session, token.put())) {
        SidBytes user = TokenUserSid(token.get());
        if (!user.empty()) return user;
    }
    LPWSTR user = nullptr, domain = nullptr;
    DWORD bytes = 0;
    std::wstring name;
    if (::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSUserName, &user, &bytes)) {
        name = user ? user : L"";
        ::WTSFreeMemory(user);
    }
    if (name.empty()) return {};
    if (::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSDomainName, &domain, &bytes)) {
        if (domain && domain[0] != L'\0') name = std::wstring(domain) + L"\\" + name;
        ::WTSFreeMemory(domain);
    }
    return AccountSid(name);
}

// The owner of an object given its descriptor; empty when it has none.
inline SidBytes DescriptorOwner(PSECURITY_DESCRIPTOR descriptor) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!descriptor || !::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted)) return {};
    return CopySid(owner);
}

// The owner of a kernel object (READ_CONTROL); empty when it reports none.
inline SidBytes ObjectOwner(HANDLE object) {
    DWORD size = 0;
    ::GetKernelObjectSecurity(object, OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<BYTE> buffer(size);
    if (!::GetKernelObjectSecurity(object, OWNER_SECURITY_INFORMATION, buffer.data(), size, &size)) return {};
    return DescriptorOwner(buffer.data());
}

}  // namespace ovel
