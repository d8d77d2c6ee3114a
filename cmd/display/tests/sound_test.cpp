// Dock-sound and audio-effect models and commands in this process. The
// program's folder holds the recorder under the names of the sound tools
// (runner, probe, dock-sound switch, dock monitor): what the engine starts,
// with which command line, is read from the recorder's lines. The keyboard
// HID driver's device list is machine-wide and restored afterwards.
#include <ovelcmd/display/audio_effect.h>
#include <ovelcmd/display/dock_sound.h>
#include <ovelcmd/display/sound_tools.h>

#include <ovel/unique_handle.h>
#include <simnb/state.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ovelcmd::display;

constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Korvane\\OvelSettings";
constexpr wchar_t kResultsKey[] = L"Software\\Korvane\\settingshub";
// The settings and result keys are read and written in the 32-bit registry view. The keyboard
// device list is accessed without this flag.
constexpr REGSAM k32 = KEY_WOW64_32KEY;

// The result keeps its trailing backslash, because the cut is one past the last one: "C:\T\x.exe"
// gives "C:\T\". A tool name can therefore be appended directly.
std::wstring Folder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

// Callers pass the tool's file name in lower case, while the recorded command line keeps the case
// of the path it was started with.
std::vector<std::wstring> Lines(const std::wstring& tool) { return simnb::GetLines(L"Recorder", tool + L".Line"); }
std::wstring Quoted(const wchar_t* tool) { return L"\"" + Folder() + tool + L"\""; }

// Starts from -1, which no test here expects, so a command that leaves its result unset cannot
// pass as 0.
int Result(const Command& c) {
    int value = -1;
    c.GetResult(0, value);
    return value;
}

// The keyboard HID driver's list as it was, put back at the end.
class SavedDeviceList {
public:
    // Takes the copy when the object is constructed, so it must exist before anything deletes or
    // rewrites the key.
    SavedDeviceList() {
        HKEY key = nullptr;
        existed_ = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKbdHidEnumKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (!existed_) return;
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            DWORD chars = 256, type = 0, bytes = 0;
            // This first call asks for the name, type and data size only. Any failure ends the
            // loop, including the normal one for no more values.
            if (::RegEnumValueW(key, i, name, &chars, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) break;
            std::vector<BYTE> data(bytes);
            // The first call replaced chars with the length of the name. For "Count" that is 5,
            // too small for the name plus its terminator, so without this reset the second call
            // would fail.
            chars = 256;
            ::RegEnumValueW(key, i, name, &chars, nullptr, &type, data.data(), &bytes);
            values_.push_back({name, type, data});
        }
        ::RegCloseKey(key);
    }
    // Deletes the whole key first, so that values added by a test do not survive next to the
    // restored ones. If there was no key at the start, none is left behind.
    ~SavedDeviceList() {
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kKbdHidEnumKey);
        if (!existed_) return;
        HKEY key = nullptr;
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKbdHidEnumKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        for (const auto& v : values_)
            ::RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
        ::RegCloseKey(key);
    }

private:
    struct Value {
        std::wstring name;
        DWORD type;
        // Type and raw bytes are kept together, so a value of any registry type is written back
        // unchanged.
        std::vector<BYTE> data;
    };
    // Tells a key that was missing from one that was there without values: the first stays
    // deleted, the second is created again.
    bool existed_ = false;
    std::vector<Value> values_;
};

// Count is written as given and not derived from the devices, so a case can place a device beyond
// it. The old key goes first, so entries from an earlier case cannot linger.
void SetDeviceList(DWORD count, const std::vector<std::pair<std::wstring, std::wstring>>& devices) {
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kKbdHidEnumKey);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kKbdHidEnumKey, L"Count", count);
    for (const auto& [name, path] : devices) testsupport::RegSetString(HKEY_LOCAL_MACHINE, kKbdHidEnumKey, name, path);
}

const std::wstring kDockDevice = L"HID\\VID_04F3&PID_0740&MI_00\\7&2a8f&0&0000";

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Zero does not mean "no wait" here: the status test runs under this setting and still
        // expects a tool held for 1000 ms to be waited out.
        SetSoundToolWaitLimit(0);
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
        // Only these three values are removed, because the settings key itself may hold others.
        for (const wchar_t* name : {L"DockSound_on", L"DockConnectionForPatch", L"DockConnectionSound_Reserv"})
            testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, name, k32);
        // Every test starts without a dock; those that need one call SetDeviceList.
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kKbdHidEnumKey);
    }
    void TearDown() override {
        // The limit is set through a free function and outlives the fixture object, so the 300 ms
        // of the bounded-wait test must not carry over to later tests.
        SetSoundToolWaitLimit(0);
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
        for (const wchar_t* name : {L"DockSound_on", L"DockConnectionForPatch", L"DockConnectionSound_Reserv"})
            testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, name, k32);
    }
    // An empty result means the value is missing, which lets tests tell that apart from a stored
    // 0.
    static std::optional<DWORD> Setting(const wchar_t* name) {
        return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, name, k32);
    }
    static void SetResultValue(const wchar_t* name, DWORD value) {
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kResultsKey, name, value, k32);
    }

    // Members are constructed before SetUp and destroyed after TearDown, so this copy is taken
    // before SetUp deletes the list and is written back last.
    SavedDeviceList devices_;
    testsupport::ScopedSimInstance sim_{L"sound"};
};

// ---- Audio effect -------------------------------------------------------------

TEST_F(SoundTest, EachCommandStartsThe64BitRunnerByFullPathWithItsCode) {
    ASSERT_TRUE(Is64BitWindows());
    EXPECT_EQ(AurivoxRunnerFile(), L"HwCallHost64.exe");
    // The codes do not follow one formula. SetSoundAdvence gives 101 for 0 and 112 for 11, but 100
    // for 12, then 113 for 13 and 124 for 24; 25 and -1 start nothing. Set3DDepthLevel gives 182
    // for 1, and 180 for both 2 and 0.
    const struct {
        Command* command;
        // Empty means that SetParam is not called at all; the trace then shows -100.
        std::optional<int> param;
        const wchar_t* arguments;  // nullptr: nothing started
    } cases[] = {
        {new CmdAurivox::SetSoundAdvence, 0, L"101/c"},   {new CmdAurivox::SetSoundAdvence, 11, L"112/c"},
        {new CmdAurivox::SetSoundAdvence, 12, L"100/c"},  {new CmdAurivox::SetSoundAdvence, 13, L"113/c"},
        {new CmdAurivox::SetSoundAdvence, 24, L"124/c"},  {new CmdAurivox::SetSoundAdvence, 25, nullptr},
        {new CmdAurivox::SetSoundAdvence, -1, nullptr},   {new CmdAurivox::Set3DDepthLevel, 1, L"182/c"},
        {new CmdAurivox::Set3DDepthLevel, 2, L"180/c"},   {new CmdAurivox::Set3DDepthLevel, 0, L"180/c"},
        {new CmdAurivox::SetAutoVolume, 1, L"193/c"},     {new CmdAurivox::SetAutoVolume, 2, L"194/c"},
        {new CmdAurivox::SetAdvVolume, 1, L"195/c"},      {new CmdAurivox::SetAdvVolume, 0, L"196/c"},
        {new CmdAurivox::SetAmbience, 1, L"191/c"},       {new CmdAurivox::SetAmbience, 0, L"192/c"},
        {new CmdAurivox::SetPreset, 151, L"151/c"},       {new CmdAurivox::GetAurivoxSupport, {}, L"99/c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.param.value_or(-100)) + " " +
                     testing::PrintToString(c.arguments ? c.arguments : L"-"));
        // Recorded lines accumulate, so each case needs an empty recorder for its exact one-line
        // comparison.
        simnb::Clear(L"Recorder");
        if (c.param) c.command->SetParam(0, *c.param);
        c.command->Run();
        // The table allocates the commands and this loop owns them; each is used for one run.
        delete c.command;
        if (c.arguments) EXPECT_EQ(Lines(L"hwcallhost64.exe"), (std::vector<std::wstring>{Quoted(L"HwCallHost64.exe") + L" " + c.arguments}));
        else EXPECT_TRUE(simnb::GetLines(L"Recorder", L"Calls").empty());
    }
}

TEST_F(SoundTest, SoundDepthFollowsTheLastReload) {
    SetResultValue(L"Aurivox_3DDepth", 1);
    CmdAurivox::Get3DDepthLevel get;
    get.Run();
    EXPECT_EQ(Result(get), 1);
    // Drops whatever the get command recorded, so only the start made by the set command is
    // compared.
    simnb::Clear(L"Recorder");
    CmdAurivox::SetSound3DDepth set;
    // No parameter is passed. After the get has read depth 1 the expected code is 181, not the 182
    // that Set3DDepthLevel sends for 1.
    set.Run();
    EXPECT_EQ(Lines(L"hwcallhost64.exe"), (std::vector<std::wstring>{Quoted(L"HwCallHost64.exe") + L" 181/c"}));
}

TEST_F(SoundTest, ReadBackOfTheRunnersValues) {
    SetResultValue(L"Aurivox_Support", 2);
    SetResultValue(L"Aurivox_Enable", 0);
    SetResultValue(L"Aurivox_Preset", 72);
    SetResultValue(L"Aurivox_ExtVolume", 1);
    CmdAurivox::GetAurivoxSupport support;
    support.Run();
    EXPECT_EQ(Result(support), 1) << "2 is capped";
    // No Aurivox_3DDepth is stored in this test, so the expected 1 does not come from that value.
    CmdAurivox::GetAurivox3DDepth depth;
    depth.Run();
    EXPECT_EQ(Result(depth), 1);
    // The stored 2 comes back uncapped here, unlike through the support command above.
    EXPECT_EQ(ReadAurivoxSupportValue(), 2);
    CmdAurivox::GetPreset preset;
    preset.Run();
    EXPECT_EQ(Result(preset), 90) << "effect off";
    // The stored preset stays 72 throughout; switching the enable value from 0 to 1 is what
    // changes the answer from 90 to 72.
    SetResultValue(L"Aurivox_Enable", 1);
    CmdAurivox::GetPreset on;
    on.Run();
    EXPECT_EQ(Result(on), 72);
    CmdAurivox::GetAutoVolume autoVolume;
    autoVolume.Run();
    EXPECT_EQ(Result(autoVolume), 1) << "extended volume alone counts";

    // With the whole key gone, the preset reads the same 90 as with the effect off.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
    CmdAurivox::GetPreset nothing;
    nothing.Run();
    EXPECT_EQ(Result(nothing), 90);
}

TEST_F(SoundTest, SupportCheckRunsOnceAndIsCapped) {
    SetResultValue(L"Aurivox_Support", 2);
    simnb::Clear(L"Recorder");
    EXPECT_EQ(CheckAurivoxSupport(), 1);
    EXPECT_EQ(Lines(L"hwcallhost64.exe"), (std::vector<std::wstring>{Quoted(L"HwCallHost64.exe") + L" 999/c"}));
    // A changed stored value must not alter the second answer: it stays 1, so the first result is
    // kept rather than read again.
    SetResultValue(L"Aurivox_Support", 0);
    EXPECT_EQ(CheckAurivoxSupport(), 1);
    EXPECT_EQ(Lines(L"hwcallhost64.exe").size(), 1u) << "no second start";
}

TEST_F(SoundTest, ExtensionNeedsAnAnswerOf49OrMore) {
    const struct {
        DWORD answer;
        // The limit lies between 48 and 49. 0xFFFFFFFF must count as supported, which needs an
        // unsigned comparison; as a signed number it would be -1 and fall below the limit.
        int support;
    } cases[] = {{1, 0}, {48, 0}, {49, 1}, {0xFFFFFFFF, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        simnb::Clear(L"Recorder");
        // The answer is stored before the command runs, so it is already there when the command
        // reads it after starting the tool.
        SetResultValue(L"AurivoxExtentionSupport", c.answer);
        CmdAurivox::GetAurivoxExtendSupport get;
        get.Run();
        EXPECT_EQ(Result(get), c.support);
        EXPECT_EQ(Lines(L"aurivoxutilx64.exe"), std::vector<std::wstring>{Quoted(L"AurivoxUtilx64.exe")});
    }
}

// The runner stays until the test releases it, so only the bound can end
// the call's wait; the call runs on a thread of its own and must end long
// before the default limit would (a limit not taken, or a wait for the
// runner's end, fails here instead of holding the test).
TEST_F(SoundTest, ARunnerThatNeverEndsIsReleasedByTheBound) {
    simnb::Clear(L"Recorder");
    // The process id keeps two test processes running at once from releasing each other's runner.
    const std::wstring release_name = L"ovel-sound-runner-release-" + std::to_wstring(::GetCurrentProcessId());
    // A manual-reset event stays signalled once set, so the runner is released even if it begins
    // waiting late.
    ovel::UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, release_name.c_str()));
    ASSERT_TRUE(release);
    simnb::SetString(L"Recorder", L"hwcallhost64.exe.HoldEvent", release_name);
    SetSoundToolWaitLimit(300);
    // Signals that Run has returned. A thread's join takes no timeout, so this event is what makes
    // a bounded check possible.
    ovel::UniqueHandle returned(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread call([event = returned.get()] {
        CmdAurivox::SetAmbience set;
        set.SetParam(0, 1);
        set.Run();
        ::SetEvent(event);
    });
    // Half the default limit is far above the 300 ms set here, yet too short for the default to
    // have ended the wait. The check must not leave the test early, since destroying a thread that
    // is still joinable terminates the process.
    EXPECT_EQ(::WaitForSingleObject(returned.get(), kSoundToolWaitMs / 2), WAIT_OBJECT_0) << "still waits";
    EXPECT_TRUE(simnb::GetLines(L"Recorder", L"hwcallhost64.exe.Ended").empty()) << "released before the runner ended";
    ::SetEvent(release.get());
    // Joining comes after the release: if the call were waiting for the runner's end, joining
    // first would never return.
    call.join();
    // The released runner ends before the next case.
    testsupport::WaitFor([] { return !simnb::GetLines(L"Recorder", L"hwcallhost64.exe.Ended").empty(); }, 60000);
    // Without this, runners started by later tests would be told to wait on the same event.
    simnb::DeleteValue(L"Recorder", L"hwcallhost64.exe.HoldEvent");
}

// ---- Dock sound ---------------------------------------------------------------

TEST_F(SoundTest, DockConnectedWhenTheKeyboardIsListedWithinCount) {
    // The dock path has 41 characters, so with these 120 it reaches 161, or 322 bytes in UTF-16,
    // well over the 200 bytes named in the case.
    const std::wstring longer(120, L'x');
    const struct {
        const char* what;
        bool key;
        // Entries are named by index from 0, and Count bounds the search. With 3, name "2" is
        // reached although "1" is missing; with 2, the search stops before it.
        DWORD count;
        std::vector<std::pair<std::wstring, std::wstring>> devices;
        int connected;
    } cases[] = {
        {"no key", false, 0, {}, 0},
        {"under 2 of 3", true, 3, {{L"0", L"HID\\VID_1111&PID_0001\\1"}, {L"2", kDockDevice}}, 1},
        {"beyond Count", true, 2, {{L"0", L"HID\\VID_1111&PID_0001\\1"}, {L"2", kDockDevice}}, 0},
        {"longer than 200 bytes", true, 1, {{L"0", kDockDevice + longer}}, 0},
        {"other case", true, 1, {{L"0", L"hid\\vid_04f3&pid_0740"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.key) SetDeviceList(c.count, c.devices);
        else testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kKbdHidEnumKey);
        CmdDockSound::GetDockConnectedStatus get;
        get.Run();
        EXPECT_EQ(Result(get), c.connected);
    }
}

TEST_F(SoundTest, WithoutTheDockNothingStartsOrChanges) {
    simnb::Clear(L"Recorder");
    CmdDockSound::OnDisable off;
    off.Run();
    EXPECT_EQ(EnableDockSound(), 0);
    // The value must be missing altogether; a stored 0 would also fail this check.
    EXPECT_FALSE(Setting(L"DockSound_on"));
    EXPECT_TRUE(simnb::GetLines(L"Recorder", L"Calls").empty());
}

TEST_F(SoundTest, WithTheDockOnAndOffStartTheSwitchAndStore) {
    SetDeviceList(1, {{L"0", kDockDevice}});
    simnb::Clear(L"Recorder");

    // OnEnable's tick runs this (through the command server's timer window:
    // the transport tests). The switch is started, not waited for: each
    // start is awaited before the next, or a loaded machine may run the
    // second copy first.
    EXPECT_EQ(EnableDockSound(), 1);
    // Read without polling, so the choice must be stored by the time the call returns, whether or
    // not the started switch has run yet.
    EXPECT_EQ(Setting(L"DockSound_on"), 1u);
    EXPECT_TRUE(testsupport::WaitFor([] { return !Lines(L"dockchime.exe").empty(); }, 60000));
    EXPECT_EQ(Lines(L"dockchime.exe"), std::vector<std::wstring>{Quoted(L"DockChime.exe") + L" /On"});

    CmdDockSound::OnDisable off;
    off.Run();
    EXPECT_EQ(Setting(L"DockSound_on"), 0u);
    EXPECT_TRUE(testsupport::WaitFor([] { return Lines(L"dockchime.exe").size() >= 2; }, 60000));
    EXPECT_EQ(Lines(L"dockchime.exe"),
              (std::vector<std::wstring>{Quoted(L"DockChime.exe") + L" /On", Quoted(L"DockChime.exe") + L" /Off"}));
}

TEST_F(SoundTest, StatusWaitsForTheCheckThenReadsTheStoredChoice) {
    simnb::Clear(L"Recorder");
    // Holds the started copy for a second, so a GetStatus that did not wait would return before
    // the "held" line exists. That line is therefore read once, without polling.
    simnb::SetDword(L"Recorder", L"dockchime.exe.HoldMs", 1000);
    CmdDockSound::GetStatus status;
    status.Run();
    EXPECT_EQ(simnb::GetLines(L"Recorder", L"dockchime.exe.Ended"), std::vector<std::wstring>{L"held"})
        << "read after /Check ended";
    EXPECT_EQ(Lines(L"dockchime.exe"), std::vector<std::wstring>{Quoted(L"DockChime.exe") + L" /Check"});
    EXPECT_EQ(Result(status), 1) << "missing value";

    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"DockSound_on", 0, k32);
    // Removes the hold so that the second status call is not delayed as well.
    simnb::DeleteValue(L"Recorder", L"dockchime.exe.HoldMs");
    CmdDockSound::GetStatus off;
    off.Run();
    EXPECT_EQ(Result(off), 0);

    // Unlike GetStatus, which reports a missing value as 1, this command reports it as 2, so its
    // callers can tell "never stored" from on and off.
    CmdDockSound::GetRegDockStatus reg;
    reg.Run();
    EXPECT_EQ(Result(reg), 0);
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"DockSound_on", k32);
    CmdDockSound::GetRegDockStatus missing;
    missing.Run();
    EXPECT_EQ(Result(missing), 2);
}

TEST_F(SoundTest, MonitorStartsUnlessNothingIsPending) {
    const struct {
        std::optional<DWORD> forPatch, reserved;
        // Nothing starts when the reserved value is 0 and the patch value is missing or 2. A patch
        // value of 1 starts the monitor even then, and a reserved value that is 1 or missing
        // starts it too.
        int started;
    } cases[] = {{{}, 0u, 0}, {{}, 1u, 1}, {2u, 0u, 0}, {1u, 0u, 1}, {{}, {}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.forPatch.value_or(99)) + "/" +
                     testing::PrintToString(c.reserved.value_or(99)));
        simnb::Clear(L"Recorder");
        // Missing values are deleted explicitly, because those written by the previous case are
        // still in the registry.
        for (const auto& [name, value] : {std::pair{L"DockConnectionForPatch", c.forPatch},
                                          std::pair{L"DockConnectionSound_Reserv", c.reserved}}) {
            if (value) testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, name, *value, k32);
            else testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, name, k32);
        }
        EXPECT_EQ(StartDockWatch(), c.started);
        if (c.started) testsupport::WaitFor([] { return !Lines(L"dockwatch.exe").empty(); }, 60000);
        EXPECT_EQ(Lines(L"dockwatch.exe").size(), static_cast<std::size_t>(c.started));
    }
}

TEST_F(SoundTest, SetupStartsTheSwitchAndStoresTheMarker) {
    simnb::Clear(L"Recorder");
    EXPECT_EQ(SetupDockSound(0), 1);
    EXPECT_EQ(Setting(L"DockConnectionForPatch"), 0u);
    // The switch may still be starting when SetupDockSound returns, so its line is polled for.
    testsupport::WaitFor([] { return !Lines(L"dockchime.exe").empty(); }, 60000);
    EXPECT_EQ(Lines(L"dockchime.exe"), std::vector<std::wstring>{Quoted(L"DockChime.exe") + L" /Setup"});
}

// The compatibility assistant's list is machine-wide: kept and put back.
TEST_F(SoundTest, CompatibilityExclusionAppendsTheSuitesSwitchOnce) {
    HKEY key = nullptr;
    // Opens the 64-bit view explicitly, so the test works on the same list whatever its own
    // bitness.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCompatAssistantKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD type = REG_MULTI_SZ, bytes = 0;
    std::vector<BYTE> saved;
    // Asks for type and size only. The value is then saved as raw bytes, so the restore does not
    // depend on how its strings are laid out.
    const bool existed =
        ::RegQueryValueExW(key, L"ExecutablesToExclude", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS;
    if (existed) {
        saved.resize(bytes);
        ::RegQueryValueExW(key, L"ExecutablesToExclude", nullptr, &type, saved.data(), &bytes);
    }
    const auto list = [key] {
        std::vector<std::wstring> out;
        wchar_t buffer[4096] = {};
        // The buffer is zeroed and its last two characters are withheld from the query, so the
        // walk below meets an empty string even if the stored data lacks its final terminators.
        DWORD size = sizeof buffer - 2 * sizeof(wchar_t);
        if (::RegQueryValueExW(key, L"ExecutablesToExclude", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                               &size) != ERROR_SUCCESS)
            return out;
        // Each step skips one string and its terminator; the empty string after the last entry
        // ends the loop.
        for (const wchar_t* p = buffer; *p; p += std::wcslen(p) + 1) out.emplace_back(p);
        return out;
    };
    const auto put = [key](const std::vector<std::wstring>& entries) {
        std::wstring multi;
        // Each entry gets its own terminator and the list one more. "C:\Other\a.exe" has 14
        // characters, so 16 are written, or 32 bytes.
        for (const auto& e : entries) multi += e + L'\0';
        multi += L'\0';
        ::RegSetValueExW(key, L"ExecutablesToExclude", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi.data()),
                         static_cast<DWORD>(multi.size() * sizeof(wchar_t)));
    };
    const std::wstring path = Folder() + L"DockChime.exe";

    ::RegDeleteValueW(key, L"ExecutablesToExclude");
    // With no value present, the call must create the list with this single path.
    ExcludeDockChimeFromCompatAssistant();
    EXPECT_EQ(list(), std::vector<std::wstring>{path});

    put({L"C:\\Other\\a.exe"});
    ExcludeDockChimeFromCompatAssistant();
    ExcludeDockChimeFromCompatAssistant();
    EXPECT_EQ(list(), (std::vector<std::wstring>{L"C:\\Other\\a.exe", path})) << "appended once";

    // The listed entry lies in another folder, yet nothing is appended, so an entry counts as
    // present by its file name and not by its full path.
    put({L"D:\\Old\\DockChime.exe"});
    ExcludeDockChimeFromCompatAssistant();
    EXPECT_EQ(list(), std::vector<std::wstring>{L"D:\\Old\\DockChime.exe"}) << "one is listed already";

    // Puts back the saved bytes under their original type, or removes the value if there was none
    // before the test.
    if (existed) ::RegSetValueExW(key, L"ExecutablesToExclude", 0, type, saved.data(), static_cast<DWORD>(saved.size()));
    else ::RegDeleteValueW(key, L"ExecutablesToExclude");
    ::RegCloseKey(key);
}

}  // namespace
