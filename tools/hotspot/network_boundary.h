// The hotspot library's calls into IP helper, the Internet state and the
// network list manager (network_boundary.cpp; the unit tests link their own).
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

namespace hotspot::boundary {

DWORD GetIpAddressTable(PMIB_IPADDRTABLE table, PULONG size) noexcept;
ULONG GetAdapterAddresses(PIP_ADAPTER_ADDRESSES addresses, PULONG size) noexcept;
// InternetGetConnectedState and InetIsOffline.
bool InternetConnected() noexcept;
bool ShellOffline() noexcept;
// Asks the network list manager, in a multithreaded apartment of the calling
// thread, whether a connection of this adapter reaches the Internet.
bool AdapterReachesInternet(const GUID& adapter) noexcept;

}  // namespace hotspot::boundary
