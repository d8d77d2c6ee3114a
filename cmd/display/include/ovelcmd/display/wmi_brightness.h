// Whether the monitor brightness can be reached through WMI (ROOT\WMI
// WmiMonitorBrightness has an instance).
//
// Product builds link wmi_brightness.cpp. A test program links
// tests/doubles/seams/sim_wmi_brightness.cpp instead, which answers from the
// simulated notebook (component "Wmi", DWORD "WmiMonitorBrightness": non-zero
// supported; default 0), since Wine has no such class. The linker takes the
// product unit only while the symbol is still undefined.
#pragma once

// Initialises COM (multithreaded) for the calling thread around the query.
bool QueryWmiBrightnessSupported();
