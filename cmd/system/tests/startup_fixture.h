// Fixture of the startup-manager tests: a machine whose Run keys (both
// machine views and the user's), store, tasks, Startup folders and boot
// marker hold only what a test puts there, and which is put back afterwards.
// Shortcuts found in the Startup folders beforehand stay; the tests name
// theirs "ovt-*".
#pragma once

#include <task_store.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace startuptest {

inline constexpr wchar_t kStoreKey[] = L"SOFTWARE\\Korvane\\Ovel SpeedUp Manager";
inline constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// A registry place of the tests: root, key and view.
struct RegPlace {
    HKEY root;
    std::wstring key;
    REGSAM view;
};
RegPlace MachineRun32();
RegPlace MachineRun64();
RegPlace UserRun();
RegPlace Store(const std::wstring& backupKey);

struct RegValue {
    std::wstring name;
    DWORD type = REG_SZ;
    std::wstring text;
    bool operator==(const RegValue& o) const { return name == o.name && type == o.type && text == o.text; }
};
void PutValue(const RegPlace& place, const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ);
// The values of a key, in registry order; empty when it is missing.
std::vector<RegValue> Values(const RegPlace& place);
std::vector<std::wstring> ValueNames(const RegPlace& place);
void DeleteKeyTree(const RegPlace& place);

// A shell link with this target, arguments and working folder.
bool MakeShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& arguments,
                  const std::wstring& folder);
bool IsFile(const std::wstring& path);
std::vector<std::wstring> ShortcutsIn(const std::wstring& folder);

class StartupMachine {
public:
    // markerFolder: where the boot marker is (the suite's folder of the
    // engine that runs).
    explicit StartupMachine(std::wstring markerFolder);
    ~StartupMachine();
    StartupMachine(const StartupMachine&) = delete;
    StartupMachine& operator=(const StartupMachine&) = delete;

    // Folders, each ending in a backslash.
    const std::wstring& Programs() const { return programs_; }
    const std::wstring& CommonStartup() const { return commonStartup_; }
    const std::wstring& UserStartup() const { return userStartup_; }
    const std::wstring& ShortcutStore() const { return shortcutStore_; }
    std::wstring MarkerPath() const { return markerFolder_ + L"BootCom.esum"; }
    std::wstring Marker() const;
    void SetMarker(const std::wstring& value) const;

    // An empty file in the programs folder; returns its path.
    std::wstring Program(const std::wstring& fileName) const;

    void SetTasks(const std::vector<tasksim::SimTask>& tasks) const { tasksim::SaveTasks(tasks); }
    std::vector<tasksim::SimTask> Tasks() const { return tasksim::LoadTasks(); }

private:
    struct SavedKey {
        RegPlace place;
        std::vector<std::vector<BYTE>> data;
        std::vector<RegValue> values;
    };
    void Clean();

    testsupport::ScopedSimInstance sim_;
    std::wstring markerFolder_;
    std::wstring programs_;
    std::wstring commonStartup_;
    std::wstring userStartup_;
    std::wstring shortcutStore_;
    std::vector<SavedKey> saved_;
    std::wstring base_;
    std::wstring storeParent_;
    bool storeParentExisted_ = false;
    bool storeExisted_ = false;
    std::vector<std::wstring> commonBefore_;
    std::vector<std::wstring> userBefore_;
};

}  // namespace startuptest
