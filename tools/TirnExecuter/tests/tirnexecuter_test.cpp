// TirnExecuter as the installation starts it: a real process in a folder of
// its own, the installer a recorder copy in a sub-folder.
#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr wchar_t kRecorder[] = L"Recorder";
// The recorder's values for the installer are looked up under its file name in lower case.
constexpr wchar_t kTool[] = L"tirndriverinstaller.exe";

// The recorder stands in for the installer: it is copied under the installer's name and notes how
// it was started.
std::wstring RecorderPath() { return SuiteDir() + L"..\\platform-bin\\recorder.exe"; }

// <temp>\ovel-tirn-<pid>-<n>\prog\TirnExecuter.exe with installer copies in
// the sub-folders asked for; removed at the end.
class TirnFolder {
public:
    TirnFolder() {
        static int n = 0;
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        // The process id separates test processes running at once, and the counter separates the
        // folders within one process.
        root_ = std::wstring(temp) + L"ovel-tirn-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(++n) + L"\\";
        // CreateDirectoryW makes one level only, so the root must exist before the program's
        // folder.
        Make(root_);
        Make(Program());
        EXPECT_TRUE(::CopyFileW((SuiteDir() + L"TirnExecuter.exe").c_str(), (Program() + L"TirnExecuter.exe").c_str(),
                                FALSE));
    }
    ~TirnFolder() { Remove(root_); }
    std::wstring Program() const { return root_ + L"prog\\"; }
    std::wstring Root() const { return root_; }
    // An installer in `folder` (a full path).
    void Installer(const std::wstring& folder) {
        // If the folder is already there the call fails without effect, which lets a test put an
        // installer into the program's own folder. A nested folder needs its parent made first.
        Make(folder);
        made_.push_back(folder);
        EXPECT_TRUE(::CopyFileW(RecorderPath().c_str(), (folder + L"\\TiRnDriverInstaller.exe").c_str(), FALSE));
    }

private:
    static void Make(const std::wstring& folder) { ::CreateDirectoryW(folder.c_str(), nullptr); }
    // The path must end in a backslash, since the search pattern and the names are appended to it.
    // The contents go first, because RemoveDirectoryW removes only empty folders.
    static void Remove(const std::wstring& folder) {
        WIN32_FIND_DATAW found = {};
        HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                // Following these two entries would recurse without end or climb out of the tree
                // being removed.
                if (name == L"." || name == L"..") continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Remove(folder + name + L"\\");
                else ::DeleteFileW((folder + name).c_str());
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(folder.c_str());
    }

    std::wstring root_;
    std::vector<std::wstring> made_;
};

std::vector<std::wstring> Calls() { return simnb::GetLines(kRecorder, L"Calls"); }

// The program started with this command line after its name, unquoted as
// an installation writes it.
ovel::UniqueHandle StartExecuter(const TirnFolder& folder, const std::wstring& command_line) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    const std::wstring program = folder.Program() + L"TirnExecuter.exe";
    // The program path is quoted because the temporary folder may contain blanks, while the
    // argument text is passed exactly as given. The string is not const because CreateProcessW may
    // write to its buffer.
    std::wstring line = L"\"" + program + L"\" " + command_line;
    // Starts in the root, not in the program's folder, so the program cannot find its sub-folders
    // through the current folder it inherits.
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.Root().c_str(),
                          &startup, &info))
        return {};
    ::CloseHandle(info.hThread);
    return ovel::UniqueHandle(info.hProcess);
}

DWORD ExitCode(HANDLE process) {
    // If the exit code cannot be read, this value remains and the comparison with 0 fails.
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process, &code);
    return code;
}

template <typename Pred>
bool WaitFor(Pred pred, DWORD timeout_ms = 60000) {
    const DWORD start = ::GetTickCount();
    while (!pred()) {
        // The unsigned difference stays right when the tick count wraps. The condition gets one
        // last look in case it came true during the final sleep.
        if (::GetTickCount() - start > timeout_ms) return pred();
        ::Sleep(20);
    }
    return true;
}

// Runs the program on `command_line` with the installer held until this
// test releases it; the folder the installer ran in, empty when none ran.
std::wstring RunHeld(const TirnFolder& folder, const std::wstring& command_line) {
    const std::wstring event_name = L"ovel-tirn-release-" + std::to_wstring(::GetCurrentProcessId());
    // Manual-reset and not yet signalled, so the release stays in effect once set. It is created
    // before the program starts, so that the held installer finds it.
    ovel::UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, event_name.c_str()));
    simnb::SetString(kRecorder, std::wstring(kTool) + L".HoldEvent", event_name);
    // Counted before the start so that only a new call ends the wait below.
    const size_t before = Calls().size();
    ovel::UniqueHandle process = StartExecuter(folder, command_line);
    EXPECT_TRUE(process);
    if (!process) return {};
    const bool started = WaitFor([&] { return Calls().size() > before; });
    std::wstring ran_in;
    if (started) {
        ran_in = simnb::GetLines(kRecorder, std::wstring(kTool) + L".Folder").back();
        // The installer is held: the program waits for it (the time is the check).
        EXPECT_EQ(::WaitForSingleObject(process.get(), 300), WAIT_TIMEOUT) << "waits for the installer";
    }
    ::SetEvent(release.get());
    EXPECT_EQ(::WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCode(process.get()), 0u);
    if (started) {
        // Expecting exactly one line relies on the caller clearing the recorder before each run.
        EXPECT_EQ(simnb::GetLines(kRecorder, std::wstring(kTool) + L".Ended").size(), 1u)
            << "ended only when released";
    }
    simnb::DeleteValue(kRecorder, std::wstring(kTool) + L".HoldEvent");
    return ran_in;
}

bool SameFolder(std::wstring a, std::wstring b) {
    // Trailing backslashes are dropped from both, as the expected path of the program's own folder
    // has one and the recorded path may not. Case is ignored, as in Windows paths.
    for (std::wstring* s : {&a, &b}) {
        while (!s->empty() && s->back() == L'\\') s->pop_back();
    }
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

TEST(TirnExecuter, RunsTheInstallerOfTheSubfolderInItsFolderAndWaits) {
    ScopedSimInstance sim(L"tirn");
    TirnFolder folder;
    folder.Installer(folder.Program() + L"Driver");
    folder.Installer(folder.Program() + L"My Driver");
    // Cuts the trailing backslash, because Installer adds its own before the file name.
    folder.Installer(folder.Program().substr(0, folder.Program().size() - 1));
    struct Case {
        std::wstring command_line;
        std::wstring folder;
    };
    const Case cases[] = {
        {L"Driver", folder.Program() + L"Driver"},
        {L"   Driver", folder.Program() + L"Driver"},  // leading blanks go
        {L"My Driver", folder.Program() + L"My Driver"},
        {L"", folder.Program()},  // the program's own folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command_line);
        // The checks below expect one line per list, so lines of the previous case must go first.
        simnb::Clear(kRecorder);
        const std::wstring ran_in = RunHeld(folder, c.command_line);
        EXPECT_TRUE(SameFolder(ran_in, c.folder)) << ran_in;
        const std::vector<std::wstring> lines = simnb::GetLines(kRecorder, std::wstring(kTool) + L".Line");
        ASSERT_EQ(lines.size(), 1u);
        // Started by its full path, with no arguments.
        EXPECT_NE(lines[0].find(L"TiRnDriverInstaller.exe"), std::wstring::npos) << lines[0];
        const std::vector<std::wstring> args = simnb::GetLines(kRecorder, kTool);
        ASSERT_EQ(args.size(), 1u);
        EXPECT_EQ(args[0].find_first_not_of(L' '), std::wstring::npos) << "no arguments: " << args[0];
    }
}

TEST(TirnExecuter, NamesOutsideOneSubfolderStartNothing) {
    ScopedSimInstance sim(L"tirn");
    TirnFolder folder;
    // Installers where each refused name would lead.
    folder.Installer(folder.Root() + L"x");
    folder.Installer(folder.Program() + L"a&b");
    folder.Installer(folder.Program() + L"Driver");
    folder.Installer(folder.Program() + L"Driver\\sub");
    const std::wstring absolute = folder.Root() + L"x";
    const std::wstring refused[] = {
        L"..\\x", L"C:\\x", absolute, L"\\x", L"a&b", L"a&b & calc", L"\"Driver\"", L"Driver\\sub", L"..",
        L".", L"a|b", L"%TEMP%", L"a^b", L"(x)", L"@x", L"x<y", L"x>y", L"a?b", L"a*b", L"Driver/sub",
    };
    for (const std::wstring& line : refused) {
        SCOPED_TRACE(line);
        simnb::Clear(kRecorder);
        ovel::UniqueHandle process = StartExecuter(folder, line);
        ASSERT_TRUE(process);
        // The call list is read only after the program has ended, when it can no longer start
        // anything.
        ASSERT_EQ(::WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
        EXPECT_EQ(ExitCode(process.get()), 0u);
        EXPECT_TRUE(Calls().empty());
    }
}

TEST(TirnExecuter, MissingInstallerEndsWithZero) {
    ScopedSimInstance sim(L"tirn");
    TirnFolder folder;
    ::CreateDirectoryW((folder.Program() + L"Empty").c_str(), nullptr);
    // "Empty" exists, so the program gets as far as starting the installer and fails there.
    // "Absent" already fails when the program changes into the folder. Both must end with 0.
    for (const wchar_t* line : {L"Empty", L"Absent"}) {
        SCOPED_TRACE(line);
        ovel::UniqueHandle process = StartExecuter(folder, line);
        ASSERT_TRUE(process);
        ASSERT_EQ(::WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
        EXPECT_EQ(ExitCode(process.get()), 0u);
    }
}
