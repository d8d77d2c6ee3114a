// The engine's BIOS-interface access against the simulated BIOS (the
// library stand-ins beside the suite), with the exact request bytes each
// operation sends.
#include <ovelcmd/engine/tirn_interface.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <ovel/security_ids.h>
#include <ovel/tirn/probe.h>

#include "context_test_util.h"

#include <gmock/gmock.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace ovelcmd;
using testsupport::ScopedSimInstance;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Lines = std::vector<std::wstring>;

namespace {

constexpr wchar_t kBios[] = L"Bios";

// The line the simulated BIOS records for a support probe: the function in hex, then the request's
// low byte and high byte. A request of 0x1234 would read "34 12".
std::wstring Probe(int function) {
    wchar_t line[32];
    std::swprintf(line, 32, L"%02X: %02X %02X", function, tirn::kProbeRequest & 0xFF, tirn::kProbeRequest >> 8);
    return line;
}

Lines Calls() { return simnb::GetLines(kBios, L"Calls"); }
Lines Entries() { return simnb::GetLines(kBios, L"Entries"); }

// Agrees with TirnLibraryFor for the two Windows versions covered here: win8 stands for 6.2, and
// any other prefix is taken as 6.1, which gives TIRN3.dll.
std::wstring ExpectedLibrary() { return PrefixVersion() == L"win8" ? L"WTIRN.dll" : L"TIRN3.dll"; }

TEST(TirnLibraryChoice, FileByWindowsVersion) {
    struct Case {
        DWORD major, minor;
        const wchar_t* file;
        bool windows8;
    };
    // Only 6.2 and 6.1 have a library of their own here. Their neighbours 6.3 and 6.0 take
    // TIRN2.dll, as do 5.1 and 10.0, so the choice goes by exact version and not by range.
    for (const Case& c : {Case{6, 2, L"WTIRN.dll", true}, Case{6, 1, L"TIRN3.dll", false},
                          Case{6, 3, L"TIRN2.dll", false}, Case{6, 0, L"TIRN2.dll", false},
                          Case{5, 1, L"TIRN2.dll", false}, Case{10, 0, L"TIRN2.dll", false}}) {
        const TirnLibraryChoice choice = TirnLibraryFor(c.major, c.minor);
        EXPECT_STREQ(choice.file, c.file) << c.major << "." << c.minor;
        EXPECT_EQ(choice.windows8, c.windows8) << c.major << "." << c.minor;
    }
}

class TirnInterfaceTest : public ::testing::Test {
protected:
    // The state belongs to the engine, not to tirn_, and so outlives a test. 2 is the value a
    // failed read leaves, as the fast BIOS test shows.
    void SetUp() override { FastBiosState() = 2; }

    // A loaded object; the record of the load itself is cleared.
    TirnInterface& Loaded() {
        // Load on a loaded object gives 1 again without initialising, so loops may call this per
        // case. Deleting Calls then also drops the requests of the case before; Entries stays.
        EXPECT_EQ(tirn_.Load(), 1);
        simnb::DeleteValue(kBios, L"Calls");
        return tirn_;
    }

    // Declared before tirn_, so the simulated notebook exists before the object is made and until
    // after it is destroyed.
    ScopedSimInstance sim_{L"tirn-engine"};
    TirnInterface tirn_;
};

TEST_F(TirnInterfaceTest, LoadsTheLibraryOfThisWindowsOnce) {
    EXPECT_FALSE(tirn_.IsLoaded());
    EXPECT_EQ(tirn_.Load(), 1);
    EXPECT_EQ(tirn_.Load(), 1);
    Lines expected = {ExpectedLibrary() + L" InitBIOSInterface"};
    if (PrefixVersion() == L"win8") expected.push_back(L"WTIRN.dll GetBiosMode");
    EXPECT_EQ(Entries(), expected) << "a second Load does not initialise again";
    EXPECT_TRUE(Calls().empty());
}

TEST_F(TirnInterfaceTest, UnusableLibraryLeavesItUnloadedAndCanBeRetried) {
    // 0x101 fails because its low byte is 1, while 0x100 below succeeds with a low byte of 0.
    for (DWORD init : {1u, 2u, 4u, 7u, 0x101u}) {
        simnb::SetDword(kBios, L"InitResult", init);
        EXPECT_EQ(tirn_.Load(), 0) << init;
        EXPECT_FALSE(tirn_.IsLoaded());
    }
    simnb::SetDword(kBios, L"InitResult", 0x100);  // only the low byte counts
    EXPECT_EQ(tirn_.Load(), 1);
    const Lines entries = Entries();
    // Five failed loads and the one that succeeds: each retry runs the initialisation anew.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), ExpectedLibrary() + L" InitBIOSInterface"), 6);
}

TEST_F(TirnInterfaceTest, WithoutALibraryEveryOperationGivesItsNotLoadedValue) {
    simnb::SetDword(kBios, L"Absent", 1);
    // The not-loaded value differs by operation: 8 for Call and QueryModelNumber, 2 for
    // QueryFfsrState, 0 or false for the others here. The buffer and the touchpad state keep what
    // the caller put in, which the start values 0x80, 0x12 and -1 make visible.
    EXPECT_EQ(tirn_.Load(), 0);
    unsigned char buffer[kTirnBufferSize] = {0x80, 0x12};
    EXPECT_EQ(tirn_.Call(0x2F, buffer), 8);
    EXPECT_EQ(buffer[0], 0x80);
    EXPECT_EQ(buffer[1], 0x12);
    EXPECT_EQ(tirn_.IsFunctionSupported(0x2F), 0);
    EXPECT_EQ(tirn_.QueryModelNumber(), 8);
    EXPECT_EQ(tirn_.ModelNumber(), 0);
    EXPECT_EQ(tirn_.QueryFfsrState(), 2);
    EXPECT_EQ(tirn_.GetFastBiosMode(), 0);
    EXPECT_EQ(FastBiosState(), 2);
    EXPECT_FALSE(tirn_.SetFastBiosMode(true));
    EXPECT_EQ(tirn_.SwitchWirelessPower(true), 0);
    int state = -1;
    EXPECT_EQ(tirn_.GetTouchpadState(&state), 0);
    EXPECT_EQ(state, -1);
    int values[5] = {1, 1, 1, 1, 1};
    EXPECT_EQ(tirn_.SetRadioState(values), 0);
    EXPECT_TRUE(Calls().empty());

    simnb::SetDword(kBios, L"Absent", 0);
    EXPECT_EQ(tirn_.Load(), 1) << "a later Load loads";
}

// One operation, the bytes it sends and what it gives.
struct OperationCase {
    const char* name;
    // Written after the component is cleared, so a value not named here has the simulated BIOS's
    // own default.
    std::vector<std::pair<const wchar_t*, DWORD>> state;
    // Gives the result as an int, a bool as 1 or 0, and checks inside the lambda what the
    // operation wrote to its output arguments.
    std::function<int(TirnInterface&)> run;
    int result;
    // The requests in order, support probes included. Zeros at the end of a request are not shown:
    // the all-zero buffer of tirn_client's call 2F is recorded as "2F:" alone, while the zero
    // inside "32: 01 00 81" stays.
    Lines calls;
};

TEST_F(TirnInterfaceTest, EachOperationSendsItsRequestBytes) {
    // Where an operation sends more than one request, the list shows where it stops.
    // GetFastOnState goes on to 7F with FastOn at 1 but not at 0, and ReadPowerMeter sends nothing
    // after a probe that finds no support. SetSilentMode tries the long request first; when that
    // fails, it sends the short "32: 01" and gives 0 if this fails too.
    const OperationCase cases[] = {
        {"SetRadioState", {{L"Wwan", 0}},
         [](TirnInterface& t) {
             // The last value, 3, goes out as 02: the request is 01 01 01 02 02. The reply then
             // overwrites all five.
             int v[5] = {1, 1, 1, 2, 3};
             int r = t.SetRadioState(v);
             EXPECT_THAT(v, ElementsAre(1, 1, 1, 1, 1)) << "reply b0-b4: the stored states";
             return r;
         },
         1, {L"6A: 01 01 01 02 02"}},
        {"CallFunction75", {{L"WirelessPower", 1}},
         [](TirnInterface& t) {
             unsigned char b[3] = {0x80, 7, 9};
             int r = t.CallFunction75(b);
             EXPECT_THAT(b, ElementsAre(1, 0, 0));
             return r;
         },
         1, {L"75: 80 07 09"}},
        {"IsWirelessPowerOn", {{L"WirelessPower", 0}}, [](TirnInterface& t) { return t.IsWirelessPowerOn() ? 1 : 0; },
         0, {L"75: 84"}},
        {"GetKeyboardBacklightLevel", {{L"KeyboardBacklightState", 3}},
         [](TirnInterface& t) {
             int level = -1;
             int r = t.GetKeyboardBacklightLevel(&level);
             EXPECT_EQ(level, 3);
             return r;
         },
         1, {L"78: 80"}},
        {"GetFfsrState", {{L"FfsrAvailable", 1}}, [](TirnInterface& t) { return t.GetFfsrState() ? 1 : 0; }, 1,
         {Probe(0x7F), L"7F: 80"}},
        {"QueryFfsrState on", {{L"Ffsr", 1}}, [](TirnInterface& t) { return t.QueryFfsrState(); }, 1, {L"7F: 81"}},
        {"QueryFfsrState other", {{L"Ffsr", 5}}, [](TirnInterface& t) { return t.QueryFfsrState(); }, 2, {L"7F: 81"}},
        {"CallFunction7F", {{L"Ffsr", 0}}, [](TirnInterface& t) { return t.CallFunction7F(); }, 0,
         {Probe(0x7F), L"7F: 81"}},
        {"CallFunction7FFfsr", {{L"Ffsr", 1}}, [](TirnInterface& t) { return t.CallFunction7FFfsr(); }, 1,
         {Probe(0x7F), L"7F: 82"}},
        {"GetFastOnState", {{L"FastOn", 1}, {L"Ffsr", 1}}, [](TirnInterface& t) { return t.GetFastOnState(); }, 1,
         {Probe(0x82), L"82: 80", Probe(0x7F), L"7F: 81"}},
        {"GetFastOnState off", {{L"FastOn", 0}}, [](TirnInterface& t) { return t.GetFastOnState(); }, 0,
         {Probe(0x82), L"82: 80"}},
        {"SetFastOnState", {}, [](TirnInterface& t) { return t.SetFastOnState(1); }, 1, {Probe(0x82), L"82: 81 01"}},
        {"SetSilentMode on, option 0", {}, [](TirnInterface& t) { return t.SetSilentMode(true, 0); }, 1,
         {Probe(0x32), L"32: 01 00 81"}},
        {"SetSilentMode on, option 1", {}, [](TirnInterface& t) { return t.SetSilentMode(true, 1); }, 1,
         {Probe(0x32), L"32: 01 00 80"}},
        {"SetSilentMode on, other option", {}, [](TirnInterface& t) { return t.SetSilentMode(true, 4); }, 1,
         {Probe(0x32), L"32: 01"}},
        {"SetSilentMode off", {}, [](TirnInterface& t) { return t.SetSilentMode(false, 0); }, 1,
         {Probe(0x32), L"32:"}},
        {"SetSilentMode failing twice", {{L"Fn32.Status", 5}},
         [](TirnInterface& t) { return t.SetSilentMode(true, 0); }, 0, {Probe(0x32), L"32: 01 00 81", L"32: 01"}},
        {"SetRadioOnFlag", {}, [](TirnInterface& t) { return t.SetRadioOnFlag(true); }, 1,
         {Probe(0x7A), L"7A: 82 E6 01"}},
        {"GetTouchpadState", {{L"Touchpad", 0}},
         [](TirnInterface& t) {
             int state = -1;
             int r = t.GetTouchpadState(&state);
             EXPECT_EQ(state, 0);
             return r;
         },
         1, {L"2F:"}},
        {"GetTouchpadState refused", {{L"Fn2F.Refuse", 1}},
         [](TirnInterface& t) {
             // A call that goes through but is refused in its reply gives 0, like the call with
             // status 12 in the next case.
             int state = -1;
             return t.GetTouchpadState(&state);
         },
         0, {L"2F:"}},
        {"GetTouchpadState failed", {{L"Fn2F.Status", 12}},
         [](TirnInterface& t) {
             int state = -1;
             return t.GetTouchpadState(&state);
         },
         0, {L"2F:"}},
        {"ReadPowerMeter", {{L"PowerMeter1", 0x1234}, {L"PowerMeter5", 33}},
         [](TirnInterface& t) {
             // 0x1234 has two different bytes, so a swapped byte order would show; the three
             // meters without a value read 0.
             unsigned short v[5] = {};
             int r = t.ReadPowerMeter(v);
             EXPECT_THAT(v, ElementsAre(0x1234, 0, 0, 0, 33));
             return r;
         },
         1, {Probe(0x77), L"77: 80"}},
        {"ReadPowerMeter not supported", {{L"Fn77.Supported", 0}},
         [](TirnInterface& t) {
             unsigned short v[5] = {};
             return t.ReadPowerMeter(v);
         },
         0, {Probe(0x77)}},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, settings of an earlier case, such as Fn32.Status, would still be in force.
        // tirn_ stays loaded, since clearing touches only the simulated state.
        simnb::Clear(kBios);
        for (const auto& [name, value] : c.state) simnb::SetDword(kBios, name, value);
        TirnInterface& tirn = Loaded();
        EXPECT_EQ(c.run(tirn), c.result);
        EXPECT_EQ(Calls(), c.calls);
    }
}

TEST_F(TirnInterfaceTest, KeyboardBacklightLevelCountComesFromTheInfoReply) {
    struct Case {
        DWORD max_level;
        int count;
    };
    // The reply's maximum is taken as the count, 4 giving 4; a maximum of 0 gives 8 instead.
    for (const Case& c : {Case{4, 4}, Case{0, 8}}) {
        simnb::Clear(kBios);
        simnb::SetDword(kBios, L"KeyboardBacklightMaxLevel", c.max_level);
        // The count is engine state that lasts from case to case, so an old value must go or it
        // could pass for a new one.
        KeyboardBacklightLevelCount() = 0;
        EXPECT_EQ(Loaded().GetKeyboardBacklightInfo(), 1);
        EXPECT_EQ(KeyboardBacklightLevelCount(), c.count);
        EXPECT_EQ(Calls(), (Lines{Probe(0x78), L"78: 81"}));
    }
    // Probe inline: a failing probe call stops the operation.
    simnb::SetDword(kBios, L"Fn78.Supported", 0);
    KeyboardBacklightLevelCount() = 0;
    // tirn_ is used directly from here on, not through Loaded, so the record has to be emptied by
    // hand.
    simnb::DeleteValue(kBios, L"Calls");
    EXPECT_EQ(tirn_.GetKeyboardBacklightInfo(), 0);
    EXPECT_EQ(KeyboardBacklightLevelCount(), 0);
    EXPECT_EQ(Calls(), Lines{Probe(0x78)});
}

TEST_F(TirnInterfaceTest, FastBiosModeIsReadIntoTheEngineState) {
    struct Case {
        DWORD stored;
        bool refuse;
        int state;
    };
    // A refused reply still counts as a call that worked: the result is 1, but the state becomes
    // 2, neither on nor off. A failing status, tried below, gives 0.
    for (const Case& c : {Case{1, false, 1}, Case{0, false, 0}, Case{0, true, 2}}) {
        simnb::Clear(kBios);
        simnb::SetDword(kBios, L"FastBios", c.stored);
        simnb::SetDword(kBios, L"Fn81.Refuse", c.refuse ? 1 : 0);
        // No case expects 7, so the state must have been written by the call.
        FastBiosState() = 7;
        EXPECT_EQ(Loaded().GetFastBiosMode(), 1);
        EXPECT_EQ(FastBiosState(), c.state);
        EXPECT_EQ(Calls(), (Lines{Probe(0x81), L"81: 80"}));
    }
    simnb::SetDword(kBios, L"Fn81.Status", 3);
    EXPECT_EQ(tirn_.GetFastBiosMode(), 0);
    EXPECT_EQ(FastBiosState(), 2);
    simnb::SetDword(kBios, L"Fn81.Supported", 0);
    EXPECT_EQ(tirn_.GetFastBiosMode(), 0);
}

TEST_F(TirnInterfaceTest, SettingFastBiosReportsTheStateTheBiosAnswers) {
    // The second request byte carries the wish: 81 switches on, 80 switches off.
    EXPECT_TRUE(Loaded().SetFastBiosMode(true));
    EXPECT_EQ(Calls(), (Lines{Probe(0x81), L"81: 81 81"}));
    EXPECT_EQ(simnb::GetDword(kBios, L"FastBios", 9), 1u);
    simnb::DeleteValue(kBios, L"Calls");
    EXPECT_TRUE(tirn_.SetFastBiosMode(false));  // reply 0: "DISABLE", a success
    EXPECT_EQ(Calls(), (Lines{Probe(0x81), L"81: 81 80"}));
    simnb::SetDword(kBios, L"Fn81.Refuse", 1);
    EXPECT_FALSE(tirn_.SetFastBiosMode(true));
    EXPECT_EQ(FastBiosState(), 2) << "setting leaves the engine state alone";
}

TEST_F(TirnInterfaceTest, ModelNumberComesFromTheBiosModelText) {
    struct Case {
        const wchar_t* model;
        int number;
    };
    // The BIOS form of the table: no WMI-only rows, case ignored.
    for (const Case& c : {Case{L"kn900x3c", 17}, Case{L"KN700Z5C", 12}, Case{L"KX-700T", 0},
                          Case{L"KA100", 0}, Case{L"SIMNB 900X", 0}, Case{L"0123456789ABKN200A", 0}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.model)));
        simnb::SetString(kBios, L"ModelName", c.model);
        // The result is the status of the call, not the number: a model without a match still
        // gives 0 here, and ModelNumber then gives 0 too.
        EXPECT_EQ(Loaded().QueryModelNumber(), 0);
        EXPECT_EQ(tirn_.ModelNumber(), c.number);
        EXPECT_EQ(Calls(), Lines{L"04:"});
    }
    simnb::SetDword(kBios, L"Fn04.Status", 11);
    EXPECT_EQ(tirn_.QueryModelNumber(), 11);
    EXPECT_EQ(tirn_.ModelNumber(), 0);
}

TEST_F(TirnInterfaceTest, WirelessPowerIsSwitchedBySequence) {
    struct Case {
        bool on;
        DWORD state;
        Lines calls;
        bool rescan;
    };
    // Request 80 comes first, and the state decides what follows: more requests are sent only for
    // state 0 when switching on and state 1 when switching off. With the state already as wished,
    // or 2, nothing more is sent, and the result is still 1.
    const Case cases[] = {
        {true, 0, {L"75: 80", L"75: 84", L"75: 81", L"75: 85", L"75: 83"}, true},
        {false, 1, {L"75: 80", L"75: 82", L"75: 84"}, true},
        {true, 1, {L"75: 80"}, false},
        {false, 0, {L"75: 80"}, false},
        {true, 2, {L"75: 80"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "on " << c.on << ", state " << c.state);
        // Clears more than the BIOS component, since the rescan recorded under Recorder by one
        // case must not count for the next.
        simnb::Clear();
        simnb::SetDword(kBios, L"WirelessPower", c.state);
        EXPECT_EQ(Loaded().SwitchWirelessPower(c.on), 1);
        EXPECT_EQ(Calls(), c.calls);
        // The device console tool beside the suite (no suite path in the registry).
        EXPECT_EQ(simnb::GetLines(L"Recorder", L"Calls"), c.rescan ? Lines{L"devcon.exe /rescan"} : Lines{});
    }
}

// The semaphore is named: an engine object in another process waits while
// this process holds it.
TEST_F(TirnInterfaceTest, SemaphoreSerialisesCallsOfTwoProcesses) {
    ovel::UniqueHandle semaphore(OpenOrCreateTirnSemaphore());
    ASSERT_TRUE(semaphore);
    ASSERT_EQ(::WaitForSingleObject(semaphore.get(), 30000), WAIT_OBJECT_0);

    testsupport::ProcessOptions capture;
    capture.capture_output = true;
    testsupport::Process client;
    ASSERT_TRUE(client.Start(L"tirn_client.exe", {L"call", L"2F"}, capture));
    // The wait must time out: the client is to be blocked in its call for the whole 1.5 seconds,
    // and no request may have reached the BIOS.
    EXPECT_FALSE(client.Wait(1500)) << "the call went through while the semaphore was held";
    EXPECT_TRUE(Calls().empty());

    ASSERT_TRUE(::ReleaseSemaphore(semaphore.get(), 1, nullptr));
    ASSERT_TRUE(client.Wait(60000));
    EXPECT_EQ(client.ExitCode(), 0u);
    std::string output = client.Output();
    // The client's printf ends the line with CR LF in text mode; the CR is dropped so that the
    // text compares with a plain newline.
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    EXPECT_EQ(output, "0: 01 00 00 00 00 00 00 00 00 00 00\n");
    EXPECT_EQ(Calls(), Lines{L"2F:"});

    // Held by this process's engine object for one call only: free again
    // (other tests of the prefix may take it for a moment meanwhile).
    int state = -1;
    EXPECT_EQ(Loaded().GetTouchpadState(&state), 1);
    // Would time out if GetTouchpadState had kept the semaphore after its call.
    EXPECT_EQ(::WaitForSingleObject(semaphore.get(), 30000), WAIT_OBJECT_0);
    ::ReleaseSemaphore(semaphore.get(), 1, nullptr);
}

// Another process keeps the semaphore: the call is given up after the wait,
// with the call's failure value and a line to the debugger.
TEST_F(TirnInterfaceTest, CallGivesUpWhenAnotherProcessKeepsTheSemaphore) {
    ovel::UniqueHandle semaphore(OpenOrCreateTirnSemaphore());
    ASSERT_TRUE(semaphore);
    ASSERT_EQ(::WaitForSingleObject(semaphore.get(), 30000), WAIT_OBJECT_0);

    testsupport::ProcessOptions capture;
    capture.capture_output = true;
    testsupport::Process client;
    // The argument wait=300 sets the client's semaphore wait to 300 ms, the number the traced line
    // must name.
    ASSERT_TRUE(client.Start(L"tirn_client.exe", {L"wait=300", L"call", L"2F"}, capture));
    // Kept in a variable and asserted only after the release: an ASSERT that returns here would
    // leave the semaphore taken, as closing a handle does not give the count back.
    const bool ended = client.Wait(60000);
    // A second run of the same command: the first captures the standard output, this one the
    // debugger strings. It too must take place while the semaphore is held.
    testsupport::DebugCapture traced =
        testsupport::CaptureDebugOutput(L"tirn_client.exe", {L"wait=300", L"call", L"2F"});
    ::ReleaseSemaphore(semaphore.get(), 1, nullptr);

    ASSERT_TRUE(ended) << "the call waited on";
    std::string output = client.Output();
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    EXPECT_EQ(output.substr(0, 2), std::to_string(kTirnNotLoaded) + ":");
    EXPECT_TRUE(Calls().empty());
    ASSERT_TRUE(traced.finished);
    EXPECT_THAT(traced.strings, ::testing::Contains(std::wstring(L"Tirn_Sema not free after 300 ms: BIOS call not made\n")));
}

// A semaphore of the name made first by another account is not used: it
// could hold every call, or let calls of several processes through at once.
// (Under Wine every process runs as one user: the makers are told apart by
// the owners their descriptors name.)
TEST(TirnSemaphoreOwnerTest, OneMadeFirstByAnotherAccountIsNotUsed) {
    struct Case {
        const wchar_t* what;
        const wchar_t* madeWith;  // null: made by the engine's own open, empty: no security given
        bool used;
    };
    // Everyone gets full access in the rows with GA, so only the owner decides there: SY (local
    // system) and BA (administrators) pass, BU (users) and another user's SID do not. The last row
    // grants only waiting and releasing (0x00100002), so the owner cannot be read and the
    // semaphore is refused.
    const Case cases[] = {
        {L"this account's", nullptr, true},
        {L"the local system's", L"O:SYD:(A;;GA;;;WD)", true},
        {L"the administrators'", L"O:BAD:(A;;GA;;;WD)", true},
        {L"the users group's", L"O:BUD:(A;;GA;;;WD)", false},
        {L"another user's", L"O:S-1-5-21-1004336348-1177238915-682003330-1017D:(A;;GA;;;WD)", false},
        {L"one with no owner", L"", false},
        {L"one this account may not read", L"O:BUD:P(A;;0x00100002;;;WD)", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.what, c.what + std::wcslen(c.what)));
        // Process id and a running number give each case its own name. CreateSemaphoreW on an
        // existing name would open that object and ignore the descriptor passed.
        const std::wstring name = L"OvelTirnOwnerTest_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                                  std::to_wstring(n++);
        ovel::UniqueHandle first;
        bool foreign = true;
        if (!c.madeWith) {
            first.reset(OpenOrCreateTirnSemaphore(name.c_str(), foreign));
            ASSERT_FALSE(foreign);
        } else if (c.madeWith[0] == L'\0') {
            first.reset(::CreateSemaphoreW(nullptr, 1, 1, name.c_str()));
        } else {
            PSECURITY_DESCRIPTOR descriptor = nullptr;
            ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.madeWith, SDDL_REVISION_1,
                                                                               &descriptor, nullptr));
            // Windows copies the descriptor into the new object, so it can be freed right after
            // the creation.
            SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
            first.reset(::CreateSemaphoreW(&attributes, 1, 1, name.c_str()));
            ::LocalFree(descriptor);
        }
        ASSERT_TRUE(first);
        // first is still open, which keeps the named object alive, so this meets it instead of
        // making a new one. A refused semaphore gives an empty handle together with foreign set.
        ovel::UniqueHandle opened(OpenOrCreateTirnSemaphore(name.c_str(), foreign));
        EXPECT_EQ(static_cast<bool>(opened), c.used);
        EXPECT_EQ(foreign, !c.used);
    }
}

// A foreign semaphore already there when the object is made: it is refused
// from the first call, so no call runs without the semaphore.
TEST(TirnSemaphoreOwnerTest, OneForeignBeforeTheObjectIsRefusedFromTheFirstCall) {
    const std::wstring name = L"OvelTirnForeignFirst_" + std::to_wstring(::GetCurrentProcessId());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BUD:(A;;GA;;;WD)", SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    ovel::UniqueHandle first(::CreateSemaphoreW(&attributes, 1, 1, name.c_str()));
    ::LocalFree(descriptor);
    ASSERT_TRUE(first);

    TirnInterface tirn(name.c_str());
    EXPECT_TRUE(tirn.SemaphoreRefused());
    // The semaphore is free, its count being 1, so the hold fails because of the owner and not
    // because a wait ran out.
    EXPECT_FALSE(TirnSemaphoreHold(tirn).Acquired());
}

// The semaphore's access list: local system and the account that made it
// may wait for it and release it, and get nothing more from the list (its
// owner, that account, keeps the right to read and change the list); no
// other user, interactive or not, may open it.
TEST(TirnSemaphoreAccessTest, OnlyTheSystemAndItsMakerMayWaitForAndReleaseIt) {
    ovel::UniqueHandle ours(OpenOrCreateTirnSemaphore());
    ASSERT_TRUE(ours);
    // The exact rights of the list open it, the full set does not. ERROR_ACCESS_DENIED also shows
    // that the semaphore was there, since a missing name gives ERROR_FILE_NOT_FOUND.
    EXPECT_TRUE(ovel::UniqueHandle(::OpenSemaphoreW(kTirnSemaphoreAccess, FALSE, kTirnSemaphoreName)));
    EXPECT_FALSE(ovel::UniqueHandle(::OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, kTirnSemaphoreName)));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // READ_CONTROL is all that reading the list takes; the owner has it without an entry in the
    // list.
    ovel::UniqueHandle reader(::OpenSemaphoreW(READ_CONTROL, FALSE, kTirnSemaphoreName));
    ASSERT_TRUE(reader);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // dacl points into descriptor, so descriptor is freed only after the entries have been read.
    ASSERT_EQ(::GetSecurityInfo(reader.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // A null list would mean access for everyone, so it has to be told apart from an empty one.
    ASSERT_NE(dacl, nullptr);
    ovel::UniqueHandle token;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()));
    const ovel::SidBytes self = ovel::TokenUserSid(token.get());
    std::vector<std::pair<WELL_KNOWN_SID_TYPE, DWORD>> aces;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &ace));
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // Mask and SidStart are read as those of an access-allowed entry, so the type is checked
        // first.
        ASSERT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        PSID sid = &allowed->SidStart;
        // This account stands as the creator-owner placeholder's kind.
        const WELL_KNOWN_SID_TYPE kind = ::IsWellKnownSid(sid, WinLocalSystemSid) ? WinLocalSystemSid
                                         : ovel::SameSid(self, sid)               ? WinCreatorOwnerSid
                                                                                  : WinNullSid;
        // An account that is neither the system nor this one is entered as WinNullSid, which the
        // comparison below does not expect.
        aces.emplace_back(kind, allowed->Mask);
    }
    ::LocalFree(descriptor);
    EXPECT_THAT(aces, ::testing::UnorderedElementsAre(std::make_pair(WinLocalSystemSid, kTirnSemaphoreAccess),
                                                      std::make_pair(WinCreatorOwnerSid, kTirnSemaphoreAccess)));
}

TEST_F(TirnInterfaceTest, LoadFailuresAreToldToTheDebugger) {
    struct Case {
        DWORD init;
        const wchar_t* line;
    };
    // Each load runs in a started client, whose debugger strings can be captured. Its exit code is
    // what Load gave, so 0 is the failure expected.
    for (const Case& c : {Case{2, L"MEMIO LOAD ERROR"}, Case{1, L"EZBOX_NOTSUPPORT"}, Case{4, L"DRIVER_NOT_INSTALLED"},
                          Case{9, L"TIRN NOT SUPPORT"}}) {
        simnb::SetDword(kBios, L"InitResult", c.init);
        testsupport::DebugCapture capture = testsupport::CaptureDebugOutput(L"tirn_client.exe", {L"load"});
        ASSERT_TRUE(capture.finished);
        EXPECT_EQ(capture.exit_code, 0u);
        EXPECT_THAT(capture.strings, ::testing::Contains(std::wstring(c.line)));
    }
    simnb::SetDword(kBios, L"InitResult", 0);
    simnb::SetDword(kBios, L"Absent", 1);
    testsupport::DebugCapture absent = testsupport::CaptureDebugOutput(L"tirn_client.exe", {L"load"});
    EXPECT_EQ(absent.exit_code, 0u);
    EXPECT_THAT(absent.strings, ::testing::Contains(::testing::StartsWith(L"Can not load TIRN Dll err:")));

    simnb::SetDword(kBios, L"Absent", 0);
    // With the library present and initialising again, a BIOS mode of 0 is what is left to stop
    // the load, and it does so only with the Windows 8 library.
    simnb::SetDword(kBios, L"BiosMode", 0);
    testsupport::DebugCapture mode = testsupport::CaptureDebugOutput(L"tirn_client.exe", {L"load"});
    if (PrefixVersion() == L"win8") {
        EXPECT_EQ(mode.exit_code, 0u);
        EXPECT_THAT(mode.strings, ::testing::Contains(std::wstring(L"WTIRN GetBiosMode false.")));
    } else {
        EXPECT_EQ(mode.exit_code, 1u) << "only the Windows 8 library has a BIOS mode";
    }
}

TEST_F(TirnInterfaceTest, FastBiosSetTellsTheDebuggerWhatTheBiosAnswered) {
    testsupport::DebugCapture off = testsupport::CaptureDebugOutput(L"tirn_client.exe", {L"fastbios", L"0"});
    EXPECT_EQ(off.exit_code, 1u);
    EXPECT_THAT(off.strings, ::testing::Contains(std::wstring(L"[QVD] Set FAST BIOS DISABLE")));
    testsupport::DebugCapture on = testsupport::CaptureDebugOutput(L"tirn_client.exe", {L"fastbios", L"1"});
    EXPECT_THAT(on.strings, ::testing::Contains(std::wstring(L"[QVD] Set FAST BIOS ENABLE")));
    simnb::SetDword(kBios, L"Fn81.Status", 3);
    testsupport::DebugCapture failed = testsupport::CaptureDebugOutput(L"tirn_client.exe", {L"fastbios", L"1"});
    // The failing status 3 turns the exit code to 0, the client's sign that SetFastBiosMode gave
    // false.
    EXPECT_EQ(failed.exit_code, 0u);
    EXPECT_THAT(failed.strings, ::testing::Contains(std::wstring(L"[QVD] Set FastStart BIOS NOT1 SUPPORT")));
}

}  // namespace
