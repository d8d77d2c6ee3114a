#include "wlan_store.h"

#include <simnb/state.h>

#include <objbase.h>

#include <algorithm>
#include <cstdio>

namespace wlansim {

std::wstring GuidText(const GUID& g) {
    wchar_t text[40];
    swprintf(text, std::size(text), L"{%08lx-%04hx-%04hx-%02x%02x-%02x%02x%02x%02x%02x%02x}",
             static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
             g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::optional<GUID> ParseGuid(const std::wstring& text) {
    GUID g{};
    if (FAILED(::CLSIDFromString(text.c_str(), &g))) return std::nullopt;
    return g;
}

std::wstring InterfaceValue(DWORD index, const wchar_t* item) {
    return L"If" + std::to_wstring(index) + L"." + item;
}

std::wstring PhyValue(DWORD index, DWORD phy, const wchar_t* item) {
    return InterfaceValue(index, (L"Phy" + std::to_wstring(phy) + L"." + item).c_str());
}

namespace {

GUID DefaultGuid(DWORD index) {
    GUID g = {0x5d1c0a77, 0x0b6e, 0x4f1e, {0x9c, 0x3a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
    g.Data4[7] = static_cast<BYTE>(index & 0xFF);
    g.Data4[6] = static_cast<BYTE>((index >> 8) & 0xFF);
    return g;
}

}  // namespace

std::vector<InterfaceState> Interfaces() {
    std::vector<InterfaceState> out;
    DWORD count = simnb::GetDword(kComponent, L"Interfaces", 1);
    for (DWORD i = 0; i < count; ++i) {
        InterfaceState s;
        auto guid = simnb::GetString(kComponent, InterfaceValue(i, L"Guid"));
        auto parsed = guid ? ParseGuid(*guid) : std::nullopt;
        s.guid = parsed ? *parsed : DefaultGuid(i);
        s.description = simnb::GetString(kComponent, InterfaceValue(i, L"Description"),
                                         L"Simulated Wireless Adapter " + std::to_wstring(i));
        s.state = simnb::GetDword(kComponent, InterfaceValue(i, L"State"), 4);
        DWORD phys = std::min(simnb::GetDword(kComponent, InterfaceValue(i, L"Phys"), 1), kMaxPhys);
        for (DWORD p = 0; p < phys; ++p) {
            PhyState phy;
            phy.software_on = simnb::GetDword(kComponent, PhyValue(i, p, L"Software"), 1) != 0;
            phy.hardware_on = simnb::GetDword(kComponent, PhyValue(i, p, L"Hardware"), 1) != 0;
            s.phys.push_back(phy);
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<DWORD> FindInterface(const GUID& guid) {
    auto all = Interfaces();
    for (DWORD i = 0; i < all.size(); ++i)
        if (IsEqualGUID(all[i].guid, guid)) return i;
    return std::nullopt;
}

void RecordCall(const std::wstring& line) { simnb::AppendLine(kComponent, L"Calls", line); }

DWORD InjectedFailure(const wchar_t* function) {
    return simnb::GetDword(kComponent, std::wstring(L"Fail.") + function, 0);
}

}  // namespace wlansim
