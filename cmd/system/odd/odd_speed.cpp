/*
 * Sets the speed of the machine's optical drives by sending SCSI commands straight to the device.
 * ApplyOddSpeed walks the drive letters, opens an optical drive with OpenDriveDevice, sends an
 * inquiry and then the speed command, and closes the handle. Both commands are byte blocks that
 * ScsiPassThroughCommand wraps for DeviceIoControl. The Windows calls go through the function
 * table in g_io, which SetOddDriveIo can swap.
 */
#include <ovelcmd/system/odd_speed.h>

#include <ntddscsi.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <cwchar>

namespace ovelcmd {

namespace {

constexpr UINT kCdRomDrive = 5;  // DRIVE_CDROM
constexpr unsigned char kSenseLength = 24;
constexpr ULONG kTimeOutSeconds = 60;
// The INQUIRY command. Its fifth byte is the allocation length: 0x60 is 96 and has to stay equal
// to kInquiryLength.
constexpr unsigned char kInquiryCdb[6] = {0x12, 0x00, 0x00, 0x00, 0x60, 0x00};
constexpr DWORD kInquiryLength = 96;
constexpr DWORD kSpeedDataLength = 256;

// The request header followed by the sense data the driver returns.
struct PassThroughRequest {
    SCSI_PASS_THROUGH_DIRECT header;
    ULONG filler;
    UCHAR sense[32];
};

// The published 32-bit layout: an 80-byte block with the sense data at 48.
static_assert(sizeof(void*) != 4 || (sizeof(PassThroughRequest) == 80 && offsetof(PassThroughRequest, sense) == 48),
              "pass-through request layout");

UINT WindowsDriveType(const wchar_t* root) { return ::GetDriveTypeW(root); }

HANDLE WindowsOpen(const wchar_t* devicePath) {
    return ::CreateFileW(devicePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
}

BOOL WindowsControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
    return ::DeviceIoControl(device, code, in, inSize, out, outSize, returned, nullptr);
}

BOOL WindowsClose(HANDLE device) { return ::CloseHandle(device); }

constexpr OddDriveIo kWindowsIo = {&WindowsDriveType, &WindowsOpen, &WindowsControl, &WindowsClose};
std::atomic<const OddDriveIo*> g_io{&kWindowsIo};

const OddDriveIo& Io() noexcept { return *g_io.load(); }

bool IsCdRomRoot(const wchar_t* drive) noexcept {
    wchar_t root[8];
    // GetDriveTypeW wants a root path with a trailing backslash, so "D:" becomes "D:\".
    std::swprintf(root, 8, L"%ls\\", drive);
    return Io().driveType(root) == kCdRomDrive;
}

}  // namespace

// Null brings the Windows calls back. Only the pointer is kept, so the table must outlive its use
// here.
void SetOddDriveIo(const OddDriveIo* io) noexcept { g_io = io ? io : &kWindowsIo; }

HANDLE OpenDriveDevice(const wchar_t* drive) noexcept {
    // The length is tested before IsCdRomRoot, which formats the text into a buffer of eight
    // characters.
    if (!drive || std::wcslen(drive) > 2 || !IsCdRomRoot(drive)) return INVALID_HANDLE_VALUE;
    wchar_t path[16];
    std::swprintf(path, 16, L"\\\\.\\%ls", drive);
    HANDLE device = Io().open(path);
    // A null handle is turned into INVALID_HANDLE_VALUE, so callers have one failure value to
    // test.
    return device ? device : INVALID_HANDLE_VALUE;
}

// Returns -1 when the command block is refused or the control call fails, 1 when the device
// reports status 0, and 4 for another device status.
int ScsiPassThroughCommand(HANDLE drive, const unsigned char* cdb, unsigned char cdbLength, unsigned char* data,
                           DWORD dataLength, bool dataOut) noexcept {
    if (!cdb || cdbLength > sizeof(SCSI_PASS_THROUGH_DIRECT::Cdb)) return -1;
    PassThroughRequest request;
    std::memset(&request, 0, sizeof(request));
    request.header.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    request.header.PathId = 0;
    request.header.TargetId = 1;
    request.header.Lun = 0;
    request.header.CdbLength = cdbLength;
    request.header.SenseInfoLength = kSenseLength;
    request.header.DataIn = dataOut ? SCSI_IOCTL_DATA_OUT : SCSI_IOCTL_DATA_IN;
    request.header.DataTransferLength = dataLength;
    request.header.TimeOutValue = kTimeOutSeconds;
    request.header.DataBuffer = data;
    // The driver finds the sense area by its offset from the start of the request, so it has to
    // lie in the same block as the header.
    request.header.SenseInfoOffset = offsetof(PassThroughRequest, sense);
    std::memcpy(request.header.Cdb, cdb, cdbLength);
    DWORD returned = 0;
    if (!Io().control(drive, IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof(request), &request, sizeof(request),
                      &returned))
        return -1;
    if (request.header.ScsiStatus == 0) return 1;
    // On a device error the sense key (byte 2) and the additional sense code and qualifier (bytes
    // 12 and 13) reach the caller at the same positions in its data. A buffer of 13 bytes or less
    // is left alone, as index 13 would lie outside it.
    if (data && dataLength > 13) {
        data[2] = request.sense[2];
        data[12] = request.sense[12];
        data[13] = request.sense[13];
    }
    return 4;
}

int ScsiInquiry(HANDLE drive, unsigned char* data) noexcept {
    return ScsiPassThroughCommand(drive, kInquiryCdb, sizeof(kInquiryCdb), data, kInquiryLength, false);
}

int SetDriveSpeed(HANDLE drive, unsigned char* data, unsigned char speed) noexcept {
    const unsigned char cdb[12] = {0xFF, 0x07, 0xB0, 0x00, 0x00, 0x00, speed, 0x00, 0x00, 0x00, 0x00, 0xAA};
    return ScsiPassThroughCommand(drive, cdb, sizeof(cdb), data, kSpeedDataLength, false);
}

void ApplyOddSpeed(int low) noexcept {
    for (wchar_t letter = L'D'; letter <= L'Z'; ++letter) {
        const wchar_t drive[3] = {letter, L':', 0};
        if (!IsCdRomRoot(drive)) continue;
        HANDLE device = OpenDriveDevice(drive);
        if (device == INVALID_HANDLE_VALUE) continue;
        unsigned char data[kSpeedDataLength] = {};
        ScsiInquiry(device, data);
        SetDriveSpeed(device, data, low ? kOddSpeedLow : kOddSpeedHigh);
        Io().close(device);
    }
}

}  // namespace ovelcmd
