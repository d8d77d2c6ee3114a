// The launcher service's restart request: the names of its event and
// mapping, and the layout of the record a client writes into the mapping.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovel {

// Both live in the global namespace, where clients of every session look.
inline constexpr wchar_t kLauncherEventName[] = L"Global\\Ovel Launcer#E001";
inline constexpr wchar_t kLauncherMappingName[] = L"Global\\Ovel Launcer#S001";

// 1152 bytes, little-endian; texts are UTF-16, NUL-terminated in their field.
// A request carries only SessionId; the launcher's program list uses the
// whole record.
struct LaunchRecord {
    uint32_t Reserved;
    wchar_t ProgramPath[260];
    wchar_t WorkingFolder[260];
    wchar_t Arguments[50];
    uint32_t DelayMs;
    uint32_t SessionId;
};
inline constexpr std::size_t kLaunchRecordSize = 1152;
inline constexpr std::size_t kLaunchRecordSessionOffset = 1148;
static_assert(sizeof(LaunchRecord) == kLaunchRecordSize);
static_assert(offsetof(LaunchRecord, ProgramPath) == 4);
static_assert(offsetof(LaunchRecord, WorkingFolder) == 524);
static_assert(offsetof(LaunchRecord, Arguments) == 1044);
static_assert(offsetof(LaunchRecord, DelayMs) == 1144);
static_assert(offsetof(LaunchRecord, SessionId) == kLaunchRecordSessionOffset);

}  // namespace ovel
