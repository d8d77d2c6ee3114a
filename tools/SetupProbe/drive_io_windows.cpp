/*
 * Forwards the drive calls straight to Win32; no overlapped flag or structure is passed, so each
 * request has finished when DriveControl returns.
 */
#include "drive_io.h"

namespace setupprobe {

HANDLE OpenDrive(const wchar_t* devicePath, DWORD access) noexcept {
    return ::CreateFileW(devicePath, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

BOOL DriveControl(HANDLE drive, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                  DWORD* returned) noexcept {
    return ::DeviceIoControl(drive, code, in, inSize, out, outSize, returned, nullptr);
}

void CloseDrive(HANDLE drive) noexcept { ::CloseHandle(drive); }

}  // namespace setupprobe
