/*
 * Answers the hotspot library's network questions from a list the test sets, and records the
 * library's fixed waits instead of sleeping. The setters, the recorder and the boundary functions
 * meet in a few globals under one mutex, so the test and worker threads can use them at the same
 * time. A test sets its adapters before the code under test asks; TakeWaits then hands over what
 * was recorded and empties the list.
 */
#include "network_boundary.h"

#include <ws2tcpip.h>

#include "fake_network.h"
#include "hotspot_log.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex g_lock;
std::vector<fakenet::Adapter> g_adapters;
bool g_connected = true;
bool g_offline = false;
std::vector<DWORD> g_waits;

ULONG Ipv4(const char* dotted) {
    in_addr a{};
    ::inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// Hands out a copy, so callers work on it without holding the lock.
std::vector<fakenet::Adapter> Adapters() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_adapters;
}

}  // namespace

namespace fakenet {

void SetAdapters(const std::vector<Adapter>& adapters) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_adapters = adapters;
}

void SetInternet(bool connected, bool offline) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_connected = connected;
    g_offline = offline;
}

std::vector<DWORD> TakeWaits() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<DWORD> waits;
    waits.swap(g_waits);
    return waits;
}

}  // namespace fakenet

namespace hotspot {

void Wait(DWORD milliseconds) noexcept {
    std::lock_guard<std::mutex> lock(g_lock);
    g_waits.push_back(milliseconds);
}

namespace boundary {

// The loopback row first, as Windows lists it.
DWORD GetIpAddressTable(PMIB_IPADDRTABLE table, PULONG size) noexcept {
    const auto adapters = Adapters();
    const ULONG needed = static_cast<ULONG>(sizeof(DWORD) + sizeof(MIB_IPADDRROW) * (adapters.size() + 1));
    // A call with a null or small buffer learns the size; with one adapter that is the count plus
    // two rows, loopback included.
    if (!table || *size < needed) {
        *size = needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memset(table, 0, needed);
    table->dwNumEntries = static_cast<DWORD>(adapters.size() + 1);
    table->table[0].dwAddr = Ipv4("127.0.0.1");
    for (size_t i = 0; i < adapters.size(); ++i) table->table[i + 1].dwAddr = Ipv4(adapters[i].address);
    return NO_ERROR;
}

ULONG GetAdapterAddresses(PIP_ADAPTER_ADDRESSES addresses, PULONG size) noexcept {
    const auto adapters = Adapters();
    // One adapter's record together with all it points to, so the pointers stay inside the
    // caller's buffer and live as long as it does.
    struct Block {
        IP_ADAPTER_ADDRESSES adapter;
        IP_ADAPTER_UNICAST_ADDRESS unicast;
        sockaddr_in address;
        char name[40];
    };
    // With no adapters one block is still asked for, so a small buffer is told to grow first and
    // the next call gets ERROR_NO_DATA.
    const ULONG needed = static_cast<ULONG>(sizeof(Block) * (adapters.empty() ? 1 : adapters.size()));
    if (*size < needed) {
        *size = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    if (adapters.empty()) return ERROR_NO_DATA;
    auto* blocks = reinterpret_cast<Block*>(addresses);
    std::memset(blocks, 0, needed);
    for (size_t i = 0; i < adapters.size(); ++i) {
        Block& b = blocks[i];
        wchar_t text[40] = {};
        ::StringFromGUID2(adapters[i].guid, text, 40);
        ::WideCharToMultiByte(CP_ACP, 0, text, -1, b.name, sizeof b.name, nullptr, nullptr);
        b.address.sin_family = AF_INET;
        b.address.sin_addr.s_addr = Ipv4(adapters[i].address);
        b.unicast.Address.lpSockaddr = reinterpret_cast<sockaddr*>(&b.address);
        b.unicast.Address.iSockaddrLength = sizeof b.address;
        b.adapter.AdapterName = b.name;
        b.adapter.FirstUnicastAddress = &b.unicast;
        b.adapter.Next = i + 1 < adapters.size() ? &blocks[i + 1].adapter : nullptr;
    }
    return NO_ERROR;
}

bool InternetConnected() noexcept {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_connected;
}

bool ShellOffline() noexcept {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_offline;
}

bool AdapterReachesInternet(const GUID& adapter) noexcept {
    for (const auto& a : Adapters()) {
        if (!IsEqualGUID(a.guid, adapter)) continue;
        // The lock is already free here, so a slow adapter does not hold up the answers for the
        // others.
        if (a.answer_after_ms) ::Sleep(a.answer_after_ms);
        return a.reaches_internet;
    }
    return false;
}

}  // namespace boundary
}  // namespace hotspot
