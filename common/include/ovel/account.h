// Account names: of this process and of a session's user, and the session a
// process serves.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>
#include <lmcons.h>
#include <sddl.h>
#include <wtsapi32.h>

#include <cwchar>
#include <string>
#include <vector>

namespace ovel {

// The name of the account this process runs as; empty on failure.
inline std::wstring CurrentUserName() {
    wchar_t name[UNLEN + 1] = {};
    DWORD size = UNLEN + 1;
    if (!::GetUserNameW(name, &size)) return {};
    return name;
}

// The session this process serves: its own. The command server runs in the
// session of the user it serves (the launcher starts it there) and stays
// there when another user takes the console, as the suite's programs of that
// session do: the console's session is not theirs. 0xFFFFFFFF when unknown.
inline DWORD ServedSessionId() {
    DWORD session = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) return 0xFFFFFFFF;
    return session;
}

// One text of a session (WTSUserName, WTSDomainName, ...); empty on failure.
// Links wtsapi32.
inline std::wstring SessionText(DWORD session, WTS_INFO_CLASS what) {
    wchar_t* buffer = nullptr;
    DWORD bytes = 0;
    std::wstring text;
    if (::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, what, &buffer, &bytes) && buffer)
        text.assign(buffer, wcsnlen(buffer, bytes / sizeof(wchar_t)));
    if (buffer) ::WTSFreeMemory(buffer);
    return text;
}

inline std::wstring SessionUserName(DWORD session) { return SessionText(session, WTSUserName); }

// The SID text (S-1-5-...) of an account; empty when it cannot be resolved.
inline std::wstring AccountSidText(const std::wstring& account) {
    if (account.empty()) return {};
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    std::vector<wchar_t> domain(64);
    // The buffers grow to the sizes the lookup asks for.
    for (;;) {
        DWORD sid_size = static_cast<DWORD>(sid.size());
        DWORD domain_size = static_cast<DWORD>(domain.size());
        SID_NAME_USE use;
        if (::LookupAccountNameW(nullptr, account.c_str(), sid.data(), &sid_size, domain.data(), &domain_size, &use))
            break;
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
        if (sid_size <= sid.size() && domain_size <= domain.size()) return {};
        if (sid_size > sid.size()) sid.resize(sid_size);
        if (domain_size > domain.size()) domain.resize(domain_size);
    }
    UniqueLocal<wchar_t*> text;
    if (!::ConvertSidToStringSidW(sid.data(), text.put()) || !text) return {};
    return text.get();
}

}  // namespace ovel
