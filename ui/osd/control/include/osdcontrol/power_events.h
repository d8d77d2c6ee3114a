// Power-setting notifications the OSD windows register for.
#pragma once

#include <windows.h>

namespace osd {

// {02731015-4510-4526-99E6-E5A17EBD1AEA}
inline constexpr GUID kMonitorPowerOn = {0x02731015, 0x4510, 0x4526, {0x99, 0xE6, 0xE5, 0xA1, 0x7E, 0xBD, 0x1A, 0xEA}};
// {5D3E9A59-E9D5-4B00-A6BD-FF34FF516548}
inline constexpr GUID kAcDcPowerSource = {0x5D3E9A59, 0xE9D5, 0x4B00, {0xA6, 0xBD, 0xFF, 0x34, 0xFF, 0x51, 0x65, 0x48}};

// The 32-bit data of a PBT_POWERSETTINGCHANGE's setting when it is
// `setting` with a data length of 4.
inline bool ReadPowerSetting(LPARAM lParam, const GUID& setting, DWORD& data) {
    const auto* broadcast = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
    if (!broadcast || broadcast->DataLength != sizeof(DWORD) || !::IsEqualGUID(broadcast->PowerSetting, setting))
        return false;
    data = *reinterpret_cast<const DWORD*>(broadcast->Data);
    return true;
}

}  // namespace osd
