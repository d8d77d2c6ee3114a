// The engine's Wi-Fi list text read into records: the networks that both
// settings windows' wireless pages show and connect to.
#pragma once

#include <string>
#include <vector>

// One network of the list (its seven fields, named as the engine writes
// them), with what a connection attempt to it gathers on the way.
struct WifiListEntry {
    int SignalQuality = 0;
    std::wstring SSID;
    std::wstring ProfileName;
    int BssType = 0;
    int DefaultAuthAlgorithm = 0;
    int DefaultCipherAlgorithm = 0;
    int Using = 0;
    int Adhoc = 0;
    int PasswordAsked = 0;
    std::wstring Password;
    int HasProfile = 0;
    int HasSameSsid = 0;
    int Retried = 0;

    // Texts emptied, flags and signal 0; the network's types are kept.
    void Clear();
    // Anything but open authentication (1) without a cipher (0).
    bool Secured() const noexcept { return !(DefaultAuthAlgorithm == 1 && DefaultCipherAlgorithm == 0); }
};

// The records of a list text, in list order: each ended by "|?!|", seven
// fields separated by "/?!/" (signal quality, SSID, profile name, BSS type,
// authentication, cipher, in use). Text after the last "|?!|" is no record;
// missing fields keep a fresh entry's values, fields past the seventh are
// ignored. Numbers are read as decimal after any blanks and sign, 0 when
// there are no digits. Names are not escaped: a mark inside one shifts the
// later fields.
std::vector<WifiListEntry> ParseWifiList(const std::wstring& text);
