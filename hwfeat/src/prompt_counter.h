// The battery-life-extender prompt counter: one signed number in "conf.ini"
// beside the library.
//   -2  never ask again (only the "do not ask me" choice writes it)
//   -1  the extender was switched on through this library; no prompt
//   0+  units and tens count occasions since the last reset; every occasion
//       on mains power with at least 90 % charge adds 101
#pragma once

#include <windows.h>

#include <string>

namespace hwfeat {

inline constexpr int kPromptNeverAsk = -2;
inline constexpr int kPromptSilenced = -1;

// The value in a counter file's text: the line after the first, past
// "nValue="; leading digits (with a sign) convert, nothing converts to 0.
int ParsePromptCounter(const std::string& file_text);
std::string FormatPromptCounter(int value);

// 0 when the file is missing or unreadable.
int ReadPromptCounter(const std::wstring& path);
// A write that cannot open the file is lost.
void WritePromptCounter(const std::wstring& path, int value);

// One occasion of a counter of 0 or more: the counter afterwards.
int NextPromptCounter(int counter, const SYSTEM_POWER_STATUS* power);
// The prompt is due at units 40 with at least 32 hundreds.
[[nodiscard]] inline bool PromptDue(int counter) { return counter >= 0 && counter % 100 == 40 && counter / 100 >= 32; }

}  // namespace hwfeat
