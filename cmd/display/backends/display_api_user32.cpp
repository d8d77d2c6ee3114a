/*
 * Builds the table of display functions that the other display code calls through. The classic
 * calls are linked directly; the display-configuration calls are looked up by name, so the module
 * still loads where USER32 lacks them, and may be null. The table is filled on first use and
 * constant from then on.
 */
#include <ovelcmd/display/display_api.h>

namespace ovelcmd::display {
namespace {

void SleepWait(DWORD ms) { ::Sleep(ms); }

template <typename Fn>
Fn Lookup(HMODULE user32, const char* name) {
    return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

DisplayApi FromUser32() noexcept {
    DisplayApi api;
    api.EnumDisplayDevicesW = &::EnumDisplayDevicesW;
    api.EnumDisplaySettingsW = &::EnumDisplaySettingsW;
    api.ChangeDisplaySettingsW = &::ChangeDisplaySettingsW;
    api.ChangeDisplaySettingsExW = &::ChangeDisplaySettingsExW;
    // This adds no reference to the module, so there is nothing to free.
    HMODULE user32 = ::GetModuleHandleW(L"USER32.DLL");
    api.GetDisplayConfigBufferSizes = Lookup<GetDisplayConfigBufferSizesFn>(user32, "GetDisplayConfigBufferSizes");
    api.QueryDisplayConfig = Lookup<QueryDisplayConfigFn>(user32, "QueryDisplayConfig");
    api.DisplayConfigGetDeviceInfo = Lookup<DisplayConfigGetDeviceInfoFn>(user32, "DisplayConfigGetDeviceInfo");
    api.SetDisplayConfig = Lookup<SetDisplayConfigFn>(user32, "SetDisplayConfig");
    api.wait = &SleepWait;
    return api;
}

}  // namespace

const DisplayApi& DisplayFunctions() noexcept {
    static const DisplayApi api = FromUser32();
    return api;
}

}  // namespace ovelcmd::display
