// The vendors' display-switch component: one COM class per graphics vendor
// that lists, queries and sets the displays of the adapter's views.
#include <ovelcmd/display/vga_backends.h>

#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_mode.h>

#include <cstring>
#include <cwchar>
#include <vector>

namespace ovelcmd::display {
namespace {

using namespace gfx;

// One row per vendor, in the same order as kViews and kVendorClasses, because one index selects
// from all three. An id may occur twice in a row, as 0x111 does.
constexpr ULONG kIds[4][5] = {
    {0x10000000, 0x10000001, 0x10000000, 0x10000003, 0x10000002},  // ATI
    {0x110, 0x100, 0x200, 0x111, 0x111},                           // nVidia
    {0x4070400, 0x1010100, 0x2090200, 0x3030300, 0x3030300},       // Intel
    {2, 1, 0x200, 0x111, 0x111},                                   // VIA
};
constexpr ULONG kViews[4][2] = {{0, 1}, {0xde000001, 0xde000002}, {0, 1}, {1, 2}};

struct VendorClass {
    const wchar_t* venId;
    const CLSID* clsid;
};
const VendorClass kVendorClasses[4] = {{L"VEN_1002", &kDisplaySwitchAti},
                                       {L"VEN_10DE", &kDisplaySwitchNvidia},
                                       {L"VEN_8086", &kDisplaySwitchIntel},
                                       {L"VEN_1106", &kDisplaySwitchVia}};

// Index into the id table of a display bit: LCD, CRT, TV, DVI, HDMI.
int IdIndexOf(int bit) {
    switch (bit) {
        case 0x01: return 0;
        case 0x02: return 1;
        case 0x04: return 2;
        case 0x08: return 3;
        case 0x10: return 4;
        default: return -1;
    }
}

// The display bit of an id, 0 when the id is none of the vendor's.
int BitOfId(const DisplaySwitchContext& c, ULONG id) {
    // The first match wins. In the nVidia row 0x111 stands under both DVI and HDMI, so it reads
    // back as DVI, 0x08.
    static constexpr int kBits[5] = {0x01, 0x02, 0x04, 0x08, 0x10};
    for (int i = 0; i < 5; ++i)
        if (c.ids[i] == id) return kBits[i];
    return 0;
}

// The adapter's view ids, its display ids, and the ids of the displays shown in the first view.
struct Lists {
    std::vector<ULONG> views, displays, first;
};

// Each list is read in two calls: one with a null buffer for the count, one to fill the buffer.
// The resize afterwards follows the count that the second call reports. Returns false when there
// is no view to query.
bool ListAll(DisplaySwitchContext& c, Lists& lists) {
    auto list = [&c](ULONG kind, std::vector<ULONG>& out) {
        ULONG count = 0;
        c.object->List(c.adapterKey, &count, nullptr, kind);
        out.assign(count, 0);
        if (count) c.object->List(c.adapterKey, &count, out.data(), kind);
        out.resize(count);
    };
    list(kListViews, lists.views);
    list(kListDisplays, lists.displays);
    if (lists.views.empty()) return false;
    ULONG count = 0;
    c.object->Query(c.adapterKey, lists.views[0], &count, nullptr);
    lists.first.assign(count, 0);
    if (count) c.object->Query(c.adapterKey, lists.views[0], &count, lists.first.data());
    lists.first.resize(count);
    return true;
}

}  // namespace

// Has to run before DetectGpuVendor, which points ids and views into the tables copied here. It
// resets the context without releasing an object, so ReleaseDisplaySwitch comes first on a context
// in use.
void InitDisplaySwitchTables(DisplaySwitchContext& context) noexcept {
    context = DisplaySwitchContext();
    memcpy(context.vendorIds, kIds, sizeof kIds);
    memcpy(context.vendorViews, kViews, sizeof kViews);
}

// The object goes before COM is closed, since its code may be unloaded with COM. CoUninitialize
// counts per thread, so this belongs on the thread that ran DetectGpuVendor.
void ReleaseDisplaySwitch(DisplaySwitchContext& context) noexcept {
    if (context.object) {
        context.object->Release();
        context.object = nullptr;
    }
    for (; context.comInits > 0; --context.comInits) ::CoUninitialize();
}

void DetectGpuVendor(DisplaySwitchContext& context) noexcept {
    // Only an initialisation that succeeded is balanced (by ReleaseDisplaySwitch).
    if (SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) ++context.comInits;
    const DisplayApi& api = DisplayFunctions();
    DISPLAY_DEVICEW device = {};
    device.cb = sizeof(device);
    // The size is set again before each call because Windows requires it on entry.
    for (DWORD i = 0; api.EnumDisplayDevicesW(nullptr, i, &device, 0); ++i, device.cb = sizeof(device)) {
        if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)) continue;
        int vendor = -1;
        for (int v = 0; v < 4; ++v)
            if (std::wcsstr(device.DeviceID, kVendorClasses[v].venId)) vendor = v;
        if (vendor < 0) {
            // An unknown adapter on the desktop ends the search. With ids and views null, Apply
            // and Query refuse with 0; an object from an earlier device stays until
            // ReleaseDisplaySwitch.
            context.ids = nullptr;
            context.views = nullptr;
            context.vendor = -1;
            return;
        }
        // A later device replaces the object of an earlier one.
        if (context.object) {
            context.object->Release();
            context.object = nullptr;
        }
        void* object = nullptr;
        if (FAILED(::CoCreateInstance(*kVendorClasses[vendor].clsid, nullptr, CLSCTX_INPROC_SERVER, kDisplaySwitchIid,
                                      &object)) ||
            !object) {
            context.object = nullptr;
            return;
        }
        context.object = static_cast<IDisplaySwitch*>(object);
        wcsncpy(context.adapterKey, device.DeviceKey, 259);
        context.adapterKey[259] = L'\0';
        // These point into the context itself, so a copied context would still refer to the tables
        // of the first.
        context.ids = context.vendorIds[vendor];
        context.views = context.vendorViews[vendor];
        // One more than the row index: Intel, row 2, becomes 3.
        context.vendor = vendor + 1;
    }
}

// The low byte of a target names the displays by bit. A plain combination such as 3 is a clone led
// by the panel, 0x1000 a clone led by the other display, 0x100 an extended desktop with the panel
// first and 0x200 one with the other display first. Returns 0 when the context is incomplete; an
// unknown target returns 1 and changes nothing.
int ApplyDisplaySwitch(DisplaySwitchContext& c, int target) noexcept {
    if (!c.object || !c.adapterKey[0] || !c.ids || !c.views) return 0;
    Lists lists;
    ListAll(c, lists);
    const ULONG lcd = c.ids[0];
    const int bits = target & 0xFF;
    // Drops the panel's bit to find the other display: 0x205 has the low byte 5, which leaves 4,
    // index 2, TV.
    const int external = IdIndexOf(bits & ~1) >= 0 ? IdIndexOf(bits & ~1) : IdIndexOf(target & 0x1E);
    // The first view the component lists is preferred; the vendor's fixed view stands in when the
    // list is empty.
    const ULONG first = lists.views.empty() ? c.views[0] : lists.views[0];
    ULONG ids[2] = {};
    switch (target) {
        case 1: case 2: case 4: case 8: case 0x10:
            ids[0] = c.ids[IdIndexOf(target)];
            c.object->Set(c.adapterKey, first, 1, ids);
            break;
        case 3: case 5: case 9: case 0x11:
            ids[0] = lcd;
            ids[1] = c.ids[external];
            c.object->Set(c.adapterKey, first, 2, ids);
            break;
        case 0x1003: case 0x1005: case 0x1008: case 0x1011: {
            // Spelled out because 0x1008 lacks the panel bit that the other three codes carry.
            const int index = target == 0x1003 ? 1 : target == 0x1005 ? 2 : target == 0x1008 ? 3 : 4;
            ids[0] = c.ids[index];
            ids[1] = lcd;
            c.object->Set(c.adapterKey, first, 2, ids);
            break;
        }
        case 0x103: case 0x105: case 0x109: case 0x111:
        case 0x203: case 0x205: case 0x209: case 0x211: {
            const bool panelFirst = (target & 0x100) != 0;
            ULONG one = panelFirst ? lcd : c.ids[external];
            ULONG two = panelFirst ? c.ids[external] : lcd;
            // An extended desktop gives each view one display. For 0x203 the first view gets the
            // CRT and the second the panel.
            c.object->Set(c.adapterKey, c.views[0], 1, &one);
            c.object->Set(c.adapterKey, c.views[1], 1, &two);
            break;
        }
        default:
            return 1;
    }
    c.object->Apply();
    return 1;
}

// Translates the current state back into a target code. It returns 1 even when the state can't be
// read and then leaves target alone, so the caller must set a start value.
int QueryDisplaySwitch(DisplaySwitchContext& c, int& target) noexcept {
    if (!c.object || !c.adapterKey[0] || !c.ids || !c.views) return 0;
    Lists lists;
    ListAll(c, lists);
    auto extendedCode = [](int bit, int base) {
        // For bit 0x04 and base 0x200 this gives 0x205.
        return bit == 0x02 ? base + 3 : bit == 0x04 ? base + 5 : bit == 0x08 ? base + 9 : base + 0x11;
    };
    if (lists.first.size() == 1) {
        const int bit = BitOfId(c, lists.first[0]);
        if (!IsDesktopExtended()) {
            if (bit) target = bit;
            return 1;
        }
        ULONG count = 0;
        c.object->Query(c.adapterKey, c.views[1], &count, nullptr);
        std::vector<ULONG> second(count, 0);
        if (count) c.object->Query(c.adapterKey, c.views[1], &count, second.data());
        second.resize(count);
        const int secondBit = second.empty() ? 0 : BitOfId(c, second[0]);
        // An external display in the first view gives a 0x200 code. With the panel there and an
        // external display in the second view it is a 0x100 code: panel and CRT give 0x103.
        // Anything else counts as the panel alone.
        if (bit && bit != 0x01) target = extendedCode(bit, 0x200);
        else if (secondBit && secondBit != 0x01) target = extendedCode(secondBit, 0x100);
        else target = 1;
        return 1;
    }
    if (lists.first.size() >= 2) {
        const int one = BitOfId(c, lists.first[0]), two = BitOfId(c, lists.first[1]);
        // Two displays in one view are a clone. Panel then CRT gives 2 | 1 = 3, CRT then panel
        // gives 0x1003, and an unknown first id counts as the panel alone.
        if (one == 0x01) target = two == 0 ? 1 : two == 0x01 ? 1 : two | 1;
        else if (one == 0) target = 1;
        else target = one == 0x02 ? 0x1003 : one == 0x04 ? 0x1005 : one == 0x08 ? 0x1008 : 0x1011;
    }
    return 1;
}

void ExtendToSecondDisplay() noexcept {
    const DisplayApi& api = DisplayFunctions();
    DISPLAY_DEVICEW device = {};
    device.cb = sizeof(device);
    if (!api.EnumDisplayDevicesW(nullptr, 1, &device, 0)) return;
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY | DM_POSITION;
    mode.dmPelsWidth = 1024;
    mode.dmPelsHeight = 768;
    mode.dmBitsPerPel = 32;
    mode.dmDisplayFrequency = 60;
    // Places the second screen at the right edge of a primary screen 1024 pixels wide.
    mode.dmPosition.x = 1024;
    mode.dmPosition.y = 0;
    // CDS_NORESET only stores the mode; the call with a null mode after it makes Windows apply
    // what was stored.
    api.ChangeDisplaySettingsExW(device.DeviceName, &mode, nullptr, CDS_UPDATEREGISTRY | CDS_NORESET, nullptr);
    api.ChangeDisplaySettingsW(nullptr, 0);
}

// For an nVidia adapter, or a target that is no extended one, the component does the whole switch.
// Otherwise it first shows the leading display alone and Windows then extends the desktop.
int ExtendDisplaySwitch(DisplaySwitchContext& c, int target) noexcept {
    if (c.vendor == kVendorNvidia || target < 0x103 || target > 0x219) {
        ApplyDisplaySwitch(c, target);
        return 1;
    }
    // The display that must be on by itself first: the panel for the 0x100 codes, the external
    // display for the 0x200 codes, so 0x205 gives 4.
    int alone = 0;
    switch (target) {
        case 0x103: case 0x105: case 0x109: case 0x111: alone = 1; break;
        case 0x203: alone = 2; break;
        case 0x205: alone = 4; break;
        case 0x209: alone = 8; break;
        case 0x211: alone = 0x10; break;
        default:
            ExtendToSecondDisplay();
            return 1;
    }
    // If the query can't tell the state, 0 remains, which matches no display and so forces the
    // switch.
    int current = 0;
    if (!QueryDisplaySwitch(c, current)) return 0;
    if (current != alone) {
        ApplyDisplaySwitch(c, alone);
        // The pause lets the switch settle before the desktop is extended; 0x105, with the TV,
        // gets the longer one.
        DisplayWait(target == 0x105 ? 1000 : 300);
    }
    ExtendToSecondDisplay();
    return 1;
}

}  // namespace ovelcmd::display
