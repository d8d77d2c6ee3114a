// The two OSD modules loaded in this process, beside the fake command module
// and the public API: window lifecycle, start-up pushes, the window
// procedure's messages, key events and the timeout reached through
// Ovel_GetWindowHandle.
#include <osdview/View_DisplayManager.h>

#include <ovelapi/ovelapi.h>
#include <ovelbase/Timer.h>

#include <testsupport/fakecmd.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <ovel/module_path.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr wchar_t kTitle[] = L"-Display Manager-";

using CreateFn = int (*)(HWND);
using VoidFn = void (*)();
using ViewFn = View_DisplayManager* (*)();
using TypeFn = int (*)();

// Set up once around the whole test program. The simulated machine has to exist before the API
// starts and outlive its shutdown, so TearDown undoes the two steps in reverse.
class ApiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        sim_ = std::make_unique<ScopedSimInstance>(L"osdmod");
        OVELAPI_Init(nullptr);
    }
    void TearDown() override {
        OVELAPI_EndProcess();
        sim_.reset();
    }

private:
    std::unique_ptr<ScopedSimInstance> sim_;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object and deletes it; the variable exists just to make the call happen.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ApiEnvironment);

std::wstring Folder() { return ovel::FolderOfPath(ovel::ModulePath(nullptr)) + L"\\"; }

// Empties this thread's queue and returns without waiting for messages still to come.
void PumpMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

class ProbeTimer : public Timer {
public:
    void OnTimer() override {}
};

// Finds the callback address that the Timer class gives to Windows, which WM_TIMER carries in
// lParam. A probe timer is started and its message taken off the queue without being dispatched.
// The address is kept for later calls; 0 means that no tick came within 30 seconds.
LPARAM TickProcedure() {
    static LPARAM procedure = 0;
    if (procedure) return procedure;
    ProbeTimer probe;
    probe.StartTimer(1);
    const DWORD start = ::GetTickCount();
    MSG msg;
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps round to 0.
    while (!procedure && ::GetTickCount() - start < 30000) {
        while (::PeekMessageW(&msg, Timer::GetWindow(), WM_TIMER, WM_TIMER, PM_REMOVE))
            if (msg.wParam == probe.GetTimerId()) procedure = msg.lParam;
        // Sleeps until a timer message arrives or 10 ms pass, so the loop does not spin.
        if (!procedure) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER);
    }
    probe.StopTimer();
    return procedure;
}

// Takes the pushes from index mark onwards, so a caller notes the count before acting. Each
// becomes one line, the command and then its parameters, such as
// "CmdTurboMode::CmdSetTurboModeStatus v:2".
std::vector<std::wstring> PushesSince(size_t mark) {
    std::vector<FakePush> pushes = FakeCmdPushes();
    std::vector<std::wstring> lines;
    for (size_t i = mark; i < pushes.size(); ++i) {
        std::wstring line = pushes[i].command;
        for (const std::wstring& p : pushes[i].params) line += L" " + p;
        lines.push_back(line);
    }
    return lines;
}

// The key code goes in the second Result; KeyXml(4) carries 0, 4, 0, 0 and ends up as MAPCODE 4 in
// the view's model.
std::string KeyXml(int code) {
    return "<OvelSettingsCmd><Name>CmdKeyhook::CmdGetInput</Name><Result>0</Result><Result>" + std::to_string(code) +
           "</Result><Result>0</Result><Result>0</Result></OvelSettingsCmd>";
}

// The fallback of -99 marks a key the model does not have, and stays distinct from -1, the MAPCODE
// of an OSD that shows nothing.
int Read(const View_DisplayManager* view, const char* key, int fallback = -99) {
    int value = fallback;
    static_cast<const View*>(view)->GetModel()->getValue(key, value);
    return value;
}

// Runs against one module DLL, named by the parameter, which is loaded and released around each
// test. The fake commands a test defines are collected in defined_ so that TearDown can remove
// them.
class OsdModule : public ::testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override {
        // Has to be asked before LoadLibraryW, after which the module is present in any case.
        bound_by_api_ = ::GetModuleHandleW(GetParam()) != nullptr;
        module_ = ::LoadLibraryW((Folder() + GetParam()).c_str());
        ASSERT_NE(module_, nullptr);
        create_ = Export<CreateFn>("Ovel_CreateWindow");
        destroy_ = Export<VoidFn>("Ovel_DestroyWindow");
        view_ = Export<ViewFn>("Ovel_GetWindowHandle");
        type_ = Export<TypeFn>("GetOvelSettingsModuleType");
        ASSERT_TRUE(create_ && destroy_ && view_ && type_);
        // Defined before a window exists, because start-up pushes just the commands it finds.
        defined_ = {L"CmdKeyhook::CmdStart", L"CmdSoundControl::CmdSetAudioNotification"};
        for (const std::wstring& name : defined_) FakeCmdDefine(name);
        FakeCmdDefine(L"CmdPCInfo::GetPCType", {FakeResult::Value(1)});
        defined_.push_back(L"CmdPCInfo::GetPCType");
    }
    void TearDown() override {
        // Null when a test has already unloaded the module; destroy_ would then point into code
        // that is gone. Otherwise the window is closed while its code is still loaded.
        if (module_) {
            destroy_();
            ::FreeLibrary(module_);
        }
        for (const std::wstring& name : defined_) FakeCmdRemove(name);
    }
    template <typename Fn>
    Fn Export(const char* name) {
        // The step through void (*)() avoids GCC's warning about casts between unlike function
        // types. A missing export gives null, which SetUp checks.
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module_, name)));
    }
    void Define(const std::wstring& name, const std::vector<FakeResult>& results = {}) {
        FakeCmdDefine(name, results);
        defined_.push_back(name);
    }
    HWND Window() {
        View_DisplayManager* view = view_();
        return view ? view->GetSafeHwnd() : nullptr;
    }
    // Makes the OSD's timeout happen at once instead of waiting for it. A WM_TIMER is built with
    // the controller's timer id and the callback from TickProcedure; as lParam is not zero,
    // DispatchMessageW calls that callback and not the window procedure. A failed assertion here
    // leaves Tick but not the calling test.
    void Tick() {
        const LPARAM procedure = TickProcedure();
        ASSERT_NE(procedure, 0);
        auto* timer = dynamic_cast<Timer*>(static_cast<View*>(view_())->GetController());
        ASSERT_NE(timer, nullptr) << "the controller is the OSD timer";
        ASSERT_TRUE(timer->IsTimerOn());
        MSG tick = {};
        tick.hwnd = Timer::GetWindow();
        tick.message = WM_TIMER;
        tick.wParam = timer->GetTimerId();
        tick.lParam = procedure;
        ::DispatchMessageW(&tick);
    }
    bool Windows7() const { return std::wstring(GetParam()) == L"OvelDisplayManager.dll"; }

    bool bound_by_api_ = false;  // the API holds the module of this Windows version
    HMODULE module_ = nullptr;
    CreateFn create_ = nullptr;
    VoidFn destroy_ = nullptr;
    ViewFn view_ = nullptr;
    TypeFn type_ = nullptr;
    std::vector<std::wstring> defined_;
};

TEST_P(OsdModule, OneHiddenLayeredWindowAtATime) {
    EXPECT_EQ(type_(), 1);
    EXPECT_EQ(view_(), nullptr);
    destroy_();  // no window: nothing happens

    // Counted before the window is created, so the start-up pushes fall after the mark.
    const size_t mark = FakeCmdPushes().size();
    ASSERT_EQ(create_(nullptr), 1);
    HWND window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(::FindWindowW(nullptr, kTitle), window);
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_NE(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_EQ(::GetWindowThreadProcessId(window, nullptr), ::GetCurrentThreadId());
    EXPECT_EQ(::GetWindow(window, GW_OWNER), nullptr);
    // WM_INITDIALOG ran the start-up commands that exist.
    std::vector<std::wstring> pushes = PushesSince(mark);
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[0], L"CmdSoundControl::CmdSetAudioNotification");
    EXPECT_EQ(pushes[1], L"CmdKeyhook::CmdStart");
    EXPECT_EQ(pushes[2], L"CmdPCInfo::GetPCType");
    EXPECT_EQ(Read(view_(), "MAPCODE"), -1);
    // The 1 is what the fake GetPCType returns, so the pushed command's result has reached the
    // model.
    EXPECT_EQ(Read(view_(), "PCTYPE"), 1);

    EXPECT_EQ(create_(nullptr), 0) << "a second call creates nothing";
    EXPECT_EQ(Window(), window);

    destroy_();
    EXPECT_EQ(view_(), nullptr);
    EXPECT_FALSE(::IsWindow(window));
    destroy_();

    // Again: a new window with the tables loaded afresh.
    ASSERT_EQ(create_(nullptr), 1);
    ASSERT_NE(view_(), nullptr);
    EXPECT_EQ(Read(view_(), "MAPCODE"), -1);
    EXPECT_EQ(Read(view_(), "MAPCODE_UITYPE[32]"), 1);
    EXPECT_EQ(Read(view_(), "MAPCODE_ICON[4]"), 5);
    // Entry 53 is in the Windows 7 module's table alone; for the other module Read returns its
    // fallback.
    EXPECT_EQ(Read(view_(), "MAPCODE_UITYPE[53]"), Windows7() ? 1 : -99);
}

TEST_P(OsdModule, UnloadingWithTheWindowOpenEndsIt) {
    // With a reference held by the API, FreeLibrary would merely lower the count and the window
    // would stay.
    if (bound_by_api_) GTEST_SKIP() << "the public API keeps this module loaded";
    ASSERT_EQ(create_(nullptr), 1);
    HWND window = Window();
    ASSERT_TRUE(::FreeLibrary(module_));
    // Tells TearDown that there is nothing left to destroy or free.
    module_ = nullptr;
    EXPECT_FALSE(::IsWindow(window));
}

// A key event from the command client shows the OSD; its timeout, reached
// through the view's controller on the base timer window, hides it again.
TEST_P(OsdModule, KeyShowsTheOsdUntilTheTimeout) {
    // The fake battery level of 64 is what the OSD must fetch on key 4 and store as LEVEL.
    Define(L"CmdBatteryCapacity::CmdGetBatteryCapacity", {FakeResult::Value(64)});
    ASSERT_EQ(create_(nullptr), 1);
    HWND window = Window();
    // Taken after creation, which leaves the start-up pushes out of the comparison at the end.
    const size_t mark = FakeCmdPushes().size();
    ASSERT_TRUE(FakeCmdSendXml(true, KeyXml(4)));
    PumpMessages();
    EXPECT_EQ(Read(view_(), "MAPCODE"), 4);
    EXPECT_EQ(Read(view_(), "LEVEL"), 64);
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_NE(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_NE(::GetForegroundWindow(), window) << "shown without activation";
    Tick();
    PumpMessages();
    EXPECT_EQ(Read(view_(), "MAPCODE"), -1);
    EXPECT_FALSE(::IsWindowVisible(window));
    std::vector<std::wstring> expected = {L"CmdBatteryCapacity::CmdGetBatteryCapacity"};
    // Windows 8 starts the key hook again at every timeout.
    if (!Windows7()) expected.push_back(L"CmdKeyhook::CmdStart");
    EXPECT_EQ(PushesSince(mark), expected);
}

// Messages sent to the window reach the controller before the dialog.
TEST_P(OsdModule, WindowMessagesReachTheController) {
    // Both modules get the same commands, so the shorter list expected of the Windows 7 module
    // shows that it does not push the last two even though they exist.
    for (const wchar_t* name : {L"CmdSystemEventHander::CmdOnSessionChange", L"CmdSystemEventHander::CmdOnSuspend",
                                L"CmdTurboMode::CmdSetTurboModeStatus", L"CmdPowerPlan::OnEcoModeRestoreForWin8",
                                L"CmdSilentModeControl::CmdSetSilentMode"})
        Define(name);
    ASSERT_EQ(create_(nullptr), 1);
    HWND window = Window();
    const size_t mark = FakeCmdPushes().size();
    ::SendMessageW(window, WM_WTSSESSION_CHANGE, 8, 0);
    ::SendMessageW(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    ::SendMessageW(window, 0x33BF, 1, 0);
    ::SendMessageW(window, 0x4C8, 2, 0);
    std::vector<std::wstring> expected = {L"CmdSystemEventHander::CmdOnSessionChange v:1",
                                          L"CmdSystemEventHander::CmdOnSuspend",
                                          L"CmdTurboMode::CmdSetTurboModeStatus v:2"};
    // The Windows 8 module pushes two more commands, after the three that both share.
    if (!Windows7()) {
        expected.push_back(L"CmdPowerPlan::OnEcoModeRestoreForWin8");
        expected.push_back(L"CmdSilentModeControl::CmdSetSilentMode v:1");
    }
    EXPECT_EQ(PushesSince(mark), expected);
    EXPECT_TRUE(::IsWindow(window));
}

// Every OsdModule test runs twice, once for each DLL.
INSTANTIATE_TEST_SUITE_P(Builds, OsdModule, ::testing::Values(L"OvelDisplayManager.dll", L"OvelDisplayManager2.dll"));

// The public API binds the module of the prefix's Windows version and
// creates its window.
TEST(OsdModuleThroughTheApi, TheModuleOfThisWindowsVersionMakesTheWindow) {
    OSVERSIONINFOW version = {};
    // GetVersionExW fails unless the structure's size is filled in first.
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(::GetVersionExW(&version));
#pragma GCC diagnostic pop
    // Version 6.2 is Windows 8; any other version is expected to use OvelDisplayManager.dll.
    const bool windows8 = version.dwMajorVersion == 6 && version.dwMinorVersion == 2;
    EXPECT_NE(::GetModuleHandleW(windows8 ? L"OvelDisplayManager2.dll" : L"OvelDisplayManager.dll"), nullptr);
    // The other module must not be loaded, which also relies on the parameterised tests having
    // released theirs.
    EXPECT_EQ(::GetModuleHandleW(windows8 ? L"OvelDisplayManager.dll" : L"OvelDisplayManager2.dll"), nullptr);
    EXPECT_EQ(OVELAPI_CreateDisplayManagerDlg(), 1);
    // The API returns a status and no handle, so the window is looked up by its title.
    HWND window = ::FindWindowW(nullptr, kTitle);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::IsWindowVisible(window));
    OVELAPI_DestroyDisplayManagerDlg();
    EXPECT_FALSE(::IsWindow(window));
}

}  // namespace
