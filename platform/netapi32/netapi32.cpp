// Network-management stand-in for the command server: the local account
// database as far as the engine reads it, with the privilege of the
// simulated notebook's account. Loaded only by OvelSettingsCmdServer.exe (a
// per-program DLL override of the test prefixes); every other program keeps
// Wine's own.
//
// The one account is the one this process runs as (names compared as
// Windows compares account names). Level 1 answers as Wine's own does for
// it (empty password, home folder, comment and script path; age and flags
// 0), but with the privilege from simulated notebook component "Accounts":
//   <name>.Privilege   DWORD: usri1_priv (0 guest, 1 user, 2 administrator);
//                      0 while missing, as Wine gives
#include <simnb/state.h>

#include <ovel/account.h>
#include <ovel/text.h>

#include <windows.h>
#include <lm.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr wchar_t kComponent[] = L"Accounts";
constexpr DWORD kNoPrivilege = 0;

bool IsLocalServer(const wchar_t* server) {
    if (!server || !*server) return true;
    std::wstring_view name(server);
    if (name.substr(0, 2) == L"\\\\") name.remove_prefix(2);
    wchar_t own[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return ::GetComputerNameW(own, &size) && ovel::EqualsNoCase(name, own);
}

// USER_INFO_1 and its texts in one block from the process heap, as
// NetApiBufferFree takes it back.
BYTE* NewUserInfo1(const std::wstring& name, DWORD privilege) {
    const size_t nameChars = name.size() + 1;
    // Password, home folder, comment and script path: one empty text each.
    const size_t bytes = sizeof(USER_INFO_1) + (nameChars + 4) * sizeof(wchar_t);
    auto* block = static_cast<BYTE*>(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
    if (!block) return nullptr;
    auto* info = reinterpret_cast<USER_INFO_1*>(block);
    auto* text = reinterpret_cast<wchar_t*>(info + 1);
    info->usri1_name = text;
    std::memcpy(text, name.c_str(), nameChars * sizeof(wchar_t));
    text += nameChars;
    info->usri1_password = text++;
    info->usri1_home_dir = text++;
    info->usri1_comment = text++;
    info->usri1_script_path = text;
    info->usri1_password_age = 0;
    info->usri1_priv = privilege;
    info->usri1_flags = 0;
    return block;
}

}  // namespace

extern "C" {

NET_API_STATUS WINAPI NetUserGetInfo(const wchar_t* server, const wchar_t* user, DWORD level, BYTE** buffer) {
    if (!buffer || !user) return ERROR_INVALID_PARAMETER;
    *buffer = nullptr;
    if (!IsLocalServer(server)) return NERR_InvalidComputer;
    const std::wstring own = ovel::CurrentUserName();
    if (own.empty() || !ovel::EqualsNoCase(user, own)) return NERR_UserNotFound;
    if (level != 1) return ERROR_INVALID_LEVEL;
    // The account's own spelling, as the database keeps it.
    const DWORD privilege = simnb::GetDword(kComponent, own + L".Privilege", kNoPrivilege);
    *buffer = NewUserInfo1(own, privilege);
    return *buffer ? NERR_Success : ERROR_NOT_ENOUGH_MEMORY;
}

NET_API_STATUS WINAPI NetApiBufferFree(void* buffer) {
    if (buffer) ::HeapFree(::GetProcessHeap(), 0, buffer);
    return NERR_Success;
}

}  // extern "C"
