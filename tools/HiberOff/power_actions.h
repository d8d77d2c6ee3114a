// What HiberOff does when a choice is made: the action Windows has set for
// the power button, or the hybrid shutdown; and the choices it remembers.
#pragma once

#include <ovel/tools/tirn_access.h>

#include <windows.h>

#include <memory>

namespace hiberoff {

// HKLM "SOFTWARE\Korvane\OvelSettings", 32-bit view.
inline constexpr wchar_t kNotAskValue[] = L"HiberOff_NotAsk";
inline constexpr wchar_t kChosenOptionValue[] = L"HiberOff_ChosenOption";
inline constexpr wchar_t kSettingsHubTitle[] = L"_Korvane Settings Hub";
// Sent to the settings window after a choice; no window of the suite takes it.
inline constexpr UINT kChoiceMade = 0x482;

// The value, or `fallback` when the key or value is missing.
DWORD ReadSetting(const wchar_t* name, DWORD fallback);
void WriteSetting(const wchar_t* name, DWORD value);

// The power button's action in the active scheme (AC or DC by the power
// line): 0 nothing, 1 sleep, 2 hibernate, 3 shut down; other values as read.
DWORD ReadPowerButtonAction();

// Starts the power button's action on a worker (none for "do nothing"); at
// most one per run.
void StartPowerButtonAction();
// Waits for that worker, so that the process does not end before the worker
// has made its call.
void WaitForPowerButtonAction();

// The BIOS request, the credential provider's registration, the Ctrl+Alt+Del
// requirement lifted, and the log-off. The access record is made into
// `holder`.
void RunHybridShutdown(std::unique_ptr<ovel::tools::TirnAccess>& holder);

}  // namespace hiberoff
