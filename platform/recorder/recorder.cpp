// Stand-in for Windows tools the suite runs (bcdedit, powercfg, shutdown,
// DevCon, DisplaySwitch): one program copied under each tool's name. It
// records its arguments in the simulated notebook and exits 0.
//
// State (component "Recorder"):
//   <tool file name, lower case>  lines: the arguments of each call, in order
//   Calls                         lines: "<tool> <arguments>" of every call
//   <tool>.HoldMs                 DWORD: stay that long after recording (a hung tool)
//   <tool>.Ended                  lines: "held" for each held call that ended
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

}  // namespace

int wmain() {
    std::wstring tool = ToolName();
    std::wstring args = ArgumentsOf(::GetCommandLineW());
    simnb::AppendLine(L"Recorder", tool, args);
    simnb::AppendLine(L"Recorder", L"Calls", args.empty() ? tool : tool + L" " + args);
    if (DWORD hold = simnb::GetDword(L"Recorder", tool + L".HoldMs", 0)) {
        ::Sleep(hold);
        simnb::AppendLine(L"Recorder", tool + L".Ended", L"held");
    }
    return 0;
}
