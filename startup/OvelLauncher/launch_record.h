// The launcher's program start record: an element of its program list and
// the layout of a restart request in its shared mapping.
#pragma once

#include <windows.h>

#include <ovel/launcher_request.h>
#include <ovel/security_ids.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace launcher {

inline constexpr wchar_t kServiceName[] = L"Ovel Launcher";
inline constexpr wchar_t kServiceDescription[] = L"ovel setting";

using ovel::LaunchRecord;

// The service's program list: the command server of `folder` (no trailing
// backslash), started in that folder without arguments.
std::vector<LaunchRecord> LoadProgramList(const std::wstring& folder);

// The folder of this program's file, without a trailing backslash.
std::wstring OwnFolder();

// "<path>" in double quotes, then a blank and the arguments when there are any.
std::wstring BuildCommandLine(const std::wstring& program_path, const std::wstring& arguments);

// The switch of LauncherMain's command line.
// Probe: "-p <process id>", the hung-server probe (see launch.h).
enum class LauncherSwitch { None, Install, Uninstall, Probe };
LauncherSwitch ParseLauncherSwitch(int argc, const wchar_t* const* argv);

// Whether a named object that already existed was made by the account of
// `token` (its user or its default owner): an owner of anyone else means the
// name was taken by another program, whose object is not used. An object
// that reports no owner is not taken for the suite's.
bool OwnerIsAccountOf(const ovel::SidBytes& owner, HANDLE token);

// The sessions whose start is pending or running: a request for a session
// that has one is taken by that start, so that no caller can pile up starts.
class PendingStarts {
public:
    // False when a start of the session is pending already.
    bool TryBegin(DWORD session_id);
    void End(DWORD session_id);

private:
    std::mutex lock_;
    std::set<DWORD> sessions_;
};

// What the service does for a control it is sent.
enum class ControlAction { Nothing, Stop, LaunchForLogon, ReportState };
ControlAction DecideControl(DWORD control, DWORD event_type);

}  // namespace launcher
