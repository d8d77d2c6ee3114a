// Starting the suite's sound tools (the vendor-library runner, the
// audio-effect probe, the dock-sound switch and monitor) by full path from
// the engine's folder, the bounded wait for them, and the 32-bit registry
// view in which they answer.
#pragma once

#include <windows.h>

#include <string>

namespace ovelcmd::display {

// How long a waited-for tool may run; one still running then is left alone.
inline constexpr DWORD kSoundToolWaitMs = 60000;
// Sets that limit (tests); 0 restores kSoundToolWaitMs.
void SetSoundToolWaitLimit(DWORD ms) noexcept;
[[nodiscard]] DWORD SoundToolWaitLimit() noexcept;

// True on 64-bit Windows, whether the engine runs under WOW64 or is itself
// 64-bit: the runner and the probe are then their 64-bit builds.
[[nodiscard]] bool Is64BitWindows() noexcept;

// Creates "\"<suite folder>\<file>\" <arguments>" and waits for it, at most
// SoundToolWaitLimit(). hidden: the show-window flag with SW_HIDE. False with
// "Create Process Fail" when it could not be started.
bool RunSoundToolAndWait(const std::wstring& file, const std::wstring& arguments, bool hidden);

// Shell verb "open", hidden, on the suite folder's `file`; waits (bounded) only
// when asked. False when the shell could not start it.
bool ShellOpenSoundTool(const std::wstring& file, const std::wstring& parameters, bool wait);

// REG_DWORD values under HKEY_LOCAL_MACHINE in the 32-bit view.
bool ReadMachineDword32(const wchar_t* key, const wchar_t* name, DWORD& value);
bool WriteMachineDword32(const wchar_t* key, const wchar_t* name, DWORD value);

}  // namespace ovelcmd::display
