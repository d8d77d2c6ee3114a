/*
 * Turns the Wi-Fi list text into entries and resets an entry's network details. Parsing runs two
 * nested scans: the outer one cuts a record at each record mark, the inner one cuts that record at
 * field marks and stores each value by its position. Numeric fields pass through one lenient
 * conversion, so a malformed value does not reject its record.
 */
#include <ovel/wifi/wifi_list.h>

#include <cwchar>
#include <utility>

namespace {

constexpr wchar_t kRecordEnd[] = L"|?!|";
constexpr wchar_t kFieldEnd[] = L"/?!/";
// Both marks must stay this long, since the two scans step over them with this one constant.
constexpr size_t kMarkLength = 4;

int Decimal(const std::wstring& field) { return static_cast<int>(std::wcstol(field.c_str(), nullptr, 10)); }

}  // namespace

// `BssType` and the two algorithm fields are deliberately absent and keep their values.
void WifiListEntry::Clear() {
    SSID.clear();
    ProfileName.clear();
    Password.clear();
    SignalQuality = Using = Adhoc = PasswordAsked = HasProfile = HasSameSsid = Retried = 0;
}

std::vector<WifiListEntry> ParseWifiList(const std::wstring& text) {
    std::vector<WifiListEntry> entries;
    size_t start = 0;
    for (size_t end; (end = text.find(kRecordEnd, start)) != std::wstring::npos; start = end + kMarkLength) {
        // The record's end counts as its last field's end.
        const std::wstring record = text.substr(start, end - start) + kFieldEnd;
        WifiListEntry entry;
        size_t at = 0;
        for (int field = 0;; ++field) {
            const size_t stop = record.find(kFieldEnd, at);
            if (stop == std::wstring::npos) break;
            const std::wstring value = record.substr(at, stop - at);
            switch (field) {
            case 0: entry.SignalQuality = Decimal(value); break;
            case 1: entry.SSID = value; break;
            case 2: entry.ProfileName = value; break;
            case 3: entry.BssType = Decimal(value); break;
            case 4: entry.DefaultAuthAlgorithm = Decimal(value); break;
            case 5: entry.DefaultCipherAlgorithm = Decimal(value); break;
            case 6: entry.Using = Decimal(value); break;
            default: break;
            }
            at = stop + kMarkLength;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}
