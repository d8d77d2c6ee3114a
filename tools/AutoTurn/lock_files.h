// The rotation lock files in the users' folder "Korvane\AutoTurn" of the
// common application-data folder: "hwlock.ini" (the hardware lock, by its
// existence), "swlock.ini" (the saved software-lock holders) and the
// "LockList" folder. The suite's own "Korvane" is the system's; this program
// never makes it as a user's.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace autoturn {

// Message-box diagnostics, shown only in the diagnostic mode.
void SetDiagnosticMode(bool on);
void Diagnose(const wchar_t* text);

// The lock folder, made when missing and this program may make it; empty
// (with a diagnostic naming the caller) when it is missing or refused.
std::wstring LockFolder(const wchar_t* failure_text);
// Full paths; empty when the folder is unknown, so file operations fail.
std::wstring HwLockPath();
std::wstring SwLockPath();

// Lets the Users group rewrite and delete the file (ICACLS, not waited for).
void GrantLockFileAccess(const std::wstring& path);

std::vector<DWORD> ReadSavedHolders(const std::wstring& path);
// Writes the holders afresh (the caller deleted the file); the file is
// created by the first write.
void WriteSavedHolders(const std::wstring& path, const std::vector<DWORD>& holders);

// The program file names the lock-list folder names (each file plus
// ".exe"); the folders are created on the way.
std::vector<std::wstring> ReadLockListNames();

}  // namespace autoturn
