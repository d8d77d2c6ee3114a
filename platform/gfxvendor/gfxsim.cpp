/*
 * Presents the simulated notebook's stored topology as display kinds and switches it on request.
 * The topology is loaded afresh for each question and no copy is kept between calls, so a change
 * saved elsewhere is seen by the next call. Show and SetOrientation load it, alter their copy and
 * save it back. Show also stores which display came first, and KindsOnSource uses that to order a
 * clone. The functions at the end work on a component's stored settings: its call lines, its
 * absence flag and its queue of injected results.
 */
#include "gfxsim.h"

#include <simnb/display.h>
#include <simnb/state.h>

#include <cwchar>

namespace gfxsim {
namespace {

constexpr wchar_t kOrderComponent[] = L"GfxDisplays";

// Several technologies fold into one kind, for example the four analogue and Japanese D connectors
// into TV. -1 marks a technology without a kind; the mask and list builders below test for it,
// since it could not be used as a shift count.
int KindOfTechnology(UINT32 technology) {
    switch (static_cast<DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY>(technology)) {
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HD15: return kCrt;
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_SVIDEO:
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_COMPOSITE_VIDEO:
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_COMPONENT_VIDEO:
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_D_JPN: return kTv;
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DVI: return kDvi;
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI: return kHdmi;
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DISPLAYPORT_EXTERNAL: return kDp;
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_MIRACAST: return kWiDi;
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_LVDS:
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DISPLAYPORT_EMBEDDED:
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_UDI_EMBEDDED:
        case DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL: return kLcd;
        default: return -1;
    }
}

// The first connected output in topology order wins when two are of the same kind. The pointer
// refers into `t.outputs`, so it holds only while `t` lives and its outputs are not added to or
// removed.
simnb::SimOutput* ConnectedOfKind(simnb::SimDisplayTopology& t, int kind) {
    for (simnb::SimOutput& o : t.outputs)
        if (o.connected && KindOfTechnology(o.technology) == kind) return &o;
    return nullptr;
}

}  // namespace

std::vector<Output> Outputs() {
    std::vector<Output> list;
    for (const simnb::SimOutput& o : simnb::LoadDisplayTopology().outputs)
        list.push_back({KindOfTechnology(o.technology), o.connected, o.active, o.source, o.prefWidth, o.prefHeight});
    return list;
}

// An active output counts even when it is not marked connected. LCD (0) and HDMI (4) give 0x01 |
// 0x10 = 0x11.
unsigned ConnectedKinds() {
    unsigned kinds = 0;
    for (const Output& o : Outputs())
        if (o.kind >= 0 && (o.connected || o.active)) kinds |= 1u << o.kind;
    return kinds;
}

unsigned ActiveKinds() {
    unsigned kinds = 0;
    for (const Output& o : Outputs())
        if (o.kind >= 0 && o.active) kinds |= 1u << o.kind;
    return kinds;
}

std::vector<int> KindsOnSource(UINT32 source) {
    std::vector<int> kinds;
    for (const Output& o : Outputs())
        if (o.kind >= 0 && o.active && o.source == source) kinds.push_back(o.kind);
    // The topology keeps no order within a clone: the stand-ins remember its first display.
    const int first = static_cast<int>(simnb::GetDword(kOrderComponent, L"CloneFirst", 0));
    // Starts at 1 because a kind already in front needs no move. With kinds {0, 4} and a
    // remembered 4, the 4 is taken out and put in front, giving {4, 0}. A remembered kind that is
    // not on this source changes nothing.
    for (std::size_t i = 1; i < kinds.size(); ++i) {
        if (kinds[i] == first) {
            kinds.erase(kinds.begin() + static_cast<std::ptrdiff_t>(i));
            kinds.insert(kinds.begin(), first);
            break;
        }
    }
    return kinds;
}

bool Extended() { return !KindsOnSource(1).empty() && !KindsOnSource(0).empty(); }

bool Show(int first, int second, bool extend) {
    // A display that refuses every apply refuses the vendors' switches too.
    if (simnb::GetDword(simnb::kDisplayComponent, L"ApplyError", 0) != 0) return false;
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    simnb::SimOutput* one = ConnectedOfKind(t, first);
    simnb::SimOutput* two = second >= 0 ? ConnectedOfKind(t, second) : nullptr;
    // `two == one` catches a request for the same kind twice, since both lookups then return the
    // same output. The checks come before the first change to the topology.
    if (!one || (second >= 0 && (!two || two == one))) return false;
    // Everything goes dark first, so displays that are not part of the request do not stay active.
    for (simnb::SimOutput& o : t.outputs) o.active = false;
    one->active = true;
    one->source = 0;
    if (two) {
        two->active = true;
        two->source = extend ? 1 : 0;
    }
    if (!t.devices.empty()) {
        t.devices[0].x = t.devices[0].y = 0;
        if (t.devices.size() > 1) {
            // An extended second device starts at the right edge of the first: with a width of
            // 1366 its x is 1366. In a clone both start at 0.
            t.devices[1].x = extend ? static_cast<LONG>(t.devices[0].mode.width) : 0;
            t.devices[1].y = 0;
        }
    }
    t.UpdateAttachment();
    simnb::SetDword(kOrderComponent, L"CloneFirst", static_cast<DWORD>(first));
    return simnb::SaveDisplayTopology(t);
}

DWORD Orientation(UINT32 device) {
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    return device < t.devices.size() ? t.devices[device].orientation : DMDO_DEFAULT;
}

void SetOrientation(UINT32 device, DWORD orientation) {
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    // An index beyond the devices is ignored without notice; Orientation answers DMDO_DEFAULT for
    // it.
    if (device >= t.devices.size()) return;
    t.devices[device].orientation = orientation;
    simnb::SaveDisplayTopology(t);
}

void Record(const wchar_t* component, const std::wstring& line) { simnb::AppendLine(component, L"Calls", line); }

bool Absent(const wchar_t* component) { return simnb::GetDword(component, L"Absent", 0) == 1; }

// Takes the front line of the queue and stores the rest. With lines "5" and "0" the first call
// gives 5, the second 0 and the third nullopt, which tells the caller to use its own result. Base
// 0 lets a line be decimal or 0x hexadecimal.
std::optional<long> Injected(const wchar_t* component, const std::wstring& call) {
    const std::wstring name = call + L"Results";
    std::vector<std::wstring> lines = simnb::GetLines(component, name);
    if (lines.empty()) return std::nullopt;
    const long value = std::wcstol(lines.front().c_str(), nullptr, 0);
    lines.erase(lines.begin());
    simnb::SetLines(component, name, lines);
    return value;
}

}  // namespace gfxsim
