/*
 * Passes the hotspot library's network questions on to Windows: the IPv4 address table, the
 * adapter list, two checks of the Internet state and a walk through the network list manager's
 * connections. No function keeps state between calls. The first four are plain forwards, while the
 * last sets up COM for itself and looks for a connection of one adapter that reports the Internet.
 */
#include "network_boundary.h"

#include <ovel/com_ptr.h>
#include <ovel/sharing_ids.h>

#include <netlistmgr.h>
#include <objbase.h>
#include <wininet.h>

extern "C" BOOL WINAPI InetIsOffline(DWORD flags);  // url.dll

namespace hotspot::boundary {

DWORD GetIpAddressTable(PMIB_IPADDRTABLE table, PULONG size) noexcept { return ::GetIpAddrTable(table, size, FALSE); }

ULONG GetAdapterAddresses(PIP_ADAPTER_ADDRESSES addresses, PULONG size) noexcept {
    // AF_INET leaves IPv6 addresses out, so an adapter's first unicast address is an IPv4 one.
    return ::GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_PREFIX, nullptr, addresses, size);
}

bool InternetConnected() noexcept {
    DWORD flags = 0;
    return ::InternetGetConnectedState(&flags, 0) != FALSE;
}

bool ShellOffline() noexcept { return ::InetIsOffline(0) != FALSE; }

bool AdapterReachesInternet(const GUID& adapter) noexcept {
    // Outlives the inner block, so the interface pointers there are released before this scope
    // ends.
    ovel::ComScope com(COINIT_MULTITHREADED);
    if (FAILED(com.Result())) return false;
    bool found = false;
    {
        ovel::ComPtr<INetworkListManager> manager;
        if (SUCCEEDED(::CoCreateInstance(ovel::kClsidNetworkListManager, nullptr, CLSCTX_ALL, IID_INetworkListManager,
                                         manager.put_void()))) {
            ovel::ComPtr<IEnumNetworkConnections> connections;
            if (SUCCEEDED(manager->GetNetworkConnections(connections.put())) && connections) {
                while (!found) {
                    ovel::ComPtr<INetworkConnection> connection;
                    ULONG fetched = 0;
                    if (connections->Next(1, connection.put(), &fetched) != S_OK || !fetched) break;
                    GUID id{};
                    // The walk goes on after a mismatch or a failed query; a matching connection
                    // without Internet does not end it either.
                    if (FAILED(connection->GetAdapterId(&id)) || !IsEqualGUID(id, adapter)) continue;
                    ovel::ComPtr<INetwork> network;
                    VARIANT_BOOL connected = VARIANT_FALSE;
                    if (SUCCEEDED(connection->GetNetwork(network.put())) && network &&
                        SUCCEEDED(network->get_IsConnectedToInternet(&connected)) && connected == VARIANT_TRUE)
                        found = true;
                }
            }
        }
    }
    return found;
}

}  // namespace hotspot::boundary
