// The WMI brightness seam answered by the simulated notebook (the values are
// listed in wmi_brightness.h).
#include <ovelcmd/display/wmi_brightness.h>

#include <simnb/state.h>

#include <string>

namespace {
// Brightness support, reading and setting are answered from values of the "Wmi" component, with
// Supported guarding all three. A successful set is logged and also stored as the current
// brightness, so the next read returns it.
constexpr wchar_t kComponent[] = L"Wmi";
bool Supported() { return simnb::GetDword(kComponent, L"WmiMonitorBrightness", 0) != 0; }
}  // namespace

bool QueryWmiBrightnessSupported() { return Supported(); }

bool ReadWmiBrightness(WmiBrightnessReading& out) {
    if (!Supported()) return false;
    out.currentBrightness = static_cast<int>(simnb::GetDword(kComponent, L"CurrentBrightness", 100));
    out.levels = static_cast<int>(simnb::GetDword(kComponent, L"Levels", 0));
    out.level.clear();
    // A missing value leaves the level list empty, and the read still succeeds.
    if (auto data = simnb::GetBinary(kComponent, L"Level")) out.level.assign(data->begin(), data->end());
    return true;
}

bool CallWmiSetBrightness(int percent) {
    // An injected failure returns before the log, so refused calls leave no trace.
    if (!Supported() || simnb::GetDword(kComponent, L"WmiSetBrightnessFails", 0) != 0) return false;
    simnb::AppendLine(kComponent, L"WmiSetBrightness", std::to_wstring(percent));
    simnb::SetDword(kComponent, L"CurrentBrightness", static_cast<DWORD>(percent));
    return true;
}
