/*
 * Checks the hub's helper functions for language ids, language files, help paths, registry and
 * program probes, and restarting, against real files, registry values and tokens. Lookups that
 * take a folder run on folders made below the temp path, while those that find their own folder
 * need files placed beside the test program. Found texts stay in a cache for the rest of the
 * process, so the cache test works with keys of its own. Restart requests are read back from a
 * recorded list. The probe test writes below HKEY_LOCAL_MACHINE and %ProgramFiles% and therefore
 * needs the rights to do so.
 */
#include "hub_utils.h"
#include "restart_seam.h"

#include <ovelmfc/langtext.h>

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace {

// Gives the folder of the running test program without a trailing backslash; a null module handle
// means the program itself. Callers add the separator.
std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\'));
}

// Writes a language file as the suite ships them: UTF-16LE with a mark.
void WriteLanguageFile(const std::wstring& path, const std::wstring& text) {
    // An existing file is emptied first, so leftovers from an earlier run do not matter. The
    // assertion makes this a void function, and a failure ends only this helper.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    // An empty text still leaves a file of two bytes, the mark alone. The help and program tests
    // use that where a file merely has to exist. The byte count below is doubled because wchar_t
    // has two bytes on Windows.
    const std::wstring content = L"\xFEFF" + text;
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size() * 2), &written, nullptr);
    ::CloseHandle(file);
}

// GetTempPathW returns a path ending in a backslash, so the name follows directly. A folder that
// already exists is used again with its contents, since the results of CreateDirectoryW are not
// looked at.
std::wstring MakeFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + name;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ::CreateDirectoryW((folder + L"\\res").c_str(), nullptr);
    ::CreateDirectoryW((folder + L"\\Help").c_str(), nullptr);
    return folder;
}

// Turns a CString into a std::wstring, which gtest can compare with wide literals and print when a
// check fails.
std::wstring W(const CString& s) { return std::wstring(s.GetString()); }

TEST(HubLanguageId, FormatsFourDigitsWithTheWindowsAliases) {
    struct Case {
        LANGID id;
        const wchar_t* text;
    };
    // The first three ids are replaced by another one: 0x0404 becomes 0C04, 0x0814 becomes 0414
    // and 0x081D becomes 041D. The others keep their value, written in upper-case hex and padded
    // to four digits.
    const Case cases[] = {
        {0x0404, L"0C04"}, {0x0814, L"0414"}, {0x081D, L"041D"},
        {0x0809, L"0809"},  // not folded into English in this window
        {0x0409, L"0409"}, {0x0C0A, L"0C0A"}, {0x0407, L"0407"},
    };
    for (const Case& c : cases) EXPECT_EQ(W(FormatUiLanguageId(c.id)), c.text) << std::hex << c.id;
}

TEST(HubLanguageId, CollapsesBackslashesButKeepsAUncServer) {
    struct Case {
        const wchar_t* path;
        const wchar_t* joined;
    };
    // Each run of backslashes shrinks to one, except at the start of the path, where two remain:
    // three leading ones become two, while the three after a drive letter become one.
    const Case cases[] = {
        {L"C:\\Suite\\\\res\\UI_QVD_0409.ini", L"C:\\Suite\\res\\UI_QVD_0409.ini"},
        {L"\\\\server\\share\\\\res\\UI_QVD_0409.ini", L"\\\\server\\share\\res\\UI_QVD_0409.ini"},
        {L"\\\\\\server\\share", L"\\\\server\\share"},
        {L"C:\\\\\\a", L"C:\\a"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(W(ovelmfc::CollapseBackslashes(c.path)), c.joined) << c.path;
}

// The two files overlap on purpose: S_BOTH is in both, S_GREETING only in 0414 and S_ONLY_ENGLISH
// only in 0409, so the result shows which file answered.
class HubLanguageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = MakeFolder(L"hub7-language-files");
        WriteLanguageFile(folder_ + L"\\res\\UI_QVD_0414.ini",
                          L"[0414]\r\nS_GREETING=Hei<br>verden\r\nS_BOTH=Norsk\r\n");
        WriteLanguageFile(folder_ + L"\\res\\UI_QVD_0409.ini",
                          L"[0409]\r\nS_BOTH=English\r\nS_ONLY_ENGLISH=Only in English\r\n");
    }
    std::wstring folder_;
};

TEST_F(HubLanguageFiles, ReadsTheLanguageThenEnglish) {
    struct Case {
        const wchar_t* id;
        const wchar_t* key;
        const wchar_t* text;
    };
    // The fallback works for each key, not only for a missing file: 0414 has a file but takes
    // S_ONLY_ENGLISH from 0409. A <br> in the file comes back as a CR LF pair, and a key found in
    // neither file gives an empty string.
    const Case cases[] = {
        {L"0414", L"S_GREETING", L"Hei\r\nverden"},
        {L"0414", L"S_BOTH", L"Norsk"},
        {L"0414", L"S_ONLY_ENGLISH", L"Only in English"},
        {L"0407", L"S_BOTH", L"English"},  // no file for the language
        {L"0414", L"S_NOWHERE", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(W(ReadLanguageFileText(folder_.c_str(), c.id, c.key)), c.text) << c.id << " " << c.key;
    // 0814 is read as 0414: its section in the 0414 file.
    EXPECT_EQ(W(ReadLanguageFileText(folder_.c_str(), FormatUiLanguageId(0x0814), L"S_BOTH")), L"Norsk");
    // A doubled backslash at the join reads the same file.
    EXPECT_EQ(W(ReadLanguageFileText((folder_ + L"\\").c_str(), L"0414", L"S_BOTH")), L"Norsk");
}

// The lookup beside the program: keys added for the test to the English
// file below the test program's folder (which serves any user language),
// the module's own texts kept.
class HubLanguageCache : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = ProgramFolder() + L"\\res\\UI_QVD_0409.ini";
        ::CreateDirectoryW((ProgramFolder() + L"\\res").c_str(), nullptr);
    }
    void TearDown() override {
        // A null text makes WritePrivateProfileStringW delete the key, so the next run finds both
        // keys missing again.
        for (const wchar_t* key : {L"S_CACHE_FOUND", L"S_CACHE_LATER"}) Set(key, nullptr);
    }
    void Set(const wchar_t* key, const wchar_t* text) {
        ::WritePrivateProfileStringW(L"0409", key, text, file_.c_str());
    }
    std::wstring file_;
};

TEST_F(HubLanguageCache, CachesFoundTextsAndLooksAgainForMissingOnes) {
    Set(L"S_CACHE_FOUND", L"First<br>text");
    EXPECT_EQ(W(LoadLanguageString(L"S_CACHE_FOUND")), L"First\r\ntext");
    // An empty result must not enter the cache, or the text added below would not be found. The
    // test relies on nothing in this process having loaded the two keys before.
    EXPECT_EQ(W(LoadLanguageString(L"S_CACHE_LATER")), L"");
    CString cached;
    ASSERT_TRUE(LookupCachedString(L"S_CACHE_FOUND", cached));
    EXPECT_EQ(W(cached), L"First\r\ntext");

    // The file changes: a cached text stays (no file is read for it), a
    // missing one is read again.
    Set(L"S_CACHE_FOUND", L"Changed");
    Set(L"S_CACHE_LATER", L"Arrived");
    EXPECT_EQ(W(LoadLanguageString(L"S_CACHE_FOUND")), L"First\r\ntext");
    EXPECT_EQ(W(LoadLanguageString(L"S_CACHE_LATER")), L"Arrived");
    // The key was cached by the successful read just above, so from now on it behaves like
    // S_CACHE_FOUND and the change in the file is not seen.
    Set(L"S_CACHE_LATER", L"Changed");
    EXPECT_EQ(W(LoadLanguageString(L"S_CACHE_LATER")), L"Arrived");

    // Storing under a key that is already present changes nothing: the text from the first load
    // wins over "Other".
    StoreCachedString(L"S_CACHE_FOUND", L"Other");
    ASSERT_TRUE(LookupCachedString(L"S_CACHE_FOUND", cached));
    EXPECT_EQ(W(cached), L"First\r\ntext") << "an existing key keeps its text";
}

TEST(HubLanguageStaleCopy, StaleCopyIsDeletedInTheProgramFolderNotTheCurrentOne) {
    // The name is built from the user's own UI language, the same way on every machine, so the
    // test does not depend on a certain Windows language.
    const std::wstring name = L"UI_QVD_" + W(FormatUiLanguageId(::GetUserDefaultUILanguage())) + L".ini";
    const std::wstring beside = ProgramFolder() + L"\\" + name;
    const std::wstring elsewhere_folder = MakeFolder(L"hub7-current-folder");
    const std::wstring elsewhere = elsewhere_folder + L"\\" + name;
    WriteLanguageFile(beside, L"[0409]\r\n");
    WriteLanguageFile(elsewhere, L"[0409]\r\n");
    // The current folder belongs to the whole process, so it is saved here and put back before the
    // checks.
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ::SetCurrentDirectoryW(elsewhere_folder.c_str());  // as a file dialog leaves it

    DeleteStaleLanguageFile();
    ::SetCurrentDirectoryW(previous);
    // Only the copy beside the program may be gone. A deletion by bare file name would have
    // followed the current folder and removed the other one.
    EXPECT_EQ(::GetFileAttributesW(beside.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW(elsewhere.c_str()), INVALID_FILE_ATTRIBUTES);
    ::DeleteFileW(elsewhere.c_str());
    DeleteStaleLanguageFile();  // nothing there: no error
}

TEST(HubHelpPath, LanguageFileOrEnglishFallbackWithThePageTopic) {
    const std::wstring folder = MakeFolder(L"hub7-help");
    WriteLanguageFile(folder + L"\\Help\\OvelSettings_0407.chm", L"");
    const std::wstring german = folder + L"\\Help\\OvelSettings_0407.chm";
    // The fallback has a different base name, OvelSettingsTAB instead of OvelSettings. No such
    // file is created here, so the path is returned without the English file having to exist.
    const std::wstring english = folder + L"\\Help\\OvelSettingsTAB_0409.chm";
    struct Case {
        const wchar_t* id;
        int page;
        std::wstring path;
    };
    // Pages 0, 7, 10 and 15 have no topic of their own and open the general one. The "::/"
    // separates the help file from the topic inside it, as HTML Help expects.
    const Case cases[] = {
        {L"0407", 9, german + L"::/Aurivox.htm"},
        {L"0407", 1, german + L"::/General.htm"},
        {L"0407", 2, german + L"::/Express Cache.htm"},
        {L"0407", 3, german + L"::/Power Management.htm"},
        {L"0407", 4, german + L"::/Wireless Network.htm"},
        {L"0407", 5, german + L"::/Wired Network.htm"},
        {L"0407", 6, german + L"::/Display.htm"},
        {L"0407", 8, german + L"::/Desktop Background & Screen Saver.htm"},
        {L"0407", 14, german + L"::/Boot Management.htm"},
        {L"0407", 0, german + L"::/Ovel Settings_help.htm"},
        {L"0407", 7, german + L"::/Ovel Settings_help.htm"},
        {L"0407", 10, german + L"::/Ovel Settings_help.htm"},
        {L"0407", 15, german + L"::/Ovel Settings_help.htm"},
        {L"0411", 0, english + L"::/Ovel Settings_help.htm"},  // no file for the language
    };
    for (const Case& c : cases) EXPECT_EQ(W(BuildHelpPathIn(folder.c_str(), c.id, c.page)), c.path) << c.page;
    // A folder that already ends in a backslash must not give a doubled one at the join, and the
    // two leading backslashes of the server name have to stay.
    EXPECT_EQ(W(BuildHelpPathIn(L"\\\\server\\suite\\", L"0409", 9)),
              L"\\\\server\\suite\\Help\\OvelSettingsTAB_0409.chm::/Aurivox.htm");
    // Uses the real program folder and user language, so only the part common to both file names
    // is checked.
    EXPECT_NE(W(BuildHelpPath(0)).find(L"\\Help\\OvelSettings"), std::wstring::npos);
}

class HubShiftoraProbes : public ::testing::Test {
protected:
    void TearDown() override {
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\Shiftora");
        // program_ is set only shortly before its file is written, so a test that stopped earlier
        // deletes nothing there. RemoveDirectoryW removes only an empty folder, and the folder
        // above it is left in place.
        if (!program_.empty()) {
            ::DeleteFileW(program_.c_str());
            ::RemoveDirectoryW(program_.substr(0, program_.rfind(L'\\')).c_str());
        }
    }
    std::wstring program_;
};

TEST_F(HubShiftoraProbes, ModeFromTheRegistryAndProgramFromProgramFiles) {
    EXPECT_EQ(ReadShiftoraCurrentMode(), 0) << "no key";
    // A missing key or value reads as an empty string. In the calls below the last argument is 3
    // for the DWORD, which comes back as the decimal text "3", and 1 for the string.
    EXPECT_EQ(W(ReadHklmValue(L"Software\\Korvane\\Shiftora", L"CurrentMode", 1)), L"");
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\Shiftora", 0, nullptr, 0, KEY_WRITE, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    DWORD mode = 3;
    ::RegSetValueExW(key, L"CurrentMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof(mode));
    // sizeof counts bytes and includes the terminating null, as a REG_SZ value requires: five
    // characters of two bytes make 10.
    const wchar_t name[] = L"Game";
    ::RegSetValueExW(key, L"ModeName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof(name));
    ::RegCloseKey(key);
    EXPECT_EQ(ReadShiftoraCurrentMode(), 3);
    EXPECT_EQ(W(ReadHklmValue(L"Software\\Korvane\\Shiftora", L"CurrentMode", 3)), L"3");
    EXPECT_EQ(W(ReadHklmValue(L"Software\\Korvane\\Shiftora", L"ModeName", 1)), L"Game");
    EXPECT_EQ(W(ReadHklmValue(L"Software\\Korvane\\Shiftora", L"Missing", 1)), L"");

    // Expects a machine on which the program file does not exist yet; the same probe must change
    // to 1 once the file is there.
    EXPECT_EQ(IsShiftoraInstalled(), 0);
    wchar_t files[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramFiles%", files, MAX_PATH);
    ::CreateDirectoryW((std::wstring(files) + L"\\Korvane").c_str(), nullptr);
    ::CreateDirectoryW((std::wstring(files) + L"\\Korvane\\Shiftora").c_str(), nullptr);
    program_ = std::wstring(files) + L"\\Korvane\\Shiftora\\Shiftora.exe";
    // A file holding nothing but the mark is enough, so the probe does not ask for a program that
    // could really run.
    WriteLanguageFile(program_, L"");
    EXPECT_EQ(IsShiftoraInstalled(), 1);
}

TEST(HubRestart, RebootsWithoutForcingProgramsThatStillRespond) {
    // The list is shared by the whole process, so earlier entries are cleared before the count is
    // checked.
    RecordedRestarts().clear();
    ForceRestartSystem();
    ASSERT_EQ(RecordedRestarts().size(), 1u);
    // EWX_FORCEIFHUNG ends only programs that no longer respond, whereas EWX_FORCE would end them
    // all. Comparing the whole value shows that no further flag was added.
    EXPECT_EQ(RecordedRestarts()[0], static_cast<UINT>(EWX_REBOOT | EWX_FORCEIFHUNG));
}

TEST(HubRestart, ATokenWithoutTheShutdownPrivilegeIsNotEnabled) {
    HANDLE process = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, &process));
    LUID_AND_ATTRIBUTES removed = {};
    ASSERT_TRUE(::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &removed.Luid));
    HANDLE restricted = nullptr;
    // Makes a copy of the process token with the shutdown privilege deleted, not merely disabled,
    // so it cannot be enabled again.
    ASSERT_TRUE(::CreateRestrictedToken(process, 0, 0, nullptr, 1, &removed, 0, nullptr, &restricted));
    HANDLE adjustable = nullptr;
    // The new handle has just the rights needed to adjust and query privileges, so the refusal
    // below comes from the missing privilege and not from missing access.
    ASSERT_TRUE(::DuplicateTokenEx(restricted, TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, nullptr, SecurityImpersonation,
                                   TokenPrimary, &adjustable));
    // AdjustTokenPrivileges reports success even when the token lacks the privilege and tells the
    // difference only through GetLastError, so a helper that trusted its return value alone would
    // fail here.
    EXPECT_FALSE(EnableShutdownPrivilege(adjustable));
    // The counterpart with the unrestricted token: it needs an account that holds the privilege,
    // and it leaves the privilege enabled for the rest of the process.
    EXPECT_TRUE(EnableShutdownPrivilege(process));
    ::CloseHandle(adjustable);
    ::CloseHandle(restricted);
    ::CloseHandle(process);
}

}  // namespace
