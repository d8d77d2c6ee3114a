// GfxColorMode: sets a colour mode of the Intel graphics driver through the
// colour library, for the engine, which cannot reach the driver from its own
// session. The command line is the mode number (0 when it does not begin
// with one); 0 to 3 are passed on, any other number as 11. Exit code 1 when
// the library took the mode, 0 in every other case. Everything happens while
// the dialog initialises, before it is ever shown.
#include "resource.h"

#include <ovel/com_ptr.h>
#include <ovel/library_loader.h>
#include <ovel/unique_handle.h>

#include <objbase.h>
#include <windows.h>

#include <cwchar>

namespace {

using SetIntelColorModeFn = int(__cdecl*)(int mode);

constexpr int kOtherModes = 11;

// The command-line text after the program token.
const wchar_t* Arguments() {
    const wchar_t* p = ::GetCommandLineW();
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

int ModeFromCommandLine() {
    const int requested = static_cast<int>(std::wcstol(Arguments(), nullptr, 10));
    return requested >= 0 && requested <= 3 ? requested : kOtherModes;
}

int ApplyIntelColorMode() {
    ovel::UniqueModule library(ovel::LoadSuiteLibrary(L"QVDColorDll.dll"));
    const int mode = ModeFromCommandLine();
    if (!library) return 0;
    auto set = reinterpret_cast<SetIntelColorModeFn>(
        reinterpret_cast<void*>(::GetProcAddress(library.get(), "DllSetIntelColorMode")));
    return set && set(mode) == 1 ? 1 : 0;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        ::ExitProcess(static_cast<UINT>(ApplyIntelColorMode()));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) ::EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int) {
    const ovel::ComScope com;
    ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                           nullptr, EOAC_NONE, nullptr);
    ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_GFXCOLORMODE_DIALOG), nullptr, DialogProc, 0);
    return 0;
}
