// The disk-cache accelerator: the engine reads what the vendor-library
// runner leaves under HKLM "Software\Korvane\settingshub" (32-bit view, shared
// with the runner), asks the runner to switch the cache, and starts the
// product's own tools for boot optimisation; and its commands.
#pragma once

#include <ovelbase/Command.h>

#include <atomic>
#include <string>

namespace ovelcmd {

inline constexpr wchar_t kExpressCacheKey[] = L"Software\\Korvane\\settingshub";

// 1 on, 0 off, 2 not supported; 2 when the engine loads. Switching moves it
// only when it is not 2.
std::atomic<int>& ExpressCacheStatus() noexcept;
// The runner by full path, set once by InitExpressCache.
const std::wstring& ExpressCacheRunnerName() noexcept;
void InitExpressCache() noexcept;

// 2 when not supported (the first of "ExpressCache_Support_New" and
// "ExpressCache_Support" found decides), else "ExpressCache_CacheON".
int GetExpressCacheSupport() noexcept;
void WriteExpressCacheOn(int on) noexcept;
// "ExpressCache_CacheON" 1 (0), then the runner with "/enable" ("/disable"),
// not waited for. When the runner cannot be started the stored value is put
// back and false is returned.
bool EnableExpressCache(const std::wstring& runner) noexcept;
bool DisableExpressCache(const std::wstring& runner) noexcept;
int ReadExpressCachePartitionSize() noexcept;  // MB, 0 when missing
int ReadExpressCacheCacheSize() noexcept;      // MB, 0 when missing
// The product's boot optimisation: "ExpressCache.exe" and "ECCmd.exe" from
// its folder below Program Files (the 64-bit "ProgramFilesDir"), started
// hidden without waiting, when either support value is 1.
void RunExpressCacheTool() noexcept;
void RunExpressCacheTool(const std::wstring& programFiles) noexcept;
// Menu-support probe: 1 unless GetExpressCacheSupport answers 2.
int IsExpressCacheMenuSupported() noexcept;

}  // namespace ovelcmd

class CmdExpressCache {
public:
#define OVEL_EXPRESS_CACHE_COMMAND(Name)                     \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    OVEL_EXPRESS_CACHE_COMMAND(OnEnable);
    OVEL_EXPRESS_CACHE_COMMAND(OnDisable);
    OVEL_EXPRESS_CACHE_COMMAND(OnClear);
    OVEL_EXPRESS_CACHE_COMMAND(GetStatus);
    OVEL_EXPRESS_CACHE_COMMAND(GetCacheInfo);
#undef OVEL_EXPRESS_CACHE_COMMAND
};
