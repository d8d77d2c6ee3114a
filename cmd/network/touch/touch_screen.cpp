/*
 * Keeps the touch screen's on/off switch in the user's registry and starts the elevated programs
 * that tune it. Reading the state asks the digitizer metric first and goes to the registry only
 * when touch hardware shows up. Both tuning entries share one path: a configurator from its own
 * subfolder, then TouchCtl.exe, each waited for with a limit and with a failed start only traced.
 */
#include <ovelcmd/network/touch.h>

#include <ovelcmd/engine/user_context.h>

#include <ovel/busy_mark.h>
#include <ovel/module_path.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <shellapi.h>

namespace ovelcmd {

namespace {

constexpr DWORD kConfiguratorWaitMs = 4500;
constexpr DWORD kTouchCtlWaitMs = 2000;

// Shell verb "runas", hidden, in `folder`; the process handle when it started.
// The engine runs in another account than the user: the program is named by
// its full path, never looked up in the current folder. No error box: it would
// hold the command thread until dismissed.
ovel::UniqueHandle StartElevatedHidden(const std::wstring& program, const wchar_t* parameters,
                                       const std::wstring& folder) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // SEE_MASK_NOCLOSEPROCESS is what fills hProcess, which the callers wait on; SEE_MASK_NOASYNC
    // finishes the launch before the call returns.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters;
    info.lpDirectory = folder.c_str();
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) return {};
    return ovel::UniqueHandle(info.hProcess);
}

void ApplyConfiguration(const wchar_t* folderName) noexcept {
    try {
        const std::wstring folder = TouchConfigurationRoot() + folderName;
        ovel::UniqueHandle tool = StartElevatedHidden(folder + L"\\maxtouch_configurator.exe", nullptr, folder);
        if (!tool) ovel::Trace(L"maxtouch_configurator.exe");
        else ovel::WaitAsWorkStep(tool.get(), kConfiguratorWaitMs);
    } catch (...) {
        ovel::Trace(L"maxtouch_configurator.exe: out of memory");
    }
    // Runs whether the configurator finished, failed to start or outlasted its limit.
    RunTouchCtlChecksum();
}

}  // namespace

int& TouchScreenStatus() noexcept {
    static int status = 0;
    return status;
}

// A key that cannot be opened gives 0, but a value that cannot be read from an open key gives 1,
// so touch counts as on until something else is stored. A stored 2 gives 0 without a trace.
int ReadTouchScreenEnabled() noexcept {
    ovel::UniqueRegKey key;
    if (!OpenUserRegistryKey(kTouchSettingKey, KEY_READ, key)) return 0;
    const auto read = ovel::ReadRegistryFullDword(key.get(), kTouchGateValue);
    if (!read) {
        ovel::Trace(L"Can not find TouchScreen control reg");
        return 1;
    }
    const DWORD value = *read;
    if (value == 1) {
        ovel::Trace(L"TouchScreen On");
        return 1;
    }
    if (value == 0) ovel::Trace(L"TouchScreen Off");
    return 0;
}

int WriteTouchScreenEnabled(int value) noexcept {
    ovel::UniqueRegKey key;
    const DWORD number = static_cast<DWORD>(value);
    if (OpenUserRegistryKey(kTouchSettingKey, KEY_ALL_ACCESS, key) &&
        ::RegSetValueExW(key.get(), kTouchGateValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                         sizeof number) == ERROR_SUCCESS)
        return 1;
    ovel::Trace(L"TouchScreen control reg not written");
    return 0;
}

// Answers 2 without touch hardware, otherwise the switch's 0 or 1.
int ReadTouchScreenStatus() noexcept {
    if ((ReadDigitizerMetric() & kDigitizerTouchBits) == 0) return 2;
    ovel::Trace(L"TouchScreen Found");
    return ReadTouchScreenEnabled();
}

std::wstring TouchConfigurationRoot() {
    return ovel::FolderOfPath(ovel::WithoutTrailingSlash(ovel::ProgramFolder()));
}

void SetTouchScreenSensitivity() noexcept { ApplyConfiguration(L"Sensitivity"); }
void SetTouchScreenAntiNoise() noexcept { ApplyConfiguration(L"Anti-Noise"); }

void RunTouchCtlChecksum() noexcept {
    try {
        const std::wstring root = TouchConfigurationRoot();
        ovel::UniqueHandle tool = StartElevatedHidden(root + L"TouchCtl.exe", L"-f", root);
        if (!tool) ovel::Trace(L"TouchCtl.exe -f");
        else ovel::WaitAsWorkStep(tool.get(), kTouchCtlWaitMs);
    } catch (...) {
        ovel::Trace(L"TouchCtl.exe -f: out of memory");
    }
}

}  // namespace ovelcmd
