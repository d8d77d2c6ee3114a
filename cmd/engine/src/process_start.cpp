/*
 * Starts programs with different rights: at medium integrity, elevated through the shell, or as
 * the user of the served session. The session starts run through one chain:
 * StartElevatedInUserSession wraps the request in arguments for runTool.exe, LaunchInUserSession
 * and StartInUserSession build the command line, and StartAsSessionUser obtains the token and
 * starts the process. Failures are reported by return value, mostly with a line to the debugger
 * output. Beside these stand helpers that enable a privilege and bring a window to the front.
 */
#include <ovelcmd/engine/process_start.h>

#include <ovelcmd/engine/user_context.h>

#include <ovel/file_exists.h>
#include <ovel/module_path.h>
#include <ovel/session_start.h>
#include <ovel/unique_handle.h>

#include <sddl.h>
#include <shellapi.h>
#include <userenv.h>

#include <new>
#include <vector>

namespace ovelcmd {

namespace {

using Handle = ovel::UniqueHandle;

// The wide CreateProcess calls may write into the command line, so they need a modifiable,
// terminated buffer and not c_str().
std::vector<wchar_t> Writable(const std::wstring& text) {
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.push_back(L'\0');
    return buffer;
}

void AttachInput(DWORD from, DWORD to, BOOL attach, const char* failure) {
    if (!::AttachThreadInput(from, to, attach)) ::OutputDebugStringA(failure);
}

}  // namespace

// The semicolon ends a field here, so a value holding one would break the fields apart; the empty
// result tells the caller to refuse. C:\a.exe with -x and admin gives "/FileName:C:\a.exe;
// /CommandLine:-x; /Admin".
std::wstring RunToolArguments(const std::wstring& file, const std::wstring& arguments, bool admin) {
    if (file.find(L';') != std::wstring::npos || arguments.find(L';') != std::wstring::npos) return {};
    return L"/FileName:" + file + L"; /CommandLine:" + arguments + (admin ? L"; /Admin" : L";");
}

std::wstring ComposeStartLine(const std::wstring& path, const std::wstring& arguments) {
    std::wstring line = L"\"" + path + L"\"";
    if (!arguments.empty()) line += L" " + arguments;
    // kStartLineChars counts the terminator. A longer line is refused with an empty result and not
    // cut, since a cut line would carry other arguments.
    if (line.size() + 1 > kStartLineChars) return {};
    return line;
}

bool EnablePrivilegeIfPossible(HANDLE token, const wchar_t* name) {
    TOKEN_PRIVILEGES tp = {};
    if (!::LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid)) return false;
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // Windows also reports success when the token does not hold the privilege, so true means that
    // the request was accepted, not that the privilege is now enabled.
    return ::AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr) != FALSE;
}

void BringWindowToFront(const std::wstring& title, bool attachInput) {
    HWND window = ::FindWindowW(nullptr, title.c_str());
    if (!window) return;
    // Windows restricts which threads may change the foreground window. Sharing input state with
    // the current foreground thread helps the switch through. A failed attach is only traced and
    // the switch is tried all the same.
    if (attachInput) {
        HWND foreground = ::GetForegroundWindow();
        if (foreground == window) return;
        const DWORD from = ::GetWindowThreadProcessId(foreground, nullptr);
        const DWORD to = ::GetWindowThreadProcessId(window, nullptr);
        AttachInput(from, to, TRUE, "AttachThreadInput1 Fail\r\n");
        ::SetForegroundWindow(window);
        ::BringWindowToTop(window);
        // The two threads must be parted again, or they would go on sharing one input state after
        // the switch.
        AttachInput(from, to, FALSE, "AttachThreadInput2 Fail\r\n");
        return;
    }
    if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
    ::BringWindowToTop(window);
    ::SetForegroundWindow(window);
    ::SetFocus(window);
}

// Returns 1 or -1, unlike the other starters, which return 1 or 0; a caller has to compare with 1,
// because -1 also counts as true.
int StartProcessMediumIntegrity(const std::wstring& path, const std::wstring& arguments) {
    if (!ovel::EntryExists(path)) {
        ::OutputDebugStringW(L"file not exist");
        return -1;
    }
    const std::wstring line = ComposeStartLine(path, arguments);
    if (line.empty()) return -1;
    const std::size_t slash = path.rfind(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);

    Handle own;
    if (!::OpenProcessToken(::GetCurrentProcess(), MAXIMUM_ALLOWED, own.put())) return -1;
    Handle medium;
    // The label is lowered on a copy, so this process keeps its own level. CreateProcessAsUser
    // needs a primary token, hence TokenPrimary. Only the integrity label changes: user and groups
    // remain those of this process.
    if (!::DuplicateTokenEx(own.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, medium.put()))
        return -1;
    ovel::UniqueLocal<PSID> sid;
    // S-1-16-8192 is the well-known SID of the medium integrity level.
    if (!::ConvertStringSidToSidW(L"S-1-16-8192", sid.put())) return -1;
    TOKEN_MANDATORY_LABEL label = {};
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    label.Label.Sid = sid.get();
    const BOOL lowered = ::SetTokenInformation(medium.get(), TokenIntegrityLevel, &label,
                                               sizeof label + ::GetLengthSid(sid.get()));
    // The label points into this SID, so it may be freed only after SetTokenInformation has run.
    sid.reset();
    if (!lowered) return -1;

    // The checked file is the one started: the path is also the application
    // name, so no search order applies.
    std::vector<wchar_t> command = Writable(line);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessAsUserW(medium.get(), path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                folder.empty() ? nullptr : folder.c_str(), &si, &pi))
        return -1;
    Handle process(pi.hProcess), thread(pi.hThread);  // not waited for
    return 1;
}

int ShellExecuteElevated(const std::wstring& path, const std::wstring& parameters) {
    wchar_t current[256] = {};
    const DWORD n = ::GetCurrentDirectoryW(256, current);
    // A result of 256 or more is the size needed, with no usable path in the buffer. The empty
    // text then becomes a null directory below.
    if (n == 0 || n >= 256) current[0] = L'\0';
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // No error box: it would hold the engine's command thread until dismissed.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = path.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = current[0] ? current : nullptr;
    info.nShow = SW_SHOW;
    const bool started = ::ShellExecuteExW(&info) != FALSE;
    // SEE_MASK_NOCLOSEPROCESS leaves the process handle to the caller. It is closed at once, as
    // nobody waits for the program.
    Handle(info.hProcess).reset();
    if (!started) ::OutputDebugStringW((L"Elevated start failed: " + path + L"\n").c_str());
    return started ? 1 : 0;
}

// On success the caller owns the process handle. On failure the handle is empty and why tells the
// step that failed; the token comes first, then the privileges, then the start.
ovel::UniqueHandle StartAsSessionUser(const ovel::SessionStart& start, std::wstring& why) noexcept {
    try {
        // The served session's user, whoever is at the console.
        const ServedSession served = Served();
        Handle token = SessionUserToken(served.id, served.user, why);
        if (!token) return {};
        // What CreateProcessAsUser needs is asked of this process, not of
        // the user's token.
        if (!ovel::EnableOwnSessionStartPrivileges(why)) return {};
        DWORD error = 0;
        Handle process = ovel::StartInSession(token.get(), start, error);
        if (!process) why = L"not started, error " + std::to_wstring(error);
        return process;
    } catch (const std::bad_alloc&) {
        why = L"out of memory";
        return {};
    }
}

int StartInUserSession(const std::wstring& path, const std::wstring& arguments, bool hidden,
                       ovel::UniqueHandle* started) {
    const std::wstring line = ComposeStartLine(path, arguments);
    if (line.empty()) return 0;
    const std::size_t slash = path.rfind(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    std::wstring why;
    Handle process = StartAsSessionUser({line, folder, hidden}, why);
    if (!process) {
        ::OutputDebugStringW((L"User session start of " + path + L": " + why + L"\n").c_str());
        return 0;
    }
    // With started the caller takes over the handle, for example to wait on it; otherwise it
    // closes on return and the program runs on.
    if (started) *started = std::move(process);
    return 1;
}

int LaunchInUserSession(const std::wstring& path, const std::wstring& arguments, bool hidden) {
    return StartInUserSession(path, arguments, hidden, nullptr);
}

// A result of 1 says that the starter program was launched. Whether the requested program then
// came up elevated is not known here.
int StartElevatedInUserSession(const std::wstring& path, const std::wstring& arguments) {
    const std::wstring starterArguments = RunToolArguments(path, arguments, true);
    if (starterArguments.empty()) {
        ::OutputDebugStringW(L"Elevated start refused: a value holds \";\"\n");
        return 0;
    }
    return LaunchInUserSession(ovel::ProgramFolder() + L"runTool.exe", starterArguments, true);
}

}  // namespace ovelcmd
