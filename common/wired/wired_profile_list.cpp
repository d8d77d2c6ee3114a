/*
 * Parses the wired profile list, where `|` ends a record and `/` separates fields. Each complete
 * record yields one entry, filled by field position: numbers go through `LeadingNumber`, text
 * through `CopyCut` into fixed-size arrays. Text after the last `|` is dropped.
 */
#include <ovel/wired/wired_profile_list.h>

#include <cwchar>
#include <cwctype>

namespace {

int LeadingNumber(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i])) ++i;
    bool negative = false;
    // The comparison reads the sign before `i` moves past it, so `-12` sets `negative` and leaves
    // `i` on the `1`.
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    long long value = 0;
    // Once `value` reaches 0x7FFFFFFF further digits are skipped, which keeps the sum far inside
    // `long long`.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        if (value < 0x7FFFFFFF) value = value * 10 + (text[i] - L'0');
    return static_cast<int>(negative ? -value : value);
}

template <size_t N>
void CopyCut(wchar_t (&field)[N], const std::wstring& value) {
    // One element is held back for the terminator: an array of 16 keeps at most 15 characters, and
    // an empty value stores an empty string.
    const size_t n = value.size() < N - 1 ? value.size() : N - 1;
    std::wmemcpy(field, value.data(), n);
    field[n] = L'\0';
}

}  // namespace

std::vector<WiredProfileEntry> ParseWiredProfileList(const std::wstring& text) {
    std::vector<WiredProfileEntry> entries;
    size_t start = 0;
    for (size_t end; (end = text.find(L'|', start)) != std::wstring::npos; start = end + 1) {
        // The record's "|" ends its last field as "/" ends the others.
        const std::wstring record = text.substr(start, end - start) + L'/';
        WiredProfileEntry entry;
        ProfileStr& p = entry.Profile;
        size_t at = 0;
        for (int field = 0;; ++field) {
            const size_t stop = record.find(L'/', at);
            if (stop == std::wstring::npos) break;
            const std::wstring value = record.substr(at, stop - at);
            // Positions 3 and 4 belong to the entry itself, the others to its profile. Missing
            // trailing fields keep what a new entry holds, and positions past 9 are ignored.
            switch (field) {
            case 0: p.ProfileKey = LeadingNumber(value); break;
            case 1: CopyCut(p.ProfileName, value); break;
            case 2: CopyCut(p.IPInfo.IPAddress, value); break;
            case 3: entry.CurrentUse = LeadingNumber(value); break;
            case 4: entry.Activated = LeadingNumber(value); break;
            case 5: CopyCut(p.IPInfo.DHCPEnabled, value); break;
            case 6: CopyCut(p.IPInfo.SubnetMask, value); break;
            case 7: CopyCut(p.IPInfo.Gateway, value); break;
            case 8: CopyCut(p.IPInfo.PrimaryDNS, value); break;
            case 9: CopyCut(p.IPInfo.AlternateDNS, value); break;
            default: break;
            }
            at = stop + 1;
        }
        entries.push_back(entry);
    }
    return entries;
}
