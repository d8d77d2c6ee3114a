/*
 * Makes the decisions that wmain and the service act on: which program starts and with what
 * command line, what a switch or a control means, and whether a named object found in place is the
 * launcher's own. The program list is built from the launcher's folder alone, so nothing a request
 * carries can change what starts. PendingStarts holds the state shared between threads: a session
 * taken with TryBegin is refused until End is called for it, so a failed start has to call End
 * too.
 */
#include "launch_record.h"

#include <startup_names.h>

#include <ovel/module_path.h>
#include <ovel/security_ids.h>

#include <wtsapi32.h>

#include <cwchar>

namespace launcher {

namespace {

void CopyField(wchar_t* field, size_t capacity, const std::wstring& text) {
    // One place is kept for the terminator: a field of 4 takes "abc" whole and cuts "abcd" to
    // "abc". The capacity must be at least 1.
    size_t n = text.size() < capacity ? text.size() : capacity - 1;
    text.copy(field, n);
    field[n] = L'\0';
}

}  // namespace

std::vector<LaunchRecord> LoadProgramList(const std::wstring& folder) {
    LaunchRecord server = {};
    CopyField(server.ProgramPath, std::size(server.ProgramPath), folder + L"\\" + ovelstartup::kServerProgram);
    CopyField(server.WorkingFolder, std::size(server.WorkingFolder), folder + L"\\");
    return {server};
}

std::wstring OwnFolder() { return ovel::WithoutTrailingSlash(ovel::ProgramFolder()); }

std::wstring BuildCommandLine(const std::wstring& program_path, const std::wstring& arguments) {
    std::wstring cmd = L"\"" + program_path + L"\"";
    if (!arguments.empty()) cmd += L" " + arguments;
    return cmd;
}

LauncherSwitch ParseLauncherSwitch(int argc, const wchar_t* const* argv) {
    if (argc < 2 || !argv[1]) return LauncherSwitch::None;
    const wchar_t* arg = argv[1];
    // Tested left to right, so for "-" the check ends at the terminator and arg[2], past the end,
    // is not read.
    if ((arg[0] != L'-' && arg[0] != L'/') || arg[1] == L'\0' || arg[2] != L'\0') return LauncherSwitch::None;
    if (arg[1] == L'i' || arg[1] == L'I') return LauncherSwitch::Install;
    if (arg[1] == L'u' || arg[1] == L'U') return LauncherSwitch::Uninstall;
    if ((arg[1] == L'p' || arg[1] == L'P') && argc >= 3 && argv[2]) return LauncherSwitch::Probe;
    return LauncherSwitch::None;
}

bool OwnerIsAccountOf(const ovel::SidBytes& owner, HANDLE token) {
    if (owner.empty()) return false;
    if (ovel::TokenUserIs(token, owner)) return true;
    // Objects made by an elevated administrator can belong to the Administrators group, the
    // token's default owner, so comparing the user alone is not enough.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenOwner, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, TokenOwner, buffer.data(), size, &size)) return false;
    return ovel::SameSid(owner, reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner);
}

bool PendingStarts::TryBegin(DWORD session_id) {
    std::lock_guard<std::mutex> guard(lock_);
    return sessions_.insert(session_id).second;
}

void PendingStarts::End(DWORD session_id) {
    std::lock_guard<std::mutex> guard(lock_);
    sessions_.erase(session_id);
}

ControlAction DecideControl(DWORD control, DWORD event_type) {
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        return ControlAction::Stop;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
        return ControlAction::Nothing;
    case SERVICE_CONTROL_SESSIONCHANGE:
        return event_type == WTS_SESSION_LOGON ? ControlAction::LaunchForLogon : ControlAction::Nothing;
    default:
        return ControlAction::ReportState;
    }
}

}  // namespace launcher
