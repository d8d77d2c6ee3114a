/*
 * Runs the hub's helper functions against real files and registry keys and compares what comes
 * back, mostly with tables of cases. Language and help lookups read small folders built under the
 * temp directory, while registry calls work on one key below HKEY_CURRENT_USER. One fixture
 * rewrites its language files before each test and the other deletes its key before and after, so
 * tests can run in any order. The cache test also depends on state of the whole process: the
 * current directory, which it puts back, and cached texts, for which it uses keys of its own.
 */
#include "hub_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

std::wstring W(const CString& s) { return std::wstring(s.GetString()); }

// Writes a language file as the suite ships them: UTF-16LE with a mark.
void WriteLanguageFile(const std::wstring& path, const std::wstring& text) {
    // CREATE_ALWAYS empties an existing file, so a test can call this again on the same path to
    // replace the whole content.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A fatal assertion leaves only this helper, and the calling test carries on. It also requires
    // the function to return void.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    // The mark is the first wchar_t and lands on disk as FF FE. Empty text therefore still gives a
    // file of two bytes.
    const std::wstring content = L"\xFEFF" + text;
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size() * 2), &written, nullptr);
    ::CloseHandle(file);
}

// A folder laid out as beside a host program: res\ini and Help.
std::wstring MakeFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its result with a backslash, so the name follows directly.
    // CreateDirectoryW makes one level per call, hence parents first; a folder that already exists
    // just makes the call fail, which is harmless here.
    std::wstring folder = std::wstring(temp) + name;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ::CreateDirectoryW((folder + L"\\res").c_str(), nullptr);
    ::CreateDirectoryW((folder + L"\\res\\ini").c_str(), nullptr);
    ::CreateDirectoryW((folder + L"\\Help").c_str(), nullptr);
    return folder;
}

// Four ids are replaced by another: 0404 by 0C04, 0814 by 0414, 081D by 041D and 0809 by 0409. The
// rest keep their value, padded to four upper-case hex digits.
TEST(Hub8LanguageId, FormatsFourDigitsWithTheAliasesInOrder) {
    const struct {
        LANGID id;
        const wchar_t* text;
    } cases[] = {
        {0x0404, L"0C04"}, {0x0814, L"0414"}, {0x081D, L"041D"}, {0x0809, L"0409"},
        {0x0409, L"0409"}, {0x0C04, L"0C04"}, {0x0401, L"0401"}, {0x040D, L"040D"},
    };
    for (const auto& c : cases) EXPECT_EQ(W(FormatUiLanguageId(c.id)), c.text) << std::hex << c.id;
}

// 040D and 0401 take UI_QVD2_, the others UI_QVD_. A trailing backslash on the folder must not be
// doubled, and a double one inside the path shrinks to one, while the leading pair of a UNC path
// stays.
TEST(Hub8LanguageFiles, RightToLeftLanguagesHaveTheirOwnPrefixAndUncFoldersKeepTheirServer) {
    const struct {
        const wchar_t* folder;
        const wchar_t* id;
        const wchar_t* path;
    } cases[] = {
        {L"C:\\suite", L"0409", L"C:\\suite\\res\\ini\\UI_QVD_0409.ini"},
        {L"C:\\suite\\", L"040D", L"C:\\suite\\res\\ini\\UI_QVD2_040D.ini"},
        {L"C:\\suite", L"0401", L"C:\\suite\\res\\ini\\UI_QVD2_0401.ini"},
        {L"C:\\suite", L"0412", L"C:\\suite\\res\\ini\\UI_QVD_0412.ini"},
        {L"\\\\server\\share\\\\suite\\", L"0407", L"\\\\server\\share\\suite\\res\\ini\\UI_QVD_0407.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(W(LanguageFilePath(c.folder, c.id)), c.path) << c.folder << " " << c.id;
}

// The English file holds keys the other languages lack, so a lookup that has to fall back can be
// told from one that doesn't.
class Hub8LanguageText : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test shares this folder. Writing the files again here undoes what the cache test
        // leaves in them.
        folder_ = MakeFolder(L"hub8-texts");
        WriteLanguageFile(folder_ + L"\\res\\ini\\UI_QVD_0409.ini",
                          L"[0409]\r\nS_BOTH=English\r\nS_ENGLISH_ONLY=Only here\r\nS_LINES=A<br>B\r\n");
        WriteLanguageFile(folder_ + L"\\res\\ini\\UI_QVD_0407.ini", L"[0407]\r\nS_BOTH=Deutsch\r\n");
        WriteLanguageFile(folder_ + L"\\res\\ini\\UI_QVD2_040D.ini", L"[040D]\r\nS_BOTH=\x05E2\x05D1\x05E8\x05D9\x05EA\r\n");
        // Under the plain prefix: a right-to-left language must not read it.
        WriteLanguageFile(folder_ + L"\\res\\ini\\UI_QVD_040D.ini", L"[040D]\r\nS_BOTH=wrong file\r\n");
    }
    CString Read(const wchar_t* id, const wchar_t* key) { return ReadLanguageFileText(folder_.c_str(), id, key); }
    std::wstring folder_;
};

// For 0407, S_ENGLISH_ONLY is missing from the German file and comes from 0409; a key in neither
// file gives an empty text. The <br> of S_LINES comes back as a carriage return and line feed.
TEST_F(Hub8LanguageText, UserLanguageFirstThenEnglishWithLineBreaks) {
    const struct {
        const wchar_t* id;
        const wchar_t* key;
        const wchar_t* text;
    } cases[] = {
        {L"0407", L"S_BOTH", L"Deutsch"},
        {L"0407", L"S_ENGLISH_ONLY", L"Only here"},
        {L"040D", L"S_BOTH", L"\x05E2\x05D1\x05E8\x05D9\x05EA"},
        {L"040D", L"S_ENGLISH_ONLY", L"Only here"},
        {L"0409", L"S_LINES", L"A\r\nB"},
        {L"0412", L"S_BOTH", L"English"},  // no file for the language
        {L"0407", L"S_NOWHERE", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(W(Read(c.id, c.key)), c.text) << c.id << " " << c.key;
    // UK English is read as English, section 0409.
    EXPECT_EQ(W(Read(FormatUiLanguageId(0x0809), L"S_BOTH")), L"English");
}

// Every key costs its file reads once: texts found, fallbacks and misses
// alike are kept, whatever the files say later.
TEST_F(Hub8LanguageText, LookupsAreCachedForTheModulesLifeEvenWhenEmpty) {
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    // LoadLanguageString takes no folder, so the test's files are offered through the current
    // directory. If this fails there is nothing to restore; the later checks are EXPECTs so that
    // the restore at the end is still reached.
    ASSERT_TRUE(::SetCurrentDirectoryW(folder_.c_str()));
    const std::wstring user = folder_ + L"\\res\\ini\\UI_QVD_" + W(UserUiLanguageId()) + L".ini";
    const std::wstring section = W(UserUiLanguageId());
    WriteLanguageFile(user, L"[" + section + L"]\r\nS_CACHE_FOUND=first\r\n");
    // With English as the user's language both paths name the same file, and a second write would
    // erase the first key. Both keys then go into one file.
    if (section != L"0409")
        WriteLanguageFile(folder_ + L"\\res\\ini\\UI_QVD_0409.ini", L"[0409]\r\nS_CACHE_FALLBACK=english\r\n");
    else
        WriteLanguageFile(user, L"[0409]\r\nS_CACHE_FOUND=first\r\nS_CACHE_FALLBACK=english\r\n");

    // These first lookups fill the cache with one text found, one fallback and one miss. The
    // S_CACHE_ keys must not be looked up earlier in the process.
    EXPECT_EQ(W(LoadLanguageString(L"S_CACHE_FOUND")), L"first");
    EXPECT_EQ(W(LoadLanguageString(L"S_CACHE_FALLBACK")), L"english");
    EXPECT_EQ(W(LoadLanguageString(L"S_CACHE_MISSING")), L"");

    // Now the user's file answers all three keys differently, so any lookup that read it again
    // would show "second", "own" or "late".
    WriteLanguageFile(user, L"[" + section +
                                L"]\r\nS_CACHE_FOUND=second\r\nS_CACHE_FALLBACK=own\r\nS_CACHE_MISSING=late\r\n");
    EXPECT_EQ(W(LoadLanguageString(L"S_CACHE_FOUND")), L"first");
    EXPECT_EQ(W(LoadLanguageString(L"S_CACHE_FALLBACK")), L"english");
    EXPECT_EQ(W(LoadLanguageString(L"S_CACHE_MISSING")), L"");
    ::SetCurrentDirectoryW(previous);
}

// The whole id decides, not the primary language: 0C0A gets 11 while 040A, also Spanish, gets 12.
TEST(Hub8UiFont, ElevenPixelsForLongWordedLanguages) {
    const struct {
        const wchar_t* id;
        int size;
    } cases[] = {{L"0419", 11}, {L"040E", 11}, {L"0422", 11}, {L"0402", 11}, {L"0C0A", 11},
                 {L"081A", 11}, {L"0412", 12}, {L"0409", 12}, {L"040A", 12}, {L"0401", 12}};
    for (const auto& c : cases) EXPECT_EQ(UiFontSizeFor(c.id), c.size) << c.id;
}

// Only the German help file is written, so 0412 gets the English path. Ids 271 and 273 share a
// topic but 272 between them gets the general page, as 0 does, so the ids can't be treated as a
// range.
TEST(Hub8Help, PathOfTheLanguageOrEnglishWithTheTopicOfTheId) {
    const std::wstring folder = MakeFolder(L"hub8-help");
    WriteLanguageFile(folder + L"\\Help\\Settings_0407.chm", L"");
    const struct {
        const wchar_t* id;
        unsigned help;
        std::wstring path;
    } cases[] = {
        {L"0407", 257, folder + L"\\Help\\Settings_0407.chm::/Power_Plan.htm"},
        {L"0412", 257, folder + L"\\Help\\Settings_0409.chm::/Power_Plan.htm"},  // no Korean help
        {L"0407", 271, folder + L"\\Help\\Settings_0407.chm::/Wireless_Network.htm"},
        {L"0407", 273, folder + L"\\Help\\Settings_0407.chm::/Wireless_Network.htm"},
        {L"0407", 0, folder + L"\\Help\\Settings_0407.chm::/Ovel_Settings_help.htm"},
        {L"0407", 272, folder + L"\\Help\\Settings_0407.chm::/Ovel_Settings_help.htm"},
        {L"0407", 265, folder + L"\\Help\\Settings_0407.chm::/Aurivox_page.htm"},
    };
    for (const auto& c : cases) EXPECT_EQ(W(BuildHelpPathIn(folder.c_str(), c.id, c.help)), c.path) << c.help;
}

// On a key of the test user's hive: HKEY_LOCAL_MACHINE is the helpers'
// fixed root, the behaviour is the same below any root.
class Hub8Registry : public ::testing::Test {
protected:
    static constexpr const wchar_t* kKey = L"Software\\OvelHub8Tests";
    // Also clears what an interrupted run left behind, since some tests need the key to be absent
    // at the start.
    void SetUp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

    // Returns the helper's own result, 1 for written and 0 for refused. The value name is fixed,
    // so each write replaces the previous value along with its type.
    int Write(int type, const wchar_t* text, int size = 1, bool administrator = true) {
        return WriteRegistryValue(HKEY_CURRENT_USER, administrator, kKey, L"Value", type, text, size);
    }
    std::wstring Read(int type) { return W(ReadRegistryValue(HKEY_CURRENT_USER, kKey, L"Value", type)); }
    // The stored value's type and bytes; type 0 when missing.
    DWORD Stored(std::vector<BYTE>& bytes) {
        // On a return of 0 the buffer keeps its 256 zeros, so check the type before the bytes.
        // Values over 256 bytes also come back as 0.
        bytes.assign(256, 0);
        DWORD type = 0, size = 256;
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
        const LONG status = ::RegQueryValueExW(key, L"Value", nullptr, &type, bytes.data(), &size);
        ::RegCloseKey(key);
        if (status != ERROR_SUCCESS) return 0;
        bytes.resize(size);
        return type;
    }
};

TEST_F(Hub8Registry, WritesEachTypeAsItsValueKind) {
    std::vector<BYTE> bytes;
    ASSERT_EQ(Write(kHklmDword, L"12"), 1);
    EXPECT_EQ(Stored(bytes), static_cast<DWORD>(REG_DWORD));
    // A DWORD is stored low byte first.
    EXPECT_EQ(bytes, (std::vector<BYTE>{12, 0, 0, 0}));

    // The low byte, and never more bytes than that one, whatever the size.
    for (int size : {1, 4, 64}) {
        // 258 is 0x0102, so the low byte is 2.
        ASSERT_EQ(Write(kHklmByte, L"258", size), 1) << size;
        EXPECT_EQ(Stored(bytes), static_cast<DWORD>(REG_BINARY)) << size;
        EXPECT_EQ(bytes, std::vector<BYTE>{2}) << size;
    }

    ASSERT_EQ(Write(kHklmString, L"text"), 1);
    EXPECT_EQ(Stored(bytes), static_cast<DWORD>(REG_SZ));
    // Four characters and the zero, two bytes each, make 10.
    EXPECT_EQ(bytes.size(), 10u) << "with its terminating zero";
    EXPECT_EQ(Read(kHklmString), L"text");

    ASSERT_EQ(Write(kHklmGuid, L"{6fe69556-704a-47a0-8f24-c28d936fda47}"), 1);
    EXPECT_EQ(Stored(bytes), static_cast<DWORD>(REG_SZ));
    // Lower-case digits went in and the stored string itself is upper case, so the text is
    // normalised on writing and not just on reading.
    EXPECT_EQ(Read(kHklmString), L"{6FE69556-704A-47A0-8F24-C28D936FDA47}");
    EXPECT_EQ(Read(kHklmGuid), L"{6FE69556-704A-47A0-8F24-C28D936FDA47}");
}

TEST_F(Hub8Registry, OtherTypesAndNonAdministratorsWriteNothing) {
    std::vector<BYTE> bytes;
    EXPECT_EQ(Write(kHklmDword, L"12", 1, false), 0);
    HKEY key = nullptr;
    EXPECT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS)
        << "a non-administrator's call does not even create the key";
    if (key) ::RegCloseKey(key);
    // 2 is none of the four types used above, so even an administrator's call is refused.
    EXPECT_EQ(Write(2, L"12"), 0);
    EXPECT_EQ(Stored(bytes), 0u);
}

TEST_F(Hub8Registry, ReadsNumbersSignedAndMissingValuesAsTheirDefaults) {
    EXPECT_EQ(Read(kHklmString), L"") << "no key";
    EXPECT_EQ(Read(kHklmDword), L"") << "no key";
    // Writing and then deleting the value leaves the key in place but empty. Numbers then read as
    // "0" and a GUID as all zeros, whereas without the key the string and DWORD reads above give
    // an empty text.
    ASSERT_EQ(Write(kHklmString, L"x"), 1);
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"Value");
    EXPECT_EQ(Read(kHklmString), L"");
    EXPECT_EQ(Read(kHklmDword), L"0");
    EXPECT_EQ(Read(kHklmByte), L"0");
    EXPECT_EQ(Read(kHklmGuid), L"{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(Read(7), L"");

    // All bits set must read as -1, which shows the DWORD is formatted as signed.
    const DWORD all = 0xFFFFFFFF;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"Value", REG_DWORD, &all, sizeof all);
    EXPECT_EQ(Read(kHklmDword), L"-1");
    // 200 is above 127, so a byte treated as signed would read as -56.
    const BYTE one = 200;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"Value", REG_BINARY, &one, 1);
    EXPECT_EQ(Read(kHklmByte), L"200");

    const wchar_t notGuid[] = L"{not a guid}";
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"Value", REG_SZ, notGuid, sizeof notGuid);
    // Text that doesn't parse gives the same zero GUID as a missing value, so callers can't tell
    // the two apart.
    EXPECT_EQ(Read(kHklmGuid), L"{00000000-0000-0000-0000-000000000000}");
}

}  // namespace
