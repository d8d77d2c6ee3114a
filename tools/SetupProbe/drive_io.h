// The Windows calls behind SetupProbe's drive queries. The program links the
// Windows ones (drive_io_windows.cpp); its test build links drives of the
// simulated notebook in their place.
#pragma once

#include <windows.h>

namespace setupprobe {

// CreateFileW of a device path, shared for reading and writing, existing
// device only; INVALID_HANDLE_VALUE on failure.
HANDLE OpenDrive(const wchar_t* devicePath, DWORD access) noexcept;
BOOL DriveControl(HANDLE drive, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                  DWORD* returned) noexcept;
void CloseDrive(HANDLE drive) noexcept;

}  // namespace setupprobe
