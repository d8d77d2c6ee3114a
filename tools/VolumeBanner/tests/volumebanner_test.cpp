// VolumeBanner as its own process, run from a folder tree of the test's own
// (the program and its language files) against the toast runtime stand-in.
#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <gmock/gmock.h>

#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::wstring>;
constexpr wchar_t kToasts[] = L"Toasts";
constexpr wchar_t kPrefix[] = L"Korvane.Settings.VolumeBanners: ";

class VolumeBannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"ovel-volumebanner-" + std::to_wstring(::GetCurrentProcessId());
        // Clears what an earlier process with the same id may have left behind.
        Remove();
        ::SHCreateDirectoryExW(nullptr, (root_ + L"\\bin").c_str(), nullptr);
        program_ = root_ + L"\\bin\\VolumeBanner.exe";
        ASSERT_TRUE(::CopyFileW((testsupport::SuiteDir() + L"VolumeBanner.exe").c_str(), program_.c_str(), FALSE));
        // There is no file for 0404, 0809 or 0814, so those ids find a text through their aliases
        // 0C04, 0409 and 0414 or not at all.
        Language(L"0C04", L"zh-tw");
        Language(L"0409", L"english");
        Language(L"0412", L"volume<br>high");
        Language(L"0414", L"norwegian");
        // The section exists but lacks the banner's key. English is present as 0409, so a fallback
        // to it would be noticed.
        Language(L"0413", L"", L"S_OTHER=dutch\r\n");
        // Files the malformed ids would name.
        Language(L"04120", L"five digits");
        Language(L"0G12", L"not hexadecimal");
        // The digits 0412 in full-width form, which a locale-aware digit test could accept.
        Language(L"\xFF10\xFF14\xFF11\xFF12", L"full-width digits");
    }
    void TearDown() override { Remove(); }

    // Writes one language file with a section named after the id. A non-empty `body` replaces the
    // usual text line. The leading U+FEFF is the byte order mark for the UTF-16 text that follows.
    void Language(const std::wstring& id, const std::wstring& text, const std::wstring& body = {}) {
        const std::wstring folder = root_ + L"\\res\\ini";
        ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        const std::wstring content =
            L"\xFEFF[" + id + L"]\r\n" + (body.empty() ? L"S_VOLUME_BANNER=" + text + L"\r\n" : body);
        HANDLE file = ::CreateFileW((folder + L"\\UI_QVD_" + id + L".ini").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, 0, nullptr);
        // In a helper, ASSERT leaves the helper alone; SetUp goes on, with the failure recorded.
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size() * sizeof(wchar_t)), &written, nullptr);
        ::CloseHandle(file);
    }

    // Runs the program; its exit code must be 0.
    void Run(const std::vector<std::wstring>& args) {
        const testsupport::RunResult run = testsupport::RunProgram(program_, args, 30000);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, 0u);
    }

    // One line per toast, in the order shown: the application id, a colon and a space, then the
    // text.
    Lines Shown() { return simnb::GetLines(kToasts, L"Shown"); }

    testsupport::ScopedSimInstance sim_{L"volumebanner"};
    std::wstring root_;
    std::wstring program_;

private:
    void Remove() {
        // SHFileOperationW expects a list ended by two null characters: one is added here, c_str()
        // supplies the other. The folder goes with all its content, and a folder that does not
        // exist is no error for the tests.
        std::wstring from = root_ + L'\0';
        SHFILEOPSTRUCTW op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        ::SHFileOperationW(&op);
    }
};

// Each row: the command line and the toast's text (empty: no toast).
TEST_F(VolumeBannerTest, ToastTextByLanguageId) {
    // Rows with a malformed id expect no toast even where a file of that name exists, which shows
    // that the id check, not a missing file, stops them. The last row is two valid ids that
    // together form one command line that is too long.
    const struct Row {
        std::vector<std::wstring> args;
        std::wstring text;
    } rows[] = {
        {{L"0412"}, L"volume\r\nhigh"},
        {{L"0404"}, L"zh-tw"},
        {{L"0809"}, L"english"},
        {{L"0814"}, L"norwegian"},
        {{L"0409"}, L"english"},
        {{L"0413"}, L""},  // no key, and no English fallback
        {{L"0415"}, L""},  // no file
        {{}, L""},
        {{L""}, L""},
        {{L"04120"}, L""},
        {{L"0G12"}, L""},
        {{L"\xFF10\xFF14\xFF11\xFF12"}, L""},  // full-width digits
        {{L"041"}, L""},
        {{L" 0412"}, L""},
        {{L"..\\0412"}, L""},
        {{L"0412", L"0412"}, L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.args));
        simnb::Clear(kToasts);
        Run(row.args);
        // Compares the whole list, so a second toast would fail the row as well.
        EXPECT_EQ(Shown(), row.text.empty() ? Lines{} : Lines{kPrefix + row.text});
    }
}

TEST_F(VolumeBannerTest, TheTemplateIsToastText01) {
    Run({L"0412"});
    // The template type is recorded as its number; ToastText01 is 4.
    EXPECT_EQ(simnb::GetLines(kToasts, L"Templates"), Lines{L"4"});
}

// Any failing step of the runtime: no toast, exit code 0.
TEST_F(VolumeBannerTest, RuntimeFailuresShowNoToast) {
    for (const wchar_t* step : {L"ManagerFactory", L"NotificationFactory", L"GetTemplateContent",
                                L"GetElementsByTagName", L"CreateTextNode", L"AppendChild",
                                L"CreateToastNotifierWithId", L"CreateToastNotification", L"Show"}) {
        SCOPED_TRACE(step);
        // Removes the failure set for the previous step, so that one step fails at a time.
        simnb::Clear(kToasts);
        simnb::SetDword(kToasts, std::wstring(L"Fail.") + step, static_cast<DWORD>(E_FAIL));
        Run({L"0412"});
        EXPECT_TRUE(Shown().empty());
    }
    simnb::Clear(kToasts);
    // A different path: no call is told to fail, but the template has no element to hold the text.
    simnb::SetDword(kToasts, L"NoTextElement", 1);
    Run({L"0412"});
    EXPECT_TRUE(Shown().empty());
}

// Nothing is cleared between the runs, so both toasts must be listed: a second start neither is
// refused nor replaces the first toast.
TEST_F(VolumeBannerTest, TwoStartsShowTwoToasts) {
    Run({L"0404"});
    Run({L"0404"});
    EXPECT_EQ(Shown(), (Lines{std::wstring(kPrefix) + L"zh-tw", std::wstring(kPrefix) + L"zh-tw"}));
}

}  // namespace
