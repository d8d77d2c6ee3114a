// The VIA and S3 back end: the S3 display library, and the vendors'
// display-switch component for the extended desktop on Vista.
#include <ovelcmd/display/vga_backends.h>

#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_mode.h>

#include <shlobj.h>

#include <cwchar>

namespace ovelcmd::display {
namespace {

using namespace gfx;

constexpr wchar_t kS3Library[] = L"S3Dapi32.dll";
constexpr wchar_t kNotInitiated[] = L"VIA Gfx is not initiated...";

// Kinds of an S3 device mask as the library reports them.
void MarkKinds(int mask, int (&kinds)[kKindCount], int value) {
    // Clearing first makes a kind that is absent from the mask read 0. The value tells the two
    // tables apart: callers pass 1 for connected and 2 for enabled.
    for (int& k : kinds) k = 0;
    switch (mask) {
        case kS3Crt: kinds[kKindCrt] = value; break;
        case kS3Lcd | kS3Crt: kinds[kKindLcd] = kinds[kKindCrt] = value; break;
        case kS3Tv: kinds[kKindTv] = value; break;
        case kS3Lcd | kS3Tv: kinds[kKindLcd] = kinds[kKindTv] = value; break;
        case kS3Dvi: kinds[kKindDvi] = value; break;
        case kS3Lcd | kS3Dvi: kinds[kKindLcd] = kinds[kKindDvi] = value; break;
        // The panel alone ends here, and so does a combination not listed above.
        default: kinds[kKindLcd] = value; break;
    }
}

}  // namespace

CVIA::CVIA(int osVersion) noexcept : os_(osVersion) {
    InitDisplaySwitchTables(m_context);
    // Until the first query the panel counts as connected and enabled, with the same 1 and 2 that
    // GetConnectedDisplays() writes.
    m_nConnected[kKindLcd] = 1;
    m_nEnabled[kKindLcd] = 2;
}

CVIA::~CVIA() {
    if (library_) {
        // The destructor body runs before the members are destroyed, so the library is still
        // loaded for this call. Finalize shares the signature of Initialize, hence the same
        // function type.
        auto finalize = Entry<S3InitializeFn>("S3Dsp_Finalize");
        if (!finalize || !finalize()) ::OutputDebugStringW(L"fail: FnFreeResources()");
    }
    ReleaseDisplaySwitch(m_context);
}

bool CVIA::Loaded() const noexcept {
    if (library_) return true;
    ::OutputDebugStringW(kNotInitiated);
    return false;
}

int CVIA::Initialize() {
    wchar_t folder[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder)) && folder[0]) {
        wchar_t path[MAX_PATH + 64];
        swprintf(path, MAX_PATH + 64, L"%ls\\s3graphics\\chrome3\\S3Dapi32.dll", folder);
        // With a full path, this flag makes Windows look for the DLL's own dependencies in the
        // DLL's folder instead of the program's.
        library_.reset(::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    }
    if (!library_) {
        ::OutputDebugStringW(L"Fail: loading S3Dapi32.dll from Program Files>S3Graphics");
        // Second choice: the copy in System32, tried when the Program Files folder is unknown or
        // its copy does not load.
        library_.reset(LoadVendorLibrary(kS3Library));
        if (!library_) return 0;
    }
    if (os_ >= 7) DetectGpuVendor(m_context);
    auto initialize = Entry<S3InitializeFn>("S3Dsp_Initialize");
    if (!initialize || !initialize()) {
        ::OutputDebugStringW(L"fail: FnS3Initialize()");
        return 0;
    }
    return 1;
}

// Targets 1, 2, 4 and 8 pick a single output, while 3, 5 and 9 pair the panel with another. The
// same pairs plus 0x100 mean an extended desktop, so 0x103 is the extended form of 3. An unlisted
// target falls back to the panel.
int CVIA::ChangeDisplayCombination(int target) {
    if (!Loaded()) return 0;
    int mask = kS3Lcd;
    switch (target) {
        case 1: mask = kS3Lcd; break;
        case 2: mask = kS3Crt; break;
        case 3: mask = kS3Lcd | kS3Crt; break;
        case 4: mask = kS3Tv; break;
        case 5: mask = kS3Lcd | kS3Tv; break;
        case 8: mask = kS3Dvi; break;
        case 9: mask = kS3Lcd | kS3Dvi; break;
        case 0x103: case 0x105: case 0x109:
            // The extended desktop bypasses the S3 library. On an os_ other than 7 nothing is
            // switched and the call still reports 1.
            return os_ == 7 ? ExtendDisplaySwitch(m_context, target) : 1;
        default: break;
    }
    auto setState = Entry<S3SetDevStateFn>("S3Dsp_SetDevState");
    S3DevState state;
    state.mask = mask;
    if (!setState || !setState(&state)) {
        ::OutputDebugStringW(L"fail: FnSetDevState()");
        return 0;
    }
    // The switch gets time to settle before the caller goes on: longer for a pair of outputs than
    // for one, and none for an unlisted target.
    if (target == 3 || target == 5 || target == 9) DisplayWait(1000);
    else if (target == 1 || target == 2 || target == 4 || target == 8) DisplayWait(700);
    return 1;
}

// The return value only tells whether the query worked; the answer is left in m_nConnected and
// m_nEnabled. If the connection query fails, both tables keep their former contents.
int CVIA::GetConnectedDisplays() {
    if (!Loaded()) return 0;
    auto connection = Entry<S3GetMaskFn>("S3Dsp_GetDevConnectionStatus");
    int mask = 0;
    if (!connection || !connection(&mask)) {
        ::OutputDebugStringW(L"fail: FnGetConnectedStatus()");
        return 0;
    }
    MarkKinds(mask, m_nConnected, 1);
    auto enabled = Entry<S3GetMaskFn>("S3Dsp_GetDevEnabledStatus");
    int on = 0;
    if (!enabled || !enabled(&on)) ::OutputDebugStringW(L"fail: FnGetDevEnabled()");
    MarkKinds(on, m_nEnabled, 2);
    return 1;
}

int CVIA::GetActiveDisplays() {
    if (!Loaded()) return 0;
    // The result tells whether the desktop is extended; it is not a list of outputs.
    return IsDesktopExtended();
}

// The angle comes back through degrees. A code outside the four known ones leaves degrees as the
// caller set it, yet the call returns 1, so callers should initialise it.
int CVIA::GetRotation(int, int& degrees) {
    if (!Loaded()) return 0;
    auto get = Entry<S3GetOrientationFn>("S3Dsp_GetOrientationState");
    int code = 0;
    if (!get || !get(&code)) {
        ::OutputDebugStringW(L"fail: FnGetDisplayRotation()");
        return 0;
    }
    switch (code) {
        case 0: degrees = 0; break;
        case 0x10: degrees = 90; break;
        case 3: degrees = 180; break;
        case 0x13: degrees = 270; break;
        default: break;
    }
    return 1;
}

int CVIA::SetRotation(int, int degrees, int, int) {
    if (!Loaded()) return 0;
    const int code = degrees == 90 ? 0x13 : degrees == 180 ? 3 : degrees == 270 ? 0x10 : 0;
    auto set = Entry<S3SetOrientationFn>("S3Dsp_SetOrientationState");
    if (!set || !set(code)) {
        ::OutputDebugStringW(L"fail: FnSetDisplayRotation()");
        return 0;
    }
    return 1;
}

// The flags are bits, worked through in a fixed order: output, rotation, resolution. A value of 6
// turns the picture upright and then sets the size. Rotation goes first because the size is meant
// for an upright screen. Only the loaded check and the resolution step can make the result 0.
int CVIA::SetOptimalResolution(int flags) {
    if (!Loaded()) return 0;
    if (flags & 0x1) ChangeDisplayCombination(1);
    if (flags & 0x4) {
        int degrees = 0;
        if (GetRotation(1, degrees) && degrees != 0) {
            auto set = Entry<S3SetOrientationFn>("S3Dsp_SetOrientationState");
            if (!set || !set(0)) ::OutputDebugStringW(L"fail: FnSetDisplayRotation()");
        }
    }
    if (flags & 0x2) {
        int width = 0, height = 0;
        GetMaxResolution(width, height);
        // The namespace is needed: inside the class the plain name would find this member instead
        // of the free function.
        if (!display::SetOptimalResolution(60, width, height, 32)) return 0;
    }
    return 1;
}

}  // namespace ovelcmd::display
