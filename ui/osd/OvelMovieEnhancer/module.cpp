// The movie colour window module: its exports over the one module object,
// whose badge frames run on the multimedia timer.
#include <movieenhancer/MovieEnhancer.h>

#include <windows.h>

namespace {

constexpr int kMovieColourModule = 3;

movie::MovieEnhancerModule& Module() {
    static movie::MovieEnhancerModule module(movie::MultimediaFrameClock());
    return module;
}

}  // namespace

// A class with nothing in it; only its assignment is exported.
class __declspec(dllexport) COvelMovieEnhancer {
public:
    COvelMovieEnhancer& operator=(const COvelMovieEnhancer&);
};

COvelMovieEnhancer& COvelMovieEnhancer::operator=(const COvelMovieEnhancer&) { return *this; }

// The owner window the public API passes is not used.
extern "C" HWND Ovel_CreateWindow(HWND) noexcept { return Module().Create(); }

extern "C" int Ovel_DestroyWindow() noexcept { return Module().Destroy(); }

extern "C" HWND Ovel_GetWindowHandle() noexcept { return Module().Window(); }

extern "C" int GetOvelSettingsModuleType() noexcept { return kMovieColourModule; }

// Exported under its decorated name (see the export list).
extern "C" void WINAPI OnCmdCallback(DWORD command) { movie::OnCmdCallback(command); }

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) Module();
    return TRUE;
}
