// Stand-in of Windows' hid.dll for the simulated touch-controller bridge:
// every handle is the bridge (the only device the stand-in of cfgmgr32.dll
// lists), whose reports travel through the pipe the handle was opened on.
#include "controller.h"

// The header declares the functions without C linkage.
extern "C" {
#include <hidsdi.h>
}

#include <cstring>
#include <cwchar>

namespace {

// hid.dll's answer to HidP_* calls that succeed.
constexpr NTSTATUS kHidpSuccess = static_cast<NTSTATUS>(0x00110000);

// The parsed-data token handed out; HidP_GetCaps checks it.
struct Preparsed {
    ULONG tag = 0x4D585420;
} g_preparsed;

BOOLEAN CopyString(const wchar_t* text, PVOID buffer, ULONG bytes) {
    if (!buffer || bytes < sizeof(wchar_t)) return FALSE;
    const std::size_t room = bytes / sizeof(wchar_t);
    std::wcsncpy(static_cast<wchar_t*>(buffer), text, room);
    static_cast<wchar_t*>(buffer)[room - 1] = L'\0';
    return TRUE;
}

}  // namespace

extern "C" {

void NTAPI HidD_GetHidGuid(LPGUID guid) {
    // GUID_DEVINTERFACE_HID
    static const GUID kHid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
    if (guid) *guid = kHid;
    mxtsim::StartBridge();
}

BOOLEAN NTAPI HidD_GetAttributes(HANDLE, PHIDD_ATTRIBUTES attributes) {
    if (!attributes) return FALSE;
    attributes->Size = sizeof *attributes;
    attributes->VendorID = mxtsim::kVendorId;
    attributes->ProductID = mxtsim::kProductId;
    attributes->VersionNumber = mxtsim::kRelease;
    return TRUE;
}

BOOLEAN NTAPI HidD_GetSerialNumberString(HANDLE, PVOID buffer, ULONG bytes) { return CopyString(L"", buffer, bytes); }
BOOLEAN NTAPI HidD_GetManufacturerString(HANDLE, PVOID buffer, ULONG bytes) {
    return CopyString(mxtsim::kManufacturer, buffer, bytes);
}
BOOLEAN NTAPI HidD_GetProductString(HANDLE, PVOID buffer, ULONG bytes) {
    return CopyString(mxtsim::kProduct, buffer, bytes);
}
BOOLEAN NTAPI HidD_GetIndexedString(HANDLE, ULONG, PVOID, ULONG) { return FALSE; }
BOOLEAN NTAPI HidD_SetFeature(HANDLE, PVOID, ULONG) { return FALSE; }
BOOLEAN NTAPI HidD_GetFeature(HANDLE, PVOID, ULONG) { return FALSE; }
BOOLEAN NTAPI HidD_GetInputReport(HANDLE, PVOID, ULONG) { return FALSE; }
BOOLEAN NTAPI HidD_SetNumInputBuffers(HANDLE, ULONG) { return TRUE; }

BOOLEAN NTAPI HidD_GetPreparsedData(HANDLE, PHIDP_PREPARSED_DATA* data) {
    if (!data) return FALSE;
    *data = reinterpret_cast<PHIDP_PREPARSED_DATA>(&g_preparsed);
    return TRUE;
}
BOOLEAN NTAPI HidD_FreePreparsedData(PHIDP_PREPARSED_DATA) { return TRUE; }

NTSTATUS NTAPI HidP_GetCaps(PHIDP_PREPARSED_DATA data, PHIDP_CAPS caps) {
    if (!caps || data != reinterpret_cast<PHIDP_PREPARSED_DATA>(&g_preparsed))
        return static_cast<NTSTATUS>(0xC0110001);  // HIDP_STATUS_INVALID_PREPARSED_DATA
    std::memset(caps, 0, sizeof *caps);
    caps->UsagePage = 0xFF00;
    caps->Usage = 0x0001;
    caps->InputReportByteLength = mxtsim::kReportSize;
    caps->OutputReportByteLength = mxtsim::kReportSize;
    return kHidpSuccess;
}

}  // extern "C"
