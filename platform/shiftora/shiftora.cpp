// Stand-in of the maker's mode-shift program "Shiftora": its hidden window
// "_Shiftora_", which the suite finds and posts its game-mode switches to,
// and the game-mode flag it keeps in the suite's settings key.
//
// Simulated notebook component "Shiftora" (DWORDs):
//   Installed   1: the run command installs and starts the program (0)
//   GameMode    the mode it is in: 1 game mode, 0 not (0); written again by
//               every switch, and kept as the DWORD GameMode under
//               HKLM\SOFTWARE\Korvane\OvelSettings
//   Calls       lines, one per message: "GameModeOn", "GameModeOff",
//               "ShowOptions"
// One per session; WM_CLOSE ends it.
#include <simnb/state.h>

#include <ovel/registry.h>

#include <windows.h>

namespace {

constexpr wchar_t kComponent[] = L"Shiftora";
constexpr wchar_t kWindowClass[] = L"_Shiftora_";
constexpr UINT kShowOptions = 0x408;
constexpr UINT kGameModeOn = 0x607;
constexpr UINT kGameModeOff = 0x608;

void KeepGameMode(DWORD on) {
    simnb::SetDword(kComponent, L"GameMode", on);
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return;
    ::RegSetValueExW(key, L"GameMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    ::RegCloseKey(key);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kGameModeOn:
        case kGameModeOff:
            simnb::AppendLine(kComponent, L"Calls", message == kGameModeOn ? L"GameModeOn" : L"GameModeOff");
            KeepGameMode(message == kGameModeOn ? 1 : 0);
            return 0;
        case kShowOptions:
            simnb::AppendLine(kComponent, L"Calls", L"ShowOptions");
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    if (::FindWindowW(kWindowClass, nullptr)) return 0;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    if (!::RegisterClassW(&windowClass)) return 1;
    if (!::CreateWindowExW(0, kWindowClass, L"Shiftora", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr))
        return 1;
    KeepGameMode(simnb::GetDword(kComponent, L"GameMode", 0) == 1 ? 1 : 0);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
}
