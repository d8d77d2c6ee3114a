/*
 * Checks which files the engine's log clean-up deletes, going by the date at the start of the name
 * and a current time the test passes in. The fixture gives each test an empty folder of its own,
 * Create fills it, CleanOldEngineLogsIn runs on it, and Exists shows what survived.
 */
#include <ovelcmd/engine/log_cleanup.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <ctime>
#include <map>
#include <string>

namespace {

std::time_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime decide whether daylight saving applies on that date, so
    // midnight stays local midnight in any time zone.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class LogCleanupTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        // The process id keeps test programs running side by side apart. The trailing backslash
        // matters, since names are appended directly.
        folder_ = std::wstring(temp) + L"engine-logs-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        ::CreateDirectoryW(folder_.c_str(), nullptr);
    }
    void TearDown() override {
        // Files the clean-up already removed just fail to delete here. The folder must be empty
        // before RemoveDirectoryW can succeed.
        for (const auto& name : created_) ::DeleteFileW((folder_ + name).c_str());
        ::RemoveDirectoryW(folder_.c_str());
    }
    void Create(const std::wstring& name) {
        // Opened without sharing, so the handle must be closed before the clean-up can delete the
        // file.
        HANDLE file = ::CreateFileW((folder_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ::CloseHandle(file);
        created_.push_back(name);
    }
    bool Exists(const std::wstring& name) const {
        return ::GetFileAttributesW((folder_ + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::wstring folder_;
    std::vector<std::wstring> created_;
};

TEST_F(LogCleanupTest, DeletesDatedEngineLogsOlderThanTwoDays) {
    const std::map<std::wstring, bool> files = {
        {L"2013-01-10_OvelSettingsCmd.log", false},
        {L"2013-01-11_OvelSettingsCmd.log", false},
        {L"2013-01-12_OvelSettingsCmd.log", true},   // two days
        {L"2013-01-13_OvelSettingsCmd.log", true},   // yesterday
        {L"2013-01-14_OvelSettingsCmd.log", true},   // today
        {L"2013-02-20_OvelSettingsCmd.log", true},   // future
        {L"2012-12-31_xOvelSettingsCmd.log", false},
        {L"x_OvelSettingsCmd.log", true},            // no date
        {L"2013-13-01_OvelSettingsCmd.log", true},   // no month 13
        {L"2013-01-00_OvelSettingsCmd.log", true},   // no day 0
        {L"1899-01-01_OvelSettingsCmd.log", true},
        {L"2013-01-01_Other.log", true},             // not an engine log
    };
    for (const auto& [name, kept] : files) Create(name);

    // At noon on the 14th, the 12th began two and a half days ago and is kept; the 11th began
    // three and a half days ago and goes.
    ovelcmd::CleanOldEngineLogsIn(folder_, LocalTime(2013, 1, 14, 12));

    for (const auto& [name, kept] : files) EXPECT_EQ(Exists(name), kept) << std::string(name.begin(), name.end());
}

TEST_F(LogCleanupTest, ThirdMidnightAfterTheDateIsTheFirstDeletion) {
    const std::wstring name = L"2013-01-10_OvelSettingsCmd.log";
    Create(name);
    // One second short of three full days after the 10th began, so the file stays; the next call,
    // at exactly three days, deletes it.
    ovelcmd::CleanOldEngineLogsIn(folder_, LocalTime(2013, 1, 12, 23, 59, 59));
    EXPECT_TRUE(Exists(name));
    ovelcmd::CleanOldEngineLogsIn(folder_, LocalTime(2013, 1, 13));
    EXPECT_FALSE(Exists(name));
}

TEST(LogFileDateTest, ReadsYearMonthAndDayAroundTheDashes) {
    EXPECT_EQ(ovelcmd::LogFileDate(L"2013-01-10_OvelSettingsCmd.log"), LocalTime(2013, 1, 10));
    // Month and day need no leading zero, but without dashes no date is read and the result is -1.
    EXPECT_EQ(ovelcmd::LogFileDate(L"2013-1-5_OvelSettingsCmd.log"), LocalTime(2013, 1, 5));
    EXPECT_EQ(ovelcmd::LogFileDate(L"20130110_OvelSettingsCmd.log"), -1);
    EXPECT_EQ(ovelcmd::LogFileDate(L"_OvelSettingsCmd.log"), -1);
}

TEST_F(LogCleanupTest, MissingFolderOrNoMatchDoesNothing) {
    const std::wstring missing = folder_ + L"missing\\";
    ovelcmd::CleanOldEngineLogsIn(missing, LocalTime(2013, 1, 14));
    EXPECT_EQ(::GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES) << "not created";

    Create(L"2013-01-01_Other.log");
    Create(L"notes.txt");
    ovelcmd::CleanOldEngineLogsIn(folder_, LocalTime(2013, 1, 14));
    EXPECT_TRUE(Exists(L"2013-01-01_Other.log"));
    EXPECT_TRUE(Exists(L"notes.txt"));
}

}  // namespace
