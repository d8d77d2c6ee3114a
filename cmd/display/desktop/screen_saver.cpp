/*
 * Lists the installed screen savers and reads or changes the user's choice, timeout and password
 * lock. The commands at the end are thin: those with a user name first call AdoptCommandUser and
 * stop if it fails, because the functions above work on HKEY_CURRENT_USER. Listing scans a set of
 * folder patterns and marks the file that matches the cached SCRNSAVE.EXE value. Setting a screen
 * saver goes through the same scan, so a path that isn't listed is not stored. Timeout and lock
 * are set twice, in the running session and in the registry.
 */
#include <ovelcmd/display/screen_saver.h>

#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/ovelcmd.h>

#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <cstdio>
#include <mutex>

namespace ovelcmd::display {
namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

// The user's "SCRNSAVE.EXE" as last read or set; the command thread owns it.
std::wstring& CurrentScreenSaver() {
    static std::wstring cache;
    return cache;
}

void WriteDesktopText(const wchar_t* name, const std::wstring& text) {
    WriteUserRegistryValue(HKEY_CURRENT_USER, kDesktopKey, name, kUserValueText, text, 0);
}

}  // namespace

// Emptying the cache first makes the scan read the registry again, so a choice changed elsewhere,
// or another user's, is picked up.
void ListScreenSavers(std::vector<ScreenSaverRecord>& out) {
    CurrentScreenSaver().clear();
    out.clear();
    for (const wchar_t* pattern : kScreenSaverPatterns) ScanScreenSaverFolder(pattern, out);
}

// Appends to the list without clearing it, so that several patterns can fill one list. A pattern
// without matches adds nothing.
void ScanScreenSaverFolder(const std::wstring& pattern, std::vector<ScreenSaverRecord>& out) {
    WIN32_FIND_DATAW data = {};
    ovel::UniqueFindHandle find(::FindFirstFileW(pattern.c_str(), &data));
    if (!find) return;
    const std::size_t slash = pattern.rfind(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : pattern.substr(0, slash + 1);
    do {
        const std::wstring file = data.cFileName;
        // The name ends at the first dot, so My.Saver.scr is listed as My.
        const std::wstring name = file.substr(0, file.find(L'.'));
        // In a do-while loop, continue still evaluates the condition, so the search moves on to
        // the next file. The comparison is case-sensitive.
        if (name == L"WLXPGSS" || name == L"scrnsave") continue;
        ScreenSaverRecord record;
        record.filePath = folder + file;
        std::wstring& current = CurrentScreenSaver();
        // Read on the first listed file and reused for later ones and later folders. While the
        // registry holds no screen saver the cache stays empty, and each file reads it again.
        if (current.empty())
            current = ReadUserRegistryValue(HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE", kUserValueText);
        record.currentlyUse = record.filePath == current ? 1 : 0;
        record.fileName = name;
        out.push_back(std::move(record));
    } while (::FindNextFileW(find.get(), &data));
}

// Fields are separated by slashes and each record ends with a bar, the last one too:
// C:\Windows\Bubbles.scr/1/Bubbles/0| for the current saver with pid 0. An empty list gives an
// empty text.
std::wstring ScreenSaverListText(const std::vector<ScreenSaverRecord>& list) {
    std::wstring text;
    for (const ScreenSaverRecord& r : list)
        text += r.filePath + L"/" + std::to_wstring(r.currentlyUse) + L"/" + r.fileName + L"/" +
                std::to_wstring(r.pid) + L"|";
    return text;
}

bool IsListedScreenSaver(const std::wstring& path) {
    // An empty path passes, which lets SetScreenSaver store an empty choice.
    if (path.empty()) return true;
    // Scanning keeps the cache as it was: the listing here is only a check.
    const std::wstring current = CurrentScreenSaver();
    std::vector<ScreenSaverRecord> list;
    ListScreenSavers(list);
    CurrentScreenSaver() = current;
    for (const ScreenSaverRecord& r : list)
        if (r.filePath == path) return true;
    return false;
}

// Only the exact text 1 counts as locked; any other text gives 0.
int ReadScreenSaverSecure() {
    return ReadUserRegistryValue(HKEY_CURRENT_USER, kDesktopKey, L"ScreenSaverIsSecure", kUserValueText) == L"1" ? 1
                                                                                                                 : 0;
}

void WriteScreenSaverFile(const std::wstring& path) {
    WriteDesktopText(L"SCRNSAVE.EXE", path);
    CurrentScreenSaver() = path;
}

// The system call passes no update flag and so changes just the running session; the registry
// write is what keeps the timeout. Both take seconds.
void WriteScreenSaverTimeout(int seconds) {
    ::SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, static_cast<UINT>(seconds), nullptr, 0);
    WriteDesktopText(L"ScreenSaveTimeOut", std::to_wstring(seconds));
}

void WriteScreenSaverSecure(int on) {
    // Only 1 switches the lock on; 2 or -1 is stored as 0, so the registry holds one of the two
    // texts.
    const int value = on == 1 ? 1 : 0;
    ::SystemParametersInfoW(SPI_SETSCREENSAVESECURE, static_cast<UINT>(value), nullptr, 0);
    WriteDesktopText(L"ScreenSaverIsSecure", value == 1 ? L"1" : L"0");
}

}  // namespace ovelcmd::display

using namespace ovelcmd::display;

CmdScreenSaver::GetList::GetList() {
    SetDesc(L"Get the screen Saver list");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
    AddResult("GETLIST", OVELCMD_TYPE_STRING,
              L"ScreenSaver list ID | File Path(including Name) /Currently use/File Name/PID");
}
void CmdScreenSaver::GetList::Run() {
    if (!AdoptCommandUser(*this, 0)) return;
    std::vector<ScreenSaverRecord> list;
    ListScreenSavers(list);
    SetResult(0, ovel::NarrowAnsi(ScreenSaverListText(list)));
}

CmdScreenSaver::GetSecure::GetSecure() {
    SetDesc(L"Get Security configuration of ScreenSaver");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
    AddResult("GETSECURE", OVELCMD_TYPE_VALUE, L"Security Configuration");
}
void CmdScreenSaver::GetSecure::Run() {
    if (AdoptCommandUser(*this, 0)) SetResult(0, ReadScreenSaverSecure());
}

CmdScreenSaver::GetWaitTime::GetWaitTime() {
    SetDesc(L"Get waiting time of screenSaver");
    AddResult("GETTIME", OVELCMD_TYPE_VALUE, L"Time");
}
// Needs no user name, since it asks the running session and not the registry. The answer is in
// whole minutes, whereas SetWaitTime takes seconds.
void CmdScreenSaver::GetWaitTime::Run() {
    UINT seconds = 0;
    ::SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &seconds, 0);
    // A timeout of 0 is reported as one minute. The division rounds down: 600 gives 10 and 90
    // gives 1.
    if (seconds == 0) seconds = 60;
    SetResult(0, static_cast<int>(seconds / 60));
}

CmdScreenSaver::SetScreenSaver::SetScreenSaver() {
    SetDesc(L"Set ScreenSaver");
    AddParam("SETFILENAME", OVELCMD_TYPE_STRING, L"File Name");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
// The user name is parameter 1 here, behind the file name. Adoption comes before the check because
// the scan reads the user's registry.
void CmdScreenSaver::SetScreenSaver::Run() {
    if (!AdoptCommandUser(*this, 1)) return;
    std::wstring path;
    GetParam(0, path);
    if (!IsListedScreenSaver(path)) {
        ::OutputDebugStringW(L"[ScreenSaver] not an installed screen saver; nothing stored");
        return;
    }
    WriteScreenSaverFile(path);
}

CmdScreenSaver::SetWaitTime::SetWaitTime() {
    SetDesc(L"Set Waiting time of Screen Saver");
    AddParam("SETTIME", OVELCMD_TYPE_VALUE, L"Time");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void CmdScreenSaver::SetWaitTime::Run() {
    if (!AdoptCommandUser(*this, 1)) return;
    int seconds = 0;
    GetParam(0, seconds);
    WriteScreenSaverTimeout(seconds);
}

CmdScreenSaver::SetSecure::SetSecure() {
    SetDesc(L"Set Security Configuration of Screen Saver");
    AddParam("SETSECURE", OVELCMD_TYPE_VALUE, L"On/Off");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void CmdScreenSaver::SetSecure::Run() {
    if (!AdoptCommandUser(*this, 1)) return;
    int on = 0;
    GetParam(0, on);
    WriteScreenSaverSecure(on);
}
