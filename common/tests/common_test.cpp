/*
 * Checks the ovel helpers for text, paths, files, library loading, registry, security IDs, owning
 * handles and COM against the live Windows API rather than mocks. Tables of cases drive the pure
 * functions, while the other tests create real files, registry keys, tokens or objects, call a
 * helper and compare its answer with what was put there. Names of temporary folders, planted DLLs
 * and most registry keys carry the process ID, so runs side by side do not meet. Fixtures and
 * scoped owners undo the changes, and their order of destruction matters: a module is unloaded
 * before its file is deleted, and a key is closed before its tree is removed.
 */
#include <ovel/com_apartment.h>
#include <ovel/com_sink.h>
#include <ovel/file_exists.h>
#include <ovel/library_loader.h>
#include <ovel/module_path.h>
#include <ovel/account.h>
#include <ovel/registry.h>
#include <ovel/security_ids.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <testsupport/process.h>
#include <testsupport/registry.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Text, EqualsNoCase) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool equal;
    };
    const Case cases[] = {
        {L"explorer.exe", L"EXPLORER.EXE", true},
        {L"Winlogon.exe", L"winlogon.exe", true},
        {L"", L"", true},
        {L"a", L"", false},
        {L"explorer.exe", L"explorer.ex", false},  // a prefix is not equal
        {L"explorer.ex", L"explorer.exe", false},
        {L"{8C5E7FDA-E8BF}", L"{8c5e7fda-e8bf}", true},
        {L"\u00c4rger", L"\u00e4RGER", true},       // beyond ASCII, as Windows compares names
        {L"abc", L"abd", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ovel::EqualsNoCase(c.a, c.b), c.equal) << ovel::Narrow(c.a) << " / " << ovel::Narrow(c.b);
    }
    // Narrow names compare ASCII letters only.
    EXPECT_TRUE(ovel::EqualsNoCase(std::string_view("OnEnter"), std::string_view("onenter")));
    EXPECT_FALSE(ovel::EqualsNoCase(std::string_view("OnEnter"), std::string_view("OnEnte")));
    // '[' is 0x5B and '{' is 0x7B, the same 0x20 apart as an upper and lower case letter, so
    // folding by that bit alone would wrongly call them equal.
    EXPECT_FALSE(ovel::EqualsNoCase(std::string_view("["), std::string_view("{")));  // not a letter pair
}

TEST(Text, AnsiConversionStopsAtTheFirstNul) {
    // The length 7 counts abc, the null and def. Without it the string constructor would itself
    // stop at the null and the conversion would never see the rest.
    EXPECT_EQ(ovel::WidenAnsi(std::string("abc\0def", 7)), L"abc");
    EXPECT_EQ(ovel::NarrowAnsi(std::wstring(L"abc\0def", 7)), "abc");
    EXPECT_EQ(ovel::WidenAnsi(""), L"");
    // The explicit-length forms keep everything.
    EXPECT_EQ(ovel::Widen(std::string_view("a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(ModulePath, FoldersEndWithABackslash) {
    const std::wstring program = ovel::ModulePath(nullptr);
    const std::wstring folder = ovel::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    // The program's path must start with the folder, and the next check finds no further backslash
    // after it, so the folder is the whole path up to the file name and not some parent.
    EXPECT_EQ(program.compare(0, folder.size(), folder), 0);
    EXPECT_EQ(program.find(L'\\', folder.size()), std::wstring::npos);
    // This comparison is exact, so SuiteDir() ends with a backslash too. The loader tests rely on
    // that when they append a file name to it directly.
    EXPECT_EQ(folder, testsupport::SuiteDir());
    // Code of this program is in the program's module.
    EXPECT_EQ(ovel::ModuleFolderOf(reinterpret_cast<const void*>(&ovel::ProgramFolder)), folder);
    EXPECT_TRUE(ovel::EqualsNoCase(ovel::SystemFolder(), testsupport::SystemDir()));

    EXPECT_EQ(ovel::FolderOfPath(L"C:\\a\\b.dll"), L"C:\\a\\");
    // A bare name has no folder part, and the empty answer means that folder plus name still gives
    // back the name.
    EXPECT_EQ(ovel::FolderOfPath(L"b.dll"), L"");
    EXPECT_EQ(ovel::WithoutTrailingSlash(L"C:\\a\\"), L"C:\\a");
    EXPECT_EQ(ovel::WithoutTrailingSlash(L"C:\\a"), L"C:\\a");
    EXPECT_EQ(ovel::WithoutTrailingSlash(L""), L"");
}

TEST(FileExists, FileFolderAndListingEntry) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"ovel-exists-" + std::to_wstring(::GetCurrentProcessId());
    // CreateDirectoryW fails if the folder is already there, so the test starts from an empty one,
    // in which present.txt is the sole match for the wildcard cases.
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring file = folder + L"\\present.txt";
    ::CloseHandle(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    // PathExists accepts files and folders, FileExists rejects folders, and EntryExists also takes
    // a wildcard pattern and asks whether anything matches it. With present.txt in the folder,
    // *.txt is an entry and *.bin is not, though neither pattern is a path that exists.
    struct Case {
        std::wstring path;
        bool path_exists;
        bool file_exists;
        bool entry_exists;
    };
    const Case cases[] = {
        {file, true, true, true},
        {folder, true, false, true},
        {folder + L"\\*.txt", false, false, true},
        {folder + L"\\*.bin", false, false, false},
        {folder + L"\\missing.txt", false, false, false},
        {L"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ovel::PathExists(c.path), c.path_exists) << c.path;
        EXPECT_EQ(ovel::FileExists(c.path), c.file_exists) << c.path;
        EXPECT_EQ(ovel::EntryExists(c.path), c.entry_exists) << c.path;
    }
    const wchar_t* none = nullptr;
    // A null pointer has to be answered with false by all three; one true among them fails the
    // check.
    EXPECT_FALSE(ovel::PathExists(none) || ovel::FileExists(none) || ovel::EntryExists(none));
    ::DeleteFileW(file.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

// A copy of the probe DLL under a name of its own, removed again.
class PlantedDll {
public:
    // The folder must end with a backslash, since the name is appended as it is.
    PlantedDll(const std::wstring& folder, const std::wstring& name) : path_(folder + name) {
        // FALSE lets the copy overwrite a file of the same name, such as one left by an
        // interrupted run. The probe DLL has to lie in the suite's folder for this to succeed.
        ok_ = ::CopyFileW((testsupport::SuiteDir() + L"ovel_loader_probe.dll").c_str(), path_.c_str(), FALSE) != FALSE;
    }
    // Windows does not delete the file of a loaded DLL, so a module loaded from this path must be
    // released first. The tests declare the plant before the module's owner, which is then
    // destroyed earlier.
    ~PlantedDll() { ::DeleteFileW(path_.c_str()); }
    // A copy would delete the same file when it went away, taking the plant from the object still
    // using it.
    PlantedDll(const PlantedDll&) = delete;
    PlantedDll& operator=(const PlantedDll&) = delete;
    // The constructor cannot report a failed copy, so tests assert this before they draw
    // conclusions from a load that finds nothing.
    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
    bool ok_ = false;
};

// Remembers the current folder and PATH, both of which belong to the whole process, and puts them
// back after each test so that a changed search order does not reach later ones.
class LoaderTest : public ::testing::Test {
protected:
    LoaderTest() {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"ovel-loader-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        wchar_t cwd[MAX_PATH * 2] = {};
        ::GetCurrentDirectoryW(MAX_PATH * 2, cwd);
        cwd_ = cwd;
        // 32767 characters is the largest size of an environment variable. The call returns the
        // length without the null, and resizing to it trims the buffer; when PATH is not set it
        // returns 0 and the text becomes empty.
        std::wstring path(32767, L'\0');
        path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), 32767));
        path_ = path;
    }
    // Runs after the test body's locals are gone, so planted files are already deleted. The
    // current folder is put back first because Windows will not remove a folder that is a
    // process's current one, and RemoveDirectoryW removes empty folders only.
    ~LoaderTest() override {
        ::SetCurrentDirectoryW(cwd_.c_str());
        ::SetEnvironmentVariableW(L"PATH", path_.c_str());
        ::RemoveDirectoryW(folder_.c_str());
    }
    // A name no other test plants.
    static std::wstring Name(const wchar_t* stem) {
        // For process 1234 the stem ovelbeside gives ovelbeside1234.dll. A distinct name matters
        // because a load by bare name is answered with a module of that name already in the
        // process, wherever it came from.
        return stem + std::to_wstring(::GetCurrentProcessId()) + L".dll";
    }

    std::wstring folder_;
    std::wstring cwd_;
    std::wstring path_;
};

TEST_F(LoaderTest, ADllPlantedInTheCurrentFolderOrOnPathIsNotLoaded) {
    const std::wstring name = Name(L"ovelplanted");
    PlantedDll planted(folder_, name);
    ASSERT_TRUE(planted.ok());

    ASSERT_TRUE(::SetCurrentDirectoryW(folder_.c_str()));
    {
        // The plant is where a load by bare name would find it.
        ovel::UniqueModule by_name(::LoadLibraryW(name.c_str()));
        // Proves that the plant can be found at all; otherwise the refusals below would pass for
        // the wrong reason. The owner's scope ends before the next load, because a copy still
        // loaded would satisfy a request by bare name without any search.
        ASSERT_TRUE(by_name) << "the default search did not find the planted copy";
    }
    ovel::UniqueModule from_current(ovel::LoadSuiteLibrary(name.c_str()));
    EXPECT_FALSE(from_current);
    // The last error is read right after the failed load, before other calls can replace it. It
    // tells a DLL that was not found from one that was found and failed to load.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // Leaving the planted folder makes PATH the one remaining way to the copy, so the second
    // refusal is about PATH alone.
    ASSERT_TRUE(::SetCurrentDirectoryW(cwd_.c_str()));
    ASSERT_TRUE(::SetEnvironmentVariableW(L"PATH", (folder_ + L";" + path_).c_str()));
    ovel::UniqueModule from_path(ovel::LoadSuiteLibrary(name.c_str()));
    EXPECT_FALSE(from_path);
}

TEST_F(LoaderTest, LoadsFromTheProgramFolderThenTheSystemFolder) {
    const std::wstring name = Name(L"ovelbeside");
    PlantedDll beside(testsupport::SuiteDir(), name);
    ASSERT_TRUE(beside.ok());
    // Another copy in the current folder is not the one taken.
    PlantedDll planted(folder_, name);
    ASSERT_TRUE(::SetCurrentDirectoryW(folder_.c_str()));
    {
        ovel::UniqueModule module(ovel::LoadSuiteLibrary(name.c_str()));
        ASSERT_TRUE(module);
        // Both copies come from the same probe DLL and answer 42, so only the module's path shows
        // which of them was loaded.
        EXPECT_TRUE(ovel::EqualsNoCase(ovel::ModulePath(module.get()), beside.path()));
        auto probe =
            reinterpret_cast<int (*)()>(reinterpret_cast<void*>(::GetProcAddress(module.get(), "LoaderProbe")));
        ASSERT_NE(probe, nullptr);
        // LoaderProbe returns 42 in the probe's source, so this shows that the loaded module is
        // the real probe and that its code runs.
        EXPECT_EQ(probe(), 42);
    }

    // Not beside the program: the system folder's.
    ovel::UniqueModule system(ovel::LoadSuiteLibrary(L"version.dll"));
    ASSERT_TRUE(system);
    EXPECT_TRUE(ovel::EqualsNoCase(ovel::ModuleFolder(system.get()), ovel::SystemFolder()));
}

// Values under a key of this process's own, removed again at the end.
class RegistryReaders : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = L"Software\\OvelRegistryTest" + std::to_wstring(::GetCurrentProcessId());
        // An ASSERT that fails in SetUp makes the framework skip the test body, so no test works
        // with an unopened key.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    key_.put(), nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // The handle is closed before the tree is deleted, because a registry key stays until its
        // last open handle is gone.
        key_.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }
    // The size is in bytes and is stored as given, which lets a test leave out a text's null. A
    // failed ASSERT here returns from this helper only, and the calling test carries on.
    void Set(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        ASSERT_EQ(::RegSetValueExW(key_.get(), name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
    }

    // Relative to HKEY_CURRENT_USER. It serves the readers that take a root and a path, while key_
    // serves those that take an open key.
    std::wstring path_;
    ovel::UniqueRegKey key_;
};

TEST_F(RegistryReaders, EachReaderKeepsItsTypeAndSizeRule) {
    // Four different bytes, so a value with swapped or missing bytes could not compare equal.
    const DWORD number = 0x01020304;
    const BYTE two[2] = {7, 0};
    const wchar_t text[] = L"ab";
    Set(L"dword", REG_DWORD, &number, sizeof number);
    Set(L"binary4", REG_BINARY, &number, sizeof number);
    Set(L"binary2", REG_BINARY, two, sizeof two);
    Set(L"text", REG_SZ, text, sizeof text);

    struct Case {
        const wchar_t* name;
        // The first is what ReadRegistryDword gives, which wants the REG_DWORD type; the second is
        // from ReadRegistryFourBytes, which looks at the size and not the type.
        std::optional<DWORD> dword, fourBytes;
    };
    const Case cases[] = {
        {L"dword", number, number},
        {L"binary4", std::nullopt, number},  // four bytes, but not a REG_DWORD
        {L"binary2", std::nullopt, std::nullopt},
        {L"text", std::nullopt, std::nullopt},  // six bytes
        {L"missing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ovel::ReadRegistryDword(HKEY_CURRENT_USER, path_.c_str(), c.name), c.dword);
        EXPECT_EQ(ovel::ReadRegistryDword(key_.get(), c.name), c.dword);
        EXPECT_EQ(ovel::ReadRegistryFourBytes(HKEY_CURRENT_USER, path_.c_str(), c.name), c.fourBytes);
    }
    EXPECT_FALSE(ovel::ReadRegistryDword(HKEY_CURRENT_USER, L"Software\\OvelNoSuchKey", L"dword"));
    EXPECT_FALSE(ovel::ReadRegistryFourBytes(HKEY_CURRENT_USER, L"Software\\OvelNoSuchKey", L"dword"));

    // The binary reader takes any type, up to its limit.
    const auto bytes = ovel::ReadRegistryBinary(key_.get(), L"text", sizeof text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), sizeof text);
    EXPECT_FALSE(ovel::ReadRegistryBinary(key_.get(), L"text", sizeof text - 1));
    EXPECT_FALSE(ovel::ReadRegistryBinary(key_.get(), L"missing", 16));
    const auto small = ovel::ReadRegistryBinary(key_.get(), L"binary2", 16);
    ASSERT_TRUE(small);
    // The result has the value's own two bytes, not the sixteen that the limit allowed.
    EXPECT_EQ(*small, std::vector<BYTE>(two, two + 2));
}

TEST_F(RegistryReaders, TextReadersKeepTheirTypeAndLengthRules) {
    const wchar_t text[] = L"abc";
    const wchar_t bare[] = {L'x', L'y'};  // stored without its null
    const wchar_t expand[] = L"%OVEL_REGISTRY_TEST%";
    // In UTF-16 little endian these four bytes are the text hi without a null, so the type is the
    // only reason for a text reader to refuse them.
    const BYTE binary[] = {'h', 0, 'i', 0};
    Set(L"sz", REG_SZ, text, sizeof text);
    Set(L"bare", REG_SZ, bare, sizeof bare);
    Set(L"expand", REG_EXPAND_SZ, expand, sizeof expand);
    Set(L"binary", REG_BINARY, binary, sizeof binary);
    ::SetEnvironmentVariableW(L"OVEL_REGISTRY_TEST", L"grown");

    using Type = ovel::RegistryTextType;
    struct Case {
        const wchar_t* name;
        DWORD maxBytes;
        // The expected answers for kAny, kSz and kSzOrExpandSz in that order; nullopt means that
        // the reader refuses the value.
        std::optional<std::wstring> any, sz, szOrExpand;
    };
    // Limits here are in bytes and include a stored null: abc takes 8, so 8 passes and 7 does not,
    // while the bare xy takes 4. The text that comes back has no null in either case.
    const Case cases[] = {
        {L"sz", sizeof text, L"abc", L"abc", L"abc"},
        {L"sz", sizeof text - 1, std::nullopt, std::nullopt, std::nullopt},  // longer than the limit
        {L"bare", sizeof bare, L"xy", L"xy", L"xy"},
        {L"expand", sizeof expand, expand, std::nullopt, expand},  // as stored, unexpanded
        {L"binary", sizeof binary, L"hi", std::nullopt, std::nullopt},
        {L"missing", 64, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The limit is part of the trace because sz appears twice and the name alone would not
        // tell which case failed.
        SCOPED_TRACE(std::wstring(c.name) + L" " + std::to_wstring(c.maxBytes));
        EXPECT_EQ(ovel::ReadRegistryText(key_.get(), c.name, c.maxBytes, Type::kAny), c.any);
        EXPECT_EQ(ovel::ReadRegistryText(key_.get(), c.name, c.maxBytes, Type::kSz), c.sz);
        EXPECT_EQ(ovel::ReadRegistryText(key_.get(), c.name, c.maxBytes, Type::kSzOrExpandSz), c.szOrExpand);
    }

    // RegGetValue's rules: the text fits with its null, REG_EXPAND_SZ comes
    // expanded, and the type flags decide what is taken.
    const wchar_t* path = path_.c_str();
    // GetRegistryText counts its limit in characters, unlike the byte limits above: abc and its
    // null need 4, and 3 gives nothing.
    EXPECT_EQ(ovel::GetRegistryText(HKEY_CURRENT_USER, path, L"sz", 4), L"abc");
    // With a null path the value is read from the given key itself.
    EXPECT_EQ(ovel::GetRegistryText(key_.get(), nullptr, L"sz", 4), L"abc");
    EXPECT_FALSE(ovel::GetRegistryText(HKEY_CURRENT_USER, path, L"sz", 3));
    // Expansion uses this process's environment, so the variable must still be set here; it is
    // removed at the end of the test.
    EXPECT_EQ(ovel::GetRegistryText(HKEY_CURRENT_USER, path, L"expand", 64), L"grown");
    EXPECT_EQ(ovel::GetRegistryText(HKEY_CURRENT_USER, path, L"expand", 64,
                                    RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND),
              expand);
    EXPECT_FALSE(ovel::GetRegistryText(HKEY_CURRENT_USER, path, L"binary", 64));
    EXPECT_EQ(ovel::GetRegistryText(HKEY_CURRENT_USER, path, L"binary", 64, RRF_RT_ANY), L"hi");
    EXPECT_FALSE(ovel::GetRegistryText(HKEY_CURRENT_USER, L"Software\\OvelNoSuchKey", L"sz", 64));
    // The raw form counts its limit in bytes again, so the four stored bytes pass at 4 and are
    // refused at 3.
    const auto any = ovel::GetRegistryValue(HKEY_CURRENT_USER, path, L"binary", RRF_RT_ANY, sizeof binary);
    ASSERT_TRUE(any);
    EXPECT_EQ(*any, std::vector<BYTE>(binary, binary + sizeof binary));
    EXPECT_FALSE(ovel::GetRegistryValue(HKEY_CURRENT_USER, path, L"binary", RRF_RT_ANY, sizeof binary - 1));
    ::SetEnvironmentVariableW(L"OVEL_REGISTRY_TEST", nullptr);
}

TEST_F(RegistryReaders, ShapeTypeAndStatusAreReported) {
    const BYTE three[3] = {1, 2, 3};
    Set(L"three", REG_BINARY, three, sizeof three);

    // Gives the type and size of the value without its data. For a missing value the status holds
    // the registry's own error.
    const ovel::RegistryValueShape shape = ovel::QueryRegistryValueShape(key_.get(), L"three");
    EXPECT_TRUE(shape.Present());
    EXPECT_EQ(shape.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(shape.bytes, sizeof three);
    const ovel::RegistryValueShape missing = ovel::QueryRegistryValueShape(key_.get(), L"missing");
    EXPECT_FALSE(missing.Present());
    EXPECT_EQ(missing.status, ERROR_FILE_NOT_FOUND);

    DWORD type = 0;
    ASSERT_TRUE(ovel::ReadRegistryBinary(key_.get(), L"three", sizeof three, &type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));

    // The read's own status: a value of another type was read, a missing one was not.
    LSTATUS status = ERROR_SUCCESS;
    EXPECT_FALSE(ovel::ReadRegistryDword(key_.get(), L"missing", &status));
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    const BYTE one = 1;
    Set(L"one", REG_BINARY, &one, 1);
    // The status still holds ERROR_FILE_NOT_FOUND from the call before, so the check for
    // ERROR_SUCCESS also proves that the reader writes it on this path. A caller can thus tell a
    // value that is absent from one that is there but has the wrong type or size.
    EXPECT_FALSE(ovel::ReadRegistryDword(key_.get(), L"one", &status));
    EXPECT_EQ(status, ERROR_SUCCESS);
}

// A 64-bit reader sees a value written in the 32-bit view of HKLM\Software
// only when it asks for that view.
TEST(RegistryView, The32BitViewIsSeparateFromThe64BitOne) {
    const std::wstring path = L"Software\\OvelViewTest" + std::to_wstring(::GetCurrentProcessId());
    ovel::UniqueRegKey key;
    // Writing under HKEY_LOCAL_MACHINE needs a process with administrator rights; without them the
    // test fails here.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | ovel::k32BitView,
                                nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    const DWORD value = 5;
    ASSERT_EQ(::RegSetValueExW(key.get(), L"shared", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    key.reset();
    EXPECT_EQ(ovel::ReadRegistryDword(HKEY_LOCAL_MACHINE, path.c_str(), L"shared", ovel::k32BitView), value);
    EXPECT_EQ(ovel::ReadRegistryFourBytes(HKEY_LOCAL_MACHINE, path.c_str(), L"shared", ovel::k32BitView), value);
    // A 32-bit process gets the 32-bit view by default and would find the value, so a read without
    // a view is expected to fail only in a 64-bit one.
    if (sizeof(void*) == 8) {
        EXPECT_FALSE(ovel::ReadRegistryDword(HKEY_LOCAL_MACHINE, path.c_str(), L"shared"));
    }
    EXPECT_FALSE(ovel::ReadRegistryDword(HKEY_LOCAL_MACHINE, path.c_str(), L"shared", ovel::k64BitView));
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), ovel::k32BitView, 0);
}

// The local system by its SID alone: its account's name is translated on
// some language versions of Windows, and any account may be named so.
TEST(LocalSystem, OnlyItsSidIsTheLocalSystem) {
    const struct {
        const wchar_t* sid;
        bool system;
    } cases[] = {
        {L"S-1-5-18", true},
        {L"S-1-5-19", false},      // the local service
        {L"S-1-5-20", false},      // the network service
        {L"S-1-5-32-544", false},  // the administrators
        {L"S-1-5-21-3623811015-3361044348-30300820-1001", false},
        {L"S-1-5-21-3623811015-3361044348-30300820-18", false},  // a user whose number is 18
    };
    for (const auto& c : cases) {
        const ovel::SidBytes sid = ovel::AccountSid(c.sid);
        // An empty SID is not the local system either, so without this check a text that failed to
        // convert would pass as a correct false.
        ASSERT_FALSE(sid.empty()) << ovel::Narrow(c.sid);
        EXPECT_EQ(ovel::IsLocalSystemSid(sid), c.system) << ovel::Narrow(c.sid);
    }
    // A caller whose lookup gave no SID gets false and not a match.
    EXPECT_FALSE(ovel::IsLocalSystemSid({}));
}

// Wine runs nothing as the local system; its GetUserNameW answers with the
// WINEUSERNAME variable, so this process's account name can read "SYSTEM"
// while its token's user stays the prefix's.
TEST(LocalSystem, ATokenIsTheLocalSystemsByItsUserNotByTheAccountsName) {
    wchar_t saved[256] = {};
    // The call returns 0 both for a missing variable and for an empty one; in either case the
    // variable is removed afterwards.
    const bool hadName = ::GetEnvironmentVariableW(L"WINEUSERNAME", saved, 256) > 0;
    ::SetEnvironmentVariableW(L"WINEUSERNAME", L"SYSTEM");
    // Both answers are taken before anything is checked, so the variable is put back whatever the
    // checks find.
    const std::wstring name = ovel::CurrentUserName();
    const bool system = ovel::ProcessRunsAsLocalSystem();
    ::SetEnvironmentVariableW(L"WINEUSERNAME", hadName ? saved : nullptr);
    EXPECT_EQ(name, L"SYSTEM");
    EXPECT_FALSE(system);

    ovel::UniqueHandle own;
    // TOKEN_QUERY lets the user be read, and TOKEN_DUPLICATE is what CreateRestrictedToken asks of
    // its source token.
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, own.put()));
    EXPECT_FALSE(ovel::TokenIsLocalSystem(own.get()));
    // Restricted to the local system's SID: the user is still this one.
    SID_AND_ATTRIBUTES restricting = {};
    const ovel::SidBytes systemSid = ovel::AccountSid(L"S-1-5-18");
    // The structure wants a non-const pointer, though the SID is only read. It points into
    // systemSid, which must live until the token is made.
    restricting.Sid = const_cast<BYTE*>(systemSid.data());
    ovel::UniqueHandle restricted;
    ASSERT_TRUE(::CreateRestrictedToken(own.get(), 0, 0, nullptr, 0, nullptr, 1, &restricting, restricted.put()));
    EXPECT_FALSE(ovel::TokenIsLocalSystem(restricted.get()));
    // A token that cannot be read.
    ovel::UniqueHandle unreadable;
    // Without TOKEN_QUERY the token's user cannot be read, and that failure has to count as not
    // being the local system.
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE, unreadable.put()));
    EXPECT_FALSE(ovel::TokenIsLocalSystem(unreadable.get()));
}

// Movable blocks and icons keep a handle that can still be asked about once
// freed: the owner's release is seen through it.
TEST(UniqueHandle, LocalMemoryIsFreedByItsLastOwner) {
    const HLOCAL raw = ::LocalAlloc(LMEM_MOVEABLE, 16);
    ASSERT_NE(raw, nullptr);
    {
        ovel::UniqueLocal<HLOCAL> first(raw);
        ovel::UniqueLocal<HLOCAL> second(std::move(first));
        // The move must leave the first owner empty, or both would free the same block when the
        // scope ends.
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), raw);
        EXPECT_NE(::LocalFlags(raw), static_cast<UINT>(LMEM_INVALID_HANDLE));
    }
    EXPECT_EQ(::LocalFlags(raw), static_cast<UINT>(LMEM_INVALID_HANDLE));
}

TEST(UniqueHandle, IconIsDestroyedByReset) {
    // One bit per pixel makes a row of 32 pixels 4 bytes, so 32 rows take 128 bytes for each mask.
    BYTE and_mask[32 * 4] = {};
    BYTE xor_mask[32 * 4] = {};
    ovel::UniqueIcon icon(::CreateIcon(::GetModuleHandleW(nullptr), 32, 32, 1, 1, and_mask, xor_mask));
    ASSERT_TRUE(icon);
    // Kept aside because the owner gives up its handle on reset, and the last check still has to
    // ask about the old one.
    const HICON raw = icon.get();
    ICONINFO info = {};
    ASSERT_TRUE(::GetIconInfo(raw, &info));
    // GetIconInfo makes new bitmaps that the caller must delete, so they get owners at once.
    const ovel::UniqueBitmap mask(info.hbmMask), colour(info.hbmColor);
    icon.reset();
    EXPECT_FALSE(icon);
    ICONINFO after = {};
    EXPECT_FALSE(::GetIconInfo(raw, &after));
}

// A sink that says when it is deleted.
class FactorySink final : public ovel::ComSink<IClassFactory> {
public:
    // The flag is held by reference and written by the destructor, so it must outlive the sink.
    explicit FactorySink(bool& deleted) : deleted_(deleted) {}
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    // Being private, it rules out a sink on the stack or a delete from outside the class, which
    // leaves Release as the way to end one.
    ~FactorySink() override { deleted_ = true; }
    bool& deleted_;
};

TEST(ComSink, AnswersItsInterfacesAndGoesWithTheLastReference) {
    bool deleted = false;
    auto* sink = new FactorySink(deleted);
    // Starts as something other than null, so the null found afterwards must have been written by
    // the refused QueryInterface.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(sink->QueryInterface(IID_IDropTarget, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(sink->QueryInterface(IID_IClassFactory, nullptr), E_POINTER);
    ASSERT_EQ(sink->QueryInterface(IID_IClassFactory, &out), S_OK);
    EXPECT_EQ(out, static_cast<IClassFactory*>(sink));
    IUnknown* unknown = nullptr;
    ASSERT_EQ(sink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(sink));
    // The count starts at 1 with new, and the two successful queries make it 3; the refused ones
    // add nothing. The releases then return 2, 1 and 0, and the object is deleted at 0.
    EXPECT_EQ(unknown->Release(), 2u);
    EXPECT_EQ(static_cast<IClassFactory*>(out)->Release(), 1u);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(sink->Release(), 0u);
    EXPECT_TRUE(deleted);
}

// An interface declared without a uuid: the sink is told its IID.
struct IPlainCounter : public IUnknown {
    virtual ULONG STDMETHODCALLTYPE Count() = 0;
};
// It has static storage, so its address can be a template argument of ComSink.
constexpr IID kPlainCounterIid = {0x5e1c0a77, 0x1b2d, 0x4c3e, {0x9f, 0x10, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};

class PlainCounter final : public ovel::ComSink<IPlainCounter, &kPlainCounterIid> {
public:
    ULONG STDMETHODCALLTYPE Count() override { return 7; }
};

TEST(ComSink, AnswersTheIidItIsGiven) {
    auto* sink = new PlainCounter;
    IPlainCounter* counter = nullptr;
    ASSERT_EQ(sink->QueryInterface(kPlainCounterIid, reinterpret_cast<void**>(&counter)), S_OK);
    EXPECT_EQ(counter->Count(), 7u);
    void* out = nullptr;
    EXPECT_EQ(sink->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
    // The query raised the count from 1 to 2, so this release returns 1 and the next one deletes
    // the sink.
    EXPECT_EQ(counter->Release(), 1u);
    EXPECT_EQ(sink->Release(), 0u);
}

TEST(ComApartment, OnlyAFreeThreadedRegistrationGivesTheMultithreadedApartment) {
    struct Case {
        const wchar_t* model;
        DWORD apartment;
    };
    // Case is ignored but the whole text must match: "both" counts, while "Both " with its
    // trailing space falls back to the single-threaded apartment as other unlisted text does.
    const Case cases[] = {
        {L"Both", COINIT_MULTITHREADED},
        {L"both", COINIT_MULTITHREADED},
        {L"FREE", COINIT_MULTITHREADED},
        {L"Apartment", COINIT_APARTMENTTHREADED},
        {L"Neutral", COINIT_APARTMENTTHREADED},  // reached through a proxy from either apartment
        {L"", COINIT_APARTMENTTHREADED},         // no value: the main single-threaded apartment
        {L"Both ", COINIT_APARTMENTTHREADED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovel::ApartmentForThreadingModel(c.model), c.apartment) << ovel::Narrow(c.model);
}

TEST(ComApartment, TheModelIsTheInProcessServersOwn) {
    constexpr CLSID kClass = {0x7d3a91c4, 0x5b20, 0x4e6f, {0x8a, 0x13, 0x90, 0x2c, 0x44, 0x71, 0x0e, 0x5d}};
    // Must spell the same class as kClass above, as the values are written through this path and
    // read back through the CLSID.
    const std::wstring key = L"Software\\Classes\\CLSID\\{7D3A91C4-5B20-4E6F-8A13-902C44710E5D}";
    // An ASSERT that fails below returns before the removal at the end, so leftovers of such a run
    // are cleared first.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, key);
    EXPECT_EQ(ovel::RegisteredThreadingModel(kClass), L"") << "no class";
    // An out-of-process server's key is not the in-process server's.
    ASSERT_TRUE(testsupport::RegSetString(HKEY_LOCAL_MACHINE, key + L"\\LocalServer32", L"ThreadingModel", L"Both"));
    EXPECT_EQ(ovel::RegisteredThreadingModel(kClass), L"");
    // The empty name stands for the key's default value, which holds the server's path.
    // InprocServer32 now exists without a ThreadingModel, and that reads as empty just like a
    // missing class.
    ASSERT_TRUE(testsupport::RegSetString(HKEY_LOCAL_MACHINE, key + L"\\InprocServer32", L"", L"x.dll"));
    EXPECT_EQ(ovel::RegisteredThreadingModel(kClass), L"") << "no ThreadingModel value";
    ASSERT_TRUE(
        testsupport::RegSetString(HKEY_LOCAL_MACHINE, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment"));
    EXPECT_EQ(ovel::RegisteredThreadingModel(kClass), L"Apartment");
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, key);
}

}  // namespace
