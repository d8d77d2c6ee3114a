/*
 * Finds language texts, builds help paths, reads registry values and starts a Windows restart.
 * LoadLanguageString asks the cache first; on a miss the console user's language id picks the ini
 * file, and the 0409 file is the second try. BuildHelpPath takes the same id, so texts and help
 * follow the same user. ReadHklmValue hands values back as text, empty on failure, and
 * ReadShiftoraCurrentMode turns that text into a number. The restart goes ahead only once the
 * shutdown privilege has been granted.
 */
#include "hub_utils.h"

#include "system_restart.h"

#include <ovel/account.h>
#include <ovel/file_exists.h>
#include <ovel/registry.h>
#include <ovel/unique_handle.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/langtext.h>

#include <cstring>
#include <map>

#include <wtsapi32.h>

namespace {

// Key -> text, compared exactly; lives as long as the module.
std::map<CString, CString>& TextCache() {
    // The key holds no language id, so a non-empty text stays as first read even when the console
    // user changes.
    static std::map<CString, CString> cache;
    return cache;
}

CString HostFolder() { return ovelmfc::HostProgramFolder(); }

}  // namespace

// Language files and help files are both named by this result, so an alias moves both: 0x0404
// leads to UI_QVD_0C04.ini and OvelSettings_0C04.chm.
CString FormatUiLanguageId(LANGID id) {
    CString text = ovelmfc::FormatLanguageId(id);
    static const wchar_t* const kAliases[][2] = {{L"0404", L"0C04"}, {L"0814", L"0414"}, {L"081D", L"041D"}};
    for (const auto& alias : kAliases)
        if (text == alias[0]) return CString(alias[1]);
    return text;
}

CString ConsoleUserLanguageId() {
    HANDLE token = nullptr;
    // WTSQueryUserToken needs a caller running as LocalSystem; in an ordinary process it fails,
    // and the process's own user decides the language below.
    if (::WTSQueryUserToken(::WTSGetActiveConsoleSessionId(), &token) && token) {
        ovel::UniqueHandle owned(token);
        if (::ImpersonateLoggedOnUser(token)) {
            LANGID id = ::GetUserDefaultUILanguage();
            ::RevertToSelf();
            return FormatUiLanguageId(id);
        }
    }
    return FormatUiLanguageId(::GetUserDefaultUILanguage());
}

CString ReadLanguageFileText(const CString& folder, const CString& id, const CString& key) {
    CString text = ovelmfc::ReadLanguageText(folder + L"\\res\\UI_QVD_" + id + L".ini", id, key);
    if (text.IsEmpty()) text = ovelmfc::ReadLanguageText(folder + L"\\res\\UI_QVD_0409.ini", L"0409", key);
    return text;
}

bool LookupCachedString(const CString& key, CString& text) {
    auto it = TextCache().find(key);
    if (it == TextCache().end()) return false;
    text = it->second;
    return true;
}

void StoreCachedString(const CString& key, const CString& text) { TextCache().emplace(key, text); }

CString LoadLanguageString(const CString& key) {
    CString text;
    if (LookupCachedString(key, text) && !text.IsEmpty()) return text;
    text = ReadLanguageFileText(HostFolder(), ConsoleUserLanguageId(), key);
    // An empty text is stored too; a later lookup reads the files again.
    auto it = TextCache().find(key);
    // StoreCachedString uses emplace, which leaves an existing entry alone, so an entry left empty
    // by an earlier miss must be assigned directly or it would stay empty.
    if (it != TextCache().end())
        it->second = text;
    else
        StoreCachedString(key, text);
    return text;
}

void DeleteStaleLanguageFile() {
    // By full path: the current folder is moved by file dialogs.
    CString file = ovelmfc::CollapseBackslashes(HostFolder() + L"\\UI_QVD_" +
                                                FormatUiLanguageId(::GetUserDefaultUILanguage()) + L".ini");
    ::DeleteFileW(file);
}

const wchar_t* HelpTopic(int page) {
    switch (page) {
        case 1: return L"::/General.htm";
        case 2: return L"::/Express Cache.htm";
        case 3: return L"::/Power Management.htm";
        case 4: return L"::/Wireless Network.htm";
        case 5: return L"::/Wired Network.htm";
        case 6: return L"::/Display.htm";
        case 8: return L"::/Desktop Background & Screen Saver.htm";
        case 9: return L"::/Aurivox.htm";
        case 14: return L"::/Boot Management.htm";
        default: return L"::/Ovel Settings_help.htm";
    }
}

// Only the user's language file is looked for; the fallback path is returned unchecked. For id
// 0407 and page 6 the result ends in OvelSettings_0407.chm::/Display.htm.
CString BuildHelpPathIn(const CString& folder, const CString& id, int page) {
    CString path = ovelmfc::CollapseBackslashes(folder + L"\\Help\\OvelSettings_" + id + L".chm");
    if (!ovel::EntryExists(path)) path = ovelmfc::CollapseBackslashes(folder + L"\\Help\\OvelSettingsTAB_0409.chm");
    return path + HelpTopic(page);
}

CString BuildHelpPath(int page) { return BuildHelpPathIn(HostFolder(), ConsoleUserLanguageId(), page); }

void ShowHelp(int page) {
    if (const OVELAPI_HANDLE help = OVELAPI_GetCommand(L"CmdProgramExecution::CmdExecuteHelp")) {
        OVELAPI_SetParamString(help, 0, BuildHelpPath(page));
        OVELAPI_PushCommand(help);
    }
}

CString ReadHklmValue(const CString& path, const CString& name, int kind) {
    const ovel::UniqueRegKey key = ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, path);
    if (!key) return CString();
    CString text;
    if (kind == 1) {
        // Any type, up to 1023 characters, cut at the first null.
        wchar_t buffer[1024] = {};
        // The limit of 2046 bytes keeps the last of the 1024 zeroed characters untouched, so the
        // text ends even when the stored data has no null.
        if (const auto data = ovel::ReadRegistryBinary(key.get(), name, sizeof(buffer) - sizeof(wchar_t))) {
            if (!data->empty()) std::memcpy(buffer, data->data(), data->size());
            text = buffer;
        }
    } else if (kind == 3 || kind == 4) {
        DWORD value = 0;
        if (ovel::ReadRegistryNumber(key.get(), name.Std(), value)) text.Format(L"%d", static_cast<int>(value));
    }
    return text;
}

int IsShiftoraInstalled() {
    wchar_t folder[256] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramFiles%", folder, 256);
    // %ProgramFiles% follows the bitness of this process: a 32-bit process on 64-bit Windows looks
    // in the x86 folder.
    return ovel::EntryExists(CString(folder) + L"\\Korvane\\Shiftora\\Shiftora.exe") ? 1 : 0;
}

int ReadShiftoraCurrentMode() {
    const CString mode = ReadHklmValue(L"Software\\Korvane\\Shiftora", L"CurrentMode", kHklmDword);
    // A missing key or value comes back as empty text, which wcstol reads as 0, the same as a
    // stored 0. A stored 0xFFFFFFFF travels as "-1" and comes out as -1.
    return static_cast<int>(::wcstol(mode, nullptr, 10));
}

bool EnableShutdownPrivilege(HANDLE token) {
    TOKEN_PRIVILEGES privileges = {};
    if (!::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) return false;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // Success with ERROR_NOT_ALL_ASSIGNED means the token does not hold it.
    ::SetLastError(ERROR_SUCCESS);
    if (!::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) return false;
    return ::GetLastError() == ERROR_SUCCESS;
}

void ForceRestartSystem() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    ovel::UniqueHandle owned(token);
    // Not EWX_FORCE: that would end other programs without saving their work.
    if (EnableShutdownPrivilege(token)) ExitWindowsForRestart(EWX_REBOOT | EWX_FORCEIFHUNG);
}

CString GetCurrentUserName() { return CString(ovel::CurrentUserName().c_str()); }
