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

// A registry link (volatile) at root\key to `target`, a full registry name
// ("\Registry\Machine\SOFTWARE\..."); false when it was not made.
bool RegCreateLink(HKEY root, const std::wstring& key, const std::wstring& target, REGSAM view = KEY_WOW64_64KEY);
// Deletes the link at root\key itself, not what it names; true when no key
// is left there.
bool RegDeleteLink(HKEY root, const std::wstring& key, REGSAM view = KEY_WOW64_64KEY);

// While it lives, HKEY_LOCAL_MACHINE\key in `view` (machine state of a test
// that holds its lock) can be neither opened nor made: it is moved aside
// and replaced by a link to a missing key below a volatile one, below which
// no lasting key can be made. Put back as it was when it goes.
class UnopenableMachineKey {
public:
    UnopenableMachineKey(const std::wstring& key, REGSAM view = KEY_WOW64_64KEY);
    ~UnopenableMachineKey();
    UnopenableMachineKey(const UnopenableMachineKey&) = delete;
    UnopenableMachineKey& operator=(const UnopenableMachineKey&) = delete;
    [[nodiscard]] bool Active() const { return active_; }

private:
    std::wstring key_;
    REGSAM view_;
    std::wstring aside_;
    std::wstring volatile_;
    bool moved_ = false;
    bool active_ = false;
};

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
