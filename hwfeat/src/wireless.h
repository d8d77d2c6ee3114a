// Shared parts of the radio functions.
#pragma once

#include <hwfeat/HwFeat.h>

#include <windows.h>

namespace hwfeat {

// BIOS radio status read (function 0x69): true and the three states when it
// succeeds; the fields stay as they were (2 by default) when it fails.
bool ReadRadioStatus(WirelessStatusSet* set);
// The WirelessStatus code of a set: wlan 100 (on) or 200 (other non-zero),
// wwan 10 or 20, bt 1 or 2; 0 adds nothing.
DWORD EncodeWirelessStatus(const WirelessStatusSet& set);
// Records the radios' state in the current user's value "WirelessStatus".
void WriteWirelessStatus(const WirelessStatusSet& set);
// Tells the on-screen display window of a radio change, when it exists.
void NotifyDisplayManager();
// The set the Windows radio paths record: WLAN API, Mobile Broadband and the
// Bluetooth program, each 2 when unknown.
WirelessStatusSet SoftwareRadioSet();

}  // namespace hwfeat
