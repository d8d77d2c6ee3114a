// AutoTurn as its own process under Wine: runs with a raw command line, its
// dialog, the lock files of the prefix and a window of this process that
// counts as an unowned top-level window.
#pragma once

#include <ovel/unique_handle.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace autoturn_test {

// The prefix's "<common application data>\Korvane\AutoTurn" and its files.
std::wstring LockFolder();
std::wstring HwLock();
std::wstring SwLock();
std::wstring LockList();
bool Exists(const std::wstring& path);
void Touch(const std::wstring& path);
// The holders "swlock.ini" lists, in order; empty when there is none.
std::vector<DWORD> SavedHolders();
void WriteSavedHolders(const std::vector<DWORD>& holders);

// One run of AutoTurn.exe from the suite's folder.
class AutoTurnProcess {
public:
    ~AutoTurnProcess();
    // `arguments` as they follow the program name, blanks kept.
    bool Start(const std::wstring& arguments);
    // The dialog of this run; null when it does not appear in time.
    HWND WaitForDialog(DWORD timeout_ms = 60000);
    // False on time-out; the exit code is then in ExitCode().
    bool Wait(DWORD timeout_ms);
    // WM_CLOSE posted (after what the test posted before) and the end awaited.
    bool Close();
    void Kill();
    [[nodiscard]] DWORD ExitCode() const { return exit_code_; }
    [[nodiscard]] DWORD Pid() const { return pid_; }
    [[nodiscard]] HWND Dialog() const { return dialog_; }

private:
    ovel::UniqueHandle process_;
    DWORD pid_ = 0;
    DWORD exit_code_ = STILL_ACTIVE;
    HWND dialog_ = nullptr;
};

// A hidden, unowned top-level window of this process.
class HolderWindow {
public:
    HolderWindow();
    ~HolderWindow();
    void Destroy();

private:
    HWND window_ = nullptr;
};

class AutoTurnTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Started and its dialog found; fails the test otherwise.
    HWND Run(const std::wstring& arguments = L"");
    // Sends to the dialog and waits for it to be handled.
    LRESULT SendToDialog(UINT message, WPARAM wParam, LPARAM lParam);
    // Lines the recorder kept for ICACLS.
    std::vector<std::wstring> IcaclsCalls() const;

    testsupport::ScopedSimInstance sim_{L"autoturn"};
    AutoTurnProcess autoturn_;
};

}  // namespace autoturn_test
