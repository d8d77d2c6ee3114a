// The launcher's program start record: an element of its program list and
// the layout of a restart request in its shared mapping.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

inline constexpr wchar_t kServiceName[] = L"Ovel Launcher";
inline constexpr wchar_t kServiceDescription[] = L"ovel setting";
// Clients open both in the global namespace.
inline constexpr wchar_t kRequestEventName[] = L"Ovel Launcer#E001";
inline constexpr wchar_t kRequestMappingName[] = L"Ovel Launcer#S001";

// 1152 bytes, little-endian; texts are UTF-16, NUL-terminated in their field.
struct LaunchRecord {
    uint32_t Reserved;
    wchar_t ProgramPath[260];
    wchar_t WorkingFolder[260];
    wchar_t Arguments[50];
    uint32_t DelayMs;
    uint32_t SessionId;  // requests only
};
static_assert(sizeof(LaunchRecord) == 1152);
static_assert(offsetof(LaunchRecord, ProgramPath) == 4);
static_assert(offsetof(LaunchRecord, WorkingFolder) == 524);
static_assert(offsetof(LaunchRecord, Arguments) == 1044);
static_assert(offsetof(LaunchRecord, DelayMs) == 1144);
static_assert(offsetof(LaunchRecord, SessionId) == 1148);

// The service's program list: the command server of `folder` (no trailing
// backslash), started in that folder without arguments.
std::vector<LaunchRecord> LoadProgramList(const std::wstring& folder);

// The folder of this program's file, without a trailing backslash.
std::wstring OwnFolder();

// "<path>" in double quotes, then a blank and the arguments when there are any.
std::wstring BuildCommandLine(const std::wstring& program_path, const std::wstring& arguments);

// The switch of LauncherMain's command line.
enum class LauncherSwitch { None, Install, Uninstall };
LauncherSwitch ParseLauncherSwitch(int argc, const wchar_t* const* argv);

// What the service does for a control it is sent.
enum class ControlAction { Nothing, Stop, LaunchForLogon, ReportState };
ControlAction DecideControl(DWORD control, DWORD event_type);

}  // namespace launcher
