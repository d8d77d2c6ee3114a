// Names the start-up programs share with the rest of the suite.
#pragma once

#include <ovel/registry.h>

namespace ovelstartup {

// Machine-wide settings of the suite (HKEY_LOCAL_MACHINE).
using ovel::kSettingsKey;
// 2: the launcher service has started; 1: the command server is up.
inline constexpr wchar_t kServerStartValue[] = L"ServerStart";
inline constexpr unsigned long kServerStartLauncher = 2;
inline constexpr unsigned long kServerStartServer = 1;
// The account the command server runs as (and the token it is started with);
// "LocalSystem" when not set.
inline constexpr wchar_t kServerAccountValue[] = L"ServerAccount";
inline constexpr wchar_t kDefaultServerAccount[] = L"LocalSystem";

// The command server: its program beside the launcher, its window class.
inline constexpr wchar_t kServerProgram[] = L"OvelSettingsCmdServer.exe";
inline constexpr wchar_t kServerWindowClass[] = L"OvelSettingsCmdServer";

}  // namespace ovelstartup
