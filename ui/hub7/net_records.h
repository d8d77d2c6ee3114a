// The network records the module exports with their copy operations, in the
// binary layout the wired-network library and the engine share: plain,
// 2-byte aligned, no constructors, UTF-16 texts NUL-terminated in their width.
#pragma once

#include <cstddef>

#pragma pack(push, 2)

struct IPInfoStr {
    wchar_t DHCPEnabled[5];
    wchar_t IPAddress[50];
    wchar_t SubnetMask[50];
    wchar_t Gateway[50];
    wchar_t PrimaryDNS[50];
    wchar_t AlternateDNS[50];

    // Every character of the six fields to 0.
    void Clear();
    IPInfoStr& operator=(const IPInfoStr& other);
};

struct ProfileStr {
    int ProfileKey;
    wchar_t ProfileName[100];
    int Reserved;
    IPInfoStr IPInfo;
    unsigned short Padding;

    ProfileStr& operator=(const ProfileStr& other);
};

// Read by nothing here: kept and copied whole.
struct AdapterInfoStr {
    unsigned char Bytes[1280];

    AdapterInfoStr& operator=(const AdapterInfoStr& other);
};

// A record of the wireless page's interface that nothing fills or reads.
struct WifiNetworkStr {
    int Words[21];

    WifiNetworkStr& operator=(const WifiNetworkStr& other);
};

#pragma pack(pop)

static_assert(sizeof(IPInfoStr) == 510);
static_assert(offsetof(IPInfoStr, IPAddress) == 10 && offsetof(IPInfoStr, AlternateDNS) == 410);
static_assert(sizeof(ProfileStr) == 720);
static_assert(offsetof(ProfileStr, ProfileName) == 4 && offsetof(ProfileStr, Reserved) == 204 &&
              offsetof(ProfileStr, IPInfo) == 208);
static_assert(sizeof(AdapterInfoStr) == 1280);
static_assert(sizeof(WifiNetworkStr) == 84);
