// SetupAPI stand-in for the dock-sound switch: the present devices of the
// simulated notebook, their hardware ids and the no-connect-sound property.
// Loaded only by DockChime.exe (a per-program DLL override of the test
// prefixes); every other program keeps Wine's own.
//
// Simulated notebook component "Devices":
//   HardwareIds        lines, one per present device: its hardware ids
//                      separated by "|" (first id first)
//   NoConnectSound.<n> DWORD: the property's byte on device n (line n);
//                      missing while the property is not set
#include <simnb/state.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kComponent[] = L"Devices";
constexpr DWORD kHardwareIdProperty = 1;  // SPDRP_HARDWAREID
constexpr ULONG kNoConnectSoundId = 17;
const GUID kNoConnectSoundSet = {0xA8B865DD, 0x2E3D, 0x4094, {0xAD, 0x97, 0xE5, 0x93, 0xA7, 0x0C, 0x75, 0xD6}};
constexpr ULONG kTypeEmpty = 0;
constexpr ULONG kTypeNull = 1;
constexpr ULONG kTypeBoolean = 0x11;

struct DeviceInfoData {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
struct PropertyKey {
    GUID fmtid;
    ULONG pid;
};

// A device set: the devices present when it was made.
struct DeviceSet {
    std::vector<std::wstring> devices;
};

DeviceSet* SetOf(HANDLE handle) {
    return handle && handle != INVALID_HANDLE_VALUE ? static_cast<DeviceSet*>(handle) : nullptr;
}

bool IsNoConnectSound(const PropertyKey* key) {
    return key && key->pid == kNoConnectSoundId && IsEqualGUID(key->fmtid, kNoConnectSoundSet);
}

std::wstring PropertyName(DWORD device) { return L"NoConnectSound." + std::to_wstring(device); }

bool Fail(DWORD error) {
    ::SetLastError(error);
    return false;
}

bool DeviceOf(DeviceSet* set, const DeviceInfoData* data) {
    return set && data && data->DevInst < set->devices.size();
}

}  // namespace

extern "C" {

HANDLE WINAPI SetupDiGetClassDevsW(const GUID*, const wchar_t*, HWND, DWORD) {
    auto* set = new DeviceSet;
    set->devices = simnb::GetLines(kComponent, L"HardwareIds");
    return set;
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HANDLE handle) {
    delete SetOf(handle);
    return TRUE;
}

BOOL WINAPI SetupDiEnumDeviceInfo(HANDLE handle, DWORD index, DeviceInfoData* data) {
    DeviceSet* set = SetOf(handle);
    if (!set || !data) return Fail(ERROR_INVALID_PARAMETER);
    if (index >= set->devices.size()) return Fail(ERROR_NO_MORE_ITEMS);
    data->ClassGuid = GUID{};
    data->DevInst = index;
    data->Reserved = 0;
    return TRUE;
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HANDLE handle, DeviceInfoData* data, DWORD property, DWORD* type,
                                              BYTE* buffer, DWORD size, DWORD* needed) {
    DeviceSet* set = SetOf(handle);
    if (!DeviceOf(set, data)) return Fail(ERROR_INVALID_PARAMETER);
    if (property != kHardwareIdProperty) return Fail(ERROR_INVALID_DATA);
    const std::wstring& ids = set->devices[data->DevInst];
    if (ids.empty()) return Fail(ERROR_INVALID_DATA);
    std::vector<wchar_t> multi(ids.begin(), ids.end());
    for (wchar_t& c : multi)
        if (c == L'|') c = L'\0';
    multi.push_back(L'\0');
    multi.push_back(L'\0');
    const DWORD bytes = static_cast<DWORD>(multi.size() * sizeof(wchar_t));
    if (needed) *needed = bytes;
    if (type) *type = REG_MULTI_SZ;
    if (!buffer || size < bytes) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, multi.data(), bytes);
    return TRUE;
}

BOOL WINAPI SetupDiGetDevicePropertyW(HANDLE handle, DeviceInfoData* data, const PropertyKey* key, ULONG* type,
                                      BYTE* buffer, DWORD size, DWORD* needed, DWORD) {
    DeviceSet* set = SetOf(handle);
    if (!DeviceOf(set, data) || !IsNoConnectSound(key)) return Fail(ERROR_INVALID_PARAMETER);
    const auto value = simnb::GetDword(kComponent, PropertyName(data->DevInst));
    if (!value) return Fail(ERROR_NOT_FOUND);
    if (type) *type = kTypeBoolean;
    if (needed) *needed = 1;
    if (!buffer || size < 1) return Fail(ERROR_INSUFFICIENT_BUFFER);
    buffer[0] = static_cast<BYTE>(*value);
    return TRUE;
}

BOOL WINAPI SetupDiSetDevicePropertyW(HANDLE handle, DeviceInfoData* data, const PropertyKey* key, ULONG type,
                                      const BYTE* buffer, DWORD size, DWORD) {
    DeviceSet* set = SetOf(handle);
    if (!DeviceOf(set, data) || !IsNoConnectSound(key)) return Fail(ERROR_INVALID_PARAMETER);
    if (type == kTypeNull || type == kTypeEmpty) {
        simnb::DeleteValue(kComponent, PropertyName(data->DevInst));
        return TRUE;
    }
    if (type != kTypeBoolean || !buffer || size != 1) return Fail(ERROR_INVALID_PARAMETER);
    return simnb::SetDword(kComponent, PropertyName(data->DevInst), buffer[0]) ? TRUE : Fail(ERROR_ACCESS_DENIED);
}

}  // extern "C"
