// The network records the module exports with their copy operations: the
// wired-network library's records (ovel/wired/wired_records.h) and the
// wireless page's own, in the same plain, 2-byte aligned binary layout.
#pragma once

#include <ovel/wired/wired_records.h>

#pragma pack(push, 2)

// A record of the wireless page's interface that nothing fills or reads.
struct WifiNetworkStr {
    int Words[21];

    WifiNetworkStr& operator=(const WifiNetworkStr& other);
};

#pragma pack(pop)

static_assert(sizeof(WifiNetworkStr) == 84);
