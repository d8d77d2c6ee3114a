// The rotation lock files in the common application-data folder's
// "Korvane": "hwlock.ini" (the hardware lock, by its existence),
// "swlock.ini" (the saved software-lock holders) and the "LockList" folder.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace autoturn {

// Message-box diagnostics, shown only in the diagnostic mode.
void SetDiagnosticMode(bool on);
void Diagnose(const wchar_t* text);

// The lock folder; empty (with a diagnostic naming the caller) when the
// common application-data folder is unknown.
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
