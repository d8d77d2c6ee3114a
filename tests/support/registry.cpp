/*
 * Reads, writes and removes registry keys and values for tests, and sets up registry states that
 * are undone at the end of a scope. Most helpers go through Open and take an empty handle as a key
 * that could not be opened. UnopenableMachineKey copies a machine key aside, puts a link to a
 * missing target in its place and restores the key when destroyed. PrivateUserHive points this
 * process's HKEY_CURRENT_USER at a key of its own for as long as it lives.
 */
#include "testsupport/registry.h"

#include <ovel/unique_handle.h>

namespace testsupport {

namespace {

// The status is not passed on, so callers test the handle. With create false a missing key stays
// missing, which keeps reads and deletes from making one.
ovel::UniqueRegKey Open(HKEY root, const std::wstring& key, REGSAM access, bool create) {
    ovel::UniqueRegKey k;
    if (create)
        ::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, access, nullptr, k.put(), nullptr);
    else
        ::RegOpenKeyExW(root, key.c_str(), 0, access, k.put());
    return k;
}

}  // namespace

std::optional<DWORD> RegGetDword(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view) {
    auto k = Open(root, key, KEY_READ | view, false);
    if (!k) return std::nullopt;
    DWORD type = 0, v = 0, size = sizeof v;
    // A value longer than four bytes fails for want of room; a shorter or equal one of another
    // type is turned away by its type.
    if (::RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return v;
}

std::optional<std::wstring> RegGetString(HKEY root, const std::wstring& key, const std::wstring& name,
                                         REGSAM view) {
    auto k = Open(root, key, KEY_READ | view, false);
    if (!k) return std::nullopt;
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // The size is in bytes and may be odd: 7 bytes give 3 + 1 characters, which is room enough.
    std::wstring s(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(s.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // Registry strings may be stored with or without a terminating null, so trailing ones are
    // stripped after the cut.
    s.resize(size / sizeof(wchar_t));
    while (!s.empty() && s.back() == L'\0') s.pop_back();
    return s;
}

bool RegSetDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value, REGSAM view) {
    auto k = Open(root, key, KEY_WRITE | view, true);
    return k && ::RegSetValueExW(k.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof value) == ERROR_SUCCESS;
}

bool RegSetString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& value,
                  REGSAM view) {
    auto k = Open(root, key, KEY_WRITE | view, true);
    // The stored size counts the terminating null: "abc" takes 8 bytes.
    return k && ::RegSetValueExW(k.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegDeleteValue(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view) {
    auto k = Open(root, key, KEY_WRITE | view, false);
    if (!k) return true;
    LONG rc = ::RegDeleteValueW(k.get(), name.c_str());
    // A value that is not there counts as deleted.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool RegDeleteTree(HKEY root, const std::wstring& key, REGSAM view) {
    auto k = Open(root, key, KEY_ALL_ACCESS | view, false);
    if (!k) return true;
    ::RegDeleteTreeW(k.get(), nullptr);
    // RegDeleteTreeW without a subkey empties the key but leaves the key itself, which is then
    // closed and deleted by name in the same view.
    k.reset();
    LONG rc = ::RegDeleteKeyExW(root, key.c_str(), view, 0);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

// The target is a full path in the kernel's form, starting with \Registry\Machine and not with a
// root handle's name.
bool RegCreateLink(HKEY root, const std::wstring& key, const std::wstring& target, REGSAM view) {
    // A link is volatile, and so would be every missing key above it that its
    // creation made: a lasting key could then never be made below those for
    // as long as the registry runs. Those above are made lasting first.
    const std::size_t last = key.rfind(L'\\');
    // For A\B\C this opens or makes A\B, so that only C is volatile. A key without a backslash has
    // no parent to make.
    if (last != std::wstring::npos && !Open(root, key.substr(0, last), KEY_READ | view, true)) return false;
    ovel::UniqueRegKey link;
    if (::RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                          KEY_ALL_ACCESS | KEY_CREATE_LINK | view, nullptr, link.put(), nullptr) != ERROR_SUCCESS)
        return false;
    // The target without a terminating null, as links hold it.
    return ::RegSetValueExW(link.get(), L"SymbolicLinkValue", 0, REG_LINK,
                            reinterpret_cast<const BYTE*>(target.data()),
                            static_cast<DWORD>(target.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegDeleteLink(HKEY root, const std::wstring& key, REGSAM view) {
    using NtDeleteKeyFn = LONG(NTAPI*)(HANDLE);
    static const auto deleteKey = reinterpret_cast<NtDeleteKeyFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
    ovel::UniqueRegKey link;
    // Opens the link itself; without this option the open would follow it, and the delete would
    // hit the target.
    const LONG opened = ::RegOpenKeyExW(root, key.c_str(), REG_OPTION_OPEN_LINK, DELETE | view, link.put());
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    // An NTSTATUS of zero or more means success.
    return opened == ERROR_SUCCESS && deleteKey && deleteKey(link.get()) >= 0;
}

namespace {

constexpr wchar_t kTestsKey[] = L"SOFTWARE\\OvelTests";

bool CopyTree(HKEY fromRoot, const std::wstring& from, REGSAM fromView, HKEY toRoot, const std::wstring& to,
              REGSAM toView) {
    auto source = Open(fromRoot, from, KEY_READ | fromView, false);
    auto target = Open(toRoot, to, KEY_ALL_ACCESS | toView, true);
    return source && target && ::RegCopyTreeW(source.get(), nullptr, target.get()) == ERROR_SUCCESS;
}

}  // namespace

UnopenableMachineKey::UnopenableMachineKey(const std::wstring& key, REGSAM view) : key_(key), view_(view) {
    const std::wstring unique = std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount());
    aside_ = std::wstring(kTestsKey) + L"\\Aside-" + unique;
    volatile_ = std::wstring(kTestsKey) + L"\\Volatile-" + unique;
    if (Open(HKEY_LOCAL_MACHINE, key_, KEY_READ | view_, false).valid()) {
        if (!CopyTree(HKEY_LOCAL_MACHINE, key_, view_, HKEY_LOCAL_MACHINE, aside_, KEY_WOW64_64KEY)) return;
        // Set once the copy is complete and before the delete, so the destructor restores the key
        // even after a delete that stopped halfway.
        moved_ = true;
        if (!RegDeleteTree(HKEY_LOCAL_MACHINE, key_, view_)) return;
    }
    // Under a lasting key: the volatile holder would make its missing parent
    // volatile too.
    if (!Open(HKEY_LOCAL_MACHINE, kTestsKey, KEY_READ | KEY_WOW64_64KEY, true)) return;
    ovel::UniqueRegKey holder;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, volatile_.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                          KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, holder.put(), nullptr) != ERROR_SUCCESS)
        return;
    // Nothing here creates the Missing subkey, so an open of key_ follows the link to nothing and
    // fails.
    active_ = RegCreateLink(HKEY_LOCAL_MACHINE, key_, L"\\Registry\\Machine\\" + volatile_ + L"\\Missing", view_);
}

UnopenableMachineKey::~UnopenableMachineKey() {
    // The link goes first, since the copy back would otherwise be led through it. The copy set
    // aside is deleted only once the restore has worked.
    if (active_) RegDeleteLink(HKEY_LOCAL_MACHINE, key_, view_);
    RegDeleteTree(HKEY_LOCAL_MACHINE, volatile_);
    if (moved_ && CopyTree(HKEY_LOCAL_MACHINE, aside_, KEY_WOW64_64KEY, HKEY_LOCAL_MACHINE, key_, view_))
        RegDeleteTree(HKEY_LOCAL_MACHINE, aside_);
}

// Keys left by an earlier run under the same name are removed first, so the test starts with an
// empty one.
PrivateUserHive::PrivateUserHive(const std::wstring& name) : path_(L"Software\\OvelTests\\" + name) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    ::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key_.put(), nullptr);
    active_ = key_.valid() && ::RegOverridePredefKey(HKEY_CURRENT_USER, key_.get()) == ERROR_SUCCESS;
}

// The override is lifted first; until then path_ would be looked up inside the private key and not
// under the real user's.
PrivateUserHive::~PrivateUserHive() {
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    key_.reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
}

}  // namespace testsupport
