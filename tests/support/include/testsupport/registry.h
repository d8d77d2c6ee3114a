// Registry access for tests (64-bit view unless said otherwise).
#pragma once

#include <windows.h>

#include <ovel/unique_handle.h>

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

// HKEY_CURRENT_USER of this process redirected to a private key, which is
// emptied first and deleted afterwards.
class PrivateUserHive {
public:
    explicit PrivateUserHive(const std::wstring& name);
    ~PrivateUserHive();
    PrivateUserHive(const PrivateUserHive&) = delete;
    PrivateUserHive& operator=(const PrivateUserHive&) = delete;
    [[nodiscard]] bool Active() const { return active_; }

private:
    std::wstring path_;
    ovel::UniqueRegKey key_;
    bool active_ = false;
};

}  // namespace testsupport
