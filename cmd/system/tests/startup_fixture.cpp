/*
 * Gives each test a machine whose startup places are empty, and puts the former state back when
 * the test ends. The StartupMachine constructor notes which shortcuts and folders exist, copies
 * the raw bytes of the three Run keys, then empties them and calls Clean. Tests fill the places
 * through PutValue, MakeShortcut, Program and SetMarker and look at the outcome through Values,
 * ValueNames and ShortcutsIn. The destructor cleans again and writes the copied bytes back. The
 * notes must be taken before the first Clean, because Clean deletes each Startup shortcut that is
 * not in them.
 */
#include "startup_fixture.h"

#include <ovel/com_ptr.h>
#include <ovel/unique_handle.h>
#include <testsupport/registry.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

namespace startuptest {

namespace {

// A variable that is not defined stays in the result as written, percent signs included.
std::wstring Expand(const wchar_t* text) {
    wchar_t buffer[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(text, buffer, MAX_PATH);
    return buffer;
}

// The folder must end in a backslash, because the wildcard and the found names are appended to it
// directly; the recursion adds one for each subfolder.
void RemoveFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found = {};
    ovel::UniqueFindHandle search(::FindFirstFileW((folder + L"*").c_str(), &found));
    if (search) {
        do {
            const std::wstring name = found.cFileName;
            // In a do-while loop, continue still runs the condition, so the search moves on to the
            // next name.
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveFolder(folder + name + L"\\");
            else ::DeleteFileW((folder + name).c_str());
        } while (::FindNextFileW(search.get(), &found));
    }
    // An open search keeps the folder in use, so it is closed before the folder itself is removed.
    search.reset();
    ::RemoveDirectoryW(folder.c_str());
}

// The bytes exactly as stored, so that a value of whatever type can be written back unchanged;
// RegValue holds trimmed text instead.
struct RawValue {
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

std::vector<RawValue> RawValues(const RegPlace& place) {
    std::vector<RawValue> values;
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(place.root, place.key.c_str(), 0, KEY_READ | place.view, key.put()) != ERROR_SUCCESS)
        return values;
    // Any failure ends the loop, the usual one being an index past the last value.
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        // In and out: the room goes in and the length without the terminator comes out, so it is
        // set anew for each value, as is the byte count.
        DWORD nameChars = 16384;
        std::vector<BYTE> data(65536);
        DWORD bytes = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (::RegEnumValueW(key.get(), i, name, &nameChars, nullptr, &type, data.data(), &bytes) != ERROR_SUCCESS)
            break;
        data.resize(bytes);
        values.push_back({std::wstring(name, nameChars), type, data});
    }
    return values;
}

// The key, made when it is missing; null when it cannot be.
ovel::UniqueRegKey CreateKey(const RegPlace& place) {
    ovel::UniqueRegKey key;
    if (::RegCreateKeyExW(place.root, place.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | place.view, nullptr,
                          key.put(), nullptr) != ERROR_SUCCESS)
        key.reset();
    return key;
}

void ClearValues(const RegPlace& place) {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(place.root, place.key.c_str(), 0, KEY_READ | KEY_SET_VALUE | place.view, key.put()) !=
        ERROR_SUCCESS)
        return;
    // The names are all read before the first deletion; deleting while counting through indexes
    // would shift the later values and skip some. Subkeys stay.
    for (const RawValue& value : RawValues(place)) ::RegDeleteValueW(key.get(), value.name.c_str());
}

}  // namespace

RegPlace MachineRun32() { return {HKEY_LOCAL_MACHINE, kRunKey, KEY_WOW64_32KEY}; }
RegPlace MachineRun64() { return {HKEY_LOCAL_MACHINE, kRunKey, KEY_WOW64_64KEY}; }
RegPlace UserRun() { return {HKEY_CURRENT_USER, kRunKey, 0}; }
// Store(L"HKCU") is the HKCU subkey of the store key, and an empty name is the store key itself.
// It is in the 32-bit view whichever Run key an entry came from.
RegPlace Store(const std::wstring& backupKey) {
    return {HKEY_LOCAL_MACHINE, backupKey.empty() ? kStoreKey : std::wstring(kStoreKey) + L"\\" + backupKey,
            KEY_WOW64_32KEY};
}

// A failed ASSERT leaves only this helper, so the calling test is marked as failed but goes on.
void PutValue(const RegPlace& place, const std::wstring& name, const std::wstring& text, DWORD type) {
    ovel::UniqueRegKey key;
    ASSERT_EQ(::RegCreateKeyExW(place.root, place.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | place.view, nullptr,
                                key.put(), nullptr),
              ERROR_SUCCESS);
    // The size counts bytes with the terminator: "abc" is stored as (3 + 1) * 2 = 8 bytes.
    ASSERT_EQ(::RegSetValueExW(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

std::vector<RegValue> Values(const RegPlace& place) {
    std::vector<RegValue> values;
    for (const RawValue& raw : RawValues(place)) {
        // The 8 bytes stored for "abc" give 4 characters, and the loop below cuts the terminator
        // off again. A value with no bytes gives empty text.
        std::wstring text(reinterpret_cast<const wchar_t*>(raw.data.data()), raw.data.size() / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        values.push_back({raw.name, raw.type, text});
    }
    return values;
}

std::vector<std::wstring> ValueNames(const RegPlace& place) {
    std::vector<std::wstring> names;
    for (const RawValue& raw : RawValues(place)) names.push_back(raw.name);
    std::sort(names.begin(), names.end());
    return names;
}

void DeleteKeyTree(const RegPlace& place) { testsupport::RegDeleteTree(place.root, place.key, place.view); }

bool MakeShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& arguments,
                  const std::wstring& folder) {
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool saved = false;
    {
        // The inner block releases both interfaces before COM is closed below; releasing them
        // afterwards would call into an unloaded library.
        ovel::ComPtr<IShellLinkW> link;
        ovel::ComPtr<IPersistFile> file;
        if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         link.put_void())) &&
            link.As(file)) {
            link->SetPath(target.c_str());
            link->SetArguments(arguments.c_str());
            link->SetWorkingDirectory(folder.c_str());
            saved = SUCCEEDED(file->Save(path.c_str(), TRUE));
        }
    }
    // Only a successful start is balanced. It fails when the thread already runs COM in another
    // mode, and the link can still be made then.
    if (SUCCEEDED(com)) ::CoUninitialize();
    return saved;
}

// True for folders as well; the constructor relies on that for the store folder and its parent.
bool IsFile(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::wstring> ShortcutsIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found = {};
    ovel::UniqueFindHandle search(::FindFirstFileW((folder + L"*.lnk").c_str(), &found));
    if (!search) return names;
    do names.push_back(found.cFileName);
    while (::FindNextFileW(search.get(), &found));
    std::sort(names.begin(), names.end());
    return names;
}

StartupMachine::StartupMachine(std::wstring markerFolder)
    : sim_(L"startup"), markerFolder_(std::move(markerFolder)) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // The process id keeps runs side by side apart. The name holds blanks, so the program paths
    // made under it do too.
    const std::wstring base = std::wstring(temp) + L"ovt startup " + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    RemoveFolder(base);
    ::CreateDirectoryW(base.c_str(), nullptr);
    base_ = base;
    programs_ = base + L"programs\\";
    ::CreateDirectoryW(programs_.c_str(), nullptr);
    wchar_t startup[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_STARTUP | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, startup);
    userStartup_ = std::wstring(startup) + L"\\";
    userBefore_ = ShortcutsIn(userStartup_);
    commonStartup_ = Expand(L"%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs\\startup\\");
    ::SHCreateDirectoryExW(nullptr, commonStartup_.c_str(), nullptr);
    shortcutStore_ = Expand(L"%ProgramData%\\Korvane\\OvelSpeedUpManager\\");
    commonBefore_ = ShortcutsIn(commonStartup_);
    storeParent_ = Expand(L"%ProgramData%\\Korvane\\");
    storeParentExisted_ = IsFile(storeParent_);
    storeExisted_ = IsFile(shortcutStore_);

    // Windows always has the three Run keys; a fresh prefix lacks the 32-bit
    // view's until something writes there, and a test may delete one.
    for (const RegPlace& place : {MachineRun32(), MachineRun64(), UserRun()}) {
        CreateKey(place);
        // values[i] and data[i] belong together; the text in values stays empty because the
        // content is in data.
        SavedKey saved{place, {}, {}};
        for (const RawValue& raw : RawValues(place)) {
            saved.values.push_back({raw.name, raw.type, {}});
            saved.data.push_back(raw.data);
        }
        saved_.push_back(std::move(saved));
        ClearValues(place);
    }
    // Removes what an earlier run left in the store, the Startup folders and the marker.
    Clean();
}

StartupMachine::~StartupMachine() {
    Clean();
    for (const SavedKey& saved : saved_) {
        ClearValues(saved.place);
        ovel::UniqueRegKey key = CreateKey(saved.place);
        // A key that cannot be made is passed over, so the others are still restored.
        if (!key) continue;
        for (std::size_t i = 0; i < saved.values.size(); ++i)
            ::RegSetValueExW(key.get(), saved.values[i].name.c_str(), 0, saved.values[i].type, saved.data[i].data(),
                             static_cast<DWORD>(saved.data[i].size()));
    }
    RemoveFolder(base_);
    // The store folder and its parent go again when the test made them.
    if (!storeExisted_) ::RemoveDirectoryW(shortcutStore_.c_str());
    // RemoveDirectoryW takes only empty folders, so the store folder has to go before its parent.
    if (!storeParentExisted_) ::RemoveDirectoryW(storeParent_.c_str());
}

void StartupMachine::Clean() {
    DeleteKeyTree(Store(L""));
    for (const std::wstring& name : ShortcutsIn(commonStartup_))
        if (std::find(commonBefore_.begin(), commonBefore_.end(), name) == commonBefore_.end())
            ::DeleteFileW((commonStartup_ + name).c_str());
    for (const std::wstring& name : ShortcutsIn(userStartup_))
        if (std::find(userBefore_.begin(), userBefore_.end(), name) == userBefore_.end())
            ::DeleteFileW((userStartup_ + name).c_str());
    // No list of earlier names protects the store folder: its shortcuts all go.
    for (const std::wstring& name : ShortcutsIn(shortcutStore_)) ::DeleteFileW((shortcutStore_ + name).c_str());
    ::DeleteFileW(MarkerPath().c_str());
}

// Empty when the file, the section or the entry is missing, so "no marker" and an empty marker
// look the same.
std::wstring StartupMachine::Marker() const {
    wchar_t value[256] = {};
    ::GetPrivateProfileStringW(L"Boot", L"Complete", L"", value, 255, MarkerPath().c_str());
    return value;
}

void StartupMachine::SetMarker(const std::wstring& value) const {
    ::WritePrivateProfileStringW(L"Boot", L"Complete", value.c_str(), MarkerPath().c_str());
}

// CREATE_ALWAYS empties a file left from an earlier call, and the handle closes on return, so the
// program can be looked up or deleted at once.
std::wstring StartupMachine::Program(const std::wstring& fileName) const {
    const std::wstring path = programs_ + fileName;
    ovel::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return path;
}

}  // namespace startuptest
