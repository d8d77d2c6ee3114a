// Entry points of the BIOS-interface library (WTIRN.dll, TIRN3.dll,
// TIRN2.dll), looked up by name with GetProcAddress. All use the C calling
// convention; GetBiosMode is exported by WTIRN.dll only.
#pragma once

extern "C" {

// Low byte 0: usable; 1, 2, 4: not usable.
typedef int(__cdecl* InitBIOSInterfaceFn)();
// Request in the first bytes of buffer, reply in the same bytes. 0: done.
typedef int(__cdecl* CallBIOSInterfaceFn)(int function, unsigned char* buffer);
// *mode 0: the library is not usable on this machine.
typedef int(__cdecl* GetBiosModeFn)(int* mode);
// Text of a status of 10 or more; capacity in characters.
typedef int(__cdecl* GetTirnErrorMsgWFn)(int code, wchar_t* text, int capacity);
// Fills a block of kBiosDataSize bytes with the BIOS data read through the driver.
typedef int(__cdecl* GetBiosDataThroughDrvrFn)(unsigned char* block);

}

namespace tirn {
inline constexpr int kBiosDataSize = 65536;
inline constexpr int kErrorTextCapacity = 256;
}  // namespace tirn
