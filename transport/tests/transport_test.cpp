// The command client and the command server as two real processes on a
// shell desktop, over real messages and mappings, with the test engine.
#include "server_session.h"

#include <cmdtransport/request_proof.h>
#include <cmdtransport/security.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <cmdtest/served_session.h>
#include <testsupport/memory.h>

#include <ovel/busy_mark.h>
#include <ovel/launcher_request.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <functional>
#include <thread>
#include <vector>

using namespace transport_test;

namespace {

template <typename F>
std::wstring TextOf(F read, int size = 256) {
    std::vector<wchar_t> buffer(static_cast<std::size_t>(size) + 1, L'?');
    read(buffer.data(), size);
    buffer.back() = L'\0';
    return buffer.data();
}

std::string Number(unsigned value) { return std::to_string(value); }

// How a raw request's reply mapping is made, and what the request carries.
enum class Proof {
    kCarried,  // the proof its mapping holds, as a client sends it
    kNone,     // the text alone
    kWrong,    // other bytes in the proof's place
    kZeros,    // zeros, and none in the mapping: a proof not yet written or used up
};
enum class Backing { kPagingFile, kReserved, kFile };
struct RawOptions {
    bool owned = true;  // false: made without an owner
    int number = 40;
    // A mandatory label ("LW", "ME"), as a process of that level makes it.
    const wchar_t* label = nullptr;
    Proof proof = Proof::kCarried;
    Backing backing = Backing::kPagingFile;
};

struct RawReply {
    std::string text;        // what the mapping holds afterwards
    bool proofKept = false;  // the mapping's proof is still in place
};

ovel::UniqueHandle MakeRawMapping(const std::wstring& name, const RawOptions& options, ovel::UniqueHandle& file) {
    const DWORD size = static_cast<DWORD>(cmdtransport::kMappingSize);
    if (options.label) {
        const std::wstring self = cmdtransport::CurrentUserSid().ToString();
        const std::wstring sddl = L"O:" + self + L"D:(A;;GA;;;" + self + L")S:(ML;;NW;;;" + options.label + L")";
        ovel::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor.put(),
                                                                    nullptr))
            return {};
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
        return ovel::UniqueHandle(
            ::CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, size, name.c_str()));
    }
    if (!options.owned)
        return ovel::UniqueHandle(
            ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str()));
    cmdtransport::SharedObjectSecurity security(cmdtransport::CurrentUserSid());
    switch (options.backing) {
        case Backing::kReserved:
            return ovel::UniqueHandle(::CreateFileMappingW(INVALID_HANDLE_VALUE, security.get(),
                                                           PAGE_READWRITE | SEC_RESERVE, 0, size, name.c_str()));
        case Backing::kFile: {
            wchar_t temp[MAX_PATH];
            ::GetTempPathW(MAX_PATH, temp);
            const std::wstring path = temp + name + L"-" + std::to_wstring(::GetCurrentProcessId()) + L".bin";
            file.reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_FLAG_DELETE_ON_CLOSE, nullptr));
            if (!file) return {};
            return ovel::UniqueHandle(
                ::CreateFileMappingW(file.get(), security.get(), PAGE_READWRITE, 0, size, name.c_str()));
        }
        case Backing::kPagingFile: break;
    }
    DWORD error = 0;
    return cmdtransport::CreateFreshMapping(name, cmdtransport::CurrentUserSid(), cmdtransport::kMappingSize, error);
}

// The payload of `text` for the kind of proof asked for; the mapping's
// proof is written unless none is to be there.
bool RawPayload(void* view, const std::string& text, Proof proof, std::string& payload) {
    if (proof == Proof::kZeros) {
        payload = text + '\0' + std::string(cmdtransport::kRequestProofSize, '\0');
        return true;
    }
    if (!cmdtransport::PrepareRequest(view, text, payload)) return false;
    if (proof == Proof::kNone) payload.resize(text.size() + 1);
    if (proof == Proof::kWrong) payload.back() = static_cast<char>(payload.back() ^ 0x5A);
    return true;
}

bool ProofInPlace(const void* view) {
    const auto* proof = static_cast<const unsigned char*>(view) + cmdtransport::kRequestProofOffset;
    return std::any_of(proof, proof + cmdtransport::kRequestProofSize, [](unsigned char b) { return b != 0; });
}

// One request sent as a client would, from any window, with a reply mapping
// of the sender's account (unless the options say otherwise) marked with
// the proof the request carries.
RawReply RawExchange(HWND sender, const std::string& text, const RawOptions& options = {}) {
    RawReply result;
    const std::wstring name = cmdtransport::ReplyMappingName(options.number);
    ovel::UniqueHandle file;
    const ovel::UniqueHandle mapping = MakeRawMapping(name, options, file);
    if (!mapping) {
        result.text = "no mapping";
        return result;
    }
    ovel::UniqueMapView view(::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* bytes = static_cast<char*>(view.get());
    // Of reserved pages only the proof's is committed, as its maker must to write there.
    if (options.backing == Backing::kReserved)
        ::VirtualAlloc(bytes + cmdtransport::kMappingSize - 4096, 4096, MEM_COMMIT, PAGE_READWRITE);
    else
        bytes[0] = '\0';
    std::string payload;
    if (!RawPayload(bytes, text, options.proof, payload)) {
        result.text = "no proof";
        return result;
    }
    COPYDATASTRUCT data{static_cast<ULONG_PTR>(options.number), static_cast<DWORD>(payload.size()), payload.data()};
    DWORD_PTR answer = 0;
    HWND server = ::FindWindowW(cmdtransport::kServerClass, ServerTitle().c_str());
    if (!::SendMessageTimeoutW(server, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&data),
                               SMTO_NORMAL, 10000, &answer)) {
        result.text = "no answer";
        return result;
    }
    result.text = xmlcmd::CutReceivedText(bytes, cmdtransport::kReplyTextSize);
    result.proofKept = ProofInPlace(bytes);
    return result;
}

std::string RawRequest(HWND sender, const std::string& text, const RawOptions& options = {}) {
    return RawExchange(sender, text, options).text;
}

// This process's client window (another client's may be there too).
HWND ClientWindow() {
    for (HWND w = nullptr; (w = ::FindWindowExW(nullptr, w, cmdtransport::kClientClass, cmdtransport::kClientTitle));) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (pid == ::GetCurrentProcessId()) return w;
    }
    return nullptr;
}

// The launcher's side of a restart: its event and mapping, and what arrived.
class FakeLauncher {
public:
    explicit FakeLauncher(std::function<void()> on_request) : on_request_(std::move(on_request)) {
        event_.reset(::CreateEventW(nullptr, FALSE, FALSE, ovel::kLauncherEventName));
        mapping_.reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            static_cast<DWORD>(ovel::kLaunchRecordSize), ovel::kLauncherMappingName));
        stop_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_ = std::thread([this] { Run(); });
    }
    ~FakeLauncher() {
        ::SetEvent(stop_.get());
        thread_.join();
    }
    bool Ready() const { return event_ && mapping_; }
    int Requests() const { return requests_; }
    // Zeros but for the session id.
    bool LastRecordHoldsOnlyTheSession() const { return only_session_; }
    DWORD LastSession() const { return last_session_; }

private:
    void Run() {
        HANDLE waits[] = {event_.get(), stop_.get()};
        while (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
            ovel::UniqueMapView view(::MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, ovel::kLaunchRecordSize));
            const auto* record = static_cast<const unsigned char*>(view.get());
            DWORD session = 0;
            std::memcpy(&session, record + ovel::kLaunchRecordSessionOffset, sizeof session);
            bool zero = true;
            for (std::size_t i = 0; i < ovel::kLaunchRecordSessionOffset; ++i) zero = zero && record[i] == 0;
            only_session_ = zero;
            last_session_ = session;
            ++requests_;
            on_request_();
        }
    }

    std::function<void()> on_request_;
    ovel::UniqueHandle event_, mapping_, stop_;
    std::thread thread_;
    std::atomic<int> requests_{0};
    std::atomic<bool> only_session_{false};
    std::atomic<DWORD> last_session_{0xFFFFFFFF};
};

using cmdtest::OwnSession;

std::vector<std::string> Expected(std::initializer_list<std::string> events) { return events; }

TEST_F(ServerSession, ParametersAndResultsOfEveryKindCrossBothWays) {
    const OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Echo");
    ASSERT_NE(h, 0u);
    const std::wstring text = L"two  blanks <b> & \"q\" ";
    OVELCMD_SetParamValue(h, 0, -2);
    OVELCMD_SetParamString(h, 1, text.c_str());
    OVELCMD_SetParamValueArray(h, 2, 0, 10);
    OVELCMD_SetParamValueArray(h, 2, 1, -20);
    OVELCMD_SetParamStringArray(h, 3, 0, L"first");
    OVELCMD_SetParamStringArray(h, 3, 1, L" second ");
    EXPECT_EQ(OVELCMD_PushCommand(h, 1), 0);

    EXPECT_EQ(OVELCMD_GetResultValue(h, 0), -1);
    wchar_t buffer[64];
    EXPECT_EQ(OVELCMD_GetResultString(h, 1, buffer, 64), 1);
    EXPECT_EQ(std::wstring(buffer), text);
    EXPECT_EQ(OVELCMD_GetResultValue(h, 2), 2);  // an array's value is its count
    EXPECT_EQ(OVELCMD_GetResultValueArray(h, 2, 1), -20);
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetResultStringArray(h, 3, 1, b, n); }), L" second ");

    EXPECT_EQ(OVELCMD_GetParamValue(h, 0), -2);
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetParamString(h, 1, b, n); }), text);
    EXPECT_EQ(OVELCMD_GetParamValueArray(h, 2, 0), 10);
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetParamStringArray(h, 3, 0, b, n); }), L"first");

    EXPECT_EQ(OVELCMD_GetParamCount(h), 4);
    EXPECT_EQ(OVELCMD_GetParamType(h, 3), OVELCMD_TYPE_STRING_ARRAY);
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetParamName(h, 0, b, n); }), L"Value");
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetParamDesc(h, 0, b, n); }), L"a number");
    EXPECT_EQ(OVELCMD_GetResultCount(h), 4);
    EXPECT_EQ(OVELCMD_GetResultType(h, 1), OVELCMD_TYPE_STRING);
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetResultName(h, 1, b, n); }), L"OutText");
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetResultDesc(h, 0, b, n); }), L"Value + 1");
    EXPECT_EQ(OVELCMD_GetEventCount(h), 0);
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetCommandName(h, b, n); }), L"TestCmd::Echo");
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetCommandDesc(h, b, n); }), L"Echoes its parameters");
    // The caller's size bounds the copy: 7 characters and a NUL.
    EXPECT_EQ(TextOf([&](wchar_t* b, int) { OVELCMD_GetCommandName(h, b, 8); }), L"TestCmd");
    EXPECT_EQ(OVELCMD_IsCommandRunning(h), 0);
}

TEST_F(ServerSession, CategoriesOfTheEngineAreWalkedThroughTheServer) {
    const OVELCMD_CATEGORY root = OVELCMD_GetRootCategory();
    ASSERT_NE(root, 0u);
    ASSERT_EQ(OVELCMD_GetChildCategoryCount(root), 3);
    std::vector<std::wstring> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(TextOf([&](wchar_t* b, int n) { OVELCMD_GetCategoryID(OVELCMD_GetCategory(root, i), b, n); }));
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"Department", L"Debug", L"UI"}));
    EXPECT_EQ(TextOf([&](wchar_t* b, int) { OVELCMD_GetCategoryID(OVELCMD_GetCategory(root, 0), b, 8); }), L"Departm");

    const OVELCMD_CATEGORY department = OVELCMD_GetCategory(root, 0);
    EXPECT_EQ(OVELCMD_GetChildCategoryCount(department), 12);
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetCategoryTitle(OVELCMD_GetCategory(department, 3), b, n); }),
              L"Wireless Lan");
    const OVELCMD_CATEGORY debug = OVELCMD_GetCategory(root, 1);
    ASSERT_EQ(OVELCMD_GetCategoryCommandCount(debug), 6);
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetCommandName(OVELCMD_GetCategoryCommand(debug, 4), b, n); }),
              L"TestCmd::Shielded");
    EXPECT_EQ(OVELCMD_GetCategory(root, 7), 0u);
}

TEST_F(ServerSession, ShieldMarksAreReadAndSetInTheEngine) {
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"TestCmd::Shielded"), 1);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"TestCmd::Echo"), 0);
    const OVELCMD_HANDLE shielded = OVELCMD_GetCommand(L"TestCmd::Shielded");
    EXPECT_EQ(OVELCMD_IsShield(shielded), 1);
    // Flag 0 with the UAC flag on: held without running.
    EXPECT_EQ(OVELCMD_PushCommand(shielded, 0), -1);
    EXPECT_EQ(OVELCMD_GetResultValue(shielded, 0), 0);
    const OVELCMD_HANDLE bypass = OVELCMD_GetCommand(L"TestCmd::Shielded");
    EXPECT_EQ(OVELCMD_PushCommand(bypass, 1), 0);
    EXPECT_EQ(OVELCMD_GetResultValue(bypass, 0), 1);

    OVELCMD_EnableShield(L"TestCmd::Echo", 1);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"TestCmd::Echo"), 1);
    OVELCMD_EnableShield(L"TestCmd::Echo", 0);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"TestCmd::Echo"), 0);
    const OVELCMD_HANDLE echo = OVELCMD_GetCommand(L"TestCmd::Echo");
    OVELCMD_SetShield(echo, 1);
    EXPECT_EQ(OVELCMD_PushCommand(echo, 0), -1);
}

TEST_F(ServerSession, MonitorsAndXmlMonitorsHearEveryNoticeInOrder) {
    const OVELCMD_HANDLE notify = OVELCMD_GetCommand(L"TestCmd::Notify");
    OVELCMD_SetParamValue(notify, 0, 3);
    OVELCMD_SetParamString(notify, 1, L"note  <text> & more");
    ASSERT_EQ(OVELCMD_PushCommand(notify, 1), 0);
    ASSERT_TRUE(PumpUntilSeen("exit " + Number(notify)));
    EXPECT_EQ(Callbacks().Events(), Expected({"xml-enter TestCmd::Notify", "enter " + Number(notify),
                                              "xml-exit TestCmd::Notify", "exit " + Number(notify)}));
    ASSERT_EQ(Callbacks().xml.size(), 2u);
    XmlCmdMessage start, end;
    ASSERT_TRUE(start.Read(Callbacks().xml[0]));
    ASSERT_TRUE(end.Read(Callbacks().xml[1]));
    EXPECT_EQ(start.Results, (std::vector<std::string>{"0", ""}));  // before the run
    // The array result is left out: the text is the second Result.
    EXPECT_EQ(end.Results, (std::vector<std::string>{"3", "note  <text> & more"}));
    EXPECT_EQ(end.Events, (std::vector<std::string>{"7", "event  note"}));
    EXPECT_TRUE(end.Params.empty());

    // Without XML notification: one message per notice.
    Callbacks().Clear();
    const OVELCMD_HANDLE echo = OVELCMD_GetCommand(L"TestCmd::Echo");
    OVELCMD_PushCommand(echo, 1);
    ASSERT_TRUE(PumpUntilSeen("exit " + Number(echo)));
    EXPECT_EQ(Callbacks().Events(), Expected({"enter " + Number(echo), "exit " + Number(echo)}));

    // A command still running reports, then ends when its flag is cleared.
    Callbacks().Clear();
    const OVELCMD_HANDLE report = OVELCMD_GetCommand(L"TestCmd::Report");
    OVELCMD_PushCommand(report, 1);
    ASSERT_TRUE(PumpUntilSeen("exit " + Number(report)));
    EXPECT_EQ(OVELCMD_IsCommandRunning(report), 1);
    OVELCMD_SetCommandRunningFlag(report, 0);
    ASSERT_TRUE(PumpUntil([&] { return Callbacks().Events().size() >= 6; }));
    EXPECT_EQ(Callbacks().Events(),
              Expected({"xml-enter TestCmd::Report", "enter " + Number(report), "xml-exit TestCmd::Report",
                        "exit " + Number(report), "xml-exit TestCmd::Report", "exit " + Number(report)}));
    EXPECT_EQ(OVELCMD_IsCommandRunning(report), 0);
}

// The server keeps the window its notices go to; a client that makes its
// window anew gets the notices there, those of a request and those that
// come later, outside any request.
TEST_F(ServerSession, NoticesFollowAClientWindowMadeAnew) {
    const OVELCMD_HANDLE echo = OVELCMD_GetCommand(L"TestCmd::Echo");
    OVELCMD_PushCommand(echo, 1);
    ASSERT_TRUE(PumpUntilSeen("exit " + Number(echo)));
    OVELCMD_Release();
    OVELCMD_Init();
    Callbacks().Clear();
    const OVELCMD_HANDLE report = OVELCMD_GetCommand(L"TestCmd::Report");
    OVELCMD_PushCommand(report, 1);
    ASSERT_TRUE(PumpUntilSeen("exit " + Number(report)));
    OVELCMD_SetCommandRunningFlag(report, 0);
    ASSERT_TRUE(PumpUntil([&] { return Callbacks().Events().size() >= 6; }));
    EXPECT_EQ(Callbacks().Events(),
              Expected({"xml-enter TestCmd::Report", "enter " + Number(report), "xml-exit TestCmd::Report",
                        "exit " + Number(report), "xml-exit TestCmd::Report", "exit " + Number(report)}));
}

TEST_F(ServerSession, ADiscardedCommandIsRetiredInTheClient) {
    const OVELCMD_HANDLE first = OVELCMD_GetCommand(L"TestCmd::Echo");
    ASSERT_EQ(OVELCMD_PushCommand(first, 1), 0);
    EXPECT_EQ(OVELCMD_GetResultValue(first, 0), 1);
    OVELCMD_PushCommand(OVELCMD_GetCommand(L"TestCmd::Echo"), 1);  // finds the first idle
    const OVELCMD_HANDLE clock = OVELCMD_GetCommand(L"TestCmd::AdvanceClock");
    OVELCMD_SetParamValue(clock, 0, 46000);
    OVELCMD_PushCommand(clock, 1);  // its sweep discards the first

    const std::string refused = "not find Command Handle : " + Number(first) + " CommandName : TestCmd::Echo AddTime [";
    ASSERT_TRUE(PumpUntil([&] {
        OVELCMD_GetResultValue(first, 0);
        return Contains(ClientLog(), refused);
    }));
    // Results of a retired command are not asked for; other calls still go.
    const std::string server_log_before = ServerLog();
    EXPECT_EQ(OVELCMD_GetResultValue(first, 0), 0);
    EXPECT_EQ(OVELCMD_GetParamValue(first, 0), 0);
    const std::string sent = ServerLog().substr(server_log_before.size());
    EXPECT_FALSE(Contains(sent, "OVELCMD_GetResultValue"));
    EXPECT_TRUE(Contains(sent, "<Name>OVELCMD_GetParamValue</Name><Param>" + Number(first) + "</Param>"));
    // A discard is no end: the exit callbacks heard the first command once.
    int exits = 0;
    for (const std::string& e : Callbacks().Events()) exits += e == "exit " + Number(first);
    EXPECT_EQ(exits, 1);
}

TEST_F(ServerSession, ForgedAndStaleHandlesAreRefusedByTheEngine) {
    // Never given out: the client refuses it and sends nothing.
    EXPECT_EQ(OVELCMD_PushCommand(777777, 1), 0);
    EXPECT_TRUE(Contains(ClientLog(), "not find Command Handle : 777777 CommandName :  AddTime ["));
    EXPECT_FALSE(Contains(ServerLog(), "<Param>777777</Param>"));
    // Calls without the client's check reach the engine, which refuses.
    EXPECT_EQ(OVELCMD_GetParamValue(777777, 0), 0);
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetCommandName(777777, b, n); }), L"");
    EXPECT_TRUE(Contains(ServerLog(),
                         "<Name>OVELCMD_GetParamValue</Name><Param>777777</Param><Param>0</Param>"
                         "<Result>0</Result>"));

    // A deleted command's handle is stale in the engine though the client has its record.
    const OVELCMD_HANDLE stale = OVELCMD_GetCommand(L"TestCmd::Echo");
    OVELCMD_SetParamValue(stale, 0, 9);
    EXPECT_EQ(OVELCMD_GetParamValue(stale, 0), 9);
    OVELCMD_DeleteCommand(stale);
    EXPECT_EQ(OVELCMD_GetParamValue(stale, 0), 0);
    EXPECT_EQ(OVELCMD_PushCommand(stale, 1), 0);
    EXPECT_EQ(OVELCMD_GetResultValue(stale, 0), 0);

    // Forged handles in requests that bypass the client altogether.
    const OVELCMD_HANDLE live = OVELCMD_GetCommand(L"TestCmd::Echo");
    for (const std::string& name : {std::string("OVELCMD_PushCommand"), std::string("OVELCMD_GetResultValue")}) {
        const std::string reply =
            RawRequest(ClientWindow(), "<OvelSettingsCmd><Name>" + name + "</Name><Param>" + Number(live + 1000) +
                                           "</Param><Param>1</Param>"
                                           "</OvelSettingsCmd>");
        EXPECT_TRUE(Contains(reply, "<Result>0</Result></OvelSettingsCmd>")) << name << ": " << reply;
    }
}

TEST_F(ServerSession, OnlyClientWindowsOfTheSessionUserWithTheirOwnMappingAreServed) {
    const std::string request = "<OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name></OvelSettingsCmd>";
    HWND other_class = desktop_.Taskbar();
    ASSERT_NE(other_class, nullptr);
    struct Case {
        const char* what;
        HWND sender;
        bool owned_mapping;
        const wchar_t* label;
        bool served;
    } cases[] = {
        {"no sender window", nullptr, true, nullptr, false},
        {"a window of another class", other_class, true, nullptr, false},
        {"a reply mapping not made by the sender", ClientWindow(), false, nullptr, false},
        // The window names a client; the mapping tells who made the request.
        {"a client's window named by a sender below medium", ClientWindow(), true, L"LW", false},
        {"the client window, mapping labelled medium", ClientWindow(), true, L"ME", true},
        {"the client window", ClientWindow(), true, nullptr, true},
    };
    for (const Case& c : cases) {
        RawOptions options;
        options.owned = c.owned_mapping;
        options.label = c.label;
        const std::string reply = RawRequest(c.sender, request, options);
        EXPECT_EQ(Contains(reply, "<Result>"), c.served) << c.what << ": " << reply;
    }
    EXPECT_TRUE(Contains(ServerLog(), "Request refused: the sender is not a client window of the session's user"));
    EXPECT_TRUE(Contains(ServerLog(), "Request refused: its reply mapping is missing or not the sender's"));
    EXPECT_TRUE(Contains(ServerLog(), "Request refused: its reply mapping was made below the medium level"));
}

std::string SetValueRequest(OVELCMD_HANDLE h, int value) {
    return "<OvelSettingsCmd><Name>OVELCMD_SetParamValue</Name><Param>" + Number(h) + "</Param><Param>0</Param><Param>" +
           std::to_string(value) + "</Param></OvelSettingsCmd>";
}

// The window and the mapping name a client; only the proof that the mapping
// holds shows that the request comes from the process that made it. A
// refused request leaves that proof for the client's own request.
TEST_F(ServerSession, ARequestRunsOnlyWithTheProofItsReplyMappingHolds) {
    const OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Echo");
    ASSERT_NE(h, 0u);
    struct Case {
        const char* what;
        Proof proof;
        int value;
        bool runs;
    } cases[] = {
        {"the text alone", Proof::kNone, 101, false},
        {"other bytes in the proof's place", Proof::kWrong, 102, false},
        {"zeros, as a used or unwritten proof reads", Proof::kZeros, 103, false},
        {"the proof its mapping holds", Proof::kCarried, 104, true},
    };
    for (const Case& c : cases) {
        const int before = OVELCMD_GetParamValue(h, 0);
        RawOptions options;
        options.proof = c.proof;
        const RawReply reply = RawExchange(ClientWindow(), SetValueRequest(h, c.value), options);
        EXPECT_EQ(OVELCMD_GetParamValue(h, 0), c.runs ? c.value : before) << c.what;
        EXPECT_EQ(Contains(reply.text, "</OvelSettingsCmd>"), c.runs) << c.what << ": " << reply.text;
        // Cleared once used: the same proof serves no second request.
        EXPECT_EQ(reply.proofKept, !c.runs && c.proof != Proof::kZeros) << c.what;
    }
    const std::string log = ServerLog();
    EXPECT_TRUE(Contains(log, "Request refused: it carries no proof of its reply mapping"));
    EXPECT_TRUE(Contains(log, "Request refused: its proof is not the one in its reply mapping"));
}

// Nothing of an unproven request is parsed: refused for its proof, whatever
// its text, and never for its text. A proven one is parsed, and refused for
// a text that is not one message.
TEST_F(ServerSession, AnUnprovenRequestIsRefusedBeforeItsTextIsParsed) {
    const std::string unproven = "Request refused: its proof is not the one in its reply mapping";
    const std::string malformed = "Request refused: the request is not one well-formed message";
    std::string deep;
    while (deep.size() + 3 < cmdtransport::kReplyTextSize - 64) deep += "<a>";
    struct Case {
        const char* what;
        Proof proof;
        const std::string* line;
    } cases[] = {
        {"other bytes in the proof's place", Proof::kWrong, &unproven},
        {"zeros in the proof's place", Proof::kZeros, &unproven},
        {"the proof its mapping holds", Proof::kCarried, &malformed},
    };
    for (const Case& c : cases) {
        for (const std::string& text : {std::string("\x01\x02 garbage <<>>"), deep}) {
            const std::string before = ServerLog();
            RawOptions options;
            options.proof = c.proof;
            EXPECT_EQ(RawRequest(ClientWindow(), text, options), "") << c.what;
            const std::string added = ServerLog().substr(before.size());
            EXPECT_TRUE(Contains(added, *c.line)) << c.what << ": " << added;
            const std::string& other = c.line == &unproven ? malformed : unproven;
            EXPECT_FALSE(Contains(added, other)) << c.what << ": " << added;
        }
    }
}

// A window with the title of the main program's hidden dialog, as the
// settings command finds it: the command's send calls `on_show`, while the
// server is in the middle of the request that pushed the command.
class MainDialogWindow {
public:
    MainDialogWindow(const wchar_t* window_class, std::function<void()> on_show) : on_show_(std::move(on_show)) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = window_class;
        ::RegisterClassW(&wc);
        window_ = ::CreateWindowExW(0, window_class, L"OvelSettingsMainDlg", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                    nullptr, wc.hInstance, nullptr);
        if (window_) ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~MainDialogWindow() {
        if (window_) ::DestroyWindow(window_);
    }
    MainDialogWindow(const MainDialogWindow&) = delete;
    MainDialogWindow& operator=(const MainDialogWindow&) = delete;
    HWND hwnd() const { return window_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<MainDialogWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == 0x52C && self) {
            self->on_show_();
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wp, lp);
    }

    std::function<void()> on_show_;
    HWND window_ = nullptr;
};

// A reply mapping of reserved pages faults on a write under Windows (Wine
// writes it): its pages are committed before the command runs.
TEST_F(ServerSession, AReplyMappingOfReservedPagesIsCommittedBeforeTheCommandRuns) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(::FindWindowW(cmdtransport::kServerClass, ServerTitle().c_str()), &pid);
    const ovel::UniqueHandle server(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    ASSERT_TRUE(server);
    // The server's views holding reserved pages, counted while the command waits.
    long counted = -1;
    const MainDialogWindow dialog(L"OvelServerViewCounter", [&] {
        counted = static_cast<long>(testsupport::MappedViewsWithReservedPages(server.get()));
    });
    ASSERT_NE(dialog.hwnd(), nullptr);
    std::vector<long> counts;
    for (Backing backing : {Backing::kPagingFile, Backing::kReserved}) {
        const OVELCMD_HANDLE show = OVELCMD_GetCommand(L"CmdSettingsHub::ShowDialog");
        OVELCMD_SetParamValue(show, 0, 1);
        RawOptions options;
        options.backing = backing;
        counted = -1;
        const std::string reply = RawRequest(
            ClientWindow(),
            "<OvelSettingsCmd><Name>OVELCMD_PushCommand</Name><Param>" + Number(show) +
                "</Param><Param>1</Param></OvelSettingsCmd>",
            options);
        EXPECT_TRUE(Contains(reply, "<Result>0</Result></OvelSettingsCmd>")) << reply;
        counts.push_back(counted);
    }
    ASSERT_GE(counts[0], 0) << "the command did not wait on the dialog";
    EXPECT_EQ(counts[1], counts[0]) << "the command ran with reserved pages in the reply mapping's view";
}

// A view of a file may fault on a write under Windows (removable or network
// media): refused before anything runs.
TEST_F(ServerSession, AReplyMappingOfAFileIsRefusedBeforeTheCommandRuns) {
    const OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Echo");
    ASSERT_NE(h, 0u);
    OVELCMD_SetParamValue(h, 0, 201);
    RawOptions file;
    file.backing = Backing::kFile;
    EXPECT_EQ(RawRequest(ClientWindow(), SetValueRequest(h, 202), file), "");
    EXPECT_EQ(OVELCMD_GetParamValue(h, 0), 201) << "the request ran";
    EXPECT_TRUE(Contains(ServerLog(), "Request refused: its reply mapping is not backed by the paging file"));
}

TEST_F(ServerSession, RequestsAreServedByNameWhateverTheCase) {
    struct Case {
        std::string request;
        std::string reply_starts;  // empty: the request comes back unchanged
    } cases[] = {
        {"<OvelSettingsCmd><Name>ovelcmd_getrootcategory</Name></OvelSettingsCmd>",
         "<OvelSettingsCmd><Name>ovelcmd_getrootcategory</Name><Result>"},
        {"<Other><Name>OVELCMD_GetRootCategory</Name></Other>",
         "<OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name><Result>"},
        {"<OvelSettingsCmd><Name>OVELCMD_NoSuchCall</Name><Param>1</Param></OvelSettingsCmd>", ""},
    };
    for (const Case& c : cases) {
        const std::string reply = RawRequest(ClientWindow(), c.request);
        if (c.reply_starts.empty())
            EXPECT_EQ(reply, c.request);
        else
            EXPECT_EQ(reply.substr(0, c.reply_starts.size()), c.reply_starts) << reply;
    }
}

TEST_F(ServerSession, TextsBeyondTheOldLimitArriveAndOversizedOnesFailVisibly) {
    const OVELCMD_HANDLE big = OVELCMD_GetCommand(L"TestCmd::Big");
    OVELCMD_SetParamValue(big, 0, 3000);
    OVELCMD_SetParamValue(big, 1, 1);
    OVELCMD_PushCommand(big, 1);
    std::vector<wchar_t> buffer(80000, L'q');
    EXPECT_EQ(OVELCMD_GetResultString(big, 0, buffer.data(), 80000), 1);
    EXPECT_EQ(std::wcslen(buffer.data()), 3000u);
    ASSERT_TRUE(PumpUntilSeen("exit " + Number(big)));
    ASSERT_EQ(Callbacks().xml.size(), 1u);
    EXPECT_TRUE(Contains(Callbacks().xml[0], "<Result>" + std::string(3000, 'x') + "</Result>"));

    Callbacks().Clear();
    const OVELCMD_HANDLE huge = OVELCMD_GetCommand(L"TestCmd::Big");
    OVELCMD_SetParamValue(huge, 0, 70000);
    OVELCMD_SetParamValue(huge, 1, 1);
    OVELCMD_PushCommand(huge, 1);
    std::fill(buffer.begin(), buffer.end(), L'q');
    EXPECT_EQ(OVELCMD_GetResultString(huge, 0, buffer.data(), 80000), 0);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_TRUE(Contains(ClientLog(), "Command reply missing or too large for the reply mapping: no results"));
    EXPECT_TRUE(Contains(ServerLog(), "Reply of OVELCMD_GetResultString not sent: "));
    // The notification does not fit either: the handle notices still come.
    ASSERT_TRUE(PumpUntilSeen("exit " + Number(huge)));
    EXPECT_EQ(Callbacks().Events(), Expected({"enter " + Number(huge), "exit " + Number(huge)}));
    EXPECT_TRUE(Contains(ServerLog(), "XML notification not sent: "));
}

TEST_F(ServerSession, HostileRequestTextsGetNothingButALogLine) {
    const std::string one = "<OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name></OvelSettingsCmd>";
    std::string deep;
    while (deep.size() + 3 < cmdtransport::kReplyTextSize) deep += "<a>";  // would overflow the parser's stack
    const std::string malformed = "Request refused: the request is not one well-formed message";
    struct Case {
        const char* what;
        std::string text;
        const char* line;
    } cases[] = {
        {"nested 21,000 deep", deep, malformed.c_str()},
        {"garbage", "\x01\x02 garbage <<>>", malformed.c_str()},
        {"two messages", one + one, malformed.c_str()},
        {"larger than a reply mapping", one + std::string(cmdtransport::kMappingSize, ' '),
         "Request refused: the request is larger than a reply mapping"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RawRequest(ClientWindow(), c.text), "") << c.what;
        EXPECT_TRUE(Contains(ServerLog(), c.line)) << c.what;
    }
    EXPECT_TRUE(Contains(RawRequest(ClientWindow(), one), "<Result>")) << "the server still serves";
}

// The server lets go of the reply mapping's name before the sender goes on:
// a sender that makes the same mapping afresh at once for its next request
// finds the name free every time.
TEST_F(ServerSession, AReplyMappingNameIsFreeAsSoonAsTheReplyIsIn) {
    const std::string request = "<OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name></OvelSettingsCmd>";
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(Contains(RawRequest(ClientWindow(), request), "<Result>")) << "request " << i;
}

TEST_F(ServerSession, PassPhrasesAreMaskedInLogsAndOutput) {
    const OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Echo");
    OVELCMD_SetParamString(h, 1, L"hotspot pass phrase");
    OVELCMD_PushCommand(h, 1);
    EXPECT_EQ(TextOf([&](wchar_t* b, int n) { OVELCMD_GetResultString(h, 1, b, n); }), L"hotspot pass phrase");
    StopServer();

    const std::string masked =
        "<Name>OVELCMD_SetParamString</Name><Param>" + Number(h) + "</Param><Param>1</Param><Param>***</Param>";
    for (const std::string& text : {ClientLog(), ServerLog(), ServerOutput()}) {
        EXPECT_TRUE(Contains(text, masked)) << text;
        EXPECT_TRUE(Contains(text, "<Name>OVELCMD_GetResultString</Name>"));
        EXPECT_FALSE(Contains(text, "pass phrase"));
    }
    EXPECT_TRUE(Contains(ServerOutput(), "CmdName : OVELCMD_SetParamString\n"));
    EXPECT_TRUE(Contains(ServerLog(), "Send Commplete"));
}

// The switch while the server runs: a request is in the server's log only
// while the switch is 1, and the very first one after switching it on is.
TEST_F(ServerSession, TheLogSwitchTakesEffectAtTheVeryNextRequest) {
    auto set_switch = [](DWORD value) {
        ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey,
                                             cmdtransport::kWriteLogValue, value, 0));
    };
    auto param = [](int value) { return "<Param>" + std::to_string(value) + "</Param>"; };
    const OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Echo");
    set_switch(0);
    OVELCMD_SetParamValue(h, 0, 4711);
    OVELCMD_SetParamValue(h, 0, 4712);
    set_switch(1);
    OVELCMD_SetParamValue(h, 0, 4713);
    std::string log;
    ASSERT_TRUE(PumpUntil([&] {
        log = ServerLog();
        // Only the request: a line the server writes while this test holds
        // the file open to read it is lost (the log is not shared).
        return Contains(log, param(4713));
    })) << log;
    set_switch(0);
    OVELCMD_SetParamValue(h, 0, 4714);
    set_switch(1);
    OVELCMD_SetParamValue(h, 0, 4715);
    ASSERT_TRUE(PumpUntil([&] {
        log = ServerLog();
        return Contains(log, param(4715));
    })) << log;
    for (int unlogged : {4711, 4712, 4714}) EXPECT_FALSE(Contains(log, param(unlogged))) << unlogged;
    EXPECT_TRUE(Contains(ClientLog(), param(4713)));
}

// The request of each form of remote call, as the client's log shows it: the
// arguments in order, a text buffer as "0" before its size (the descriptors'
// names and descriptions send the size alone).
TEST_F(ServerSession, EachRemoteCallSendsItsArgumentsInOrder) {
    ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kWriteLogValue,
                                         1, 0));
    const OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Echo");
    ASSERT_NE(h, 0u);
    const OVELCMD_CATEGORY root = OVELCMD_GetRootCategory();
    const std::string hs = Number(h);
    auto message = [](const char* name, std::vector<std::string> params) {
        XmlCmdMessage m;
        m.Name = name;
        m.Params = std::move(params);
        return m.Write();
    };
    wchar_t b[64];
    struct Case {
        std::function<void()> call;
        std::string request;
    } cases[] = {
        {[&] { OVELCMD_GetRootCategory(); }, message("OVELCMD_GetRootCategory", {})},
        {[&] { OVELCMD_GetCategoryID(root, b, 64); }, message("OVELCMD_GetCategoryID", {Number(root), "0", "64"})},
        {[&] { OVELCMD_GetCommandDesc(h, b, 64); }, message("OVELCMD_GetCommandDesc", {hs, "0", "64"})},
        {[&] { OVELCMD_GetParamName(h, 1, b, 64); }, message("OVELCMD_GetParamName", {hs, "1", "64"})},
        {[&] { OVELCMD_GetEventDesc(h, 1, b, 64); }, message("OVELCMD_GetEventDesc", {hs, "1", "64"})},
        {[&] { OVELCMD_GetParamString(h, 1, b, 64); }, message("OVELCMD_GetParamString", {hs, "1", "0", "64"})},
        {[&] { OVELCMD_GetResultString(h, 1, b, 64); }, message("OVELCMD_GetResultString", {hs, "1", "0", "64"})},
        {[&] { OVELCMD_GetEventStringArray(h, 1, 2, b, 64); },
         message("OVELCMD_GetEventStringArray", {hs, "1", "2", "0", "64"})},
        {[&] { OVELCMD_GetResultValueArray(h, 1, 2); }, message("OVELCMD_GetResultValueArray", {hs, "1", "2"})},
        {[&] { OVELCMD_SetParamValueArray(h, 1, 2, 3); }, message("OVELCMD_SetParamValueArray", {hs, "1", "2", "3"})},
        {[&] { OVELCMD_SetParamValue(h, 1, 5); }, message("OVELCMD_SetParamValue", {hs, "1", "5"})},
        {[&] { OVELCMD_IsShieldEnabled(L"TestCmd::Echo"); }, message("OVELCMD_IsShieldEnabled", {"TestCmd::Echo"})},
        {[&] { OVELCMD_IsCommandRunning(h); }, message("OVELCMD_IsCommandRunning", {hs})},
    };
    for (const Case& c : cases) c.call();
    const std::string log = ClientLog();
    for (const Case& c : cases) EXPECT_TRUE(Contains(log, c.request)) << c.request;
    ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kWriteLogValue,
                                         0, 0));
}

// A monitor that answers the restart notice with a request, as window
// modules do, from inside the request that found no server.
OVELCMD_HANDLE g_after_restart = 0;
void GetCommandOnRestart(const char* xml) {
    if (XmlName(xml) == "RestartServer") g_after_restart = OVELCMD_GetCommand(L"TestCmd::Echo");
}

// The request names the client's own session, whose server it lost, even
// when another user has the console.
TEST_F(ServerSession, AKilledServerIsRestartedThroughTheLauncherOnARequest) {
    const HMODULE client = ::GetModuleHandleW(L"OvelSettingsCmdClient.dll");
    EXPECT_NE(client, nullptr);
    const cmdtest::OtherSessionAtTheConsole switched(client);
    FakeLauncher launcher([this] {
        testsupport::ProcessOptions options;
        options.working_dir = server_folder_;
        std::lock_guard<std::mutex> guard(server_lock_);
        server_ = std::make_unique<testsupport::Process>();
        server_->Start(ServerProgram(), {}, desktop_.Options(options));
    });
    ASSERT_TRUE(launcher.Ready());
    const OVELCMD_HANDLE before = OVELCMD_GetCommand(L"TestCmd::Echo");
    ASSERT_EQ(OVELCMD_PushCommand(before, 1), 0);
    KillServer();
    OVELCMD_AttachXMLCmdMonitor(&GetCommandOnRestart, nullptr);

    // The request finds no server: it asks for one, waits, and is not repeated.
    EXPECT_EQ(OVELCMD_GetCommand(L"TestCmd::Echo"), 0u);
    EXPECT_EQ(launcher.Requests(), 1);
    EXPECT_TRUE(launcher.LastRecordHoldsOnlyTheSession());
    EXPECT_EQ(launcher.LastSession(), OwnSession()) << "not the console's";
    EXPECT_EQ(Callbacks().Events().back(), "xml-enter RestartServer");
    EXPECT_EQ(Callbacks().xml.back(), "<OvelSettingsCmd><Name>RestartServer</Name></OvelSettingsCmd>");
    const std::string log = ClientLog();
    EXPECT_TRUE(Contains(log, "Last PushCommand Log Handle : " + Number(before) + " / CommandName : TestCmd::Echo"));
    EXPECT_TRUE(Contains(log, "|                 Server ReStart From Client!!!!                     |"));
    EXPECT_NE(g_after_restart, 0u);  // served by the new server, no deadlock
    OVELCMD_DetachXMLCmdMonitor(&GetCommandOnRestart, nullptr);

    // The new server serves; the old handle's record is gone with the old engine.
    const OVELCMD_HANDLE after = OVELCMD_GetCommand(L"TestCmd::Echo");
    ASSERT_NE(after, 0u);
    EXPECT_EQ(OVELCMD_PushCommand(after, 1), 0);
    EXPECT_EQ(OVELCMD_GetResultValue(after, 0), 1);
    EXPECT_EQ(OVELCMD_GetResultValue(before, 0), 0);
}

TEST_F(ServerSession, TheWatchdogRestartsAKilledServerAndTellsTheXmlMonitors) {
    FakeLauncher launcher([this] {
        testsupport::ProcessOptions options;
        options.working_dir = server_folder_;
        std::lock_guard<std::mutex> guard(server_lock_);
        server_ = std::make_unique<testsupport::Process>();
        server_->Start(ServerProgram(), {}, desktop_.Options(options));
    });
    ASSERT_TRUE(launcher.Ready());
    KillServer();
    Callbacks().Clear();
    ASSERT_TRUE(PumpUntilSeen("xml-enter RestartServer", 60000));
    EXPECT_EQ(launcher.Requests(), 1);
    EXPECT_TRUE(launcher.LastRecordHoldsOnlyTheSession());
    EXPECT_EQ(launcher.LastSession(), OwnSession());
    const OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Echo");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(OVELCMD_PushCommand(h, 1), 0);
}

// A server whose window thread stops is found hung by the watchdog, which
// asks the launcher for a new one; the launcher ends the hung one first.
TEST_F(ServerSession, TheWatchdogRestartsAHungServer) {
    HWND window = ::FindWindowW(cmdtransport::kServerClass, ServerTitle().c_str());
    ASSERT_NE(window, nullptr);
    DWORD pid = 0;
    ovel::UniqueHandle thread(::OpenThread(THREAD_SUSPEND_RESUME, FALSE, ::GetWindowThreadProcessId(window, &pid)));
    ASSERT_TRUE(thread);
    FakeLauncher launcher([this] {
        std::lock_guard<std::mutex> guard(server_lock_);
        server_->Kill();
        server_->Wait(30000);
        output_ += server_->Output();
        testsupport::WaitForWindowGone(ServerTitle(), cmdtransport::kServerClass, 30000);
        testsupport::ProcessOptions options;
        options.working_dir = server_folder_;
        server_ = std::make_unique<testsupport::Process>();
        server_->Start(ServerProgram(), {}, desktop_.Options(options));
    });
    ASSERT_TRUE(launcher.Ready());
    ASSERT_NE(::SuspendThread(thread.get()), static_cast<DWORD>(-1));
    Callbacks().Clear();
    // Silent for a while first: a server busy on one command is not hung
    // (the client takes one as hung after 30 s of silence; the time is the check).
    EXPECT_FALSE(PumpUntilSeen("xml-enter RestartServer", 15000));
    EXPECT_TRUE(Contains(ClientLog(), "The server does not answer: waiting"));
    ASSERT_TRUE(PumpUntilSeen("xml-enter RestartServer", 90000));
    EXPECT_EQ(launcher.Requests(), 1);
    EXPECT_TRUE(launcher.LastRecordHoldsOnlyTheSession());
    EXPECT_EQ(launcher.LastSession(), OwnSession());
    EXPECT_TRUE(Contains(ClientLog(), "The server does not answer (hung): asking for a new one"));
    const OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Echo");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(OVELCMD_PushCommand(h, 1), 0);
}

// The main program's hidden dialog as the engine's settings command finds
// it: it answers the command's synchronous send only after a second client's
// request has come and gone, and pushes a command of its own meanwhile.
struct AwaitedDialog {
    // The second client is started before the command and sends its request
    // once the handler sets the event, so its start-up does not count
    // against the engine's bound on the send.
    explicit AwaitedDialog(const testsupport::ProcessOptions& options) : options_(options) {
        go_.reset(::CreateEventW(nullptr, TRUE, FALSE, kGoEvent));
        options_.capture_output = true;
        started_ = probe_.Start(testsupport::SuiteDir() + L"transport_client_probe.exe", {L"echo", kGoEvent}, options_);
    }
    void OnShow() {
        ++shown;
        // This program's own request, from inside the handler.
        const OVELCMD_HANDLE echo = OVELCMD_GetCommand(L"TestCmd::Echo");
        OVELCMD_SetParamValue(echo, 0, 6);
        own_push = OVELCMD_PushCommand(echo, 1);
        own_result = OVELCMD_GetResultValue(echo, 0);
        ForgeOnTheLiveMapping(echo);
        // Another client's request, which arrives while the command waits.
        if (!started_) return;
        ::SetEvent(go_.get());
        if (probe_.Wait(60000)) other = probe_.Output();
    }

    // What a process below medium could send now: this program's window and
    // the reply mapping of its request that is out (the push of the command
    // that waits), which it cannot read, so without its proof.
    void ForgeOnTheLiveMapping(OVELCMD_HANDLE echo) {
        ovel::UniqueHandle live;
        int live_number = 0;
        for (; live_number < cmdtransport::kMappingCount; ++live_number) {
            const std::wstring name = cmdtransport::ReplyMappingName(live_number);
            live.reset(::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
            if (live) break;
        }
        found_live = live.valid();
        if (!live) return;
        ovel::UniqueMapView view(::MapViewOfFile(live.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
        const auto* bytes = static_cast<const char*>(view.get());
        const std::string proof_before(bytes + cmdtransport::kRequestProofOffset, cmdtransport::kRequestProofSize);
        const std::string text = SetValueRequest(echo, 66);
        COPYDATASTRUCT data{static_cast<ULONG_PTR>(live_number), static_cast<DWORD>(text.size() + 1),
                            const_cast<char*>(text.c_str())};
        DWORD_PTR answer = 0;
        forged_answered = ::SendMessageTimeoutW(::FindWindowW(cmdtransport::kServerClass, ServerTitle().c_str()),
                                                WM_COPYDATA, reinterpret_cast<WPARAM>(ClientWindow()),
                                                reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 10000, &answer) != 0;
        forged_reply = xmlcmd::CutReceivedText(bytes, cmdtransport::kReplyTextSize);
        proof_kept = proof_before == std::string(bytes + cmdtransport::kRequestProofOffset,
                                                  cmdtransport::kRequestProofSize);
        forged_ran = OVELCMD_GetParamValue(echo, 0) == 66;
    }

    static constexpr const wchar_t* kGoEvent = L"OvelAwaitedDialogSecondClient";
    testsupport::ProcessOptions options_;
    testsupport::Process probe_;
    ovel::UniqueHandle go_;
    bool started_ = false;
    MainDialogWindow window_{L"OvelAwaitedDialog", [this] { OnShow(); }};
    int shown = 0;
    int own_push = -100, own_result = -100;
    std::string other;
    bool found_live = false;
    bool forged_answered = false, forged_ran = true, proof_kept = false;
    std::string forged_reply = "(not sent)";
};

TEST_F(ServerSession, ARequestArrivingWhileACommandWaitsOnAWindowIsServedOnlyForThatWindowsProgram) {
    AwaitedDialog dialog(desktop_.Options());
    ASSERT_NE(dialog.window_.hwnd(), nullptr);
    const OVELCMD_HANDLE show = OVELCMD_GetCommand(L"CmdSettingsHub::ShowDialog");
    ASSERT_NE(show, 0u);
    OVELCMD_SetParamValue(show, 0, 1);
    EXPECT_EQ(OVELCMD_PushCommand(show, 1), 0);
    ASSERT_EQ(dialog.shown, 1);
    EXPECT_EQ(dialog.own_push, 0) << "the awaited program's push was not served";
    EXPECT_EQ(dialog.own_result, 7);
    // Naming the awaited program's window and live mapping is not enough.
    ASSERT_TRUE(dialog.found_live) << "no reply mapping of the push that waits";
    EXPECT_TRUE(dialog.forged_answered);
    EXPECT_FALSE(dialog.forged_ran) << "a request without the proof ran in the middle of the command";
    EXPECT_EQ(dialog.forged_reply, "") << "its reply went into the waiting push's mapping";
    EXPECT_TRUE(dialog.proof_kept);
    std::string other = dialog.other;
    other.erase(std::remove(other.begin(), other.end(), '\r'), other.end());
    EXPECT_EQ(other.rfind("got 0 ", 0), 0u) << "the second client was served in the middle of the command: " << other;
    EXPECT_TRUE(Contains(ServerLog(), "Request refused: it arrived while a command runs"));
    // The command's own notices still reach this client, in order.
    ASSERT_TRUE(PumpUntilSeen("exit " + Number(show)));
    const std::vector<std::string> events = Callbacks().Events();
    const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    EXPECT_LT(at("enter " + Number(show)), at("exit " + Number(show)));
    // Once the command has ended, that client is served again.
    testsupport::RunResult again =
        testsupport::RunProgram(testsupport::SuiteDir() + L"transport_client_probe.exe", {L"echo"}, 60000,
                                desktop_.Options());
    again.output.erase(std::remove(again.output.begin(), again.output.end(), '\r'), again.output.end());
    EXPECT_EQ(again.output, "got 1 push 0 out 42\n");
}

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// A command that keeps the server's thread longer than the watchdogs' hung
// checks (the client's 30 s of silence, the launcher's 5 s probe) is busy,
// not hung: neither asks for the server to be ended.
TEST_F(ServerSession, ALongCommandIsNotTakenForAHungServer) {
    FakeLauncher launcher([] {});
    ASSERT_TRUE(launcher.Ready());
    HWND window = ::FindWindowW(cmdtransport::kServerClass, ServerTitle().c_str());
    ASSERT_NE(window, nullptr);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    const std::wstring release_name = L"OvelTestHoldRelease_" + std::to_wstring(::GetCurrentProcessId());
    ovel::UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, release_name.c_str()));
    ASSERT_TRUE(release);
    testsupport::ProcessOptions options;
    options.capture_output = true;
    testsupport::Process holder;
    ASSERT_TRUE(holder.Start(testsupport::SuiteDir() + L"transport_client_probe.exe",
                             {L"hold", L"150000", release_name}, desktop_.Options(options)));
    // The server's thread is in the command once it takes no message.
    ASSERT_TRUE(PumpUntil(
        [&] {
            DWORD_PTR answer = 0;
            return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 200, &answer) == 0;
        },
        30000));

    // Four ticks of the client's watchdog: more than its 30 s of silence.
    const std::string busy = "The server is busy in a command";
    PumpUntil([&] { return Occurrences(ClientLog(), busy) >= 4 || launcher.Requests() > 0; }, 90000);
    EXPECT_EQ(launcher.Requests(), 0) << "the client asked for a new server";
    EXPECT_GE(Occurrences(ClientLog(), busy), 4) << ClientLog();
    // The launcher's probe, as the service runs it in the session.
    const testsupport::RunResult probe = testsupport::RunProgram(
        testsupport::SuiteDir() + L"OvelLauncher.exe", {L"-p", std::to_wstring(pid)}, 60000, desktop_.Options());
    EXPECT_TRUE(probe.finished);
    EXPECT_EQ(probe.exit_code, 3u) << "the probe did not find the server busy (1: hung)";

    ASSERT_TRUE(::SetEvent(release.get()));
    ASSERT_TRUE(holder.Wait(60000));
    std::string out = holder.Output();
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    EXPECT_EQ(out, "push 0 released 1\n");
    EXPECT_TRUE(PumpUntil([&] {
        DWORD_PTR answer = 0;
        return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer) != 0;
    }));
    EXPECT_EQ(::FindWindowW(cmdtransport::kServerClass, ServerTitle().c_str()), window) << "not the same server";
}

// A command of several steps, each shorter than the watchdogs' limit but
// longer together: every step starts the busy mark's time again, so the
// mark never says "hung" for work that goes on.
TEST_F(ServerSession, EachStepOfALongCommandStartsTheBusyMarksTimeAgain) {
    HWND window = ::FindWindowW(cmdtransport::kServerClass, ServerTitle().c_str());
    ASSERT_NE(window, nullptr);
    const ovel::SidBytes server = ovel::CopySid(cmdtransport::CurrentUserSid().get());
    const std::wstring step_name = L"OvelTestStep_" + std::to_wstring(::GetCurrentProcessId());
    ovel::UniqueHandle step(::CreateEventW(nullptr, FALSE, FALSE, step_name.c_str()));
    ASSERT_TRUE(step);
    testsupport::ProcessOptions options;
    options.capture_output = true;
    testsupport::Process pusher;
    ASSERT_TRUE(pusher.Start(testsupport::SuiteDir() + L"transport_client_probe.exe",
                             {L"steps", L"60000", step_name, L"3"}, desktop_.Options(options)));
    constexpr DWORD kAged = 400;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The step has run a while; the next one begins afresh.
        ASSERT_TRUE(PumpUntil([&] { return ovel::ReadBusyMark(window, server).busy_ms >= kAged; }));
        ASSERT_TRUE(::SetEvent(step.get()));
        EXPECT_TRUE(PumpUntil([&] {
            const ovel::BusyReading reading = ovel::ReadBusyMark(window, server);
            return reading.busy && reading.busy_ms < kAged;
        })) << "the mark's time went on from the command's start";
    }
    ASSERT_TRUE(::SetEvent(step.get()));
    ASSERT_TRUE(pusher.Wait(60000));
    std::string out = pusher.Output();
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    EXPECT_EQ(out, "push 0 steps 3\n");
    EXPECT_FALSE(ovel::ReadBusyMark(window, server).busy);
}

// A program that uses only the public API, in a folder with the API and the
// command client, runs a command in the server and hears its events.
TEST_F(ServerSession, AProgramUsingOnlyThePublicApiRunsACommandInTheServer) {
    testsupport::ProcessOptions options;
    options.capture_output = true;
    testsupport::Process host;
    ASSERT_TRUE(
        host.Start(testsupport::SuiteDir() + L"cmdclient-test\\transport_api_host.exe", {}, desktop_.Options(options)));
    ASSERT_TRUE(host.Wait(60000));
    EXPECT_EQ(host.ExitCode(), 0u);
    std::string output = host.Output();
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    EXPECT_EQ(output,
              "init 1\n"
              "push 0\n"
              "value 41\n"
              "text from  the API\n"
              "params 2 Count\n"
              "xml-enter TestCmd::Notify\n"
              "enter\n"
              "xml-exit TestCmd::Notify <Result>41</Result><Result>from  the API</Result>\n"
              "exit\n");
}

}  // namespace
