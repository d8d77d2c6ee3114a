// A started program that never ends unless told to ("exit" as its argument).
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wcscmp(argv[1], L"exit") == 0) return 0;
    ::Sleep(INFINITE);
    return 0;
}
