// The OSD diagnostics: the log's folders, its roll-over, its 12-hour stamps,
// and the language test that chooses pictures.
#include "osd_fixture.h"

#include <osdcontrol/diagnostics.h>
#include <osdcontrol/environment.h>

#include <windows.h>

#include <ctime>
#include <fstream>
#include <sstream>

using namespace osdtest;

namespace {

// The defaults give Tuesday 15 January 2019: months count from 0, weekdays from Sunday as 0, years
// from 1900. Nothing normalises the fields, so the weekday is used as passed in, whether or not it
// fits the date.
std::tm At(int hour, int minute, int second = 0, int day = 15, int weekday = 2, int month = 0) {
    std::tm t = {};
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_mday = day;
    t.tm_wday = weekday;
    t.tm_mon = month;
    t.tm_year = 119;
    return t;
}

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison.
std::string ReadAll(const std::wstring& path) {
    std::ifstream in(path.c_str());  // text mode: the log's lines end in CR LF
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// An application-data folder of the test's own, removed with what it holds.
class LogFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder_ = std::wstring(temp) + L"osd-log-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        log_ = osd::DisplayManagerLogPath(folder_);
    }
    void TearDown() override {
        ::DeleteFileW(log_.c_str());
        // Innermost folder first, since RemoveDirectoryW refuses a folder that still holds
        // something; the empty suffix at the end stands for folder_ itself.
        for (const wchar_t* sub : {L"\\KORVANE\\Ovel Display Manager\\2.0", L"\\KORVANE\\Ovel Display Manager",
                                   L"\\KORVANE", L""})
            ::RemoveDirectoryW((folder_ + sub).c_str());
    }
    // Replaces whatever the log held. The stream creates no folders, so a report must have made
    // them before this is called.
    void WriteLogOfSize(size_t bytes) {
        std::ofstream out(log_.c_str(), std::ios::binary);
        out << std::string(bytes, 'x');
    }

    std::wstring folder_;
    std::wstring log_;
};

}  // namespace

TEST(OsdLogLine, StampsTheHourOnTheTwelveHourClock) {
    struct Case {
        int hour, minute;
        const char* stamp;
    };
    // Noon and midnight both read 12 and differ only in PM or AM; 13:05 becomes 01:05.
    const Case cases[] = {
        {12, 30, "Tue Jan 15 12:30:00 PM: "}, {0, 30, "Tue Jan 15 12:30:00 AM: "}, {13, 5, "Tue Jan 15 01:05:00 PM: "},
        {11, 59, "Tue Jan 15 11:59:00 AM: "}, {23, 0, "Tue Jan 15 11:00:00 PM: "}, {1, 0, "Tue Jan 15 01:00:00 AM: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(osd::FormatDisplayManagerLogLine(At(c.hour, c.minute), "x"), std::string(c.stamp) + "x\n")
            << c.hour << ":" << c.minute;
}

// The stamp is the first 19 characters of what the CRT's asctime writes for
// the time on the 12-hour clock.
TEST(OsdLogLine, StampIsTheCrtsAsctimeForm) {
    EXPECT_EQ(osd::FormatDisplayManagerLogLine(At(15, 7, 9, 5, 6, 11), "fail: InitHotKeyIcon()"),
              "Sat Dec 05 03:07:09 PM: fail: InitHotKeyIcon()\n");
    // Days of 2019 only: the CRT refuses a day its month does not have.
    const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int day : {1, 5, 9, 10, 28, 30, 31}) {
        for (int month = 0; month < 12; ++month) {
            if (day > lengths[month]) continue;
            for (int hour : {0, 9, 12, 23}) {
                // The remainder just varies the weekday within 0 to 6; asctime names the number
                // without checking it against the date.
                std::tm t = At(hour, 4, 7, day, (day + month) % 7, month);
                std::tm twelve = t;
                // Hours 0 and 12 become 12, 23 becomes 11 and 9 stays 9.
                twelve.tm_hour = hour % 12 == 0 ? 12 : hour % 12;
                const char* crt = std::asctime(&twelve);
                ASSERT_NE(crt, nullptr) << day << "." << month << " " << hour;
                // Weekday, month, day and time take 3+1+3+1+2+1+8 = 19 characters, which stops
                // before the year. PM comes from the original hour, because twelve no longer tells
                // 0 from 12.
                EXPECT_EQ(osd::FormatDisplayManagerLogLine(t, "x"),
                          std::string(crt, 19) + (hour >= 12 ? " PM: x\n" : " AM: x\n"))
                    << day << "." << month << " " << hour;
            }
        }
    }
}

TEST_F(LogFolderTest, FirstReportMakesTheFoldersAndWritesTheLine) {
    ASSERT_FALSE(Exists(folder_ + L"\\KORVANE"));
    osd::AppendDisplayManagerLog(folder_, L"fail: InitHotKeyIcon()", At(15, 7, 9));
    EXPECT_EQ(ReadAll(log_), "Tue Jan 15 03:07:09 PM: fail: InitHotKeyIcon()\n");

    // The folders exist by now, and the second line must follow the first, not replace it.
    osd::AppendDisplayManagerLog(folder_, L"second", At(9, 0));
    EXPECT_EQ(ReadAll(log_), "Tue Jan 15 03:07:09 PM: fail: InitHotKeyIcon()\nTue Jan 15 09:00:00 AM: second\n");
}

TEST_F(LogFolderTest, ALogBeyondTheLimitIsDeletedBeforeTheNextLine) {
    // WriteLogOfSize needs the folders that this first report creates.
    osd::AppendDisplayManagerLog(folder_, L"make folders", At(1, 0));
    const std::string line = "Tue Jan 15 02:00:00 AM: next\n";

    // The limit itself is still allowed: the new line is added to a log of exactly that size,
    // while one byte more leaves nothing but the new line.
    WriteLogOfSize(osd::kDisplayManagerLogLimit);
    osd::AppendDisplayManagerLog(folder_, L"next", At(2, 0));
    EXPECT_EQ(ReadAll(log_).size(), osd::kDisplayManagerLogLimit + line.size()) << "at the limit the log is kept";

    WriteLogOfSize(osd::kDisplayManagerLogLimit + 1);
    osd::AppendDisplayManagerLog(folder_, L"next", At(2, 0));
    EXPECT_EQ(ReadAll(log_), line);
}

TEST_F(LogFolderTest, TextIsCutToTheLineBuffer) {
    // Of 400 characters 259 remain; the stamp and the line end are not counted in the cut.
    osd::AppendDisplayManagerLog(folder_, std::wstring(400, L'a').c_str(), At(1, 0));
    EXPECT_EQ(ReadAll(log_), "Tue Jan 15 01:00:00 AM: " + std::string(259, 'a') + "\n");
}

TEST_F(LogFolderTest, AnUnwritableFolderSkipsTheLineSilently) {
    osd::AppendDisplayManagerLog(folder_ + L"\\missing\\deeper", L"lost", At(1, 0));
    EXPECT_FALSE(Exists(osd::DisplayManagerLogPath(folder_ + L"\\missing\\deeper")));
}

TEST(OsdReport, WithoutTheSwitchAppendsToTheAllUsersLog) {
    wchar_t data[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramData%", data, MAX_PATH);
    const std::wstring log = osd::DisplayManagerLogPath(data);
    const std::string marker = "report " + std::to_string(::GetTickCount());
    osd::ReportOsdMessage(std::wstring(marker.begin(), marker.end()).c_str());
    const std::string text = ReadAll(log);
    // Guards the subtraction below, which would wrap round to a huge unsigned offset if the log
    // were shorter than the marker. Only the tail is compared, as this log may hold earlier lines
    // and the stamp's time is not known here.
    ASSERT_GE(text.size(), marker.size() + 1);
    EXPECT_EQ(text.substr(text.size() - marker.size() - 1), marker + "\n");
}

TEST_F(OsdTest, KoreanUiFollowsTheUserUiLanguageOnWindows6) {
    ASSERT_EQ(osd::GetWindowsGeneration(), 2);
    // 0x0412 is Korean and 0x0409 US English. Swapping the pair shows that the first argument
    // alone decides the answer.
    SetLanguages(0x0412, 0x0409);
    EXPECT_TRUE(osd::IsKoreanUiLanguage());
    SetLanguages(0x0409, 0x0412);
    EXPECT_FALSE(osd::IsKoreanUiLanguage());
}
