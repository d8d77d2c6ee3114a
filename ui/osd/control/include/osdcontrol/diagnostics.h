// The OSD modules' diagnostic reports: an optional message box and one line
// per report appended to "dmlg.log" below the all-users application data.
#pragma once

#include <ctime>
#include <string>

namespace osd {

// A log grown beyond this many bytes is deleted before the next line.
constexpr long long kDisplayManagerLogLimit = 1000000;

// When the profile's "Settings"/"dmdg" is non-zero, shows the text in a
// message box and waits for it; then writes the log line.
void ReportOsdMessage(const wchar_t* text);
// Appends one line, stamped with the local time, to the log in the all-users
// application-data folder. Every failure skips the line.
void WriteDisplayManagerLog(const wchar_t* text);
// The same below `data_folder`, stamped with `local`.
void AppendDisplayManagerLog(const std::wstring& data_folder, const wchar_t* text, const std::tm& local);
// The log file below an application-data folder.
std::wstring DisplayManagerLogPath(const std::wstring& data_folder);
// "Www Mmm dd hh:mm:ss AM: text\n", the hour on the 12-hour clock.
std::string FormatDisplayManagerLogLine(const std::tm& local, const std::string& text);

}  // namespace osd
