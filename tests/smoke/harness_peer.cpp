// Second process for the harness's smoke tests.
//
//   harness_peer window <title>        window that answers WM_COPYDATA by
//                                      sending the text back reversed to
//                                      wParam's window; ends on WM_CLOSE and
//                                      prints what it received
//   harness_peer readmap <name>        prints the text of a named mapping
//   harness_peer regread <key> <name>  prints an HKCU string value
//   harness_peer regwrite <key> <name> <text>
//   harness_peer debug <text>          OutputDebugStringW(text)
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Does one action per run, chosen in wmain by verb and argument count, and reports through
// standard output and the exit code: 2 for bad usage, 3 to 8 for the step that failed. In window
// mode PeerProc adds each text it gets to g_received, and RunWindow prints the sum once the
// message loop has ended.
std::wstring g_received;

// Adds no newline, so a test can compare the output with the exact text.
void Print(const std::wstring& s) {
    std::string u = ovel::Narrow(s);
    fwrite(u.data(), 1, u.size(), stdout);
    fflush(stdout);
}

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COPYDATA: {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        // The length comes from cbData, in bytes, so the text needs no terminator: 10 bytes make 5
        // characters.
        std::wstring text(static_cast<const wchar_t*>(cds->lpData), cds->cbData / sizeof(wchar_t));
        g_received += text;
        std::wstring reply(text.rbegin(), text.rend());
        // The reply carries the sender's number plus one, so 41 comes back as 42.
        COPYDATASTRUCT back = {cds->dwData + 1, static_cast<DWORD>(reply.size() * sizeof(wchar_t)), reply.data()};
        // The sender is still waiting in its own send while this reply goes out. The limit of 5
        // seconds and SMTO_ABORTIFHUNG keep the two processes from blocking each other for good.
        DWORD_PTR r = 0;
        ::SendMessageTimeoutW(reinterpret_cast<HWND>(wp), WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd),
                              reinterpret_cast<LPARAM>(&back), SMTO_ABORTIFHUNG, 5000, &r);
        // The sender receives the number of characters, not bytes, as its result.
        return static_cast<LRESULT>(text.size());
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        ovel::UniqueBrush brush(::CreateSolidBrush(RGB(0x20, 0x60, 0xC0)));
        ::FillRect(dc, &rc, brush.get());
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(255, 255, 255));
        ::DrawTextW(dc, L"harness peer", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    // WM_CLOSE has no case here: DefWindowProcW destroys the window, which leads to this message
    // and ends the loop.
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

int RunWindow(const wchar_t* title) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PeerProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HarnessPeerWindow";
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    ::RegisterClassW(&wc);
    HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, 40, 40, 320, 200, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    if (!hwnd) return 3;
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    ::UpdateWindow(hwnd);
    MSG msg;
    // GetMessageW returns 0 on WM_QUIT and -1 on an error; both end the loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    Print(g_received);
    return 0;
}

// The mapping must hold zero-terminated wide text, because its length is not passed along. Exit
// code 4 means the name could not be opened, 5 that it could not be mapped.
int ReadMap(const wchar_t* name) {
    ovel::UniqueHandle map(::OpenFileMappingW(FILE_MAP_READ, FALSE, name));
    if (!map) return 4;
    ovel::UniqueMapView view(::MapViewOfFile(map.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return 5;
    Print(static_cast<const wchar_t*>(view.get()));
    return 0;
}

int RegRead(const wchar_t* key, const wchar_t* name) {
    wchar_t buf[1024] = {};
    // Holds back one of the 1024 characters, so the zeroed buffer ends the text in any case.
    DWORD size = sizeof buf - sizeof(wchar_t);
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return 6;
    Print(buf);
    return 0;
}

// Creates the key if it does not exist yet. Exit code 7 stands for the key, 8 for the value.
int RegWrite(const wchar_t* key, const wchar_t* name, const wchar_t* text) {
    ovel::UniqueRegKey k;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, k.put(), nullptr) !=
        ERROR_SUCCESS)
        return 7;
    // The stored size is in bytes and includes the terminator: "abc" takes 8.
    DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(k.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS
               ? 0
               : 8;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    std::wstring verb = argv[1];
    if (verb == L"window" && argc == 3) return RunWindow(argv[2]);
    if (verb == L"readmap" && argc == 3) return ReadMap(argv[2]);
    if (verb == L"regread" && argc == 4) return RegRead(argv[2], argv[3]);
    if (verb == L"regwrite" && argc == 5) return RegWrite(argv[2], argv[3], argv[4]);
    // The order counts: the capture test expects the given text second to last and the narrow line
    // last.
    if (verb == L"debug" && argc == 3) {
        ::OutputDebugStringW(argv[2]);
        ::OutputDebugStringA("narrow line");
        return 0;
    }
    return 2;
}
