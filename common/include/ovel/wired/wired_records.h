// The records that cross the wired-network library's boundary and the
// export boundary of the engine and the settings windows, and the library's
// call contract. The layout is a binary interface: every offset and size is
// checked here, in both builds.
//
// A module that exports the record operations defines
// OVEL_WIRED_RECORD_EXPORTS before it builds wired_records.cpp; everyone else
// sees plain declarations.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(OVEL_WIRED_RECORD_EXPORTS)
#define OVEL_WIRED_RECORD_API __declspec(dllexport)
#else
#define OVEL_WIRED_RECORD_API
#endif

#pragma pack(push, 2)

struct IPInfoStr {
    wchar_t DHCPEnabled[5];
    wchar_t IPAddress[50];
    wchar_t SubnetMask[50];
    wchar_t Gateway[50];
    wchar_t PrimaryDNS[50];
    wchar_t AlternateDNS[50];

    OVEL_WIRED_RECORD_API void Clear();
    IPInfoStr() = default;
    IPInfoStr(const IPInfoStr&) = default;
    OVEL_WIRED_RECORD_API IPInfoStr& operator=(const IPInfoStr& other);
};

struct ProfileStr {
    std::int32_t ProfileKey;
    wchar_t ProfileName[100];
    std::int32_t Reserved;  // neither read nor written; 0 in records the engine builds
    IPInfoStr IPInfo;
    std::uint8_t Padding[2];

    ProfileStr() = default;
    ProfileStr(const ProfileStr&) = default;
    OVEL_WIRED_RECORD_API ProfileStr& operator=(const ProfileStr& other);
};

// The adapter's description; only ever kept and copied whole.
struct AdapterInfoStr {
    std::uint8_t Bytes[1280];

    AdapterInfoStr() = default;
    AdapterInfoStr(const AdapterInfoStr&) = default;
    OVEL_WIRED_RECORD_API AdapterInfoStr& operator=(const AdapterInfoStr& other);
};

#pragma pack(pop)

static_assert(sizeof(wchar_t) == 2, "the records hold UTF-16 text");
static_assert(alignof(IPInfoStr) == 2 && alignof(ProfileStr) == 2 && alignof(AdapterInfoStr) <= 2,
              "the records are 2-byte aligned");
static_assert(offsetof(IPInfoStr, DHCPEnabled) == 0, "IPInfoStr layout");
static_assert(offsetof(IPInfoStr, IPAddress) == 10, "IPInfoStr layout");
static_assert(offsetof(IPInfoStr, SubnetMask) == 110, "IPInfoStr layout");
static_assert(offsetof(IPInfoStr, Gateway) == 210, "IPInfoStr layout");
static_assert(offsetof(IPInfoStr, PrimaryDNS) == 310, "IPInfoStr layout");
static_assert(offsetof(IPInfoStr, AlternateDNS) == 410, "IPInfoStr layout");
static_assert(sizeof(IPInfoStr) == 510, "IPInfoStr layout");
static_assert(offsetof(ProfileStr, ProfileKey) == 0, "ProfileStr layout");
static_assert(offsetof(ProfileStr, ProfileName) == 4, "ProfileStr layout");
static_assert(offsetof(ProfileStr, Reserved) == 204, "ProfileStr layout");
static_assert(offsetof(ProfileStr, IPInfo) == 208, "ProfileStr layout");
static_assert(offsetof(ProfileStr, Padding) == 718, "ProfileStr layout");
static_assert(sizeof(ProfileStr) == 720, "ProfileStr layout");
static_assert(sizeof(AdapterInfoStr) == 1280, "AdapterInfoStr layout");

namespace ovel::wired {

// Field widths in characters, the terminating NUL included.
constexpr std::size_t kDhcpWidth = 5;
constexpr std::size_t kAddressWidth = 50;
constexpr std::size_t kNameWidth = 100;

// DllIsProfileNameValid's answer for a name that may not be used.
constexpr int kNameInUse = 111;

// The library's exports: plain C functions, the caller removes the arguments.
// Returned pointers stay the library's and are valid until its next listing.
using DllInitMembersFn = int(__cdecl*)();
using DllRetrieveWiredAdapterFn = int(__cdecl*)();
using DllGetWiredAdapterFn = AdapterInfoStr*(__cdecl*)();
using DllRetrieveAllProfilesFn = int(__cdecl*)();
using DllRetrieveCurrentProfileFn = int(__cdecl*)();
using DllGetProfileByIndexFn = ProfileStr*(__cdecl*)(int index);
using DllRetrieveCurIPSettingFn = int(__cdecl*)();
using DllGetCurIPSettingFn = IPInfoStr*(__cdecl*)();
using DllIsProfileNameValidFn = int(__cdecl*)(const wchar_t* name, int key);
using DllIsIPSettingValidFn = int(__cdecl*)(IPInfoStr* settings);
using DllGetErrorPartFn = int(__cdecl*)();
using DllIsSubnetMaskValidFn = int(__cdecl*)(IPInfoStr* settings);
using DllDeleteProfileFn = int(__cdecl*)(ProfileStr* profile);
using DllAddNewProfileFn = int(__cdecl*)(ProfileStr* profile);
using DllModifyProfileFn = int(__cdecl*)(ProfileStr* profile);
using DllSetAsDHCPFn = int(__cdecl*)();
using DllApplyProfileFn = int(__cdecl*)(ProfileStr* profile);

}  // namespace ovel::wired
