// The wired-network records that cross the export boundary of the engine
// and of both settings windows: plain, 2-byte aligned, fixed layouts.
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

    // Every character of the six fields set to 0.
    void Clear();
    IPInfoStr& operator=(const IPInfoStr& other);
};

struct ProfileStr {
    int ProfileKey;
    wchar_t ProfileName[100];
    int Reserved;
    IPInfoStr IPInfo;
    unsigned char Padding[2];

    ProfileStr& operator=(const ProfileStr& other);
};

// The adapter's description as the wired-network library gives it; copied
// whole, never read.
struct AdapterInfoStr {
    unsigned char Data[1280];

    AdapterInfoStr& operator=(const AdapterInfoStr& other);
};

#pragma pack(pop)

static_assert(sizeof(IPInfoStr) == 510);
static_assert(offsetof(IPInfoStr, AlternateDNS) == 410);
static_assert(sizeof(ProfileStr) == 720);
static_assert(offsetof(ProfileStr, IPInfo) == 208);
static_assert(sizeof(AdapterInfoStr) == 1280);
