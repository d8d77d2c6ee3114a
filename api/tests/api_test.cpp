// The public API and the command module binder choosing modules in a folder
// of stand-in modules, and the operating-system codes.
#include "os_version.h"

#include <testsupport/process.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using testsupport::SuiteDir;

namespace {

// The trailing backslash lets callers append a file name directly.
std::wstring FakesDir() { return SuiteDir() + L"api-fakes\\"; }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Position of a line, or -1.
int At(const std::vector<std::string>& lines, const std::string& line) {
    // Finds the first occurrence, so for a line that is printed twice the order checks see the
    // earlier one.
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// A folder of its own holding a probe program and stand-in modules under
// the suite's file names.
class ModuleFolder {
public:
    // The suite's folder is shared by the test programs of both prefixes,
    // whose process ids repeat: a folder is taken only when this call
    // creates it, so no other test copies over modules a probe has loaded.
    explicit ModuleFolder(const std::wstring& name) {
        ::CreateDirectoryW((SuiteDir() + L"api-fixtures").c_str(), nullptr);
        const std::wstring stem = SuiteDir() + L"api-fixtures\\" + name + L"-" + std::to_wstring(::GetCurrentProcessId());
        // An existing folder makes CreateDirectoryW fail, which moves on to the next number; the
        // loop ends as soon as path_ is set. With "empty" and process id 120, the tries are
        // empty-120-0, empty-120-1 and so on.
        for (int n = 0; path_.empty() && n < 1000; ++n) {
            const std::wstring candidate = stem + L"-" + std::to_wstring(n);
            // The backslash is stored with the path because the other methods append file names
            // without a separator.
            if (::CreateDirectoryW(candidate.c_str(), nullptr)) path_ = candidate + L"\\";
        }
        // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_FALSE(path_.empty());
    }
    ~ModuleFolder() {
        // RemoveDirectoryW removes only an empty folder, so the files go first. A module that a
        // running process still has loaded cannot be deleted, so the probes must have ended by
        // now.
        for (const std::wstring& file : files_) ::DeleteFileW((path_ + file).c_str());
        ::RemoveDirectoryW(path_.c_str());
    }
    void Add(const std::wstring& source, const std::wstring& as) {
        // A failed copy returns from Add before the name is recorded, so files_ lists only files
        // this object put there. The test that called Add carries on, with the failure noted.
        // FALSE lets a copy replace an earlier file of the same name.
        ASSERT_TRUE(::CopyFileW(source.c_str(), (path_ + as).c_str(), FALSE)) << testsupport::QuoteArg(source);
        files_.push_back(as);
    }
    void AddFake(const std::wstring& fake, const std::wstring& as) { Add(FakesDir() + fake, as); }

    std::vector<std::string> Run(const std::wstring& program, std::vector<std::wstring> args) {
        testsupport::RunResult r = testsupport::RunProgram(path_ + program, args, 30000);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exit_code, 0u);
        return Lines(r.output);
    }
    // The public API is used from the suite's folder: this folder holds no
    // module but those the test put there.
    std::vector<std::string> RunApi(std::vector<std::wstring> actions) {
        // The probe takes the API's path as its first argument and the actions after it. The list
        // is a copy, so the insertion does not reach the caller.
        actions.insert(actions.begin(), SuiteDir() + L"OvelSettingsAPI.dll");
        return Run(L"api_probe.exe", actions);
    }

private:
    // Empty until a folder has been created, which is also what keeps the constructor's loop
    // going; ends in a backslash afterwards.
    std::wstring path_;
    std::vector<std::wstring> files_;
};

// Asks through the same call as GetOsVersionCode, so both see the version Windows reports to this
// program, even where that differs from the installed one. If the call fails, the zeroed structure
// gives false, which agrees with a code left at 8.
bool RunsOnWindows8() {
    OSVERSIONINFOW vi = {};
    vi.dwOSVersionInfoSize = sizeof vi;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExW(&vi);
#pragma GCC diagnostic pop
    return vi.dwMajorVersion == 6 && vi.dwMinorVersion == 2;
}

TEST(OsVersionCode, FromTheWindowsVersion) {
    using ovelapi::OsVersion;
    // The 5.0 row sets media_center and still expects 4, because the minor version is tested
    // before the flag.
    struct Case {
        OsVersion version;
        int code;
    } cases[] = {
        {{VER_PLATFORM_WIN32_NT, 6, 3, false}, 8},      {{VER_PLATFORM_WIN32_NT, 6, 2, false}, 9},
        {{VER_PLATFORM_WIN32_NT, 6, 1, false}, 8},      {{VER_PLATFORM_WIN32_NT, 6, 0, false}, 7},
        {{VER_PLATFORM_WIN32_NT, 10, 0, false}, 8},     {{VER_PLATFORM_WIN32_NT, 5, 1, true}, 6},
        {{VER_PLATFORM_WIN32_NT, 5, 1, false}, 5},      {{VER_PLATFORM_WIN32_NT, 5, 0, true}, 4},
        {{VER_PLATFORM_WIN32_NT, 4, 0, false}, 3},      {{VER_PLATFORM_WIN32_NT, 3, 51, false}, 8},
        {{VER_PLATFORM_WIN32_WINDOWS, 4, 0, false}, 1}, {{VER_PLATFORM_WIN32_WINDOWS, 4, 10, false}, 2},
    };
    // The fallback passed in is 8, so 10.0 and 3.51, which have no code of their own, come back as
    // 8. The 8 for 6.1 and 6.3 comes from the mapping itself.
    for (const Case& c : cases)
        EXPECT_EQ(ovelapi::OsVersionCodeFor(c.version, 8), c.code)
            << c.version.platform << " " << c.version.major << "." << c.version.minor;
    // Starts at 8 so that a version without a code, which leaves the variable alone, still meets
    // the expectation below.
    int code = 8;
    ovelapi::GetOsVersionCode(code);
    EXPECT_EQ(code, RunsOnWindows8() ? 9 : 8);
}

TEST(PublicApi, AFolderWithoutModulesBindsNothing) {
    ModuleFolder folder(L"empty");
    folder.Add(FakesDir() + L"api_probe.exe", L"api_probe.exe");
    EXPECT_EQ(folder.RunApi({L"init", L"check", L"name", L"push", L"params", L"result", L"windows", L"end"}),
              (std::vector<std::string>{"init 0", "check 0", "name untouched", "push 0", "params 0 untouched untouched",
                                        "result 0", "create 1 1 1", "hub 0", "end"}));
}

TEST(PublicApi, TheLastCommandModuleThatIsNoDebugBuildIsBound) {
    ModuleFolder folder(L"command");
    folder.Add(FakesDir() + L"api_probe.exe", L"api_probe.exe");
    folder.AddFake(L"fake_command.dll", L"OvelSettingsCmd.dll");
    folder.AddFake(L"fake_command.dll", L"OvelSettingsCmdClient.dll");
    folder.AddFake(L"fake_command.dll", L"OvelSettingsCmdClientD.dll");
    folder.AddFake(L"fake_untyped.dll", L"OvelSettingsCmdWrapper.dll");
    folder.AddFake(L"fake_other.dll", L"OvelOther.dll");
    const auto lines = folder.RunApi({L"init", L"name", L"push", L"params", L"result"});
    EXPECT_TRUE(Has(lines, "name OvelSettingsCmdClient.dll"));
    EXPECT_TRUE(Has(lines, "push 1005"));              // always flag 1
    EXPECT_TRUE(Has(lines, "params 3 param0 desc1"));  // the engine's parameter getters
    // Command 5 and index 2 give 5 * 10 + 2.
    EXPECT_TRUE(Has(lines, "result 52"));
    EXPECT_EQ(Count(lines, "OvelSettingsCmdClient.dll: OVELCMD_Init"), 1);
    // The module that lost its place was dropped without ever being initialised.
    EXPECT_FALSE(Has(lines, "OvelSettingsCmd.dll: OVELCMD_Init"));
    // The replaced engine, the debug build and the modules without a use are freed at once.
    for (const char* freed : {"OvelSettingsCmd.dll: detach", "OvelSettingsCmdClientD.dll: detach",
                              "OvelSettingsCmdWrapper.dll: detach", "OvelOther.dll: detach"}) {
        // At gives -1 for a missing line, which would pass the order check after this one, so
        // presence is checked first.
        EXPECT_GE(At(lines, freed), 0) << freed;
        EXPECT_LT(At(lines, freed), At(lines, "init 1")) << freed;
    }
    EXPECT_FALSE(Has(lines, "OvelSettingsCmdClient.dll: detach"));
}

// Run in both prefixes: the Windows 7 and Windows 8 files of the on-screen
// display and settings window modules.
TEST(PublicApi, WindowModulesAreTakenForTheRunningWindows) {
    ModuleFolder folder(L"windows");
    folder.Add(FakesDir() + L"api_probe.exe", L"api_probe.exe");
    // The unusual letter case has to be repeated in the expected names below, because the output
    // lines are compared exactly.
    folder.AddFake(L"fake_display.dll", L"ovelDISPLAYmanager.dll");
    folder.AddFake(L"fake_display.dll", L"OvelDisplayManager2.dll");
    folder.AddFake(L"fake_settings.dll", L"OvelSettingsHub.dll");
    folder.AddFake(L"fake_settings.dll", L"OvelSettingsHub2.dll");
    folder.AddFake(L"fake_movie.dll", L"OvelMovieEnhancer.dll");
    folder.AddFake(L"fake_command.dll", L"OvelSettingsCmdClient.dll");
    // The actions after "end" repeat earlier ones to show what the API does once everything has
    // been released.
    const auto lines = folder.RunApi({L"init", L"windows", L"end", L"name", L"push", L"windows"});

    const bool win8 = RunsOnWindows8();
    const std::string display = win8 ? "OvelDisplayManager2.dll" : "ovelDISPLAYmanager.dll";
    const std::string settings = win8 ? "OvelSettingsHub2.dll" : "OvelSettingsHub.dll";
    const std::string other_display = win8 ? "ovelDISPLAYmanager.dll" : "OvelDisplayManager2.dll";
    // 17185 is 0x4321, the handle the probe gave to init, so the module received the owner and not
    // a value of the create call.
    EXPECT_TRUE(Has(lines, display + ": Ovel_CreateWindow 17185"));  // the owner window
    // The settings module gets the 3 that the probe passed to the create function instead of the
    // owner handle.
    EXPECT_TRUE(Has(lines, settings + ": Ovel_CreateWindow 3"));     // the caller's value
    EXPECT_TRUE(Has(lines, "OvelMovieEnhancer.dll: Ovel_CreateWindow 17185"));
    EXPECT_TRUE(Has(lines, "hub 4660"));
    EXPECT_LT(At(lines, other_display + ": detach"), At(lines, "init 1"));

    // End: windows down in order, the command module released, then all freed in order.
    const std::vector<int> order = {At(lines, display + ": Ovel_DestroyWindow"),
                                    At(lines, "OvelMovieEnhancer.dll: Ovel_DestroyWindow"),
                                    At(lines, settings + ": Ovel_DestroyWindow"),
                                    At(lines, "OvelSettingsCmdClient.dll: OVELCMD_Release"),
                                    At(lines, display + ": detach"),
                                    At(lines, "OvelMovieEnhancer.dll: detach"),
                                    At(lines, settings + ": detach"),
                                    At(lines, "OvelSettingsCmdClient.dll: detach"),
                                    At(lines, "end")};
    // A missing line is -1 and could still leave the list sorted, so each position is checked
    // before the order is.
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_GE(order[i], 0) << i;
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // Afterwards everything behaves as unbound; the create functions still give 1.
    const int end = At(lines, "end");
    // Comparing everything after "end" also proves that no module was called again, since each
    // such call would have added a line.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + end + 1, lines.end()),
              (std::vector<std::string>{"name untouched", "push 0", "create 1 1 1", "hub 0"}));
}

TEST(PublicApi, ASecondInitRebindsWithoutLoadingTwice) {
    ModuleFolder folder(L"reinit");
    folder.Add(FakesDir() + L"api_probe.exe", L"api_probe.exe");
    folder.AddFake(L"fake_command.dll", L"OvelSettingsCmdClient.dll");
    const auto lines = folder.RunApi({L"init", L"init", L"name", L"end", L"name"});
    // Windows sends the attach notice only when a module enters the process; loading it again just
    // raises its reference count. One attach beside two OVELCMD_Init calls therefore means the
    // same copy was bound again.
    EXPECT_EQ(Count(lines, "OvelSettingsCmdClient.dll: attach"), 1);
    EXPECT_EQ(Count(lines, "OvelSettingsCmdClient.dll: OVELCMD_Init"), 2);
    EXPECT_TRUE(Has(lines, "name OvelSettingsCmdClient.dll"));
    // One reference left, so the end frees it.
    EXPECT_LT(At(lines, "OvelSettingsCmdClient.dll: detach"), At(lines, "end"));
    // The last action is a name request after the end, so an unwritten buffer shows that the
    // second binding was released as well.
    EXPECT_EQ(lines.back(), "name untouched");
}

TEST(CommandModuleBinder, TheFirstCommandModuleThatIsNoDebugBuildIsBound) {
    ModuleFolder folder(L"binder");
    folder.Add(FakesDir() + L"binder_probe.exe", L"binder_probe.exe");
    folder.Add(SuiteDir() + L"OvelSettingsCmdWrapper.dll", L"OvelSettingsCmdWrapper.dll");
    folder.AddFake(L"fake_command.dll", L"OvelAlphaD.dll");
    folder.AddFake(L"fake_command.dll", L"OvelSettingsCmd.dll");
    folder.AddFake(L"fake_command.dll", L"OvelSettingsCmdClient.dll");
    folder.AddFake(L"fake_display.dll", L"OvelDisplayManager.dll");
    const auto lines = folder.Run(L"binder_probe.exe", {L"init", L"name", L"calls", L"modinit"});
    EXPECT_TRUE(Has(lines, "init 1"));
    EXPECT_TRUE(Has(lines, "name OvelSettingsCmd.dll"));
    // Arguments unchanged; an export the module lacks gives 0.
    EXPECT_TRUE(Has(lines, "push 5 params 3 trash 0 result 43"));
    // One call comes from the "init" action and the other from "modinit", which initialises the
    // bound module again.
    EXPECT_EQ(Count(lines, "OvelSettingsCmd.dll: OVELCMD_Init"), 2);
    EXPECT_LT(At(lines, "OvelAlphaD.dll: detach"), At(lines, "init 1"));
    EXPECT_LT(At(lines, "OvelDisplayManager.dll: detach"), At(lines, "init 1"));
    // The search stops at the first qualifying module.
    EXPECT_FALSE(Has(lines, "OvelSettingsCmdClient.dll: attach"));
}

TEST(CommandModuleBinder, WithoutACommandModuleNothingIsBoundAndExitAllowsANewBind) {
    ModuleFolder folder(L"binder-none");
    folder.Add(FakesDir() + L"binder_probe.exe", L"binder_probe.exe");
    folder.Add(SuiteDir() + L"OvelSettingsCmdWrapper.dll", L"OvelSettingsCmdWrapper.dll");
    folder.AddFake(L"fake_display.dll", L"OvelDisplayManager.dll");
    folder.AddFake(L"fake_settings.dll", L"OvelSettingsHub.dll");
    // The display and settings modules are present but are not command modules, so init reports 0.
    // The same folder is used again below with a command module added.
    EXPECT_TRUE(Has(folder.Run(L"binder_probe.exe", {L"init", L"name"}), "init 0"));

    folder.AddFake(L"fake_command.dll", L"OvelSettingsCmd.dll");
    const auto lines = folder.Run(L"binder_probe.exe", {L"init", L"exit", L"name", L"init", L"name"});
    EXPECT_EQ(Count(lines, "init 1"), 2);
    // A second attach can appear only if the exit dropped the last reference and the module really
    // left the process.
    EXPECT_EQ(Count(lines, "OvelSettingsCmd.dll: attach"), 2);
    EXPECT_LT(At(lines, "OvelSettingsCmd.dll: detach"), At(lines, "exit"));
    // The single untouched name is the request made between the exit and the second init.
    EXPECT_EQ(Count(lines, "name untouched"), 1);
    EXPECT_EQ(lines.back(), "name OvelSettingsCmd.dll");
}

// The named-command helpers run by a probe over the public API and a
// stand-in command module: what the module was called with, its file name
// left off, and what the probe read, from the probe's first action on.
std::vector<std::string> NamedCommandRun(const std::wstring& name, std::vector<std::wstring> actions) {
    // The folder lives only for this call, so each run starts with fresh copies and returns plain
    // text that outlasts them.
    ModuleFolder folder(name);
    folder.Add(FakesDir() + L"named_command_probe.exe", L"named_command_probe.exe");
    folder.AddFake(L"fake_command.dll", L"OvelSettingsCmdClient.dll");
    // Puts the API's path first and "init" before the caller's actions, so the module is bound
    // before the first of them runs.
    actions.insert(actions.begin(), {SuiteDir() + L"OvelSettingsAPI.dll", L"init"});
    const std::vector<std::string> lines = folder.Run(L"named_command_probe.exe", actions);
    // Everything up to and including this line is loading and binding, which the callers do not
    // compare. If it is missing, the position is -1, the loop below starts at 0 and the whole
    // output is returned.
    const int init = At(lines, "init 1");
    EXPECT_GE(init, 0);
    const std::string module = "OvelSettingsCmdClient.dll: ";
    std::vector<std::string> calls;
    // rfind with position 0 matches only at the start of a line. "OvelSettingsCmdClient.dll:
    // OVELCMD_PushCommand 7" becomes "OVELCMD_PushCommand 7", while the probe's own lines stay
    // whole.
    for (std::size_t i = static_cast<std::size_t>(init + 1); i < lines.size(); ++i)
        calls.push_back(lines[i].rfind(module, 0) == 0 ? lines[i].substr(module.size()) : lines[i]);
    return calls;
}

TEST(NamedCommandCalls, ResultTextsAreReadWholeThroughTheReplySizedBuffer) {
    // Result 1 has 65535 characters and with its terminator exactly fills the 65536 of the buffer.
    // Result 2 is one longer, so its closing ">" is cut and it ends in 2. A buffer of 512 leaves
    // 511 characters. Result 3 has no text, hence the zeros at the end of the flags line.
    EXPECT_EQ(NamedCommandRun(L"named-text", {L"text", L"texts", L"flags"}),
              (std::vector<std::string>{
                  "OVELCMD_GetCommand Cmd::Text", "OVELCMD_PushCommand 7", "OVELCMD_GetResultString 7 0 65536",
                  "text 9 [text of 7]",
                  // A text that fills the buffer comes whole, a longer one cut to it; a
                  // smaller buffer is the caller's choice.
                  "OVELCMD_GetCommand Cmd::Texts", "OVELCMD_PushCommand 7", "OVELCMD_GetResultString 7 1 65536",
                  "OVELCMD_GetResultString 7 2 65536", "OVELCMD_GetResultString 7 1 512",
                  "texts 65535 <..1 / 65535 <..2 / 511 <..1",
                  // The flagged read tells a text from a read that gave nothing.
                  "OVELCMD_GetCommand Cmd::Flags", "OVELCMD_PushCommand 7", "OVELCMD_GetResultString 7 0 65536",
                  "OVELCMD_GetResultString 7 3 65536", "flags 1 9 [text of 7] 0 0 []"}));
}

TEST(NamedCommandCalls, AMissingCommandReadsAsEmptyTextsWithoutACall) {
    EXPECT_EQ(NamedCommandRun(L"named-missing", {L"missing"}),
              (std::vector<std::string>{"OVELCMD_GetCommand Missing", "OVELCMD_GetCommand Missing",
                                        "missing 0 [] 0 [] 0 0 [] 0 []"}));
}

TEST(NamedCommandCalls, PushWithSetsNumbersAndTextsInListOrderBeforeThePush) {
    // Indexes follow the list across both kinds of value: 0 and 3 are numbers, 1 and 2 are texts.
    // The missing command gets a lookup but no parameter and no push, and the final 0 is its
    // outcome.
    EXPECT_EQ(NamedCommandRun(L"named-push", {L"pushwith"}),
              (std::vector<std::string>{"OVELCMD_GetCommand Cmd::Set", "OVELCMD_SetParamValue 7 0 4",
                                        "OVELCMD_SetParamString 7 1 user", "OVELCMD_SetParamString 7 2 text",
                                        "OVELCMD_SetParamValue 7 3 -1", "OVELCMD_PushCommand 7",
                                        "OVELCMD_GetCommand Missing", "pushwith 1 0"}));
}

}  // namespace
