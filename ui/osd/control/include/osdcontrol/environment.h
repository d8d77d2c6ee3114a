// What the OSD controllers ask of the system: the user's name and languages,
// the Windows generation, windows of other programs, debugger traces.
#pragma once

#include <windows.h>

#include <string>

namespace osd {

// The language ids of the user's UI and of the system (language_ids.cpp;
// tests link their own answers in its place).
LANGID UserDefaultUiLanguage();
LANGID SystemDefaultLanguage();

// "%04X" of the id.
std::wstring FormatLanguageId(LANGID id);
// 0 Windows 9x or unknown, 1 NT 5.x, 2 NT 6.x.
int GetWindowsGeneration();
// On Windows 6.x the user's UI language is "0412"; elsewhere the system's
// language is 0x0412.
bool IsKoreanUiLanguage();
// The logon user's name; empty when the query fails.
std::wstring GetLogonUserName();

// Posts the message (wParam 0, lParam 0) to the first top-level window with
// this title; nothing when there is none.
void PostToWindowTitled(const wchar_t* title, UINT message);

}  // namespace osd
