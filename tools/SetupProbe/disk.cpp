/*
 * Looks for a solid-state cache disk among the physical drives by sending device control requests
 * to each of them. Every Disk query opens the drive through OpenedDrive, sends at most one request
 * with DriveControl and lets the destructor close the handle, so nothing stays open between
 * queries. FindCacheDisk collects the present drives that are not on USB and narrows them by
 * rotation rate, then size, then product id, stopping once no more than one candidate is left.
 * ProbeResult also demands a second fixed disk. Nothing is cached: each call asks the drives
 * again.
 */
#include "disk.h"

#include "drive_io.h"

#include <ovel/text.h>

#include <winioctl.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace setupprobe {

namespace {

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kUsbBus = 7;  // BusTypeUsb
constexpr DWORD kProductIdBytes = 22;
constexpr DWORD kDescriptorAnswerBytes = 2048;
// The device descriptor up to and including its first raw property byte.
constexpr DWORD kBusQueryAnswerBytes = 37;
constexpr DWORD kProductIdOffsetField = 16;  // STORAGE_DEVICE_DESCRIPTOR::ProductIdOffset
constexpr DWORD kBusTypeField = 28;          // STORAGE_DEVICE_DESCRIPTOR::BusType

// SMART_RCV_DRIVE_DATA with ATA IDENTIFY DEVICE: the input block's buffer
// size and command register, the output block's IDENTIFY data.
constexpr DWORD kSmartReceiveDriveData = 0x7C088;
constexpr DWORD kIdentifyInBytes = 32;
constexpr DWORD kIdentifyOutBytes = 528;
constexpr DWORD kIdentifyBytes = 512;
constexpr DWORD kCommandRegister = 10;  // cBufferSize (4) + six IDE registers
constexpr unsigned char kIdentifyDevice = 0xEC;
constexpr DWORD kIdentifyData = 16;  // cBufferSize (4) + DRIVERSTATUS (12)
constexpr DWORD kRotationRateWord = 217;

// Copies the bytes because a field inside a raw answer buffer cannot be read portably through a
// DWORD pointer.
DWORD ReadDword(const unsigned char* bytes) noexcept {
    DWORD value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// An open drive, closed when it goes.
class OpenedDrive {
public:
    OpenedDrive(const wchar_t* path, DWORD access) noexcept : handle_(OpenDrive(path, access)) {}
    // A failed open leaves nothing to close, so the handle is tested first.
    ~OpenedDrive() {
        if (*this) CloseDrive(handle_);
    }
    // A copy would close the same handle twice.
    OpenedDrive(const OpenedDrive&) = delete;
    OpenedDrive& operator=(const OpenedDrive&) = delete;
    explicit operator bool() const noexcept { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const noexcept { return handle_; }

private:
    HANDLE handle_;
};

// The standard query of the device property into `answer`; the bytes
// returned, or 0 when the query fails.
DWORD QueryDeviceDescriptor(HANDLE drive, unsigned char* answer, DWORD answerBytes) noexcept {
    STORAGE_PROPERTY_QUERY query = {};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    DWORD returned = 0;
    if (!DriveControl(drive, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, answer, answerBytes, &returned))
        return 0;
    // The result never exceeds the buffer, so callers can use it as the bound for reading the
    // answer.
    return returned < answerBytes ? returned : answerBytes;
}

}  // namespace

// The prefix has 17 characters and a DWORD at most 10 digits, so with the final zero 28 of the 40
// places are enough.
Disk::Disk(DWORD number) noexcept { std::swprintf(path_, 40, L"\\\\.\\PHYSICALDRIVE%lu", number); }

// Asking for no access lets this succeed where opening for reading and writing is refused.
bool Disk::IsPresent() const noexcept { return static_cast<bool>(OpenedDrive(path_, 0)); }

LONGLONG Disk::GetSizeMB() const noexcept {
    OpenedDrive drive(path_, 0);
    DISK_GEOMETRY geometry = {};
    DWORD returned = 0;
    if (!drive || !DriveControl(drive.get(), IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry,
                                &returned)) {
        std::printf("GetDriveGeometry failed. Error %ld.\n", static_cast<long>(::GetLastError()));
        return -1;
    }
    // Cylinders is 64 bits wide and comes first, so the whole product is computed in 64 bits. For
    // example, 32000 cylinders * 1 track * 2048 sectors * 512 bytes gives 32000 MiB.
    const LONGLONG bytes = geometry.Cylinders.QuadPart * geometry.TracksPerCylinder * geometry.SectorsPerTrack *
                           static_cast<LONGLONG>(geometry.BytesPerSector);
    return bytes / (1024 * 1024);
}

int Disk::IsUsb() const noexcept {
    OpenedDrive drive(path_, kReadWrite);
    if (!drive) return 0;
    unsigned char answer[40] = {};
    const DWORD returned = QueryDeviceDescriptor(drive.get(), answer, kBusQueryAnswerBytes);
    // The bus type fills bytes 28 to 31, so an answer shorter than 32 bytes does not count as USB.
    return returned >= kBusTypeField + 4 && ReadDword(answer + kBusTypeField) == kUsbBus ? 1 : 0;
}

std::wstring Disk::GetProductId() const {
    ::OutputDebugStringW(path_);
    OpenedDrive drive(path_, kReadWrite);
    if (!drive) return {};
    std::vector<unsigned char> answer(kDescriptorAnswerBytes);
    const DWORD returned = QueryDeviceDescriptor(drive.get(), answer.data(), kDescriptorAnswerBytes);
    if (returned < kProductIdOffsetField + 4) return {};
    // The offset comes from the drive: only an id inside the answer counts
    // (0 means the drive reports none).
    const DWORD offset = ReadDword(answer.data() + kProductIdOffsetField);
    if (offset == 0 || offset >= returned) return {};
    // Stops at 22 bytes, at the end of the answer or at a zero, whichever comes first. "SSD P4
    // cache" at offset 40 of a 53-byte answer ends at length 12, on its zero.
    DWORD length = 0;
    while (length < kProductIdBytes && offset + length < returned && answer[offset + length] != 0) ++length;
    const char* bytes = reinterpret_cast<const char*>(answer.data() + offset);
    const std::wstring id = ovel::Widen(std::string_view(bytes, length), CP_THREAD_ACP);
    ::OutputDebugStringW(id.c_str());
    return id;
}

bool Disk::IsSolidState() const noexcept {
    OpenedDrive drive(path_, kReadWrite);
    if (!drive) return false;
    unsigned char in[kIdentifyInBytes] = {};
    unsigned char out[kIdentifyOutBytes] = {};
    const DWORD bufferSize = kIdentifyBytes;
    std::memcpy(in, &bufferSize, sizeof bufferSize);
    std::memcpy(out, &bufferSize, sizeof bufferSize);
    in[kCommandRegister] = kIdentifyDevice;
    DWORD returned = 0;
    if (!DriveControl(drive.get(), kSmartReceiveDriveData, in, sizeof in, out, sizeof out, &returned)) return false;
    // Word 217 starts at byte 16 + 434 = 450 of the output, low byte first. A rate of 7200
    // (0x1C20) arrives as 0x20, 0x1C and a solid-state drive's 1 as 1, 0.
    const unsigned char* word = out + kIdentifyData + 2 * kRotationRateWord;
    return (word[0] | (word[1] << 8)) == 1;
}

// An absent drive cannot be opened, so IsUsb gives 0 for it and the subtraction removes only
// drives that were found.
int CountFixedDisks() noexcept {
    int present = 0;
    for (DWORD number = 0; number < kDriveCount; ++number)
        if (Disk(number).IsPresent()) ++present;
    int usb = 0;
    for (DWORD number = 0; number < kDriveCount; ++number) usb += Disk(number).IsUsb();
    return present - usb;
}

int FindCacheDisk() {
    const int count = CountFixedDisks();
    if (count == -1) {
        ::OutputDebugStringW(L"The Disk Number is wrong.");
        return -1;
    }
    if (count <= 0) return -1;

    // Every present drive that is not on USB, whatever its number: a stick
    // ahead of the internal disks must not hide the last of them.
    std::vector<DWORD> fixed;
    for (DWORD number = 0; number < kDriveCount; ++number) {
        const Disk disk(number);
        if (disk.IsPresent() && !disk.IsUsb()) fixed.push_back(number);
    }

    // First pass, by rotation rate alone. A single solid-state drive is returned whatever its
    // size, and none leaves -1.
    int result = -1;
    int found = 0;
    for (DWORD number : fixed) {
        if (!Disk(number).IsSolidState()) continue;
        ++found;
        result = static_cast<int>(number);
    }
    if (found <= 1) return result;

    // A failed size query (-1) passes as small.
    auto small = [](const Disk& disk) { return disk.GetSizeMB() <= kCacheDiskMaxMB; };
    // Only the counter restarts. The result keeps the last solid-state drive of the first pass,
    // which is the answer when none of them is small.
    found = 0;
    for (DWORD number : fixed) {
        const Disk disk(number);
        if (!disk.IsSolidState() || !small(disk)) continue;
        ++found;
        result = static_cast<int>(number);
    }
    if (found <= 1) return result;

    // Several small drives remain. The last one whose id contains either text wins, and without a
    // match the last small drive from the pass above stands.
    for (DWORD number : fixed) {
        const Disk disk(number);
        if (!disk.IsSolidState() || !small(disk)) continue;
        const std::wstring id = disk.GetProductId();
        if (id.find(L"i100") != std::wstring::npos || id.find(L"P4") != std::wstring::npos)
            result = static_cast<int>(number);
    }
    return result;
}

// A lone solid-state disk is found by the search but fails the count of two, so it gives 0.
int ProbeResult() { return FindCacheDisk() != -1 && CountFixedDisks() >= 2 ? 1 : 0; }

}  // namespace setupprobe
