// Proves the harness: real processes under Wine exchanging messages,
// mappings, registry values and debugger output, and the simulated notebook.
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/window.h>
#include <testsupport/ui.h>

#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace testsupport;

namespace {

// The tests start small helper programs and judge them by exit code, captured output, or registry
// and simulated state that both sides can reach. Window titles, mapping names and registry keys
// get the process id appended, so that runs at the same time do not meet. CopyDataSink is the
// receiving end for the one test in which the helper sends something back to a window.
std::wstring Unique(const wchar_t* stem) { return stem + std::to_wstring(::GetCurrentProcessId()); }

// A window of the test process that collects WM_COPYDATA texts.
class CopyDataSink {
public:
    // The object's address is stored in the window once it exists. Messages sent during creation
    // arrive before that, which is harmless because Proc reads the address only for WM_COPYDATA.
    // The object must stay where it is while the window lives.
    CopyDataSink() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &CopyDataSink::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SmokeCopyDataSink";
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Windows lets only the creating thread destroy a window, so the sink must end on the thread
    // that made it.
    ~CopyDataSink() { ::DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }
    std::wstring received;
    ULONG_PTR last_dw_data = 0;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_COPYDATA) {
            auto* self = reinterpret_cast<CopyDataSink*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            // Copied because the sender's data is valid only while the message is handled.
            // Assigning replaces the earlier text, so the sink holds just the latest message.
            self->received.assign(static_cast<const wchar_t*>(cds->lpData), cds->cbData / sizeof(wchar_t));
            self->last_dw_data = cds->dwData;
            return 1;
        }
        return ::DefWindowProcW(h, m, w, l);
    }
    HWND hwnd_ = nullptr;
};

}  // namespace

// Follows one text there and back: the peer returns its length, sends it reversed to the sink, and
// prints it when it closes.
TEST(Harness, CopyDataBetweenTwoProcesses) {
    std::wstring title = Unique(L"HarnessPeer-");
    Process peer;
    ProcessOptions capture;
    capture.capture_output = true;
    ASSERT_TRUE(peer.Start(L"harness_peer.exe", {L"window", title}, capture));
    HWND target = WaitForWindow(title, L"HarnessPeerWindow");
    ASSERT_NE(target, nullptr);

    // Made on the thread that sends below, since a window's messages are handled on the thread
    // that created it.
    CopyDataSink sink;
    std::wstring text = L"copy  data \x00e9\x4e2d";  // double blank and non-ASCII survive
    LRESULT result = 0;
    ASSERT_TRUE(SendCopyData(target, sink.hwnd(), 41, text.data(),
                             static_cast<DWORD>(text.size() * sizeof(wchar_t)), &result));
    EXPECT_EQ(result, static_cast<LRESULT>(text.size()));
    // The peer answered inside our SendMessage, on our thread.
    EXPECT_EQ(sink.received, std::wstring(text.rbegin(), text.rend()));
    // The peer answers with the number it was sent plus one, here 41 + 1.
    EXPECT_EQ(sink.last_dw_data, 42u);

    // The peer prints what it received only after its window has closed, so the output is compared
    // after the wait.
    ASSERT_TRUE(Post(target, WM_CLOSE));
    ASSERT_TRUE(peer.Wait(30000));
    EXPECT_EQ(peer.ExitCode(), 0u);
    EXPECT_EQ(ovel::Widen(peer.Output()), text);
}

TEST(Harness, NamedMappingIsReadByAnotherProcess) {
    std::wstring name = Unique(L"Local\\HarnessMap_");
    const std::wstring text = L"<OvelSettingsCmd>mapped</OvelSettingsCmd>";
    // The handle stays open until the test ends, because the name can be opened only while the
    // mapping exists. The 4096 bytes have room for 2048 characters.
    ovel::UniqueHandle map(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str()));
    ASSERT_TRUE(map);
    ovel::UniqueMapView view(::MapViewOfFile(map.get(), FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_TRUE(view);
    // The terminator is copied too, as the reader finds the end of the text by it.
    memcpy(view.get(), text.c_str(), (text.size() + 1) * sizeof(wchar_t));

    RunResult r = RunProgram(L"harness_peer.exe", {L"readmap", name});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(ovel::Widen(r.output), text);

    // Exit code 4 shows that the peer failed at opening the name, so the success above did not
    // come from a reader that accepts any name.
    RunResult missing = RunProgram(L"harness_peer.exe", {L"readmap", name + L"_absent"});
    EXPECT_EQ(missing.exit_code, 4u);
}

// Checks both directions with one key: the test writes and the peer reads, then the other way
// round.
TEST(Harness, RegistryValuesCrossProcesses) {
    std::wstring key = L"Software\\HarnessSmoke\\" + Unique(L"p");
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, key, L"FromTest", L"set by the test"));
    RunResult read = RunProgram(L"harness_peer.exe", {L"regread", key, L"FromTest"});
    EXPECT_EQ(read.exit_code, 0u);
    EXPECT_EQ(ovel::Widen(read.output), L"set by the test");

    RunResult write = RunProgram(L"harness_peer.exe", {L"regwrite", key, L"FromPeer", L"set by the peer"});
    EXPECT_EQ(write.exit_code, 0u);
    EXPECT_EQ(RegGetString(HKEY_CURRENT_USER, key, L"FromPeer"), L"set by the peer");
    // Removes the key the test made, and the next line confirms that the value is gone with it.
    EXPECT_TRUE(RegDeleteTree(HKEY_CURRENT_USER, key));
    EXPECT_FALSE(RegGetString(HKEY_CURRENT_USER, key, L"FromPeer").has_value());
}

TEST(Harness, DebuggerOutputIsCaptured) {
    DebugCapture cap = CaptureDebugOutput(L"harness_peer.exe", {L"debug", L"[SettingsHub] hello  debugger"});
    ASSERT_TRUE(cap.finished);
    EXPECT_EQ(cap.exit_code, 0u);
    // Must hold before the index size() - 2 is used. Only the last two strings are compared, so
    // other output may come before them.
    ASSERT_GE(cap.strings.size(), 2u);
    EXPECT_EQ(cap.strings[cap.strings.size() - 2], L"[SettingsHub] hello  debugger");
    EXPECT_EQ(cap.strings.back(), L"narrow line");
}

// Runs three system tools by name and finds their command lines in the "Recorder" component: one
// value per program with the arguments alone, and "Calls" with the program name in front, in the
// order they ran.
TEST(Harness, RecorderWritesItsCommandLineIntoTheSimulatedState) {
    ScopedSimInstance sim(L"recorder");
    RunResult r = RunProgram(SystemDir() + L"bcdedit.exe", {L"/set", L"{current}", L"bootux", L"disabled"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 0u);
    RunResult p = RunProgram(SystemDir() + L"powercfg.exe", {L"-h", L"off"});
    EXPECT_EQ(p.exit_code, 0u);
    RunResult d = RunProgram(L"DevCon.exe", {L"/rescan"});
    EXPECT_EQ(d.exit_code, 0u);

    EXPECT_EQ(simnb::GetLines(L"Recorder", L"bcdedit.exe"),
              (std::vector<std::wstring>{L"/set {current} bootux disabled"}));
    // DevCon.exe was started with capitals but is recorded in lower case.
    EXPECT_EQ(simnb::GetLines(L"Recorder", L"Calls"),
              (std::vector<std::wstring>{L"bcdedit.exe /set {current} bootux disabled", L"powercfg.exe -h off",
                                         L"devcon.exe /rescan"}));
}

// Goes both ways: simctl writes and the test reads, then the test writes and simctl reads.
TEST(Harness, SimulatedStateIsSharedWithChildProcesses) {
    ScopedSimInstance sim(L"simctl");
    EXPECT_EQ(RunProgram(L"simctl.exe", {L"set", L"Bios", L"FastBoot", L"dword", L"1"}).exit_code, 0u);
    EXPECT_EQ(simnb::GetDword(L"Bios", L"FastBoot"), 1u);
    simnb::SetString(L"Bios", L"Model", L"NT-900X");
    RunResult get = RunProgram(L"simctl.exe", {L"get", L"Bios", L"Model"});
    EXPECT_EQ(get.exit_code, 0u);
    // simctl ends its output with a newline, unlike harness_peer.
    EXPECT_EQ(get.output, "NT-900X\n");
    // Exit code 1 means the value does not exist; 2, below, is the answer to a dword that is not a
    // number.
    EXPECT_EQ(RunProgram(L"simctl.exe", {L"get", L"Bios", L"Absent"}).exit_code, 1u);
    EXPECT_EQ(RunProgram(L"simctl.exe", {L"set", L"Bios", L"X", L"dword", L"twelve"}).exit_code, 2u);
}

TEST(Harness, ScreenshotOfAnotherProcessWindow) {
    std::wstring title = Unique(L"HarnessShot-");
    Process peer;
    ProcessOptions shown;
    // The window has to be really shown here, as its picture is taken.
    shown.hidden = false;
    ASSERT_TRUE(peer.Start(L"harness_peer.exe", {L"window", title}, shown));
    HWND target = WaitForWindow(title, L"HarnessPeerWindow");
    ASSERT_NE(target, nullptr);
    // Kept in the build tree for a person to look at.
    const std::wstring png = SaveScreenshot(target, L"harness-peer");
    ASSERT_FALSE(png.empty());
    ovel::UniqueHandle f(::CreateFileW(png.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(f);
    // Every PNG file starts with the same eight bytes, so comparing them shows that a picture was
    // written without judging what is in it.
    unsigned char sig[8] = {};
    DWORD got = 0;
    ASSERT_TRUE(::ReadFile(f.get(), sig, 8, &got, nullptr));
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);
    // Closes the picture file before the peer is told to end.
    f.reset();
    Post(target, WM_CLOSE);
    EXPECT_TRUE(peer.Wait(30000));
}

// The prefix tag decides the expected version: "win8" means 6.2, and any other tag that is not
// empty means 6.1.
TEST(Harness, PrefixReportsItsPinnedWindowsVersion) {
    const bool win8 = PrefixTag() == L"win8";
    ASSERT_FALSE(PrefixTag().empty());
    OSVERSIONINFOW vi = {};
    // GetVersionExW fails unless the structure's size is filled in first.
    vi.dwOSVersionInfoSize = sizeof vi;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(::GetVersionExW(&vi));
#pragma GCC diagnostic pop
    EXPECT_EQ(vi.dwMajorVersion, 6u);
    EXPECT_EQ(vi.dwMinorVersion, win8 ? 2u : 1u);
}
