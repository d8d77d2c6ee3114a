// Starting a program into a user's session.
#pragma once

#include <windows.h>

#include <string>

namespace launcher {

// Starts the program on "winsta0\default" of the session with the token of
// that session's winlogon process; up to 5 tries, 1 s apart. False when
// nothing was started (no winlogon in the session, token not prepared, every
// try failed).
bool LaunchInSession(const std::wstring& program_path, const std::wstring& arguments,
                     const std::wstring& working_folder, DWORD session_id);

// The user name of a session; empty when none is logged on or it cannot be read.
std::wstring GetSessionUserName(DWORD session_id);

}  // namespace launcher
