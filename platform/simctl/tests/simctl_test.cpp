// simctl's state files, run as a user runs them: "simctl load" with a file
// of commands, and the presets of the simulated machines beside it.
#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <ovel/account.h>
#include <ovel/text.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using testsupport::RunProgram;

// A folder of its own under the temporary folder, removed with its files.
class StateFiles {
public:
    // GetTempPathW ends its path with a backslash and folder_ ends with one too, so Write can add
    // a bare file name. The process id keeps test processes that run at the same time apart; two
    // objects alive in one process would share the folder.
    StateFiles() {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"simctl-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        ::CreateDirectoryW(folder_.c_str(), nullptr);
    }
    // The files go first because RemoveDirectoryW removes only an empty folder.
    ~StateFiles() {
        for (const std::wstring& f : files_) ::DeleteFileW(f.c_str());
        ::RemoveDirectoryW(folder_.c_str());
    }
    // A copy would delete the files and the folder at its end while the other object still uses
    // them.
    StateFiles(const StateFiles&) = delete;
    StateFiles& operator=(const StateFiles&) = delete;

    // Writes the UTF-8 text; the file's full path.
    std::wstring Write(const wchar_t* name, const std::string& text) {
        const std::wstring path = folder_ + name;
        // Binary mode keeps line ends as given, so first.sim reaches simctl with CRLF and
        // second.sim with a bare LF.
        FILE* f = _wfopen(path.c_str(), L"wb");
        if (f) {
            fwrite(text.data(), 1, text.size(), f);
            fclose(f);
        }
        files_.push_back(path);
        return path;
    }

private:
    std::wstring folder_;
    std::vector<std::wstring> files_;
};

TEST(SimctlStateFile, LoadsEveryKindOfValueQuotedWordsVariablesAndFilesBesideIt) {
    testsupport::ScopedSimInstance machine(L"simctl-load");
    StateFiles files;
    ::SetEnvironmentVariableW(L"SIMCTL_TEST_WORD", L"Own");
    // The dot in "second.sim" makes simctl take it as a file beside first.sim; a bare "second"
    // would be looked up as a preset.
    files.Write(L"second.sim", "set Bios FastBios dword 1\n");
    const std::wstring first = files.Write(
        L"first.sim",
        "# a machine\r\n"
        "\r\n"
        "set Bios Wwan dword 0x2\r\n"
        "set Bios ModelName string \"SIMNB 900X\"\r\n"
        "set Wlan If0.Net0.Ssid binary 4F6666\r\n"
        "append Wired Profiles \"1\tOffice\t0\"\r\n"
        "append Wmi \"Win32_PNPEntity WHERE ClassGuid = '{e0cb}'.DeviceID\" \"USB\\VID_8087&PID_07DA\\5&1\"\r\n"
        "set Accounts %SIMCTL_TEST_WORD%.Privilege dword 2\r\n"
        "load second.sim\r\n");
    // simctl expands %SIMCTL_TEST_WORD% from the environment it gets at its start, so the variable
    // has to be set before this run.
    const testsupport::RunResult r = RunProgram(L"simctl.exe", {L"load", first});
    EXPECT_EQ(r.exit_code, 0u) << r.output;
    EXPECT_EQ(simnb::GetDword(L"Bios", L"Wwan"), 2u);
    EXPECT_EQ(simnb::GetString(L"Bios", L"ModelName"), L"SIMNB 900X");
    EXPECT_EQ(simnb::GetBinary(L"Wlan", L"If0.Net0.Ssid"), (std::vector<BYTE>{'O', 'f', 'f'}));
    // Tabs part words only outside quotes, so the quoted line keeps both of its tabs.
    EXPECT_EQ(simnb::GetLines(L"Wired", L"Profiles"), std::vector<std::wstring>{L"1\tOffice\t0"});
    EXPECT_EQ(simnb::GetLines(L"Wmi", L"Win32_PNPEntity WHERE ClassGuid = '{e0cb}'.DeviceID"),
              std::vector<std::wstring>{L"USB\\VID_8087&PID_07DA\\5&1"});
    EXPECT_EQ(simnb::GetDword(L"Accounts", L"Own.Privilege"), 2u);
    EXPECT_EQ(simnb::GetDword(L"Bios", L"FastBios"), 1u);
}

// A bad line is named and the rest still loads; a missing file and a file
// that loads itself end with a failure.
TEST(SimctlStateFile, FailuresAreNamedAndEnd) {
    testsupport::ScopedSimInstance machine(L"simctl-fail");
    StateFiles files;
    // The first three lines fail in different ways: "two" has no digits, "4F6" has an odd number
    // of them, and "frobnicate" is no verb. Run answers 2 for each, which Load turns into an exit
    // code of 1.
    const std::wstring bad = files.Write(L"bad.sim",
                                         "set Bios Wwan dword two\n"
                                         "set Wlan If0.Net0.Ssid binary 4F6\n"
                                         "frobnicate Bios X\n"
                                         "set Bios Wlan dword 0\n");
    testsupport::RunResult r = RunProgram(L"simctl.exe", {L"load", bad});
    EXPECT_EQ(r.exit_code, 1u);
    for (const char* line : {"bad.sim:1 failed", "bad.sim:2 failed", "bad.sim:3 failed"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << " in: " << r.output;
    // simctl parses the whole value before it stores anything, so a bad line leaves no value
    // behind, not even the 4F.
    EXPECT_FALSE(simnb::GetDword(L"Bios", L"Wwan"));
    EXPECT_FALSE(simnb::GetBinary(L"Wlan", L"If0.Net0.Ssid"));
    // A stored 0 differs from a missing value, which shows that the fourth line ran after three
    // failures.
    EXPECT_EQ(simnb::GetDword(L"Bios", L"Wlan"), 0u);

    EXPECT_EQ(RunProgram(L"simctl.exe", {L"load", L"no-such-preset"}).exit_code, 1u);
    // The first load has depth 0 and simctl refuses depths above 8, so nine loads append a line
    // and the tenth fails. That failure is passed up through every level to the exit code.
    const std::wstring loop = files.Write(L"loop.sim", "append Bios Loaded once\nload loop.sim\n");
    r = RunProgram(L"simctl.exe", {L"load", loop});
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_LE(simnb::GetLines(L"Bios", L"Loaded").size(), 10u);
}

// Every preset loads whole and gives the machine its chassis; every one is
// a machine whose session user is an administrator.
TEST(SimctlPresets, EachMachineKindLoadsWithItsChassis) {
    const struct {
        const wchar_t* preset;
        const wchar_t* chassis;
    } cases[] = {{L"notebook", L"10"}, {L"desktop", L"3"}, {L"allinone", L"13"}, {L"slate", L"8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ovel::Narrow(c.preset));
        testsupport::ScopedSimInstance machine(L"simctl-preset");
        const testsupport::RunResult r = RunProgram(L"simctl.exe", {L"load", c.preset});
        EXPECT_EQ(r.exit_code, 0u) << r.output;
        // Whole lists are compared, so a preset that appends a second chassis line fails here.
        EXPECT_EQ(simnb::GetLines(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes"), std::vector<std::wstring>{c.chassis});
        // The value's name depends on who runs the test, so a preset with one fixed user name
        // would pass for that user only.
        EXPECT_EQ(simnb::GetDword(L"Accounts", ovel::CurrentUserName() + L".Privilege"), 2u);
    }
}

}  // namespace
