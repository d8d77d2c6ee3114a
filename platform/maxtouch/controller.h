// The simulated touch-screen controller behind its USB HID bridge, as the
// stand-ins of hid.dll and cfgmgr32.dll present it to a program (TouchCtl):
// one device in the HID device-interface list, whose path names a pipe of
// the program's own; hid.dll starts the bridge process (mxtbridge.exe beside
// it) that serves the pipe as long as the program runs, and a little longer,
// so that what the program wrote last still reaches the controller.
//
// Simulated notebook component "TouchController" (DWORDs unless said
// otherwise; each optional):
//   Absent          1: no device in the list
//   PathPadding     about this many characters added to the device path, as
//                   "x\..\" steps that name the same pipe
//   Objects         object count of the table (20)
//   ConfigChecksum  the configuration checksum the command processor reports
//                   (set by the configuration tool; 0)
//   NoMessage       1: the command processor never sends its message
//   FailAfter       when set: the bridge is unplugged after sending this many
//                   reports on a connection
//   Writes          lines, one per one-byte write: "AAAA=VV" (hexadecimal)
//   Reads           lines, one per bus read: "AAAA+N" (hexadecimal address,
//                   decimal count)
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mxtsim {

inline constexpr wchar_t kComponent[] = L"TouchController";
inline constexpr wchar_t kProduct[] = L"Atmel maXTouch Control";
inline constexpr wchar_t kManufacturer[] = L"Atmel";
inline constexpr USHORT kVendorId = 0x03EB;
inline constexpr USHORT kProductId = 0x211D;
inline constexpr USHORT kRelease = 0x0100;
inline constexpr int kReportSize = 64;

// The device path of a program (by process id); empty when the controller
// is absent.
std::wstring DevicePath(DWORD programId);

// In the program: starts the bridge process for it once and waits until it
// serves.
void StartBridge();
// In the bridge process: serves the program's pipe until the program has
// ended and its last reports are handled.
int ServeBridge(DWORD programId);

// The controller's memory from address 0: information block, object table,
// table checksum, objects. Exposed for the tests of the stand-in.
std::vector<unsigned char> MemoryImage(int objectCount);
// The table checksum of the information block and table (24 bits).
std::uint32_t TableChecksum(const unsigned char* data, std::size_t size);

}  // namespace mxtsim
