// Optical drives of the simulated notebook (component "Odd") for the
// program's test build: put in place of Windows' drive calls before the
// program starts.
//
//   CdRoms     string, the letters of the CD-ROM drives ("E")
//   OpenFails  string, letters whose device does not open ("")
//   Requests   lines, one per SCSI request: "E: 12" (inquiry),
//              "E: FF 07 B0 00 00 00 <value> 00 00 00 00 AA" (speed)
#include <ovelcmd/system/odd_speed.h>

#include <simnb/state.h>

#include <ntddscsi.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kOdd[] = L"Odd";
constexpr std::uintptr_t kHandleBase = 0x0DD0;

bool Listed(const wchar_t* value, wchar_t letter) {
    return simnb::GetString(kOdd, value, L"").find(letter) != std::wstring::npos;
}

UINT DriveType(const wchar_t* root) { return Listed(L"CdRoms", root[0]) ? DRIVE_CDROM : DRIVE_NO_ROOT_DIR; }

HANDLE Open(const wchar_t* devicePath) {
    // "\\.\E:"
    const wchar_t letter = devicePath[4];
    if (!Listed(L"CdRoms", letter) || Listed(L"OpenFails", letter)) return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(kHandleBase + letter);
}

BOOL Control(HANDLE device, DWORD code, void* in, DWORD, void*, DWORD, DWORD* returned) {
    if (code != IOCTL_SCSI_PASS_THROUGH_DIRECT) return FALSE;
    const auto* request = static_cast<const SCSI_PASS_THROUGH_DIRECT*>(in);
    std::wstring line(1, static_cast<wchar_t>(reinterpret_cast<std::uintptr_t>(device) - kHandleBase));
    line += L":";
    for (UCHAR i = 0; i < request->CdbLength; ++i) {
        wchar_t hex[4];
        std::swprintf(hex, 4, L" %02X", request->Cdb[i]);
        line += hex;
        if (request->Cdb[0] == 0x12) break;  // the inquiry by its code alone
    }
    simnb::AppendLine(kOdd, L"Requests", line);
    *returned = 0;
    return TRUE;
}

BOOL Close(HANDLE) { return TRUE; }

const ovelcmd::OddDriveIo kSimulatedDrives = {&DriveType, &Open, &Control, &Close};

const bool g_installed = (ovelcmd::SetOddDriveIo(&kSimulatedDrives), true);

}  // namespace
