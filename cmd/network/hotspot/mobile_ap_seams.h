// Seams of the hotspot store for its own tests; not part of any interface.
#pragma once

#include <windows.h>

namespace ovelcmd::seams {

// Writes one value of the store in place of RegSetValueExW (same arguments
// but the reserved one); null puts RegSetValueExW back.
using StoreValueWriter = LSTATUS (*)(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD bytes);
void SetHotspotStoreWriter(StoreValueWriter writer) noexcept;

}  // namespace ovelcmd::seams
