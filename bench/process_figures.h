// CPU time and resident memory of the prefix's programs, read from the Linux
// side: under Wine, GetProcessTimes and GetProcessMemoryInfo of another
// process report nothing useful (no user time, a working set of 0), while
// each Wine process is a Linux process whose /proc entry (reached through
// drive Z:) holds both. A program is found by the name on its command line
// and by the Wine prefix in its environment.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

namespace benchproc {

inline std::string ReadWhole(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    std::string text;
    if (file == INVALID_HANDLE_VALUE) return text;
    char buffer[8192];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    ::CloseHandle(file);
    return text;
}

inline std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

inline std::wstring ProcFolder(unsigned long pid) { return L"Z:\\proc\\" + std::to_wstring(pid) + L"\\"; }

// The Wine prefix this process runs in, as its environment names it.
inline std::string OwnPrefix() {
    char value[MAX_PATH * 2] = {};
    const DWORD n = ::GetEnvironmentVariableA("WINEPREFIX", value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value) : std::string();
}

// The Linux pids of the running programs of this prefix whose program file
// is named `exe` (case-insensitive, "OvelSettings.exe").
inline std::vector<unsigned long> FindPrograms(const std::wstring& exe) {
    std::vector<unsigned long> pids;
    const std::string prefix_entry = "WINEPREFIX=" + OwnPrefix();
    const std::wstring wanted = Lower(exe);
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(L"Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE) return pids;
    do {
        wchar_t* end = nullptr;
        const unsigned long pid = std::wcstoul(found.cFileName, &end, 10);
        if (!end || *end != L'\0' || pid == 0) continue;
        const std::string cmdline = ReadWhole(ProcFolder(pid) + L"cmdline");
        const std::string first = cmdline.substr(0, cmdline.find('\0'));
        const std::size_t slash = first.find_last_of("\\/");
        const std::string base = slash == std::string::npos ? first : first.substr(slash + 1);
        if (Lower(std::wstring(base.begin(), base.end())) != wanted) continue;
        const std::string env = ReadWhole(ProcFolder(pid) + L"environ");
        if (prefix_entry.size() > 11 && env.find(prefix_entry + '\0') == std::string::npos) continue;
        pids.push_back(pid);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(pids.begin(), pids.end());
    return pids;
}

// User and system time of a stat line, in clock ticks (100 a second); -1
// when the line cannot be read.
inline long long TicksOfStat(const std::string& stat) {
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // Fields after the name: state is field 3; utime and stime are 14 and 15.
    const char* p = stat.c_str() + close + 1;
    long long utime = -1, stime = -1;
    for (int field = 3; field <= 15 && *p; ++field) {
        while (*p == ' ') ++p;
        if (field == 14) utime = std::atoll(p);
        if (field == 15) stime = std::atoll(p);
        while (*p && *p != ' ') ++p;
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

inline long long Ticks(unsigned long pid) { return TicksOfStat(ReadWhole(ProcFolder(pid) + L"stat")); }

// A value of /proc/<pid>/status in kB ("VmRSS"); -1 when missing.
inline long long StatusKb(unsigned long pid, const char* name) {
    const std::string status = ReadWhole(ProcFolder(pid) + L"status");
    const std::string key = std::string("\n") + name + ":";
    const std::size_t at = status.find(key);
    return at == std::string::npos ? -1 : std::atoll(status.c_str() + at + key.size());
}

inline double ResidentMb(unsigned long pid) {
    const long long kb = StatusKb(pid, "VmRSS");
    return kb < 0 ? -1.0 : static_cast<double>(kb) / 1024.0;
}

// Memory mappings of the process (lines of /proc/<pid>/maps): a view
// mapped and never unmapped adds one each time.
inline std::size_t Mappings(unsigned long pid) {
    const std::string maps = ReadWhole(ProcFolder(pid) + L"maps");
    return static_cast<std::size_t>(std::count(maps.begin(), maps.end(), '\n'));
}

// Ticks of each thread: "<tid> <name>" and its ticks.
struct ThreadTicks {
    unsigned long tid;
    std::string name;
    long long ticks;
};

inline std::vector<ThreadTicks> Threads(unsigned long pid) {
    std::vector<ThreadTicks> threads;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((ProcFolder(pid) + L"task\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return threads;
    do {
        wchar_t* end = nullptr;
        const unsigned long tid = std::wcstoul(found.cFileName, &end, 10);
        if (!end || *end != L'\0' || tid == 0) continue;
        const std::wstring folder = ProcFolder(pid) + L"task\\" + found.cFileName + L"\\";
        std::string name = ReadWhole(folder + L"comm");
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        threads.push_back({tid, name, TicksOfStat(ReadWhole(folder + L"stat"))});
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return threads;
}

}  // namespace benchproc
