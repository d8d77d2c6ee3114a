// Seams of the power models for their own tests; not part of any interface.
#pragma once

#include <windows.h>

namespace ovelcmd::seams {

// Replaces the clock of the CO2 counts; nullptr puts the system's back.
void SetEcoClock(ULONGLONG (*clock)() noexcept) noexcept;

// Forgets the process-wide answer of the WMI brightness probe, so the next
// GetBrightnessControllable asks again.
void ForgetWmiBrightnessSupport() noexcept;

// Forgets that the stored CO2 total was zeroed in this process, so the next
// ResetEcoModeCo2 zeroes it again.
void ForgetEcoCo2Reset() noexcept;

}  // namespace ovelcmd::seams
