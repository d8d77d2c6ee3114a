/*
 * Writes time-stamped lines to a log under the common application data folder, with an optional
 * message box first. ReportOsdMessage calls WriteDisplayManagerLog, which finds the folder and the
 * local time and hands them to AppendDisplayManagerLog. That function opens the file once to check
 * its size and again to append.
 */
#include <osdcontrol/diagnostics.h>

#include <ovel/protected_folder.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>
#include <ovelmfc/app.h>

#include <shlobj.h>
#include <windows.h>

#include <cstdio>

namespace osd {

namespace {

// The suite's folder is the system's (made with its protected list, which
// only the system side can give it); the two below are the users'.
constexpr const wchar_t* kLogFolders[] = {L"\\KORVANE", L"\\KORVANE\\Ovel Display Manager",
                                          L"\\KORVANE\\Ovel Display Manager\\2.0\\"};
constexpr size_t kMaxPath = 260;
constexpr size_t kMaxLineText = 259;

// OPEN_ALWAYS creates a missing file but not a missing folder, which is why the caller makes the
// folders and tries again. Share mode 0 makes the call fail while the file is open elsewhere.
HANDLE OpenForCheck(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool DiagnosticBoxEnabled() {
    CWinApp* app = AfxGetApp();
    return app && app->GetProfileInt(L"Settings", L"dmdg", 0) != 0;
}

}  // namespace

std::wstring DisplayManagerLogPath(const std::wstring& data_folder) {
    std::wstring path = data_folder + L"\\KORVANE\\Ovel Display Manager\\2.0\\dmlg.log";
    // Keeps 259 characters, leaving room for the terminator within 260.
    if (path.size() >= kMaxPath) path.resize(kMaxPath - 1);
    return path;
}

std::string FormatDisplayManagerLogLine(const std::tm& local, const std::string& text) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int hour = local.tm_hour;
    const char* mark = hour >= 12 ? "PM" : "AM";
    // Hour 0 gives 12 AM, 12 stays 12 PM and 13 gives 1 PM.
    const int hour12 = hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour);
    // The first 19 characters of the CRT's asctime form, "Www Mmm dd hh:mm:ss",
    // whose day has a leading zero ("Dec 05").
    char stamp[32];
    // The double modulo keeps the table indexes in range even for negative fields: a weekday of -1
    // gives 6, Sat.
    std::snprintf(stamp, sizeof stamp, "%.3s %.3s %.2d %.2d:%.2d:%.2d", kDays[(local.tm_wday % 7 + 7) % 7],
                  kMonths[(local.tm_mon % 12 + 12) % 12], local.tm_mday, hour12, local.tm_min, local.tm_sec);
    std::string line = stamp;
    line.append(" ").append(mark).append(": ").append(text).append("\n");
    return line;
}

void AppendDisplayManagerLog(const std::wstring& data_folder, const wchar_t* text, const std::tm& local) {
    const std::wstring path = DisplayManagerLogPath(data_folder);
    ovel::UniqueHandle file(OpenForCheck(path));
    if (!file) {
        // Parents come first, as each folder lies in the one before it. Comparing pointers is
        // enough to spot the first entry, because folder is copied from the same array.
        for (const wchar_t* folder : kLogFolders)
            ovel::MakeFolder(data_folder + folder,
                             folder == kLogFolders[0] ? ovel::kSystemFolderAccess : ovel::kUsersFolderAccess);
        file.reset(OpenForCheck(path));
    }
    if (file) {
        LARGE_INTEGER size = {};
        const bool too_large = ::GetFileSizeEx(file.get(), &size) && size.QuadPart > kDisplayManagerLogLimit;
        // An open handle that shares nothing would make both the delete and the _wfopen below
        // fail.
        file.reset();  // closed before the delete
        if (too_large) ::DeleteFileW(path.c_str());
    }
    // Append mode creates the file again after a delete, so an oversized log restarts empty.
    FILE* log = ::_wfopen(path.c_str(), L"at");
    if (!log) return;
    std::string ansi = ovel::NarrowAnsi(text ? text : L"");
    if (ansi.size() > kMaxLineText) ansi.resize(kMaxLineText);
    const std::string line = FormatDisplayManagerLogLine(local, ansi);
    std::fputs(line.c_str(), log);
    std::fclose(log);
}

void WriteDisplayManagerLog(const wchar_t* text) {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return;
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    if (localtime_s(&local, &now) != 0) return;
    AppendDisplayManagerLog(folder, text, local);
}

// The box blocks until it is closed, so the logged time is that of its closing, not of the call.
void ReportOsdMessage(const wchar_t* text) {
    if (DiagnosticBoxEnabled()) {
        CWinApp* app = AfxGetApp();
        ::MessageBoxW(nullptr, text ? text : L"", app->m_pszAppName ? app->m_pszAppName : L"", MB_OK);
    }
    WriteDisplayManagerLog(text);
}

}  // namespace osd
