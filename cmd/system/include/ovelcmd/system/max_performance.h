// The maximum-performance mode of slates: the user's choice under HKLM
// "SOFTWARE\Korvane\OvelSettings" ("MaxPerformance", DWORD, 1 on), applied
// through HwFeat only while eco mode and silent mode are off, and "on" only
// on mains power; and its commands.
#pragma once

#include <ovelcmd/engine/tirn_interface.h>

#include <ovelbase/Command.h>

#include <atomic>

namespace ovelcmd {

// 2 not available (at load), 0 available, then the saved choice.
std::atomic<int>& MaxPerformanceStatus() noexcept;
// The model's BIOS accessor (slates only; null before InitMaxPerformance).
TirnInterface* MaxPerformanceTirnInterface() noexcept;

// OVELCMD_Init: on a slate creates and loads the accessor (status 0 when it
// loaded); any other PC type makes the status 2.
void InitMaxPerformance() noexcept;
void InitMaxPerformance(TirnInterface*& accessor) noexcept;
int ReadMaxPerformance() noexcept;
// Whether the eco-mode and silent-mode states allow a switch.
bool MaxPerformanceGateOpen() noexcept;
void EnableMaxPerformance() noexcept;
void DisableMaxPerformance() noexcept;
// A non-zero value only on mains power; then the gate.
void ApplyMaxPerformanceOnPower(int value) noexcept;
void SaveMaxPerformance(int value) noexcept;
// Menu-support probe: 0 when the status or the stored value is 2.
int IsMaxPerformanceMenuSupported() noexcept;
// OVELCMD_Release's step (added by InitMaxPerformance): destroys the accessor.
void ReleaseMaxPerformance() noexcept;

}  // namespace ovelcmd

class CmdMaxPerformance {
public:
#define OVEL_MAX_PERFORMANCE_COMMAND(Name)                   \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    OVEL_MAX_PERFORMANCE_COMMAND(OnEnable);
    OVEL_MAX_PERFORMANCE_COMMAND(OnDisable);
    OVEL_MAX_PERFORMANCE_COMMAND(GetStatus);
    OVEL_MAX_PERFORMANCE_COMMAND(SaveAndCallMaxPerformanceMode);
#undef OVEL_MAX_PERFORMANCE_COMMAND
};
