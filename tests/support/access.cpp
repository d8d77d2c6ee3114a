/*
 * Works out what an access list allows by handing it to AccessCheck rather than by opening the
 * object. KeyGrants reads the list off a registry key and passes it to GrantedBy, which wraps it
 * in a temporary descriptor and asks for the maximum rights. StandardUserToken supplies a token to
 * try against either. A failed call gives an empty handle or 0, so a 0 mask does not always mean
 * that access was denied.
 */
#include <testsupport/access.h>

#include <vector>

namespace testsupport {

ovel::UniqueHandle StandardUserToken() {
    ovel::UniqueHandle own, standard;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, own.put())) return {};
    WellKnownSid administrators(WinBuiltinAdministratorsSid);
    SID_AND_ATTRIBUTES deny{administrators.get(), 0};
    // Deny-only: the administrators SID can still match a deny entry but no longer an allow entry.
    if (!::CreateRestrictedToken(own.get(), 0, 1, &deny, 0, nullptr, 0, nullptr, standard.put())) return {};
    return standard;
}

DWORD GrantedBy(PACL dacl, HANDLE token, const GENERIC_MAPPING& mapping) {
    WellKnownSid system(WinLocalSystemSid);
    // Holds pointers, not copies, so the SID and the list must outlive the AccessCheck call.
    SECURITY_DESCRIPTOR descriptor;
    ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    ::SetSecurityDescriptorOwner(&descriptor, system.get(), FALSE);
    ::SetSecurityDescriptorGroup(&descriptor, system.get(), FALSE);
    ::SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE);
    ovel::UniqueHandle impersonation;
    // AccessCheck takes only impersonation tokens, and a process token is a primary one.
    if (!::DuplicateToken(token, SecurityImpersonation, impersonation.put())) return 0;
    GENERIC_MAPPING generic = mapping;
    PRIVILEGE_SET privileges = {};
    DWORD privileges_size = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    if (!::AccessCheck(&descriptor, impersonation.get(), MAXIMUM_ALLOWED, &generic, &privileges, &privileges_size,
                       &granted, &allowed))
        return 0;
    return allowed ? granted : 0;
}

DWORD KeyGrants(HKEY root, const wchar_t* path, HANDLE token, REGSAM view) {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(root, path, 0, READ_CONTROL | view, key.put()) != ERROR_SUCCESS) return 0;
    DWORD size = 0;
    ::RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    // The first call only fetches the size; one byte at least keeps data() pointing at real
    // storage.
    std::vector<BYTE> descriptor(size ? size : 1);
    if (::RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS) return 0;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted)) return 0;
    const GENERIC_MAPPING mapping = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};
    // No access list at all grants everything.
    return GrantedBy(present ? dacl : nullptr, token, mapping);
}

}  // namespace testsupport
