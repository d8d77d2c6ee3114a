// The checks of the system account's own folders and files, on descriptors
// made here (files under Wine report this process's account as their owner,
// whatever they were made with) and on real files for links and moves.
#include <ovel/protected_folder.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(SystemObjectTrust, OnlyTheSystemsOwnObjectsWithOneNameThatAreNoLinks) {
    constexpr wchar_t kSelf[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";
    PSID self = nullptr;
    ASSERT_TRUE(::ConvertStringSidToSidW(kSelf, &self));
    struct Case {
        const wchar_t* descriptor;
        DWORD attributes;
        DWORD links;
        bool trusted;
    };
    const Case cases[] = {
        {L"O:SYD:(A;;FA;;;SY)", FILE_ATTRIBUTE_NORMAL, 1, true},
        {L"O:BAD:(A;;FA;;;BA)", FILE_ATTRIBUTE_DIRECTORY, 1, true},
        {L"O:S-1-5-21-1004336348-1177238915-682003330-1001D:(A;;FA;;;SY)", FILE_ATTRIBUTE_NORMAL, 1, true},
        // A folder counts its subfolders' ".." among its links.
        {L"O:SYD:(A;;FA;;;SY)", FILE_ATTRIBUTE_DIRECTORY, 3, true},
        // A second name: a hard link someone made to a file elsewhere.
        {L"O:SYD:(A;;FA;;;SY)", FILE_ATTRIBUTE_NORMAL, 2, false},
        {L"O:BAD:(A;;FA;;;BA)", FILE_ATTRIBUTE_ARCHIVE, 5, false},
        // No owner: nothing says who made it.
        {L"D:(A;;FA;;;WD)", FILE_ATTRIBUTE_DIRECTORY, 1, false},
        {L"D:(A;;FA;;;WD)", FILE_ATTRIBUTE_NORMAL, 1, false},
        {L"O:S-1-5-21-1004336348-1177238915-682003330-1002D:(A;;FA;;;SY)", FILE_ATTRIBUTE_NORMAL, 1, false},
        {L"O:BUD:(A;;FA;;;SY)", FILE_ATTRIBUTE_DIRECTORY, 1, false},
        {L"O:SYD:(A;;FA;;;SY)", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 1, false},
        {L"O:SYD:(A;;FA;;;SY)", FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_REPARSE_POINT, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(std::wstring(c.descriptor)) << " attributes "
                                          << c.attributes << " links " << c.links);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.descriptor, SDDL_REVISION_1, &descriptor,
                                                                           nullptr));
        EXPECT_EQ(ovel::IsTrustedSystemObject(c.attributes, c.links, descriptor, self), c.trusted);
        ::LocalFree(descriptor);
    }
    EXPECT_FALSE(ovel::IsTrustedSystemObject(FILE_ATTRIBUTE_NORMAL, 1, nullptr, self));
    ::LocalFree(self);
}

// A system folder is used when its list lets only the system (and this
// process's account) write, repaired when a trusted owner's list lets
// anyone else write, refused when anyone else owns it.
TEST(SystemFolderTrust, AListThatLetsAnyoneElseWriteIsRepairedOrRefused) {
    constexpr wchar_t kSelf[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";
    PSID self = nullptr;
    ASSERT_TRUE(::ConvertStringSidToSidW(kSelf, &self));
    using V = ovel::FolderVerdict;
    struct Case {
        const wchar_t* descriptor;
        DWORD attributes;
        V verdict;
    };
    constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;
    const Case cases[] = {
        {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", kFolder, V::kTrusted},
        {L"O:SYD:(A;;FA;;;SY)(A;;0x1200a9;;;BU)(A;;FR;;;WD)", kFolder, V::kTrusted},  // others read
        {L"O:SYD:(D;;FA;;;WD)(A;;FA;;;SY)", kFolder, V::kTrusted},                   // a denial
        {L"O:SYD:(A;OICIIO;FA;;;CO)(A;;FA;;;SY)", kFolder, V::kTrusted},             // the creator's own files
        {L"O:SYD:", kFolder, V::kTrusted},                                           // an empty list: nobody
        // The shape Wine reports: this account writes, everyone reads.
        {L"O:S-1-5-21-1004336348-1177238915-682003330-1001D:(A;;FA;;;SY)"
         L"(A;;FA;;;S-1-5-21-1004336348-1177238915-682003330-1001)(A;;FRFX;;;WD)",
         kFolder, V::kTrusted},
        // Made with the program-data folder's inherited rights: users add files and folders.
        {L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;CI;0x116;;;BU)", kFolder, V::kRepair},
        {L"O:SYD:(A;;FA;;;SY)(A;;FA;;;WD)", kFolder, V::kRepair},
        {L"O:SYD:(A;;GA;;;AU)", kFolder, V::kRepair},
        {L"O:SYD:(A;;GW;;;BU)", kFolder, V::kRepair},
        {L"O:BAD:(A;;WD;;;BU)", kFolder, V::kRepair},  // may change the list
        {L"O:BAD:(A;;SD;;;IU)", kFolder, V::kRepair},  // may delete it
        {L"O:SY", kFolder, V::kRepair},                // no list at all: everybody
        {L"O:BUD:P(A;;FA;;;SY)", kFolder, V::kRefused},
        {L"O:S-1-5-21-1004336348-1177238915-682003330-1002D:(A;;FA;;;WD)", kFolder, V::kRefused},
        {L"D:(A;;FA;;;SY)", kFolder, V::kRefused},
        {L"O:SYD:P(A;;FA;;;SY)", FILE_ATTRIBUTE_NORMAL, V::kRefused},
        {L"O:SYD:P(A;;FA;;;SY)", kFolder | FILE_ATTRIBUTE_REPARSE_POINT, V::kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.descriptor)));
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.descriptor, SDDL_REVISION_1, &descriptor,
                                                                           nullptr));
        EXPECT_EQ(static_cast<int>(
                      ovel::JudgeSystemFolder(c.attributes, descriptor, self, ovel::FolderContents::kSystemsOwn)),
                  static_cast<int>(c.verdict));
        ::LocalFree(descriptor);
    }
    ::LocalFree(self);
}

// A folder another account made (its owner untrusted, or none) is taken
// over when it holds nothing and refused when it holds anything; links and
// files stay refused, and the system's own folders are judged as before.
TEST(SystemFolderTrust, AnotherAccountsFolderIsTakenOverOnlyWhenItHoldsNothing) {
    constexpr wchar_t kSelf[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";
    PSID self = nullptr;
    ASSERT_TRUE(::ConvertStringSidToSidW(kSelf, &self));
    using V = ovel::FolderVerdict;
    struct Case {
        const wchar_t* descriptor;
        DWORD attributes;
        ovel::FolderContents contents;
        V verdict;
    };
    constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;
    constexpr auto kEmpty = ovel::FolderContents::kNothing;
    constexpr auto kFull = ovel::FolderContents::kSystemsOwn;
    constexpr wchar_t kOtherUser[] = L"O:S-1-5-21-1004336348-1177238915-682003330-1002D:(A;OICI;FA;;;WD)";
    const Case cases[] = {
        {L"O:BUD:(A;OICI;FA;;;BU)", kFolder, kEmpty, V::kTakeOver},
        {L"O:BUD:(A;OICI;FA;;;BU)", kFolder, kFull, V::kRefused},
        {kOtherUser, kFolder, kEmpty, V::kTakeOver},
        {kOtherUser, kFolder, kFull, V::kRefused},
        {L"O:BUD:P(A;;FA;;;SY)", kFolder, kEmpty, V::kTakeOver},  // a list as the system's own
        {L"D:(A;;FA;;;WD)", kFolder, kEmpty, V::kTakeOver},       // no owner
        {L"D:(A;;FA;;;WD)", kFolder, kFull, V::kRefused},
        {kOtherUser, kFolder, ovel::FolderContents::kForeign, V::kRefused},
        {L"O:BUD:(A;;FA;;;BU)", kFolder | FILE_ATTRIBUTE_REPARSE_POINT, kEmpty, V::kRefused},
        {L"O:BUD:(A;;FA;;;BU)", FILE_ATTRIBUTE_NORMAL, kEmpty, V::kRefused},
        // The system's own folders: nothing to take over, full or empty.
        {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", kFolder, kEmpty, V::kTrusted},
        {L"O:SYD:(A;;FA;;;SY)(A;;FA;;;WD)", kFolder, kEmpty, V::kRepair},
        {L"O:SYD:(A;;FA;;;SY)(A;;FA;;;WD)", kFolder, kFull, V::kRepair},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(std::wstring(c.descriptor)) << " attributes "
                                          << c.attributes << (c.contents == kEmpty ? " empty" : " not empty"));
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.descriptor, SDDL_REVISION_1, &descriptor,
                                                                           nullptr));
        EXPECT_EQ(static_cast<int>(ovel::JudgeSystemFolder(c.attributes, descriptor, self, c.contents)),
                  static_cast<int>(c.verdict));
        ::LocalFree(descriptor);
    }
    EXPECT_EQ(static_cast<int>(ovel::JudgeSystemFolder(kFolder, nullptr, self, kEmpty)),
              static_cast<int>(V::kRefused));
    ::LocalFree(self);
}

// A folder whose list lets others write is repaired only when all it holds
// is trusted as the system's own: an entry another account owns, a second
// name of a file (a hard link to one under Program Files, say), a link or
// an entry that could not be read was put there by someone else, and the
// folder is refused.
TEST(SystemFolderTrust, AFolderOpenToOthersHoldingWhatTheSystemDidNotMakeIsNotRepaired) {
    constexpr wchar_t kSelf[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";
    PSID self = nullptr;
    ASSERT_TRUE(::ConvertStringSidToSidW(kSelf, &self));
    PSECURITY_DESCRIPTOR folder = nullptr;
    // Made with the program-data folder's inherited rights: users add files and folders.
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;CI;0x116;;;BU)", SDDL_REVISION_1, &folder, nullptr));
    using V = ovel::FolderVerdict;
    struct Case {
        const wchar_t* entry;  // null: the entry could not be opened
        DWORD attributes;
        DWORD links;
        V verdict;
    };
    constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE;
    constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;
    const Case cases[] = {
        {L"O:SYD:(A;;FA;;;SY)", kFile, 1, V::kRepair},
        {L"O:BAD:(A;;FA;;;BA)", kFolder, 1, V::kRepair},
        {L"O:S-1-5-21-1004336348-1177238915-682003330-1001D:(A;;FA;;;SY)", kFile, 1, V::kRepair},
        {L"O:SYD:(A;;FA;;;SY)", kFolder, 4, V::kRepair},  // a folder's links are its subfolders' ".."
        {L"O:BUD:(A;;FA;;;BU)", kFile, 1, V::kRefused},
        {L"O:S-1-5-21-1004336348-1177238915-682003330-1002D:(A;;FA;;;SY)", kFile, 1, V::kRefused},
        {L"O:WDD:(A;;FA;;;WD)", kFolder, 1, V::kRefused},
        // The owner of what is installed under Program Files.
        {L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:(A;;FR;;;BU)", kFile, 1, V::kRefused},
        {L"D:(A;;FA;;;SY)", kFile, 1, V::kRefused},
        {L"O:SYD:(A;;FA;;;SY)(A;;FR;;;BU)", kFile, 2, V::kRefused},  // a hard link to a system file
        {L"O:BAD:(A;;FA;;;BA)", kFolder | FILE_ATTRIBUTE_REPARSE_POINT, 1, V::kRefused},
        {nullptr, kFile, 1, V::kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(std::wstring(c.entry ? c.entry : L"(unread)"))
                                          << " attributes " << c.attributes << " links " << c.links);
        PSECURITY_DESCRIPTOR entry = nullptr;
        if (c.entry) {
            ASSERT_TRUE(
                ::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.entry, SDDL_REVISION_1, &entry, nullptr));
        }
        const auto contents = ovel::IsTrustedSystemObject(c.attributes, c.links, entry, self)
                                  ? ovel::FolderContents::kSystemsOwn
                                  : ovel::FolderContents::kForeign;
        EXPECT_EQ(static_cast<int>(ovel::JudgeSystemFolder(FILE_ATTRIBUTE_DIRECTORY, folder, self, contents)),
                  static_cast<int>(c.verdict));
        ::LocalFree(entry);
    }
    EXPECT_EQ(static_cast<int>(
                  ovel::JudgeSystemFolder(FILE_ATTRIBUTE_DIRECTORY, folder, self, ovel::FolderContents::kNothing)),
              static_cast<int>(V::kRepair));
    ::LocalFree(folder);
    ::LocalFree(self);
}

// A repair gives each file in a system folder the folder's own list, which
// is so only while every entry of it reaches files and folders alike (and
// the folder itself): an entry for folders alone would let a file be written.
TEST(SystemFolderTrust, EveryEntryOfTheSystemFoldersListReachesFilesAndFoldersAlike) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(ovel::kSystemFolderAccess, SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present && dacl);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &entry));
        EXPECT_EQ(static_cast<const ACE_HEADER*>(entry)->AceFlags & VALID_INHERIT_FLAGS,
                  OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)
            << "entry " << i;
    }
    ::LocalFree(descriptor);
}

// Whether this thread has a token of its own, and whether it holds the
// privilege to take ownership enabled.
bool ThreadTokenWithTakeOwnership(bool* enabled) {
    ovel::UniqueHandle token;
    if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, token.put())) return false;
    LUID luid{};
    PRIVILEGE_SET set{1, PRIVILEGE_SET_ALL_NECESSARY, {{luid, 0}}};
    BOOL held = FALSE;
    *enabled = ::LookupPrivilegeValueW(nullptr, SE_TAKE_OWNERSHIP_NAME, &set.Privilege[0].Luid) &&
               ::PrivilegeCheck(token.get(), &set, &held) && held;
    return true;
}

// The take-over acts as this process's account on this thread only, for
// its time; a thread acting as someone else takes nothing over and keeps
// acting as that account.
TEST(FolderTakeOverRights, ThisThreadAsTheProcessForItsTimeAndNeverForSomeoneElse) {
    bool enabled = false;
    ASSERT_FALSE(ThreadTokenWithTakeOwnership(&enabled));
    {
        const ovel::FolderTakeOverRights rights;
        EXPECT_TRUE(rights);
        EXPECT_TRUE(ThreadTokenWithTakeOwnership(&enabled));
        EXPECT_TRUE(enabled);
    }
    EXPECT_FALSE(ThreadTokenWithTakeOwnership(&enabled)) << "the thread still acts with the privileges";

    ASSERT_TRUE(::ImpersonateSelf(SecurityIdentification));
    {
        const ovel::FolderTakeOverRights rights;
        EXPECT_FALSE(rights);
    }
    EXPECT_TRUE(ThreadTokenWithTakeOwnership(&enabled)) << "the account the thread acted as was dropped";
    ::RevertToSelf();
}

class SystemFileTest : public ::testing::Test {
protected:
    SystemFileTest() {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"ovel-protected-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        ::CreateDirectoryW(folder_.c_str(), nullptr);
    }
    ~SystemFileTest() override {
        for (const wchar_t* name : {L"a.lnk", L"b.lnk", L"link.lnk", L"kept\\a.lnk", L"kept\\b.lnk", L"kept\\link.lnk"})
            ::DeleteFileW((folder_ + name).c_str());
        ::RemoveDirectoryW((folder_ + L"kept\\users").c_str());
        ::RemoveDirectoryW((folder_ + L"kept").c_str());
        ::RemoveDirectoryW(folder_.c_str());
    }
    std::wstring File(const wchar_t* name, const char* text) const {
        const std::wstring path = folder_ + name;
        ovel::UniqueHandle file(
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        ::WriteFile(file.get(), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
        return path;
    }
    static bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // The owner and list an object itself reports, as text; empty when they cannot be read.
    static std::wstring Security(const std::wstring& path) {
        const ovel::UniqueHandle object =
            ovel::OpenItself(path, READ_CONTROL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        constexpr SECURITY_INFORMATION kParts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
        if (!object || ::GetSecurityInfo(object.get(), SE_FILE_OBJECT, kParts, nullptr, nullptr, nullptr, nullptr,
                                         &descriptor) != ERROR_SUCCESS)
            return {};
        wchar_t* text = nullptr;
        std::wstring security;
        if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, kParts, &text,
                                                                   nullptr))
            security = text;
        ::LocalFree(text);
        ::LocalFree(descriptor);
        return security;
    }
    // A protected list of this account's own, the others reading.
    static std::wstring OwnList() {
        std::vector<BYTE> user = ovel::ProcessTokenUser();
        wchar_t* sid = nullptr;
        if (user.empty() || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid))
            return {};
        const std::wstring list = L"D:P(A;;FA;;;" + std::wstring(sid) + L")(A;;FR;;;WD)";
        ::LocalFree(sid);
        return list;
    }
    // Sets `access` (SDDL) as the list of the object itself, as a user's
    // program may set the list of its own folder.
    static bool SetList(const std::wstring& path, const wchar_t* access) {
        const ovel::UniqueHandle object =
            ovel::OpenItself(path, READ_CONTROL | WRITE_DAC, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const bool set =
            object &&
            ::ConvertStringSecurityDescriptorToSecurityDescriptorW(access, SDDL_REVISION_1, &descriptor, nullptr) &&
            ::SetKernelObjectSecurity(object.get(), DACL_SECURITY_INFORMATION, descriptor);
        ::LocalFree(descriptor);
        return set;
    }
    // Whether the list an object itself reports lets nobody but the system
    // and this account write.
    static bool OnlyTheSystemWrites(const std::wstring& path) {
        const ovel::UniqueHandle object =
            ovel::OpenItself(path, READ_CONTROL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        PACL dacl = nullptr;
        ovel::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
        std::vector<BYTE> user = ovel::ProcessTokenUser();
        return object && !user.empty() &&
               ::GetSecurityInfo(object.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                 nullptr, descriptor.put()) == ERROR_SUCCESS &&
               ovel::ListLetsOnlyTheSystemWrite(descriptor.get(), reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
    }
    static ovel::FolderVerdict Verdict(const std::wstring& path) {
        const ovel::UniqueHandle folder =
            ovel::OpenItself(path, READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS);
        BY_HANDLE_FILE_INFORMATION info{};
        return folder ? ovel::JudgeFolderHandle(folder.get(), info) : ovel::FolderVerdict::kRefused;
    }

    std::wstring folder_;
};

TEST_F(SystemFileTest, AFileWithASecondNameIsNoPlainFileAndNotTrusted) {
    const std::wstring single = File(L"a.lnk", "a");
    const std::wstring linked = File(L"b.lnk", "b");
    ASSERT_TRUE(::CreateHardLinkW((folder_ + L"link.lnk").c_str(), linked.c_str(), nullptr));
    const ovel::UniqueHandle one = ovel::OpenForMove(single);
    const ovel::UniqueHandle two = ovel::OpenForMove(linked);
    ASSERT_TRUE(one && two);
    EXPECT_TRUE(ovel::IsPlainSingleFile(one.get()));
    EXPECT_TRUE(ovel::IsTrustedHandle(one.get()));  // this process's own file
    EXPECT_FALSE(ovel::IsPlainSingleFile(two.get()));
    EXPECT_FALSE(ovel::IsTrustedHandle(two.get()));
}

TEST_F(SystemFileTest, AFolderIsMadeWhenAskedAndAFileOfItsNameIsRefused) {
    const std::wstring kept = folder_ + L"kept";
    EXPECT_FALSE(ovel::IsTrustedFolder(kept, false));
    EXPECT_TRUE(ovel::IsTrustedFolder(kept, true));
    EXPECT_TRUE(ovel::IsTrustedFolder(kept, false));
    const std::wstring file = File(L"a.lnk", "a");
    EXPECT_FALSE(ovel::IsTrustedFolder(file, true));
}

// A folder of this account made with a list that lets everyone write is
// given the system folders' own list again at its check (where Wine shows
// that list: it keeps a file's list in its mode bits).
TEST_F(SystemFileTest, AFolderThatLetsEveryoneWriteGetsItsOwnListAgain) {
    const std::wstring kept = folder_ + L"kept";
    ovel::MakeFolder(kept, L"D:P(A;OICI;FA;;;WD)(A;OICI;FA;;;SY)");
    if (Verdict(kept) != ovel::FolderVerdict::kRepair)
        GTEST_SKIP() << "this file system shows no list that others write";
    EXPECT_TRUE(ovel::IsTrustedFolder(kept, false));
    EXPECT_EQ(static_cast<int>(Verdict(kept)), static_cast<int>(ovel::FolderVerdict::kTrusted));
}

// A folder whose list lets everyone write is given its own list, and so is
// each file the system made there while it did (which inherited that list),
// on the file itself; a subfolder keeps its own list (a users' folder lets
// the Users group write). With a hard link in it to a file elsewhere, it is
// refused and nothing is set, on the folder or on the linked file.
TEST_F(SystemFileTest, AFolderOpenToEveryoneIsRepairedWithItsFilesAndRefusedWithAHardLinkInIt) {
    constexpr wchar_t kEveryoneWrites[] = L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;WD)";
    // What a file made there inherits: set here, as under Wine a new file takes no list from its folder.
    constexpr wchar_t kInheritedFromIt[] = L"D:(A;ID;FA;;;SY)(A;ID;FA;;;WD)";
    const std::wstring kept = folder_ + L"kept";
    ASSERT_TRUE(::CreateDirectoryW(kept.c_str(), nullptr));
    ASSERT_TRUE(SetList(kept, kEveryoneWrites));
    if (Verdict(kept) != ovel::FolderVerdict::kRepair)
        GTEST_SKIP() << "this file system shows no list that others write";
    const std::wstring inside = File(L"kept\\a.lnk", "a");
    ASSERT_TRUE(SetList(inside, kInheritedFromIt));
    ASSERT_FALSE(OnlyTheSystemWrites(inside));
    // A users' folder, with a list that lets everyone write: Wine keeps a
    // list as the mode bits of the owner and of everyone else.
    const std::wstring users = kept + L"\\users";
    ASSERT_TRUE(::CreateDirectoryW(users.c_str(), nullptr));
    ASSERT_TRUE(SetList(users, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;WD)"));
    const std::wstring usersBefore = Security(users);
    ASSERT_FALSE(OnlyTheSystemWrites(users));
    EXPECT_TRUE(ovel::IsTrustedFolder(kept, false));
    EXPECT_EQ(static_cast<int>(Verdict(kept)), static_cast<int>(ovel::FolderVerdict::kTrusted));
    EXPECT_TRUE(OnlyTheSystemWrites(inside)) << "the file the system made there still lets everyone write";
    EXPECT_EQ(Security(users), usersBefore) << "the subfolder was given the folder's list";
    const std::wstring insideRepaired = Security(inside);

    const std::wstring elsewhere = File(L"b.lnk", "b");
    ASSERT_TRUE(SetList(elsewhere, OwnList().c_str()));
    ASSERT_TRUE(::CreateHardLinkW((kept + L"\\link.lnk").c_str(), elsewhere.c_str(), nullptr));
    ASSERT_TRUE(SetList(kept, kEveryoneWrites));
    const std::wstring keptBefore = Security(kept);
    const std::wstring elsewhereBefore = Security(elsewhere);
    EXPECT_EQ(static_cast<int>(Verdict(kept)), static_cast<int>(ovel::FolderVerdict::kRefused));
    EXPECT_FALSE(ovel::IsTrustedFolder(kept, false));
    EXPECT_EQ(Security(kept), keptBefore) << "a folder holding a hard link was given a list";
    EXPECT_EQ(Security(elsewhere), elsewhereBefore) << "the linked file's list was set";
    EXPECT_EQ(Security(inside), insideRepaired);
    EXPECT_EQ(Security(users), usersBefore);
    // The files' step checks each file again on the handle that sets its list.
    const ovel::UniqueHandle folder = ovel::OpenItself(kept, READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_TRUE(folder);
    EXPECT_FALSE(ovel::GiveFilesTheFolderList(folder.get(), ovel::kSystemFolderAccess));
    EXPECT_EQ(Security(elsewhere), elsewhereBefore) << "the linked file was given the folder's list";
}

// The take-over's step after its judgement, on a folder that got a file and
// a hard link to a file elsewhere in between: refused, the folder given its
// former owner and list, and neither file given any list of it; once it is
// emptied again, taken over.
TEST_F(SystemFileTest, AFolderThatGotSomethingBeforeItsTakeOverGoesBackAndWhatItHoldsKeepsItsList) {
    const std::wstring kept = folder_ + L"kept";
    ASSERT_TRUE(::CreateDirectoryW(kept.c_str(), nullptr));
    const std::wstring inside = File(L"kept\\a.lnk", "a");
    const std::wstring elsewhere = File(L"b.lnk", "b");
    ASSERT_TRUE(SetList(elsewhere, OwnList().c_str()));
    ASSERT_TRUE(::CreateHardLinkW((kept + L"\\link.lnk").c_str(), elsewhere.c_str(), nullptr));
    const std::wstring keptBefore = Security(kept);
    const std::wstring insideBefore = Security(inside);
    const std::wstring elsewhereBefore = Security(elsewhere);
    ASSERT_FALSE(keptBefore.empty() || insideBefore.empty() || elsewhereBefore.empty());
    const ovel::UniqueHandle folder =
        ovel::OpenItself(kept, READ_CONTROL | WRITE_OWNER | WRITE_DAC | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_TRUE(folder);
    EXPECT_FALSE(ovel::TakeOverJudgedFolder(folder.get(), ovel::kSystemFolderAccess));
    EXPECT_EQ(Security(kept), keptBefore) << "the folder was not given its former owner and list back";
    EXPECT_EQ(Security(inside), insideBefore) << "the folder's list was passed on to the file in it";
    EXPECT_EQ(Security(elsewhere), elsewhereBefore) << "the linked file's list was set";

    ASSERT_TRUE(::DeleteFileW(inside.c_str()));
    ASSERT_TRUE(::DeleteFileW((kept + L"\\link.lnk").c_str()));
    EXPECT_TRUE(ovel::TakeOverJudgedFolder(folder.get(), ovel::kSystemFolderAccess));
    EXPECT_EQ(static_cast<int>(Verdict(kept)), static_cast<int>(ovel::FolderVerdict::kTrusted));
}

// Whether a real folder holds anything, through the handle it is judged by.
TEST_F(SystemFileTest, AFolderHoldsNothingUntilAFileOrFolderIsPutThere) {
    const std::wstring kept = folder_ + L"kept";
    ASSERT_TRUE(::CreateDirectoryW(kept.c_str(), nullptr));
    auto holdsNothing = [&] {
        const ovel::UniqueHandle folder = ovel::OpenItself(kept, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        return folder && ovel::FolderHoldsNothing(folder.get());
    };
    EXPECT_TRUE(holdsNothing());
    File(L"kept\\a.lnk", "a");
    EXPECT_FALSE(holdsNothing()) << "a file";
    ::DeleteFileW((kept + L"\\a.lnk").c_str());
    EXPECT_TRUE(holdsNothing());
    ASSERT_TRUE(::CreateDirectoryW((kept + L"\\sub").c_str(), nullptr));
    EXPECT_FALSE(holdsNothing()) << "a folder";
    ::RemoveDirectoryW((kept + L"\\sub").c_str());
    // Opened without the right to list it: not known to hold nothing.
    const ovel::UniqueHandle unlisted =
        ovel::OpenItself(kept, READ_CONTROL | FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_TRUE(unlisted);
    EXPECT_FALSE(ovel::FolderHoldsNothing(unlisted.get()));
}

// A folder that another account made, where this file system shows such an
// owner: taken over when empty (the administrators its owner, the system
// folders' list), refused and left as it is when it holds a file.
TEST_F(SystemFileTest, AnotherAccountsEmptyFolderIsTakenOverAndAFullOneRefused) {
    const std::wstring kept = folder_ + L"kept";
    ovel::MakeFolder(kept, L"O:BUD:(A;OICI;FA;;;WD)");
    if (Verdict(kept) != ovel::FolderVerdict::kTakeOver)
        GTEST_SKIP() << "this file system gives every folder this process's account as its owner";
    File(L"kept\\a.lnk", "a");
    EXPECT_EQ(static_cast<int>(Verdict(kept)), static_cast<int>(ovel::FolderVerdict::kRefused));
    EXPECT_FALSE(ovel::IsTrustedFolder(kept, false));
    ::DeleteFileW((kept + L"\\a.lnk").c_str());
    EXPECT_TRUE(ovel::IsTrustedFolder(kept, false));
    EXPECT_EQ(static_cast<int>(Verdict(kept)), static_cast<int>(ovel::FolderVerdict::kTrusted));
}

// A move by handle goes where it is told and never over an existing file.
TEST_F(SystemFileTest, AnOpenedFileMovesButReplacesNothing) {
    ASSERT_TRUE(ovel::IsTrustedFolder(folder_ + L"kept", true));
    const std::wstring a = File(L"a.lnk", "first");
    {
        const ovel::UniqueHandle file = ovel::OpenForMove(a);
        ASSERT_TRUE(file);
        EXPECT_TRUE(ovel::MoveOpenedFile(file.get(), folder_ + L"kept\\a.lnk"));
    }
    EXPECT_FALSE(Exists(a));
    EXPECT_TRUE(Exists(folder_ + L"kept\\a.lnk"));
    const std::wstring again = File(L"a.lnk", "second");
    {
        const ovel::UniqueHandle file = ovel::OpenForMove(again);
        ASSERT_TRUE(file);
        EXPECT_FALSE(ovel::MoveOpenedFile(file.get(), folder_ + L"kept\\a.lnk"));
    }
    EXPECT_TRUE(Exists(again));
    ovel::UniqueHandle kept(::CreateFileW((folder_ + L"kept\\a.lnk").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    char text[16] = {};
    DWORD read = 0;
    ASSERT_TRUE(::ReadFile(kept.get(), text, sizeof text - 1, &read, nullptr));
    EXPECT_STREQ(text, "first");
}

}  // namespace
