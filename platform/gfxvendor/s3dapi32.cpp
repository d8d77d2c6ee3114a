// S3 display library of the simulated notebook, over the topology's outputs.
// Component "S3Library": Calls, Absent, <Call>Results (see gfxsim.h).
#include "gfxsim.h"

#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kComponent[] = L"S3Library";

struct S3DevState {
    int one;
    int mask;
};

// Replaces only the answer: the setters have already changed the topology or orientation when they
// come here. The early returns for null pointers bypass it.
int Result(const wchar_t* call, int natural) {
    std::optional<long> injected = gfxsim::Injected(kComponent, call);
    return injected ? static_cast<int>(*injected) : natural;
}

// The library's bits differ from gfxsim's kind bits, so each is mapped by hand. Panel and CRT
// together give 3, the same value S3Dsp_SetDevState takes for that pair. Other kinds are dropped.
int MaskOf(unsigned kinds) {
    int mask = 0;
    if (kinds & (1u << gfxsim::kCrt)) mask |= 1;
    if (kinds & (1u << gfxsim::kLcd)) mask |= 2;
    if (kinds & (1u << gfxsim::kTv)) mask |= 4;
    if (kinds & (1u << gfxsim::kDvi)) mask |= 0x10;
    return mask;
}

void Record(const std::wstring& line) { gfxsim::Record(kComponent, line); }

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    return reason == DLL_PROCESS_ATTACH && gfxsim::Absent(kComponent) ? FALSE : TRUE;
}

int __cdecl S3Dsp_Initialize() {
    Record(L"S3Dsp_Initialize");
    return Result(L"S3Dsp_Initialize", 1);
}

int __cdecl S3Dsp_Finalize() {
    Record(L"S3Dsp_Finalize");
    return Result(L"S3Dsp_Finalize", 1);
}

int __cdecl S3Dsp_SetDevState(S3DevState* state) {
    if (!state) return 0;
    wchar_t line[64];
    swprintf(line, 64, L"S3Dsp_SetDevState %d 0x%x", state->one, state->mask);
    // Recorded before the mask is judged, so refused requests are listed as well.
    Record(line);
    int first = -1, second = -1;
    // Only these masks are accepted. Pairs put the panel first: 0x12 is 0x10 | 2, panel plus DVI.
    // Any other mask leaves first at -1.
    switch (state->mask) {
        case 1: first = gfxsim::kCrt; break;
        case 2: first = gfxsim::kLcd; break;
        case 3: first = gfxsim::kLcd; second = gfxsim::kCrt; break;
        case 4: first = gfxsim::kTv; break;
        case 6: first = gfxsim::kLcd; second = gfxsim::kTv; break;
        case 0x10: first = gfxsim::kDvi; break;
        case 0x12: first = gfxsim::kLcd; second = gfxsim::kDvi; break;
        default: break;
    }
    // The && chain keeps Show from running when the state's first field is not 1 or the mask was
    // not accepted.
    const bool ok = state->one == 1 && first >= 0 && gfxsim::Show(first, second, false);
    return Result(L"S3Dsp_SetDevState", ok ? 1 : 0);
}

int __cdecl S3Dsp_GetDevConnectionStatus(int* mask) {
    if (!mask) return 0;
    *mask = MaskOf(gfxsim::ConnectedKinds());
    return Result(L"S3Dsp_GetDevConnectionStatus", 1);
}

int __cdecl S3Dsp_GetDevEnabledStatus(int* mask) {
    if (!mask) return 0;
    *mask = MaskOf(gfxsim::ActiveKinds());
    return Result(L"S3Dsp_GetDevEnabledStatus", 1);
}

int __cdecl S3Dsp_GetOrientationState(int* code) {
    if (!code) return 0;
    // Indexed by quarter turns, so 180 degrees (2) reads as code 3. S3Dsp_SetOrientationState
    // holds the reverse mapping, and the two must change together.
    static constexpr int kCodes[4] = {0, 0x10, 3, 0x13};
    *code = kCodes[gfxsim::Orientation(0) & 3];
    return Result(L"S3Dsp_GetOrientationState", 1);
}

int __cdecl S3Dsp_SetOrientationState(int code) {
    wchar_t line[48];
    swprintf(line, 48, L"S3Dsp_SetOrientationState 0x%x", code);
    Record(line);
    // A code outside the table selects the default orientation, and the call still answers 1.
    const DWORD orientation = code == 0x10 ? DMDO_90 : code == 3 ? DMDO_180 : code == 0x13 ? DMDO_270 : DMDO_DEFAULT;
    gfxsim::SetOrientation(0, orientation);
    return Result(L"S3Dsp_SetOrientationState", 1);
}

}  // extern "C"
