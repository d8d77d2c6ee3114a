// The drives SetupProbe examines, and its answer: is there a small
// solid-state cache disk beside the main disk?
#pragma once

#include <windows.h>

#include <string>

namespace setupprobe {

inline constexpr DWORD kDriveCount = 5;  // drive numbers 0 to 4
inline constexpr LONGLONG kCacheDiskMaxMB = 65536;

// One physical drive, "\\.\PHYSICALDRIVE<number>"; every query opens the
// device anew and closes it again.
class Disk {
public:
    explicit Disk(DWORD number) noexcept;

    // Opens with no access rights.
    [[nodiscard]] bool IsPresent() const noexcept;
    // Size in MiB from the geometry; -1 when the query fails.
    [[nodiscard]] LONGLONG GetSizeMB() const noexcept;
    // 1 on the USB bus, else 0 (also when the query fails).
    [[nodiscard]] int IsUsb() const noexcept;
    // Empty when the query fails or the drive reports no product id inside
    // its answer.
    [[nodiscard]] std::wstring GetProductId() const;
    // IDENTIFY DEVICE word 217 (nominal media rotation rate) is 1.
    [[nodiscard]] bool IsSolidState() const noexcept;

private:
    wchar_t path_[40];
};

// Present drives minus those on USB.
[[nodiscard]] int CountFixedDisks() noexcept;
// The cache disk's number, or -1.
[[nodiscard]] int FindCacheDisk();
// The program's exit code: 1 when there is a cache disk and at least two
// fixed disks, else 0.
[[nodiscard]] int ProbeResult();

}  // namespace setupprobe
