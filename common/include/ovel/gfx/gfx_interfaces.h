// The graphics vendors' interfaces the back ends call: entry points of the
// vendor DLLs, the NVAPI function ids, the COM interfaces with their slots,
// and the records passed through them. The simulated notebook's stand-ins
// implement the same declarations.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

namespace ovelcmd::display::gfx {

// --- ATI display library "atipdlxx.dll"
// Display types of EnumDisplays.
enum AtiDisplayType : int { kAtiLcd = 1, kAtiCrt = 2, kAtiTv = 3, kAtiDvi = 4, kAtiHdmi = 6, kAtiTv2 = 7 };
using AtiEnumDisplaysFn = int(__cdecl*)(int adapter, int index, int* type);
using AtiGetCapabilitiesFn = int(__cdecl*)(int adapter, int* count, int* second);
using AtiGetConfigurationFn = int(__cdecl*)(int controller, int size, int* words);
using AtiSetConfigurationFn = int(__cdecl*)(int controller, int size, int* words);
using AtiGetConnectedDisplaysFn = int(__cdecl*)(int adapter, int* mask);
using AtiEnableExtendedDesktopFn = int(__cdecl*)(int adapter, int on);
using AtiGetDisplayInfoFn = int(__cdecl*)(int adapter, int size, void* records);
using AtiSetRotationAngleFn = int(__cdecl*)(int secondary, int code);
using AtiSetActiveDisplaysFn = int(__cdecl*)(int adapter, int* config);
// Fields are reached by byte offset, as no struct is declared. With the two records back to back
// the second one's orientation is at 36 + 16 = 52.
inline constexpr int kAtiDisplayInfoSize = 36;  // one of two records; orientation at byte 16
// Counts ints, not bytes. AtiSetActiveDisplaysFn passes no size with its config pointer, so a
// short buffer would go unnoticed.
inline constexpr int kAtiActiveConfigWords = 16;  // 64 bytes

// --- S3 display library "S3Dapi32.dll"; every entry point: nonzero success.
enum S3DeviceMask : int { kS3Crt = 1, kS3Lcd = 2, kS3Tv = 4, kS3Dvi = 0x10 };
// The mask takes S3DeviceMask bits combined: CRT with LCD is 1 | 2 = 3. Set it by name, since
// S3DevState{3} would fill the first field and leave mask at 0.
struct S3DevState {
    int32_t one = 1;
    int32_t mask = 0;
};
using S3InitializeFn = int(__cdecl*)();
using S3SetDevStateFn = int(__cdecl*)(S3DevState* state);
using S3GetMaskFn = int(__cdecl*)(int* mask);
using S3GetOrientationFn = int(__cdecl*)(int* code);
using S3SetOrientationFn = int(__cdecl*)(int code);

// --- nVidia control-panel library "nvcpl.dll"
using NvDtcfgexFn = int(__cdecl*)(const wchar_t* command);
using NvGetWindowsDisplayStateFn = int(__cdecl*)(int display);
using NvGetDisplayInfoFn = int(__cdecl*)(const wchar_t* name, void* record);
using NvGetTvConnectedStatusFn = int(__cdecl*)(int* status);
using NvRefreshConnectedDevicesFn = int(__cdecl*)(int flags);
using NvGetDevicesStringFn = int(__cdecl*)(wchar_t* buffer, int size, int flags);
inline constexpr int kNvDisplayInfoSize = 2316;
// Byte offsets into the untyped record. Width, height and refresh lie side by side; rotation comes
// later and ends at 1724 + 4 = 1728, still inside the 2316 bytes.
inline constexpr int kNvInfoWidth = 1660, kNvInfoHeight = 1664, kNvInfoRefresh = 1668, kNvInfoRotation = 1724;

// --- NVAPI: one exported entry, nvapi_QueryInterface, hands out every function by id.
using NvApiQueryInterfaceFn = void*(__cdecl*)(uint32_t id);
// The function comes back as a plain void*, so the compiler cannot catch a cast to the wrong type:
// keep each id paired with its function type. NVAPI needs its initialize function called before
// the others.
enum NvApiId : uint32_t {
    kNvIdInitialize = 0x2D0F4A71,
    kNvIdUnload = 0x5C4E31D2,
    kNvIdEnumNvidiaDisplayHandle = 0x6A1B08E3,
    kNvIdGetDisplayDriverVersion = 0x3F77C524,
    kNvIdEnumPhysicalGPUs = 0x18C2E915,
    kNvIdGpuGetConnectedOutputs = 0x4B9A6D36,
    kNvIdGpuGetActiveOutputs = 0x7E05B247,
    kNvIdSetView = 0x0C3DF958,
    kNvIdGetView = 0x25E8A169,
    kNvIdDispGetHCloneTopology = 0x47BAD137,
    kNvIdDispSetHCloneTopology = 0x61041C24,
};
// Zero is success here, the reverse of the S3 entry points, so compare a result with kNvStatusOk
// and do not test it for truth.
inline constexpr int kNvStatusOk = 0, kNvStatusError = -1, kNvStatusInvalidHandle = -8;
enum NvDeviceMask : uint32_t {
    kNvMaskCrt = 0x1, kNvMaskTv = 0x100, kNvMaskLcd = 0x10000, kNvMaskDvi = 0x20000, kNvMaskHdmi = 0x40000,
    // Two bits, not one: 0x50000 is 0x10000 | 0x40000, so a test for the LCD or the HDMI bit alone
    // also matches this value.
    kNvMaskHdmiFirst = 0x50000,
};
enum NvViewMode : int { kNvViewStandard = 0, kNvViewClone = 1, kNvViewDualView = 4 };
struct NvViewTarget {
    uint32_t deviceMask = 0;
    uint32_t head = 0;
    uint32_t flags = 0;  // bit 0: primary
};
// The version word follows NVAPI's rule, size in the low 16 bits and layout number above: 4 + 4 +
// 2 * 12 = 32 bytes is 0x20, with layout 2. Changing a member means changing the version.
struct NvViewTargetInfo {
    uint32_t version = 0x20020;
    uint32_t count = 0;
    NvViewTarget target[2];
};
struct NvDriverVersion {
    // Layout 1 and the size 3 * 4 + 64 + 64 = 140 bytes, which is 0x8c.
    uint32_t version = 0x1008c;
    uint32_t driverVersion = 0;
    uint32_t changeList = 0;
    char branch[64] = {};
    char adapter[64] = {};
};
using NvHandle = void*;
using NvInitializeFn = int(__cdecl*)();
using NvEnumDisplayHandleFn = int(__cdecl*)(uint32_t index, NvHandle* handle);
using NvGetDisplayDriverVersionFn = int(__cdecl*)(NvHandle display, NvDriverVersion* version);
using NvEnumPhysicalGpusFn = int(__cdecl*)(NvHandle* gpus, uint32_t* count);  // room for 64
using NvGpuGetOutputsFn = int(__cdecl*)(NvHandle gpu, uint32_t* mask);
using NvSetViewFn = int(__cdecl*)(NvHandle display, NvViewTargetInfo* targets, int viewMode);
using NvGetViewFn = int(__cdecl*)(NvHandle display, NvViewTarget* targets, uint32_t* count, int* viewMode);

// Hybrid clone topology records.
struct NvHClonePath {
    // Unlike the node and topology records, this one starts with a version of 0, so filling it in
    // is left to the caller.
    uint32_t word[11] = {};  // version, flags, 0, display id, width, height, format, 0...
};
struct NvHCloneNode {
    // The size part, 0x10, is four members of 4 bytes, the pointer included, which is the layout
    // of a 32-bit build.
    uint32_t version = 0x10010;
    uint32_t pathCount = 0;
    // A raw pointer that nothing here frees: the caller keeps the array of pathCount entries alive
    // until the call returns.
    NvHClonePath* paths = nullptr;
    uint32_t reserved = 0;
};
struct NvHCloneTopology {
    uint32_t version = 0x10014;
    uint32_t nodeCount = 0;
    NvHCloneNode* nodes = nullptr;
    uint32_t flags = 0;
    uint32_t reserved = 0;
};
using NvHCloneFn = int(__cdecl*)(NvHCloneTopology* topology);

// --- Intel graphics component "IgfxExt.CUIExternal"
// {70f8c65f-06aa-443b-9e6b-7c73808f07e5}
inline constexpr IID kIntelGraphicsIid = {0x70f8c65f, 0x06aa, 0x443b, {0x9e, 0x6b, 0x7c, 0x73, 0x80, 0x8f, 0x07, 0xe5}};
// {381eced3-eff1-4df2-b560-6648e352b18e}
inline constexpr GUID kIntelActiveDevicesGuid = {0x381eced3, 0xeff1, 0x4df2, {0xb5, 0x60, 0x66, 0x48, 0xe3, 0x52, 0xb1, 0x8e}};
// {4ea14ecf-9769-44cc-bba2-dc5da9fd50b6}
inline constexpr GUID kIntelDisplayInfoGuid = {0x4ea14ecf, 0x9769, 0x44cc, {0xbb, 0xa2, 0xdc, 0x5d, 0xa9, 0xfd, 0x50, 0xb6}};
inline constexpr wchar_t kIntelProgId[] = L"IgfxExt.CUIExternal";
// Plain numbers, not bits like the S3 and NVAPI masks: 3 is DVI, not CRT with LCD, so compare with
// ==.
enum IntelDeviceType : ULONG { kIntelTypeCrt = 1, kIntelTypeLcd = 2, kIntelTypeDvi = 3, kIntelTypeTv = 4 };
inline constexpr int kIntelActiveRecordSize = 120;
// Five neighbouring 4-byte fields, from byte 84 up to 100 + 4 = 104 of the 120.
inline constexpr int kIntelActiveMode = 84, kIntelActivePrimary = 88, kIntelActiveCount = 92, kIntelActiveFirst = 96,
                     kIntelActiveSecond = 100;
inline constexpr int kIntelInfoRecordSize = 68;
// Orientation is the record's last word: 64 + 4 = 68, the full size.
inline constexpr int kIntelInfoFlags = 8, kIntelInfoWidth = 36, kIntelInfoHeight = 40, kIntelInfoOrientation = 64;

// Calls go by vtable slot, and IUnknown takes 0 to 2, so the number in each Reserved name is its
// slot. GetConfiguration is therefore 4 and SetConfiguration 10; removing or moving a placeholder
// would send later calls to the wrong method.
struct IIntelGraphics : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    // The record is untyped bytes, so the GUID and the size must belong to the same layout. The
    // error value is separate from the HRESULT.
    virtual HRESULT STDMETHODCALLTYPE GetConfiguration(GUID config, ULONG size, BYTE* record, LONG* error) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetConfiguration(GUID config, ULONG size, BYTE* record, LONG* error) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChangeActiveDevices(GUID config, ULONG size, BYTE* record, LONG* error) = 0;
    // The display name must be a real BSTR, made with SysAllocString for example; a plain wide
    // string lacks the length prefix.
    virtual HRESULT STDMETHODCALLTYPE EnumAttachableDevices(BSTR display, ULONG index, ULONG* id, ULONG* type,
                                                            ULONG* status) = 0;
};

// --- The vendors' display-switch component
// {e85ccef5-aaaa-47f0-b5e3-61f7aecdc4c1}
inline constexpr IID kDisplaySwitchIid = {0xe85ccef5, 0xaaaa, 0x47f0, {0xb5, 0xe3, 0x61, 0xf7, 0xae, 0xcd, 0xc4, 0xc1}};
// {4242b984-6c36-4fc8-8626-de5e8b11886d}
inline constexpr CLSID kDisplaySwitchAti = {0x4242b984, 0x6c36, 0x4fc8, {0x86, 0x26, 0xde, 0x5e, 0x8b, 0x11, 0x88, 0x6d}};
// {9a516b97-e7c1-451b-9165-c5035994a3f5}
inline constexpr CLSID kDisplaySwitchNvidia = {0x9a516b97, 0xe7c1, 0x451b, {0x91, 0x65, 0xc5, 0x03, 0x59, 0x94, 0xa3, 0xf5}};
// {6c4be3d5-831a-42ed-aa62-2aeb34c8cba4}
inline constexpr CLSID kDisplaySwitchIntel = {0x6c4be3d5, 0x831a, 0x42ed, {0xaa, 0x62, 0x2a, 0xeb, 0x34, 0xc8, 0xcb, 0xa4}};
// {a661981c-9742-4cf0-8298-8530aa65567d}
inline constexpr CLSID kDisplaySwitchVia = {0xa661981c, 0x9742, 0x4cf0, {0x82, 0x98, 0x85, 0x30, 0xaa, 0x65, 0x56, 0x7d}};
enum DisplaySwitchListKind : ULONG { kListDisplays = 0, kListViews = 1 };

// One interface for four vendor classes: the CLSID picks the vendor and the calls stay the same.
// The methods hold slots 3 to 6 in this order.
struct IDisplaySwitch : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE List(const wchar_t* adapterKey, ULONG* count, ULONG* ids, ULONG kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE Query(const wchar_t* adapterKey, ULONG view, ULONG* count, ULONG* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Set(const wchar_t* adapterKey, ULONG view, ULONG count, const ULONG* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Apply() = 0;
};

}  // namespace ovelcmd::display::gfx
