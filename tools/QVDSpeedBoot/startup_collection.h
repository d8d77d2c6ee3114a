// The optimisation run: every start-up entry that starts a program at
// log-on (Run values, root-folder tasks with a log-on or boot trigger of
// little delay, start-up folder shortcuts), less the exempt ones, parked in
// the store in name order; then the marker asks the next log-on run to start
// them.
#pragma once

#include "startup_store.h"

struct ITrigger;

namespace qvd {

void CollectRunValues(StartupItemList& candidates, BOOL noNativeView);
void CollectScheduledTasks(StartupItemList& candidates);
void CollectStartupShortcuts(StartupItemList& candidates);
void RemoveExemptCandidates(StartupItemList& candidates);
void ParkCandidateItems(const StartupItemList& candidates);
// Steps 1 to 7 of the run: collect, drop exempt, sort, park, write "2".
void RunOptimisation(StartupItemList& candidates, BOOL noNativeView);

// triggerType: TASK_TRIGGER_BOOT or TASK_TRIGGER_LOGON.
[[nodiscard]] bool IsShortTriggerDelay(int triggerType, ITrigger* trigger);
// The rule on the delay text alone: empty, or "PT<n>S" with n below 30.
[[nodiscard]] bool IsShortDelayText(const std::wstring& delay);

[[nodiscard]] std::wstring ResolveShortcutCommand(const std::wstring& path);
[[nodiscard]] std::wstring GetShortcutWorkingFolder(const std::wstring& path);

// A command holding "%ProgramFiles%" that does not start with a quote,
// between quotes.
[[nodiscard]] std::wstring QuoteProgramFilesCommand(const std::wstring& command);

}  // namespace qvd
