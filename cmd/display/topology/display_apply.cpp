#include <ovelcmd/display/display_topology.h>

#include <ovelcmd/display/display_changer.h>

#include <algorithm>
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

Shape ShapeOf(int target) {
    if (In(target, {1, 2, 4, 8, 0x10, 0x2b, 0x31})) return Shape::Single;
    if (In(target, {3, 5, 9, 0x11, 0x19, 0x32})) return Shape::Clone;
    if (In(target, {0x103, 0x105, 0x109, 0x111, 0x119, 0x132, 0x203, 0x205, 0x209, 0x211, 0x219, 0x232}))
        return Shape::Extended;
    return Shape::None;
}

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
    m.sourceMode.width = static_cast<UINT32>(std::max(width, height));
    m.sourceMode.height = static_cast<UINT32>(std::min(width, height));
    m.sourceMode.pixelFormat = PixelFormatOf(bpp);
    m.sourceMode.position.x = x;
    m.sourceMode.position.y = y;
}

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
    int* e0 = record.entry[0];
    int* e1 = record.entry[1];

    DISPLAYCONFIG_VIDEO_SIGNAL_INFO extTiming = {};
    Resolution extSize = {0, 0};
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
            w = t.m_bSmallPanel == 1 ? 800 : 1024;
            h = t.m_bSmallPanel == 1 ? 600 : 768;
            if (target == 0x19 && t.m_commonMode.first != 0) std::tie(w, h) = t.m_commonMode;
        }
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

}  // namespace

UINT32 TopologyFlagOf(int target) noexcept {
    if (target == 1) return SDC_TOPOLOGY_INTERNAL;
    if (In(target, {2, 4, 8, 0x10, 0x2b, 0x31})) return SDC_TOPOLOGY_EXTERNAL;
    if (In(target, {3, 5, 9, 0x11, 0x19, 0x32})) return SDC_TOPOLOGY_CLONE;
    if (In(target, {0x103, 0x105, 0x109, 0x111, 0x119, 0x132, 0x203, 0x205, 0x209, 0x211, 0x219, 0x232}))
        return SDC_TOPOLOGY_EXTEND;
    return 0;
}

int TrySetDisplayConfig(DisplayTopology& t, DisplaySettingsRecord& record, int target, int applyNow) {
    if (!t.HasApi()) return 0;
    const DisplayApi& api = DisplayFunctions();
    LONG validation = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (t.m_adapterId.HighPart == -1) {
            UINT32 np = 0, nm = 0;
            if (api.GetDisplayConfigBufferSizes(QDC_ALL_PATHS, &np, &nm) == ERROR_SUCCESS && np) {
                std::vector<DISPLAYCONFIG_PATH_INFO> paths(np);
                std::vector<DISPLAYCONFIG_MODE_INFO> modes(nm ? nm : 1);
                DISPLAYCONFIG_TOPOLOGY_ID id{};
                if (api.QueryDisplayConfig(QDC_DATABASE_CURRENT, &np, paths.data(), &nm, modes.data(), &id) ==
                        ERROR_SUCCESS &&
                    np)
                    t.m_adapterId = paths[0].sourceInfo.adapterId;
            }
        }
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
    if ((validation == ERROR_BAD_CONFIGURATION || validation == ERROR_INVALID_PARAMETER) &&
        t.m_nVendor == kVendorIntel && vga && vga->m_nConnected[kKindDp] == 1)
        return 0;
    ::OutputDebugStringW(L"Trying SDC_TOPOLOGY command");
    const UINT32 topology = TopologyFlagOf(target);
    if (topology && api.SetDisplayConfig(0, nullptr, 0, nullptr, SDC_APPLY | topology) == ERROR_SUCCESS) {
        t.m_timing[0] = {};
        return 1;
    }
    ::OutputDebugStringW(L"fail: SDC_TOPOLOGY command");
    return 0;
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

int ApplyExtendWithRetry(DisplayTopology& t, DisplaySettingsRecord& record, int target) {
    if (!t.m_pOwner) return 0;
    ClearTimings(t);
    DisplayProfileStore* profile = t.m_pOwner->m_pProfile.get();
    if (target == 1 && g_bAuditMode) {
        if (profile) profile->ClearSavedTimings();
        if (TrySetDisplayConfig(t, record, 1, 0)) return 1;
        ::OutputDebugStringW(L"check: ChangeDisplayCombination(LCONLY, inAuditMode)");
    }
    bool profileFailed = false;
    if (profile && profile->TakeSavedTimings(t.m_timing)) {
        if (TrySetDisplayConfig(t, record, target, 0)) return 1;
        ClearTimings(t);
        ClearEntry(record.entry[0]);
        profileFailed = true;
    }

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
            if (TrySetDisplayConfig(t, record, target, 0)) return 1;
            ::OutputDebugStringW(L"fail: ChangeDisplayEx(no CLONE, no Profile)...");
            if (t.m_nVendor != kVendorAti) return AskBackEnd(t, target);
            break;
    }

    // The external display alone first, so that its own timing is known for the clone.
    ClearTimings(t);
    DisplaySettingsRecord alone = record;
    TrySetDisplayConfig(t, alone, single, 1);
    if (t.m_bSmallPanel == -1) {
        Resolution panel = {0, 0};
        t.QueryPreferredMode(t.m_nidLCD, &panel);
        t.m_bSmallPanel = panel.first != 0 && panel.first <= 1024 && panel.second <= 600 ? 1 : 0;
    }
    const int* e0 = record.entry[0];
    if (!EntryEmpty(e0) && !profileFailed) SetOptimalResolution(60, e0[0], e0[1], 32);
    else if (t.m_bSmallPanel == 1) SetOptimalResolution(60, 800, 600, 32);
    else SetOptimalResolution(60, 1024, 768, 32);

    t.m_timing[0] = ActiveTargetTiming(selected);
    ClearEntry(record.entry[0]);
    if (TrySetDisplayConfig(t, record, target, 1)) return 1;
    ::OutputDebugStringW(L"fail: ChangeDisplayEx(1024x768 CLONE)...");
    // A clone that did not take is a failure, also on ATI adapters.
    if (t.m_nVendor == kVendorAti) return 0;
    return AskBackEnd(t, target);
}

}  // namespace ovelcmd::display
