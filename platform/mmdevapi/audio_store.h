// The simulated notebook's playback endpoints, as the stand-in of Windows'
// mmdevapi.dll serves them. State is in the component "Audio":
//   Endpoints        lines: ids of the active playback endpoints, in order
//   Default          string: id of the default playback endpoint (console
//                    and multimedia roles); empty or missing: none
//   Level.<id>       DWORD: the bits of the endpoint's master scalar (float)
//   Mute.<id>        DWORD: 1 muted
//   Fail             lines: names of members that fail with E_FAIL
//                    (kFail* below)
//   VolumeCallbacks  DWORD: volume callbacks registered now, all processes
//   DeviceCallbacks  DWORD: device notification clients registered now
//   LookAsked        DWORD: the number of the last look a test asked for
//   LookDone         DWORD: the number of the last look a watching process
//                    has made: a full check for changes that began after
//                    the look was asked, its callbacks returned
// A change of a level, a mute state or the default id, made by any process,
// reaches the callbacks registered in a process from a thread of the
// stand-in's own.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace audiosim {

inline constexpr wchar_t kComponent[] = L"Audio";

inline constexpr wchar_t kFailCreate[] = L"CreateInstance";
inline constexpr wchar_t kFailEnumerate[] = L"EnumAudioEndpoints";
inline constexpr wchar_t kFailDefault[] = L"GetDefaultAudioEndpoint";
inline constexpr wchar_t kFailRegisterClient[] = L"RegisterEndpointNotificationCallback";
inline constexpr wchar_t kFailActivate[] = L"Activate";
inline constexpr wchar_t kFailGetId[] = L"GetId";
inline constexpr wchar_t kFailRegisterVolume[] = L"RegisterControlChangeNotify";
inline constexpr wchar_t kFailGetMute[] = L"GetMute";
inline constexpr wchar_t kFailSetMute[] = L"SetMute";
inline constexpr wchar_t kFailGetLevel[] = L"GetMasterVolumeLevelScalar";
inline constexpr wchar_t kFailSetLevel[] = L"SetMasterVolumeLevelScalar";

std::vector<std::wstring> Endpoints();
void SetEndpoints(const std::vector<std::wstring>& ids);
std::wstring DefaultEndpoint();
void SetDefaultEndpoint(std::wstring_view id);

float Level(std::wstring_view id);
void SetLevel(std::wstring_view id, float scalar);
bool Muted(std::wstring_view id);
void SetMuted(std::wstring_view id, bool muted);

bool Fails(std::wstring_view member);
void SetFailing(const std::vector<std::wstring>& members);

DWORD VolumeCallbackCount();
DWORD DeviceCallbackCount();
// Adds delta to one of the counts, under a lock shared by the processes.
void AddToCount(std::wstring_view name, int delta);
inline constexpr wchar_t kVolumeCallbacks[] = L"VolumeCallbacks";
inline constexpr wchar_t kDeviceCallbacks[] = L"DeviceCallbacks";

// Asks the processes that watch for changes for a look; its number.
DWORD AskForLook();
// The look asked for last, and the last one made.
DWORD LookAsked();
DWORD LookDone();
void SetLookDone(DWORD look);

}  // namespace audiosim
