/*
 * Runs AutoTurn.exe as a child process for the tests and prepares, reads and clears the lock files
 * it works with. Run starts the program and finds its dialog, and SendToDialog then drives that
 * window. The files live in a folder shared by successive runs, so they are cleared both before
 * and after each test. Start has to come before WaitForDialog, and WaitForDialog before Close,
 * because each relies on what the earlier call stored.
 */
#include "autoturn_fixture.h"

#include <testsupport/process.h>
#include <testsupport/ui.h>

#include <simnb/state.h>

#include <ovel/protected_folder.h>

#include <shlobj.h>

namespace autoturn_test {

std::wstring LockFolder() {
    wchar_t folder[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::wstring(folder) + L"\\Korvane\\AutoTurn";
}
std::wstring HwLock() { return LockFolder() + L"\\hwlock.ini"; }
std::wstring SwLock() { return LockFolder() + L"\\swlock.ini"; }
std::wstring LockList() { return LockFolder() + L"\\LockList"; }

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Touch(const std::wstring& path) {
    ovel::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(static_cast<bool>(file)) << "cannot create " << std::string(path.begin(), path.end());
}

std::vector<DWORD> SavedHolders() {
    std::vector<DWORD> holders;
    if (!Exists(SwLock())) return holders;
    const UINT count = ::GetPrivateProfileIntW(L"List", L"Length", 0, SwLock().c_str());
    // Sections are numbered from 1, and one without a PID reads as 0.
    for (UINT i = 1; i <= count; ++i)
        holders.push_back(::GetPrivateProfileIntW(std::to_wstring(i).c_str(), L"PID", 0, SwLock().c_str()));
    return holders;
}

// Holders {1234} become Length=1 in [List] and PID=1234 in [1]. Sections left from a longer list
// stay in the file, but SavedHolders stops at Length.
void WriteSavedHolders(const std::vector<DWORD>& holders) {
    ::WritePrivateProfileStringW(L"List", L"Length", std::to_wstring(holders.size()).c_str(), SwLock().c_str());
    for (size_t i = 0; i < holders.size(); ++i)
        ::WritePrivateProfileStringW(std::to_wstring(i + 1).c_str(), L"PID", std::to_wstring(holders[i]).c_str(),
                                     SwLock().c_str());
}

namespace {

// Empties the list folder but keeps the folder itself. Results are ignored, so files that do not
// exist are no error.
void ClearLockFiles() {
    ::DeleteFileW(HwLock().c_str());
    ::DeleteFileW(SwLock().c_str());
    WIN32_FIND_DATAW entry = {};
    HANDLE find = ::FindFirstFileW((LockList() + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            // Attributes are reset first because DeleteFileW refuses a read-only file.
            // RemoveDirectoryW removes a folder only when it is empty.
            const std::wstring path = LockList() + L"\\" + name;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                ::RemoveDirectoryW(path.c_str());
            else
                ::DeleteFileW(path.c_str());
        } while (::FindNextFileW(find, &entry));
        ::FindClose(find);
    }
}

struct FindDialog {
    DWORD pid;
    HWND found;
};

// Matching the process id keeps another copy's dialog from being taken for this run's. Returning
// FALSE ends the enumeration at the first match.
BOOL CALLBACK MatchDialog(HWND window, LPARAM param) {
    auto* find = reinterpret_cast<FindDialog*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    wchar_t name[32] = {}, title[32] = {};
    ::GetClassNameW(window, name, 32);
    ::GetWindowTextW(window, title, 32);
    if (pid == find->pid && std::wstring(name) == L"AutoTurn" && std::wstring(title) == L"_AutoTurn_") {
        find->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

AutoTurnProcess::~AutoTurnProcess() { Kill(); }

bool AutoTurnProcess::Start(const std::wstring& arguments) {
    // A run left behind would make this one the second copy.
    Kill();
    const std::wstring program = testsupport::SuiteDir() + L"AutoTurn.exe";
    // The quotes keep a path with blanks in one piece, and the string must be writable because
    // CreateProcessW may modify it.
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          testsupport::SuiteDir().c_str(), &startup, &info))
        return false;
    ::CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    pid_ = info.dwProcessId;
    exit_code_ = STILL_ACTIVE;
    // Forgets the previous run's window, so Close fails until WaitForDialog has found the new one.
    dialog_ = nullptr;
    return true;
}

HWND AutoTurnProcess::WaitForDialog(DWORD timeout_ms) {
    FindDialog find{pid_, nullptr};
    testsupport::WaitFor(
        [&] {
            ::EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&find));
            // A process that has already ended stops the wait early, leaving the dialog null
            // instead of using up the whole time-out.
            return find.found != nullptr || ::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
        },
        timeout_ms);
    dialog_ = find.found;
    return dialog_;
}

bool AutoTurnProcess::Wait(DWORD timeout_ms) {
    // With no process started there is nothing to wait for, which counts as ended. A time-out of 0
    // only polls.
    if (!process_) return true;
    if (::WaitForSingleObject(process_.get(), timeout_ms) != WAIT_OBJECT_0) return false;
    ::GetExitCodeProcess(process_.get(), &exit_code_);
    return true;
}

bool AutoTurnProcess::Close() {
    if (!dialog_ || !::PostMessageW(dialog_, WM_CLOSE, 0, 0)) return false;
    return Wait(30000);
}

// Termination is asynchronous, hence the wait after it. The handle stays open and exit_code_ is
// not updated here; a later Wait can still read it.
void AutoTurnProcess::Kill() {
    if (process_ && ::WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 30000);
    }
}

HolderWindow::HolderWindow() {
    window_ = ::CreateWindowExW(0, L"STATIC", L"rotation holder", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
}

HolderWindow::~HolderWindow() { Destroy(); }

void HolderWindow::Destroy() {
    if (window_) ::DestroyWindow(window_);
    // Cleared so that the destructor does nothing after an explicit Destroy.
    window_ = nullptr;
}

// Other tests of the prefix start the suite's programs, the display manager
// start-up among them, which starts AutoTurn.exe beside it: a copy left
// running would make every start here the second copy.
static void EndOtherCopies() { testsupport::EndProgramsNamed(L"AutoTurn.exe", 5000); }

void AutoTurnTest::SetUp() {
    // Copies are ended before the files are cleared, since one still running could write them
    // again.
    EndOtherCopies();
    // As the launcher service makes it for the users' programs.
    ovel::UsersDataFolder({ovel::kRotationLockFolder}, true);
    ClearLockFiles();
}

void AutoTurnTest::TearDown() {
    // Close is tried only while the process still runs; Kill then ends one that had no dialog or
    // did not close in time.
    if (autoturn_.Dialog() && !autoturn_.Wait(0)) autoturn_.Close();
    autoturn_.Kill();
    ClearLockFiles();
}

HWND AutoTurnTest::Run(const std::wstring& arguments) {
    EXPECT_TRUE(autoturn_.Start(arguments));
    HWND dialog = autoturn_.WaitForDialog();
    EXPECT_NE(dialog, nullptr) << "no AutoTurn dialog";
    // Answered once the dialog's set-up (the title comes before the
    // subscription) is over.
    if (dialog) SendToDialog(WM_NULL, 0, 0);
    return dialog;
}

LRESULT AutoTurnTest::SendToDialog(UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    // The 10-second limit turns a hung dialog into a test failure instead of a blocked run; the
    // result returned is then 0.
    EXPECT_TRUE(::SendMessageTimeoutW(autoturn_.Dialog(), message, wParam, lParam, SMTO_NORMAL, 10000, &result));
    return static_cast<LRESULT>(result);
}

std::vector<std::wstring> AutoTurnTest::IcaclsCalls() const { return simnb::GetLines(L"Recorder", L"icacls.exe"); }

}  // namespace autoturn_test
