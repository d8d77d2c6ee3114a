// The startup manager: the engine's one list of startup entries, its readers
// (Run keys in both registry views, the user's Run key through the user
// context, root-folder scheduled tasks, the common and the user's Startup
// folders, the store of disabled entries, the exempt list), and the moves
// between the entries' startup locations and the store.
//
// The store lives under HKLM "SOFTWARE\Korvane\Ovel SpeedUp Manager" in the
// 32-bit registry view, which the boot optimiser program shares with the
// engine of either build; the machine Run key of LocalType 1 is read in the
// same view, LocalType 5 and 6 in the 64-bit view.
//
// Everything runs on the command thread; nothing here throws.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ITrigger;

namespace ovelcmd {

inline constexpr wchar_t kStartupStoreKey[] = L"SOFTWARE\\Korvane\\Ovel SpeedUp Manager";
inline constexpr REGSAM kStartupStoreView = KEY_WOW64_32KEY;
inline constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// The delay the startup manager gives the first trigger of a disabled task.
inline constexpr wchar_t kDisabledTaskDelay[] = L"PT40S";

enum StartupLocalType : int {
    kMachineRun = 1,
    kUserRun = 2,
    kScheduledTask = 3,
    kCommonStartupFolder = 4,
    kNativeMachineRun = 5,
    kNativeUserRun = 6,
    kUserStartupFolder = 7,
};

struct StartupItem {
    std::wstring ItemName;
    int Type = 0;
    std::wstring ItemValue;
    int LocalType = 0;
    int DelayTime = 5;
    int bChecked = 0;
    std::wstring ProcessName;
    int bExemptItem = 0;
    std::wstring workingFolder;
};

// No two records with the same name (any case) and the same command line
// (exact); insertion order until SortByName.
class StartupItemList {
public:
    void Add(const StartupItem& item);
    void Remove(const StartupItem& item);
    // Stable, by the upper-cased names' UTF-16 code units.
    void SortByName();
    void Clear() noexcept { items_.clear(); }

    [[nodiscard]] std::size_t Count() const noexcept { return items_.size(); }
    std::vector<StartupItem>& Items() noexcept { return items_; }
    const std::vector<StartupItem>& Items() const noexcept { return items_; }

private:
    std::vector<StartupItem> items_;
};

// The engine's list and the list text of the last page count.
StartupItemList& EngineStartupList() noexcept;
std::wstring& PagedListText() noexcept;
void InitSpeedBoot() noexcept;
void ReleaseSpeedBoot() noexcept;

// ---- Command-line rules -------------------------------------------------------

// Upper-cased program file name ("APP.EXE"); empty without ".EXE" after a
// drive and backslash.
[[nodiscard]] std::wstring GetProcessName(const std::wstring& commandLine);
// Upper-cased program path (without its quotes).
[[nodiscard]] std::wstring GetProgramPath(const std::wstring& commandLine);
// 1 when the DLL a rundll32 command line names is found in either file
// system view or on the PATH.
[[nodiscard]] int IsRundllTargetPresent(const std::wstring& commandLine);
// A command line holding "%ProgramFiles%" and not starting with a quote,
// between quotes.
[[nodiscard]] std::wstring QuoteProgramFiles(const std::wstring& commandLine);
// Whether Windows runs on a 64-bit processor (the native architecture).
[[nodiscard]] bool Is64BitWindows() noexcept;

// ---- Readers ------------------------------------------------------------------

int EnumRunKeyItems(StartupItemList& list);
void EnumRunKeyValues(HKEY key, StartupItemList& list, int localType);
int EnumDisabledItems(StartupItemList& list);
int EnumBackupValues(HKEY key, StartupItemList& list, int localType);
int EnumExemptItems(StartupItemList& list);
int EnumScheduledTasks(StartupItemList& list);
int IsTriggerDelayShort(ITrigger* trigger, int type);
int EnumStartupFolderItems(StartupItemList& list);
[[nodiscard]] std::wstring ResolveShortcutCommand(const std::wstring& shortcutPath);
[[nodiscard]] std::wstring GetShortcutWorkingFolder(const std::wstring& shortcutPath);

// The folders of the shortcut entries, each ending in a backslash: the
// common Startup folder, the logged-on user's (the known folder of that
// user's token; empty when the user has no shell in the served session)
// and the store folder of disabled shortcuts (below the program-data known
// folder; empty when a level of it is missing, a link or not the system's).
[[nodiscard]] std::wstring CommonStartupFolder();
[[nodiscard]] std::wstring UserStartupFolder();
[[nodiscard]] std::wstring ShortcutStoreFolder();

// The listing for the user: live entries, tasks, the store, Startup folders,
// less the exempt ones, sorted. `withStore` false leaves the store out (the
// order that delays every entry).
void BuildStartupList(StartupItemList& list, bool withStore);

// ---- Moves --------------------------------------------------------------------

// Applies every entry in list order. 1 when every entry reached the place
// its flag asks for (an entry already there counts), 0 when any did not.
int ApplyItemCheckStates(StartupItemList& list);
// Sets the first boot or logon trigger's delay of every root-folder task of
// that name. 1 when the scheduler was reached and at least one such task was
// found; 0 otherwise (no task of that name is a failure). With
// `allRegistered`, false is stored there when a registration failed.
int SetTaskBootDelay(const std::wstring& taskName, const std::wstring& delay, bool* allRegistered = nullptr);
// Shortcut moves, nonzero when done. The store folder is kept for the
// system account (ovel/protected_folder.h: made with an access list of its
// own, refused when it is a link or someone else's) and only a file with one
// name that is no link is moved. Moves in and out of the user's Startup
// folder (LocalType 7) are made as the logged-on user, with that user's
// rights on the folder; a shortcut goes back into the common Startup folder
// only when it is the system's or the administrators'.
int MoveShortcutToStore(const std::wstring& fileName, int localType);
int RestoreShortcutFromStore(const std::wstring& fileName, int localType);
// Enables every stored entry whose program is still found and deletes the
// boot marker. 0.
int RestoreAllStartupItems(StartupItemList& list);
// Rebuilds the list without the store, checks every entry and applies it.
// 1 when every entry was moved.
int DelayAllStartupItems(StartupItemList& list);

// ---- Boot actions and the boot marker -----------------------------------------

// "BootCom.esum" in the suite's folder; section "Boot", key "Complete".
[[nodiscard]] std::wstring BootMarkerPath();
[[nodiscard]] std::wstring ReadBootMarker();
bool WriteBootMarker(const std::wstring& value);
// Empties the prefetch folder with System32's cmd.exe and waits for it. True
// when the clean-up ran.
bool CleanPrefetch();
// System32's shutdown.exe "-r -t 00", hidden, not waited for.
bool RequestRestart();
// Sets the boot option of the processor count to the sum of the processors'
// logical processors (bcdedit from System32). 0.
int SetBootProcessorCount();

}  // namespace ovelcmd
