// Identifiers of Windows' connection sharing and network list manager that
// MinGW's libraries lack.
#pragma once

#include <guiddef.h>

namespace ovel {

// HNetCfg.HNetShare, the Internet Connection Sharing manager.
inline constexpr CLSID kClsidNetSharingManager = {
    0x5C63C1AD, 0x3956, 0x4FF8, {0x84, 0x86, 0x40, 0x03, 0x47, 0x58, 0x31, 0x5B}};
// The network list manager.
inline constexpr CLSID kClsidNetworkListManager = {
    0xDCB00C01, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
inline constexpr IID kIidEnumNetSharingEveryConnection = {
    0xC08956B8, 0x1CD3, 0x11D1, {0xB1, 0xC5, 0x00, 0x80, 0x5F, 0xC1, 0x27, 0x0E}};

}  // namespace ovel
