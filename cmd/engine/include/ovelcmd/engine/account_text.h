// Account SIDs and GUIDs as text.
#pragma once

#include <windows.h>

#include <string>

namespace ovelcmd {

// The string SID (S-1-5-...) of an account of the local computer; empty when
// the account cannot be resolved.
[[nodiscard]] std::wstring GetUserSidString(const std::wstring& accountName) noexcept;

// 1 and *sid when the account was resolved, else 0. The SID buffer comes from
// the process heap (HeapFree(GetProcessHeap(), 0, *sid)) and belongs to the caller.
[[nodiscard]] int LookupAccountSid(const std::wstring& accountName, PSID* sid) noexcept;

// The GUID of a text in registry form ("{8-4-4-4-12}"); the null GUID for any
// other text.
[[nodiscard]] GUID StringToGuid(const std::wstring& text) noexcept;

// The registry form of a GUID, braces and upper-case digits.
[[nodiscard]] std::wstring GuidToString(const GUID& guid);

// braces 1: the text between "{" and "}"; 0: the text without any brace.
std::wstring FormatGuidText(const std::wstring& text, int braces);

}  // namespace ovelcmd
