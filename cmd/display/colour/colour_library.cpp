/*
 * Applies a display colour mode and keeps it as a per-user registry value. ApplyDisplayColorMode
 * loads the colour library on first need, then takes one of three paths: a separate program for
 * Intel support, a library export for NVIDIA support, or gamma tables otherwise. All paths share
 * the state behind TheColourLibrary, whose vendor flags InitColorLibrary fills, so it has to run
 * before they are read. The two vendor paths store the mode only after a reported success, while
 * the gamma path stores it in any case.
 */
#include <ovelcmd/display/colour.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/engine/process_start.h>

#include <ovel/busy_mark.h>
#include <ovel/com_ptr.h>
#include <ovel/library_loader.h>
#include <ovel/module_path.h>
#include <ovel/session_start.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <objbase.h>
#include <userenv.h>
#include <windows.h>
#include <wtsapi32.h>

#include <atomic>
#include <string>
#include <vector>

namespace ovelcmd::display {

namespace {

constexpr wchar_t kSettingsHubKey[] = L"Software\\Korvane\\settingshub";
constexpr wchar_t kColourModeValue[] = L"Display_ColorMode";
constexpr int kGammaTableBeforeMode = 4;

using InitLibraryFn = int(__cdecl*)();
using SetColourModeFn = int(__cdecl*)(int mode);
using SetGammaFn = void(__cdecl*)(int table);

// Atomic because it may be changed while another thread starts a program. The value is read once
// when a wait begins, so a change affects later waits only.
std::atomic<DWORD> g_programWait{kColourModeProgramWaitMs};

// Looks the name up on each call instead of keeping the pointer, which would dangle after
// ReleaseColorLibrary. Null without the library or the export, so callers test the result.
template <typename Fn>
Fn Export(const char* name) noexcept {
    HMODULE library = TheColourLibrary().library;
    if (!library) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

// The vendor's init function, inside a COM scope of its own; 0 without it.
int InitVendor(const char* name) noexcept {
    if (!TheColourLibrary().library) return 0;
    const ovel::ComScope com;
    if (auto init = Export<InitLibraryFn>(name)) return init();
    return 0;
}

}  // namespace

ColourLibraryState& TheColourLibrary() noexcept {
    static ColourLibraryState state;
    return state;
}

// Resets the whole state and not just the handle, so that no vendor answer from the freed library
// is kept.
void ReleaseColorLibrary() noexcept {
    ColourLibraryState& state = TheColourLibrary();
    if (state.library) ::FreeLibrary(state.library);
    state = ColourLibraryState{};
}

void InitColorLibrary() noexcept {
    ColourLibraryState& state = TheColourLibrary();
    if (state.initialised) return;
    state.library = ovel::LoadSuiteLibrary(kColourLibrary);
    AddReleaseStep(&ReleaseColorLibrary);
    // A flag of 2 means the vendor has not been asked yet; the answer replaces it. Without the
    // library both answers become 0, which sends ApplyDisplayColorMode to its gamma branch.
    if (state.intelColorSupport == 2) state.intelColorSupport = InitVendor("DllInitIntelLibrary");
    if (state.nvidiaColorSupport == 2) state.nvidiaColorSupport = InitVendor("DllInitNVidiaLibrary");
    ovel::Trace(state.library ? L"DisplayColor: colour library loaded\n" : L"DisplayColor: no colour library\n");
    // Set even when the library was not found, so a missing library is not searched for on every
    // call.
    state.initialised = true;
    WriteCompletionLine(L"DisplayColor");
}

int ReadDisplayColorMode() noexcept {
    const std::wstring text = ReadUserRegistryValue(HKEY_CURRENT_USER, kSettingsHubKey, kColourModeValue,
                                                    kUserValueNumber);
    // A missing value and text that is not a number both read as 0.
    return text.empty() ? 0 : _wtoi(text.c_str());
}

int ReadDisplayColorModeNo10() noexcept {
    const int mode = ReadDisplayColorMode();
    return mode == 10 ? 0 : mode;
}

void WriteDisplayColorMode(int mode) noexcept {
    try {
        WriteUserRegistryValue(HKEY_CURRENT_USER, kSettingsHubKey, kColourModeValue, kUserValueNumber,
                               std::to_wstring(mode), 0);
    } catch (...) {
        ovel::Trace(L"DisplayColor: the colour mode could not be stored\n");
    }
}

void SetColourModeProgramWait(DWORD milliseconds) noexcept { g_programWait = milliseconds; }

int StartProcessInUserSession(const std::wstring& program, const std::wstring& arguments, bool hidden) noexcept {
    try {
        // Owns the process handle, which is closed on every way out, the timeout included. The
        // program itself is not ended then.
        ovel::UniqueHandle process;
        if (!StartInUserSession(program, arguments, hidden, &process) || !process) return 0;
        // A program that has not answered within the wait has not applied the
        // mode: only an exit code of 1 counts.
        if (ovel::WaitAsWorkStep(process.get(), g_programWait.load()) != WAIT_OBJECT_0) {
            ovel::Trace(L"DisplayColor: the colour-mode program did not end in time\n");
            return 0;
        }
        DWORD exitCode = 0;
        return ::GetExitCodeProcess(process.get(), &exitCode) && exitCode == 1 ? 1 : 0;
    } catch (...) {
        ovel::Trace(L"StartProcessInUserSession: failed (exception)\n");
        return 0;
    }
}

// The result is 1 in every case and does not tell whether the program succeeded; only the stored
// mode shows that.
int RunGfxColorMode(int mode) noexcept {
    try {
        const std::wstring program = ovel::ProgramFolder() + kColourModeProgram;
        if (StartProcessInUserSession(program, std::to_wstring(mode), true) == 1) WriteDisplayColorMode(mode);
    } catch (...) {
        ovel::Trace(L"RunGfxColorMode: failed (exception)\n");
    }
    return 1;
}

int SetNVidiaColorMode(int mode) noexcept {
    if (!TheColourLibrary().library) return 0;
    // Kept outside the block so that the COM scope has ended before the registry is written.
    bool done = false;
    {
        const ovel::ComScope com;
        if (auto set = Export<SetColourModeFn>("DllSetNVidiaColorMode")) done = set(mode) == 1;
    }
    if (done) WriteDisplayColorMode(mode);
    return done ? 1 : 0;
}

void ApplyDisplayColorMode(int mode) noexcept {
    // On a desktop chassis nothing is loaded, applied or stored.
    if (ChassisKind() == kChassisDesktop) return;
    InitColorLibrary();
    const ColourLibraryState& state = TheColourLibrary();
    if (state.intelColorSupport == 1) {
        RunGfxColorMode(mode);
    } else if (state.nvidiaColorSupport == 1) {
        SetNVidiaColorMode(mode);
    } else {
        // Table 4 goes in first, then the wanted one: mode 2 gives gamma(4), gamma(2).
        if (auto gamma = Export<SetGammaFn>("DllSetPredefinedGamma")) {
            gamma(kGammaTableBeforeMode);
            gamma(mode);
        }
        WriteDisplayColorMode(mode);
    }
}

}  // namespace ovelcmd::display
