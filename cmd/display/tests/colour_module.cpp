// A DLL that does nothing, copied under the names of graphics-driver and
// video modules beside the test players.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
