// What the vendor-library runner and the stand-ins of the libraries it drives
// agree on: the audio-effect COM server's class and two interfaces, the
// touchpad library's exports and the disk-cache library's records.
#pragma once

#include <objbase.h>
#include <unknwn.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

template <typename Ch>
class CStringT;

namespace ovel::hwcall {

// ---- Audio-effect COM server ----------------------------------------------------
// Methods are known by their place in the interface (0-2 being IUnknown's);
// every argument and out-value is a 32-bit integer.

inline constexpr CLSID kAudioEffectClass = {
    0x38361248, 0xB055, 0x4EA8, {0xA3, 0x73, 0x94, 0x04, 0x64, 0xFB, 0x31, 0x8E}};
inline constexpr IID kAudioEffectMain = {
    0x03C81CEF, 0xDA23, 0x49AB, {0x8B, 0xFA, 0xE3, 0x5C, 0xE0, 0x8A, 0xE1, 0x78}};
inline constexpr IID kAudioEffectExtended = {
    0x6C431600, 0x3688, 0x46BA, {0x96, 0x2B, 0x35, 0x33, 0x42, 0xAB, 0x35, 0x30}};

#define OVEL_HWCALL_UNUSED_SLOT(n) virtual HRESULT STDMETHODCALLTYPE Slot##n() = 0;

struct IAudioEffectMain : IUnknown {
    OVEL_HWCALL_UNUSED_SLOT(3)
    OVEL_HWCALL_UNUSED_SLOT(4)
    OVEL_HWCALL_UNUSED_SLOT(5)
    OVEL_HWCALL_UNUSED_SLOT(6)
    OVEL_HWCALL_UNUSED_SLOT(7)
    OVEL_HWCALL_UNUSED_SLOT(8)
    OVEL_HWCALL_UNUSED_SLOT(9)
    OVEL_HWCALL_UNUSED_SLOT(10)
    virtual HRESULT STDMETHODCALLTYPE SetEnable(int on) = 0;                      // 11
    virtual HRESULT STDMETHODCALLTYPE GetEnable(int* on) = 0;                     // 12
    virtual HRESULT STDMETHODCALLTYPE SetPreset(int preset) = 0;                  // 13
    virtual HRESULT STDMETHODCALLTYPE GetPreset(int* preset) = 0;                 // 14
    virtual HRESULT STDMETHODCALLTYPE SetAmbience(int channel, int on) = 0;       // 15
    virtual HRESULT STDMETHODCALLTYPE GetAmbience(int channel, int* on) = 0;      // 16
    OVEL_HWCALL_UNUSED_SLOT(17)
    OVEL_HWCALL_UNUSED_SLOT(18)
    virtual HRESULT STDMETHODCALLTYPE SetLevel(int group, int item, int on) = 0;  // 19
    virtual HRESULT STDMETHODCALLTYPE GetLevel(int group, int item, int* on) = 0; // 20
    OVEL_HWCALL_UNUSED_SLOT(21)
    OVEL_HWCALL_UNUSED_SLOT(22)
    OVEL_HWCALL_UNUSED_SLOT(23)
    OVEL_HWCALL_UNUSED_SLOT(24)
    OVEL_HWCALL_UNUSED_SLOT(25)
    OVEL_HWCALL_UNUSED_SLOT(26)
    OVEL_HWCALL_UNUSED_SLOT(27)
    OVEL_HWCALL_UNUSED_SLOT(28)
    OVEL_HWCALL_UNUSED_SLOT(29)
    OVEL_HWCALL_UNUSED_SLOT(30)
    OVEL_HWCALL_UNUSED_SLOT(31)
    OVEL_HWCALL_UNUSED_SLOT(32)
    virtual HRESULT STDMETHODCALLTYPE SetAutoVolume(int on) = 0;                  // 33
    virtual HRESULT STDMETHODCALLTYPE GetAutoVolume(int* on) = 0;                 // 34
};

struct IAudioEffectExtended : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Set3D(int on) = 0;        // 3
    virtual HRESULT STDMETHODCALLTYPE Get3DDepth(int* depth) = 0;  // 4
};

#undef OVEL_HWCALL_UNUSED_SLOT

// The extension-support object the audio-effect probe asks.
inline constexpr CLSID kAudioEffectSupportClass = {
    0xE4D7C1C8, 0x9459, 0x45F8, {0xA5, 0x41, 0xCE, 0x54, 0xDE, 0x83, 0x5D, 0xD5}};
inline constexpr IID kAudioEffectSupport = {
    0xB477AF0F, 0x2CA0, 0x450B, {0xB5, 0xE3, 0x3C, 0x56, 0xE1, 0x4D, 0xB8, 0x3B}};

struct IAudioEffectSupport : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetExtendedSupport(int* support) = 0;  // 3
};

// ---- Touchpad library "ETDApi.dll" ------------------------------------------------
// SetETDConfig takes one command text by value, as the window layer's wide
// CString (callers include <ovelmfc/cstring.h>), and answers a status.

inline constexpr int kTouchpadOn = 0x1001;
inline constexpr int kTouchpadOff = 0x1002;
using SetEtdConfigFn = int(__cdecl*)(CStringT<wchar_t> command);
using GetEtdConfigFn = int(__cdecl*)(CStringT<wchar_t> command);

// ---- Disk-cache library "ECAPI.dll" -------------------------------------------------
// ECQueryInterface(version, 0, record) fills the record's functions; 0 is
// success for it and for each function.

struct ExpressCacheApi;
struct ExpressCacheVersion {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t reserved[6];
};
using EcVersionFn = int(__cdecl*)(ExpressCacheVersion* version, ExpressCacheVersion* driver);
using EcFormatFn = int(__cdecl*)();
using EcCacheStateFn = int(__cdecl*)(int state);  // 1 enable, 2 disable
using EcInfoFn = int(__cdecl*)(void* info);         // an ExpressCacheInfo record
using EcQueryInterfaceFn = int(__cdecl*)(int version, int reserved, ExpressCacheApi* api);

// Record sizes the caller sets: 160 for interface 1, 208 for 2 and 3.
inline constexpr std::uint32_t kApiRecordSize1 = 160;
inline constexpr std::uint32_t kApiRecordSize2 = 208;

struct ExpressCacheApi {
    std::uint32_t size;
    std::uint32_t pad0;
    HMODULE module;
    EcVersionFn version;
    void* unused1[5];
    EcFormatFn format;
    EcCacheStateFn cacheState;
    void* unused2[7];
    EcInfoFn info;
    void* unused3[8];
};
#if defined(_WIN64)
static_assert(offsetof(ExpressCacheApi, module) == 8 && offsetof(ExpressCacheApi, version) == 16 &&
              offsetof(ExpressCacheApi, format) == 64 && offsetof(ExpressCacheApi, cacheState) == 72 &&
              offsetof(ExpressCacheApi, info) == 136 && sizeof(ExpressCacheApi) == kApiRecordSize2);
#endif

// The information record: 104 bytes for interface 1, 112 for interface 2.
// Fixed fields, then the mounted and cache-on words at version offsets.
inline constexpr std::uint32_t kInfoRecordSize1 = 104;
inline constexpr std::uint32_t kInfoRecordSize2 = 112;
struct ExpressCacheInfo {
    std::uint32_t size;
    std::uint32_t driverNumber;
    std::uint64_t partitionBytes;
    std::uint64_t cacheBytes;
    std::uint32_t words[22];  // interface 1: [0] mounted, [1] on; interface 2: [2] mounted, [3] on
};
static_assert(sizeof(ExpressCacheInfo) == kInfoRecordSize2);
inline constexpr std::size_t MountedWord(std::uint32_t recordSize) { return recordSize == kInfoRecordSize1 ? 0 : 2; }
inline constexpr std::size_t CacheOnWord(std::uint32_t recordSize) { return recordSize == kInfoRecordSize1 ? 1 : 3; }

}  // namespace ovel::hwcall
