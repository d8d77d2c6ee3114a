/*
 * Deletes engine logs whose file name carries a date more than two full days old.
 * CleanOldEngineLogs finds the host program's folder and passes it with the current time to
 * CleanOldEngineLogsIn, which asks LogFileDate for the date in each matching name. The age comes
 * from the name, not from the file's time stamps. An exception ends the run with a trace and does
 * not reach the caller.
 */
#include <ovelcmd/engine/log_cleanup.h>

#include <ovel/module_path.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <new>

namespace ovelcmd {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMaxAgeDays = 2;

// The leading decimal number of at most `count` characters from `pos`.
int LeadingNumber(const std::wstring& text, std::size_t pos, std::size_t count) {
    // Past the end substr would throw out_of_range, which LogFileDate does not catch; the 0
    // returned instead fails its range checks.
    if (pos >= text.size()) return 0;
    std::wstring part = text.substr(pos, count);
    return static_cast<int>(std::wcstol(part.c_str(), nullptr, 10));
}

}  // namespace

std::time_t LogFileDate(const std::wstring& file_name) noexcept {
    try {
        const std::wstring date = file_name.substr(0, file_name.find(L'_'));
        const std::size_t first_dash = date.find(L'-');
        const std::size_t last_dash = date.rfind(L'-');
        if (first_dash == std::wstring::npos) return -1;
        const int year = LeadingNumber(date, 0, 4);
        const int month = LeadingNumber(date, first_dash + 1, 2);
        const int day = LeadingNumber(date, last_dash + 1, 2);
        if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) return -1;
        std::tm midnight{};
        midnight.tm_year = year - 1900;
        midnight.tm_mon = month - 1;
        midnight.tm_mday = day;
        // -1 lets mktime work out whether summer time applies, so the result is local midnight of
        // that day.
        midnight.tm_isdst = -1;
        return std::mktime(&midnight);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void CleanOldEngineLogsIn(const std::wstring& folder, std::time_t now) noexcept {
    try {
        const std::wstring pattern = folder + L"*OvelSettingsCmd.log";
        WIN32_FIND_DATAW found{};
        ovel::UniqueFindHandle search(::FindFirstFileW(pattern.c_str(), &found));
        if (!search) return;
        do {
            // In a do-while, continue goes to the condition, so the search still moves on to the
            // next entry.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::wstring name = found.cFileName;
            const std::time_t date = LogFileDate(name);
            if (date == -1) continue;
            // Whole days, rounded down: a log dated 1 March counts as 2 days old until the end of
            // 3 March and is deleted from 4 March on.
            const std::int64_t age_days =
                (static_cast<std::int64_t>(now) - static_cast<std::int64_t>(date)) / kSecondsPerDay;
            if (age_days > kMaxAgeDays) ::DeleteFileW((folder + name).c_str());
        } while (::FindNextFileW(search.get(), &found));
    } catch (...) {
        ovel::Trace(L"Engine log clean-up: stopped (exception)\n");
        // The clean-up never stops the attach.
    }
}

void CleanOldEngineLogs() noexcept {
    try {
        // The host program's folder: the main module, not this DLL.
        const std::wstring folder = ovel::ProgramFolder();
        if (folder.empty()) return;
        CleanOldEngineLogsIn(folder, std::time(nullptr));
    } catch (...) {
        ovel::Trace(L"Engine log clean-up: not run (exception)\n");
    }
}

}  // namespace ovelcmd
