// The ATI back ends: the display library's classic entry points before
// Vista, its ATIDL_ entry points from Vista on.
#include <ovelcmd/display/vga_backends.h>

#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_mode.h>

namespace ovelcmd::display {
namespace {

using namespace gfx;

constexpr wchar_t kAtiLibrary[] = L"atipdlxx.dll";

// Both TV types map to one kind. PeelConnected skips a display whose type gives -1.
int KindOfAtiType(int type) {
    switch (type) {
        case kAtiLcd: return kKindLcd;
        case kAtiCrt: return kKindCrt;
        case kAtiTv:
        case kAtiTv2: return kKindTv;
        case kAtiDvi: return kKindDvi;
        case kAtiHdmi: return kKindHdmi;
        default: return -1;
    }
}

}  // namespace

// A display's mask is the bit at its position in the enumeration: a type found at index 3 gives 1
// << 3 = 8. When the type is not found, the mask passed in comes back unchanged.
int CATI::FindMask(int adapter, int type, int mask) {
    auto enumDisplays = Entry<AtiEnumDisplaysFn>("EnumDisplays");
    if (!enumDisplays) return mask;
    int i = 0, found = -1, t = 0;
    for (; enumDisplays(adapter, i, &t); ++i) {
        if (t == type) {
            found = i;
            break;
        }
    }
    if (found >= 0) mask = 1 << found;
    if (GetActiveDisplays()) {
        // With both controllers in use the search goes on at the next adapter, from the index
        // where the first search stopped, and a hit there replaces the first one.
        for (; enumDisplays(adapter + 1, i, &t); ++i) {
            if (t == type) {
                mask = 1 << i;
                break;
            }
        }
    }
    return mask;
}

void CATI::FindMasks(int adapter, bool withHdmi) {
    m_nLcdMask = FindMask(adapter, kAtiLcd, m_nLcdMask);
    m_nCrtMask = FindMask(adapter, kAtiCrt, m_nCrtMask);
    m_nTvMask = FindMask(adapter, kAtiTv, m_nTvMask);
    m_nDviMask = FindMask(adapter, kAtiDvi, m_nDviMask);
    // The HDMI mask goes into the table by kind; CATIVista::Initialize copies it to m_nHdmiMask.
    if (withHdmi) m_nKindMask[kKindHdmi] = FindMask(adapter, kAtiHdmi, m_nKindMask[kKindHdmi]);
}

int CATI::Initialize() {
    library_.reset(LoadVendorLibrary(kAtiLibrary));
    if (!library_) return 0;
    FindMasks(0, false);
    return 1;
}

// A missing entry point gives -1, which ChangeDisplayCombination can't mistake for the driver's 0,
// its success value. The 8 is the size in bytes of the two words.
int CATI::SetConfig(int controller, int first, int second) {
    auto set = Entry<AtiSetConfigurationFn>("SetConfiguration");
    if (!set) return -1;
    int words[2] = {first, second};
    return set(controller, 8, words);
}

int CATI::ChangeDisplayCombination(int target) {
    auto capabilities = Entry<AtiGetCapabilitiesFn>("GetCapabilities");
    if (!capabilities) return 0;
    int count = 0, second = 0;
    capabilities(0, &count, &second);
    auto tvConnected = [this] {
        auto connected = Entry<AtiGetConnectedDisplaysFn>("GetConnectedDisplays");
        int mask = 0;
        if (connected) connected(0, &mask);
        return (mask & m_nTvMask) != 0;
    };
    // A single display or a clone needs the extended desktop off first, which is done only when
    // both controllers show something.
    auto extendedOff = [this] {
        if (GetActiveDisplays()) EnableExtendedDesktop(0);
    };
    int result = 0;
    switch (target) {
        case 4:
            // A TV that is not connected is refused before anything changes; otherwise the case
            // shares the code below.
            if (!tvConnected()) return 0;
            [[fallthrough]];
        case 1:
        case 2:
        case 8: {
            const int mask = target == 1 ? m_nLcdMask : target == 2 ? m_nCrtMask : target == 4 ? m_nTvMask : m_nDviMask;
            extendedOff();
            result = SetConfig(0, mask, 0);
            break;
        }
        case 5:
            if (!tvConnected()) return 0;
            [[fallthrough]];
        case 3:
        case 9: {
            const int x = target == 3 ? m_nCrtMask : target == 5 ? m_nTvMask : m_nDviMask;
            extendedOff();
            // A clone is sent in both orders, and the answer to the second call, with the panel
            // first, decides the result.
            SetConfig(0, x, m_nLcdMask);
            result = SetConfig(0, m_nLcdMask, x);
            break;
        }
        case 0x103: case 0x105: case 0x109: case 0x203: case 0x205: case 0x209: {
            // The low byte selects the external display: 0x105 gives 5, the TV.
            const int kind = target & 0xFF;
            const int x = kind == 3 ? m_nCrtMask : kind == 5 ? m_nTvMask : m_nDviMask;
            auto extend = Entry<AtiEnableExtendedDesktopFn>("EnableExtendedDesktop");
            // Extending is switched off while single displays are set on the first controller,
            // then on again before each controller gets its own. These targets return 1 whatever
            // the driver answers.
            if (extend) extend(1, 0);
            SetConfig(0, x, 0);
            SetConfig(0, m_nLcdMask, 0);
            if (extend) extend(1, 1);
            SetConfig(0, (target & 0x200) ? x : m_nLcdMask, 0);
            SetConfig(1, 0, x);
            return 1;
        }
        default:
            result = SetConfig(0, 0, 0);
            break;
    }
    if (result == 0) return 1;
    ::OutputDebugStringW(L"fail: FnSetConfiguration");
    return 0;
}

// The bits of flags ask for separate steps: 1 shows the panel alone, 4 turns it upright, 2 sets
// the largest mode. The panel comes first so that the other two steps act on it.
int CATI::SetOptimalResolution(int flags) {
    if (!library_) return 0;
    if (flags & 0x1) {
        EnableExtendedDesktop(0);
        ChangeDisplayCombination(1);
    }
    if (flags & 0x4) {
        int degrees = 0;
        if (GetRotation(1, degrees) && degrees != 0) SetRotation(1, 0, 0, 0);
    }
    if (flags & 0x2) {
        int width = 640, height = 480;
        LargestDeviceMode(0, width, height);
        if (!display::SetOptimalResolution(60, width, height, 32)) return 0;
    }
    return 1;
}

// Reads the configuration of two neighbouring controllers. The result is -1 when an entry point is
// missing or a read gives a negative value, 1 when a read gives another non-zero value, and 0 when
// both give zero.
int CATI::ReadConfigs(int adapter, int (&a)[8], int (&b)[8], int words) {
    auto capabilities = Entry<AtiGetCapabilitiesFn>("GetCapabilities");
    auto get = Entry<AtiGetConfigurationFn>("GetConfiguration");
    if (!capabilities || !get) return -1;
    int count = 0, second = 0;
    capabilities(adapter, &count, &second);
    if (words == 0) words = count;
    // The arrays hold eight words, so a driver count outside 1 to 8 falls back to 2: a count of 12
    // reads 8 bytes, not 48.
    if (words <= 0 || words > 8) words = 2;
    const int ra = get(adapter, 4 * words, a);
    const int rb = get(adapter + 1, 4 * words, b);
    return ra < 0 || rb < 0 ? -1 : (ra != 0 || rb != 0 ? 1 : 0);
}

int CATI::GetActiveDisplays() {
    int a[8] = {}, b[8] = {};
    if (ReadConfigs(0, a, b, 2) < 0) return 0;
    // Both controllers must drive a display to count as active together. The arrays start at zero,
    // so a word the driver did not write counts as no display.
    return (a[0] || a[1]) && (b[0] || b[1]) ? 1 : 0;
}

// The 1 says that the entry point exists, not that the driver carried out the change.
int CATI::EnableExtendedDesktop(int on) {
    auto extend = Entry<AtiEnableExtendedDesktopFn>("EnableExtendedDesktop");
    if (!extend) return 0;
    extend(1, on ? 1 : 0);
    return 1;
}

int CATI::GetRotation(int displayBit, int& degrees) {
    auto info = Entry<AtiGetDisplayInfoFn>("GetDisplayInfo");
    if (!info) return 0;
    BYTE records[2 * kAtiDisplayInfoSize] = {};
    // Each of the two records carries its own size in its first byte, set before the driver is
    // called.
    records[0] = records[kAtiDisplayInfoSize] = kAtiDisplayInfoSize;
    info(0, sizeof records, records);
    const BYTE* record = displayBit == 1 ? records : records + kAtiDisplayInfoSize;
    int orientation = 0;
    memcpy(&orientation, record + 16, sizeof orientation);
    // The low two bits count quarter turns, so 3 means 270 degrees.
    degrees = (orientation & 3) * 90;
    return 1;
}

int CATI::SetRotation(int displayBit, int degrees, int which, int) {
    auto rotate = Entry<AtiSetRotationAngleFn>("ATIDL_SetRotationAngle");
    if (!rotate) return 0;
    // An angle other than 90, 180 or 270 is sent as no rotation.
    const int code = degrees == 90 ? 1 : degrees == 180 ? 2 : degrees == 270 ? 3 : 0;
    rotate(displayBit != 1 && which ? 1 : 0, code);
    return 1;
}

// Splits the mask of connected displays into single bits, from bit 7 down, by subtraction: 10
// gives 8, then 2, so displays 3 and 1. It expects a mask of at most 0xFF. Each display of a known
// kind is marked 1 and its bit kept in m_nKindMask.
void CATI::PeelConnected(int mask, int (&c0)[8], int (&c1)[8]) {
    auto enumDisplays = Entry<AtiEnumDisplaysFn>("EnumDisplays");
    int remainder = mask;
    for (int i = 7; i >= 0; --i) {
        if (remainder < (1 << i)) continue;
        remainder -= 1 << i;
        int type = 0;
        if (!enumDisplays || !enumDisplays(0, i, &type)) continue;
        const int kind = KindOfAtiType(type);
        if (kind < 0) continue;
        m_nConnected[kind] = 1;
        m_nKindMask[kind] = 1 << i;
    }
    for (int kind = 0; kind < kKindCount; ++kind) {
        const int m = m_nKindMask[kind];
        // A connected display found in a controller's configuration moves from 1 to 2, in use. The
        // second controller is checked in its second word, where ChangeDisplayCombination puts the
        // display with SetConfig(1, 0, x).
        if (m_nConnected[kind] == 1 && m && (m == c0[0] || m == c0[1] || m == c1[1])) m_nConnected[kind] = 2;
    }
}

int CATI::GetConnectedDisplays() {
    if (!library_) return 0;
    for (int& c : m_nConnected) c = 0;
    int a[8] = {}, b[8] = {};
    // The result is not checked: if the reads fail the arrays stay zero, and the displays are
    // reported as connected but not in use.
    ReadConfigs(0, a, b, 0);
    auto connected = Entry<AtiGetConnectedDisplaysFn>("GetConnectedDisplays");
    if (!connected) return 0;
    int mask = 0;
    connected(0, &mask);
    PeelConnected(mask, a, b);
    return 1;
}

// --- Vista and later

void CATIVista::SearchAdapter() {
    m_nAdapter = 0;
    auto capabilities = Entry<AtiGetCapabilitiesFn>("GetCapabilities");
    if (!capabilities) return;
    int count = 0, second = 0;
    if (capabilities(0, &count, &second) == 0) return;
    for (int adapter = 2, tries = 0; tries < 5; adapter *= 2, ++tries) {
        if (capabilities(adapter, &count, &second) == 0) {
            m_nAdapter = adapter;
            return;
        }
    }
}

int CATIVista::Initialize() {
    library_.reset(LoadVendorLibrary(kAtiLibrary));
    if (!library_) return 0;
    m_nAdapter = 0;
    FindMasks(0, true);
    // No panel on adapter 0 means the displays may hang on another adapter, so the masks are
    // looked for again there. Masks not found on the second round keep their first values.
    if (m_nLcdMask == 0) {
        SearchAdapter();
        if (m_nAdapter != 0) FindMasks(m_nAdapter, true);
    }
    m_nHdmiMask = m_nKindMask[kKindHdmi];
    return 1;
}

int CATIVista::GetVendor() {
    if (!library_) return 0;
    // Asking for the vendor also makes the display names volatile, so from here on they are
    // resolved at each use.
    g_bDisplayNamesVolatile = true;
    return kVendorAti;
}

// Describes the whole combination in one array and sends it in a single call. config[1] is 3 for
// one display, 2 for a clone and 1 for an extended desktop; config[2] and config[3] hold the
// masks, leading display first, and config[9] their number.
int CATIVista::ChangeDisplayCombination(int target) {
    auto setActive = Entry<AtiSetActiveDisplaysFn>("ATIDL_SetActiveDisplays");
    if (!setActive) return 0;
    int config[kAtiActiveConfigWords] = {};
    config[0] = 64;
    auto maskOf = [this](int bit) {
        switch (bit) {
            case 0x01: return m_nLcdMask;
            case 0x02: return m_nCrtMask;
            case 0x04: return m_nTvMask;
            case 0x08: return m_nDviMask;
            case 0x10: return m_nHdmiMask;
            default: return 0;
        }
    };
    // For 0x211 the low byte is 0x11, which leaves 0x10, HDMI.
    const int external = (target & 0xFF) & ~1;
    switch (target) {
        case 1: case 2: case 4: case 8: case 0x10:
            config[1] = 3;
            config[2] = maskOf(target);
            config[9] = 1;
            break;
        case 3: case 5: case 9: case 0x11:
            config[1] = 2;
            config[2] = m_nLcdMask;
            config[3] = maskOf(external);
            config[9] = 2;
            break;
        case 0x103: case 0x105: case 0x109: case 0x111:
            config[1] = 1;
            config[2] = m_nLcdMask;
            config[3] = maskOf(external);
            config[9] = 2;
            break;
        case 0x203: case 0x205: case 0x209: case 0x211:
            config[1] = 1;
            config[2] = maskOf(external);
            config[3] = m_nLcdMask;
            config[9] = 2;
            break;
        default:
            break;
    }
    const int result = setActive(0, config);
    DisplayWait(1000);
    // Panel with TV refreshes the connection states after the wait, once the new state can be
    // read.
    if (target == 5) GetConnectedDisplays();
    return result == 0 ? 1 : 0;
}

int CATIVista::SetOptimalResolution(int flags) {
    if (!library_) return 0;
    int r0 = 0;
    // Rotation and mode are read before anything changes, because switching to the panel alone can
    // alter both. What flags does not ask to reset is put back from them.
    GetRotation(1, r0);
    DEVMODEW screen = {};
    GetCurrentDisplayMode(0, screen);
    if (flags & 0x1) {
        EnableExtendedDesktop(0);
        ChangeDisplayCombination(1);
    }
    DisplayWait(1000);
    if (flags & 0x4) {
        int degrees = 0;
        if (GetRotation(1, degrees) && degrees != 0) SetRotation(1, 0, 0, 0);
    } else {
        SetRotation(1, r0, 0, 0);
    }
    DisplayWait(1000);
    if (flags & 0x2) {
        DISPLAY_DEVICEW device = {};
        device.cb = sizeof(device);
        // Tries device indexes 2, 4, 8 and on, and keeps the last that exists. With devices 0 to
        // 5, index 4 is kept because 8 is missing.
        int last = m_nAdapter;
        const DisplayApi& api = DisplayFunctions();
        if (api.EnumDisplayDevicesW(nullptr, static_cast<DWORD>(m_nAdapter), &device, 0)) {
            m_nAdapter = 2;
            for (int tries = 0; tries < 5; ++tries) {
                device.cb = sizeof(device);
                if (!api.EnumDisplayDevicesW(nullptr, static_cast<DWORD>(m_nAdapter), &device, 0)) break;
                last = m_nAdapter;
                m_nAdapter *= 2;
            }
        }
        int width = 640, height = 480;
        LargestDeviceMode(last, width, height);
        return display::SetOptimalResolution(60, width, height, 32);
    }
    // Puts the saved size back; the zeros leave frequency and depth open.
    return display::SetOptimalResolution(0, static_cast<int>(screen.dmPelsWidth), static_cast<int>(screen.dmPelsHeight),
                                         0);
}

int CATIVista::GetActiveDisplays() {
    int a[8] = {}, b[8] = {};
    // When the driver can't be asked, Windows' own view of the desktop answers instead.
    if (ReadConfigs(0, a, b, 2) < 0) return IsDesktopExtended();
    return (a[0] || a[1]) && (b[0] || b[1]) ? 1 : 0;
}

int CATIVista::SetRotation(int, int degrees, int which, int direction) {
    DWORD orientation = DMDO_DEFAULT;
    // Direction 0 turns the other way round, so 90 becomes DMDO_270 and 270 becomes DMDO_90. Half
    // a turn is the same both ways.
    if (direction == 0) orientation = degrees == 90 ? DMDO_270 : degrees == 180 ? DMDO_180 : degrees == 270 ? DMDO_90 : DMDO_DEFAULT;
    else orientation = degrees == 90 ? DMDO_90 : degrees == 180 ? DMDO_180 : degrees == 270 ? DMDO_270 : DMDO_DEFAULT;
    RotateThroughWindows(orientation, which, true);
    return 1;
}

int CATIVista::GetConnectedDisplays() {
    if (!library_) return 0;
    for (int& c : m_nConnected) c = 0;
    SearchAdapter();
    int a[8] = {}, b[8] = {};
    auto get = Entry<AtiGetConfigurationFn>("GetConfiguration");
    auto connected = Entry<AtiGetConnectedDisplaysFn>("GetConnectedDisplays");
    if (!get || !connected) return 0;
    // Stricter than the base class: both reads must succeed, or 0 is returned with every kind left
    // as not connected.
    if (get(m_nAdapter, 8, a) != 0 || get(m_nAdapter + 1, 8, b) != 0) return 0;
    int mask = 0;
    connected(m_nAdapter, &mask);
    PeelConnected(mask, a, b);
    return 1;
}

// Loads the library itself, so it needs no earlier Initialize. It returns the second number the
// driver reports for the adapter found, or 0 when the library or the entry point is missing.
int CATIVista::QueryCapability() {
    if (!Initialize()) return 0;
    auto capabilities = Entry<AtiGetCapabilitiesFn>("GetCapabilities");
    if (!capabilities) return 0;
    SearchAdapter();
    int count = 0, second = 0;
    capabilities(m_nAdapter, &count, &second);
    return second;
}

}  // namespace ovelcmd::display
