// SetupProbe's drive calls answered by the simulated notebook's disks
// (component "Disks"). Linked into the program's test build in place of
// drive_io_windows.cpp.
//
//   ReadWrite            0: every open for reading and writing fails, as
//                        without administrator rights (1)
//   Drive<n>.Present     1: "\\.\PHYSICALDRIVE<n>" exists (0)
//   Drive<n>.SizeMB      size reported by the geometry (500000)
//   Drive<n>.Bus         STORAGE_BUS_TYPE (11, SATA; 7 is USB)
//   Drive<n>.Rotation    IDENTIFY DEVICE word 217 (7200; 1 solid-state)
//   Drive<n>.ProductId   string, placed after the device descriptor ("")
//   Drive<n>.ProductIdOffset  the offset the descriptor reports instead of
//                        the id's own (unset: where the id is)
//   Drive<n>.GeometryFails, Drive<n>.IdentifyFails  1: that query fails
//   Identified           lines: the drive number of each IDENTIFY DEVICE
#include "../drive_io.h"

#include <simnb/state.h>

#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace setupprobe {

namespace {

constexpr wchar_t kDisks[] = L"Disks";
// Added to the drive number to form the handle. It keeps drive 0 from yielding a null handle,
// which OpenedDrive takes as a failed open.
constexpr std::uintptr_t kHandleBase = 0x5D00;
// Size of the fixed part of the answer, and so the offset at which the product id starts.
constexpr DWORD kDescriptorBytes = 40;

// Name(3, L"Bus") gives "Drive3.Bus", the form in which the tests store their values.
std::wstring Name(DWORD number, const wchar_t* value) { return L"Drive" + std::to_wstring(number) + L"." + value; }
DWORD Value(DWORD number, const wchar_t* value, DWORD fallback) {
    return simnb::GetDword(kDisks, Name(number, value), fallback);
}
// Reverses the addition in OpenDrive: handle 0x5D03 is drive 3. Only handles made there give a
// meaningful number.
DWORD NumberOf(HANDLE drive) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(drive) - kHandleBase); }

void PutDword(unsigned char* bytes, DWORD value) { std::memcpy(bytes, &value, sizeof value); }

// Returns FALSE so that a handler can set the error and leave in one statement, as a failing
// Windows call would.
BOOL Fail(DWORD error) {
    ::SetLastError(error);
    return FALSE;
}

BOOL Geometry(DWORD number, void* out, DWORD outSize, DWORD* returned) {
    if (Value(number, L"GeometryFails", 0) || outSize < sizeof(DISK_GEOMETRY)) return Fail(ERROR_IO_DEVICE);
    DISK_GEOMETRY geometry = {};
    // A cylinder is 1 * 2048 * 512 = 1048576 bytes, so the cylinder count is the size in MiB and
    // GetSizeMB returns exactly the value set.
    geometry.Cylinders.QuadPart = Value(number, L"SizeMB", 500000);  // one MiB a cylinder
    geometry.MediaType = FixedMedia;
    geometry.TracksPerCylinder = 1;
    geometry.SectorsPerTrack = 2048;
    geometry.BytesPerSector = 512;
    std::memcpy(out, &geometry, sizeof geometry);
    *returned = sizeof geometry;
    return TRUE;
}

BOOL Descriptor(DWORD number, void* out, DWORD outSize, DWORD* returned) {
    const std::wstring id = simnb::GetString(kDisks, Name(number, L"ProductId"), L"");
    std::vector<unsigned char> answer(kDescriptorBytes);
    PutDword(answer.data() + 28, Value(number, L"Bus", 11));
    // Without an id the offset field stays 0 and the answer ends after the 40 fixed bytes.
    if (!id.empty()) {
        // Keeps only the low byte of each character, which is enough for the plain ASCII ids of
        // the tests.
        for (wchar_t c : id) answer.push_back(static_cast<unsigned char>(c));
        answer.push_back(0);
        PutDword(answer.data() + 16, Value(number, L"ProductIdOffset", kDescriptorBytes));
    }
    PutDword(answer.data(), kDescriptorBytes);
    PutDword(answer.data() + 4, static_cast<DWORD>(answer.size()));
    // A short buffer gets the beginning of the answer and still succeeds. IsUsb asks for 37 bytes,
    // which include the bus type at 28.
    const DWORD n = outSize < answer.size() ? outSize : static_cast<DWORD>(answer.size());
    std::memcpy(out, answer.data(), n);
    *returned = n;
    return TRUE;
}

BOOL Identify(DWORD number, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
    // Checks the layout the caller must build: 32 bytes in, 528 out, and the IDENTIFY command at
    // byte 10.
    if (inSize < 32 || outSize < 528 || static_cast<const unsigned char*>(in)[10] != 0xEC)
        return Fail(ERROR_INVALID_PARAMETER);
    // Recorded before the failure check, so a drive set to fail its IDENTIFY still appears in the
    // list.
    simnb::AppendLine(kDisks, L"Identified", std::to_wstring(number));
    if (Value(number, L"IdentifyFails", 0)) return Fail(ERROR_IO_DEVICE);
    auto* bytes = static_cast<unsigned char*>(out);
    // Clears bytes 4 to 527 and leaves the first four, where the caller has put its buffer size.
    std::memset(bytes + 4, 0, 524);
    const DWORD rotation = Value(number, L"Rotation", 7200);
    // Word 217 is at byte 434 of the data, which begins at 16. The low byte goes first: 7200 is
    // stored as 0x20, 0x1C.
    bytes[16 + 434] = static_cast<unsigned char>(rotation & 0xFF);
    bytes[16 + 435] = static_cast<unsigned char>(rotation >> 8);
    *returned = 528;
    return TRUE;
}

}  // namespace

HANDLE OpenDrive(const wchar_t* devicePath, DWORD access) noexcept {
    constexpr wchar_t kPrefix[] = L"\\\\.\\PHYSICALDRIVE";
    const size_t prefix = std::wcslen(kPrefix);
    if (std::wcsncmp(devicePath, kPrefix, prefix) != 0) return INVALID_HANDLE_VALUE;
    const DWORD number = std::wcstoul(devicePath + prefix, nullptr, 10);
    // Presence is tested before access, so a missing drive reports "not found" even when opens for
    // reading and writing are refused.
    if (!Value(number, L"Present", 0)) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Applies only when access is asked for. An open with no rights still succeeds, and that is
    // how IsPresent sees drives without administrator rights.
    if ((access & (GENERIC_READ | GENERIC_WRITE)) && !simnb::GetDword(kDisks, L"ReadWrite", 1)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(kHandleBase + number);
}

BOOL DriveControl(HANDLE drive, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                  DWORD* returned) noexcept {
    const DWORD number = NumberOf(drive);
    *returned = 0;
    switch (code) {
        case IOCTL_DISK_GET_DRIVE_GEOMETRY: return Geometry(number, out, outSize, returned);
        case IOCTL_STORAGE_QUERY_PROPERTY: {
            const auto* query = static_cast<const STORAGE_PROPERTY_QUERY*>(in);
            if (inSize < sizeof *query || query->PropertyId != StorageDeviceProperty ||
                query->QueryType != PropertyStandardQuery)
                return Fail(ERROR_INVALID_PARAMETER);
            return Descriptor(number, out, outSize, returned);
        }
        case 0x7C088: return Identify(number, in, inSize, out, outSize, returned);
        // A new kind of drive query needs its own case here, or it fails in the test build.
        default: return Fail(ERROR_INVALID_FUNCTION);
    }
}

// The handle is only a number, so there is nothing to release.
void CloseDrive(HANDLE) noexcept {}

}  // namespace setupprobe
