/*
 * Turns the simulated display topology into text lines of the state store and back.
 * LoadDisplayTopology gives the caller a separate copy, which can be changed, have its flags
 * worked out again by UpdateAttachment, and be stored with SaveDisplayTopology. Nothing changed in
 * the copy reaches the store before that save. Fields are known by position alone, so loading and
 * saving must keep the same order and number bases.
 */
#include "simnb/display.h"

#include "simnb/state.h"

#include <cwchar>

namespace simnb {
namespace {

// Empty parts are kept so that later fields hold their positions: "a||b" gives "a", "" and "b". An
// empty line gives one empty part, never an empty list.
std::vector<std::wstring> Split(const std::wstring& line, wchar_t sep) {
    std::vector<std::wstring> parts;
    size_t from = 0;
    for (;;) {
        size_t at = line.find(sep, from);
        parts.push_back(line.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from));
        if (at == std::wstring::npos) break;
        from = at + 1;
    }
    return parts;
}

// A missing, empty or non-numeric field reads as 0, so a short line still loads.
unsigned long Num(const std::vector<std::wstring>& f, size_t i, int base = 10) {
    return i < f.size() ? std::wcstoul(f[i].c_str(), nullptr, base) : 0;
}

std::wstring ModeText(const SimMode& m) {
    return std::to_wstring(m.width) + L"x" + std::to_wstring(m.height) + L"x" + std::to_wstring(m.bpp) + L"x" +
           std::to_wstring(m.hz);
}

// Depth and rate may be left out: "1280x800" becomes 32 bpp at 60 Hz, and "1280x800x16" 16 bpp at
// 60 Hz.
SimMode ModeOf(const std::wstring& text) {
    std::vector<std::wstring> f = Split(text, L'x');
    SimMode m;
    m.width = Num(f, 0);
    m.height = Num(f, 1);
    m.bpp = f.size() > 2 ? Num(f, 2) : 32;
    m.hz = f.size() > 3 ? Num(f, 3) : 60;
    return m;
}

// Writes no "0x"; Num reads the digits back with base 16.
std::wstring Hex(UINT32 v) {
    wchar_t buf[16];
    swprintf(buf, 16, L"%x", v);
    return buf;
}

}  // namespace

// The pointer leads into the outputs vector, so adding or removing outputs can invalidate it. Null
// means no output has the id; with duplicates the first one wins.
SimOutput* SimDisplayTopology::Output(UINT32 targetId) {
    for (SimOutput& o : outputs)
        if (o.targetId == targetId) return &o;
    return nullptr;
}

void SimDisplayTopology::UpdateAttachment() {
    // Both flags are cleared first so that a device whose last active output went away ends up
    // detached; its other flags stay.
    for (SimDisplayDevice& d : devices) d.flags &= ~(DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE);
    // Outputs that share a source set the same flag again, and a source beyond the device list is
    // ignored.
    for (const SimOutput& o : outputs)
        if (o.active && o.source < devices.size()) devices[o.source].flags |= DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    for (SimDisplayDevice& d : devices) {
        // The primary device is the first attached one at 0,0, so positions must be final before
        // this runs. With no attached device there, none is primary.
        if ((d.flags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) && d.x == 0 && d.y == 0) {
            d.flags |= DISPLAY_DEVICE_PRIMARY_DEVICE;
            break;
        }
    }
}

SimDisplayTopology LoadDisplayTopology() {
    SimDisplayTopology t;
    // The struct's own value is passed as the default, so a store without the id keeps 0x1234.
    t.luidLow = GetDword(kDisplayComponent, L"LuidLow", t.luidLow);
    t.luidHigh = GetDword(kDisplayComponent, L"LuidHigh", t.luidHigh);
    for (const std::wstring& line : GetLines(kDisplayComponent, L"Devices")) {
        std::vector<std::wstring> f = Split(line, L'|');
        SimDisplayDevice d;
        d.name = f.size() > 0 ? f[0] : L"";
        d.string = f.size() > 1 ? f[1] : L"";
        d.deviceId = f.size() > 2 ? f[2] : L"";
        d.flags = Num(f, 3, 16);
        d.mode = {static_cast<DWORD>(Num(f, 4)), static_cast<DWORD>(Num(f, 5)), static_cast<DWORD>(Num(f, 6)),
                  static_cast<DWORD>(Num(f, 7))};
        d.orientation = Num(f, 8);
        // Positions are signed: a device to the left of the primary one can have x = -1280.
        d.x = static_cast<LONG>(std::wcstol(f.size() > 9 ? f[9].c_str() : L"0", nullptr, 10));
        d.y = static_cast<LONG>(std::wcstol(f.size() > 10 ? f[10].c_str() : L"0", nullptr, 10));
        // Splitting an empty mode list gives one empty part, which would become a 0x0 mode if it
        // were not skipped.
        if (f.size() > 11)
            for (const std::wstring& m : Split(f[11], L' '))
                if (!m.empty()) d.modes.push_back(ModeOf(m));
        t.devices.push_back(std::move(d));
    }
    for (const std::wstring& line : GetLines(kDisplayComponent, L"Outputs")) {
        std::vector<std::wstring> f = Split(line, L'|');
        SimOutput o;
        o.targetId = Num(f, 0, 16);
        o.technology = Num(f, 1, 16);
        o.connected = Num(f, 2) != 0;
        o.active = Num(f, 3) != 0;
        o.source = Num(f, 4);
        o.prefWidth = Num(f, 5);
        o.prefHeight = Num(f, 6);
        o.refreshNum = Num(f, 7);
        o.refreshDen = Num(f, 8);
        // The error is stored as an unsigned number, so -2 is written as 4294967294 and the cast
        // turns it back into -2.
        o.error = static_cast<LONG>(Num(f, 9));
        t.outputs.push_back(o);
    }
    return t;
}

bool SaveDisplayTopology(const SimDisplayTopology& t) {
    bool ok = SetDword(kDisplayComponent, L"LuidLow", t.luidLow) && SetDword(kDisplayComponent, L"LuidHigh", t.luidHigh);
    std::vector<std::wstring> devices;
    for (const SimDisplayDevice& d : t.devices) {
        std::wstring modes;
        for (const SimMode& m : d.modes) modes += (modes.empty() ? L"" : L" ") + ModeText(m);
        // The order must match the indexes in LoadDisplayTopology, from the name at 0 to the modes
        // at 11.
        devices.push_back(d.name + L"|" + d.string + L"|" + d.deviceId + L"|" + Hex(d.flags) + L"|" +
                          std::to_wstring(d.mode.width) + L"|" + std::to_wstring(d.mode.height) + L"|" +
                          std::to_wstring(d.mode.bpp) + L"|" + std::to_wstring(d.mode.hz) + L"|" +
                          std::to_wstring(d.orientation) + L"|" + std::to_wstring(d.x) + L"|" + std::to_wstring(d.y) +
                          L"|" + modes);
    }
    std::vector<std::wstring> outputs;
    for (const SimOutput& o : t.outputs) {
        outputs.push_back(Hex(o.targetId) + L"|" + Hex(o.technology) + L"|" + (o.connected ? L"1" : L"0") + L"|" +
                          (o.active ? L"1" : L"0") + L"|" + std::to_wstring(o.source) + L"|" +
                          std::to_wstring(o.prefWidth) + L"|" + std::to_wstring(o.prefHeight) + L"|" +
                          std::to_wstring(o.refreshNum) + L"|" + std::to_wstring(o.refreshDen) + L"|" +
                          std::to_wstring(static_cast<unsigned long>(o.error)));
    }
    // The call stands before "&& ok" so that the lists are still written after an earlier failure;
    // the result then reports that something failed, not what.
    ok = SetLines(kDisplayComponent, L"Devices", devices) && ok;
    ok = SetLines(kDisplayComponent, L"Outputs", outputs) && ok;
    return ok;
}

}  // namespace simnb
