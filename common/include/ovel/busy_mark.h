// A program's mark that its window thread is busy in work of its own (a
// command) and since when. A watchdog whose harmless message the window does
// not answer reads it: a window thread busy for less than kLongestBusyMs is
// working, one silent outside any work, or longer than that, is hung. The
// mark is a small mapping made by the program, named after its process and a
// random number that its window holds (nobody can take the name before the
// program makes it), and read only when its owner is the program's account.
// A long piece of work made of steps (program waits one after another, say)
// reports each step (ReportWorkStep), which starts the mark's time again.
#pragma once

#include <ovel/security_ids.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <cwchar>
#include <string>

namespace ovel {

// No single step of work on the command server's thread takes this long:
// every wait in it is bounded well below (the longest are the 2 minutes of a
// WMI connection and the 60 s of a device rescan or a BIOS tool), and a
// command of several such waits reports each as a step.
inline constexpr DWORD kLongestBusyMs = 180000;

// Where the program's window keeps the mark's number (its class's window
// bytes): only the window's own process, or one above it, may change them.
inline constexpr int kBusyMarkWindowBytes = 0;

inline std::wstring BusyMarkName(DWORD process_id, DWORD number) {
    wchar_t hex[16];
    std::swprintf(hex, 16, L"%08lX", static_cast<unsigned long>(number));
    return L"OvelBusyMark_" + std::to_wstring(process_id) + L"_" + hex;
}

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

// The mark of the program whose window is `window`, trusted only when
// `owner` made it.
inline BusyReading ReadBusyMark(HWND window, const SidBytes& owner) {
    BusyReading reading;
    DWORD process_id = 0;
    if (!window || owner.empty() || !::GetWindowThreadProcessId(window, &process_id)) return reading;
    const auto number = static_cast<DWORD>(::GetWindowLongW(window, kBusyMarkWindowBytes));
    UniqueHandle mapping(
        ::OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, BusyMarkName(process_id, number).c_str()));
    if (!mapping) return reading;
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

// The message that tells the windows of a thread that its work has reached
// a new step; a marked program's window starts its mark's time again.
inline UINT WorkStepMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"OvelWorkStep");
    return message;
}

inline BOOL CALLBACK SendWorkStep(HWND window, LPARAM message) {
    ::SendMessageW(window, static_cast<UINT>(message), 0, 0);
    return TRUE;
}

// Tells the calling thread's own windows, directly (no other thread's
// message is taken meanwhile), that a new step of its work begins. Windows
// that do not know the message ignore it.
inline void ReportWorkStep() noexcept {
    const UINT message = WorkStepMessage();
    if (message != 0) ::EnumThreadWindows(::GetCurrentThreadId(), &SendWorkStep, static_cast<LPARAM>(message));
}

// A bounded wait that is one step of the calling thread's work.
inline DWORD WaitAsWorkStep(HANDLE object, DWORD limit_ms) noexcept {
    ReportWorkStep();
    return ::WaitForSingleObject(object, limit_ms);
}

}  // namespace ovel
