/*
 * Switches fast boot and fast-on and keeps their settings in the registry. Fast boot combines a
 * BIOS mode, set through a TirnInterface wrapper, with the Windows boot animation, set by running
 * bcdedit elevated, and tells an open dialog about the change. The BIOS state is shared through
 * FastBiosState, where 2 means not supported and blocks the switching in the enable, disable and
 * default routines. InitFastBoot and InitFastOn create the two wrappers and register their
 * release, so they have to run before the wrappers are handed to the other functions. Most public
 * functions are noexcept and turn an exception into a trace line.
 */
#include <ovelcmd/system/fast_boot.h>

#include <ovelcmd/engine/power_status.h>
#include <ovelcmd/engine/program_launch.h>
#include <ovelcmd/system/startup_items.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/user_context.h>

#include <ovelcmd/engine/suite_window_commands.h>

#include <ovel/busy_mark.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <powrprof.h>
#include <shellapi.h>

#include <cwchar>
#include <memory>
#include <string>
#include <utility>

namespace ovelcmd {

namespace {

// Deleted by OVELCMD_Release, never at unload (under the loader lock).
TirnInterface* g_fast_boot = nullptr;
TirnInterface* g_fast_on = nullptr;
// Holds 2 until InitFastOn or the fast-on information command stores what the wrapper reports.
std::atomic<int> g_fast_on_state{2};

// Both init functions register this step, so it has to bear running twice: the exchange leaves
// null behind, and deleting null does nothing.
void ReleaseFastBootWrappers() noexcept {
    delete std::exchange(g_fast_boot, nullptr);
    delete std::exchange(g_fast_on, nullptr);
}

constexpr wchar_t kFastBiosModeValue[] = L"FastBiosMode";
constexpr wchar_t kFastWinAniValue[] = L"FastWinAni";
constexpr wchar_t kNotAskValue[] = L"HiberOff_NotAsk";
constexpr wchar_t kChosenOptionValue[] = L"HiberOff_ChosenOption";

constexpr GUID kButtonSubgroup = {0x4f971e89, 0xeebd, 0x4455, {0xa8, 0xde, 0x9e, 0x59, 0x04, 0x0e, 0x73, 0x47}};
constexpr GUID kPowerButtonAction = {0x7648efa3, 0xdd9c, 0x4e3e, {0xb5, 0x66, 0x50, 0xf9, 0x29, 0x38, 0x62, 0x80}};

// The fast boot and shutdown-prompt values are shared with the 32-bit boot
// tools, so they live in the 32-bit registry view.
int ReadDword(const wchar_t* name, int missing) {
    // The caller chooses what a missing value reads as, because 0 can be a real setting.
    // ReadHiberOffChosenOption passes -1 for that reason.
    const auto value = ovel::ReadRegistryFourBytes(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, name, ovel::k32BitView);
    return value ? static_cast<int>(*value) : missing;
}

// True when written; a failure leaves one trace line naming the value.
bool WriteDword(const wchar_t* name, int value) {
    ovel::UniqueRegKey key;
    // A negative int keeps its bit pattern in the DWORD, so ReadDword casts it back to the same
    // number.
    const DWORD word = static_cast<DWORD>(value);
    const bool written =
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_WRITE | KEY_WOW64_32KEY, nullptr, key.put(), nullptr) == ERROR_SUCCESS &&
        ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&word), sizeof word) ==
            ERROR_SUCCESS;
    if (!written) ovel::TraceLine(L"Fast boot", std::wstring(name) + L" not written");
    return written;
}

bool WriteSetting(const wchar_t* name, int value) { return WriteDword(name, value); }
int ReadSetting(const wchar_t* name) { return ReadDword(name, 0); }

// Not held by a hung or slow dialog: any process can own a window of its title.
void TellFastBootDialog(WPARAM on) {
    HWND dialog = ::FindWindowW(nullptr, kFastBootWindowTitle);
    if (!dialog) return;
    SendToWindow(dialog, kFastBootSwitchedMessage, on, 0, L"Fast boot: the fast boot dialog did not answer\n");
}

// Step one of enabling and of the defaults: the state follows the BIOS only
// when the BIOS took the change.
void SwitchFastBiosOn(TirnInterface* wrapper) {
    // State 2 means that the BIOS offers no such mode, so neither the BIOS nor the stored value is
    // touched.
    if (FastBiosState().load() == 2) return;
    if (wrapper && wrapper->SetFastBiosMode(true)) {
        WriteSetting(kFastBiosModeValue, 1);
        FastBiosState() = 1;
    }
}

// Elevated and hidden through the shell; the process handle when started.
ovel::UniqueHandle ShellStartElevated(const std::wstring& program, const std::wstring& parameters,
                                      const wchar_t* folder) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // No error box: it would hold the command thread until dismissed.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    // An empty folder is passed as null, which lets the shell use the current directory.
    info.lpDirectory = folder && *folder ? folder : nullptr;
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) return {};
    // The shell can report success without giving a process, so callers test the handle as well
    // and treat an empty one as not started.
    return ovel::UniqueHandle(info.hProcess);
}

}  // namespace

// ---- Fast boot ----------------------------------------------------------------

TirnInterface* FastBootWrapper() noexcept { return g_fast_boot; }

void InitFastBoot() noexcept {
    if (!g_fast_boot) g_fast_boot = new (std::nothrow) TirnInterface;
    // Registered even when the allocation failed, which is harmless because the step then deletes
    // null.
    AddReleaseStep(&ReleaseFastBootWrappers);
    if (g_fast_boot && g_fast_boot->Load() == 1) {
        // A mode of 0 from the BIOS is taken as not supported. With any other answer the state
        // stays as it was, and WriteFastBiosMode then stores that state. When Load fails, the
        // state becomes 2 and the stored value stays untouched.
        if (g_fast_boot->GetFastBiosMode() == 0) FastBiosState() = 2;
        WriteFastBiosMode();
    } else {
        FastBiosState() = 2;
    }
    WriteCompletionLine(L"FastBoot");
}

void EnableFastBoot(TirnInterface* wrapper) noexcept {
    try {
        // The steps do not depend on each other's success: the animation, the dialog, the startup
        // delay and the boot marker follow even when the BIOS refused. An exception, however,
        // skips all steps after it.
        SwitchFastBiosOn(wrapper);
        SetWindowsBootAnimation(1);
        TellFastBootDialog(1);
        DelayAllStartupItems(EngineStartupList());
        WriteBootMarker(L"2");
    } catch (...) {
        ovel::Trace(L"EnableFastBoot: failed (exception)\n");
    }
}

void DisableFastBoot(TirnInterface* wrapper) noexcept {
    try {
        if (FastBiosState().load() != 2) {
            if (wrapper && wrapper->SetFastBiosMode(false)) WriteSetting(kFastBiosModeValue, 0);
            // The state goes to 0 whatever the BIOS answered, while the stored value changes just
            // when the BIOS took the change. SwitchFastBiosOn ties both to success.
            FastBiosState() = 0;
        }
        SetWindowsBootAnimation(0);
        TellFastBootDialog(0);
    } catch (...) {
        ovel::Trace(L"DisableFastBoot: failed (exception)\n");
    }
}

int RestoreFastBootDefaults(TirnInterface* wrapper) noexcept {
    try {
        SwitchFastBiosOn(wrapper);
        // The defaults differ from EnableFastBoot here: the BIOS mode goes on, but the boot
        // animation is set back to standard.
        SetWindowsBootAnimation(0);
        TellFastBootDialog(1);
        RunSimpleBootOptimize();
    } catch (...) {
        ovel::Trace(L"RestoreFastBootDefaults: failed (exception)\n");
    }
    // Returned after an exception too, so the result tells the caller nothing about success.
    return 1;
}

// Changes the BIOS and the stored value but leaves FastBiosState alone; the fast boot information
// command later reloads the state from the stored value.
void SetFastBiosModeOnly(TirnInterface* wrapper, int enable) noexcept {
    try {
        if (wrapper && wrapper->SetFastBiosMode(enable != 0)) WriteSetting(kFastBiosModeValue, enable != 0 ? 1 : 0);
    } catch (...) {
        ovel::Trace(L"SetFastBiosModeOnly: failed (exception)\n");
    }
}

bool SetWindowsBootAnimation(int basic) noexcept {
    try {
        wchar_t folder[511] = {};
        const DWORD n = ::ExpandEnvironmentStringsW(L"%windir%\\System32\\", folder, 510);
        // The count includes the terminating zero and is larger than the size passed in when the
        // text did not fit, so both a failure and a cut-off path end here.
        if (n == 0 || n > 510) return false;
        const std::wstring parameters = basic != 0 ? L"/set bootux basic" : L"/set bootux standard";
        // In a 32-bit process on 64-bit Windows, System32 is redirected to SysWOW64, which holds
        // no bcdedit.exe. The redirection is turned off for this thread just around the launch and
        // restored before any return, since other file access on the thread relies on it.
        PVOID redirection = nullptr;
        const bool off = ::Wow64DisableWow64FsRedirection(&redirection) != FALSE;
        // By full path: the system's own tool, not one found elsewhere.
        ovel::UniqueHandle process = ShellStartElevated(std::wstring(folder) + L"bcdedit.exe", parameters, folder);
        if (off) ::Wow64RevertWow64FsRedirection(redirection);
        DWORD exitCode = STILL_ACTIVE;
        if (!process) {
            ::OutputDebugStringW(L"Fast boot: the setting of the Windows boot animation could not be executed\n");
            return false;
        }
        // The setting is recorded after bcdedit has ended with code 0, so FastWinAni does not
        // claim a change that failed or is still running.
        if (ovel::WaitAsWorkStep(process.get(), kBootAnimationWaitMs) != WAIT_OBJECT_0 ||
            !::GetExitCodeProcess(process.get(), &exitCode) || exitCode != 0) {
            ::OutputDebugStringW(L"Fast boot: bcdedit did not end with success; the boot animation is not recorded\n");
            return false;
        }
        // For example basic 1 runs "/set bootux basic" and stores 1, while basic 0 runs "/set
        // bootux standard" and stores 0.
        return WriteSetting(kFastWinAniValue, basic != 0 ? 1 : 0);
    } catch (...) {
        ovel::Trace(L"SetWindowsBootAnimation: failed (exception)\n");
        return false;
    }
}

int ReadFastBiosMode() noexcept {
    try {
        return ReadSetting(kFastBiosModeValue);
    } catch (...) {
        ovel::Trace(L"ReadFastBiosMode: failed (exception)\n");
        return 0;
    }
}

int ReadFastWinAni() noexcept {
    try {
        return ReadSetting(kFastWinAniValue);
    } catch (...) {
        ovel::Trace(L"ReadFastWinAni: failed (exception)\n");
        return 0;
    }
}

void WriteFastBiosMode() noexcept {
    const int state = FastBiosState().load();
    try {
        // Any state other than 0 and 1 is stored as 2.
        WriteSetting(kFastBiosModeValue, state == 1 ? 1 : state == 0 ? 0 : 2);
    } catch (...) {
        ovel::Trace(L"WriteFastBiosMode: failed (exception)\n");
    }
}

bool RunSimpleBootOptimize() noexcept {
    try {
        wchar_t current[256] = {};
        const DWORD n = ::GetCurrentDirectoryW(255, current);
        // On failure, or when the path needs more than the buffer, the text is emptied and
        // ShellStartElevated passes no folder.
        if (n == 0 || n > 255) current[0] = L'\0';
        const std::wstring program = SuiteProgramPath(L"QVDSpeedBoot.exe");
        ovel::UniqueHandle process = ShellStartElevated(program, L"/simpleOptimize", current);
        return WaitForStartedProgram(process.get(), program + L" /simpleOptimize");
    } catch (...) {
        ovel::Trace(L"RunSimpleBootOptimize: failed (exception)\n");
        return false;
    }
}

// ---- Fast-on ------------------------------------------------------------------

TirnInterface* FastOnWrapper() noexcept { return g_fast_on; }
std::atomic<int>& FastOnState() noexcept { return g_fast_on_state; }

void InitFastOn() noexcept {
    if (!g_fast_on) g_fast_on = new (std::nothrow) TirnInterface;
    AddReleaseStep(&ReleaseFastBootWrappers);
    // A wrapper that is missing or does not load counts as state 0.
    g_fast_on_state = g_fast_on && g_fast_on->Load() == 1 ? g_fast_on->GetFastOnState() : 0;
    WriteCompletionLine(L"FastOn");
}

int ReadHiberOffNotAsk() noexcept { return ReadDword(kNotAskValue, 0); }
bool WriteHiberOffNotAsk(int value) noexcept { return WriteDword(kNotAskValue, value); }
int ReadHiberOffChosenOption() noexcept { return ReadDword(kChosenOptionValue, -1); }
bool WriteHiberOffChosenOption(int value) noexcept { return WriteDword(kChosenOptionValue, value); }

int ReadActiveSchemeValue() noexcept {
    ovel::UniqueLocal<GUID*> active;
    if (::PowerGetActiveScheme(nullptr, active.put()) != ERROR_SUCCESS || !active) return 0;
    SYSTEM_POWER_STATUS status = {};
    // An unknown power source, or a failed query, is treated as running on battery, so the DC
    // value is read.
    const bool mains = QuerySystemPowerStatus(status) && status.ACLineStatus == 1;
    DWORD value = 0;
    const DWORD read =
        mains ? ::PowerReadACValueIndex(nullptr, active.get(), &kButtonSubgroup, &kPowerButtonAction, &value)
              : ::PowerReadDCValueIndex(nullptr, active.get(), &kButtonSubgroup, &kPowerButtonAction, &value);
    active.reset();
    // A failed read gives 0, which callers cannot tell from a stored index of 0.
    return read == ERROR_SUCCESS ? static_cast<int>(value) : 0;
}

int ReadFastOnMode() noexcept {
    // The first value decides whether the second matters. With NotAsk 0 the mode is 2; with NotAsk
    // 1 a chosen option of 1 gives mode 0, and 0 or a missing value (-1) gives mode 1.
    if (ReadHiberOffNotAsk() == 0) return 2;
    return ReadHiberOffChosenOption() > 0 ? 0 : 1;
}

}  // namespace ovelcmd
