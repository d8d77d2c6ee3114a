// Registry access for tests (64-bit view unless said otherwise).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace testsupport {

std::optional<DWORD> RegGetDword(HKEY root, const std::wstring& key, const std::wstring& name,
                                 REGSAM view = KEY_WOW64_64KEY);
std::optional<std::wstring> RegGetString(HKEY root, const std::wstring& key, const std::wstring& name,
                                         REGSAM view = KEY_WOW64_64KEY);
bool RegSetDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value,
                 REGSAM view = KEY_WOW64_64KEY);
bool RegSetString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& value,
                  REGSAM view = KEY_WOW64_64KEY);
bool RegDeleteValue(HKEY root, const std::wstring& key, const std::wstring& name,
                    REGSAM view = KEY_WOW64_64KEY);
bool RegDeleteTree(HKEY root, const std::wstring& key, REGSAM view = KEY_WOW64_64KEY);

}  // namespace testsupport
