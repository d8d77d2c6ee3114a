// The start-up entry store that the boot optimiser shares with the command
// engine's start-up manager: parked entries under HKLM
// "SOFTWARE\Korvane\Ovel SpeedUp Manager" (always the 32-bit view), the
// parking folder of start-up shortcuts and the boot marker. The layout is
// fixed: the engine reads and writes the same keys from its own process.
//
// The Run keys: LocalType 1 and 2 in the 32-bit view (the HKCU Run key is one
// key in both views), 5 and 6 in the 64-bit view, so either build of the
// program sees the same places.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qvd {

inline constexpr wchar_t kStoreKey[] = L"SOFTWARE\\Korvane\\Ovel SpeedUp Manager";
inline constexpr REGSAM kStoreView = KEY_WOW64_32KEY;
inline constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kMarkerFile[] = L".\\BootCom.esum";
inline constexpr wchar_t kMarkerSection[] = L"Boot";
inline constexpr wchar_t kMarkerKey[] = L"Complete";
inline constexpr wchar_t kMarkerParked[] = L"2";

enum LocalType : int {
    kMachineRun = 1,
    kUserRun = 2,
    kScheduledTask = 3,
    kCommonStartup = 4,
    kNativeMachineRun = 5,
    kNativeUserRun = 6,
    kUserStartup = 7,
};

struct StartupItem {
    std::wstring ItemName;
    DWORD Type = 0;
    std::wstring ItemValue;
    int LocalType = 0;
    int DelayTime = 5;
    int bChecked = 1;
    std::wstring ProcessName;
    int bExemptItem = 0;
    std::wstring workingFolder;
};

// Appending keeps duplicates; removing takes the first record of the same
// name (any case) and the same command line (exact).
class StartupItemList {
public:
    void Append(const StartupItem& item) { items_.push_back(item); }
    bool Remove(const StartupItem& item);
    // By the upper-cased names' UTF-16 code units, ascending; stable.
    void SortByName();
    void Clear() noexcept { items_.clear(); }
    [[nodiscard]] std::size_t Count() const noexcept { return items_.size(); }
    std::vector<StartupItem>& Items() noexcept { return items_; }
    const std::vector<StartupItem>& Items() const noexcept { return items_; }

private:
    std::vector<StartupItem> items_;
};

// "OvelSpeedUpManager", "OvelSpeedUpManager2", "QVDSpeedBoot" in any case:
// the suite's own values, never taken as entries.
[[nodiscard]] bool IsReservedName(const std::wstring& name);
[[nodiscard]] bool IsRunKind(int localType) noexcept;
// The store subkey of a kind ("HKLM", ..., "StartUp\User"), null for none.
[[nodiscard]] const wchar_t* StoreSubKeyOf(int localType) noexcept;
// The registry view of the kind's Run key.
[[nodiscard]] REGSAM RunKeyView(int localType) noexcept;
[[nodiscard]] HKEY RunKeyRoot(int localType) noexcept;

// One value of a key as read by the store and Run-key readers.
struct RegistryText {
    std::wstring name;
    DWORD type = 0;
    std::wstring data;
};
// Every readable value of an open key, in enumeration order.
[[nodiscard]] std::vector<RegistryText> ReadTextValues(HKEY key);

[[nodiscard]] std::wstring GetProcessNameFromCommand(const std::wstring& command);
// Opens for reading with no sharing.
[[nodiscard]] bool IsFileReadable(const std::wstring& path);

void LoadStoredItems(StartupItemList& list, BOOL noNativeView);
// True when the entry left Windows' start-up and is in the store.
bool ParkItem(const StartupItem& item);
void ForgetStoredItem(const StartupItem& item);
bool WriteExemptItem(const StartupItem& item);
void RestoreAllItems(BOOL noNativeView);

// The parking folder is kept for the system account (ovel/protected_folder.h:
// made with an access list of its own, refused when it is a link or someone
// else's); only a file with one name that is no link is moved, and into the
// common Startup folder (kind 4) only one the system or the administrators
// own.
bool ParkShortcutFile(const std::wstring& name, int localType);
bool UnparkShortcutFile(const std::wstring& name, int localType);
// The start-up folder of kind 4 or 7 and the parking folder, each ending in
// a backslash.
[[nodiscard]] std::wstring StartupFolderOf(int localType);
[[nodiscard]] std::wstring ParkingFolder();

int DisableTaskByIndex(LONG index);
int EnableTaskByName(const std::wstring& name);

// The marker's "Complete" key (empty when missing) and its writer.
[[nodiscard]] std::wstring ReadBootMarker();
bool WriteBootMarker(const wchar_t* value);

}  // namespace qvd
