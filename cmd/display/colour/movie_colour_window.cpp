/*
 * Runs a hidden window that turns player, session and monitor-power messages into engine commands
 * and colour-mode changes. The hook library is loaded together with this module and receives the
 * window's handle in OnCreate. Player messages go to the two subjects created_ and destroyed_, and
 * Update turns their notices into the apply or restore command. Session and power messages are
 * handled directly from the saved colour mode. There is one shared object, and destroying its
 * window deletes it, so no pointer to it may be used after that.
 */
#include <ovelcmd/display/colour_commands.h>

#include <ovelcmd/display/colour.h>

#include <ovelcmd/engine/command_processor.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/ovelcmd.h>

#include <ovel/library_loader.h>
#include <ovel/module_path.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <tlhelp32.h>
#include <windows.h>

#include <functional>
#include <string>

using namespace ovelcmd;
using namespace ovelcmd::display;

namespace {

constexpr wchar_t kHookLibrary[] = L"RevADI.dll";
constexpr char kXmlNotifyKey[] = "__ENABLE_XML_NOTIFY__";
constexpr int kOsVista = 7;
constexpr int kSessionBase = 20;
// {02731015-4510-4526-99E6-E5A17EBD1AEA}
constexpr GUID kMonitorPowerOn = {0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};
// The messages the window takes from processes below its own level: the
// player notices of the hook library, which runs in the user's programs, and
// the on/off notice of the hardware feature library. What the system sends
// (power and session changes, raw input) needs no admission.
constexpr UINT kAdmittedMessages[] = {kWmPlayerWindowCreated, kWmMovieColorEnable, kWmPlayerWindowDestroyed};

using ChangeWindowMessageFilterExFn = BOOL(WINAPI*)(HWND window, UINT message, DWORD action, void* status);
using InitLibraryFn = int(__cdecl*)();

// Filled by Instance and cleared by the destructor, so Existing gives null rather than a deleted
// object.
MovieColorEnhancerWnd* g_window = nullptr;
bool g_classRegistered = false;
// Made once per engine load, for the first window; released by OVELCMD_Release.
HPOWERNOTIFY g_powerNotify = nullptr;

// Looked up at run time because user32 exports this function only from Windows 7 on; a direct
// import would keep the module from loading on older systems. The answer, null included, is kept
// for later calls.
ChangeWindowMessageFilterExFn MessageFilter() {
    static const auto filter = reinterpret_cast<ChangeWindowMessageFilterExFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")));
    return filter;
}

// Gets a fresh command by name, lets `fill` set it, and pushes it as the
// engine (no elevation hold, XML notification off). Nothing when the
// catalogue has no such command.
void PushByName(const wchar_t* name, const std::function<void(Command&)>& fill) {
    const OVELCMD_HANDLE handle = OVELCMD_GetCommand(name);
    if (handle == 0) return;
    try {
        // This reference lives only inside the try block, so it is gone before the handle is
        // pushed or deleted.
        auto command = LookupInstance(handle);
        if (!command) return;
        fill(*command.get());
        command->setValue(kXmlNotifyKey, 0);
    } catch (...) {
        ovel::Trace(std::wstring(L"MovieColorEnhancer: ") + name + L" could not be filled\n");
        // The command was never pushed, so its handle is given back here.
        OVELCMD_DeleteCommand(handle);
        return;
    }
    OVELCMD_PushCommand(handle, 1);
}

// Attach is 1 when the window is created and 0 when it is destroyed.
void PushObserverChange(int attach, MovieColorEnhancerWnd* window) {
    PushByName(L"MovieColorEnhancer::CmdEffectorObserver", [&](Command& command) {
        command.SetParam(0, attach);
        // The receiver gets a bare void pointer and can only cast it back to the type it was made
        // from. The step through Observer matters because a base class may lie at another address
        // than the whole object.
        command.SetParam(1, static_cast<void*>(static_cast<Observer*>(window)));
    });
}

// The hook library is loaded with the engine and freed by OVELCMD_Release,
// never at unload (under the loader lock); so is the power notification.
void ReleaseMovieColourWindowLibraries() noexcept {
    if (g_powerNotify) ::UnregisterPowerSettingNotification(g_powerNotify);
    g_powerNotify = nullptr;
    UnloadHooksDll();
}

// The comma expression runs both calls while the module's globals are initialised; the bool only
// carries them. This takes one use of the hook library, which the release step gives back.
[[maybe_unused]] const bool g_hooks_at_load =
    (LoadHooksDll(), AddReleaseStep(&ReleaseMovieColourWindowLibraries), true);

}  // namespace

namespace ovelcmd::display {

// ---- Hook library --------------------------------------------------------------------

HookLibraryState& TheHookLibrary() noexcept {
    static HookLibraryState state;
    return state;
}

// Counted: the library is loaded only when the count is 0. The count rises even if loading fails,
// so each call needs its own UnloadHooksDll. After two loads and one unload the count is 1 and the
// library stays.
void LoadHooksDll() noexcept {
    HookLibraryState& state = TheHookLibrary();
    if (state.users == 0) {
        state.library = ovel::LoadSuiteLibrary(kHookLibrary);
        if (state.library) {
            state.initHooks = reinterpret_cast<void(__cdecl*)(HWND)>(
                reinterpret_cast<void*>(::GetProcAddress(state.library, "InitHooksDll")));
            state.finishHook = reinterpret_cast<void(__cdecl*)()>(
                reinterpret_cast<void*>(::GetProcAddress(state.library, "FinishHook")));
        } else {
            // The engine may be loading under the loader lock in a service:
            // nobody could answer a message box.
            ::OutputDebugStringW(L"Can't find RevADI.dll\n");
        }
    }
    ++state.users;
    state.hookStarted = 0;
}

void UnloadHooksDll() noexcept {
    HookLibraryState& state = TheHookLibrary();
    // A surplus unload does not push the count below zero; the clean-up below then finds null
    // fields and does nothing.
    if (state.users > 0) --state.users;
    if (state.users != 0) return;
    // Has to come before FreeLibrary, since finishHook is code inside that library. It is called
    // only if OnCreate started the hooks.
    if (state.finishHook && state.hookStarted == 1) state.finishHook();
    state.hookStarted = 0;
    if (state.library) ::FreeLibrary(state.library);
    state.library = nullptr;
    state.initHooks = nullptr;
    state.finishHook = nullptr;
}

// ---- Window object -------------------------------------------------------------------

MovieColorEnhancerWnd& MovieColorEnhancerWnd::Instance() {
    if (!g_window) g_window = new MovieColorEnhancerWnd;
    return *g_window;
}

MovieColorEnhancerWnd* MovieColorEnhancerWnd::Existing() noexcept { return g_window; }

MovieColorEnhancerWnd::MovieColorEnhancerWnd()
    : created_(std::make_unique<OnMoviePlayerWinCreate>(::GetCurrentProcessId())),
      destroyed_(std::make_unique<OnMoviePlayerWinDestroy>(::GetCurrentProcessId())) {
    // Gives COLOR_MODE a value from the start, because OnSessionChange may read it before any
    // power notice has set it.
    SetValue("COLOR_MODE", 0);
}

MovieColorEnhancerWnd::~MovieColorEnhancerWnd() {
    if (g_window == this) g_window = nullptr;
}

// Does nothing while a window exists. Without an instance it uses the module that contains
// WindowProc. If the class cannot be registered there is no window, and a later call tries again.
void MovieColorEnhancerWnd::Create(HINSTANCE instance) {
    if (window_) return;
    instance_ = instance ? instance : ovel::ModuleOf(reinterpret_cast<const void*>(&MovieColorEnhancerWnd::WindowProc));
    if (!g_classRegistered) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &MovieColorEnhancerWnd::WindowProc;
        wc.hInstance = instance_;
        wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kMovieColorEnhancerTitle;
        if (!::RegisterClassExW(&wc)) return;
        g_classRegistered = true;
    }
    // WM_CREATE arrives before this call returns, so OnCreate has already stored the handle in
    // window_ of the shared object. The local copy is needed only for hiding the window.
    HWND window = ::CreateWindowExW(0, kMovieColorEnhancerTitle, kMovieColorEnhancerTitle, WS_OVERLAPPEDWINDOW, 0, 0,
                                    0, 0, nullptr, nullptr, instance_, nullptr);
    if (window) ::ShowWindow(window, SW_HIDE);
}

void MovieColorEnhancerWnd::Destroy() {
    // DestroyWindow sends WM_DESTROY before it returns, and OnDestroy then deletes the object. No
    // member may be used after this call.
    if (window_ && ::IsWindow(window_)) ::DestroyWindow(window_);
}

LRESULT CALLBACK MovieColorEnhancerWnd::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        // Instance makes the object if there is none, so messages sent before WM_CREATE or after
        // WM_DESTROY find one too. Exceptions stop here because they must not pass through the
        // system's message dispatch.
        return Instance().Handle(hwnd, message, wParam, lParam);
    } catch (...) {
        ovel::Trace(L"MovieColorEnhancer: a message could not be handled\n");
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Cases that break go on to the default handling below, which uses only the parameters and
// therefore still works once WM_DESTROY has deleted the object.
LRESULT MovieColorEnhancerWnd::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnCreate(hwnd);
        break;
    case WM_DESTROY:
        OnDestroy();  // may delete this object
        break;
    case WM_POWERBROADCAST:
        // The window is registered for the monitor's power setting only, so
        // every setting change is that one. The setting record is not read:
        // another process can send this message with any address in lParam.
        if (wParam != PBT_POWERSETTINGCHANGE) return 0;
        OnMonitorPowerChange();
        return TRUE;
    case kWmMovieColorEnable:
        if (wParam == kMovieColorEnableCode) {
            // Zero means on: lParam 0 sets both the cached and the stored switch, any other value
            // clears.
            if (lParam == 0) {
                SetColorEngineOnCached(true);
                StoreColorEngineOnOff(true);
            } else {
                ClearColorEngineOn();
            }
        }
        break;
    case kWmPlayerWindowCreated:
    case kWmPlayerWindowDestroyed:
    case WM_WTSSESSION_CHANGE: {
        // The cached switch is asked for each message, but auditMode_ is the copy taken in
        // OnCreate, so a later change of audit mode is not noticed by this window.
        if (!IsColorEngineOnCached() || auditMode_) return 0;
        if (message == WM_WTSSESSION_CHANGE) {
            // The range covers logon, logoff, lock and unlock, codes 5 to 8; connects, disconnects
            // and other session changes are passed over.
            if (wParam >= WTS_SESSION_LOGON && wParam <= WTS_SESSION_UNLOCK) OnSessionChange(wParam);
            break;
        }
        // Stays 0 if the window named in wParam no longer exists, and that 0 is passed on.
        DWORD processId = 0;
        ::GetWindowThreadProcessId(reinterpret_cast<HWND>(wParam), &processId);
        if (message == kWmPlayerWindowCreated) created_->AddWindow(processId);
        else destroyed_->AddWindow(processId);
        break;
    }
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void MovieColorEnhancerWnd::OnCreate(HWND hwnd) {
    window_ = hwnd;
    SetValue("COLOR_MODE", 0);
    created_->Attach(this);
    destroyed_->Attach(this);
    // For this window only: the command server's other windows keep the
    // filter closed.
    if (ChangeWindowMessageFilterExFn filter = MessageFilter()) {
        for (UINT admitted : kAdmittedMessages) filter(hwnd, admitted, MSGFLT_ALLOW, nullptr);
    }
    // Comes after the subjects have their observer and the filter is open, so that the first
    // notices of the hook library can get through.
    HookLibraryState& hook = TheHookLibrary();
    if (hook.library && hook.initHooks) {
        hook.initHooks(hwnd);
        hook.hookStarted = 1;
    }
    // A load of its own, for this one call: the module is freed at the end of the if statement,
    // independently of the handle in TheColourLibrary.
    if (ovel::UniqueModule library(ovel::LoadSuiteLibrary(kColourLibrary)); library) {
        if (auto init = reinterpret_cast<InitLibraryFn>(
                reinterpret_cast<void*>(::GetProcAddress(library.get(), "DllInitIntelLibrary"))))
            init();
    }
    if (OsVersionCode() >= kOsVista && !g_powerNotify) {
        g_powerNotify = ::RegisterPowerSettingNotification(hwnd, &kMonitorPowerOn, DEVICE_NOTIFY_WINDOW_HANDLE);
        if (!g_powerNotify) ovel::Trace(L"Failed to register for notification of power scheme changes!");
    }
    GetGraphicsVendor();
    auditMode_ = CachedAuditMode();
    PushObserverChange(1, this);
}

void MovieColorEnhancerWnd::OnDestroy() {
    PushObserverChange(0, this);
    // A plain 0, without the kSessionBase that OnSessionChange adds.
    PushByName(L"MovieColorEnhancer::CmdSetColorMode", [](Command& command) { command.SetParam(0, 0); });
    // Only OnCreate sets window_, so an object that never got a window is not deleted here.
    // Nothing may touch a member after the delete.
    if (window_) {
        window_ = nullptr;
        delete this;
    }
}

void MovieColorEnhancerWnd::OnMonitorPowerChange() {
    // Needed first because it fills the Intel flag tested below. With Intel support only
    // COLOR_MODE is refreshed; the mode is not applied again.
    InitColorLibrary();
    SetValue("COLOR_MODE", ReadDisplayColorModeNo10());
    const int mode = ReadDisplayColorModeNo10();
    if (TheColourLibrary().intelColorSupport != 1) ApplyDisplayColorMode(mode);
    ovel::Trace(
        L"************************************\n       GUID_MONITOR_POWER_ON\n************************************\n");
}

void MovieColorEnhancerWnd::OnSessionChange(WPARAM code) {
    // Lock counts as logoff and unlock as logon, but this changes the trace text only; the command
    // is the same for all four codes.
    const bool logon = code == WTS_SESSION_LOGON || code == WTS_SESSION_UNLOCK;
    ovel::Trace(logon ? L"******** WTS_SESSION_LOGON ********\n" : L"******** WTS_SESSION_LOGOFF ********\n");
    int saved = 0;
    getValue("COLOR_MODE", saved);
    // Adding the base sets these requests apart from plain modes: a saved mode 3 is sent as 23,
    // and 0 as 20.
    PushByName(L"MovieColorEnhancer::CmdSetColorMode",
               [saved](Command& command) { command.SetParam(0, saved + kSessionBase); });
}

// Chooses the command by the subject's name. The observer command's own notices are ignored, and
// unknown subjects are only traced.
void MovieColorEnhancerWnd::Update(Subject* subject) {
    if (!subject) return;
    const std::string name = subject->GetSubjectName();
    const wchar_t* push = nullptr;
    if (name == "OnMoviePlayerWinCreate") push = L"MovieColorEnhancer::CmdApplyEffect";
    else if (name == "OnMoviePlayerWinDestroy") push = L"MovieColorEnhancer::CmdRestoreEffect";
    else if (name == "MovieColorEnhancer::CmdEffectorObserver") return;
    if (!push) {
        ovel::Trace(L"\n" + subject->GetSubjectNameW());
        return;
    }
    // These defaults are sent if a property is missing. The id is read first, so a failure there
    // leaves the name empty as well, while a missing name still leaves the id in place.
    int processId = 0;
    std::wstring processName;
    try {
        processId = subject->GetValue("PLAYER_PROCESSID");
        processName = subject->GetStringW("PLAYER_PROCESSNAME");
    } catch (const PropertyException& e) {
        ovel::Trace(e.getMessageW() + L"\n");
    }
    PushByName(push, [&](Command& command) {
        command.SetParam(0, processId);
        command.SetParam(1, processName);
    });
}

}  // namespace ovelcmd::display
