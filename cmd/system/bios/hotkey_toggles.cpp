#include <ovelcmd/system/hotkey_toggles.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/system/silent_mode.h>

#include <ovel/library_loader.h>
#include <ovel/registry.h>
#include <ovel/unique_handle.h>

#include <cwchar>
#include <mutex>

namespace ovelcmd {

namespace {

constexpr int kWindows8 = 9;

template <typename Fn>
Fn Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

HWND SettingsWindow() {
    if (HWND hub = ::FindWindowW(nullptr, L"_Korvane Settings Hub")) return hub;
    return ::FindWindowW(nullptr, L"Settings");
}

int ReadSpeedUpManagerNumber(const wchar_t* name) {
    return _wtoi(ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kSilentModeKey, name, kUserValueNumber).c_str());
}

}  // namespace

void LoadTurboModeLibrary(TurboModeLibrary& record, int osVersionCode) noexcept {
    record = {};
    if (osVersionCode == kWindows8) return;
    HMODULE module = ovel::LoadSuiteLibrary(kTurboModeLibrary);
    if (!module) module = ::LoadLibraryExW(kTurboModeLibrary, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return;
    record.module = module;
    record.DllInit = Entry<decltype(record.DllInit)>(module, "DllInit");
    record.DllGetCurrentMode = Entry<decltype(record.DllGetCurrentMode)>(module, "DllGetCurrentMode");
    record.DllSetTurboWallpaperOnOff = reinterpret_cast<void*>(::GetProcAddress(module, "DllSetTurboWallpaperOnOff"));
    record.DllSwitchToMode = Entry<decltype(record.DllSwitchToMode)>(module, "DllSwitchToMode");
    // The commands call the three: a library without one of them is not used.
    if (!record.DllInit || !record.DllGetCurrentMode || !record.DllSwitchToMode) return;
    record.availability = record.DllInit();
}

void ReleaseTurboModeLibrary(TurboModeLibrary& record) noexcept {
    if (record.module) ::FreeLibrary(record.module);
    record = {};
}

TurboModeLibrary& TheTurboModeLibrary() noexcept {
    static TurboModeLibrary record;
    static std::once_flag bound;
    try {
        std::call_once(bound, [] { LoadTurboModeLibrary(record, OsVersionCode()); });
    } catch (...) {
    }
    return record;
}

}  // namespace ovelcmd

using namespace ovelcmd;

CmdSilentModeControl::CmdSetSilentMode::CmdSetSilentMode() {
    SetDesc(L"Silent Mode On Off Command");
    AddParam("OnOff", OVELCMD_TYPE_VALUE, L"On: 1, Off: 0");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : true when succeeded, false when failed");
}
void CmdSilentModeControl::CmdSetSilentMode::Run() {
    const int option = ReadSpeedUpManagerNumber(L"Option");
    int onOff = 0;
    GetParam(0, onOff);
    if (onOff != 0) {
        if (option == 0) SetSilentOptionOne();
        else if (option == 1) SetSilentOptionZero();
    } else {
        DisableSilentMode();
    }
    if (HWND window = SettingsWindow()) ::SendMessageW(window, kWmSilentModeSettingsChanged, 0, 0);
    SetResult(0, 1);
}

CmdSilentModeControl::CmdGetSilentMode::CmdGetSilentMode() {
    SetDesc(L"Silent Mode On Off status Get");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : On(1) Off(0) status");
}
void CmdSilentModeControl::CmdGetSilentMode::Run() { SetResult(0, ReadSpeedUpManagerNumber(L"Mode") != 0 ? 1 : 0); }

CmdSilentModeControl::GetSilentModeDisableStatus::GetSilentModeDisableStatus() {
    SetDesc(L"Check the passibility of Silent Mode config change");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE,
              L"Result : True(Can NOT change configuration) / False(Can change it)");
}
void CmdSilentModeControl::GetSilentModeDisableStatus::Run() {
    DWORD mode = 0;
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\Shiftora", 0, KEY_QUERY_VALUE, key.put()) ==
        ERROR_SUCCESS)
        ovel::ReadRegistryNumber(key.get(), L"CurrentMode", mode);
    else
        ::OutputDebugStringW(L"ERROR : Cannot access to Registry");
    SetResult(0, mode != 0 ? 1 : 0);
}

CmdTurboMode::CmdGetTurboModeStatus::CmdGetTurboModeStatus() {
    SetDesc(L"Get GPS Turbo mode configuration(return Toggle Menu index)");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result  : Current Turbo mode index return");
}
void CmdTurboMode::CmdGetTurboModeStatus::Run() {
    TurboModeLibrary& library = TheTurboModeLibrary();
    SetResult(0, library.availability != 0 ? library.DllGetCurrentMode() : -1);
}

CmdTurboMode::CmdSetTurboModeStatus::CmdSetTurboModeStatus() {
    SetDesc(L"Set turbo mode with index that was selected on Turbo mdoe toggle window");
    AddParam("INDEX", OVELCMD_TYPE_VALUE, L"Turbo Mode index");
}
void CmdTurboMode::CmdSetTurboModeStatus::Run() {
    TurboModeLibrary& library = TheTurboModeLibrary();
    if (library.availability == 0) return;
    int index = 0;
    GetParam(0, index);
    library.DllSwitchToMode(index);
}
