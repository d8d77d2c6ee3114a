/*
 * Builds WLAN profile XML and checks stored profiles against wanted settings. The numeric
 * authentication and cipher codes pass through the same text functions on both routes, so a
 * profile written here can be matched word for word later. The lookup looks for a profile named
 * like the SSID on the current device, fetches its XML, compares three elements and, on a match,
 * hands the text to WirelessNetwork.
 */
#include <ovelcmd/network/wlan_profile.h>

#include <ovelcmd/network/wireless_network.h>
#include <ovelcmd/network/wlan_device.h>

namespace ovelcmd {

namespace {

constexpr wchar_t kProfileStart[] =
    L"<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">";

// SSIDs and keys may contain XML markup characters, which would break the profile if copied raw.
// Apply it once per value: a second pass would escape the ampersands that the first one wrote.
void AppendEscaped(std::wstring& out, const std::wstring& text) {
    for (wchar_t c : text) {
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            case L'"': out += L"&quot;"; break;
            case L'\'': out += L"&apos;"; break;
            default: out += c; break;
        }
    }
}

// The text between the first start tag and the first end tag after it.
std::optional<std::wstring> ElementText(const std::wstring& xml, const std::wstring& tag) {
    // Matches only a bare start tag: an element with attributes is not found. Entities in the
    // returned text stay escaped.
    const std::wstring open = L"<" + tag + L">", close = L"</" + tag + L">";
    const size_t begin = xml.find(open);
    if (begin == std::wstring::npos) return std::nullopt;
    const size_t end = xml.find(close, begin + open.size());
    if (end == std::wstring::npos) return std::nullopt;
    return xml.substr(begin + open.size(), end - begin - open.size());
}

bool NeedsKey(const std::wstring& cipher) { return cipher == L"WEP" || cipher == L"TKIP" || cipher == L"AES"; }

}  // namespace

const wchar_t* BssTypeToText(int bssType) noexcept { return bssType == 2 ? L"IBSS" : L"ESS"; }

const wchar_t* AuthToText(int auth) noexcept {
    switch (auth) {
        case 2: return L"shared";
        case 3:
        case 5: return L"WPA";
        case 4: return L"WPAPSK";
        case 6: return L"WPA2";
        case 7: return L"WPA2PSK";
        default: return L"open";
    }
}

// Several codes share one word, and an unlisted code becomes "none", which makes the builder leave
// out the key section.
const wchar_t* CipherToText(int cipher) noexcept {
    switch (cipher) {
        case 1:
        case 257: return L"WEP";
        case 2: return L"TKIP";
        case 4:
        case 5:
        case 256: return L"AES";
        default: return L"none";
    }
}

// A cipher that needs a key fails on an empty one before out is touched.
bool BuildWlanProfileXml(const std::wstring& ssid, std::wstring& out, int auth, int cipher, const std::wstring& key) {
    const std::wstring encryption = CipherToText(cipher);
    if (NeedsKey(encryption) && key.empty()) return false;
    std::wstring text = kProfileStart;
    text += L"<name>";
    AppendEscaped(text, ssid);
    text += L"</name><SSIDConfig><SSID><name>";
    AppendEscaped(text, ssid);
    text += L"</name></SSID></SSIDConfig><connectionType>ESS</connectionType>"
            L"<connectionMode>auto</connectionMode><MSM><security><authEncryption><authentication>";
    text += AuthToText(auth);
    text += L"</authentication><encryption>";
    text += encryption;
    text += L"</encryption><useOneX>false</useOneX></authEncryption>";
    if (encryption != L"none") {
        text += L"<sharedKey><keyType>";
        text += encryption == L"WEP" ? L"networkKey" : L"passPhrase";
        text += L"</keyType><protected>false</protected><keyMaterial>";
        AppendEscaped(text, key);
        text += L"</keyMaterial></sharedKey>";
    }
    text += L"</security></MSM></WLANProfile>";
    // Appends, so text already in out stays in front. The local copy is wiped next because it
    // contains the key; the copy in out is left to the caller.
    out += text;
    ::SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    return true;
}

// A missing element counts as no match. Codes are compared by their words: ciphers 4, 5 and 256
// all match a stored "AES".
bool ProfileTextMatches(const std::wstring& stored, int bssType, int auth, int cipher) {
    const auto connection = ElementText(stored, L"connectionType");
    const auto authentication = ElementText(stored, L"authentication");
    const auto encryption = ElementText(stored, L"encryption");
    if (!connection || !authentication || !encryption) return false;
    return *connection == BssTypeToText(bssType) && *authentication == AuthToText(auth) &&
           *encryption == CipherToText(cipher);
}

// Compares the SSID with profile names exactly, case included; BuildWlanProfileXml uses the SSID
// as the name.
bool FindWifiProfileBySsid(const std::wstring& ssid) {
    WlanDevice* device = WirelessNetwork().CurrentDevice();
    if (!device) return false;
    const auto names = GetWlanProfileNames(device->InterfaceGuid());
    if (!names) return false;
    for (const std::wstring& name : *names)
        if (name == ssid) return true;
    return false;
}

int GetWifiProfileInfo(const std::wstring& ssid, int bssType, int auth, int cipher) {
    if (!FindWifiProfileBySsid(ssid)) return 0;
    WlanDevice* device = WirelessNetwork().CurrentDevice();
    if (!device) return 0;
    auto stored = GetWlanProfileXml(ssid, device->InterfaceGuid());
    if (!stored || !ProfileTextMatches(*stored, bssType, auth, cipher)) return 0;
    // Moves the text away, so this has to come after the comparison.
    WirelessNetwork().SetKeptProfileText(std::move(*stored));
    return 1;
}

}  // namespace ovelcmd
