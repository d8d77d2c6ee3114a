/*
 * Switches the ExpressCache disk cache on and off and reports its state. The registry key holds
 * the support flags, the on/off request and the sizes, while a separate runner program carries out
 * the change. A switch writes the request, starts the runner hidden and rolls the request back if
 * the start fails. The runner path is looked up once while the module loads, and the commands at
 * the end use that stored path.
 */
#include <ovelcmd/system/express_cache.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/system/program_execution.h>
#include <ovelcmd/engine/program_launch.h>

#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <shellapi.h>

#include <optional>

namespace ovelcmd {

namespace {

// The runner may be of either bitness: its values live in the 32-bit view.
constexpr REGSAM kView = KEY_WOW64_32KEY;
constexpr wchar_t kCacheOn[] = L"ExpressCache_CacheON";
// Tried in this order by RunExpressCacheTool: the second folder is used when ExpressCache.exe in
// the first cannot be opened for reading.
constexpr wchar_t kProductFolders[][40] = {L"\\Diskeeper Corporation\\ExpressCache",
                                           L"\\Condusiv Technologies\\ExpressCache"};

// Filled by InitExpressCache and handed out by reference; it stays empty if the lookup throws, and
// the switch and clear commands then start nothing.
std::wstring g_runner;
std::atomic<bool> g_initialised{false};

// An empty result covers a missing key, a missing value and one that cannot be read as a number.
// Callers need that apart from a stored 0, both for the support fallback and for the rollback.
std::optional<DWORD> ReadValue(const wchar_t* name) {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kExpressCacheKey, 0, KEY_QUERY_VALUE | kView, key.put()) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0;
    if (!ovel::ReadRegistryNumber(key.get(), name, value)) return std::nullopt;
    return value;
}

// An empty value means delete, which lets SwitchCache restore a value that was not there before.
// The key is created if it does not exist.
bool WriteValue(const wchar_t* name, const std::optional<DWORD>& value) {
    ovel::UniqueRegKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kExpressCacheKey, 0, nullptr, 0, KEY_SET_VALUE | kView, nullptr,
                          key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    if (!value) return ::RegDeleteValueW(key.get(), name) == ERROR_SUCCESS;
    const DWORD number = *value;
    return ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number) ==
           ERROR_SUCCESS;
}

bool StartHidden(const std::wstring& file, const wchar_t* parameters, const wchar_t* folder) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // NOCLOSEPROCESS returns a process handle that has to be closed here, FLAG_NO_UI suppresses
    // error boxes, and NOASYNC makes the call finish the launch before it returns, even if the
    // calling thread is about to end.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.lpDirectory = folder;
    info.nShow = SW_HIDE;
    // True means that the program was started, not that it finished or succeeded.
    const bool started = ::ShellExecuteExW(&info) != FALSE;
    ovel::UniqueHandle process(info.hProcess);  // not waited for
    return started;
}

// The stored value first, so the runner sees the request; put back when the
// runner does not start.
bool SwitchCache(const std::wstring& runner, int on, const wchar_t* parameter) {
    // Must be read before the request is written, or the rollback would restore the new value.
    const std::optional<DWORD> before = ReadValue(kCacheOn);
    WriteExpressCacheOn(on);
    if (runner.empty() || !StartHidden(runner, parameter, nullptr)) {
        WriteValue(kCacheOn, before);
        return false;
    }
    // Stores the new state unless the status is 2, which must survive. A failed exchange reloads
    // expected, so a 2 set meanwhile by another thread also ends the loop.
    int expected = ExpressCacheStatus().load();
    while (expected != 2 && !ExpressCacheStatus().compare_exchange_weak(expected, on)) {
    }
    return true;
}

// Opens the file for execute access and closes it at once; it tests presence and access rights
// without running anything.
bool CanExecute(const std::wstring& path) {
    const ovel::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_EXECUTE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return file.get() != INVALID_HANDLE_VALUE;
}

// Asks for the 64-bit view, since a 32-bit process would otherwise be given the x86 folder. Empty
// on failure, which makes RunExpressCacheTool stop.
std::wstring ProgramFilesFolder() {
    ovel::UniqueRegKey key;
    std::wstring folder;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                        KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.put()) == ERROR_SUCCESS)
        ovel::ReadRegistryString(key.get(), L"ProgramFilesDir", 127, folder);
    return folder;
}

}  // namespace

std::atomic<int>& ExpressCacheStatus() noexcept {
    static std::atomic<int> status{2};
    return status;
}

const std::wstring& ExpressCacheRunnerName() noexcept { return g_runner; }

void InitExpressCache() noexcept {
    // The exchange lets one caller through, even if several threads arrive together. A failed
    // lookup is not repeated.
    if (g_initialised.exchange(true)) return;
    try {
        g_runner = ExpressCacheRunnerPath();
    } catch (...) {
        ovel::Trace(L"InitExpressCache: the runner path was not found (exception)\n");
    }
    ::OutputDebugStringW(L"[SettingsHub] ExpressCache 초기화 완료\n");
}

// The newer value decides whenever it exists: with New at 0 and the older one at 1 the answer is
// 2. With support present, the stored on/off number is returned, or 0 if there is none.
int GetExpressCacheSupport() noexcept {
    std::optional<DWORD> support = ReadValue(L"ExpressCache_Support_New");
    if (!support) support = ReadValue(L"ExpressCache_Support");
    if (!support || *support != 1) return 2;
    return static_cast<int>(ReadValue(kCacheOn).value_or(0));
}

// Only the low byte counts: 257 (0x101) is stored as 1, 256 (0x100) as 0.
void WriteExpressCacheOn(int on) noexcept { WriteValue(kCacheOn, (on & 0xFF) == 1 ? 1u : 0u); }

bool EnableExpressCache(const std::wstring& runner) noexcept {
    try {
        return SwitchCache(runner, 1, L"/enable");
    } catch (...) {
        ovel::Trace(L"EnableExpressCache: failed (exception)\n");
        return false;
    }
}

bool DisableExpressCache(const std::wstring& runner) noexcept {
    try {
        return SwitchCache(runner, 0, L"/disable");
    } catch (...) {
        ovel::Trace(L"DisableExpressCache: failed (exception)\n");
        return false;
    }
}

int ReadExpressCachePartitionSize() noexcept {
    return static_cast<int>(ReadValue(L"ExpressCache_PartitionSizeMB").value_or(0));
}

int ReadExpressCacheCacheSize() noexcept { return static_cast<int>(ReadValue(L"ExpressCache_CacheSizeMB").value_or(0)); }

void RunExpressCacheTool() noexcept {
    try {
        RunExpressCacheTool(ProgramFilesFolder());
    } catch (...) {
        ovel::Trace(L"RunExpressCacheTool: failed (exception)\n");
    }
}

void RunExpressCacheTool(const std::wstring& programFiles) noexcept {
    try {
        const std::optional<DWORD> support = ReadValue(L"ExpressCache_Support");
        const std::optional<DWORD> supportNew = ReadValue(L"ExpressCache_Support_New");
        // The older value must exist, whatever it holds, and then one of the two must be 1. Old 0
        // with new 1 goes on; old missing with new 1 stops here.
        if (!support) return;
        if (*support != 1 && supportNew.value_or(0) != 1) return;
        if (programFiles.empty()) return;
        std::wstring folder = programFiles + kProductFolders[0];
        if (!CanOpenFileForReading(folder + L"\\ExpressCache.exe")) folder = programFiles + kProductFolders[1];
        // A missing program is passed over silently; the debug line appears only if an accessible
        // file fails to start.
        if (CanExecute(folder + L"\\ExpressCache.exe") &&
            !StartHidden(folder + L"\\ExpressCache.exe", L"C:\\ engine manual bootopt", folder.c_str()))
            ::OutputDebugStringW(L"ExpressCache.exe c:\\ engine manual bootopt");
        if (CanExecute(folder + L"\\ECCmd.exe") && !StartHidden(folder + L"\\ECCmd.exe", L"-format", folder.c_str()))
            ::OutputDebugStringW(L"ECCmd.exe -format");
    } catch (...) {
        ovel::Trace(L"RunExpressCacheTool: failed (exception)\n");
    }
}

// A cache that is supported but switched off (0) still gets its menu; only 2 hides it.
int IsExpressCacheMenuSupported() noexcept {
    const int support = GetExpressCacheSupport();
    return support != 2 ? 1 : 0;
}

namespace {
// Runs the lookup during static initialisation. It must stay below g_runner in this file, because
// objects of one translation unit are constructed in order and the string has to exist before it
// is assigned.
[[maybe_unused]] const bool g_express_cache_at_load = (InitExpressCache(), true);
}  // namespace

}  // namespace ovelcmd

using namespace ovelcmd;

CmdExpressCache::OnEnable::OnEnable() { SetDesc(L"Enable ExpressCache"); }
void CmdExpressCache::OnEnable::Run() { EnableExpressCache(ExpressCacheRunnerName()); }

CmdExpressCache::OnDisable::OnDisable() { SetDesc(L"Disable ExpressCache"); }
void CmdExpressCache::OnDisable::Run() { DisableExpressCache(ExpressCacheRunnerName()); }

CmdExpressCache::OnClear::OnClear() { SetDesc(L"Clear ExpressCache"); }
void CmdExpressCache::OnClear::Run() {
    if (!ExpressCacheRunnerName().empty()) StartHidden(ExpressCacheRunnerName(), L"/format", nullptr);
}

CmdExpressCache::GetStatus::GetStatus() {
    SetDesc(L"Get ExpressCache status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Enable 0. Disable 2. Not support");
}
void CmdExpressCache::GetStatus::Run() { SetResult(0, GetExpressCacheSupport()); }

CmdExpressCache::GetCacheInfo::GetCacheInfo() {
    SetDesc(L"Get ExpressCache total size and using size");
    AddResult("TOTALSIZE", OVELCMD_TYPE_VALUE, L"Total size");
    AddResult("USESIZE", OVELCMD_TYPE_VALUE, L"Current Using size");
}
void CmdExpressCache::GetCacheInfo::Run() {
    // The indexes follow the order of the AddResult calls: 0 is the total size, 1 the size in use.
    SetResult(0, ReadExpressCachePartitionSize());
    SetResult(1, ReadExpressCacheCacheSize());
}
