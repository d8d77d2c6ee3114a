// Stand-in for Windows tools the suite runs (bcdedit, powercfg, shutdown,
// DevCon, DisplaySwitch, icacls): one program copied under each tool's name. It
// records its arguments in the simulated notebook and exits 0 (or the exit
// code the test gives it).
//
// State (component "Recorder"):
//   <tool file name, lower case>  lines: the arguments of each call, in order
//   Calls                         lines: "<tool> <arguments>" of every call
//   <tool>.HoldMs                 DWORD: stay that long after recording (a hung tool)
//   <tool>.HoldEvent              text: the name of an event; stay until the
//                                 test sets it (at most 60 s), as HoldMs
//   <tool>.ExitCode               DWORD: the exit code of each call (default 0)
//   <tool>.Ended                  lines: "held" for each held call that ended
//   <tool>.Line                   lines: the whole command line of each call
//   <tool>.Folder                 lines: the current folder of each call
//   <tool>.Account                lines: the account each call ran as
//   <tool>.Integrity              lines: the integrity level's RID in hex
//   <tool>.Desktop                lines: the name of the desktop it ran on
#include <simnb/state.h>

#include <windows.h>

#include <cwctype>
#include <string>

namespace {

// The command line after the program token, as the caller wrote it.
std::wstring ArgumentsOf(const wchar_t* cmd) {
    const wchar_t* p = cmd;
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

std::wstring ToolName() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    size_t slash = p.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? p : p.substr(slash + 1);
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
    return name;
}

std::wstring CurrentFolder() {
    wchar_t folder[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, folder);
    return folder;
}

std::wstring AccountName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    ::GetUserNameW(name, &size);
    return name;
}

std::wstring IntegrityRid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return L"?";
    BYTE buffer[128] = {};
    DWORD size = 0;
    std::wstring rid = L"?";
    if (::GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &size)) {
        PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
        wchar_t text[16] = {};
        ::wsprintfW(text, L"%lX", *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1));
        rid = text;
    }
    ::CloseHandle(token);
    return rid;
}

std::wstring DesktopName() {
    wchar_t name[256] = {};
    DWORD needed = 0;
    if (!::GetUserObjectInformationW(::GetThreadDesktop(::GetCurrentThreadId()), UOI_NAME, name, sizeof name - sizeof(wchar_t),
                                     &needed))
        return L"?";
    return name;
}

}  // namespace

int wmain() {
    std::wstring tool = ToolName();
    std::wstring args = ArgumentsOf(::GetCommandLineW());
    // The details first: a test that sees the call in the tool's list or in
    // Calls finds its details written.
    simnb::AppendLine(L"Recorder", tool + L".Line", ::GetCommandLineW());
    simnb::AppendLine(L"Recorder", tool + L".Folder", CurrentFolder());
    simnb::AppendLine(L"Recorder", tool + L".Account", AccountName());
    simnb::AppendLine(L"Recorder", tool + L".Integrity", IntegrityRid());
    simnb::AppendLine(L"Recorder", tool + L".Desktop", DesktopName());
    simnb::AppendLine(L"Recorder", tool, args);
    simnb::AppendLine(L"Recorder", L"Calls", args.empty() ? tool : tool + L" " + args);
    if (DWORD hold = simnb::GetDword(L"Recorder", tool + L".HoldMs", 0)) {
        ::Sleep(hold);
        simnb::AppendLine(L"Recorder", tool + L".Ended", L"held");
    }
    const std::wstring release = simnb::GetString(L"Recorder", tool + L".HoldEvent", L"");
    if (!release.empty()) {
        if (HANDLE event = ::OpenEventW(SYNCHRONIZE, FALSE, release.c_str())) {
            ::WaitForSingleObject(event, 60000);
            ::CloseHandle(event);
        }
        simnb::AppendLine(L"Recorder", tool + L".Ended", L"held");
    }
    return static_cast<int>(simnb::GetDword(L"Recorder", tool + L".ExitCode", 0));
}
