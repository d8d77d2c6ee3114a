// The monitor brightness reached through WMI (ROOT\WMI WmiMonitorBrightness
// and WmiMonitorBrightnessMethods): the platform boundary of the brightness
// back ends.
//
// Product builds link wmi_brightness.cpp. A test program links
// tests/doubles/seams/sim_wmi_brightness.cpp instead, which answers from the
// simulated notebook, since Wine has no such class (component "Wmi"):
//   WmiMonitorBrightness  DWORD, non-zero: an instance exists (default 0)
//   CurrentBrightness     DWORD, the current percentage (default 100)
//   Levels                DWORD, the number of levels (default 0)
//   Level                 binary, the level percentages (default none)
//   WmiSetBrightnessFails DWORD, non-zero: the method call fails
//   WmiSetBrightness      lines, one per method call: the "Brightness" text;
//                         a call also stores it as CurrentBrightness
// The linker takes the product unit only while its symbols are still
// undefined, so the seam defines every function below.
#pragma once

#include <vector>

// One WmiMonitorBrightness instance as read.
struct WmiBrightnessReading {
    int currentBrightness = 0;        // 0 to 100
    int levels = 0;                   // number of supported levels
    std::vector<unsigned char> level; // the Level array
};

// Each function initialises COM (multithreaded) for the calling thread
// around its work and opens its own connection.
bool QueryWmiBrightnessSupported();
// The first instance; false when any step fails.
bool ReadWmiBrightness(WmiBrightnessReading& out);
// WmiSetBrightness of the first methods instance with Timeout "0" and
// Brightness the percentage in decimal; false when any step fails.
bool CallWmiSetBrightness(int percent);
