/*
 * Turns a combination code, such as 3 for panel and CRT cloned or 0x103 for the same pair
 * extended, into paths and modes for SetDisplayConfig and applies them. ApplyExtendWithRetry picks
 * the route: saved profile timings first, then TrySetDisplayConfig for one or two displays or
 * TryExtendDesktop for multi-display use, and off ATI adapters the back end's own switch. Both
 * builders use the settings record together with timings in m_timing; without a timing they ask
 * for preferred modes and empty the matching entry. One attempt therefore changes what the next
 * one sees, and a built configuration that takes clears the timings.
 */
#include <ovelcmd/display/display_topology.h>

#include <ovelcmd/display/display_changer.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

namespace ovelcmd::display {
namespace {

enum class Shape { None, Single, Clone, Extended };

struct External {
    UINT32 id = 0;
    UINT32 technology = 0;
    bool panelOnly = false;
};

bool In(int target, std::initializer_list<int> codes) {
    return std::find(codes.begin(), codes.end(), target) != codes.end();
}

// An extended code is its clone code plus 0x100 or 0x200, as 3, 0x103 and 0x203 for panel and CRT;
// both extended forms are built alike. A code added here needs a place in ExternalOf and
// TopologyFlagOf too.
Shape ShapeOf(int target) {
    if (In(target, {1, 2, 4, 8, 0x10, 0x2b, 0x31})) return Shape::Single;
    if (In(target, {3, 5, 9, 0x11, 0x19, 0x32})) return Shape::Clone;
    if (In(target, {0x103, 0x105, 0x109, 0x111, 0x119, 0x132, 0x203, 0x205, 0x209, 0x211, 0x219, 0x232}))
        return Shape::Extended;
    return Shape::None;
}

// Covers the same codes as ShapeOf; for others the id stays 0. For a single display the result is
// that display itself, which for code 1 is the panel.
External ExternalOf(const DisplayTopology& t, int target) {
    External e;
    if (target == 1) {
        e.panelOnly = true;
        e.id = t.m_nidLCD;
        e.technology = static_cast<UINT32>(DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL);
    } else if (In(target, {2, 3, 0x103, 0x203})) {
        e = {t.m_nidCRT, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HD15};
    } else if (In(target, {4, 5, 0x105, 0x205})) {
        e = {t.m_nidTV, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_SVIDEO};
    } else if (In(target, {8, 9, 0x10, 0x11, 0x109, 0x111, 0x209, 0x211})) {
        e = {t.m_nidDVI, static_cast<UINT32>(t.m_bDviPath ? DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DVI
                                                          : DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI)};
    } else if (In(target, {0x19, 0x2b, 0x119, 0x219})) {
        e = {t.m_nidWiDi, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI};
    } else if (In(target, {0x31, 0x32, 0x132, 0x232})) {
        e = {t.m_nidDP, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DISPLAYPORT_EXTERNAL};
    }
    return e;
}

// A zeroed timing means none is known; ClearTimings relies on that to make the builders ask for
// preferred modes again.
bool Empty(const DISPLAYCONFIG_VIDEO_SIGNAL_INFO& timing) { return timing.activeSize.cx == 0; }

void ClearTimings(DisplayTopology& t) {
    for (auto& timing : t.m_timing) timing = {};
}

DISPLAYCONFIG_PIXELFORMAT PixelFormatOf(int bpp) {
    switch (bpp) {
        case 8: return DISPLAYCONFIG_PIXELFORMAT_8BPP;
        case 16: return DISPLAYCONFIG_PIXELFORMAT_16BPP;
        case 24: return DISPLAYCONFIG_PIXELFORMAT_24BPP;
        default: return DISPLAYCONFIG_PIXELFORMAT_32BPP;
    }
}

DISPLAYCONFIG_ROTATION RotationOf(int degrees) {
    switch (degrees) {
        case 90: return DISPLAYCONFIG_ROTATION_ROTATE90;
        case 180: return DISPLAYCONFIG_ROTATION_ROTATE180;
        case 270: return DISPLAYCONFIG_ROTATION_ROTATE270;
        default: return DISPLAYCONFIG_ROTATION_IDENTITY;
    }
}

struct Config {
    DISPLAYCONFIG_PATH_INFO paths[2] = {};
    DISPLAYCONFIG_MODE_INFO modes[4] = {};
    UINT32 pathCount = 0, modeCount = 0;
};

void TargetMode(Config& c, UINT32 index, const LUID& adapter, UINT32 id, const DISPLAYCONFIG_VIDEO_SIGNAL_INFO& timing) {
    DISPLAYCONFIG_MODE_INFO& m = c.modes[index];
    m.infoType = DISPLAYCONFIG_MODE_INFO_TYPE_TARGET;
    m.id = id;
    m.adapterId = adapter;
    m.targetMode.targetVideoSignalInfo = timing;
}

void SourceMode(Config& c, UINT32 index, const LUID& adapter, UINT32 source, int width, int height, int bpp, LONG x,
                LONG y) {
    DISPLAYCONFIG_MODE_INFO& m = c.modes[index];
    m.infoType = DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE;
    m.id = source;
    m.adapterId = adapter;
    // The larger side always becomes the width: 768 x 1366 from the record is stored as 1366 x
    // 768, and the turn is carried by the path's rotation alone.
    m.sourceMode.width = static_cast<UINT32>(std::max(width, height));
    m.sourceMode.height = static_cast<UINT32>(std::min(width, height));
    m.sourceMode.pixelFormat = PixelFormatOf(bpp);
    m.sourceMode.position.x = x;
    m.sourceMode.position.y = y;
}

// An entry holds width, height, depth, rate numerator, degrees, rate denominator, x and y in
// elements 0 to 7; this function reads 3 to 5, and the source modes get the rest. sourceMode and
// targetMode are indices into c.modes.
void Path(Config& c, UINT32 index, const LUID& adapter, UINT32 source, UINT32 sourceMode, UINT32 sourceStatus,
          UINT32 target, UINT32 targetMode, UINT32 targetStatus, UINT32 technology, const int* entry) {
    DISPLAYCONFIG_PATH_INFO& p = c.paths[index];
    p.sourceInfo.adapterId = adapter;
    p.sourceInfo.id = source;
    p.sourceInfo.modeInfoIdx = sourceMode;
    p.sourceInfo.statusFlags = sourceStatus;
    p.targetInfo.adapterId = adapter;
    p.targetInfo.id = target;
    p.targetInfo.modeInfoIdx = targetMode;
    p.targetInfo.outputTechnology = static_cast<DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY>(technology);
    p.targetInfo.rotation = RotationOf(entry[4]);
    p.targetInfo.scaling = DISPLAYCONFIG_SCALING_STRETCHED;
    // Both halves of the rate are written or neither, so an emptied entry leaves 0/0 and a zero
    // denominator is never paired with a real numerator.
    if (entry[3] != 0 && entry[5] != 0) {
        p.targetInfo.refreshRate.Numerator = static_cast<UINT32>(entry[3]);
        p.targetInfo.refreshRate.Denominator = static_cast<UINT32>(entry[5]);
    }
    p.targetInfo.scanLineOrdering = DISPLAYCONFIG_SCANLINE_ORDERING_PROGRESSIVE;
    p.targetInfo.targetAvailable = TRUE;
    p.targetInfo.statusFlags = targetStatus;
    p.flags = DISPLAYCONFIG_PATH_ACTIVE;
}

bool EntryEmpty(const int* entry) { return entry[0] == 0; }

void ClearEntry(int* entry) { std::fill(entry, entry + 8, 0); }

// Builds the configuration of `target`; false when it has none of the shapes.
bool Build(DisplayTopology& t, DisplaySettingsRecord& record, int target, Config& c) {
    const Shape shape = ShapeOf(target);
    if (shape == Shape::None) return false;
    const External ext = ExternalOf(t, target);
    const LUID adapter = t.m_adapterId;
    const UINT32 internal = static_cast<UINT32>(DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL);
    // These point into the caller's record, so emptying entry 0 below outlasts the call: a second
    // attempt and the caller see it empty.
    int* e0 = record.entry[0];
    int* e1 = record.entry[1];

    DISPLAYCONFIG_VIDEO_SIGNAL_INFO extTiming = {};
    Resolution extSize = {0, 0};
    // Slot 0 holds the timing of the external display, or of the only one. Entry 0 is kept only
    // along with such a timing; without it a recorded 1920 x 1080 is dropped with the rest of the
    // entry.
    if (!Empty(t.m_timing[0])) {
        extTiming = t.m_timing[0];
        extSize = {static_cast<int>(extTiming.activeSize.cx), static_cast<int>(extTiming.activeSize.cy)};
    } else {
        t.QueryPreferredMode(ext.id, &extSize, &extTiming);
        ClearEntry(e0);
    }
    if (shape == Shape::Single) {
        const int w = EntryEmpty(e0) ? extSize.first : e0[0], h = EntryEmpty(e0) ? extSize.second : e0[1];
        TargetMode(c, 0, adapter, ext.id, extTiming);
        SourceMode(c, 1, adapter, 0, w, h, e0[2], 0, 0);
        Path(c, 0, adapter, 0, 1, 3, ext.id, 0, 3, ext.technology, e0);
        c.pathCount = 1;
        c.modeCount = 2;
        return true;
    }
    DISPLAYCONFIG_VIDEO_SIGNAL_INFO panelTiming = {};
    Resolution panelSize = {0, 0};
    t.QueryPreferredMode(t.m_nidLCD, &panelSize, &panelTiming);
    if (shape == Shape::Clone) {
        int w = e0[0], h = e0[1];
        if (EntryEmpty(e0)) {
            // A small panel shows nothing larger, whatever the other display offers.
            if (t.m_bSmallPanel == 1) w = 800, h = 600;
            else if (target == 0x19 && t.m_commonMode.first != 0) std::tie(w, h) = t.m_commonMode;
            else w = 1024, h = 768;
        }
        // Both paths below use source 0 and source mode 1, and this sharing is what makes the
        // clone. Mode 2 is then the second target, giving 3 modes for 2 paths.
        TargetMode(c, 0, adapter, t.m_nidLCD, panelTiming);
        SourceMode(c, 1, adapter, 0, w, h, e0[2], 0, 0);
        TargetMode(c, 2, adapter, ext.id, extTiming);
        Path(c, 0, adapter, 0, 1, 1, t.m_nidLCD, 0, 1, internal, e0);
        Path(c, 1, adapter, 0, 1, 1, ext.id, 2, 1, ext.technology, e0);
        c.pathCount = 2;
        c.modeCount = 3;
        return true;
    }
    TargetMode(c, 0, adapter, t.m_nidLCD, panelTiming);
    TargetMode(c, 2, adapter, ext.id, extTiming);
    // Without recorded sizes the external desktop starts at the panel's right edge: beside a 1366
    // x 768 panel it lies at 1366, 0. Recorded positions are taken as they are.
    if (EntryEmpty(e0)) {
        SourceMode(c, 1, adapter, 0, panelSize.first, panelSize.second, e0[2], 0, 0);
        SourceMode(c, 3, adapter, 1, extSize.first, extSize.second, e1[2], panelSize.first, 0);
    } else {
        SourceMode(c, 1, adapter, 0, e0[0], e0[1], e0[2], 0, 0);
        SourceMode(c, 3, adapter, 1, e1[0], e1[1], e1[2], e1[6], e1[7]);
    }
    Path(c, 0, adapter, 0, 1, 1, t.m_nidLCD, 0, 1, internal, e0);
    Path(c, 1, adapter, 1, 3, 1, ext.id, 2, 3, ext.technology, e1);
    c.pathCount = 2;
    c.modeCount = 4;
    return true;
}

// Takes the adapter id from the first path of the current database when it is still unset.
void EnsureAdapterId(DisplayTopology& t) {
    // HighPart -1 marks the id as unset; a failure below leaves it so, and the next attempt asks
    // again.
    if (t.m_adapterId.HighPart != -1) return;
    const DisplayApi& api = DisplayFunctions();
    UINT32 np = 0, nm = 0;
    // The buffers are sized for all paths, which leaves room for the smaller database query; that
    // call then sets np and nm to the counts it filled in.
    if (api.GetDisplayConfigBufferSizes(QDC_ALL_PATHS, &np, &nm) != ERROR_SUCCESS || !np) return;
    std::vector<DISPLAYCONFIG_PATH_INFO> paths(np);
    std::vector<DISPLAYCONFIG_MODE_INFO> modes(nm ? nm : 1);
    DISPLAYCONFIG_TOPOLOGY_ID id{};
    if (api.QueryDisplayConfig(QDC_DATABASE_CURRENT, &np, paths.data(), &nm, modes.data(), &id) == ERROR_SUCCESS &&
        np)
        t.m_adapterId = paths[0].sourceInfo.adapterId;
}

}  // namespace

// Groups the codes as ShapeOf does, with the panel alone split off from the other single displays.
// The 0 for other codes tells the caller not to send a topology command at all.
UINT32 TopologyFlagOf(int target) noexcept {
    if (target == 1) return SDC_TOPOLOGY_INTERNAL;
    if (In(target, {2, 4, 8, 0x10, 0x2b, 0x31})) return SDC_TOPOLOGY_EXTERNAL;
    if (In(target, {3, 5, 9, 0x11, 0x19, 0x32})) return SDC_TOPOLOGY_CLONE;
    if (In(target, {0x103, 0x105, 0x109, 0x111, 0x119, 0x132, 0x203, 0x205, 0x209, 0x211, 0x219, 0x232}))
        return SDC_TOPOLOGY_EXTEND;
    return 0;
}

// Returns 1 when a configuration took. With applyNow set it goes on at once and is not saved;
// otherwise it is validated first, then applied and saved to the database. m_pOwner must be set,
// because the fallback reads the back end through it.
int TrySetDisplayConfig(DisplayTopology& t, DisplaySettingsRecord& record, int target, int applyNow) {
    if (!t.HasApi()) return 0;
    const DisplayApi& api = DisplayFunctions();
    LONG validation = ERROR_SUCCESS;
    // The second round runs only on ATI adapters, after their target ids have been read again;
    // others go on to the fallback after one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EnsureAdapterId(t);
        Config c;
        if (Build(t, record, target, c)) {
            const UINT32 supplied = SDC_USE_SUPPLIED_DISPLAY_CONFIG;
            if (applyNow) {
                if (api.SetDisplayConfig(c.pathCount, c.paths, c.modeCount, c.modes, supplied | SDC_APPLY) ==
                    ERROR_SUCCESS) {
                    ClearTimings(t);
                    return 1;
                }
            } else {
                // validation outlives the loop. It stays ERROR_SUCCESS when applyNow is set or
                // Build refuses the code, and then the Intel test below cannot end the call.
                validation = api.SetDisplayConfig(c.pathCount, c.paths, c.modeCount, c.modes, supplied | SDC_VALIDATE);
                // Only an apply that took counts; a failed one goes on to the fallbacks.
                if (validation == ERROR_SUCCESS &&
                    api.SetDisplayConfig(c.pathCount, c.paths, c.modeCount, c.modes,
                                         supplied | SDC_APPLY | SDC_SAVE_TO_DATABASE) == ERROR_SUCCESS) {
                    ClearTimings(t);
                    return 1;
                }
            }
        }
        if (attempt == 0 && t.m_nVendor == kVendorAti) {
            t.RefreshAtiTargetIds();
            continue;
        }
        break;
    }
    CVGA* vga = t.m_pOwner->m_pVGA.get();
    // A rejected configuration on an Intel adapter with DisplayPort connected ends here, without
    // the topology command, and the caller chooses the next step.
    if ((validation == ERROR_BAD_CONFIGURATION || validation == ERROR_INVALID_PARAMETER) &&
        t.m_nVendor == kVendorIntel && vga && vga->m_nConnected[kKindDp] == 1)
        return 0;
    ::OutputDebugStringW(L"Trying SDC_TOPOLOGY command");
    const UINT32 topology = TopologyFlagOf(target);
    // With no paths given, Windows picks the configuration for the named topology itself, so the
    // record's sizes have no part in it.
    if (topology && api.SetDisplayConfig(0, nullptr, 0, nullptr, SDC_APPLY | topology) == ERROR_SUCCESS) {
        t.m_timing[0] = {};
        return 1;
    }
    ::OutputDebugStringW(L"fail: SDC_TOPOLOGY command");
    return 0;
}

namespace {

enum class Kind { Panel, Crt, Tv, Digital, WiDi, Dp };

struct Display {
    UINT32 id = 0;
    UINT32 technology = 0;
};

// The displays of a code for TryExtendDesktop: the panel first, then the
// external displays in the order the detection lists them; empty for a code
// it does not build.
std::vector<Kind> KindsOf(int target) {
    using K = Kind;
    struct Row {
        std::initializer_list<int> codes;
        std::initializer_list<Kind> kinds;
    };
    // The order in a row fixes the later indices: display k gets source k when extended, and an
    // external one takes timing slot k-1. For 0x38 the DisplayPort timing is in slot 0, the
    // digital one in 1 and the CRT's in 2.
    static const Row rows[] = {
        {{1}, {K::Panel}},
        {{2}, {K::Crt}},
        {{4}, {K::Tv}},
        {{8, 0x10}, {K::Digital}},
        {{0x2b}, {K::WiDi}},
        {{0x31}, {K::Dp}},
        {{3, 0x103, 0x203}, {K::Panel, K::Crt}},
        {{5, 0x105, 0x205}, {K::Panel, K::Tv}},
        {{9, 0x11, 0x109, 0x111, 0x209, 0x211}, {K::Panel, K::Digital}},
        {{0x19, 0x119, 0x219}, {K::Panel, K::WiDi}},
        {{0x32, 0x132}, {K::Panel, K::Dp}},
        {{7, 0x107}, {K::Panel, K::Crt, K::Tv}},
        {{0xb, 0x12, 0x10b, 0x112}, {K::Panel, K::Crt, K::Digital}},
        {{0xd, 0x13, 0x10d, 0x113}, {K::Panel, K::Tv, K::Digital}},
        {{0x1a, 0x11a}, {K::Panel, K::WiDi, K::Crt}},
        {{0x1b, 0x1d, 0x11b, 0x11d}, {K::Panel, K::WiDi, K::Digital}},
        {{0x1c, 0x11c}, {K::Panel, K::WiDi, K::Tv}},
        {{0x33, 0x133}, {K::Panel, K::Dp, K::Crt}},
        {{0x34, 0x36, 0x134, 0x136}, {K::Panel, K::Dp, K::Digital}},
        {{0x35, 0x135}, {K::Panel, K::Dp, K::Tv}},
        {{0x37, 0x137}, {K::Panel, K::Dp, K::WiDi}},
        {{0xf, 0x16, 0x123, 0x125}, {K::Panel, K::Crt, K::Tv, K::Digital}},
        {{0x1e, 0x20, 0x126, 0x128}, {K::Panel, K::WiDi, K::Crt, K::Digital}},
        {{0x1f, 0x127}, {K::Panel, K::WiDi, K::Crt, K::Tv}},
        {{0x27, 0x2a, 0x129, 0x12c}, {K::Panel, K::WiDi, K::Digital, K::Tv}},
        {{0x38, 0x3a, 0x138, 0x13a}, {K::Panel, K::Dp, K::Digital, K::Crt}},
        {{0x39, 0x139}, {K::Panel, K::Dp, K::Crt, K::Tv}},
        {{0x3b, 0x13b}, {K::Panel, K::Dp, K::Crt, K::WiDi}},
        {{0x3c, 0x3f, 0x13c, 0x13f}, {K::Panel, K::Dp, K::Digital, K::Tv}},
        {{0x3e, 0x41, 0x13e, 0x141}, {K::Panel, K::Dp, K::Digital, K::WiDi}},
        {{0x40, 0x140}, {K::Panel, K::Dp, K::Tv, K::WiDi}},
    };
    for (const Row& row : rows)
        if (In(target, row.codes)) return row.kinds;
    // A code without a row, such as 0x232, makes ExtendAttempt fail before it calls
    // SetDisplayConfig, and TryExtendDesktop goes on to the topology command.
    return {};
}

Display DisplayOf(const DisplayTopology& t, Kind kind) {
    switch (kind) {
        case Kind::Panel: return {t.m_nidLCD, static_cast<UINT32>(DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL)};
        case Kind::Crt: return {t.m_nidCRT, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HD15};
        case Kind::Tv: return {t.m_nidTV, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_SVIDEO};
        case Kind::Digital:
            return {t.m_nidDVI, static_cast<UINT32>(t.m_bDviPath ? DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DVI
                                                                 : DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI)};
        case Kind::WiDi: return {t.m_nidWiDi, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI};
        case Kind::Dp: return {t.m_nidDP, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DISPLAYPORT_EXTERNAL};
    }
    return {};
}

// TopologyFlagOf widened by the codes for three and four displays, which the topology command
// knows only as clone or extend: 7 gives clone and 0x107 extend.
UINT32 ExtendTopologyFlagOf(int target) noexcept {
    auto inRange = [target](int lo, int hi) { return target >= lo && target <= hi; };
    if (target == 1) return SDC_TOPOLOGY_INTERNAL;
    if (In(target, {2, 4, 8, 0x10, 0x2b, 0x31})) return SDC_TOPOLOGY_EXTERNAL;
    if (In(target, {3, 5, 7, 9, 0xb, 0xd, 0xf, 0x27, 0x28, 0x2a}) || inRange(0x11, 0x17) || inRange(0x19, 0x1b) ||
        inRange(0x1d, 0x20) || inRange(0x32, 0x41))
        return SDC_TOPOLOGY_CLONE;
    if (In(target, {0x103, 0x105, 0x107, 0x109, 0x10b, 0x10d, 0x111, 0x112, 0x113, 0x203, 0x205, 0x209, 0x211, 0x219,
                    0x232}) ||
        inRange(0x119, 0x11d) || inRange(0x123, 0x12c) || inRange(0x132, 0x141))
        return SDC_TOPOLOGY_EXTEND;
    return 0;
}

// KindsOf lists at most four displays, so no more than 4 paths and 8 modes are filled; a longer
// row needs kEntryOfExternal to grow as well.
struct WideConfig {
    DISPLAYCONFIG_PATH_INFO paths[6] = {};
    DISPLAYCONFIG_MODE_INFO modes[12] = {};
};

void WidePath(WideConfig& c, UINT32 index, const LUID& adapter, UINT32 source, UINT32 sourceMode, UINT32 target,
              UINT32 targetMode, UINT32 targetStatus, UINT32 technology, const int* entry, bool refresh) {
    DISPLAYCONFIG_PATH_INFO& p = c.paths[index];
    p.sourceInfo.adapterId = adapter;
    p.sourceInfo.id = source;
    p.sourceInfo.modeInfoIdx = sourceMode;
    p.sourceInfo.statusFlags = 1;
    p.targetInfo.adapterId = adapter;
    p.targetInfo.id = target;
    p.targetInfo.modeInfoIdx = targetMode;
    p.targetInfo.outputTechnology = static_cast<DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY>(technology);
    p.targetInfo.rotation = RotationOf(entry[4]);
    p.targetInfo.scaling = DISPLAYCONFIG_SCALING_IDENTITY;
    if (refresh && entry[3] != 0 && entry[5] != 0) {
        p.targetInfo.refreshRate.Numerator = static_cast<UINT32>(entry[3]);
        p.targetInfo.refreshRate.Denominator = static_cast<UINT32>(entry[5]);
    }
    p.targetInfo.scanLineOrdering = DISPLAYCONFIG_SCANLINE_ORDERING_PROGRESSIVE;
    p.targetInfo.targetAvailable = TRUE;
    p.targetInfo.statusFlags = targetStatus;
    p.flags = DISPLAYCONFIG_PATH_ACTIVE;
}

void WideTargetMode(WideConfig& c, UINT32 index, const LUID& adapter, UINT32 id,
                    const DISPLAYCONFIG_VIDEO_SIGNAL_INFO& timing) {
    DISPLAYCONFIG_MODE_INFO& m = c.modes[index];
    m.infoType = DISPLAYCONFIG_MODE_INFO_TYPE_TARGET;
    m.id = id;
    m.adapterId = adapter;
    m.targetMode.targetVideoSignalInfo = timing;
}

void WideSourceMode(WideConfig& c, UINT32 index, const LUID& adapter, UINT32 source, int width, int height, int bpp,
                    LONG x, LONG y) {
    DISPLAYCONFIG_MODE_INFO& m = c.modes[index];
    m.infoType = DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE;
    m.id = source;
    m.adapterId = adapter;
    m.sourceMode.width = static_cast<UINT32>(std::max(width, height));
    m.sourceMode.height = static_cast<UINT32>(std::min(width, height));
    m.sourceMode.pixelFormat = PixelFormatOf(bpp);
    m.sourceMode.position.x = x;
    m.sourceMode.position.y = y;
}

// Clears the clone flag again on leaving when the call set it itself.
class CloneFlagScope {
public:
    // With set false the flag is left as the caller had it, so an m_bClone already on still
    // selects the clone branch for a three-display code.
    CloneFlagScope(DisplayTopology& t, bool set) : t_(t), saved_(t.m_bClone) {
        if (set) t_.m_bClone = 1;
        set_ = set;
    }
    ~CloneFlagScope() {
        if (set_) t_.m_bClone = saved_;
    }

private:
    DisplayTopology& t_;
    int saved_;
    bool set_ = false;
};

// One attempt of TryExtendDesktop: ERROR_SUCCESS when the configuration took.
LONG ExtendAttempt(DisplayTopology& t, int target, DisplaySettingsRecord& record, int applyNow) {
    const DisplayApi& api = DisplayFunctions();
    const std::vector<Kind> kinds = KindsOf(target);
    if (kinds.empty()) return ERROR_INVALID_PARAMETER;
    std::vector<Display> displays;
    for (Kind k : kinds) displays.push_back(DisplayOf(t, k));
    const LUID adapter = t.m_adapterId;
    const UINT32 supplied = SDC_USE_SUPPLIED_DISPLAY_CONFIG;
    WideConfig c;
    UINT32 pathCount = 0, modeCount = 0;

    if (displays.size() == 1) {
        const Display& d = displays[0];
        int* e0 = record.entry[0];
        DISPLAYCONFIG_VIDEO_SIGNAL_INFO timing = t.m_timing[0];
        Resolution size = {static_cast<int>(timing.activeSize.cx), static_cast<int>(timing.activeSize.cy)};
        if (Empty(timing)) {
            t.QueryPreferredMode(d.id, &size, &timing);
            ClearEntry(e0);
        }
        WideTargetMode(c, 0, adapter, d.id, timing);
        WideSourceMode(c, 1, adapter, 0, EntryEmpty(e0) ? size.first : e0[0], EntryEmpty(e0) ? size.second : e0[1],
                       e0[2], 0, 0);
        WidePath(c, 0, adapter, 0, 1, d.id, 0, 3, d.technology, e0, true);
        c.paths[0].sourceInfo.statusFlags = 3;
        c.paths[0].targetInfo.scaling = DISPLAYCONFIG_SCALING_STRETCHED;
        pathCount = 1;
        modeCount = 2;
    } else {
        // Target modes and preferred sizes; an external display without a saved
        // timing takes its preferred mode and empties its record entry.
        static constexpr int kEntryOfExternal[4] = {0, 0, 2, 3};
        std::vector<DISPLAYCONFIG_VIDEO_SIGNAL_INFO> timings(displays.size());
        std::vector<Resolution> preferred(displays.size(), Resolution{0, 0});
        t.QueryPreferredMode(displays[0].id, &preferred[0], &timings[0]);
        for (size_t k = 1; k < displays.size(); ++k) {
            DISPLAYCONFIG_VIDEO_SIGNAL_INFO preferredTiming = {};
            t.QueryPreferredMode(displays[k].id, &preferred[k], &preferredTiming);
            if (!Empty(t.m_timing[k - 1])) {
                timings[k] = t.m_timing[k - 1];
            } else {
                timings[k] = preferredTiming;
                // The first external display empties entry 0, not 1, because entry 0 decides below
                // whether the first pair uses recorded sizes.
                ClearEntry(record.entry[kEntryOfExternal[k]]);
            }
        }
        if (t.m_bClone) {
            const int* e0 = record.entry[0];
            int w = e0[0], h = e0[1];
            if (EntryEmpty(e0)) {
                // A small panel comes first, then the common mode that SetMinRes found; 1024 x 768
                // is left when neither applies.
                if (t.m_bSmallPanel == 1) w = 800, h = 600;
                else if (t.m_commonMode.first != 0) std::tie(w, h) = t.m_commonMode;
                else w = 1024, h = 768;
            }
            WideSourceMode(c, 1, adapter, 0, w, h, e0[2], 0, 0);
            for (size_t k = 0; k < displays.size(); ++k) {
                // Mode 1 is the shared source, so the targets take 0, 2, 3 and 4; three displays
                // make 3 paths and 4 modes.
                const UINT32 mode = k == 0 ? 0 : static_cast<UINT32>(k + 1);
                WideTargetMode(c, mode, adapter, displays[k].id, timings[k]);
                const int* rotation = k < 2 ? record.entry[0] : record.entry[k];
                WidePath(c, static_cast<UINT32>(k), adapter, 0, 1, displays[k].id, mode, k < 2 ? 1 : 3,
                         displays[k].technology, rotation, false);
            }
            pathCount = static_cast<UINT32>(displays.size());
            modeCount = pathCount + 1;
        } else {
            // x is the left edge for the next display without a recorded place. With a 1366 wide
            // panel, then 1920 and 1280, the displays start at 0, 1366 and 3286.
            LONG x = preferred[0].first;
            for (size_t k = 0; k < displays.size(); ++k) {
                const int* e = record.entry[k];
                int w = e[0], h = e[1];
                LONG px = e[6], py = e[7];
                // The panel and the first external display go together: an empty entry 0 gives
                // both their preferred size, whatever entry 1 holds. Later displays each follow
                // their own entry.
                const bool firstPair = k < 2 && EntryEmpty(record.entry[0]);
                if (firstPair || (k >= 2 && EntryEmpty(e))) {
                    w = preferred[k].first, h = preferred[k].second;
                    px = k == 0 ? 0 : x, py = 0;
                }
                WideTargetMode(c, static_cast<UINT32>(2 * k), adapter, displays[k].id, timings[k]);
                WideSourceMode(c, static_cast<UINT32>(2 * k + 1), adapter, static_cast<UINT32>(k), w, h, e[2], px,
                               py);
                // Read from the stored mode and not from w, since WideSourceMode may have swapped
                // the sides. The panel is not added, as x starts behind it.
                if (k >= 1) x += static_cast<LONG>(c.modes[2 * k + 1].sourceMode.width);
                WidePath(c, static_cast<UINT32>(k), adapter, static_cast<UINT32>(k), static_cast<UINT32>(2 * k + 1),
                         displays[k].id, static_cast<UINT32>(2 * k), k == 0 ? 1 : 3, displays[k].technology, e, true);
                // Display k owns modes 2k and 2k+1, so the first n paths with 2n modes already
                // form a whole configuration; for four displays, parts of two and three are sent.
                // Their results are not looked at, and m_bProfileApply turns the step off.
                const UINT32 n = static_cast<UINT32>(k + 1);
                // The two- and three-display parts go on at once before the next display is added.
                if (n >= 2 && n < displays.size() && !t.m_bProfileApply)
                    api.SetDisplayConfig(n, c.paths, 2 * n, c.modes, supplied | SDC_APPLY);
            }
            pathCount = static_cast<UINT32>(displays.size());
            modeCount = 2 * pathCount;
        }
    }

    // Skips validation and the SetMinRes step but still saves to the database, unlike the applyNow
    // path of TrySetDisplayConfig.
    if (applyNow) return api.SetDisplayConfig(pathCount, c.paths, modeCount, c.modes,
                                              supplied | SDC_APPLY | SDC_SAVE_TO_DATABASE);
    LONG rc = api.SetDisplayConfig(pathCount, c.paths, modeCount, c.modes, supplied | SDC_VALIDATE);
    if (rc != ERROR_SUCCESS) return rc;
    rc = api.SetDisplayConfig(pathCount, c.paths, modeCount, c.modes, supplied | SDC_APPLY | SDC_SAVE_TO_DATABASE);
    if (rc == ERROR_SUCCESS) {
        ::OutputDebugStringW(L"[ODM] last Extended succeeded");
        // SetMinRes runs only once the extended desktop is up, and leaves in m_commonMode a size
        // that a later clone can use.
        if (t.m_bExtendBeforeClone) {
            ::OutputDebugStringW(L"[ODM] Do SetMinRes2");
            SetMinRes(t);
        }
    }
    return rc;
}

}  // namespace

int TryExtendDesktop(DisplayTopology& t, int target, DisplaySettingsRecord& record, int applyNow) {
    if (!t.HasApi()) return 0;
    const DisplayApi& api = DisplayFunctions();
    // The two-display clone codes force the clone branch for this call; for other codes m_bClone
    // is used as the caller left it.
    CloneFlagScope clone(t, In(target, {3, 5, 9, 0x11, 0x19, 0x32}));
    for (int attempt = 0; attempt < 2; ++attempt) {
        EnsureAdapterId(t);
        if (ExtendAttempt(t, target, record, applyNow) == ERROR_SUCCESS) {
            ClearTimings(t);
            return 1;
        }
        if (attempt == 0 && t.m_nVendor == kVendorAti) {
            t.RefreshAtiTargetIds();
            continue;
        }
        break;
    }
    ::OutputDebugStringW(L"Trying SDC_TOPOLOGY command");
    const UINT32 topology = ExtendTopologyFlagOf(target);
    if (topology && api.SetDisplayConfig(0, nullptr, 0, nullptr, SDC_APPLY | topology) == ERROR_SUCCESS) {
        ClearTimings(t);
        return 1;
    }
    ::OutputDebugStringW(L"fail: SDC_TOPOLOGY command");
    return 0;
}

// Finds the largest resolution that every display lists, stores it in m_commonMode and sets it on
// each. With 1920 x 1080 and 1366 x 768 on one and 1366 x 768 and 1024 x 768 on the other, it is
// 1366 x 768. The result is 1 whatever the single mode changes return.
int SetMinRes(DisplayTopology& t) {
    const int displays = std::max(t.m_nConnectedCount, 1);
    std::vector<Resolution> all;
    for (int i = 0; i < displays; ++i) {
        int count = 0;
        std::vector<Resolution> list;
        ListDisplayResolutions(i, count, list);
        all.insert(all.end(), list.begin(), list.end());
    }
    // Sorting from large to small puts equal sizes side by side, so the first run as long as the
    // number of displays is the largest common one. The run counts displays only as long as each
    // list names a size once.
    std::sort(all.begin(), all.end(), std::greater<Resolution>());
    Resolution common = {1024, 768};
    for (size_t i = 0; i < all.size();) {
        size_t j = i;
        while (j < all.size() && all[j] == all[i]) ++j;
        if (static_cast<int>(j - i) >= displays) {
            common = all[i];
            break;
        }
        i = j;
    }
    // A common size below 1024 x 768 is dropped for the smallest preferred mode: 800 x 600 with
    // displays at 1366 x 768 and 1920 x 1080 becomes 1366 x 768. An unknown preferred mode leads
    // to 1024 x 768.
    if (common.first < 1024 || common.second < 768) {
        std::vector<Resolution> preferred = t.m_preferredModes;
        std::sort(preferred.begin(), preferred.end());
        common = preferred.empty() || preferred[0].first == 0 || preferred[0].second == 0 ? Resolution{1024, 768}
                                                                                           : preferred[0];
    }
    t.m_commonMode = common;
    DisplayWait(1200);
    for (int i = 0; i < displays; ++i) {
        SetDeviceDisplayMode(i, common.first, common.second);
        DisplayWait(1200);
    }
    return 1;
}

namespace {

// The back end's own switch, the last resort off ATI adapters.
int AskBackEnd(DisplayTopology& t, int target) {
    CVGA* vga = t.m_pOwner->m_pVGA.get();
    if (vga && vga->ChangeDisplayCombination(target)) {
        ::OutputDebugStringW(L"Success: WA DispSwitching...");
        return 1;
    }
    ::OutputDebugStringW(L"fail: WA DispSwitching...");
    return 0;
}

// The timing of the active target mode on `id`; empty when none.
DISPLAYCONFIG_VIDEO_SIGNAL_INFO ActiveTargetTiming(UINT32 id) {
    const DisplayApi& api = DisplayFunctions();
    DISPLAYCONFIG_PATH_INFO paths[6] = {};
    DISPLAYCONFIG_MODE_INFO modes[12] = {};
    UINT32 np = 6, nm = 12;
    if (api.QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &np, paths, &nm, modes, nullptr) != ERROR_SUCCESS) return {};
    for (UINT32 i = 0; i < nm && i < 12; ++i)
        if (modes[i].infoType == DISPLAYCONFIG_MODE_INFO_TYPE_TARGET && modes[i].id == id)
            return modes[i].targetMode.targetVideoSignalInfo;
    return {};
}

}  // namespace

namespace {

// Codes applied as three or more displays through TryExtendDesktop.
bool IsMultiDisplayCode(int target) {
    auto inRange = [target](int lo, int hi) { return target >= lo && target <= hi; };
    return In(target, {7, 0xb, 0xd, 0xf, 0x1a, 0x1b, 0x27, 0x28, 0x2a}) || inRange(0x12, 0x17) ||
           inRange(0x1d, 0x20) || inRange(0x33, 0x41);
}

class MultiDisplayFlagScope {
public:
    // Holds for the length of one ApplyExtendWithRetry call: the destructor sets 0 on every way
    // out and does not restore an earlier value. The owner has a flag of the same name, which is
    // not touched.
    MultiDisplayFlagScope(DisplayTopology& t, bool set) : t_(t) { t_.m_bMultiDisplay = set ? 1 : 0; }
    ~MultiDisplayFlagScope() { t_.m_bMultiDisplay = 0; }

private:
    DisplayTopology& t_;
};

}  // namespace

int ApplyExtendWithRetry(DisplayTopology& t, DisplaySettingsRecord& record, int target) {
    if (!t.m_pOwner) return 0;
    // Timings of an earlier switch must not reach this one; what is in the slots later comes from
    // the profile or from a query made here.
    ClearTimings(t);
    const bool ownerMulti = t.m_pOwner->m_bMultiDisplay != 0;
    DisplayProfileStore* profile = t.m_pOwner->m_pProfile.get();
    if (target == 1 && g_bAuditMode) {
        if (profile) profile->ClearSavedTimings();
        if (ownerMulti ? TryExtendDesktop(t, 1, record, 0) : TrySetDisplayConfig(t, record, 1, 0)) return 1;
        ::OutputDebugStringW(ownerMulti ? L"check: ChangeMultiDisplayCombination(LCONLY, inAuditMode)"
                                        : L"check: ChangeDisplayCombination(LCONLY, inAuditMode)");
    }
    bool profileFailed = false;
    if (profile && profile->TakeSavedTimings(t.m_timing)) {
        int applied = 0;
        if (ownerMulti) {
            // Keeps ExtendAttempt from putting up the two- and three-display parts first, so the
            // profile goes on in one step.
            t.m_bProfileApply = 1;
            applied = TryExtendDesktop(t, target, record, 0);
            t.m_bProfileApply = 0;
        } else {
            applied = TrySetDisplayConfig(t, record, target, 0);
        }
        if (applied) return 1;
        // Saved data that failed must not shape the retry: the slots and entry 0 are emptied, and
        // profileFailed later chooses a fallback resolution.
        ClearTimings(t);
        ClearEntry(record.entry[0]);
        profileFailed = true;
    }

    const bool multi = IsMultiDisplayCode(target);
    MultiDisplayFlagScope multiFlag(t, multi);
    // selected is the display whose timing the clone will use, and single is the code for it
    // alone: for 9 these are m_nidDVI and 8. Other codes keep the panel, with code 1.
    UINT32 selected = t.m_nidLCD;
    int single = 1;
    switch (target) {
        case 3: selected = t.m_nidCRT, single = 2; break;
        case 5: selected = t.m_nidTV, single = 4; break;
        case 9: selected = t.m_nidDVI, single = 8; break;
        case 0x11: selected = t.m_nidHDMI, single = 0x10; break;
        case 0x19: selected = t.m_nidWiDi, single = 0x2b; break;
        case 0x32: selected = t.m_nidDP, single = 0x31; break;
        default:
            if (multi) break;
            if (ownerMulti) {
                if (TryExtendDesktop(t, target, record, 0)) return 1;
                ::OutputDebugStringW(L"fail: ChangeMultiDisplayCombination(no CLONE, no Profile)...");
                break;
            }
            if (TrySetDisplayConfig(t, record, target, 0)) return 1;
            ::OutputDebugStringW(L"fail: ChangeDisplayEx(no CLONE, no Profile)...");
            if (t.m_nVendor != kVendorAti) return AskBackEnd(t, target);
            break;
    }

    ClearTimings(t);
    if (!multi) {
        // The external display alone first, so that its own timing is known
        // for the clone. It takes its preferred size and empties entry 0, so
        // the clone comes up at a safe resolution.
        TrySetDisplayConfig(t, record, single, 1);
    }
    // -1 means not worked out yet, so the panel is asked once and the answer kept. 1024 x 600
    // counts as small, 1366 x 768 does not, and an unknown size of 0 counts as not small.
    if (t.m_bSmallPanel == -1) {
        Resolution panel = {0, 0};
        t.QueryPreferredMode(t.m_nidLCD, &panel);
        t.m_bSmallPanel = panel.first != 0 && panel.first <= 1024 && panel.second <= 600 ? 1 : 0;
    }
    if (multi) {
        // m_externalIds has to follow the order of KindsOf, since slot k becomes the timing of
        // display k+1. An id of 0 gives an empty slot, and that display then gets its preferred
        // mode.
        for (int k = 0; k < 3; ++k)
            t.m_timing[k] = t.m_externalIds[k] ? ActiveTargetTiming(t.m_externalIds[k])
                                               : DISPLAYCONFIG_VIDEO_SIGNAL_INFO{};
        ClearEntry(record.entry[0]);
        if (!TryExtendDesktop(t, target, record, 1))
            ::OutputDebugStringW(L"fail: ChangeMultiDisplayCombination...");
        return 1;
    }
    const int* e0 = record.entry[0];
    if (!EntryEmpty(e0) && !profileFailed) SetOptimalResolution(60, e0[0], e0[1], 32);
    else if (t.m_bSmallPanel == 1) SetOptimalResolution(60, 800, 600, 32);
    else SetOptimalResolution(60, 1024, 768, 32);

    // Read after the resolution change, so it is the timing of the mode now shown. Build finds
    // slot 0 filled and uses it instead of asking for the preferred one.
    t.m_timing[0] = ActiveTargetTiming(selected);
    // With entry 0 empty but a timing present, Build takes the clone size from its fixed choices,
    // 800 x 600 or 1024 x 768, or from m_commonMode for 0x19.
    ClearEntry(record.entry[0]);
    if (TrySetDisplayConfig(t, record, target, 1)) return 1;
    ::OutputDebugStringW(L"fail: ChangeDisplayEx(1024x768 CLONE)...");
    // A clone that did not take is a failure, also on ATI adapters.
    if (t.m_nVendor == kVendorAti) return 0;
    return AskBackEnd(t, target);
}

}  // namespace ovelcmd::display
