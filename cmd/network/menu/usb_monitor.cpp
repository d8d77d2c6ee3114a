#include <ovelcmd/network/pc_info.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/engine.h>

#include <hwfeat/HwFeat.h>

#include <ovel/never_destroyed.h>
#include <ovel/registry.h>
#include <ovel/trace.h>

#include <atomic>
#include <cstdio>
#include <cwchar>

namespace ovelcmd {

namespace {

bool ReadMouseCount(HKEY key, DWORD& count) {
    DWORD value = 0;
    if (!ovel::ReadRegistryNumber(key, L"Count", value)) return false;
    count = value;
    return true;
}

// Only while the touchpad is set to switch off with a USB mouse.
void TellDisplayManager(LPARAM change, const wchar_t* line) {
    int state = 0;
    if (GetTouchpadAutoLockingEnableStatus(&state) == 0 || state != 1) return;
    ::OutputDebugStringW(line);
    if (HWND manager = ::FindWindowW(nullptr, L"-Display Manager-"))
        ::PostMessageW(manager, kWmDisplayManagerEvent, kUsbMouseEvent, change);
}

void StopUsbMonitorAtRelease() noexcept { TheUsbMonitor().Stop(); }

}  // namespace

USBMonitorThread::USBMonitorThread() : Thread(L"USBMonitorThread") { ::InitializeCriticalSection(&lock_); }

USBMonitorThread::~USBMonitorThread() {
    Stop();
    ::DeleteCriticalSection(&lock_);
}

bool USBMonitorThread::IsWatching() const noexcept { return watching_ != 0; }

void USBMonitorThread::Start() {
    ::EnterCriticalSection(&lock_);
    if (watching_ == 0) {
        StopThread();  // a watch that ended by itself
        stop_.reset();
        stop_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!stop_) ovel::TraceFormat(L"Error in 2nd CreateEvent (%d)", static_cast<long>(::GetLastError()));
        watching_ = 1;
        try {
            StartThread();
            AddReleaseStep(&StopUsbMonitorAtRelease);
        } catch (...) {
            watching_ = 0;
            ::OutputDebugStringW(L"USB monitor: the watch thread did not start");
        }
    }
    ::LeaveCriticalSection(&lock_);
}

void USBMonitorThread::Stop() {
    ::EnterCriticalSection(&lock_);
    if (stop_) ::SetEvent(stop_.get());
    StopThread();
    stop_.reset();
    watching_ = 0;
    ::LeaveCriticalSection(&lock_);
}

void USBMonitorThread::OnThread() {
    HKEY key = nullptr;
    const LONG opened = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMouseEnumKey, 0, KEY_READ | KEY_NOTIFY, &key);
    if (opened != ERROR_SUCCESS) {
        ovel::TraceFormat(L"Error in RegOpenKeyEx (%d)", opened);
        key = nullptr;
    }
    DWORD last = 0;  // no count read yet: no mouse
    HANDLE change = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!change) ovel::TraceFormat(L"Error in CreateEvent (%d)", static_cast<long>(::GetLastError()));
    HANDLE stop = stop_.get();  // Stop waits for this thread before it closes the event

    // The watch is armed again before the count is read: a change between
    // the read and a later arming would otherwise go unseen.
    auto arm = [&] {
        const LONG armed = ::RegNotifyChangeKeyValue(
            key, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES | REG_NOTIFY_CHANGE_LAST_SET |
                      REG_NOTIFY_CHANGE_SECURITY, change,
            TRUE);
        if (armed != ERROR_SUCCESS) std::printf("Error in RegNotifyChangeKeyValue (%ld).\n", static_cast<long>(armed));
        return armed == ERROR_SUCCESS;
    };
    bool armed = arm();
    // The first count too is read once the watch is armed.
    if (key) ReadMouseCount(key, last);
    while (armed) {
        const HANDLE events[2] = {change, stop};
        const DWORD woke = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0) {
            armed = arm();
            DWORD count = 0;
            if (!ReadMouseCount(key, count) || count == last) continue;
            if (last == 0) TellDisplayManager(0, L"Mouse Insert");
            else if (count == 0) TellDisplayManager(1, L"Mouse ejected");
            last = count;
            continue;
        }
        // The stop event, or a wait that failed: a failed wait would fail
        // again at once, so the watch ends.
        if (woke != WAIT_OBJECT_0 + 1)
            ovel::TraceFormat(L"USB monitor: wait failed (%d)", static_cast<long>(::GetLastError()));
        break;
    }
    if (key) {
        const LONG closed = ::RegCloseKey(key);
        if (closed != ERROR_SUCCESS) std::printf("Error in RegCloseKey (%ld).\n", static_cast<long>(closed));
    }
    if (change && !::CloseHandle(change)) std::printf("Error in CloseHandle.\n");
    std::fflush(stdout);
    watching_ = 0;
}

// Never destroyed: the watch thread is ended by OVELCMD_Release, never
// waited for under the loader lock.
USBMonitorThread& TheUsbMonitor() noexcept {
    static ovel::NeverDestroyed<USBMonitorThread> monitor;
    return monitor.get();
}


}  // namespace ovelcmd

CmdUSBMonitor::USBMonitorStart::USBMonitorStart() { SetDesc(L"Start USB monitoring."); }

void CmdUSBMonitor::USBMonitorStart::Run() { ovelcmd::TheUsbMonitor().Start(); }

CmdUSBMonitor::USBMonitorStop::USBMonitorStop() { SetDesc(L"Stop USB monitoring."); }

void CmdUSBMonitor::USBMonitorStop::Run() { ovelcmd::TheUsbMonitor().Stop(); }
