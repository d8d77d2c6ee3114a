// Seams of the power models for their own tests; not part of any interface.
#pragma once

namespace ovelcmd::seams {

// Forgets the process-wide answer of the WMI brightness probe, so the next
// GetBrightnessControllable asks again.
void ForgetWmiBrightnessSupport() noexcept;

}  // namespace ovelcmd::seams
