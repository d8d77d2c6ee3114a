// A public API of an older build, staged as OvelSettingsAPI.dll beside a
// main program: it lacks the settings window's entry (older_api.def) and
// does nothing else.
#include <windows.h>

#include <cstdint>

extern "C" {
int OVELAPI_Init(HWND) { return 1; }
void OVELAPI_Exit() {}
void OVELAPI_EndProcess() {}
int OVELAPI_CreateDisplayManagerDlg() { return 1; }
int OVELAPI_CreateMovieColorEnhancerDlg() { return 1; }
std::uint32_t OVELAPI_GetCommand(const wchar_t*) { return 0; }
int OVELAPI_PushCommand(std::uint32_t) { return 0; }
void OVELAPI_SetParamString(std::uint32_t, int, const wchar_t*) {}
}
