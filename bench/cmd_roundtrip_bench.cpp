// The time of one command through the public API, the command client and the
// command server (OVELAPI_GetCommand, SetParamValue, PushCommand,
// GetResultValue: four requests), next to a bare cross-process WM_COPYDATA
// with a reply through a fresh named mapping, measured in the same run.
//
// Each round times four bare round trips and one command sequence, in
// turns (bare first in even rounds, the sequence first in odd ones), so
// both see the same load of a shared machine. The figure judged is the
// median over the rounds of the round's sequence time divided by its four
// bare trips: the per-request ratio. Medians of blocks of rounds show its
// spread within the run.
//
// Runs from bin/bench (the API, the base framework and the command client);
// the server and the test engine come from bin/cmdserver-test. Started
// without arguments it sets up a shell desktop, the server and a peer; with
// "--peer" it is that peer.
#include <ovelapi/ovelapi.h>

#include <cmdtransport/security.h>
#include <cmdtransport/transport.h>

#include <testsupport/desktop.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/window.h>

#include <ovel/unique_handle.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kPeerClass = L"OvelBenchPeer";
constexpr int kWarmUp = 60;
constexpr int kRounds = 1000;
constexpr int kBlocks = 5;
constexpr int kRequests = 4;  // GetCommand, SetParamValue, PushCommand, GetResultValue

std::wstring PeerMappingName(ULONG_PTR n) { return L"OvelBenchReply_" + std::to_wstring(n); }

// The peer: answers each WM_COPYDATA by writing a short reply into the
// mapping the sender named, as the server does.
LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        ovel::UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_WRITE, FALSE, PeerMappingName(data->dwData).c_str()));
        ovel::UniqueMapView view(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, cmdtransport::kMappingSize));
        if (view) {
            const char reply[] =
                "<OvelSettingsCmd><Name>OVELCMD_GetResultValue</Name><Param>300</Param>"
                "<Param>0</Param><Result>1</Result></OvelSettingsCmd>";
            std::memcpy(view.get(), reply, sizeof reply);
        }
        return 0;
    }
    if (msg == WM_CLOSE) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

int RunPeer() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &PeerProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kPeerClass;
    ::RegisterClassW(&wc);
    ::CreateWindowExW(0, kPeerClass, kPeerClass, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
}

double Microseconds(LARGE_INTEGER a, LARGE_INTEGER b) {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    return static_cast<double>(b.QuadPart - a.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

struct Stats {
    double median = 0, mean = 0, p90 = 0;
};
Stats Summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    Stats s;
    const std::size_t n = samples.size();
    s.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    s.p90 = samples[n * 9 / 10];
    s.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(n);
    return s;
}

// The host's load average (1, 5 and 15 minutes) as its kernel gives it,
// through the drive Wine maps to the host's root; "unknown" elsewhere.
std::string LoadAverage() {
    ovel::UniqueHandle file(::CreateFileW(L"Z:\\proc\\loadavg", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    char text[128] = {};
    DWORD read = 0;
    if (!file || !::ReadFile(file.get(), text, sizeof text - 1, &read, nullptr) || read == 0) return "unknown";
    std::string line(text, read);
    // The first three fields.
    std::size_t end = 0;
    for (int field = 0; field < 3 && end != std::string::npos; ++field) end = line.find(' ', end + (field ? 1 : 0));
    return line.substr(0, end);
}

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

// One bare round trip: fresh mapping, WM_COPYDATA, reply read back.
bool BareRoundTrip(HWND peer, HWND self, ULONG_PTR n, const std::string& request) {
    DWORD error = 0;
    ovel::UniqueHandle mapping = cmdtransport::CreateFreshMapping(PeerMappingName(n), cmdtransport::CurrentUserSid(),
                                                                  cmdtransport::kMappingSize, error);
    ovel::UniqueMapView view(::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, cmdtransport::kMappingSize));
    if (!view) return false;
    static_cast<char*>(view.get())[0] = '\0';
    COPYDATASTRUCT data{n, static_cast<DWORD>(request.size() + 1), const_cast<char*>(request.c_str())};
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(peer, WM_COPYDATA, reinterpret_cast<WPARAM>(self), reinterpret_cast<LPARAM>(&data),
                               SMTO_NORMAL, 10000, &result))
        return false;
    return std::strlen(static_cast<const char*>(view.get())) > 0;
}

int RunBench() {
    // The server runs as this prefix's user; tell the client to accept it.
    const std::wstring key = cmdtransport::kSettingsKey;
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, key, cmdtransport::kServerAccountValue,
                              cmdtransport::CurrentUserName(), 0);
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, key, cmdtransport::kWriteLogValue, 0);

    testsupport::ShellDesktop desktop(L"bench");
    if (!desktop.Start() || !desktop.JoinCurrentThread()) {
        std::fprintf(stderr, "bench: no shell desktop\n");
        return 1;
    }
    const std::wstring bench_dir = testsupport::SuiteDir();
    testsupport::Process server, peer;
    // The server's standard output goes to a pipe nobody reads: its lines
    // are dropped there, not written to the terminal in the measured time.
    testsupport::ProcessOptions quiet;
    quiet.capture_output = true;
    if (!server.Start(bench_dir + L"..\\cmdserver-test\\OvelSettingsCmdServer.exe", {}, desktop.Options(quiet)) ||
        !peer.Start(bench_dir + L"cmd_roundtrip_bench.exe", {L"--peer"}, desktop.Options())) {
        std::fprintf(stderr, "bench: cannot start the server or the peer\n");
        return 1;
    }
    HWND server_window = testsupport::WaitForWindow(cmdtransport::ServerWindowTitle(cmdtransport::CurrentUserName()),
                                                    cmdtransport::kServerClass, 60000);
    HWND peer_window = testsupport::WaitForWindow(kPeerClass, kPeerClass, 60000);
    if (!server_window || !peer_window) {
        std::fprintf(stderr, "bench: the server or the peer has no window\n");
        return 1;
    }
    if (OVELAPI_Init(nullptr) != 1) {
        std::fprintf(stderr, "bench: no command module beside the bench\n");
        return 1;
    }
    HWND self = ::FindWindowW(cmdtransport::kClientClass, nullptr);

    // A request of the size of the transport's: the bare trip carries as much.
    const std::string request =
        "<OvelSettingsCmd><Name>OVELCMD_GetResultValue</Name><Param>300</Param><Param>0</Param></OvelSettingsCmd>";
    const std::string load_before = LoadAverage();
    std::vector<double> bare, command, ratio;
    int wrong = 0;
    auto bare_trips = [&](int round) {
        double sum = 0;
        for (int k = 0; k < kRequests; ++k) {
            LARGE_INTEGER a, b;
            ::QueryPerformanceCounter(&a);
            const bool ok =
                BareRoundTrip(peer_window, self, static_cast<ULONG_PTR>((round * kRequests + k) % 41), request);
            ::QueryPerformanceCounter(&b);
            if (!ok) ++wrong;
            const double us = Microseconds(a, b);
            sum += us;
            if (round >= kWarmUp) bare.push_back(us);
        }
        return sum;
    };
    auto sequence = [&](int round) {
        LARGE_INTEGER c, d;
        ::QueryPerformanceCounter(&c);
        const OVELAPI_HANDLE h = OVELAPI_GetCommand(L"TestCmd::Echo");
        OVELAPI_SetParamValue(h, 0, round);
        OVELAPI_PushCommand(h);
        const int value = OVELAPI_GetResultValue(h, 0);
        ::QueryPerformanceCounter(&d);
        if (value != round + 1) ++wrong;
        Pump();  // the enter and exit notices of the push
        const double us = Microseconds(c, d);
        if (round >= kWarmUp) command.push_back(us);
        return us;
    };
    for (int i = 0; i < kWarmUp + kRounds; ++i) {
        double trips = 0, seq = 0;
        if (i % 2 == 0) {
            trips = bare_trips(i);
            seq = sequence(i);
        } else {
            seq = sequence(i);
            trips = bare_trips(i);
        }
        if (i >= kWarmUp) ratio.push_back(seq / trips);
    }

    const std::string load_after = LoadAverage();
    const Stats b = Summarise(bare), c = Summarise(command), r = Summarise(ratio);
    std::printf("load average (1, 5, 15 min): %s before, %s after\n", load_before.c_str(), load_after.c_str());
    std::printf("rounds: %d (after %d warm-up), each %d bare round trips and one sequence; failed: %d\n", kRounds,
                kWarmUp, kRequests, wrong);
    std::printf("bare WM_COPYDATA + mapping round trip:      median %8.1f us  mean %8.1f us  p90 %8.1f us\n", b.median,
                b.mean, b.p90);
    std::printf("GetCommand+SetParam+Push+GetResultValue:    median %8.1f us  mean %8.1f us  p90 %8.1f us\n", c.median,
                c.mean, c.p90);
    std::printf("ratio (command sequence / bare round trip): median %.2f  mean %.2f  (the sequence is 4 requests)\n",
                c.median / b.median, c.mean / b.mean);
    std::printf("per-request ratio of the medians: %.2f, of the means: %.2f\n", c.median / kRequests / b.median,
                c.mean / kRequests / b.mean);
    std::printf("per-request ratio by round (sequence / its %d bare trips): p10 %.2f  p90 %.2f  blocks of %d:",
                kRequests, [&] {
                    std::vector<double> sorted = ratio;
                    std::sort(sorted.begin(), sorted.end());
                    return sorted[sorted.size() / 10];
                }(),
                r.p90, kRounds / kBlocks);
    for (int k = 0; k < kBlocks; ++k) {
        const auto first = ratio.begin() + k * (kRounds / kBlocks);
        std::printf(" %.2f", Summarise(std::vector<double>(first, first + kRounds / kBlocks)).median);
    }
    std::printf("\nper-request ratio (judged: median by round): %.2f\n", r.median);
    std::fflush(stdout);

    OVELAPI_EndProcess();
    OVELAPI_Exit();
    ::PostMessageW(peer_window, WM_CLOSE, 0, 0);
    ::PostMessageW(server_window, WM_DESTROY, 0, 0);
    peer.Wait(10000);
    server.Wait(10000);
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, key, cmdtransport::kServerAccountValue, 0);
    return wrong == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wstring(argv[1]) == L"--peer") return RunPeer();
    return RunBench();
}
