// Disk-cache library "ECAPI.dll" of the simulated notebook.
//
// Simulated notebook component "ExpressCacheLib" (DWORDs, each optional):
//   Interfaces  bit mask of the interface versions ECQueryInterface accepts
//               (bit 1: version 1 ... bit 3: version 3; default 0x2)
//   Major       major version the version function reports (default 1)
//   NoExport    1: ECQueryInterface is not found (the export is renamed)
//   VersionFails, InfoFails, StateFails, FormatFails   1: that function fails
//   DriverNumber, PartitionMB, CacheMB, On, Mounted    the cache's state; the
//               sizes are reported in bytes, with 12345 bytes over the MB
//   Calls       lines, one per call: "query 2", "version", "info 112",
//               "state 1", "format"
#include <ovel/hwcall_contract.h>

#include <simnb/state.h>

#include <windows.h>

#include <string>

namespace {

using namespace ovel::hwcall;

constexpr wchar_t kComponent[] = L"ExpressCacheLib";

DWORD Value(const wchar_t* name, DWORD fallback = 0) { return simnb::GetDword(kComponent, name, fallback); }
void Record(const std::wstring& call) { simnb::AppendLine(kComponent, L"Calls", call); }

int __cdecl Version(ExpressCacheVersion* version, ExpressCacheVersion* driver) {
    Record(L"version");
    if (Value(L"VersionFails") || !version) return 5;
    version->major = Value(L"Major", 1);
    if (driver) driver->major = 1;
    return 0;
}

int __cdecl Format() {
    Record(L"format");
    if (Value(L"FormatFails")) return 5;
    simnb::SetDword(kComponent, L"CacheMB", 0);
    return 0;
}

int __cdecl CacheState(int state) {
    Record(L"state " + std::to_wstring(state));
    if (Value(L"StateFails") || (state != 1 && state != 2)) return 5;
    simnb::SetDword(kComponent, L"On", state == 1 ? 1 : 0);
    return 0;
}

int __cdecl Info(void* record) {
    auto* info = static_cast<ExpressCacheInfo*>(record);
    Record(L"info " + std::to_wstring(info ? info->size : 0));
    if (Value(L"InfoFails") || !info || (info->size != kInfoRecordSize1 && info->size != kInfoRecordSize2)) return 5;
    info->driverNumber = Value(L"DriverNumber");
    info->partitionBytes = (static_cast<std::uint64_t>(Value(L"PartitionMB")) << 20) + 12345;
    info->cacheBytes = (static_cast<std::uint64_t>(Value(L"CacheMB")) << 20) + 12345;
    info->words[MountedWord(info->size)] = Value(L"Mounted");
    info->words[CacheOnWord(info->size)] = Value(L"On");
    return 0;
}

}  // namespace

extern "C" {

__declspec(dllexport) int __cdecl ECQueryInterface(int version, int, ExpressCacheApi* api) {
    Record(L"query " + std::to_wstring(version));
    if (!api || version < 1 || version > 3 || !(Value(L"Interfaces", 0x2) & (1u << version))) return 87;
    if (api->size != (version == 1 ? kApiRecordSize1 : kApiRecordSize2)) return 87;
    api->version = &Version;
    api->format = &Format;
    api->cacheState = &CacheState;
    api->info = &Info;
    return 0;
}

}  // extern "C"
