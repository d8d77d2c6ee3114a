// The hosted network of the simulated notebook's first wireless interface,
// behind the wlanapi.dll stand-in's WlanHostedNetwork* exports.
//
// Simulated notebook component "Wlan" (DWORDs unless said otherwise; a
// missing value reads as its default):
//   Hosted.State        0 unavailable, 1 idle, 2 active (1)
//   Hosted.Adapter      string, the virtual adapter's GUID, braced; "" for
//                       none yet ({5d1c0a77-0b6e-4f1e-9c3a-0000000000a0})
//   Hosted.Enabled      the enable property (1)
//   Hosted.Ssid         binary, the SSID bytes ("")
//   Hosted.MaxPeers     (100)
//   Hosted.Auth         DOT11_AUTH_ALGORITHM (7, RSNA with pre-shared key)
//   Hosted.Cipher       DOT11_CIPHER_ALGORITHM (4, CCMP)
//   Hosted.Peers        lines "AA-BB-CC-DD-EE-FF <auth state>", the peers
//   Hosted.Key          binary, the secondary key as set (absent: none),
//                       with Hosted.KeyIsPassPhrase and Hosted.KeyPersistent
//   Hosted.StartFails   reason code a forced start fails with (0: starts)
//   Hosted.Reported     written here: the state of the last state change the
//                       registered clients were told of, once their
//                       callbacks have returned (absent: none yet)
// Fail.<function> as for the other exports. A forced start makes the state
// active, a forced stop idle and drops the peers; the watcher thread tells
// registered clients of state and peer changes however they came about.
// Calls lines never hold the key.
#pragma once

#include <windows.h>

namespace hostedsim {

// What the watcher compares against; taken when the watcher starts.
void TakeBaseline();
// Delivers the state and peer changes since the last check.
void CheckChanges();

}  // namespace hostedsim

namespace wlansim {
bool IsOpenHandle(HANDLE h);
void DeliverNotification(DWORD source, DWORD code, const GUID& guid, void* data, DWORD size);
}  // namespace wlansim
