// The startup-manager commands: listing the startup entries (whole or in
// pages), taking the user's check boxes, applying them with a restart, the
// automatic optimisation after the first boots, delaying every entry, the
// restore on uninstall, and the notebook's delayed device execution.
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#include <string>

namespace ovelcmd {

class StartupItemList;

// The list text: one "%s|%d|%s|%d|%d|%d|%s|%d|%s?|" record per entry. A "|"
// in a text field, or a text field ending in "?", would break the caller's
// split: such characters become blanks in the text (the records keep them).
[[nodiscard]] std::wstring FormatStartupListText(const StartupItemList& list);
// Page count and page of a list text; a buffer of 0 or less gives 0 pages
// and empty pages.
[[nodiscard]] int StartupPageCount(const std::wstring& text, int buffer);
[[nodiscard]] std::wstring StartupPage(const std::wstring& text, int page, int buffer);
// Sets bChecked in list order from "n|n|..."; 0 clears, anything else sets.
void ApplyCheckStatusText(StartupItemList& list, const std::wstring& text);

// Applies the list; only when every entry reached its place and the prefetch
// clean-up ran, writes "1" to the boot marker and requests the restart. True
// when the restart was requested.
bool ConfigureSpeedBootOn(StartupItemList& list);

// The boot marker's intervals of BootOptimize.
inline constexpr DWORD kFollowUpDelayMs = 30000;
inline constexpr DWORD kFirstOptimisationDelayMs = 180000;

}  // namespace ovelcmd

#define OVEL_SPEED_BOOT_COMMAND(Name)                  \
    class Name : public Command {                      \
    public:                                            \
        Name();                                        \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                           \
    }

class CmdSpeedBoot {
public:
    OVEL_SPEED_BOOT_COMMAND(GetDelayExecutionStatus);
    OVEL_SPEED_BOOT_COMMAND(SetDelayExecutionStatus);
    OVEL_SPEED_BOOT_COMMAND(GetItemList);
    OVEL_SPEED_BOOT_COMMAND(GetItemPageCount);
    OVEL_SPEED_BOOT_COMMAND(GetItemPage);
    OVEL_SPEED_BOOT_COMMAND(SetItemCheckStatus);
    OVEL_SPEED_BOOT_COMMAND(ConfigureSpeedBoot);
    class BootOptimize : public Command, public Timer {
    public:
        BootOptimize();
        Command* GetInstance() override { return new BootOptimize; }
        void Run() override;
        void OnTimer() override;
    };
    OVEL_SPEED_BOOT_COMMAND(SimpleBootOptimize);
    OVEL_SPEED_BOOT_COMMAND(UninstallSpeedBoot);
};

#undef OVEL_SPEED_BOOT_COMMAND
