/*
 * Keeps named values of simulated components in the registry, so separate processes work on the
 * same state. Reads go through Query and writes through Store, and both reach the key by
 * OpenComponent, whose path depends on the instance named in the environment at the time of each
 * call. The typed getters check the stored type and treat a mismatch like a missing value. List
 * changes that write a value take a named mutex, because an append reads the old list before it
 * writes the new one.
 */
#include "simnb/state.h"

#include <ovel/unique_handle.h>

namespace simnb {
namespace {

constexpr wchar_t kRoot[] = L"SOFTWARE\\SimulatedNotebook";
// Without this flag a 32-bit process would be redirected to its own branch of HKLM\SOFTWARE and
// miss what 64-bit processes store.
constexpr REGSAM kView = KEY_WOW64_64KEY;

// The flag also decides the access: only the creating form can write. Result codes are dropped, so
// a failure shows as an empty key, which callers must test.
ovel::UniqueRegKey OpenComponent(std::wstring_view component, bool create) {
    std::wstring path = ComponentKeyPath(component);
    ovel::UniqueRegKey key;
    if (create) {
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE | kView,
                          nullptr, key.put(), nullptr);
    } else {
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | kView, key.put());
    }
    return key;
}

std::optional<std::vector<BYTE>> Query(std::wstring_view component, std::wstring_view name, DWORD* type) {
    ovel::UniqueRegKey key = OpenComponent(component, false);
    if (!key) return std::nullopt;
    std::wstring n(name);
    DWORD size = 0;
    if (::RegQueryValueExW(key.get(), n.c_str(), nullptr, type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    // Another process may grow the value between the two reads: read again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The 64 spare bytes absorb small growth and keep the pointer non-null for an empty value.
        // If a 10-byte value grows to 100, the 74-byte buffer is too small, the call puts 100 in
        // got, and the next attempt offers 164.
        std::vector<BYTE> data(size + 64);
        DWORD got = static_cast<DWORD>(data.size());
        LONG rc = ::RegQueryValueExW(key.get(), n.c_str(), nullptr, type, data.data(), &got);
        if (rc == ERROR_SUCCESS) {
            data.resize(got);
            return data;
        }
        if (rc != ERROR_MORE_DATA) return std::nullopt;
        size = got;
    }
    return std::nullopt;
}

bool Store(std::wstring_view component, std::wstring_view name, DWORD type, const void* data, size_t size) {
    ovel::UniqueRegKey key = OpenComponent(component, true);
    if (!key) return false;
    std::wstring n(name);
    return ::RegSetValueExW(key.get(), n.c_str(), 0, type, static_cast<const BYTE*>(data),
                            static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

// Text of a REG_SZ/REG_MULTI_SZ payload, which the registry need not terminate.
std::wstring TextOf(const std::vector<BYTE>& data) {
    // The division drops an odd trailing byte: 7 bytes give 3 characters.
    std::wstring s(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    while (!s.empty() && s.back() == L'\0') s.pop_back();
    return s;
}

// Serialises read-modify-write of list values across processes.
class StoreLock {
public:
    // Created unowned, so ownership comes from the wait alone, whether the mutex is new or already
    // existed.
    StoreLock() : mutex_(::CreateMutexW(nullptr, FALSE, L"SimulatedNotebookStateLock")) {
        if (mutex_) ::WaitForSingleObject(mutex_.get(), 10000);
    }
    // The release runs before the member's destructor closes the handle.
    ~StoreLock() { if (mutex_) ::ReleaseMutex(mutex_.get()); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
private:
    ovel::UniqueHandle mutex_;
};

}  // namespace

std::wstring Instance() {
    wchar_t buf[128] = {};
    DWORD n = ::GetEnvironmentVariableW(L"SIMNB_INSTANCE", buf, static_cast<DWORD>(std::size(buf)));
    // Zero means unset or empty. A name that does not fit returns the size it needs, so 127
    // characters is the longest accepted.
    if (n == 0 || n >= std::size(buf)) return L"Default";
    std::wstring name(buf, n);
    // A backslash would add key levels; "a\b" becomes "a_b" and stays one key.
    for (wchar_t& c : name)
        if (c == L'\\' || c == L'/') c = L'_';
    return name;
}

void UseInstance(const wchar_t* name) {
    ::SetEnvironmentVariableW(L"SIMNB_INSTANCE", name);
    // A value that differs from every earlier one: the registry tells no one
    // of a value written again unchanged.
    LARGE_INTEGER stamp{};
    ::QueryPerformanceCounter(&stamp);
    // The stamp sits on the root key itself, outside the instances, so Clear leaves it in place.
    ovel::UniqueRegKey root;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRoot, 0, nullptr, 0, KEY_SET_VALUE | kView, nullptr, root.put(),
                          nullptr) == ERROR_SUCCESS)
        ::RegSetValueExW(root.get(), L"InstanceNamed", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&stamp.QuadPart),
                         sizeof stamp.QuadPart);
}

std::wstring RootKeyPath() { return kRoot; }

std::wstring ComponentKeyPath(std::wstring_view component) {
    std::wstring path = kRoot;
    path += L'\\';
    path += Instance();
    // An empty component yields the instance key itself, which Clear uses to remove a whole
    // instance.
    if (!component.empty()) {
        path += L'\\';
        path += component;
    }
    return path;
}

std::optional<DWORD> GetDword(std::wstring_view component, std::wstring_view name) {
    DWORD type = 0;
    auto data = Query(component, name, &type);
    // The size check keeps the copy below from reading past a short payload.
    if (!data || type != REG_DWORD || data->size() != sizeof(DWORD)) return std::nullopt;
    DWORD v;
    memcpy(&v, data->data(), sizeof v);
    return v;
}

DWORD GetDword(std::wstring_view component, std::wstring_view name, DWORD fallback) {
    return GetDword(component, name).value_or(fallback);
}

bool SetDword(std::wstring_view component, std::wstring_view name, DWORD value) {
    return Store(component, name, REG_DWORD, &value, sizeof value);
}

std::optional<std::wstring> GetString(std::wstring_view component, std::wstring_view name) {
    DWORD type = 0;
    auto data = Query(component, name, &type);
    // An expandable string is returned as stored, with its %variables% unexpanded.
    if (!data || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    return TextOf(*data);
}

std::wstring GetString(std::wstring_view component, std::wstring_view name, std::wstring_view fallback) {
    auto s = GetString(component, name);
    return s ? *s : std::wstring(fallback);
}

bool SetString(std::wstring_view component, std::wstring_view name, std::wstring_view value) {
    std::wstring v(value);
    // The size is in bytes and counts the terminator: "abc" stores 8.
    return Store(component, name, REG_SZ, v.c_str(), (v.size() + 1) * sizeof(wchar_t));
}

std::optional<std::vector<BYTE>> GetBinary(std::wstring_view component, std::wstring_view name) {
    DWORD type = 0;
    auto data = Query(component, name, &type);
    if (!data || type != REG_BINARY) return std::nullopt;
    return data;
}

bool SetBinary(std::wstring_view component, std::wstring_view name, const void* data, size_t size) {
    return Store(component, name, REG_BINARY, data, size);
}

std::vector<std::wstring> GetLines(std::wstring_view component, std::wstring_view name) {
    DWORD type = 0;
    std::vector<std::wstring> lines;
    auto data = Query(component, name, &type);
    if (!data || type != REG_MULTI_SZ) return lines;
    // TextOf would not do here, since the nulls separate the lines. For "a\0bc\0\0" the loop takes
    // "a" at 0 and "bc" at 2, then finds a null at 5 and stops.
    std::wstring all(reinterpret_cast<const wchar_t*>(data->data()), data->size() / sizeof(wchar_t));
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find(L'\0', pos);
        // The last line may lack its terminator; it then runs to the end of the data.
        if (end == std::wstring::npos) end = all.size();
        if (end == pos) break;  // the empty string ends the list
        lines.emplace_back(all, pos, end - pos);
        pos = end + 1;
    }
    return lines;
}

bool AppendLine(std::wstring_view component, std::wstring_view name, std::wstring_view line) {
    // Held until Store has returned; otherwise two appenders could read the same list and one line
    // would be lost.
    StoreLock lock;
    std::vector<std::wstring> lines = GetLines(component, name);
    // A multi-string cannot hold an empty entry; keep the call visible anyway.
    lines.emplace_back(line.empty() ? std::wstring(L" ") : std::wstring(line));
    std::wstring all;
    for (const auto& l : lines) {
        all += l;
        all += L'\0';
    }
    all += L'\0';
    return Store(component, name, REG_MULTI_SZ, all.data(), all.size() * sizeof(wchar_t));
}

bool SetLines(std::wstring_view component, std::wstring_view name, const std::vector<std::wstring>& lines) {
    if (lines.empty()) return DeleteValue(component, name);
    std::wstring all;
    for (const auto& l : lines) {
        // An empty entry would end the list on reading: "a", "", "b" would come back as "a" alone.
        all += l.empty() ? std::wstring(L" ") : l;
        all += L'\0';
    }
    all += L'\0';
    // Keeps the replacement from landing between an append's read and write, which would bring the
    // old lines back.
    StoreLock lock;
    return Store(component, name, REG_MULTI_SZ, all.data(), all.size() * sizeof(wchar_t));
}

bool DeleteValue(std::wstring_view component, std::wstring_view name) {
    // Opened in the creating form for its write access, so deleting from an absent component
    // leaves an empty key behind.
    ovel::UniqueRegKey key = OpenComponent(component, true);
    if (!key) return false;
    std::wstring n(name);
    LONG rc = ::RegDeleteValueW(key.get(), n.c_str());
    // A value that was not there counts as deleted.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool Clear(std::wstring_view component) {
    std::wstring path = ComponentKeyPath(component);
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | kView, key.put()) != ERROR_SUCCESS)
        return true;  // nothing stored
    // With a null subkey this empties the key but keeps the key itself, which is deleted
    // separately below.
    LONG rc = ::RegDeleteTreeW(key.get(), nullptr);
    // A deleted registry key lingers until its last handle closes, so this one goes first.
    key.reset();
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), kView, 0);
    return rc == ERROR_SUCCESS;
}

std::vector<std::wstring> ValueNames(std::wstring_view component) {
    std::vector<std::wstring> names;
    ovel::UniqueRegKey key = OpenComponent(component, false);
    if (!key) return names;
    for (DWORD i = 0;; ++i) {
        // Registry value names have at most 16383 characters, so this holds the longest with its
        // terminator.
        wchar_t name[16384];
        // Reset on each pass, because the call overwrites it with the length of the name found.
        DWORD len = static_cast<DWORD>(std::size(name));
        if (::RegEnumValueW(key.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, len);
    }
    return names;
}

}  // namespace simnb
