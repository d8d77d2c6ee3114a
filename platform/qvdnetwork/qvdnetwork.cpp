// Wired-network library "QVDNetworkDll.dll" of the simulated notebook.
//
// Simulated notebook component "Wired" (each value optional):
//   Adapter        DWORD 1: a wired adapter is present (0: none)
//   RetrieveResult DWORD what DllRetrieveWiredAdapter returns without an
//                  adapter (1)
//   Profiles       lines, one per stored profile in the library's order:
//                  key TAB name TAB dhcp TAB ip TAB mask TAB gateway TAB dns1
//                  TAB dns2
//   NextKey        DWORD the key the next added profile gets (1)
//   Current        DWORD (as a signed value) the key of the profile in force;
//                  0 DHCP, -1 a static setting no profile matches (0)
//   CurrentIP      the adapter's setting, dhcp TAB ip TAB mask TAB gateway
//                  TAB dns1 TAB dns2 (a DHCP lease when absent)
//   CurIPResult    DWORD what DllRetrieveCurIPSetting returns (0)
//   AddResult, ModifyResult, DHCPResult, ApplyResult
//                  DWORD (signed) forced results of those calls; a forced
//                  result changes nothing
//   Absent         DWORD 1: the library fails to load
//   Calls          lines, one per export called: "DllSetAsDHCP",
//                  "DllApplyProfile 3", "DllAddNewProfile Office", ...
//
// Names are judged as a store would: empty or used by another profile is
// 111. Addresses must be dotted IPv4 text; the gateway and DNS entries may
// be empty; a mask's ones must be contiguous.
#include <ovel/wired/wired_records.h>

#include <simnb/state.h>

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kComponent[] = L"Wired";
constexpr wchar_t kDhcpLease[] = L"yes\t192.168.1.23\t255.255.255.0\t192.168.1.1\t192.168.1.1\t";

// A stored profile as the store keeps it.
struct Entry {
    int key = 0;
    std::wstring name;
    std::wstring ip[6];  // dhcp, address, mask, gateway, dns1, dns2
};

// Pointers handed out stay valid until the next listing or read.
std::unique_ptr<ProfileStr[]> g_profiles;
size_t g_profile_count = 0;
IPInfoStr g_current_ip;
AdapterInfoStr g_adapter;
int g_error_part = 0;

void Record(const std::wstring& call) { simnb::AppendLine(kComponent, L"Calls", call); }

std::optional<int> Forced(const wchar_t* name) {
    if (auto value = simnb::GetDword(kComponent, name)) return static_cast<int>(*value);
    return std::nullopt;
}

std::vector<std::wstring> Split(const std::wstring& line) {
    std::vector<std::wstring> parts;
    size_t at = 0;
    for (;;) {
        size_t tab = line.find(L'\t', at);
        parts.push_back(line.substr(at, tab == std::wstring::npos ? std::wstring::npos : tab - at));
        if (tab == std::wstring::npos) break;
        at = tab + 1;
    }
    return parts;
}

template <size_t N>
void Put(wchar_t (&field)[N], const std::wstring& text) {
    std::memset(field, 0, sizeof(field));
    std::wmemcpy(field, text.c_str(), text.size() < N ? text.size() : N - 1);
}

template <size_t N>
std::wstring Text(const wchar_t (&field)[N]) {
    return std::wstring(field, ::wcsnlen(field, N));
}

void FillIP(IPInfoStr& out, const std::wstring (&ip)[6]) {
    Put(out.DHCPEnabled, ip[0]);
    Put(out.IPAddress, ip[1]);
    Put(out.SubnetMask, ip[2]);
    Put(out.Gateway, ip[3]);
    Put(out.PrimaryDNS, ip[4]);
    Put(out.AlternateDNS, ip[5]);
}

void ReadIP(const IPInfoStr& in, std::wstring (&ip)[6]) {
    ip[0] = Text(in.DHCPEnabled);
    ip[1] = Text(in.IPAddress);
    ip[2] = Text(in.SubnetMask);
    ip[3] = Text(in.Gateway);
    ip[4] = Text(in.PrimaryDNS);
    ip[5] = Text(in.AlternateDNS);
}

void SplitIP(const std::vector<std::wstring>& parts, size_t first, std::wstring (&ip)[6]) {
    for (size_t i = 0; i < 6; ++i) ip[i] = first + i < parts.size() ? parts[first + i] : std::wstring();
}

std::wstring JoinIP(const std::wstring (&ip)[6]) {
    std::wstring line = ip[0];
    for (size_t i = 1; i < 6; ++i) line += L"\t" + ip[i];
    return line;
}

Entry EntryOf(const ProfileStr& p) {
    Entry e;
    e.key = p.ProfileKey;
    e.name = Text(p.ProfileName);
    ReadIP(p.IPInfo, e.ip);
    return e;
}

std::vector<Entry> LoadProfiles() {
    std::vector<Entry> out;
    for (const std::wstring& line : simnb::GetLines(kComponent, L"Profiles")) {
        const std::vector<std::wstring> parts = Split(line);
        Entry e;
        e.key = std::wcstol(parts[0].c_str(), nullptr, 10);
        if (parts.size() > 1) e.name = parts[1];
        SplitIP(parts, 2, e.ip);
        out.push_back(e);
    }
    return out;
}

void StoreProfiles(const std::vector<Entry>& profiles) {
    std::vector<std::wstring> lines;
    for (const Entry& e : profiles) lines.push_back(std::to_wstring(e.key) + L"\t" + e.name + L"\t" + JoinIP(e.ip));
    simnb::SetLines(kComponent, L"Profiles", lines);
}

// Dotted IPv4 text: four decimal parts of 0 to 255.
std::optional<DWORD> ParseAddress(const std::wstring& text) {
    DWORD value = 0;
    int parts = 0;
    size_t at = 0;
    while (parts < 4) {
        size_t digits = 0;
        DWORD part = 0;
        while (at < text.size() && text[at] >= L'0' && text[at] <= L'9' && digits < 3) {
            part = part * 10 + (text[at] - L'0');
            ++at;
            ++digits;
        }
        if (digits == 0 || part > 255) return std::nullopt;
        value = (value << 8) | part;
        if (++parts < 4) {
            if (at >= text.size() || text[at] != L'.') return std::nullopt;
            ++at;
        }
    }
    if (at != text.size()) return std::nullopt;
    return value;
}

bool OptionalAddress(const std::wstring& text) { return text.empty() || ParseAddress(text).has_value(); }

bool NameInUse(const std::wstring& name, int key) {
    if (name.empty()) return true;
    for (const Entry& e : LoadProfiles())
        if (e.key != key && e.name == name) return true;
    return false;
}

}  // namespace

extern "C" {

__declspec(dllexport) int __cdecl DllInitMembers() {
    Record(L"DllInitMembers");
    return 0;
}

__declspec(dllexport) int __cdecl DllRetrieveWiredAdapter() {
    Record(L"DllRetrieveWiredAdapter");
    if (simnb::GetDword(kComponent, L"Adapter", 0) != 1)
        return static_cast<int>(simnb::GetDword(kComponent, L"RetrieveResult", 1));
    std::memset(g_adapter.Bytes, 0, sizeof(g_adapter.Bytes));
    const wchar_t name[] = L"Simulated Ethernet";
    std::memcpy(g_adapter.Bytes, name, sizeof(name));
    return 0;
}

__declspec(dllexport) AdapterInfoStr* __cdecl DllGetWiredAdapter() {
    Record(L"DllGetWiredAdapter");
    return &g_adapter;
}

__declspec(dllexport) int __cdecl DllRetrieveAllProfiles() {
    Record(L"DllRetrieveAllProfiles");
    const std::vector<Entry> profiles = LoadProfiles();
    g_profile_count = profiles.size();
    g_profiles.reset(new ProfileStr[g_profile_count ? g_profile_count : 1]());
    for (size_t i = 0; i < g_profile_count; ++i) {
        ProfileStr& p = g_profiles[i];
        p.ProfileKey = profiles[i].key;
        Put(p.ProfileName, profiles[i].name);
        FillIP(p.IPInfo, profiles[i].ip);
    }
    return static_cast<int>(g_profile_count);
}

__declspec(dllexport) int __cdecl DllRetrieveCurrentProfile() {
    Record(L"DllRetrieveCurrentProfile");
    return static_cast<int>(simnb::GetDword(kComponent, L"Current", 0));
}

__declspec(dllexport) ProfileStr* __cdecl DllGetProfileByIndex(int index) {
    Record(L"DllGetProfileByIndex " + std::to_wstring(index));
    if (index < 0 || static_cast<size_t>(index) >= g_profile_count) return nullptr;
    return &g_profiles[static_cast<size_t>(index)];
}

__declspec(dllexport) int __cdecl DllRetrieveCurIPSetting() {
    Record(L"DllRetrieveCurIPSetting");
    std::wstring ip[6];
    SplitIP(Split(simnb::GetString(kComponent, L"CurrentIP", kDhcpLease)), 0, ip);
    FillIP(g_current_ip, ip);
    return static_cast<int>(simnb::GetDword(kComponent, L"CurIPResult", 0));
}

__declspec(dllexport) IPInfoStr* __cdecl DllGetCurIPSetting() {
    Record(L"DllGetCurIPSetting");
    return &g_current_ip;
}

__declspec(dllexport) int __cdecl DllIsProfileNameValid(const wchar_t* name, int key) {
    const std::wstring text = name ? std::wstring(name) : std::wstring();
    Record(L"DllIsProfileNameValid " + text + L" " + std::to_wstring(key));
    return NameInUse(text, key) ? ovel::wired::kNameInUse : 0;
}

__declspec(dllexport) int __cdecl DllIsIPSettingValid(IPInfoStr* settings) {
    std::wstring ip[6];
    ReadIP(*settings, ip);
    Record(L"DllIsIPSettingValid " + JoinIP(ip));
    if (!ParseAddress(ip[1])) g_error_part = 0;
    else if (!OptionalAddress(ip[3])) g_error_part = 1;
    else if (!ParseAddress(ip[2])) g_error_part = 2;
    else if (!OptionalAddress(ip[4])) g_error_part = 3;
    else if (!OptionalAddress(ip[5])) g_error_part = 4;
    else return 0;
    return 1;
}

__declspec(dllexport) int __cdecl DllGetErrorPart() {
    Record(L"DllGetErrorPart");
    return g_error_part;
}

__declspec(dllexport) int __cdecl DllIsSubnetMaskValid(IPInfoStr* settings) {
    Record(L"DllIsSubnetMaskValid " + Text(settings->SubnetMask));
    const std::optional<DWORD> mask = ParseAddress(Text(settings->SubnetMask));
    if (!mask || *mask == 0) return 0;
    const DWORD inverted = ~*mask;
    return (inverted & (inverted + 1)) == 0 ? 1 : 0;
}

__declspec(dllexport) int __cdecl DllDeleteProfile(ProfileStr* profile) {
    Record(L"DllDeleteProfile " + std::to_wstring(profile->ProfileKey));
    std::vector<Entry> profiles = LoadProfiles();
    for (size_t i = 0; i < profiles.size(); ++i) {
        if (profiles[i].key != profile->ProfileKey) continue;
        profiles.erase(profiles.begin() + static_cast<std::ptrdiff_t>(i));
        StoreProfiles(profiles);
        break;
    }
    return 0;
}

__declspec(dllexport) int __cdecl DllAddNewProfile(ProfileStr* profile) {
    Record(L"DllAddNewProfile " + Text(profile->ProfileName));
    if (auto forced = Forced(L"AddResult")) return *forced;
    if (NameInUse(Text(profile->ProfileName), 0)) return -1;
    std::vector<Entry> profiles = LoadProfiles();
    Entry added = EntryOf(*profile);
    added.key = static_cast<int>(simnb::GetDword(kComponent, L"NextKey", 1));
    simnb::SetDword(kComponent, L"NextKey", static_cast<DWORD>(added.key + 1));
    profiles.push_back(added);
    StoreProfiles(profiles);
    return added.key;
}

__declspec(dllexport) int __cdecl DllModifyProfile(ProfileStr* profile) {
    Record(L"DllModifyProfile " + std::to_wstring(profile->ProfileKey) + L" " + Text(profile->ProfileName));
    if (auto forced = Forced(L"ModifyResult")) return *forced;
    if (NameInUse(Text(profile->ProfileName), profile->ProfileKey)) return -1;
    std::vector<Entry> profiles = LoadProfiles();
    for (Entry& e : profiles) {
        if (e.key != profile->ProfileKey) continue;
        e = EntryOf(*profile);
        StoreProfiles(profiles);
        return 0;
    }
    return -1;
}

__declspec(dllexport) int __cdecl DllSetAsDHCP() {
    Record(L"DllSetAsDHCP");
    if (auto forced = Forced(L"DHCPResult")) return *forced;
    simnb::SetDword(kComponent, L"Current", 0);
    simnb::DeleteValue(kComponent, L"CurrentIP");
    return 0;
}

__declspec(dllexport) int __cdecl DllApplyProfile(ProfileStr* profile) {
    Record(L"DllApplyProfile " + std::to_wstring(profile->ProfileKey));
    if (auto forced = Forced(L"ApplyResult")) return *forced;
    std::wstring ip[6];
    ReadIP(profile->IPInfo, ip);
    simnb::SetDword(kComponent, L"Current", static_cast<DWORD>(profile->ProfileKey));
    simnb::SetString(kComponent, L"CurrentIP", JoinIP(ip));
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(instance);
        if (simnb::GetDword(kComponent, L"Absent", 0) == 1) return FALSE;
    }
    return TRUE;
}

}  // extern "C"
