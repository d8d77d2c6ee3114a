// The server's call table as the server links it: its session questions ask
// Windows (here Wine, or this program's import table where a test points an
// import elsewhere), and the engine it ships with has no command of its own,
// so the test engine's commands beside this program are names the gate does
// not know.
#include "engine_in_process.h"

#include <cmdtest/served_session.h>
#include <testsupport/import_seam.h>

#include <wtsapi32.h>

#include <map>
#include <set>

namespace {

using cmdtest::OwnSession;

// This program's import of WTSQuerySessionInformationW answers the connect
// state of each session as Windows keeps it (Wine keeps none): the states
// given, every other session active. Other questions go to Wine.
class ConnectStates {
public:
    explicit ConnectStates(std::map<DWORD, WTS_CONNECTSTATE_CLASS> states)
        : patch_(::GetModuleHandleW(nullptr), nullptr, "WTSQuerySessionInformationW", reinterpret_cast<void*>(&Query)) {
        states_ = std::move(states);
        asked_.clear();
        original_ = patch_.Original<QueryFn>();
    }
    ~ConnectStates() { states_.clear(); }
    [[nodiscard]] bool Applied() const { return patch_.Replaced(); }
    // The sessions whose state was asked for.
    static const std::set<DWORD>& Asked() { return asked_; }

private:
    using QueryFn = BOOL(WINAPI*)(HANDLE, DWORD, WTS_INFO_CLASS, LPWSTR*, DWORD*);
    static BOOL WINAPI Query(HANDLE server, DWORD session, WTS_INFO_CLASS what, LPWSTR* buffer, DWORD* bytes) {
        if (what != WTSConnectState) return original_(server, session, what, buffer, bytes);
        asked_.insert(session);
        // As WTSFreeMemory frees it, under Wine and on Windows.
        auto* state = static_cast<WTS_CONNECTSTATE_CLASS*>(::LocalAlloc(LMEM_FIXED, sizeof(WTS_CONNECTSTATE_CLASS)));
        if (!state) return FALSE;
        const auto known = states_.find(session);
        *state = known == states_.end() ? WTSActive : known->second;
        *buffer = reinterpret_cast<LPWSTR>(state);
        *bytes = sizeof *state;
        return TRUE;
    }
    static inline std::map<DWORD, WTS_CONNECTSTATE_CLASS> states_;
    static inline std::set<DWORD> asked_;
    static inline QueryFn original_ = nullptr;
    testsupport::ImportSeam patch_;
};

class ShippedGate : public gatetest::EngineInProcess {
protected:
    static void SetUpTestSuite() { StartEngine(L"shipped-gate"); }
    static void TearDownTestSuite() { StopEngine(); }
};

// A command the rule table does not name (here the test engine's, which the
// shipped server does not declare) is refused to a user who is no
// administrator before the engine starts it; an administrator still pushes
// it, and the catalogue's commands open to anyone stay open.
TEST_F(ShippedGate, ANameWithoutARuleIsAnAdministratorsAlone) {
    for (const wchar_t* command : {L"TestCmd::Echo", L"TestCmd::Report"}) {
        const std::string shown = testing::PrintToString(std::wstring(command));
        const Pushed refused = PushAs(command, ServedUser(false));
        EXPECT_EQ(refused.result, -1) << shown;
        EXPECT_FALSE(refused.started) << shown;
        const Pushed pushed = PushAs(command, ServedUser(true));
        EXPECT_EQ(pushed.result, 0) << shown;
        EXPECT_TRUE(pushed.started) << shown;
    }
    const Pushed reader = PushAs(L"CmdPCInfo::GetPCType", ServedUser(false));
    EXPECT_EQ(reader.result, 0);
    EXPECT_TRUE(reader.started);
}

// The served session is this process's own, asked of the system, never the
// console's: with Wine's own answers, and with the console's session moved
// elsewhere where this program imports the question.
TEST_F(ShippedGate, TheServedSessionIsThisProcesssOwn) {
    const cmdserver::SessionPlace wine = cmdserver::ReadSessionPlace();
    EXPECT_EQ(wine.served, OwnSession());
    EXPECT_EQ(wine.console, ::WTSGetActiveConsoleSessionId());

    const cmdtest::OtherSessionAtTheConsole away(::GetModuleHandleW(nullptr));
    ASSERT_TRUE(away.Applied()) << "this program does not import WTSGetActiveConsoleSessionId";
    const cmdserver::SessionPlace place = cmdserver::ReadSessionPlace();
    EXPECT_EQ(place.served, OwnSession());
    EXPECT_EQ(place.console, OwnSession() + 1);
    EXPECT_FALSE(cmdserver::AtTheConsole(place));
}

// The shipped questions decide a setter of the shared machine: open to the
// served session's user while the system says that session is the console's
// and active, refused once the console is another session's or the session
// is disconnected. The state asked for is the served session's.
TEST_F(ShippedGate, SharedMachineSettersFollowWhatTheSystemSays) {
    constexpr wchar_t kSetter[] = L"CmdBluetooth::SetCheckStatusKeepBT";
    // Pushed with the value it has: the pushes let through change nothing.
    const int kept = Value(L"CmdBluetooth::GetCheckStatusKeepBT");
    {
        const ConnectStates states({});
        ASSERT_TRUE(states.Applied()) << "this program does not import WTSQuerySessionInformationW";
        const Pushed pushed = PushAs(kSetter, ServedUser(false), kept);
        EXPECT_EQ(pushed.result, 0) << "at the console";
        EXPECT_TRUE(pushed.started) << "at the console";
        EXPECT_EQ(ConnectStates::Asked(), std::set<DWORD>{OwnSession()});
        const cmdtest::OtherSessionAtTheConsole away(::GetModuleHandleW(nullptr));
        const Pushed refused = PushAs(kSetter, ServedUser(false), kept);
        EXPECT_EQ(refused.result, -1) << "another session at the console";
        EXPECT_FALSE(refused.started) << "another session at the console";
        EXPECT_FALSE(PushAs(kSetter, ServedUser(true), kept).result) << "an administrator";
    }
    const ConnectStates disconnected({{OwnSession(), WTSDisconnected}, {OwnSession() + 1, WTSActive}});
    const Pushed refused = PushAs(kSetter, ServedUser(false), kept);
    EXPECT_EQ(refused.result, -1) << "disconnected";
    EXPECT_FALSE(refused.started) << "disconnected";
}

}  // namespace
