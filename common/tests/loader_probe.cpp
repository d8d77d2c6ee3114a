// A DLL for the loader tests to plant under other names.
#include <windows.h>

extern "C" __declspec(dllexport) int LoaderProbe() { return 42; }
