// Starting a program in a user's session from a system-account process, with
// the token of a program already running there.
#pragma once

#include <ovel/security_ids.h>
#include <ovel/unique_handle.h>

#include <windows.h>
#include <tlhelp32.h>
#include <userenv.h>

#include <string>
#include <vector>

namespace ovel {

// Every process of that file name (no folder) in the session, in the
// snapshot's order.
inline std::vector<DWORD> FindSessionProcesses(const wchar_t* file_name, DWORD session) {
    std::vector<DWORD> found;
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return found;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (::lstrcmpiW(entry.szExeFile, file_name) != 0) continue;
        DWORD process_session = 0;
        if (::ProcessIdToSessionId(entry.th32ProcessID, &process_session) && process_session == session)
            found.push_back(entry.th32ProcessID);
    }
    return found;
}

// The first process of that file name (no folder) in the session; 0 when none.
inline DWORD FindSessionProcess(const wchar_t* file_name, DWORD session) {
    const std::vector<DWORD> found = FindSessionProcesses(file_name, session);
    return found.empty() ? 0 : found.front();
}

// The token of one candidate process, opened to be duplicated, when its
// user is `expected_user`; empty otherwise, `why` saying what failed.
inline UniqueHandle CandidateProcessToken(DWORD pid, const wchar_t* file_name, DWORD session,
                                          const SidBytes& expected_user, std::wstring& why) {
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    UniqueHandle token;
    if (!process || !::OpenProcessToken(process.get(), TOKEN_QUERY | TOKEN_DUPLICATE, token.put())) {
        why = std::wstring(L"token of ") + file_name + L" not opened, error " + std::to_wstring(::GetLastError());
        return {};
    }
    if (!TokenUserIs(token.get(), expected_user)) {
        why = std::wstring(file_name) + L" of session " + std::to_wstring(session) +
              L" runs as another account than expected; nothing started";
        return {};
    }
    return token;
}

// A primary token for starting programs in the session (and for acting as
// its user: it may be impersonated), duplicated from the first `file_name`
// process there whose token can be opened and whose user is
// `expected_user`: a session may run several (a second desktop's shell, one
// that is ending). Empty when none; `why` then says what failed for the last
// one tried.
inline UniqueHandle SessionProgramToken(const wchar_t* file_name, DWORD session, const SidBytes& expected_user,
                                        std::wstring& why) {
    const std::vector<DWORD> candidates = FindSessionProcesses(file_name, session);
    if (candidates.empty()) {
        why = std::wstring(L"no ") + file_name + L" in session " + std::to_wstring(session);
        return {};
    }
    UniqueHandle token;
    for (DWORD pid : candidates) {
        token = CandidateProcessToken(pid, file_name, session, expected_user, why);
        if (token) break;
    }
    if (!token) return {};
    UniqueHandle primary;
    if (!::DuplicateTokenEx(token.get(),
                            TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_IMPERSONATE | TOKEN_ASSIGN_PRIMARY |
                                TOKEN_ADJUST_SESSIONID | TOKEN_ADJUST_DEFAULT,
                            nullptr, SecurityIdentification, TokenPrimary, primary.put())) {
        why = L"token not duplicated, error " + std::to_wstring(::GetLastError());
        return {};
    }
    // The token already belongs to the session; setting it again is harmless.
    DWORD id = session;
    ::SetTokenInformation(primary.get(), TokenSessionId, &id, sizeof id);
    why.clear();
    return primary;
}

// Enables in `caller` (TOKEN_ADJUST_PRIVILEGES) what CreateProcessAsUser asks
// of the calling process: the privilege to raise quotas, which it must hold
// (false otherwise, `why` names it), and the one to assign a primary token,
// which only a token that is not the caller's own restricted copy needs
// (enabled when held; without it the start itself fails).
inline bool EnableSessionStartPrivileges(HANDLE caller, std::wstring& why) {
    for (const wchar_t* name : {SE_INCREASE_QUOTA_NAME, SE_ASSIGNPRIMARYTOKEN_NAME}) {
        TOKEN_PRIVILEGES tp = {};
        tp.PrivilegeCount = 1;
        tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // AdjustTokenPrivileges reports a privilege the token lacks as
        // success with ERROR_NOT_ALL_ASSIGNED.
        const bool enabled = ::LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid) &&
                             ::AdjustTokenPrivileges(caller, FALSE, &tp, sizeof tp, nullptr, nullptr) &&
                             ::GetLastError() != ERROR_NOT_ALL_ASSIGNED;
        if (enabled) continue;
        why = std::wstring(name) + L" not held by the calling process";
        if (::lstrcmpW(name, SE_INCREASE_QUOTA_NAME) == 0) return false;
    }
    return true;
}

// The same for this process's own token.
inline bool EnableOwnSessionStartPrivileges(std::wstring& why) {
    UniqueHandle own;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, own.put())) {
        why = L"own token not opened, error " + std::to_wstring(::GetLastError());
        return false;
    }
    return EnableSessionStartPrivileges(own.get(), why);
}

struct SessionStart {
    std::wstring command_line;  // quoted program path, then its arguments
    std::wstring folder;        // empty: the caller's
    bool hidden = false;
};

// Starts the program with `token` on "winsta0\default" in a new console,
// with the token's user's environment. The process handle, or an empty one
// with `error` set.
inline UniqueHandle StartInSession(HANDLE token, const SessionStart& start, DWORD& error) {
    void* environment = nullptr;
    DWORD flags = CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS;
    if (::CreateEnvironmentBlock(&environment, token, TRUE)) flags |= CREATE_UNICODE_ENVIRONMENT;
    else environment = nullptr;

    std::vector<wchar_t> command(start.command_line.begin(), start.command_line.end());
    command.push_back(L'\0');  // CreateProcessAsUserW may write to it
    wchar_t desktop[] = L"winsta0\\default";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.lpDesktop = desktop;
    if (start.hidden) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION pi = {};
    const BOOL created =
        ::CreateProcessAsUserW(token, nullptr, command.data(), nullptr, nullptr, FALSE, flags, environment,
                               start.folder.empty() ? nullptr : start.folder.c_str(), &si, &pi);
    error = created ? 0 : ::GetLastError();
    if (environment) ::DestroyEnvironmentBlock(environment);
    if (!created) return {};
    const UniqueHandle thread(pi.hThread);
    return UniqueHandle(pi.hProcess);
}

}  // namespace ovel
