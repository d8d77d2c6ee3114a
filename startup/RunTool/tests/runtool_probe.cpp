// Started by RunTool in its tests: records its arguments and current folder
// in the test's simulated notebook (component "RunToolProbe", lines
// "Starts", each "<argument 1>|<argument 2>|...|cwd=<folder>").
#include <simnb/state.h>

#include <windows.h>
#include <shellapi.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::wstring line;
    for (int i = 1; argv && i < argc; ++i) line += std::wstring(argv[i]) + L"|";
    ::LocalFree(argv);
    wchar_t cwd[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, cwd);
    line += L"cwd=" + std::wstring(cwd);
    simnb::AppendLine(L"RunToolProbe", L"Starts", line);
    return 0;
}
