// BIOS functions of the simulated notebook, answered by the stand-ins of the
// BIOS-interface library (WTIRN.dll, TIRN3.dll, TIRN2.dll).
//
// All state is in the simulated notebook, component "Bios" (DWORDs unless
// said otherwise; a missing value reads as its default).
//
// Library-wide values:
//   InitResult    what InitBIOSInterface returns (0)
//   BiosMode      what GetBiosMode reports (1)
//   Absent        1: the libraries fail to load (LoadLibrary fails)
//   ErrorText     string given by GetTirnErrorMsgW ("BIOS error <code>")
//   BiosData      binary, copied to the start of GetBiosDataThroughDrvr's block
//   Calls         lines, one per CallBIOSInterface: "81: 81 81" is function
//                 0x81 with request bytes 81 81 (trailing zero bytes dropped;
//                 an all-zero request is "04:")
//   Entries       lines, one per other entry point: "<file> InitBIOSInterface",
//                 "<file> GetBiosMode", "<file> GetTirnErrorMsgW <code>"
//
// Per function code XX (two upper-case hex digits), checked in this order:
//   FnXX.Supported  0: the probe fails and every call returns 3 (1)
//   FnXX.ProbeAnswer the 16-bit word the probe gets in bytes 0-1, low byte
//                   first, with status 0 (the probe's answer); any other word
//                   is a BIOS that answers a function it lacks as done
//   FnXX.Status     non-zero: every call but the probe returns it, buffer and
//                   state untouched (0)
//   FnXX.Refuse     1: every call but the probe answers 0xFF in byte 0 (0)
// A function code not in the table returns 3. The probe (ovel/tirn/probe.h) is
// answered for every supported function.
//
// Function codes, their state values and bytes (b0 = first byte):
//   04  ModelName (string)  reply: the text, zero-terminated (at most 15 chars)
//   09  DisplayManagerEvent b0 stored
//   0B  FeatureFlags        reply b0 (bits set = 0x08 battery life extender,
//                           0x10 chargeable USB, 0x20 fast start not supported)
//   10  BrightnessLevel     read: reply b0           11  write: b0
//   2D  LcdBacklight        read: reply b0           2E  write: b0
//   2F  Touchpad            read: reply b0           30  write: b0
//   31  SilentMode          read: reply b0
//   32  SilentMode, SilentOption   write: SilentMode = b0, SilentOption = b2
//   65  BatteryLifeExtender read: reply b0           66  switch
//   67  ChargeableUsb       read: reply b0           68  switch
//   69  Wlan, Wwan, Bluetooth, Webcam, Microphone   read: reply b0-b4
//   6A  the same five       write: b0-b4, 2 leaves a device unchanged; reply b0-b4
//   6D  FastStartFlags      reply b1 (b0 0)
//   6E  FastStart           switch
//   74  EcoMode             switch
//   75  WirelessPower       0x81 on, 0x82 off (not when 2); any sub-command
//                           replies b0 = the state (0 off, 1 on, 2 not sequenced)
//   77  PowerMeter1..PowerMeter5   reply b0-b9, little-endian 16-bit words
//   78  KeyboardBacklightState (0x80: reply b0), KeyboardBacklightLevel and
//       KeyboardBacklightMaxLevel (0x81: reply b0, b1), 0x82: level = b1,
//       KeyboardBacklightAuto (0x83: 1 when b1 is 0, else 0)
//   79  MuteLed             0x81: b1 stored
//   7A  AirplaneLed (0x82: b2 stored), Function7AState (0x80: reply b2)
//   7F  FfsrAvailable (0x80: reply b0), Ffsr (0x81: reply b0; 0x82: Ffsr = 0)
//   81  FastBios            read/set
//   82  FastOn              read/set
//   84  Isct                read/set; the reply state also in b1
//   86  FeatureConfig       0x80: b1 stored
// "switch": b0 0x81 sets 1, 0x80 sets 0, anything else answers 0xFF; reply b0
// is the state. "read/set": b0 0x80 reads (reply b0), 0x81 sets b1 (0x81 and
// 0x80 read as 1 and 0) and replies the new state in b0, any other
// sub-command replies the state.
//
// Replies touch at most the first 11 bytes (the smallest buffer a caller
// passes), except the model name of function 04, which the engine reads from a
// 16-byte buffer.
#pragma once

#include <windows.h>

#include <string>

namespace tirnsim {

inline constexpr wchar_t kComponent[] = L"Bios";

// One CallBIOSInterface: records the request, answers it, returns the status.
int CallFunction(int function, unsigned char* buffer);

// The request as recorded in "Calls".
std::wstring FormatCall(int function, const unsigned char* buffer);

}  // namespace tirnsim
