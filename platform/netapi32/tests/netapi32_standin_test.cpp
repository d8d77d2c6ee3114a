// The netapi32.dll stand-in, reached as the engine reaches Windows' own:
// linked normally, loaded in its place through this program's DLL override.
#include <testsupport/simstate.h>

#include <ovel/account.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <lm.h>

#include <cwctype>
#include <string>

namespace {

constexpr wchar_t kAccounts[] = L"Accounts";

class NetApiStandIn : public ::testing::Test {
protected:
    testsupport::ScopedSimInstance machine_{L"netapi32"};
    const std::wstring own_ = ovel::CurrentUserName();
};

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

TEST_F(NetApiStandIn, LoadedFromBesideTheProgram) {
    wchar_t program[MAX_PATH] = {}, library[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    ASSERT_TRUE(::GetModuleFileNameW(::GetModuleHandleW(L"netapi32.dll"), library, MAX_PATH));
    std::wstring folder = program;
    // Erasing after the last backslash keeps the backslash itself: "C:\t\a.exe" becomes "C:\t\",
    // ready for the library name. Both sides are upper-cased because Windows paths ignore case.
    folder.erase(folder.find_last_of(L'\\') + 1);
    EXPECT_EQ(Upper(library), Upper(folder + L"netapi32.dll"));
}

// The own account at level 1: Wine's answer (privilege 0) until the
// notebook gives one; the name as the account spells it, however asked.
TEST_F(NetApiStandIn, OwnAccountAtLevelOne) {
    ASSERT_FALSE(own_.empty());
    // The rows share one fixture and run in order, each replacing the value the previous row left.
    // The stored 0 follows a stored 1, so it shows that an explicit zero is read back too.
    const struct {
        const wchar_t* name;
        const wchar_t* server;
        int privilege;  // -1: none stored
    } cases[] = {
        {L"as it is", nullptr, -1},
        {L"as it is", L"", 2},
        {L"upper case", nullptr, 1},
        {L"as it is", nullptr, 0},
        {L"as it is", nullptr, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", privilege " << c.privilege);
        // Deleting takes the path of a missing value, where the default supplies the 0; storing 0
        // would not exercise it.
        if (c.privilege < 0) simnb::DeleteValue(kAccounts, own_ + L".Privilege");
        else simnb::SetDword(kAccounts, own_ + L".Privilege", static_cast<DWORD>(c.privilege));
        const std::wstring asked = std::wstring(c.name) == L"upper case" ? Upper(own_) : own_;
        BYTE* buffer = nullptr;
        ASSERT_EQ(::NetUserGetInfo(c.server, asked.c_str(), 1, &buffer), static_cast<DWORD>(NERR_Success));
        ASSERT_NE(buffer, nullptr);
        const auto* info = reinterpret_cast<const USER_INFO_1*>(buffer);
        EXPECT_EQ(info->usri1_priv, static_cast<DWORD>(c.privilege < 0 ? 0 : c.privilege));
        EXPECT_STREQ(info->usri1_name, own_.c_str());
        // Level 1 texts must be pointers to empty strings, not null, so a caller can read them
        // without a check.
        for (const wchar_t* text : {info->usri1_password, info->usri1_home_dir, info->usri1_comment,
                                    info->usri1_script_path}) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, L"");
        }
        EXPECT_EQ(info->usri1_password_age, 0u);
        EXPECT_EQ(info->usri1_flags, 0u);
        EXPECT_EQ(::NetApiBufferFree(buffer), static_cast<DWORD>(NERR_Success));
    }
}

TEST_F(NetApiStandIn, RefusedRequestsGiveNoBuffer) {
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(::GetComputerNameW(computer, &size));
    const std::wstring self = std::wstring(L"\\\\") + computer;
    simnb::SetDword(kAccounts, L"NoSuchAccount_4711.Privilege", 2);  // a value names no account
    // Each row is wrong in one respect, so its status belongs to one check. The server is checked
    // before the user and the user before the level.
    const struct {
        const wchar_t* server;
        std::wstring user;
        DWORD level;
        DWORD status;
    } cases[] = {
        {nullptr, L"NoSuchAccount_4711", 1, NERR_UserNotFound},
        {nullptr, L"", 1, NERR_UserNotFound},
        {self.c_str(), L"NoSuchAccount_4711", 1, NERR_UserNotFound},
        {L"\\\\NOSUCHHOST4711", own_, 1, NERR_InvalidComputer},
        {nullptr, own_, 0, ERROR_INVALID_LEVEL},
        {nullptr, own_, 2, ERROR_INVALID_LEVEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.user) << " level " << c.level);
        // Starts as a non-null address that is never read through, so the null afterwards proves
        // that the call cleared it.
        BYTE* buffer = reinterpret_cast<BYTE*>(&size);
        EXPECT_EQ(::NetUserGetInfo(c.server, c.user.c_str(), c.level, &buffer), c.status);
        EXPECT_EQ(buffer, nullptr);
    }
    // The computer's own name is the local database.
    BYTE* buffer = nullptr;
    EXPECT_EQ(::NetUserGetInfo(self.c_str(), own_.c_str(), 1, &buffer), static_cast<DWORD>(NERR_Success));
    ::NetApiBufferFree(buffer);
}

// The answer is one block of the process heap, given back by
// NetApiBufferFree.
TEST_F(NetApiStandIn, BufferFreeGivesTheBlockBack) {
    BYTE* buffer = nullptr;
    ASSERT_EQ(::NetUserGetInfo(nullptr, own_.c_str(), 1, &buffer), static_cast<DWORD>(NERR_Success));
    const auto* info = reinterpret_cast<const USER_INFO_1*>(buffer);
    // HeapSize reports failure as -1 converted to SIZE_T, hence the comparison in the next step.
    const SIZE_T bytes = ::HeapSize(::GetProcessHeap(), 0, buffer);
    ASSERT_NE(bytes, static_cast<SIZE_T>(-1)) << "not a heap block";
    const BYTE* end = buffer + bytes;
    for (const wchar_t* text : {info->usri1_name, info->usri1_password, info->usri1_home_dir, info->usri1_comment,
                                info->usri1_script_path}) {
        const auto* at = reinterpret_cast<const BYTE*>(text);
        // A text must start behind the structure and end, terminating zero included, within the
        // block; an empty text still takes 2 bytes.
        EXPECT_TRUE(at >= buffer + sizeof(USER_INFO_1) && at + (wcslen(text) + 1) * sizeof(wchar_t) <= end)
            << "text outside the block";
    }
    EXPECT_TRUE(::HeapValidate(::GetProcessHeap(), 0, buffer));
    EXPECT_EQ(::NetApiBufferFree(buffer), static_cast<DWORD>(NERR_Success));
    EXPECT_FALSE(::HeapValidate(::GetProcessHeap(), 0, buffer)) << "still allocated";
    EXPECT_EQ(::NetApiBufferFree(nullptr), static_cast<DWORD>(NERR_Success));
}

}  // namespace
