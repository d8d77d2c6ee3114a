/*
 * Gives the in-process OSD tests a simulated notebook, scripted commands and hand-driven timer
 * ticks. The simulation and the API are set up once per program, while each test starts and ends
 * with an empty command list. To check pushes, take PushCount before an action and pass it to
 * PushesSince afterwards.
 */
#include "osd_fixture.h"

#include <ovelapi/ovelapi.h>

#include <simnb/state.h>

#include <ostream>

namespace osdtest {

namespace {

// One simulated notebook for the whole program: the fake command module's
// notice window is named after it when the API binds the module.
class ApiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        sim_ = std::make_unique<testsupport::ScopedSimInstance>(L"osd");
        OVELAPI_Init(nullptr);
    }
    void TearDown() override {
        // Reverse of SetUp: the API shuts down while the simulated instance still exists.
        OVELAPI_EndProcess();
        sim_.reset();
    }

private:
    std::unique_ptr<testsupport::ScopedSimInstance> sim_;
};

// Registered during static initialisation, before the tests run; googletest owns and deletes the
// object.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ApiEnvironment);

// Kept outside the fixture because each test gets a new OsdTest object.
std::vector<std::wstring> g_defined;

class ProbeTimer : public Timer {
public:
    void OnTimer() override {}
};

// Every Timer is set on the timer window with the same procedure: learn it
// from a timer of our own.
LPARAM TickProcedure() {
    // Zero means not learned yet, so a timed-out attempt is repeated on the next call.
    static LPARAM procedure = 0;
    if (procedure) return procedure;
    ProbeTimer probe;
    probe.StartTimer(1);
    HWND window = Timer::GetWindow();
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (!procedure && ::GetTickCount() - start < 30000) {
        // Messages of other timers on this window are removed here too and are not dispatched.
        while (::PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE))
            if (msg.wParam == probe.GetTimerId()) procedure = msg.lParam;
        if (!procedure) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER);
    }
    probe.StopTimer();
    return procedure;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{map " << s.map_code << ", level " << s.level << ", index " << s.index << ", erase " << s.erase
              << "}";
}

void Tick(Timer& timer, int count) {
    const LPARAM procedure = TickProcedure();
    // A failure returns from Tick only; the calling test goes on.
    ASSERT_NE(procedure, 0) << "the timer window's tick procedure";
    for (int i = 0; i < count; ++i) {
        MSG tick = {};
        tick.hwnd = Timer::GetWindow();
        tick.message = WM_TIMER;
        tick.wParam = timer.GetTimerId();
        // For WM_TIMER with a non-null lParam, DispatchMessageW calls that procedure directly
        // instead of the window's own.
        tick.lParam = procedure;
        tick.time = ::GetTickCount();
        ::DispatchMessageW(&tick);
    }
}

size_t PushCount() { return testsupport::FakeCmdPushes().size(); }

std::vector<std::wstring> PushesSince(size_t mark) {
    std::vector<testsupport::FakePush> pushes = testsupport::FakeCmdPushes();
    std::vector<std::wstring> lines;
    // A mark equal to the log's size yields an empty list.
    for (size_t i = mark; i < pushes.size(); ++i) {
        std::wstring line = pushes[i].command;
        for (const std::wstring& p : pushes[i].params) line += L" " + p;
        lines.push_back(line);
    }
    return lines;
}

std::string EventXml(const std::string& name, const std::vector<std::string>& results) {
    // Text is inserted without XML escaping, so callers pass it ready for markup.
    std::string xml = "<OvelSettingsCmd><Name>" + name + "</Name>";
    for (const std::string& r : results) xml += "<Result>" + r + "</Result>";
    return xml + "</OvelSettingsCmd>";
}

void SetLanguages(LANGID ui, LANGID system) {
    simnb::SetDword(L"OsdLanguage", L"UiLanguage", ui);
    simnb::SetDword(L"OsdLanguage", L"SystemLanguage", system);
}

void OsdTest::SetUp() {
    Commands({});
    SetLanguages(0x0409, 0x0409);
}

void OsdTest::TearDown() { Commands({}); }

void OsdTest::Commands(const std::vector<std::pair<std::wstring, std::vector<int>>>& commands) {
    // Old names go first, so a command left out of the new list stops existing.
    for (const std::wstring& name : g_defined) testsupport::FakeCmdRemove(name);
    g_defined.clear();
    for (const auto& [name, results] : commands) {
        std::vector<testsupport::FakeResult> scripted;
        for (int r : results) scripted.push_back(testsupport::FakeResult::Value(r));
        testsupport::FakeCmdDefine(name, scripted);
        g_defined.push_back(name);
    }
}

}  // namespace osdtest
