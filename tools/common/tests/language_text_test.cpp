// The tools' language-text lookups against small language-file trees in a
// folder of the test's own: which file and section each copy reads, its
// aliases and its English fallback.
#include <ovel/tools/language_text.h>

#include <gtest/gtest.h>

#include <shlobj.h>
#include <windows.h>

#include <string>

using ovel::tools::LanguageEnvironment;

namespace {

// Copies by length, so an embedded null would still take part in the comparison.
std::wstring Text(const CString& s) { return std::wstring(s.GetString(), s.GetLength()); }

// A folder tree under the temporary folder, removed afterwards.
class LanguageTree {
public:
    // The process id keeps parallel test runs apart, and the first Remove clears what an earlier
    // process with the same id left behind. Two trees alive in one process would share the folder,
    // and the second constructor would delete the first one's files.
    LanguageTree() {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"ovel-langtext-" + std::to_wstring(::GetCurrentProcessId());
        Remove();
        ::SHCreateDirectoryExW(nullptr, root_.c_str(), nullptr);
    }
    ~LanguageTree() { Remove(); }

    const std::wstring& Root() const { return root_; }

    // Writes an INI file (UTF-16 with its byte order mark) of one section.
    void Write(const std::wstring& relative, const std::wstring& section, const std::wstring& body) const {
        const std::wstring path = root_ + L"\\" + relative;
        // Cuts off the file name so that missing parent folders can be made first. For
        // "work0412.ini" this is the root itself, which exists already.
        const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
        ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        // The byte order mark makes the Windows INI functions read the file as UTF-16. The section
        // header is written here, but body brings its own line ends and may go on with further
        // sections, as the boot text test does.
        std::wstring content = L"\xFEFF[" + section + L"]\r\n" + body;
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // A fatal assertion leaves Write, not the calling test, which then runs on without the
        // file.
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << std::string(path.begin(), path.end());
        DWORD written = 0;
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size() * sizeof(wchar_t)), &written, nullptr);
        ::CloseHandle(file);
    }

private:
    void Remove() const {
        // SHFileOperationW reads a list of paths closed by two nulls: one is appended here and
        // c_str() supplies the other.
        std::wstring from = root_ + L'\0';
        SHFILEOPSTRUCTW op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        // No prompt or error box may stop an unattended run. A folder that does not exist is no
        // problem, since the result is not looked at.
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        ::SHFileOperationW(&op);
    }

    std::wstring root_;
};

// An alias applies to the whole id: a leading blank or an extra digit leaves the id as it was. The
// flag matters for 0809, which becomes 0409 with it and stays 0809 without; 0404 becomes 0C04
// either way.
TEST(LanguageAliasTest, WholeIdsAreMapped) {
    const struct Row {
        const wchar_t* id;
        bool englishUk;
        const wchar_t* mapped;
    } rows[] = {
        {L"0404", false, L"0C04"}, {L"0814", false, L"0414"}, {L"081D", false, L"041D"},
        {L"0809", false, L"0809"}, {L"0809", true, L"0409"},  {L"0404", true, L"0C04"},
        {L"0412", true, L"0412"},  {L" 0404", true, L" 0404"}, {L"04040", true, L"04040"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::wstring(row.id) << " " << row.englishUk);
        EXPECT_EQ(Text(ovel::tools::MapLanguageAlias(row.id, row.englishUk)), row.mapped);
    }
}

class MessageBoxTextTest : public ::testing::Test {
protected:
    // Each text names the file it stands in, so a failed comparison shows which file was read
    // instead.
    void SetUp() override {
        // Base: the parent of the current folder "work\current".
        tree_.Write(L"work\\res\\ini\\UI_QVD_0C04.ini", L"0C04", L"S_A=zh-tw\r\n");
        tree_.Write(L"work\\res\\ini\\UI_QVD_0412.ini", L"0412", L"S_A=korean\r\nS_BR=one<br>two\r\n");
        // On OS code 9 this text must not turn up, because 0809 is read as 0409 there.
        tree_.Write(L"work\\res\\ini\\UI_QVD_0809.ini", L"0809", L"S_A=british 9\r\n");
        // Arabic has both a UI_QVD and a UI_QVD2 file in res\ini; the differing texts prove that
        // the second is chosen on OS code 9.
        tree_.Write(L"work\\res\\ini\\UI_QVD_0401.ini", L"0401", L"S_A=arabic ordinary 9\r\n");
        tree_.Write(L"work\\res\\ini\\UI_QVD2_0401.ini", L"0401", L"S_A=arabic right-to-left\r\n");
        tree_.Write(L"work\\res\\ini\\UI_QVD2_040D.ini", L"040D", L"S_A=hebrew right-to-left\r\n");
        // S_EN stands in the English files alone, so finding it under another language proves the
        // fallback. S_LONG is longer than the lookup returns.
        tree_.Write(L"work\\res\\ini\\UI_QVD_0409.ini", L"0409",
                    L"S_A=english 9\r\nS_EN=english only 9\r\nS_LONG=" + std::wstring(1500, L'x') + L"\r\n");
        tree_.Write(L"work\\res\\UI_QVD_0809.ini", L"0809", L"S_A=british 8\r\n");
        tree_.Write(L"work\\res\\UI_QVD_0401.ini", L"0401", L"S_A=arabic 8\r\n");
        tree_.Write(L"work\\res\\UI_QVD_0409.ini", L"0409", L"S_A=english 8\r\nS_EN=english only 8\r\n");
        // What an unknown OS code names: the base followed by the id.
        tree_.Write(L"work0412.ini", L"0412", L"S_A=no piece\r\n");
    }

    // Nothing is written below work\current, so a text can come only from around its parent
    // folder.
    CString Lookup(int os, LANGID language, const wchar_t* key) const {
        LanguageEnvironment environment;
        environment.osVersionCode = os;
        environment.uiLanguage = language;
        environment.currentFolder = (tree_.Root() + L"\\work\\current").c_str();
        return ovel::tools::qvdmessagebox::LoadLanguageText(key, environment);
    }

    LanguageTree tree_;
};

TEST_F(MessageBoxTextTest, FileAndSectionByOsCodeAndLanguage) {
    // The S_LONG row fixes the length limit: of 1,500 characters stored, 1,022 come back. The S_BR
    // row shows a <br> tag turned into a line break, and S_NONE shows that a key found nowhere
    // gives an empty text.
    const struct Row {
        int os;
        LANGID language;
        const wchar_t* key;
        std::wstring text;
    } rows[] = {
        {9, 0x0404, L"S_A", L"zh-tw"},
        {9, 0x0809, L"S_A", L"english 9"},  // 0809 read as 0409 on OS code 9
        {8, 0x0809, L"S_A", L"british 8"},
        {9, 0x0401, L"S_A", L"arabic right-to-left"},
        {9, 0x040D, L"S_A", L"hebrew right-to-left"},
        {8, 0x0401, L"S_A", L"arabic 8"},
        {9, 0x0412, L"S_A", L"korean"},
        {9, 0x0412, L"S_BR", L"one\r\ntwo"},
        {9, 0x0412, L"S_EN", L"english only 9"},  // fallback in res\ini
        {8, 0x0412, L"S_EN", L"english only 8"},  // fallback in res
        {9, 0x0412, L"S_NONE", L""},
        {7, 0x0412, L"S_A", L"no piece"},
        {7, 0x0412, L"S_EN", L""},  // no English file for other codes
        {9, 0x0409, L"S_LONG", std::wstring(1022, L'x')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "os " << row.os << ", language " << std::hex << row.language << ", "
                                        << std::wstring(row.key));
        EXPECT_EQ(Text(Lookup(row.os, row.language, row.key)), row.text);
    }
}

TEST_F(MessageBoxTextTest, UnknownCurrentFolderFindsNothing) {
    // The current folder stays empty while the tree does hold S_A for 0412, so the empty result
    // comes from the missing folder and not from a missing key.
    LanguageEnvironment environment;
    environment.osVersionCode = 9;
    environment.uiLanguage = 0x0412;
    EXPECT_TRUE(ovel::tools::qvdmessagebox::LoadLanguageText(L"S_A", environment).IsEmpty());
}

// The process's own environment: the current folder and program file as
// Windows reports them.
TEST_F(MessageBoxTextTest, ProcessEnvironmentReadsTheCurrentFolder) {
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    // Unlike the path strings in the other tests, this folder must exist, or SetCurrentDirectoryW
    // fails.
    const std::wstring current = tree_.Root() + L"\\work\\current";
    ::SHCreateDirectoryExW(nullptr, current.c_str(), nullptr);
    ASSERT_TRUE(::SetCurrentDirectoryW(current.c_str()));
    // This and the lookup without an environment both have to run before the old folder is
    // restored. The restore comes ahead of the checks, because Windows does not delete a folder
    // that is a process's current one and the tree could not be removed.
    const LanguageEnvironment environment = LanguageEnvironment::OfProcess();
    const CString text = ovel::tools::qvdmessagebox::LoadLanguageText(L"S_EN");
    ::SetCurrentDirectoryW(previous);

    EXPECT_EQ(Text(environment.currentFolder), current);
    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    EXPECT_EQ(Text(environment.programPath), program);
    EXPECT_EQ(environment.uiLanguage, ::GetUserDefaultUILanguage());
    // Both prefixes are OS codes with an English file.
    EXPECT_TRUE(environment.osVersionCode == 8 || environment.osVersionCode == 9);
    // S_EN makes the result independent of the machine's display language, since no file but the
    // English ones has it.
    EXPECT_EQ(Text(text), environment.osVersionCode == 9 ? L"english only 9" : L"english only 8");
}

TEST(HiberOffTextTest, ProgramFolderAndEnglishFromRes) {
    LanguageTree tree;
    tree.Write(L"bin\\res\\ini\\UI_QVD_0412.ini", L"0412", L"S_A=korean\r\n");
    tree.Write(L"bin\\res\\ini\\UI_QVD_0809.ini", L"0809", L"S_A=british\r\n");
    tree.Write(L"bin\\res\\ini\\UI_QVD_0C04.ini", L"0C04", L"S_A=zh-tw\r\n");
    // S_EN is in both English files with different texts. With 0412 the answer must come from res,
    // while a display language of 0409 reads S_A from this file in res\ini.
    tree.Write(L"bin\\res\\ini\\UI_QVD_0409.ini", L"0409", L"S_A=english ini\r\nS_EN=english in ini\r\n");
    tree.Write(L"bin\\res\\UI_QVD_0409.ini", L"0409", L"S_EN=english in res\r\nS_BR=a<br>b\r\n");
    const struct Row {
        LANGID language;
        const wchar_t* key;
        const wchar_t* text;
    } rows[] = {
        {0x0412, L"S_A", L"korean"},
        {0x0809, L"S_A", L"british"},  // no 0809 alias in this copy
        {0x0404, L"S_A", L"zh-tw"},
        {0x0409, L"S_A", L"english ini"},
        {0x0412, L"S_EN", L"english in res"},  // the fallback file is res\UI_QVD_0409.ini
        {0x0412, L"S_BR", L"a\r\nb"},
        {0x0412, L"S_NONE", L""},
    };
    LanguageEnvironment environment;
    // The program file itself is not created; the lookup gets just its path, and the texts lie in
    // res beside it.
    environment.programPath = (tree.Root() + L"\\bin\\HiberOff.exe").c_str();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.language << " " << std::wstring(row.key));
        environment.uiLanguage = row.language;
        EXPECT_EQ(Text(ovel::tools::hiberoff::LoadLanguageText(row.key, environment)), row.text);
    }
}

TEST(VolumeBannerTextTest, CallersIdInTheParentOfTheProgramFolder) {
    LanguageTree tree;
    tree.Write(L"res\\ini\\UI_QVD_0C04.ini", L"0C04", L"S_VOLUME_BANNER=zh-tw\r\n");
    tree.Write(L"res\\ini\\UI_QVD_0409.ini", L"0409", L"S_VOLUME_BANNER=english\r\nS_EN=english only\r\n");
    tree.Write(L"res\\ini\\UI_QVD_0412.ini", L"0412", L"S_VOLUME_BANNER=volume<br>high\r\n");
    tree.Write(L"res\\ini\\UI_QVD_0414.ini", L"0414", L"S_VOLUME_BANNER=norwegian\r\n");
    // The program sits in bin, so its texts are one level up, in the res folder next to bin.
    const CString program = (tree.Root() + L"\\bin\\VolumeBanner.exe").c_str();
    // 0809 has no file of its own and gets the 0409 text, and 0814 gets the 0414 text. The id with
    // a leading blank matches neither an alias nor a file, and so gives an empty text, as the
    // empty id does.
    const struct Row {
        const wchar_t* id;
        const wchar_t* key;
        const wchar_t* text;
    } rows[] = {
        {L"0404", L"S_VOLUME_BANNER", L"zh-tw"},
        {L"0809", L"S_VOLUME_BANNER", L"english"},
        {L"0814", L"S_VOLUME_BANNER", L"norwegian"},
        {L"0412", L"S_VOLUME_BANNER", L"volume\r\nhigh"},
        {L"0412", L"S_EN", L""},  // no English fallback
        {L" 0412", L"S_VOLUME_BANNER", L""},
        {L"", L"S_VOLUME_BANNER", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "'" << std::wstring(row.id) << "' " << std::wstring(row.key));
        EXPECT_EQ(Text(ovel::tools::volumebanner::LoadLanguageText(row.id, row.key, program)), row.text);
    }
}

TEST(BootTextTest, OneFileSectionByLanguageThenEnglish) {
    LanguageTree tree;
    // Write adds the header of the first section, and the body carries the headers of the other
    // two. A single file thus holds three languages.
    tree.Write(L"res\\UI_Desc_BOOT.ini", L"0404",
               L"S_A=zh-tw as 0404\r\n[0412]\r\nS_A=korean\r\n[0409]\r\nS_A=english\r\nS_EN=english only\r\n");
    // 0809 has no section here and ends at the English one. 0404 finds the section of that very
    // name, which an alias to 0C04 would miss.
    const struct Row {
        LANGID language;
        const wchar_t* key;
        const wchar_t* text;
    } rows[] = {
        {0x0412, L"S_A", L"korean"},
        {0x0404, L"S_A", L"zh-tw as 0404"},  // no aliases in this copy
        {0x0412, L"S_EN", L"english only"},
        {0x0809, L"S_A", L"english"},
        {0x0412, L"S_NONE", L""},
    };
    LanguageEnvironment environment;
    environment.currentFolder = tree.Root().c_str();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.language << " " << std::wstring(row.key));
        environment.uiLanguage = row.language;
        EXPECT_EQ(Text(ovel::tools::quickbootset::LoadBootText(row.key, environment)), row.text);
    }
}

}  // namespace
