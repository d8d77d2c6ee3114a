// The vendor-library runner as a real process under Wine against the
// stand-ins of the audio-effect server, the touchpad library and the
// disk-cache library, put where it looks for them; results read from the
// 32-bit registry view.
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Stands below HKEY_LOCAL_MACHINE. Result, Results and the deletes that clear it all pass k32; a
// call without the flag could reach another key than the one the host writes.
constexpr wchar_t kResultsKey[] = L"Software\\Korvane\\settingshub";
// Written by RegisterAudioEffect and deleted by RemoveInstalled, both without k32. The two must
// keep naming the same view, or a registration would outlive its test.
constexpr wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{38361248-B055-4EA8-A373-940464FB318E}";
constexpr REGSAM k32 = KEY_WOW64_32KEY;

// Asks the registry for the folder, so installs and removals follow the Wine prefix in use; the
// fixed path serves only when the value can't be read.
std::wstring ProgramFiles() {
    return testsupport::RegGetString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                     L"ProgramFilesDir")
        .value_or(L"C:\\Program Files");
}

// The path is joined without a separator, so SuiteDir() has to end in a backslash.
std::wstring StandIn(const wchar_t* name) { return testsupport::SuiteDir() + L"..\\platform-bin\\" + name; }

// Empties the folder depth first, because RemoveDirectoryW refuses a folder that still has
// entries. A folder that doesn't exist is no error: the search finds nothing and the last call
// fails unnoticed, so this can run before anything was installed.
void RemoveFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // Without this the recursion would enter the folder itself again and climb into its
            // parent.
            if (name == L"." || name == L"..") continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveFolder(folder + L"\\" + name);
            else ::DeleteFileW((folder + L"\\" + name).c_str());
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(folder.c_str());
}

// An absent value comes back as nullopt, which differs from a stored 0; the tests rely on that to
// tell "not supported" from "nothing written".
std::optional<DWORD> Result(const wchar_t* name) {
    return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kResultsKey, name, k32);
}

// Every value of the results key.
std::map<std::wstring, DWORD> Results() {
    std::map<std::wstring, DWORD> out;
    HKEY key = nullptr;
    // A missing key gives an empty map, the same as a key without values, so Results().empty()
    // means that nothing was written either way.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kResultsKey, 0, KEY_READ | k32, &key) != ERROR_SUCCESS) return out;
    for (DWORD i = 0;; ++i) {
        wchar_t name[128];
        // Set anew on each pass, because RegEnumValueW replaces both sizes with the lengths of the
        // value it just returned.
        DWORD chars = 128, type = 0, value = 0, size = sizeof value;
        if (::RegEnumValueW(key, i, name, &chars, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS)
            break;
        // Values of another type are passed over, so comparing the whole map speaks of DWORD
        // values only.
        if (type == REG_DWORD) out[name] = value;
    }
    ::RegCloseKey(key);
    return out;
}

// Gives each test a machine with no results, no vendor folders and no audio-effect class. Cleaning
// happens before as well as after, so what an interrupted run left behind can't decide the next
// one. Tests that loop over cases repeat parts of this cleaning themselves, since SetUp runs once
// per test and not once per case.
class HwCallHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
        RemoveInstalled();
    }
    void TearDown() override {
        RemoveInstalled();
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
    }
    // Undoes the Install helpers and RegisterAudioEffect. A test that installs into another folder
    // has to add it here.
    static void RemoveInstalled() {
        RemoveFolder(ProgramFiles() + L"\\Diskeeper Corporation");
        RemoveFolder(ProgramFiles() + L"\\Condusiv Technologies");
        RemoveFolder(ProgramFiles() + L"\\Elantech");
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kClassKey);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test's later
    // checks run on and fail too.
    static void Install(const std::wstring& folder, const wchar_t* file, const wchar_t* standIn) {
        ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        // The result of creating the folder isn't looked at, because an existing folder is fine; a
        // real failure shows here, as the copy then has nowhere to go. FALSE lets a second install
        // replace the first.
        ASSERT_TRUE(::CopyFileW(StandIn(standIn).c_str(), (folder + L"\\" + file).c_str(), FALSE))
            << testing::PrintToString(StandIn(standIn));
    }
    static void InstallCache(const wchar_t* vendor = L"Diskeeper Corporation") {
        Install(ProgramFiles() + L"\\" + vendor + L"\\ExpressCache", L"ECAPI.dll", L"ECAPI.dll");
    }
    static void InstallTouchpad(bool tool = true, bool library = true) {
        const std::wstring folder = ProgramFiles() + L"\\Elantech";
        if (library) Install(folder, L"ETDApi.dll", L"ETDApi.dll");
        if (tool) Install(folder, L"TouchPadEnableDisable.exe", L"ETDApi.dll");
    }
    // Registered as the server is on the notebooks: for both models. An
    // empty model leaves the value out.
    static void RegisterAudioEffect(const wchar_t* model = L"Both") {
        const std::wstring server = std::wstring(kClassKey) + L"\\InprocServer32";
        // The server is registered where it lies and not copied, so deleting the class key is
        // enough to uninstall it.
        ASSERT_TRUE(testsupport::RegSetString(HKEY_LOCAL_MACHINE, server, L"", StandIn(L"AurivoxFx.dll")));
        if (*model) testsupport::RegSetString(HKEY_LOCAL_MACHINE, server, L"ThreadingModel", model);
    }
    static void Run(const std::wstring& commandLine) {
        std::vector<std::wstring> args;
        if (!commandLine.empty()) args.push_back(commandLine);
        auto r = testsupport::RunProgram(L"HwCallHost64.exe", args, 30000);
        ASSERT_TRUE(r.finished);
    }

    testsupport::ScopedSimInstance sim_{L"hwcallhost"};
};

// ---- Audio effect -------------------------------------------------------------

TEST_F(HwCallHostTest, AudioEffectSupportProbeWritesOnlyTheSupportValue) {
    RegisterAudioEffect();
    Run(L"999/c");
    // Comparing the whole map also proves that no setting was written. The value is 1 here, while
    // the texts in the operations table below give 2.
    EXPECT_EQ(Results(), (std::map<std::wstring, DWORD>{{L"Aurivox_Support", 1}}));
    EXPECT_TRUE(simnb::GetLines(L"AudioEffect", L"Calls").empty());
}

TEST_F(HwCallHostTest, AudioEffectWithoutTheServerIsUnsupported) {
    Run(L"105/c");
    EXPECT_EQ(Results(), (std::map<std::wstring, DWORD>{{L"Aurivox_Support", 0}}));
    RegisterAudioEffect();
    simnb::SetDword(L"AudioEffect", L"Absent", 1);
    Run(L"105/c");
    EXPECT_EQ(Results(), (std::map<std::wstring, DWORD>{{L"Aurivox_Support", 0}}));
}

TEST_F(HwCallHostTest, AudioEffectOperationsCallTheInterfacesAndReadBack) {
    RegisterAudioEffect();
    struct Case {
        const wchar_t* commandLine;
        std::vector<std::wstring> calls;
    };
    // For the plain presets the number passed on is the text's number less 100: 105 gives 13(5)
    // and 178 gives 13(78). 180, 181 and 182 all choose 55 and differ in the x3 call after it. The
    // last two texts record no call, yet still count as supported. The order of the rows matters,
    // because the checks after the loop read what the last rows left.
    const Case cases[] = {
        {L"105/c", {L"11(1)", L"13(5)"}},
        {L"178/c", {L"11(1)", L"13(78)"}},
        {L"181/c", {L"11(1)", L"13(55)", L"x3(1)"}},
        {L"182/c", {L"11(1)", L"13(55)", L"x3(1)"}},
        {L"180/c", {L"11(1)", L"13(55)", L"x3(0)"}},
        {L"190/c", {L"11(0)"}},
        {L"191/c", {L"15(0,1)"}},
        {L"192/c", {L"15(0,0)"}},
        {L"197/c", {L"33(1)", L"19(4,57,1)"}},
        {L"194/c", {L"33(0)", L"19(4,57,0)"}},
        {L"195/c", {L"19(0,0,1)"}},
        {L"196/c", {L"19(0,0,0)"}},
        {L"50/c", {}},
        {L"125/c", {}},
    };
    for (const Case& c : cases) {
        // Only the call list is cleared, so it holds this row's calls alone; the settings carry
        // over from row to row.
        simnb::DeleteValue(L"AudioEffect", L"Calls");
        Run(c.commandLine);
        EXPECT_EQ(simnb::GetLines(L"AudioEffect", L"Calls"), c.calls) << testing::PrintToString(c.commandLine);
        EXPECT_EQ(Result(L"Aurivox_Support"), 2u);
    }
    // The settings read back after the last operations.
    const auto results = Results();
    // The support value and the seven settings below. The number beside each is the last row that
    // changed it: 181 and 182 switch the depth on, then 180 leaves it at 0.
    EXPECT_EQ(results.size(), 8u);
    EXPECT_EQ(results.at(L"Aurivox_Enable"), 0u);     // 190
    EXPECT_EQ(results.at(L"Aurivox_Preset"), 55u);    // 180
    EXPECT_EQ(results.at(L"Aurivox_3DDepth"), 0u);    // 180
    EXPECT_EQ(results.at(L"Aurivox_Ambience"), 0u);   // 192
    EXPECT_EQ(results.at(L"Aurivox_AutoVolume"), 0u); // 194
    EXPECT_EQ(results.at(L"Aurivox_ExtVolume"), 0u);  // 194
    EXPECT_EQ(results.at(L"Aurivox_AdvVolume"), 0u);  // 196
}

// The object is made in the multithreaded apartment where its registration
// allows, else in the single-threaded one, where it works as well.
TEST_F(HwCallHostTest, AudioEffectApartmentFollowsTheRegisteredModel) {
    struct Case {
        const wchar_t* model;
        bool multithreaded;
    };
    // The last row registers no ThreadingModel, which COM treats as a server for the main
    // single-threaded apartment.
    const Case cases[] = {
        {L"Both", true},
        {L"Free", true},
        {L"Apartment", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        RemoveInstalled();
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
        // Removed so that the 99 read below would show that no object was made in this case, and
        // not the apartment of the case before.
        simnb::DeleteValue(L"AudioEffect", L"Apartment");
        simnb::DeleteValue(L"AudioEffect", L"Calls");
        RegisterAudioEffect(c.model);
        Run(L"105/c");
        const DWORD apartment = simnb::GetDword(L"AudioEffect", L"Apartment", 99);
        if (c.multithreaded)
            EXPECT_EQ(apartment, static_cast<DWORD>(APTTYPE_MTA)) << testing::PrintToString(c.model);
        else
            EXPECT_TRUE(apartment == APTTYPE_STA || apartment == APTTYPE_MAINSTA)
                << testing::PrintToString(c.model) << " " << apartment;
        EXPECT_EQ(Result(L"Aurivox_Support"), 2u) << testing::PrintToString(c.model);
        EXPECT_EQ(simnb::GetLines(L"AudioEffect", L"Calls"), (std::vector<std::wstring>{L"11(1)", L"13(5)"}))
            << testing::PrintToString(c.model);
    }
}

TEST_F(HwCallHostTest, AudioEffectWithoutTheExtendedInterface) {
    RegisterAudioEffect();
    simnb::SetDword(L"AudioEffect", L"NoExtended", 1);
    simnb::SetDword(L"AudioEffect", L"Depth3D", 4);
    // "181" exactly: nothing at all.
    Run(L"181");
    EXPECT_TRUE(Results().empty());
    // "181/c": the support value and the settings; nothing performed.
    Run(L"181/c");
    EXPECT_TRUE(simnb::GetLines(L"AudioEffect", L"Calls").empty());
    const auto results = Results();
    EXPECT_EQ(results.size(), 8u);
    EXPECT_EQ(results.at(L"Aurivox_Support"), 1u);
    EXPECT_EQ(results.at(L"Aurivox_3DDepth"), 0u) << "read without the extended interface";
    // A preset needs no extended interface, so it still works: 113 less 100 is preset 13, and the
    // effect is on.
    Run(L"113/c");
    EXPECT_EQ(Result(L"Aurivox_Preset"), 13u);
    EXPECT_EQ(Result(L"Aurivox_Enable"), 1u);
}

// ---- Touchpad -----------------------------------------------------------------

TEST_F(HwCallHostTest, TouchpadOperations) {
    InstallTouchpad();
    Run(L"/TP_INIT");
    EXPECT_EQ(Result(L"Touchpad_Support"), 1u);
    Run(L"/TP_OFF");
    EXPECT_EQ(Result(L"Touchpad_Status"), 0u);
    EXPECT_EQ(simnb::GetDword(L"ElanTouchpad", L"On", 9), 0u);
    Run(L"/TP_ON");
    EXPECT_EQ(Result(L"Touchpad_Status"), 1u);
    // Switched off behind the host's back. The stored status is still 1 from /TP_ON, so the 0
    // below proves that /TP_GET asks the library.
    simnb::SetDword(L"ElanTouchpad", L"On", 0);
    Run(L"/TP_GET");
    EXPECT_EQ(Result(L"Touchpad_Status"), 0u);
    // The list runs on over all four commands, as it is never cleared here. Each switch is
    // followed by a status query, so the status written can come from the library's answer.
    EXPECT_EQ(simnb::GetLines(L"ElanTouchpad", L"Calls"),
              (std::vector<std::wstring>{L"StatusTouchPad", L"StatusTouchPad", L"DisableTouchPad", L"StatusTouchPad",
                                         L"EnableTouchPad", L"StatusTouchPad", L"StatusTouchPad"}));
    // Not one of the four exact texts: nothing.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
    Run(L"/TP_get");
    Run(L"/TP_INIT2");
    EXPECT_TRUE(Results().empty());
}

TEST_F(HwCallHostTest, TouchpadMissingOrNotAnswering) {
    // No folder: /TP_GET writes nothing, /TP_INIT writes 0.
    Run(L"/TP_GET");
    EXPECT_TRUE(Results().empty());
    Run(L"/TP_INIT");
    EXPECT_EQ(Results(), (std::map<std::wstring, DWORD>{{L"Touchpad_Support", 0}}));
    // The library without the tool is not supported either.
    InstallTouchpad(false, true);
    Run(L"/TP_INIT");
    EXPECT_EQ(Result(L"Touchpad_Support"), 0u);
    // With the tool missing the library isn't called even once, although it is installed.
    EXPECT_TRUE(simnb::GetLines(L"ElanTouchpad", L"Calls").empty());
    // A library that answers neither on nor off.
    InstallTouchpad();
    simnb::SetDword(L"ElanTouchpad", L"Answer", 0x2000);
    Run(L"/TP_INIT");
    EXPECT_EQ(Result(L"Touchpad_Support"), 0u);
    Run(L"/TP_ON");
    // Nothing in this test has written a status before, so nullopt shows that an unclear answer
    // stores nothing, not even 0.
    EXPECT_EQ(Result(L"Touchpad_Status"), std::nullopt);
}

// ---- Disk cache ---------------------------------------------------------------

TEST_F(HwCallHostTest, CacheInfoFromEitherInterfaceVersion) {
    struct Case {
        DWORD interfaces, major;
        const wchar_t* vendor;
    };
    // Bit n of the first number offers interface n: 0x2 is interface 1, 0x8 is interface 3, and
    // 0x6 offers 1 and 2 together.
    const Case cases[] = {
        {0x2, 1, L"Diskeeper Corporation"},   // interface 1, version 1: the version-1 offsets
        {0x4, 2, L"Diskeeper Corporation"},   // interface 2, version 2: the version-2 offsets
        {0x8, 3, L"Condusiv Technologies"},   // interface 3 after 2 failed, from the other folder
        {0x6, 2, L"Diskeeper Corporation"},   // interface 1 says version 2: interface 2 is used
    };
    for (const Case& c : cases) {
        RemoveInstalled();
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
        InstallCache(c.vendor);
        simnb::SetDword(L"ExpressCacheLib", L"Interfaces", c.interfaces);
        simnb::SetDword(L"ExpressCacheLib", L"Major", c.major);
        // The number and the two sizes all differ, so a field read from a wrong offset shows up in
        // the comparison.
        simnb::SetDword(L"ExpressCacheLib", L"DriverNumber", 3);
        simnb::SetDword(L"ExpressCacheLib", L"PartitionMB", 16384);
        simnb::SetDword(L"ExpressCacheLib", L"CacheMB", 4000);
        simnb::SetDword(L"ExpressCacheLib", L"On", 1);
        simnb::SetDword(L"ExpressCacheLib", L"Mounted", 1);
        simnb::DeleteValue(L"ExpressCacheLib", L"Calls");
        Run(L"/info");
        const std::map<std::wstring, DWORD> expected = {
            {L"ExpressCache_Support_New", 1}, {L"ExpressCache_Support", 1},  {L"ExpressCache_DriverNumber", 3},
            {L"ExpressCache_PartitionSizeMB", 16384}, {L"ExpressCache_CacheSizeMB", 4000},
            {L"ExpressCache_CacheON", 1}, {L"ExpressCache_Mounted", 1}};
        EXPECT_EQ(Results(), expected) << c.interfaces;
        const auto calls = simnb::GetLines(L"ExpressCacheLib", L"Calls");
        // Follows the version and not the interfaces offered: the last row offers interface 1 too,
        // but with major 2 it must show "info 112". The line is searched for, since other calls
        // are recorded around it.
        const std::wstring info = c.major >= 2 ? L"info 112" : L"info 104";
        EXPECT_NE(std::find(calls.begin(), calls.end(), info), calls.end()) << testing::PrintToString(calls);
    }
}

TEST_F(HwCallHostTest, CacheSwitchesAndFormat) {
    InstallCache();
    // Starts switched off, so the 1 below can only come from /enable.
    simnb::SetDword(L"ExpressCacheLib", L"On", 0);
    Run(L"/enable");
    EXPECT_EQ(Results(), (std::map<std::wstring, DWORD>{{L"ExpressCache_CacheON", 1}}));
    EXPECT_EQ(simnb::GetDword(L"ExpressCacheLib", L"On", 9), 1u);
    Run(L"/disable");
    EXPECT_EQ(Result(L"ExpressCache_CacheON"), 0u);
    // A size other than 0, so that the 0 after /format shows the cache was emptied.
    simnb::SetDword(L"ExpressCacheLib", L"CacheMB", 70);
    Run(L"/format");
    EXPECT_EQ(simnb::GetDword(L"ExpressCacheLib", L"CacheMB", 9), 0u);
    EXPECT_EQ(Result(L"ExpressCache_CacheSizeMB"), 0u);
    EXPECT_EQ(Result(L"ExpressCache_Support"), 1u);
    // A failing switch writes nothing.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
    simnb::SetDword(L"ExpressCacheLib", L"StateFails", 1);
    Run(L"/enable");
    EXPECT_TRUE(Results().empty());
}

TEST_F(HwCallHostTest, CacheUnsupportedOrUnknown) {
    // No library: both support values 0.
    Run(L"/info");
    EXPECT_EQ(Results(), (std::map<std::wstring, DWORD>{{L"ExpressCache_Support_New", 0}, {L"ExpressCache_Support", 0}}));
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
    // Unlike /info, a switch without the library doesn't even write the support values.
    Run(L"/enable");
    EXPECT_TRUE(Results().empty());
    InstallCache();
    simnb::SetDword(L"ExpressCacheLib", L"InfoFails", 1);
    Run(L"/info");
    EXPECT_EQ(Result(L"ExpressCache_Support"), 0u);
    // Unknown texts, other letter case included: nothing is asked of the library.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
    simnb::DeleteValue(L"ExpressCacheLib", L"Calls");
    Run(L"/Info");
    Run(L"");
    EXPECT_TRUE(Results().empty());
    // Finding out which interface and version are there is allowed for an unknown text; a call
    // that reads or changes the cache is not. rfind with position 0 tests for the prefix.
    for (const std::wstring& call : simnb::GetLines(L"ExpressCacheLib", L"Calls"))
        EXPECT_TRUE(call.rfind(L"query", 0) == 0 || call == L"version") << testing::PrintToString(call);
}

}  // namespace
