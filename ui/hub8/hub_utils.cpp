/*
 * Turns UI language ids into file names, and moves language texts, help paths and registry values
 * between their stores and text. FormatUiLanguageId produces the four-digit id that the
 * language-file, font-size and help lookups all build on, so its aliases decide which files are
 * opened. Text lookups follow the current directory and the calling user, while help paths follow
 * the host program's folder and the user at the console. Registry values travel as text in both
 * directions, with the type number choosing the conversion. The text cache is the only state kept
 * between calls.
 */
#include "hub_utils.h"

#include <ovel/account.h>
#include <ovel/file_exists.h>
#include <ovel/registry.h>
#include <ovel/unique_handle.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/langtext.h>

#include <map>

#include <objbase.h>
#include <shlobj.h>
#include <wtsapi32.h>

namespace {

constexpr int kTextChars = 1023;

std::map<CString, CString>& LanguageTextCache() {
    static std::map<CString, CString> cache;
    return cache;
}

CString CurrentDirectory() {
    // The array is one longer than the size passed and starts zeroed, so its last element stays a
    // terminator.
    wchar_t buffer[kTextChars + 1] = {};
    ::GetCurrentDirectoryW(kTextChars, buffer);
    return buffer;
}

// Help follows the person at the console, who may differ from the account this process runs under.
// WTSQueryUserToken succeeds only for a highly privileged caller such as a service under
// LocalSystem; otherwise the language of the calling user is used.
CString ConsoleUserUiLanguageId() {
    HANDLE token = nullptr;
    if (::WTSQueryUserToken(::WTSGetActiveConsoleSessionId(), &token) && token) {
        ovel::UniqueHandle owned(token);
        if (::ImpersonateLoggedOnUser(token)) {
            // Must be read while the thread still impersonates; after RevertToSelf it would give
            // the process account's language.
            const LANGID id = ::GetUserDefaultUILanguage();
            ::RevertToSelf();
            return FormatUiLanguageId(id);
        }
    }
    return UserUiLanguageId();
}

CString GuidText(const GUID& guid) {
    // A braced GUID takes 38 characters plus the terminator, so 40 is enough.
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return text;
}

// GUID_NULL unless the text is a braced GUID.
GUID ParseGuid(const CString& text) {
    GUID guid = GUID_NULL;
    if (text.GetLength() > 0 && text[0] == L'{' && FAILED(::IIDFromString(text, &guid))) guid = GUID_NULL;
    return guid;
}

}  // namespace

CString FormatUiLanguageId(LANGID id) {
    CString text = ovelmfc::FormatLanguageId(id);
    // No alias target is also a source, so an id changes at most once: 0x0809 formats as "0809"
    // and leaves as "0409". A new pair whose source is an earlier target would chain.
    static const wchar_t* const kAliases[][2] = {
        {L"0404", L"0C04"}, {L"0814", L"0414"}, {L"081D", L"041D"}, {L"0809", L"0409"}};
    for (const auto& alias : kAliases)
        if (text == alias[0]) text = alias[1];
    return text;
}

CString UserUiLanguageId() { return FormatUiLanguageId(::GetUserDefaultUILanguage()); }

bool IsRightToLeftLanguageId(const CString& id) { return id == L"0401" || id == L"040D"; }

// The collapse lets the folder end in a backslash: "C:\App\" with "0401" gives
// "C:\App\res\ini\UI_QVD2_0401.ini".
CString LanguageFilePath(const CString& folder, const CString& id) {
    const wchar_t* prefix = IsRightToLeftLanguageId(id) ? L"\\res\\ini\\UI_QVD2_" : L"\\res\\ini\\UI_QVD_";
    return ovelmfc::CollapseBackslashes(folder + prefix + id + L".ini");
}

CString ReadLanguageFileText(const CString& folder, const CString& id, const CString& key) {
    CString text = ovelmfc::ReadLanguageText(LanguageFilePath(folder, id), id, key);
    // An empty text counts as missing, so a key left blank in the language file also shows the
    // English text.
    if (text.IsEmpty()) text = ovelmfc::ReadLanguageText(folder + L"\\res\\ini\\UI_QVD_0409.ini", L"0409", key);
    return text;
}

CString LoadLanguageString(const CString& key) {
    auto& cache = LanguageTextCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // The cache is keyed by the text key alone, so a key's first lookup fixes its language and
    // folder; later changes to either affect only keys not yet looked up.
    CString text = ReadLanguageFileText(CurrentDirectory(), UserUiLanguageId(), key);
    cache.emplace(key, text);
    return text;
}

int UiFontSizeFor(const CString& id) {
    static const wchar_t* const kSmaller[] = {L"0419", L"040E", L"0422", L"0402", L"0C0A", L"081A"};
    for (const wchar_t* small : kSmaller)
        if (id == small) return 11;
    return 12;
}

int GetUiFontSize() { return UiFontSizeFor(UserUiLanguageId()); }

// The result points to a static literal, so callers must not free it. Ids without an entry get the
// general help page.
const wchar_t* HelpTopic(unsigned helpId) {
    static const struct {
        unsigned id;
        const wchar_t* topic;
    } kTopics[] = {
        {158, L"::/Express_Cache.htm"},       {159, L"::/Intel_Rapid_Start_Technology.htm"},
        {177, L"::/Touchpad.htm"},            {237, L"::/User_Account_Control.htm"},
        {239, L"::/Silent_Mode.htm"},         {241, L"::/Keyboard_Backlit.htm"},
        {246, L"::/Touch_Screen.htm"},        {249, L"::/Screen_Brightness.htm"},
        {251, L"::/Display_Color.htm"},       {253, L"::/Multiple_Displays.htm"},
        {255, L"::/Custom_DPI.htm"},          {257, L"::/Power_Plan.htm"},
        {258, L"::/Eco_Mode.htm"},            {259, L"::/Battery_Life_Extender.htm"},
        {260, L"::/USB_Charging.htm"},        {265, L"::/Aurivox_page.htm"},
        {269, L"::/Wi-Fi.htm"},               {271, L"::/Wireless_Network.htm"},
        {273, L"::/Wireless_Network.htm"},    {275, L"::/Wired_Network.htm"},
        {277, L"::/Mobile_AP.htm"},
    };
    for (const auto& entry : kTopics)
        if (entry.id == helpId) return entry.topic;
    return L"::/Ovel_Settings_help.htm";
}

CString BuildHelpPathIn(const CString& folder, const CString& id, unsigned helpId) {
    CString path = ovelmfc::CollapseBackslashes(folder + L"\\Help\\Settings_" + id + L".chm");
    // Only the language's own file is tested; the English path is returned whether or not it
    // exists.
    if (!ovel::EntryExists(path)) path = folder + L"\\Help\\Settings_0409.chm";
    // For "C:\App", "0409" and 257 this gives "C:\App\Help\Settings_0409.chm::/Power_Plan.htm".
    return path + HelpTopic(helpId);
}

CString BuildHelpPath(unsigned helpId) {
    return BuildHelpPathIn(ovelmfc::HostProgramFolder(), ConsoleUserUiLanguageId(), helpId);
}

void ShowHelp(unsigned helpId) {
    // Without a command handle nothing is opened and the caller is not told. The path is set as
    // parameter 0 before the push, so the command carries it.
    if (const OVELAPI_HANDLE help = OVELAPI_GetCommand(L"CmdProgramExecution::CmdExecuteHelp")) {
        OVELAPI_SetParamString(help, 0, BuildHelpPath(helpId));
        OVELAPI_PushCommand(help);
    }
}

CString GetCurrentUserName() { return CString(ovel::CurrentUserName().c_str()); }

CString ReadRegistryValue(HKEY root, const CString& subKey, const CString& name, int type) {
    const ovel::UniqueRegKey key = ovel::OpenRegistryKey(root, subKey);
    if (!key) return CString();
    CString text;
    switch (type) {
        case kHklmString: {
            std::wstring value;
            if (ovel::ReadRegistryString(key.get(), name.Std(), kTextChars, value)) text = CString(value);
            break;
        }
        case kHklmByte:
        case kHklmDword: {
            // The read's result is not checked: a missing value keeps this zero and looks the same
            // as a stored 0.
            DWORD number = 0;
            ovel::ReadRegistryNumber(key.get(), name.Std(), number);
            // The cast makes large values negative: 0xFFFFFFFF reads as "-1", which
            // WriteRegistryValue turns back into 0xFFFFFFFF.
            text.Format(L"%d", static_cast<int>(number));
            break;
        }
        case kHklmGuid: {
            std::wstring value;
            GUID guid = GUID_NULL;
            if (ovel::ReadRegistryString(key.get(), name.Std(), 64, value)) guid = ParseGuid(CString(value));
            text = GuidText(guid);
            break;
        }
        default: break;
    }
    return text;
}

int WriteRegistryValue(HKEY root, bool administrator, const CString& subKey, const CString& name, int type,
                       const CString& text, int size) {
    if (!administrator) return 0;
    ovel::UniqueRegKey key;
    // Opens the key if it exists, else creates it along with any missing parents.
    if (::RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS)
        return 0;
    LONG status = ERROR_INVALID_PARAMETER;
    switch (type) {
        case kHklmString:
            // REG_SZ sizes are in bytes and include the terminator: "abc" is stored as (3 + 1) * 2
            // = 8 bytes.
            status = ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                                      static_cast<DWORD>((text.GetLength() + 1) * sizeof(wchar_t)));
            break;
        case kHklmDword: {
            // Text that does not start with a number gives 0, and wcstol stops at the limits of a
            // 32-bit long, so "4294967295" is stored as 2147483647.
            const DWORD number = static_cast<DWORD>(::wcstol(text, nullptr, 10));
            status = ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                      sizeof(number));
            break;
        }
        // Only the low eight bits survive: "300" is 0x12C and is stored as 0x2C. A size of zero or
        // less writes an empty value.
        case kHklmByte: {
            // One byte is held: a larger size would read past it.
            const BYTE low = static_cast<BYTE>(::wcstol(text, nullptr, 10) & 0xFF);
            const DWORD length = size <= 0 ? 0 : 1;
            status = ::RegSetValueExW(key.get(), name, 0, REG_BINARY, &low, length);
            break;
        }
        case kHklmGuid: {
            // Parsing and formatting again stores one uniform spelling; malformed text is written
            // as the all-zero GUID, not refused.
            const CString canonical = GuidText(ParseGuid(text));
            status = ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(canonical.GetString()),
                                      static_cast<DWORD>((canonical.GetLength() + 1) * sizeof(wchar_t)));
            break;
        }
        default: return 0;
    }
    return status == ERROR_SUCCESS ? 1 : 0;
}

CString ReadHklmValue(const CString& subKey, const CString& name, int type) {
    return ReadRegistryValue(HKEY_LOCAL_MACHINE, subKey, name, type);
}

int WriteHklmValue(const CString& subKey, const CString& name, int type, const CString& text, int size) {
    return WriteRegistryValue(HKEY_LOCAL_MACHINE, ::IsUserAnAdmin() != FALSE, subKey, name, type, text, size);
}
