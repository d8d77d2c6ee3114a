/*
 * Copies the whole record bytewise; memmove keeps even self-assignment well defined.
 */
#include "net_records.h"

#include <cstring>

WifiNetworkStr& WifiNetworkStr::operator=(const WifiNetworkStr& other) {
    std::memmove(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(WifiNetworkStr));
    return *this;
}
