// Runs the public API, loaded from the path in its first argument, in the
// folder this program was copied to, and tells what each action returned.
#include <windows.h>

#include "probe_io.h"

#include <cstdio>
#include <string>

namespace {

using probe::Api;
using probe::g_api;
using probe::Say;

// The zeroed buffer keeps the result terminated. The callers pass texts of at most 63 characters,
// which fit in 256 bytes even at three bytes each.
std::string Text(const wchar_t* text) {
    char out[256] = {};
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Exit codes 2 and 3 separate a missing argument from a module that failed to load; the tests
    // expect 0.
    if (argc < 2) return 2;
    // The altered search path makes Windows look for the API's own dependencies beside the API
    // file instead of beside this program.
    g_api = ::LoadLibraryExW(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!g_api) return 3;
    using Init = int (*)(HWND);
    using NoArgs = int (*)();
    using Proc = void (*)();
    using Name = void (*)(unsigned, wchar_t*, int);
    using Indexed = void (*)(unsigned, int, wchar_t*, int);
    using Push = int (*)(unsigned);
    using Count = int (*)(unsigned);
    using Result = int (*)(unsigned, int);
    using CreateHub = int (*)(int);
    using Handle = HWND (*)();

    for (int i = 2; i < argc; ++i) {
        // Actions run in the order given and share one loaded API, so a test can repeat one or run
        // it after "end". An unknown word is skipped without output.
        const std::wstring action = argv[i];
        if (action == L"init") {
            Say("init " +
                std::to_string(Api<Init>("OVELAPI_Init")(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x4321)))));
        } else if (action == L"check") {
            Say("check " + std::to_string(Api<NoArgs>("OVELAPI_CheckInit")()));
        } else if (action == L"name") {
            // The starting text shows whether the getter wrote anything: "untouched" in the output
            // means the buffer was left alone.
            wchar_t name[64] = L"untouched";
            Api<Name>("OVELAPI_GetCommandName")(5, name, 64);
            Say("name " + Text(name));
        } else if (action == L"push") {
            Say("push " + std::to_string(Api<Push>("OVELAPI_PushCommand")(5)));
        } else if (action == L"params") {
            wchar_t name[64] = L"untouched", desc[64] = L"untouched";
            Api<Indexed>("OVELAPI_GetCommandParamName")(5, 0, name, 64);
            Api<Indexed>("OVELAPI_GetCommandParamDesc")(5, 1, desc, 64);
            Say("params " + std::to_string(Api<Count>("OVELAPI_GetCommandParamCount")(5)) + " " + Text(name) + " " +
                Text(desc));
        } else if (action == L"result") {
            Say("result " + std::to_string(Api<Result>("OVELAPI_GetResultValue")(5, 2)));
        } else if (action == L"windows") {
            // Separate statements fix the order of the three calls; inside one string expression
            // the compiler could evaluate them in another order.
            const int a = Api<NoArgs>("OVELAPI_CreateDisplayManagerDlg")();
            const int b = Api<CreateHub>("OVELAPI_CreateSettingsHubDlg")(3);
            const int c = Api<NoArgs>("OVELAPI_CreateMovieColorEnhancerDlg")();
            Say("create " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
            Say("hub " +
                std::to_string(reinterpret_cast<INT_PTR>(Api<Handle>("OVELAPI_GetWindowHandleSettingsHubDlg")())));
        } else if (action == L"end") {
            Api<Proc>("OVELAPI_EndProcess")();
            // Told after the call returns, so whatever the modules print while being shut down
            // comes before "end".
            Say("end");
        } else if (action == L"exit") {
            Api<Proc>("OVELAPI_Exit")();
            Say("exit");
        }
    }
    return 0;
}
