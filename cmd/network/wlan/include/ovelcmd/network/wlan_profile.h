// WLAN profile text (the published profile schema, version 1) written for a
// network, and the match of a stored profile against the settings asked for.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ovelcmd {

// Words of the profile text for the published BSS-type, 802.11
// authentication and cipher numbers; unknown codes give "ESS", "open" and
// "none".
const wchar_t* BssTypeToText(int bssType) noexcept;
const wchar_t* AuthToText(int auth) noexcept;
const wchar_t* CipherToText(int cipher) noexcept;

// Appends one profile for the SSID to `out`; false, appending nothing, when
// the cipher needs a key and `key` is empty.
bool BuildWlanProfileXml(const std::wstring& ssid, std::wstring& out, int auth, int cipher, const std::wstring& key);

// Whether the stored text's connection type, authentication and encryption
// are the words for the settings asked for (a text missing one of them
// does not match).
bool ProfileTextMatches(const std::wstring& stored, int bssType, int auth, int cipher);

// On the wireless module's current device: a stored profile named exactly
// like the SSID exists.
bool FindWifiProfileBySsid(const std::wstring& ssid);
// 1 when that profile exists and matches; it then becomes the module's kept
// profile text. 0 otherwise, changing nothing.
int GetWifiProfileInfo(const std::wstring& ssid, int bssType, int auth, int cipher);

}  // namespace ovelcmd
