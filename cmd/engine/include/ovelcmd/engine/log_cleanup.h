// Deletes old dated engine log files beside the host program.
#pragma once

#include <ctime>
#include <string>

namespace ovelcmd {

// Runs at attach, under the loader lock: no waiting, nothing shown.
void CleanOldEngineLogs() noexcept;

// The same in `folder` (with a trailing backslash) at the time `now`.
void CleanOldEngineLogsIn(const std::wstring& folder, std::time_t now) noexcept;

// Local midnight of the date at the start of a log file name
// ("2013-01-10_...OvelSettingsCmd.log"); -1 when the name holds no valid date.
std::time_t LogFileDate(const std::wstring& file_name) noexcept;

}  // namespace ovelcmd
