/*
 * Builds the object names used by the transport, creates the server's named mutex and keeps the
 * machine-wide settings. CreateServerMutex reports through existed and foreign whether the name
 * was taken and whether by another account. The registry functions all work on kSettingsKey, and
 * ServerAccountName falls back to a default.
 */
#include <cmdtransport/transport.h>

#include <cmdtransport/security.h>

#include <ovel/registry.h>
#include <ovel/unique_handle.h>

#include <sddl.h>

namespace cmdtransport {

std::wstring ReplyMappingName(int number) { return L"ReturnXML_" + std::to_wstring(number); }
std::wstring NotifyMappingName(int number) { return L"NotifyXML_" + std::to_wstring(number); }

std::wstring ServerWindowTitle(const std::wstring& user_name) { return L"OvelSettingsCmdServerMutex_" + user_name; }

ServerMutex CreateServerMutex(const std::wstring& name) {
    ServerMutex result;
    // Owned by this account, so that a later start can tell its own object.
    const Sid self = CurrentUserSid();
    if (self.empty()) return result;
    // The access list is appended as text, so kServerMutexAccessList must continue an SDDL string
    // that starts with the owner.
    const std::wstring text = L"O:" + self.ToString() + kServerMutexAccessList;
    ovel::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, descriptor.put(),
                                                                nullptr))
        return result;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
    result.handle.reset(::CreateMutexW(&attributes, FALSE, name.c_str()));
    // CreateMutexW also succeeds on an existing mutex, so the code is saved before
    // descriptor.reset() can change it.
    const DWORD error = ::GetLastError();
    descriptor.reset();
    // Taken by an object this account may not open, or opened and owned by
    // someone else (or no one).
    result.existed = error == ERROR_ALREADY_EXISTS || (!result.handle && error == ERROR_ACCESS_DENIED);
    // An owner that cannot be read comes back empty, differs from self and so counts as foreign.
    result.foreign = result.existed && (!result.handle || ObjectOwner(result.handle.get()) != self);
    return result;
}

// On failure value is left untouched, so a caller can set a default beforehand.
bool ReadMachineDword(const wchar_t* name, DWORD& value) noexcept {
    const auto data = ovel::ReadRegistryDword(HKEY_LOCAL_MACHINE, kSettingsKey, name);
    if (!data) return false;
    value = *data;
    return true;
}

bool WriteMachineDword(const wchar_t* name, DWORD value) noexcept {
    ovel::UniqueRegKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS)
        return false;
    return ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

std::wstring ServerAccountName() {
    if (const ovel::UniqueRegKey key = ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, kSettingsKey)) {
        auto text =
            ovel::ReadRegistryText(key.get(), kServerAccountValue, 255 * sizeof(wchar_t), ovel::RegistryTextType::kSz);
        // An empty registry text counts as missing.
        if (text && !text->empty()) return std::move(*text);
    }
    return kDefaultServerAccount;
}

}  // namespace cmdtransport
