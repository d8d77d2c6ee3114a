#include <ovelcmd/system/odd_commands.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/system/odd_speed.h>

#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <cwchar>

namespace ovelcmd {

namespace {

DWORD WindowsMci(const wchar_t* command) { return ::mciSendStringW(command, nullptr, 0, nullptr); }
BOOL WindowsClose(HANDLE worker) { return ::CloseHandle(worker); }

constexpr OddEjectIo kWindowsIo = {&WindowsMci, &WindowsClose};
std::atomic<const OddEjectIo*> g_io{&kWindowsIo};

// The recorded eject worker in one word: its thread id above, its handle
// below (Windows handles have 32 significant bits, also in 64-bit
// processes), 0 for none. Whoever takes it out closes the handle: the
// command and the timer tick by exchange, the worker only while the record
// still names its own thread.
std::atomic<std::uint64_t> g_recorded{0};

std::uint64_t RecordOf(DWORD threadId, HANDLE worker) {
    return (static_cast<std::uint64_t>(threadId) << 32) |
           static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(worker));
}

HANDLE HandleOf(std::uint64_t record) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(static_cast<std::int32_t>(record & 0xFFFFFFFFu)));
}

void CloseRecord(std::uint64_t record) {
    if (record != 0) g_io.load()->closeWorker(HandleOf(record));
}

void ReleaseRecordedWorker() { CloseRecord(g_recorded.exchange(0)); }

DWORD WINAPI EjectWorker(void*) {
    const DWORD error = g_io.load()->sendMci(kOddDoorOpenCommand);
    if (error != 0) {
        wchar_t line[32];
        std::swprintf(line, 32, L"0x%x", static_cast<unsigned>(error));
        ::OutputDebugStringW(line);
    }
    const DWORD self = ::GetCurrentThreadId();
    std::uint64_t record = g_recorded.load();
    while ((record >> 32) == self) {
        if (g_recorded.compare_exchange_weak(record, 0)) {
            CloseRecord(record);
            break;
        }
    }
    return 0;
}

}  // namespace

void SetOddEjectIo(const OddEjectIo* io) noexcept { g_io = io ? io : &kWindowsIo; }

void OddControlTimer::OnTimer() { ReleaseRecordedWorker(); }

OddControlTimer& OddControl() noexcept {
    static OddControlTimer timer;
    return timer;
}

bool IsOddEjectRecorded() noexcept { return g_recorded.load() != 0; }

bool StartOddEject() noexcept {
    ReleaseRecordedWorker();
    OddControl().StopTimer();
    DWORD threadId = 0;
    // Suspended until recorded, so that its end finds its own record.
    HANDLE worker = ::CreateThread(nullptr, 0, &EjectWorker, nullptr, CREATE_SUSPENDED, &threadId);
    if (!worker) return false;
    CloseRecord(g_recorded.exchange(RecordOf(threadId, worker)));
    ::ResumeThread(worker);
    OddControl().StartTimer(kOddEjectTimerMs);
    return true;
}

}  // namespace ovelcmd

CmdOddControl::CmdOddEject::CmdOddEject() {
    SetDesc(L"Eject System ODD with SW logic. This command works with internal thread, and if this thread was not "
            L"terminated after 15 sec, command terminate is automatically");
}
void CmdOddControl::CmdOddEject::Run() { ovelcmd::StartOddEject(); }

CmdOddControl::CmdSetODDSpeed::CmdSetODDSpeed() {
    SetDesc(L"Set the ODD speed.");
    AddParam("STATUS", OVELCMD_TYPE_VALUE, L"Lowspeed(1), HighSpeed(0)");
}
void CmdOddControl::CmdSetODDSpeed::Run() {
    int status = -1;
    GetParam(0, status);
    if (status == 1) ovelcmd::ApplyOddSpeed(1);
    else if (status == 0) ovelcmd::ApplyOddSpeed(0);
}
