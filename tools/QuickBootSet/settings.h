// The fast boot values the program shares with the command engine, under
// HKLM "Software\Korvane\OvelSettings" in the 32-bit view.
#pragma once

#include <windows.h>

namespace qbs {

inline constexpr wchar_t kFastBiosModeValue[] = L"FastBiosMode";
inline constexpr wchar_t kFastWinAniValue[] = L"FastWinAni";

// 0 when the key or value is missing.
DWORD ReadSetting(const wchar_t* name);
// Creates the key when needed.
void WriteSetting(const wchar_t* name, DWORD value);

}  // namespace qbs
