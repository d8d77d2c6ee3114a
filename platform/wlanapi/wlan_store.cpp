/*
 * Maps the wireless component's named values to structs and back: interfaces with their radios,
 * networks in range, stored profiles, the current connection and queued notifications. Value names
 * come from the small builders near the top, so readers and writers agree on them. State lives in
 * the simnb store, not in this process, and a reader fetches it anew on a call. Connecting writes
 * a ConnectionState and queues events; a watcher later drains that queue through TakeEvents.
 * Taking events reads and clears under one named lock, which appends share.
 */
#include "wlan_store.h"

#include <simnb/state.h>

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <utility>

namespace wlansim {

// The braced text is 38 characters long, so it fits the buffer with its terminator.
std::wstring GuidText(const GUID& g) {
    wchar_t text[40];
    swprintf(text, std::size(text), L"{%08lx-%04hx-%04hx-%02x%02x-%02x%02x%02x%02x%02x%02x}",
             static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
             g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// Text that does not parse yields nothing, which Interfaces answers with a default GUID.
std::optional<GUID> ParseGuid(const std::wstring& text) {
    GUID g{};
    if (FAILED(::CLSIDFromString(text.c_str(), &g))) return std::nullopt;
    return g;
}

// Index 0 with item State gives If0.State.
std::wstring InterfaceValue(DWORD index, const wchar_t* item) {
    return L"If" + std::to_wstring(index) + L"." + item;
}

// Index 0, PHY 1 and item Software give If0.Phy1.Software.
std::wstring PhyValue(DWORD index, DWORD phy, const wchar_t* item) {
    return InterfaceValue(index, (L"Phy" + std::to_wstring(phy) + L"." + item).c_str());
}

namespace {

// The low 16 bits of the index go into the last two bytes: index 258 (0x0102) gives a GUID ending
// in 0102. Indexes 65536 apart would share a GUID.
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
        // A missing and a malformed GUID end the same way, in the default, so an interface still
        // has an identity that FindInterface can match.
        auto parsed = guid ? ParseGuid(*guid) : std::nullopt;
        s.guid = parsed ? *parsed : DefaultGuid(i);
        s.description = simnb::GetString(kComponent, InterfaceValue(i, L"Description"),
                                         L"Simulated Wireless Adapter " + std::to_wstring(i));
        s.state = simnb::GetDword(kComponent, InterfaceValue(i, L"State"), 4);
        // The cap equals the length of the per-PHY arrays in the Windows structures that the query
        // calls fill, and those calls rely on it.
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

// The result is the n of the If<n> value names. With duplicate GUIDs the lowest index wins.
std::optional<DWORD> FindInterface(const GUID& guid) {
    auto all = Interfaces();
    for (DWORD i = 0; i < all.size(); ++i)
        if (IsEqualGUID(all[i].guid, guid)) return i;
    return std::nullopt;
}

namespace {

std::wstring NetValue(DWORD index, DWORD k, const wchar_t* item) {
    return InterfaceValue(index, (L"Net" + std::to_wstring(k) + L"." + item).c_str());
}

// An empty name gives the bare prefix, which ProfileNames uses as its filter.
std::wstring ProfileValue(DWORD index, const std::wstring& name) { return InterfaceValue(index, L"Profile.") + name; }

// A missing value and an empty one both become an empty string; a caller that must tell them apart
// tests the optional first.
std::string Bytes(const std::optional<std::vector<BYTE>>& raw) {
    return raw ? std::string(raw->begin(), raw->end()) : std::string();
}

// An empty input becomes a dash because the event line is split at blanks: an empty field would
// let the profile name slide into the SSID's place.
std::wstring Hex(const std::string& bytes) {
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out.empty() ? L"-" : out;
}

// Reverses Hex and expects its output; a single digit left over at the end is ignored.
std::string Unhex(const std::wstring& text) {
    std::string out;
    if (text == L"-") return out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoul(text.substr(i, 2), nullptr, 16));
    return out;
}

// Makes one pass and does not rescan what it has replaced, so &amp;lt; becomes the text &lt; and
// not a bare angle bracket. Unknown entities are copied unchanged.
std::wstring Unescape(std::wstring text) {
    static const std::pair<const wchar_t*, wchar_t> kEntities[] = {
        {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}, {L"&amp;", L'&'}};
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : kEntities) {
            const size_t n = wcslen(entity);
            // Near the end of the text compare sees fewer than n characters and reports a
            // mismatch, so no separate length check is needed.
            if (text.compare(i, n, entity) == 0) {
                out += c;
                i += n;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

// The text of the n-th (from 0) <name> element.
std::optional<std::wstring> NameElement(const std::wstring& xml, int n) {
    size_t from = 0;
    for (int i = 0;; ++i) {
        const size_t open = xml.find(L"<name>", from);
        if (open == std::wstring::npos) return std::nullopt;
        const size_t close = xml.find(L"</name>", open);
        if (close == std::wstring::npos) return std::nullopt;
        // The 6 is the length of the opening tag. In <name>Home</name> open is 0 and close is 10,
        // so 4 characters are taken from position 6.
        if (i == n) return Unescape(xml.substr(open + 6, close - open - 6));
        from = close;
    }
}

// Serialises the store's queue: the same lock as simnb's list appends.
class StoreLock {
public:
    // Created unowned and then waited for, because CreateMutexW opens the existing mutex when
    // another process already made it.
    StoreLock() : mutex_(::CreateMutexW(nullptr, FALSE, L"SimulatedNotebookStateLock")) {
        if (mutex_) ::WaitForSingleObject(mutex_, 10000);
    }
    ~StoreLock() {
        if (mutex_) {
            ::ReleaseMutex(mutex_);
            ::CloseHandle(mutex_);
        }
    }
    // A copy would release and close the same handle twice.
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    HANDLE mutex_;
};

}  // namespace

std::vector<NetworkState> Networks(DWORD index) {
    std::vector<NetworkState> out;
    const DWORD count = std::min<DWORD>(simnb::GetDword(kComponent, InterfaceValue(index, L"Networks"), 0), 256);
    for (DWORD k = 0; k < count; ++k) {
        NetworkState n;
        n.ssid = Bytes(simnb::GetBinary(kComponent, NetValue(index, k, L"Ssid")));
        // An SSID holds at most 32 bytes; a longer stored value is cut here.
        if (n.ssid.size() > 32) n.ssid.resize(32);
        n.signal = simnb::GetDword(kComponent, NetValue(index, k, L"Signal"), 0);
        n.bss_type = simnb::GetDword(kComponent, NetValue(index, k, L"BssType"), 1);
        n.auth = simnb::GetDword(kComponent, NetValue(index, k, L"Auth"), 1);
        n.cipher = simnb::GetDword(kComponent, NetValue(index, k, L"Cipher"), 0);
        n.profile = simnb::GetString(kComponent, NetValue(index, k, L"Profile"), L"");
        out.push_back(std::move(n));
    }
    return out;
}

void SetNetworks(DWORD index, const std::vector<NetworkState>& networks) {
    for (DWORD k = 0; k < networks.size(); ++k) {
        const NetworkState& n = networks[k];
        simnb::SetBinary(kComponent, NetValue(index, k, L"Ssid"), n.ssid.data(), n.ssid.size());
        simnb::SetDword(kComponent, NetValue(index, k, L"Signal"), n.signal);
        simnb::SetDword(kComponent, NetValue(index, k, L"BssType"), n.bss_type);
        simnb::SetDword(kComponent, NetValue(index, k, L"Auth"), n.auth);
        simnb::SetDword(kComponent, NetValue(index, k, L"Cipher"), n.cipher);
        simnb::SetString(kComponent, NetValue(index, k, L"Profile"), n.profile);
    }
    // The count goes last, so a growing list is announced once its entries exist. When 3 networks
    // shrink to 1, the values of Net1 and Net2 stay behind, but Networks stops at the count.
    simnb::SetDword(kComponent, InterfaceValue(index, L"Networks"), static_cast<DWORD>(networks.size()));
}

// The prefix ends in a dot after the fixed word, so If1.Profile. matches neither If10's profiles
// nor the If1.Net0.Profile and If1.Conn.Profile values.
std::vector<std::wstring> ProfileNames(DWORD index) {
    const std::wstring prefix = ProfileValue(index, L"");
    std::vector<std::wstring> out;
    for (const std::wstring& name : simnb::ValueNames(kComponent))
        if (name.compare(0, prefix.size(), prefix) == 0) out.push_back(name.substr(prefix.size()));
    return out;
}

std::optional<std::wstring> Profile(DWORD index, const std::wstring& name) {
    return simnb::GetString(kComponent, ProfileValue(index, name));
}

void StoreProfile(DWORD index, const std::wstring& name, const std::wstring& xml) {
    simnb::SetString(kComponent, ProfileValue(index, name), xml);
}

bool DeleteProfile(DWORD index, const std::wstring& name) {
    // Checked first so that an unknown name is reported as false without touching the store.
    if (!Profile(index, name)) return false;
    return simnb::DeleteValue(kComponent, ProfileValue(index, name));
}

std::optional<std::wstring> ProfileTextName(const std::wstring& xml) {
    // A plain text search, not an XML parse. The opening tag is sought without its closing bracket
    // because it may carry attributes such as a namespace.
    if (xml.find(L"<WLANProfile") == std::wstring::npos || xml.find(L"</WLANProfile>") == std::wstring::npos)
        return std::nullopt;
    auto name = NameElement(xml, 0);
    // The name becomes part of a value name, so an empty one is refused.
    if (!name || name->empty()) return std::nullopt;
    return name;
}

std::string ProfileTextSsid(const std::wstring& xml) {
    auto ssid = NameElement(xml, 1);
    if (!ssid) return {};
    std::string bytes;
    // The first call only measures. The length is passed explicitly, so the count and the result
    // hold no terminator; empty text or a failed conversion ends as an empty SSID.
    const int n = ::WideCharToMultiByte(CP_ACP, 0, ssid->c_str(), static_cast<int>(ssid->size()), nullptr, 0, nullptr,
                                        nullptr);
    bytes.resize(static_cast<size_t>(std::max(n, 0)));
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, 0, ssid->c_str(), static_cast<int>(ssid->size()), bytes.data(), n, nullptr,
                              nullptr);
    return bytes;
}

std::optional<ConnectionState> Connection(DWORD index) {
    // The presence of this value alone decides whether there is a connection; the other fields
    // fall back to defaults.
    auto ssid = simnb::GetBinary(kComponent, InterfaceValue(index, L"Conn.Ssid"));
    if (!ssid) return std::nullopt;
    ConnectionState c;
    c.ssid = Bytes(ssid);
    if (c.ssid.size() > 32) c.ssid.resize(32);
    c.profile = simnb::GetString(kComponent, InterfaceValue(index, L"Conn.Profile"), L"");
    c.mode = simnb::GetDword(kComponent, InterfaceValue(index, L"Conn.Mode"), 0);
    c.bss_type = simnb::GetDword(kComponent, InterfaceValue(index, L"Conn.BssType"), 1);
    c.auth = simnb::GetDword(kComponent, InterfaceValue(index, L"Conn.Auth"), 1);
    c.cipher = simnb::GetDword(kComponent, InterfaceValue(index, L"Conn.Cipher"), 0);
    c.signal = simnb::GetDword(kComponent, InterfaceValue(index, L"Conn.Signal"), 0);
    return c;
}

void SetConnection(DWORD index, const std::optional<ConnectionState>& c) {
    if (!c) {
        // The SSID is deleted first, so Connection reports nothing before the remaining values
        // disappear.
        for (const wchar_t* item : {L"Conn.Ssid", L"Conn.Profile", L"Conn.Mode", L"Conn.BssType", L"Conn.Auth",
                                    L"Conn.Cipher", L"Conn.Signal"})
            simnb::DeleteValue(kComponent, InterfaceValue(index, item));
        simnb::SetDword(kComponent, InterfaceValue(index, L"State"), 4);
        return;
    }
    simnb::SetString(kComponent, InterfaceValue(index, L"Conn.Profile"), c->profile);
    simnb::SetDword(kComponent, InterfaceValue(index, L"Conn.Mode"), c->mode);
    simnb::SetDword(kComponent, InterfaceValue(index, L"Conn.BssType"), c->bss_type);
    simnb::SetDword(kComponent, InterfaceValue(index, L"Conn.Auth"), c->auth);
    simnb::SetDword(kComponent, InterfaceValue(index, L"Conn.Cipher"), c->cipher);
    simnb::SetDword(kComponent, InterfaceValue(index, L"Conn.Signal"), c->signal);
    // Written after the other fields: on a fresh connection a reader that finds the SSID also
    // finds the rest.
    simnb::SetBinary(kComponent, InterfaceValue(index, L"Conn.Ssid"), c->ssid.data(), c->ssid.size());
    simnb::SetDword(kComponent, InterfaceValue(index, L"State"), 1);
}

// A queued event is one line: source code interface reason mode ssid-hex
// profile (the profile last, as it may hold blanks).
void QueueEvent(const QueuedEvent& e) {
    // Source 8, code 10, interface 0, reason 0, mode 0, SSID Home and profile Home give the line:
    // 8 10 0 0 0 486f6d65 Home.
    simnb::AppendLine(kComponent, L"Events",
                      std::to_wstring(e.source) + L" " + std::to_wstring(e.code) + L" " + std::to_wstring(e.index) +
                          L" " + std::to_wstring(e.reason) + L" " + std::to_wstring(e.mode) + L" " + Hex(e.ssid) +
                          L" " + e.profile);
}

std::vector<QueuedEvent> TakeEvents() {
    std::vector<std::wstring> lines;
    {
        // Reading and clearing must be one step: an event appended in between would be wiped
        // unseen. Parsing waits until the lock is released.
        StoreLock lock;
        lines = simnb::GetLines(kComponent, L"Events");
        // An empty queue is not written back, so a look that finds nothing leaves the store
        // unchanged.
        if (!lines.empty()) simnb::SetLines(kComponent, L"Events", {});
    }
    std::vector<QueuedEvent> out;
    for (const std::wstring& line : lines) {
        QueuedEvent e;
        // A 32-byte SSID takes 64 hex digits, so it fits with its terminator.
        wchar_t ssid[80] = {};
        int consumed = 0;
        if (swscanf(line.c_str(), L"%lu %lu %lu %lu %lu %79ls %n", &e.source, &e.code, &e.index, &e.reason, &e.mode,
                    ssid, &consumed) < 6)
            continue;
        e.ssid = Unhex(ssid);
        if (consumed > 0 && static_cast<size_t>(consumed) <= line.size()) e.profile = line.substr(consumed);
        out.push_back(std::move(e));
    }
    return out;
}

void RecordCall(const std::wstring& line) { simnb::AppendLine(kComponent, L"Calls", line); }

void RecordCaller(const wchar_t* function) {
    HANDLE token = nullptr;
    // Opening succeeds only while the thread impersonates, and that success is all that is wanted.
    // TRUE makes the access check use the process's identity instead of the impersonated one.
    const bool thread = ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token) != FALSE;
    if (token) ::CloseHandle(token);
    simnb::AppendLine(kComponent, L"Callers", std::wstring(function) + (thread ? L" thread" : L" process"));
}

// The default of 0 lets callers write the check as a single if that falls through when no failure
// is set.
DWORD InjectedFailure(const wchar_t* function) {
    return simnb::GetDword(kComponent, std::wstring(L"Fail.") + function, 0);
}

}  // namespace wlansim
