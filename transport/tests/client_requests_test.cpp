// The client's request path and window against a server window of this
// process: which reply mapping each request uses, what the client accepts
// and what it writes in its log.
#include "server_session.h"

#include <cmdtransport/request_proof.h>
#include <cmdtransport/security.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/unique_handle.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace transport_test;

namespace {

// A window with the server's class and title on this thread: requests reach
// its procedure inside the client's send.
class FakeServer {
public:
    // Given the request and its mapping number; returns the text to place.
    using Reply = std::function<std::string(const XmlCmdMessage& request, int number)>;

    explicit FakeServer(Reply reply) : reply_(std::move(reply)) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &FakeServer::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = cmdtransport::kServerClass;
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowExW(0, cmdtransport::kServerClass, ServerTitle().c_str(), WS_OVERLAPPED, 0, 0, 0, 0,
                                  nullptr, nullptr, wc.hInstance, nullptr);
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~FakeServer() { Close(); }
    void Close() {
        if (hwnd_) ::DestroyWindow(hwnd_);
        hwnd_ = nullptr;
        ::UnregisterClassW(cmdtransport::kServerClass, ::GetModuleHandleW(nullptr));
    }
    HWND hwnd() const { return hwnd_; }

    std::vector<int> numbers;        // mapping numbers, in order
    std::vector<std::string> names;  // request names, in order
    std::vector<std::string> payloads;  // the bytes sent, in order
    std::vector<std::string> marks;     // the last bytes of each reply mapping as it came

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<FakeServer*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
        if (m != WM_COPYDATA || !self) return ::DefWindowProcW(h, m, w, l);
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
        XmlCmdMessage request;
        request.ReadRequest(static_cast<const char*>(data->lpData));
        const int number = static_cast<int>(data->dwData);
        self->numbers.push_back(number);
        self->names.push_back(request.Name);
        self->payloads.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
        ovel::UniqueHandle mapping(
            ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, cmdtransport::ReplyMappingName(number).c_str()));
        ovel::UniqueMapView view(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0));
        if (view) {
            self->marks.emplace_back(static_cast<const char*>(view.get()) + cmdtransport::kRequestProofOffset,
                                     cmdtransport::kRequestProofSize);
            const std::string text = self->reply_(request, number);
            std::memcpy(view.get(), text.c_str(), text.size() + 1);
        }
        return 0;
    }

    Reply reply_;
    HWND hwnd_ = nullptr;
};

// Replies as the server would, with `result` as the one result.
std::string ReplyWith(const XmlCmdMessage& request, const std::string& result) {
    XmlCmdMessage reply = request;
    reply.AddResult(result);
    return reply.Write();
}

class ClientRequests : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = MakeFolder(L"ovel-client-requests");
        ::DeleteFileW(ClientLogPath().c_str());
        wchar_t previous[MAX_PATH];
        ::GetCurrentDirectoryW(MAX_PATH, previous);
        previous_dir_ = previous;
        ::SetCurrentDirectoryW(folder_.c_str());
        Callbacks().Clear();
        ASSERT_TRUE(JoinTransportDesktop(desktop_));
        OVELCMD_Init();
        OVELCMD_AttachCmdMonitor(&OnEnter, &OnExit);
        OVELCMD_AttachXMLCmdMonitor(&OnXmlEnter, &OnXmlExit);
    }
    void TearDown() override {
        OVELCMD_DetachCmdMonitor(&OnEnter, &OnExit);
        OVELCMD_DetachXMLCmdMonitor(&OnXmlEnter, &OnXmlExit);
        OVELCMD_Release();
        ::SetCurrentDirectoryW(previous_dir_.c_str());
    }
    std::string Log() const { return ReadFileText(ClientLogPath()); }
    // The notices are posted or sent to the client's window from this
    // thread, and its handlers post on: the queue, until it is empty.
    static void Deliver() {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }

    MachineSettings settings_;
    testsupport::ShellDesktop desktop_{L"transport"};
    std::wstring folder_;
    std::wstring previous_dir_;
};

TEST_F(ClientRequests, RepliesComeThroughFortyOneMappingsInTurn) {
    FakeServer server([](const XmlCmdMessage& r, int n) { return ReplyWith(r, std::to_string(n)); });
    const int first = static_cast<int>(OVELCMD_GetRootCategory());
    for (int i = 1; i < 42; ++i) EXPECT_EQ(static_cast<int>(OVELCMD_GetRootCategory()), (first + i) % 41);
    ASSERT_EQ(server.numbers.size(), 42u);
    EXPECT_EQ(server.numbers[41], server.numbers[0]);
}

// Each request's mapping is made while the one before it is out: a number
// taken after that is found when the request after next is made.
TEST_F(ClientRequests, AReplyMappingThatExistsAlreadyIsPassedOver) {
    FakeServer server([](const XmlCmdMessage& r, int n) { return ReplyWith(r, std::to_string(n)); });
    const int first = static_cast<int>(OVELCMD_GetRootCategory());
    const int taken = (first + 2) % 41;
    ovel::UniqueHandle squatter(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024,
                                                     cmdtransport::ReplyMappingName(taken).c_str()));
    ASSERT_TRUE(squatter);
    ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "the client made that one already";
    EXPECT_EQ(static_cast<int>(OVELCMD_GetRootCategory()), (first + 1) % 41);
    EXPECT_EQ(static_cast<int>(OVELCMD_GetRootCategory()), (first + 3) % 41);
    EXPECT_TRUE(Contains(Log(), "ReturnXML_" + std::to_string(taken) + " refused: it exists already"));
}

// The mapping made for the next request is let go with the client: no reply
// mapping of this process stays after the release.
TEST_F(ClientRequests, TheNextRequestsMappingGoesWithTheClient) {
    FakeServer server([](const XmlCmdMessage& r, int n) { return ReplyWith(r, std::to_string(n)); });
    const int first = static_cast<int>(OVELCMD_GetRootCategory());
    EXPECT_EQ(static_cast<int>(OVELCMD_GetRootCategory()), (first + 1) % 41);
    OVELCMD_Release();
    // A spare still being made goes as the probe's thread winds down.
    const auto left = [] {
        std::vector<int> open;
        for (int n = 0; n < cmdtransport::kMappingCount; ++n) {
            ovel::UniqueHandle mapping(
                ::OpenFileMappingW(FILE_MAP_READ, FALSE, cmdtransport::ReplyMappingName(n).c_str()));
            if (mapping) open.push_back(n);
        }
        return open;
    };
    const DWORD start = ::GetTickCount();
    std::vector<int> open = left();
    while (!open.empty() && ::GetTickCount() - start < 10000) {
        ::Sleep(10);
        open = left();
    }
    EXPECT_TRUE(open.empty()) << open.size() << " reply mappings still there, the first ReturnXML_" << open.front();
    OVELCMD_Init();
    OVELCMD_GetRootCategory();
    EXPECT_EQ(server.names.size(), 3u) << "requests go on after the client is made again";
}

// A mapping made ahead whose making has not begun is not waited for: the
// next request makes it itself, under its number. Here the probe's thread,
// made by the first request while this thread holds the loader lock, cannot
// begin (a new thread takes that lock first) until the lock is let go.
TEST_F(ClientRequests, TheNextMappingIsMadeByTheRequestWhenItsMakingHasNotBegun) {
    FakeServer server([](const XmlCmdMessage& r, int n) { return ReplyWith(r, std::to_string(n)); });
    using LockFn = LONG(NTAPI*)(ULONG, ULONG*, ULONG_PTR*);
    using UnlockFn = LONG(NTAPI*)(ULONG, ULONG_PTR);
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto lock = reinterpret_cast<LockFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "LdrLockLoaderLock")));
    const auto unlock =
        reinterpret_cast<UnlockFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "LdrUnlockLoaderLock")));
    ASSERT_TRUE(lock && unlock);
    ULONG_PTR cookie = 0;
    ASSERT_EQ(lock(0, nullptr, &cookie), 0);
    const int first = static_cast<int>(OVELCMD_GetRootCategory());
    const int second = static_cast<int>(OVELCMD_GetRootCategory());
    unlock(0, cookie);
    // The making the probe's thread gets to late is not made again.
    const int third = static_cast<int>(OVELCMD_GetRootCategory());
    EXPECT_EQ(second, (first + 1) % 41) << "the second request did not make the number it was given";
    EXPECT_EQ(third, (first + 2) % 41);
    EXPECT_EQ(server.numbers, (std::vector<int>{first, second, third}));
}

// The client let go while another thread's request is out: once that
// request has ended, none of the client's threads runs on, and the client
// made again serves requests.
TEST_F(ClientRequests, ARequestEndingAfterTheReleaseLeavesNoThreadRunning) {
    bool release = false;
    FakeServer server([&](const XmlCmdMessage& r, int n) {
        // Inside the other thread's request, on the thread that made the client.
        if (release) OVELCMD_Release();
        release = false;
        return ReplyWith(r, std::to_string(n));
    });
    const std::vector<DWORD> before = testsupport::ProcessThreads();
    const int first = static_cast<int>(OVELCMD_GetRootCategory());
    release = true;
    std::atomic<bool> done{false};
    int second = -1;
    std::thread other([&] {
        second = static_cast<int>(OVELCMD_GetRootCategory());
        done = true;
    });
    const bool ended = testsupport::PumpUntil([&] { return done.load(); }, 60000);
    other.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(second, (first + 1) % 41);
    EXPECT_TRUE(testsupport::WaitForThreadsEndedSince(before)) << "a thread of the client runs on after its release";
    OVELCMD_Init();
    const int third = static_cast<int>(OVELCMD_GetRootCategory());
    ASSERT_EQ(server.numbers.size(), 3u);
    EXPECT_EQ(third, server.numbers.back());
}

// The module's exported class: its assignment, the one member it exports,
// is found by its C++ name and through the import, and gives the object back.
TEST(CommandClientClass, OnlyItsAssignmentIsExported) {
    HMODULE client = ::GetModuleHandleW(L"OvelSettingsCmdClient.dll");
    ASSERT_NE(client, nullptr);
    const auto* base = reinterpret_cast<const BYTE*>(client);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::string> members;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const std::string name = reinterpret_cast<const char*>(base + names[i]);
        if (name.find("COvelSettingsCmdClient") != std::string::npos) members.push_back(name);
    }
    EXPECT_EQ(members, std::vector<std::string>{"_ZN22COvelSettingsCmdClientaSERKS_"});
    EXPECT_NE(::GetProcAddress(client, "_ZN22COvelSettingsCmdClientaSERKS_"), nullptr);
    COvelSettingsCmdClient one, other;
    EXPECT_EQ(&(one = other), &one);
}

TEST_F(ClientRequests, RepliesThatAreNotCompleteMessagesGiveNoResults) {
    std::string reply;
    FakeServer server([&](const XmlCmdMessage&, int) { return reply; });
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut before its closing tag", "<OvelSettingsCmd><Name>OVELCMD_GetResultString</Name><Result>secret"},
        {"nothing placed", ""},
        {"another root", "<Other><Result>5</Result></Other><x>/OvelSettingsCmd>"},
    };
    for (const Case& c : cases) {
        reply = c.text;
        wchar_t buffer[32] = L"untouched";
        EXPECT_EQ(OVELCMD_GetCategoryCommandCount(1), 0) << c.what;
        OVELCMD_GetCommandDesc(1, buffer, 32);
        EXPECT_EQ(std::wstring(buffer), L"") << c.what;
    }
    EXPECT_TRUE(Contains(Log(), "Command reply missing or too large for the reply mapping: no results"));
    // A reply followed by an older text's tail is the reply alone.
    reply = "<OvelSettingsCmd><Name>OVELCMD_GetParamCount</Name><Result>3</Result></OvelSettingsCmd>t></Result>";
    EXPECT_EQ(OVELCMD_GetParamCount(1), 3);
}

// After the text's zero comes the proof its reply mapping holds at the end,
// fresh for every request.
TEST_F(ClientRequests, EachRequestCarriesTheProofItsReplyMappingHolds) {
    FakeServer server([](const XmlCmdMessage& r, int) { return ReplyWith(r, "1"); });
    ASSERT_EQ(OVELCMD_GetRootCategory(), 1u);
    ASSERT_EQ(OVELCMD_GetRootCategory(), 1u);
    const std::string text = "<OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name></OvelSettingsCmd>";
    ASSERT_EQ(server.payloads.size(), 2u);
    ASSERT_EQ(server.marks.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& payload = server.payloads[i];
        ASSERT_EQ(payload.size(), text.size() + 1 + cmdtransport::kRequestProofSize);
        EXPECT_EQ(payload.substr(0, text.size() + 1), text + '\0');
        const std::string proof = payload.substr(text.size() + 1);
        EXPECT_EQ(proof, server.marks[i]) << "request " << i;
        EXPECT_NE(proof, std::string(cmdtransport::kRequestProofSize, '\0')) << "request " << i;
    }
    EXPECT_NE(server.marks[0], server.marks[1]);
}

// The reply is read from the bytes before the proof's place only: a text
// that runs on into them is no reply.
TEST_F(ClientRequests, AReplyIsReadOnlyUpToTheProofsPlace) {
    const std::string tag = "</OvelSettingsCmd>";
    std::string reply = "<OvelSettingsCmd><Name>OVELCMD_GetParamCount</Name><Result>3</Result>";
    FakeServer server([&](const XmlCmdMessage&, int) { return reply; });
    // The closing tag's last bytes, and the zero after it, in the proof's place.
    reply.append(cmdtransport::kReplyTextSize - reply.size() - tag.size() + 4, ' ');
    reply += tag;
    ASSERT_EQ(reply.size() + 1, cmdtransport::kReplyTextSize + 5);
    EXPECT_EQ(OVELCMD_GetParamCount(1), 0);
    // Ending just before it, the same text is a reply.
    reply.erase(reply.size() - tag.size() - 5, 5);
    EXPECT_EQ(OVELCMD_GetParamCount(1), 3);
}

TEST_F(ClientRequests, AServerWindowOfAnotherAccountIsNeverSentTo) {
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kServerAccountValue, 0);
    FakeServer server([](const XmlCmdMessage& r, int) { return ReplyWith(r, "5"); });
    // The default account is the local system, which runs no process here.
    EXPECT_EQ(OVELCMD_GetRootCategory(), 0u);
    EXPECT_TRUE(server.names.empty());
    EXPECT_TRUE(Contains(Log(), "Server window refused: its process does not run as the server account LocalSystem"));
    // No launcher: no restart wait, no notice.
    EXPECT_TRUE(Callbacks().Events().empty());

    testsupport::RegSetString(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kServerAccountValue,
                              cmdtransport::CurrentUserName(), 0);
    EXPECT_EQ(OVELCMD_GetRootCategory(), 5u);
}

TEST_F(ClientRequests, HandleChecksGuardPushesAndResultsOnly) {
    FakeServer server(
        [](const XmlCmdMessage& r, int) { return ReplyWith(r, r.Name == "OVELCMD_GetCommand" ? "55" : "8"); });
    ASSERT_EQ(OVELCMD_GetCommand(L"TestCmd::Echo"), 55u);
    EXPECT_EQ(OVELCMD_PushCommand(55, 1), 8);
    EXPECT_EQ(OVELCMD_GetResultValue(55, 0), 8);

    ::PostMessageW(::FindWindowW(cmdtransport::kClientClass, nullptr), cmdtransport::WM_CMD_TRASH, 0, 55);
    Deliver();
    server.names.clear();
    wchar_t buffer[16] = L"untouched";
    EXPECT_EQ(OVELCMD_PushCommand(55, 1), 0);
    EXPECT_EQ(OVELCMD_GetResultValue(55, 0), 0);
    EXPECT_EQ(OVELCMD_GetResultString(55, 0, buffer, 16), 0);
    OVELCMD_GetResultStringArray(55, 0, 0, buffer, 16);
    EXPECT_EQ(OVELCMD_GetResultValueArray(55, 0, 0), 0);
    EXPECT_EQ(std::wstring(buffer), L"untouched");
    EXPECT_EQ(OVELCMD_GetParamValue(55, 0), 8);
    EXPECT_EQ(server.names, std::vector<std::string>{"OVELCMD_GetParamValue"});
    EXPECT_TRUE(Contains(Log(), "not find Command Handle : 55 CommandName : TestCmd::Echo AddTime ["));
}

TEST_F(ClientRequests, BeyondTenThousandRecordsTheFirstRetiredOneMakesRoom) {
    unsigned next = 1;
    FakeServer server([&](const XmlCmdMessage& r, int) { return ReplyWith(r, std::to_string(next++)); });
    // Ten thousand requests: not each one in the log.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kWriteLogValue, 0, 0);
    for (int i = 0; i < 10001; ++i) OVELCMD_GetCommand(L"TestCmd::Echo");
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kWriteLogValue, 1, 0);
    ::PostMessageW(::FindWindowW(cmdtransport::kClientClass, nullptr), cmdtransport::WM_CMD_TRASH, 0, 3);
    Deliver();
    EXPECT_EQ(OVELCMD_GetResultValue(3, 0), 0);
    EXPECT_TRUE(Contains(Log(), "not find Command Handle : 3 CommandName : TestCmd::Echo"));
    ASSERT_EQ(OVELCMD_GetCommand(L"TestCmd::Echo"), 10002u);  // removes record 3
    EXPECT_EQ(OVELCMD_GetResultValue(3, 0), 0);
    EXPECT_TRUE(Contains(Log(), "not find Command Handle : 3 CommandName :  AddTime ["));
    EXPECT_NE(OVELCMD_GetResultValue(4, 0), 0);  // the others stay
}

TEST_F(ClientRequests, EventMessagesCallTheMonitorsAndFeedTheDiagnostics) {
    auto server = std::make_unique<FakeServer>(
        [](const XmlCmdMessage& r, int) { return ReplyWith(r, r.Name == "OVELCMD_GetCommand" ? "55" : "0"); });
    OVELCMD_GetCommand(L"TestCmd::Echo");
    OVELCMD_PushCommand(55, 1);
    OVELCMD_AttachCmdObserver(&OnExit);  // the monitor's exit callback again: called once
    HWND client = ::FindWindowW(cmdtransport::kClientClass, nullptr);
    ::PostMessageW(client, cmdtransport::WM_CMD_ENTER, 0, 55);
    ::PostMessageW(client, cmdtransport::WM_CMD_ENTER, 0, 56);
    ::PostMessageW(client, cmdtransport::WM_CMD_EVENT, 0, 56);  // a report ends the running entry too
    Deliver();
    EXPECT_EQ(Callbacks().Events(), (std::vector<std::string>{"enter 55", "enter 56", "exit 56"}));
    OVELCMD_DetachCmdObserver(&OnExit);

    server->Close();
    EXPECT_EQ(OVELCMD_GetRootCategory(), 0u);
    const std::string log = Log();
    EXPECT_TRUE(Contains(log, "OnEnter OnExit Log Handle : 55 / CommandName : TestCmd::Echo"));
    EXPECT_FALSE(Contains(log, "Log Handle : 56"));
    EXPECT_TRUE(Contains(log, "Last PushCommand Log Handle : 55 / CommandName : TestCmd::Echo"));
    EXPECT_FALSE(Contains(log, "Server ReStart From Client"));  // no launcher here
}

TEST_F(ClientRequests, XmlNoticesAreTakenOnlyFromTheServersAccountAndWindow) {
    FakeServer server([](const XmlCmdMessage& r, int) { return ReplyWith(r, "1"); });
    ASSERT_EQ(OVELCMD_GetRootCategory(), 1u);  // verifies the server
    const std::string notice = "<OvelSettingsCmd><Name>Forged</Name><Result>1</Result></OvelSettingsCmd>";
    HWND client = ::FindWindowW(cmdtransport::kClientClass, nullptr);

    // Made without an owner of the server's account: refused.
    ovel::UniqueHandle foreign(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536,
                                                    cmdtransport::NotifyMappingName(7).c_str()));
    ovel::UniqueMapView foreign_view(::MapViewOfFile(foreign.get(), FILE_MAP_WRITE, 0, 0, 0));
    std::memcpy(foreign_view.get(), notice.c_str(), notice.size() + 1);
    ::PostMessageW(client, cmdtransport::WM_CMD_ENTER, 1, 7);
    Deliver();
    EXPECT_TRUE(Callbacks().Events().empty());
    EXPECT_TRUE(Contains(Log(), "NotifyXML_7 refused: not made by the server's account"));

    DWORD error = 0;
    ovel::UniqueHandle owned = cmdtransport::CreateFreshMapping(cmdtransport::NotifyMappingName(8),
                                                                cmdtransport::CurrentUserSid(), 65536, error);
    ovel::UniqueMapView owned_view(::MapViewOfFile(owned.get(), FILE_MAP_WRITE, 0, 0, 0));
    std::memcpy(owned_view.get(), notice.c_str(), notice.size() + 1);
    ::PostMessageW(client, cmdtransport::WM_CMD_EXIT, 1, 8);
    Deliver();
    EXPECT_EQ(Callbacks().Events(), std::vector<std::string>{"xml-exit Forged"});

    // Notices in message form: only from the server's window.
    const std::string on_enter = "<OvelSettingsCmd><Name>onenter</Name><Param>91</Param></OvelSettingsCmd>";
    COPYDATASTRUCT data{0, static_cast<DWORD>(on_enter.size() + 1), const_cast<char*>(on_enter.c_str())};
    ::SendMessageW(client, WM_COPYDATA, reinterpret_cast<WPARAM>(::GetDesktopWindow()),
                   reinterpret_cast<LPARAM>(&data));
    Deliver();
    EXPECT_EQ(Callbacks().Events().size(), 1u);
    ::SendMessageW(client, WM_COPYDATA, reinterpret_cast<WPARAM>(server.hwnd()), reinterpret_cast<LPARAM>(&data));
    Deliver();
    EXPECT_EQ(Callbacks().Events().back(), "enter 91");
}

}  // namespace
