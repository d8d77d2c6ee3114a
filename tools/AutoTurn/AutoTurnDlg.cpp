/*
 * Decides when the display turns and keeps the two locks that can stop it. Sensor callbacks store
 * axis values and call EvaluateOrientation under rotation_lock_; a new angle passes to the
 * window's thread, waits in a timer and then reaches RotateDisplay, which asks both locks before
 * turning. The hardware lock is a file whose existence counts, flipped by a key. The software lock
 * is a list of process ids, changed by messages, pruned by a periodic timer and written back only
 * after a change.
 */
#include "AutoTurnDlg.h"

#include "autoturn_messages.h"
#include "lock_files.h"
#include "lock_key.h"
#include "resource.h"

#include <ovel/file_exists.h>
#include <ovel/module_path.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>
#include <ovel/window_icons.h>

#include <ovelmfc/app.h>
#include <ovelmfc/handoff.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace autoturn;

// Also the longest a changed holder list normally waits to be saved, because AddHolder and
// RemoveHolder only mark it dirty.
constexpr UINT kLockCheckMs = 500;
constexpr UINT kPictureMs = 700;
// How long a decided angle must stand before the display turns.
constexpr UINT kApplyDelayMs = 700;
constexpr int kUnlockedFrame = 47;
constexpr int kLockedFrame = 48;
constexpr ULONG kStartReportIntervalMs = 100;

// Windows drops such messages from senders at a lower integrity level than this window's process
// unless the message number is let through. The function is looked up at run time, and where it is
// missing the filter stays as it is.
void AllowThroughMessageFilter(UINT message) {
    using FilterFn = BOOL(WINAPI*)(UINT, DWORD);
    HMODULE user32 = ::GetModuleHandleW(L"USER32.DLL");
    auto filter =
        user32 ? reinterpret_cast<FilterFn>(reinterpret_cast<void*>(::GetProcAddress(user32, "ChangeWindowMessageFilter")))
               : nullptr;
    if (filter) filter(message, MSGFLT_ADD);
}

// Walks the top-level windows in z-order from the first one. GetParent gives the owner of a popup
// window, so only a window with neither parent nor owner counts. A process that still runs but has
// no such window yields false.
bool HasUnownedTopLevelWindow(DWORD pid) {
    for (HWND window = ::FindWindowW(nullptr, nullptr); window; window = ::GetWindow(window, GW_HWNDNEXT)) {
        DWORD owner_pid = 0;
        ::GetWindowThreadProcessId(window, &owner_pid);
        if (owner_pid == pid && !::GetParent(window)) return true;
    }
    return false;
}

// Posted, not sent, so a busy receiver cannot hold up this dialog; without that window nothing
// happens.
void PostToDisplayManager(bool locked) {
    if (HWND osd = ::FindWindowW(nullptr, L"-Display Manager-"))
        ::PostMessageW(osd, kSuiteEventMessage, EVENT_ROTATION_LOCK, locked ? 1 : 0);
}

}  // namespace

CAutoTurnDlg::CAutoTurnDlg(CWnd* parent, bool silent_start)
    : CDialog(IDD_AUTOTURN_DIALOG, parent), silent_start_(silent_start) {}

CAutoTurnDlg::~CAutoTurnDlg() {
    // Does nothing if the subscription has already ended. Both COM releases must happen while COM
    // is still initialised, so the dialog must not outlive the caller's COM scope.
    EndSubscription();
    if (graphics_) graphics_->Release();
}

BOOL CAutoTurnDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ovel::SetWindowIcons(m_hWnd, ovel::LoadWindowIcons(AfxGetResourceHandle(), IDR_MAINFRAME));
    AllowThroughMessageFilter(WM_ROTATION_LOCK);
    AllowThroughMessageFilter(WM_ROTATION_UNLOCK);

    // The pictures come from the program's own folder, whatever the current
    // folder; the picture is centred without the OSD's offsets.
    const std::wstring folder = ovel::ProgramFolder();
    viewer_.SetPictureFiles(folder + L"ofxHK_rotation.dll", folder + L"ofxHKLevel_rotation.dll");
    viewer_.SetCentredOffsets(false);
    viewer_.InitViewer(m_hWnd);

    SetWindowText(kDialogTitle);

    subscription_ = new CAcc3DSensorManagerEvents(this);
    subscription_->SubscribeAccelerometers();
    // Must follow SubscribeAccelerometers: the interval goes only to sensors already in the
    // subscription's map.
    subscription_->SetReportInterval(kStartReportIntervalMs);
    CreateGraphicsObject();

    // A silent start leaves holders_ empty and only makes sure the file exists; a normal start
    // takes over the ids saved earlier.
    if (silent_start_)
        CreateRotationLockList();
    else
        LoadRotationLockList();

    SetTimer(TIMER_LOCK_CHECK, kLockCheckMs);

    // Usage page 1 with usage 6 is the HID keyboard. RIDEV_INPUTSINK delivers its input even while
    // another program has the focus, which a hidden window depends on, and it requires hwndTarget
    // to be set.
    RAWINPUTDEVICE keyboard = {};
    keyboard.usUsagePage = 1;
    keyboard.usUsage = 6;
    keyboard.dwFlags = RIDEV_INPUTSINK;
    keyboard.hwndTarget = m_hWnd;
    if (!::RegisterRawInputDevices(&keyboard, 1, sizeof keyboard)) ovel::Trace(L"RegisterRawInputDevices fail");

    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetExStyle() | WS_EX_LAYERED);
    return TRUE;
}

// The lock, interval and raw input cases break out to the base class after their own work;
// WM_INPUT in particular must reach the default procedure so that Windows can clean up.
LRESULT CAutoTurnDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ROTATION_LOCK:
            if (wParam == kLockMessageGuard) AddHolder(static_cast<DWORD>(lParam));
            break;
        case WM_ROTATION_UNLOCK:
            if (wParam == kLockMessageGuard) RemoveHolder(static_cast<DWORD>(lParam));
            break;
        case WM_SENSOR_REPORT_INTERVAL:
            // subscription_ is null once EndSubscription has run, and a late interval message is
            // then ignored.
            if (wParam == kLockMessageGuard && subscription_) subscription_->SetReportInterval(static_cast<ULONG>(lParam));
            break;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_INPUT:
            OnRawInput(reinterpret_cast<HRAWINPUT>(lParam));
            break;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<LRESULT>(AfxGetApp()->LoadIcon(IDR_MAINFRAME));
        case WM_DESTROY: {
            const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
            EndSubscription();
            return result;
        }
        case WM_CLOSE:
            CDialog::WindowProc(message, wParam, lParam);
            // Destroying the window runs the WM_DESTROY case, which ends the sensor subscription
            // before the process exits. ExitProcess does not return, so the statements after
            // DoModal are not reached this way.
            if (m_hWnd) DestroyWindow();
            ::ExitProcess(0);
        default:
            break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CAutoTurnDlg::OnTimer(UINT_PTR id) {
    switch (id) {
        case TIMER_LOCK_CHECK:
            PurgeRotationLockers();
            break;
        case TIMER_APPLY_ROTATION: {
            int angle = 0;
            {
                // The lock covers only the timer state and the copy of the angle. RotateDisplay
                // runs after it is released, so driver calls and diagnostic boxes do not hold up
                // sensor callbacks.
                std::lock_guard<std::mutex> hold(rotation_lock_);
                // A tick after the timer was taken down has nothing to apply.
                if (!apply_armed_) return;
                // A window timer repeats until killed; without this the same angle would be
                // applied every 700 ms.
                KillTimer(TIMER_APPLY_ROTATION);
                apply_armed_ = false;
                angle = pending_angle_;
            }
            RotateDisplay(angle);
            break;
        }
        case TIMER_HIDE_PICTURE:
            // The timer keeps ticking until the next picture restarts it; hiding a hidden window
            // changes nothing.
            ShowWindow(SW_HIDE);
            break;
        default:
            break;
    }
}

// ---- Software lock ----

void CAutoTurnDlg::CreateRotationLockList() {
    const std::wstring path = SwLockPath();
    // An existing list is left alone, and CREATE_NEW below keeps that true if the file appears
    // after this check.
    if (ovel::PathExists(path)) return;
    ovel::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return;
    // The lock folder is made (when this program may make it) on the way.
    if (LockFolder(L"SwLockConfirm Fail to get ProgramData Path").empty()) return;
    file.reset(
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) GrantLockFileAccess(path);
}

void CAutoTurnDlg::LoadRotationLockList() {
    // Ids are taken as saved, even if their processes have ended; the next purge drops those
    // without a suitable window.
    for (DWORD pid : ReadSavedHolders(SwLockPath())) holders_.push_back(pid);
}

void CAutoTurnDlg::SaveRotationLockList() {
    // busy_ is above zero while a holder change shows its diagnostics. A message box runs its own
    // message loop, so the check timer can arrive in the middle; the save is then put off and
    // dirty_ stays set for a later tick.
    if (busy_ >= 1 || !dirty_) return;
    dirty_ = false;
    const std::wstring path = SwLockPath();
    ::DeleteFileW(path.c_str());
    // The file is deleted first because sections of a longer list would otherwise remain: going
    // from three holders to one would leave sections 2 and 3. An empty list leaves no file.
    if (!holders_.empty()) WriteSavedHolders(path, holders_);
}

void CAutoTurnDlg::ShowHolders() {
    for (DWORD pid : holders_) {
        wchar_t text[32];
        std::swprintf(text, 32, L"PID : %lu", static_cast<unsigned long>(pid));
        Diagnose(text);
    }
}

void CAutoTurnDlg::AddHolder(DWORD pid) {
    // Locks are not counted. A process that locks twice is listed once, and one unlock frees it.
    if (std::find(holders_.begin(), holders_.end(), pid) != holders_.end()) return;
    ++busy_;
    holders_.push_back(pid);
    ShowHolders();
    --busy_;
    dirty_ = true;
}

void CAutoTurnDlg::RemoveHolder(DWORD pid) {
    const auto found = std::find(holders_.begin(), holders_.end(), pid);
    // An unlock from a process that holds nothing changes nothing and causes no save.
    if (found == holders_.end()) return;
    ++busy_;
    holders_.erase(found);
    ShowHolders();
    --busy_;
    dirty_ = true;
}

void CAutoTurnDlg::PurgeRotationLockers() {
    // Collected first and removed afterwards, because RemoveHolder erases from holders_ and would
    // invalidate the loop's iterators. An id listed twice is collected twice, so both entries go.
    std::vector<DWORD> gone;
    for (DWORD pid : holders_)
        if (!HasUnownedTopLevelWindow(pid)) gone.push_back(pid);
    for (DWORD pid : gone) RemoveHolder(pid);
    if (!gone.empty()) dirty_ = true;
    if (holders_.empty()) ::DeleteFileW(SwLockPath().c_str());
    SaveRotationLockList();
}

void CAutoTurnDlg::ScanLockListPrograms() {
    // Runs once per process, at the first RotateDisplay; listed programs started later must send
    // the lock message themselves.
    if (names_scanned_) return;
    program_names_ = ReadLockListNames();
    ovel::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot && !program_names_.empty()) {
        PROCESSENTRY32W entry = {};
        // Process32FirstW fails unless the size is set beforehand.
        entry.dwSize = sizeof entry;
        size_t matches = 0;
        for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more && matches < program_names_.size();
             more = ::Process32NextW(snapshot.get(), &entry)) {
            for (const std::wstring& name : program_names_) {
                if (::lstrcmpiW(entry.szExeFile, name.c_str()) != 0) continue;
                if (std::find(holders_.begin(), holders_.end(), entry.th32ProcessID) == holders_.end())
                    holders_.push_back(entry.th32ProcessID);
                ++matches;
                break;
            }
        }
    }
    names_scanned_ = true;
}

// ---- Hardware lock ----

bool CAutoTurnDlg::ReadRotationLock() {
    // Only whether the file opens matters, not its contents, so an empty path or a refused open
    // reads as unlocked. The full sharing flags keep this check from blocking another program that
    // writes or deletes the file.
    ovel::UniqueHandle file(::CreateFileW(HwLockPath().c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const bool locked = static_cast<bool>(file);
    Diagnose(locked ? L"HwLock Check is TRUE" : L"HwLock Check is FALSE");
    return locked;
}

void CAutoTurnDlg::ToggleHardwareLock() {
    const std::wstring path = HwLockPath();
    if (ReadRotationLock()) {
        ::DeleteFileW(path.c_str());
        PostToDisplayManager(false);
        ShowRotationLockPicture(false);
        return;
    }
    ovel::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    // Without the file there is no lock, so neither the event nor the picture may announce one.
    if (!file) return;
    // The handle allows no sharing; while it is open, ReadRotationLock's open would fail and
    // report unlocked.
    file.reset();
    GrantLockFileAccess(path);
    PostToDisplayManager(true);
    ShowRotationLockPicture(true);
}

void CAutoTurnDlg::OnRawInput(HRAWINPUT input) {
    UINT size = 0;
    ::GetRawInputData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER));
    // The first call only asks for the size. The buffer is zeroed and at least one RAWINPUT long,
    // so the cast below stays in bounds even when the size is 0; an all-zero record has the mouse
    // type and is not taken for the key.
    std::vector<BYTE> buffer(std::max<UINT>(size, sizeof(RAWINPUT)), 0);
    if (::GetRawInputData(input, RID_INPUT, buffer.data(), &size, sizeof(RAWINPUTHEADER)) != size)
        ovel::Trace(L"GetRawInputData does not return correct size !");
    if (IsLockKeyDown(*reinterpret_cast<const RAWINPUT*>(buffer.data()))) ToggleHardwareLock();
}

void CAutoTurnDlg::ShowRotationLockPicture(bool locked) {
    // The timer of an earlier picture could otherwise hide the new one too soon.
    KillTimer(TIMER_HIDE_PICTURE);
    ShowWindow(SW_HIDE);
    viewer_.Reset();
    viewer_.SetValue("MAPCODE_ICON", 1, locked ? kLockedFrame : kUnlockedFrame);
    viewer_.SetValue("MAPCODE", 1);
    viewer_.SetValue("MODELNAME", 0);
    viewer_.SetValue("PCTYPE", 1);
    viewer_.SetValue("ERASE", 1);
    viewer_.Prepare();
    viewer_.Draw();
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Shows the window without activating it, so the program in use keeps the focus.
    ShowWindow(SW_SHOWNA);
    SetTimer(TIMER_HIDE_PICTURE, kPictureMs);
}

// ---- Rotation hand-off ----

void CAutoTurnDlg::EvaluateOrientation() {
    // An axis that is absent reads as 0 and is not inserted, so after the values are discarded the
    // rule sees 0, 0, 0.
    auto value = [this](const char* key) {
        const auto found = axes_.find(key);
        return found == axes_.end() ? 0.0f : found->second;
    };
    const int angle = rule_.DecideRotation(value("X_GVal"), value("Y_GVal"), value("Z_GVal"));
    // Compares with the last decision, not with what the display shows. It starts at 0, so a first
    // decision of 0 passes nothing on, and a turn refused by a lock is not retried until a
    // different angle is decided.
    if (angle == last_decided_) return;
    last_decided_ = angle;
    // Timer 101 belongs to the dialog's thread: the angle travels there.
    ovelmfc::RunOnWindowThread(m_hWnd, [this, angle] { ArmApplyTimer(angle); });
}

// Takes rotation_lock_, which the caller of EvaluateOrientation already holds, so it must run
// later and not inside that call. Each new angle replaces the waiting one and restarts the delay:
// one decided at 0 ms and another at 400 ms give a single turn, to the second, at about 1100 ms.
void CAutoTurnDlg::ArmApplyTimer(int angle) {
    std::lock_guard<std::mutex> hold(rotation_lock_);
    pending_angle_ = angle;
    if (apply_armed_) KillTimer(TIMER_APPLY_ROTATION);
    apply_armed_ = true;
    SetTimer(TIMER_APPLY_ROTATION, kApplyDelayMs);
}

void CAutoTurnDlg::EndSubscription() {
    if (!subscription_) return;
    CAcc3DSensorManagerEvents* subscription = subscription_;
    // Cleared before the calls below, so WM_DESTROY, the code after DoModal and the destructor may
    // each call this. Unsubscribing comes before Release because the sensor objects hold
    // references to the sinks.
    subscription_ = nullptr;
    subscription->UnsubscribeAccelerometers();
    subscription->Release();
}
