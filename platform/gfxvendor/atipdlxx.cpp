// ATI display library of the simulated notebook: the displays are the
// topology's outputs, display index i the i-th output (mask 1 << i);
// controller 0 drives display device 0 and controller 1 device 1.
// Component "AtiLibrary": Calls, Absent, <Call>Results (see gfxsim.h), and
//   Adapter     the adapter index that answers (default 0)
//   Capability  the second value of GetCapabilities (default: connected outputs)
#include "gfxsim.h"

#include <simnb/state.h>

#include <cwchar>
#include <string>

namespace {

// Answers the ATI display calls from the simulated topology kept by gfxsim. Callers name displays
// by bit mask, while gfxsim works with output kinds, so the helpers translate between the two
// before a call reads or changes the layout. Changes go through gfxsim::Show.
// EnableExtendedDesktop stores a flag that SetConfiguration reads later, so extending through
// these two calls takes the flag first and the second controller's display after it.
constexpr wchar_t kComponent[] = L"AtiLibrary";

int TypeOf(int kind) {
    switch (kind) {
        case gfxsim::kLcd: return 1;
        case gfxsim::kCrt: return 2;
        case gfxsim::kTv: return 3;
        case gfxsim::kDvi: return 4;
        case gfxsim::kHdmi: return 6;
        default: return 8;
    }
}

int Adapter() { return static_cast<int>(simnb::GetDword(kComponent, L"Adapter", 0)); }

void Record(const wchar_t* format, int a = 0, int b = 0, int c = 0, int d = 0) {
    wchar_t line[160];
    swprintf(line, 160, format, a, b, c, d);
    gfxsim::Record(kComponent, line);
}

// An injected result replaces only the return value. Callers do their work before they get here,
// so a layout can change although the call reports failure.
int Result(const wchar_t* call, int natural) {
    std::optional<long> injected = gfxsim::Injected(kComponent, call);
    return injected ? static_cast<int>(*injected) : natural;
}

// Kind of the first display of a mask; -1 when none.
int KindOfMask(int mask) {
    // The lowest set bit that has an output wins: mask 0x6 gives the kind of output 1. The limit
    // of 31 keeps the shift inside a positive int.
    std::vector<gfxsim::Output> outputs = gfxsim::Outputs();
    for (size_t i = 0; i < outputs.size() && i < 31; ++i)
        if (mask & (1 << i)) return outputs[i].kind;
    return -1;
}

int MaskOfKind(int kind) {
    std::vector<gfxsim::Output> outputs = gfxsim::Outputs();
    for (size_t i = 0; i < outputs.size() && i < 31; ++i)
        if (outputs[i].kind == kind) return 1 << i;
    return 0;
}

bool ExtendedOn() { return simnb::GetDword(kComponent, L"ExtendedOn", 0) != 0; }

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    return reason == DLL_PROCESS_ATTACH && gfxsim::Absent(kComponent) ? FALSE : TRUE;
}

// Returns 0 past the last output, so a caller can count the index up from 0 until the call fails.
int __cdecl EnumDisplays(int adapter, int index, int* type) {
    std::vector<gfxsim::Output> outputs = gfxsim::Outputs();
    if (adapter != Adapter() || index < 0 || static_cast<size_t>(index) >= outputs.size()) return 0;
    if (type) *type = TypeOf(outputs[index].kind);
    return 1;
}

int __cdecl GetCapabilities(int adapter, int* count, int* second) {
    Record(L"GetCapabilities %d", adapter);
    if (adapter != Adapter()) return Result(L"GetCapabilities", -1);
    if (count) *count = 2;
    int connected = 0;
    for (const gfxsim::Output& o : gfxsim::Outputs()) connected += o.connected ? 1 : 0;
    if (second) *second = static_cast<int>(simnb::GetDword(kComponent, L"Capability", static_cast<DWORD>(connected)));
    return Result(L"GetCapabilities", 0);
}

int __cdecl GetConfiguration(int controller, int size, int* words) {
    const int source = controller - Adapter();
    // The size is in bytes: 8 covers the two ints written here. Words without a display stay 0.
    if (words && size >= 8) {
        words[0] = words[1] = 0;
        std::vector<int> kinds = gfxsim::KindsOnSource(static_cast<UINT32>(source));
        for (size_t i = 0; i < kinds.size() && i < 2; ++i) words[i] = MaskOfKind(kinds[i]);
    }
    return Result(L"GetConfiguration", source == 0 || source == 1 ? 0 : -1);
}

int __cdecl SetConfiguration(int controller, int size, int* words) {
    const int a = words && size >= 8 ? words[0] : 0, b = words && size >= 8 ? words[1] : 0;
    Record(L"SetConfiguration %d {0x%x,0x%x}", controller, a, b);
    // The first kind comes from whichever word is set, so {0, 0x2} counts as output 1 alone. A
    // second kind exists only when both words are set.
    const int first = a ? KindOfMask(a) : KindOfMask(b), second = a && b ? KindOfMask(b) : -1;
    bool ok = false;
    if (first >= 0 && controller == Adapter()) {
        std::vector<int> other = gfxsim::KindsOnSource(1);
        // In extended mode, one new display for the first controller keeps the other controller's
        // display, unless both would be the same one.
        if (ExtendedOn() && second < 0 && !other.empty() && other[0] != first) ok = gfxsim::Show(first, other[0], true);
        else ok = gfxsim::Show(first, second, false);
    } else if (first >= 0 && controller == Adapter() + 1 && ExtendedOn()) {
        // The second controller can only add to a layout, so the display already on source 0 is
        // kept as the first.
        std::vector<int> primary = gfxsim::KindsOnSource(0);
        ok = !primary.empty() && gfxsim::Show(primary[0], first, true);
    }
    return Result(L"SetConfiguration", ok ? 0 : 1);
}

int __cdecl GetConnectedDisplays(int adapter, int* mask) {
    if (!mask) return 0;
    *mask = 0;
    std::vector<gfxsim::Output> outputs = gfxsim::Outputs();
    for (size_t i = 0; i < outputs.size() && i < 8; ++i)
        if (outputs[i].connected && adapter == Adapter()) *mask |= 1 << i;
    return 1;
}

int __cdecl EnableExtendedDesktop(int adapter, int on) {
    Record(L"EnableExtendedDesktop %d %d", adapter, on);
    simnb::SetDword(kComponent, L"ExtendedOn", on ? 1 : 0);
    // Turning the mode on only stores the flag, but turning it off while extended also falls back
    // to the display on source 0.
    if (!on && gfxsim::Extended()) gfxsim::Show(gfxsim::KindsOnSource(0)[0], -1, false);
    return Result(L"EnableExtendedDesktop", 0);
}

int __cdecl GetDisplayInfo(int, int size, void* records) {
    // Two records of 36 bytes make 72; the orientation lies at offset 16 of each, that is at bytes
    // 16 and 52.
    if (!records || size < 72) return -1;
    auto* bytes = static_cast<BYTE*>(records);
    for (UINT32 device = 0; device < 2; ++device) {
        const int orientation = static_cast<int>(gfxsim::Orientation(device));
        memcpy(bytes + 36 * device + 16, &orientation, sizeof orientation);
    }
    return 0;
}

int __cdecl ATIDL_SetRotationAngle(int secondary, int code) {
    Record(L"ATIDL_SetRotationAngle %d %d", secondary, code);
    // Only the low two bits count, so code 5 sets orientation 1.
    gfxsim::SetOrientation(secondary ? 1 : 0, static_cast<DWORD>(code & 3));
    return 0;
}

int __cdecl ATIDL_SetActiveDisplays(int adapter, int* config) {
    if (!config) return -1;
    Record(L"ATIDL_SetActiveDisplays mode=%d first=0x%x second=0x%x count=%d", config[1], config[2], config[3],
           config[9]);
    (void)adapter;
    bool ok = false;
    const int first = KindOfMask(config[2]), second = KindOfMask(config[3]);
    // The mode and the display count must agree: mode 3 with one display, modes 2 and 1 with two,
    // of which only mode 1 extends. Other combinations change nothing and give -1 unless a result
    // is injected.
    if (config[0] == 64 && first >= 0) {
        if (config[1] == 3 && config[9] == 1) ok = gfxsim::Show(first, -1, false);
        else if (config[1] == 2 && config[9] == 2) ok = second >= 0 && gfxsim::Show(first, second, false);
        else if (config[1] == 1 && config[9] == 2) ok = second >= 0 && gfxsim::Show(first, second, true);
    }
    return Result(L"ATIDL_SetActiveDisplays", ok ? 0 : -1);
}

}  // extern "C"
