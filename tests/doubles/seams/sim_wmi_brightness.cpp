// The WMI brightness seam answered by the simulated notebook (see
// ovelcmd/display/wmi_brightness.h).
#include <ovelcmd/display/wmi_brightness.h>

#include <simnb/state.h>

bool QueryWmiBrightnessSupported() { return simnb::GetDword(L"Wmi", L"WmiMonitorBrightness", 0) != 0; }
