// A program's mark that its window thread is busy in work of its own (a
// command) and since when. A watchdog whose harmless message the window does
// not answer reads it: a window thread busy for less than kLongestBusyMs is
// working, one silent outside any work, or longer than that, is hung. The
// mark is a small mapping named after the program's process, made by the
// program and read only when its owner is the program's account.
#pragma once

#include <ovel/security_ids.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <string>

namespace ovel {

// No single piece of work on the command server's thread takes this long:
// every wait in it is bounded well below (the longest are the 2 minutes of a
// WMI connection and the 60 s of a device rescan or a BIOS tool).
inline constexpr DWORD kLongestBusyMs = 180000;

inline std::wstring BusyMarkName(DWORD process_id) { return L"OvelBusyMark_" + std::to_wstring(process_id); }

// The mapping's bytes. `since` is written before `busy`, both as whole words.
struct BusyMarkRecord {
    volatile LONG busy;    // 1 while the work runs
    volatile LONG since;   // GetTickCount() when it began
};

// How a watchdog found the mark of a process.
struct BusyReading {
    bool marked = false;  // a mark of the expected owner exists
    bool busy = false;    // it says busy
    DWORD busy_ms = 0;    // for this long
};

// The mark of `process_id`, trusted only when `owner` made it.
inline BusyReading ReadBusyMark(DWORD process_id, const SidBytes& owner) {
    BusyReading reading;
    UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, BusyMarkName(process_id).c_str()));
    if (!mapping || owner.empty()) return reading;
    const SidBytes made_by = ObjectOwner(mapping.get());
    if (made_by.empty() || !SameSid(owner, const_cast<BYTE*>(made_by.data()))) return reading;
    UniqueMapView view(::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, sizeof(BusyMarkRecord)));
    if (!view) return reading;
    const auto* record = static_cast<const BusyMarkRecord*>(view.get());
    reading.marked = true;
    reading.busy = record->busy == 1;
    if (reading.busy) reading.busy_ms = ::GetTickCount() - static_cast<DWORD>(record->since);
    return reading;
}

// Busy for less than the longest a piece of work takes: not hung.
inline bool BusyNotHung(const BusyReading& reading) { return reading.busy && reading.busy_ms < kLongestBusyMs; }

}  // namespace ovel
