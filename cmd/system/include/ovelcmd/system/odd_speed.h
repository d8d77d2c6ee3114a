// Optical-drive requests and the drive speed routine: the maker's speed
// command (vendor operation code FF) sent through SCSI pass-through to every
// CD-ROM drive from D: to Z:. Silent mode slows the drives with it.
#pragma once

#include <windows.h>

namespace ovelcmd {

inline constexpr unsigned char kOddSpeedLow = 0x00;
inline constexpr unsigned char kOddSpeedHigh = 0xFF;

// The drive device ("\\.\E:") of a CD-ROM drive root ("E:"), opened for
// reading and writing; INVALID_HANDLE_VALUE for any other drive or when the
// open fails.
HANDLE OpenDriveDevice(const wchar_t* drive) noexcept;
// One SCSI pass-through request: -1 when the request fails, 1 when the
// device answers with status good, 4 otherwise (the sense key, sense code and
// qualifier are then copied to data[2], data[12], data[13]).
int ScsiPassThroughCommand(HANDLE drive, const unsigned char* cdb, unsigned char cdbLength, unsigned char* data,
                           DWORD dataLength, bool dataOut) noexcept;
int ScsiInquiry(HANDLE drive, unsigned char* data) noexcept;                         // 96 bytes in
int SetDriveSpeed(HANDLE drive, unsigned char* data, unsigned char speed) noexcept;  // 256 bytes in

// low non-zero: every CD-ROM drive to its lowest speed; 0: to its highest.
void ApplyOddSpeed(int low) noexcept;

// The Windows calls behind the drive requests; a test puts its own in (null
// restores Windows').
struct OddDriveIo {
    UINT (*driveType)(const wchar_t* root);
    HANDLE (*open)(const wchar_t* devicePath);
    BOOL (*control)(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);
    BOOL (*close)(HANDLE device);
};
void SetOddDriveIo(const OddDriveIo* io) noexcept;

}  // namespace ovelcmd
