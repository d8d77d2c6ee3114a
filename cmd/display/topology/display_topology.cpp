/*
 * Finds which displays a PC has connected and which are active, using the Windows display
 * configuration API, and turns the result into a numeric combination code. ResolveDisplayConfigApi
 * must succeed first: it sets api_, the adapter id and a set of expected target ids chosen by
 * graphics vendor. Connected detection probes those ids, replaces one with the id read from the
 * system when only that one answers, and stores the results in shared members. Active detection
 * then matches the active paths against the same ids, so it depends on a connected run before it.
 * Docked machines take a parallel pair of methods with fixed ids.
 */
#include <ovelcmd/display/display_topology.h>

#include <ovelcmd/display/display_changer.h>
#include <ovelcmd/engine/environment.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <windows.h>
#include <wtsapi32.h>

#include <cwchar>
#include <string>

namespace ovelcmd::display {
namespace {

// The probes below treat this result as "nothing here, try the next id". Other errors end a
// search, so the two must stay distinct.
constexpr LONG kNoDisplayOnTarget = ERROR_GEN_FAILURE;  // 31
constexpr int kDesktop = 3;
constexpr int kAllInOne = 2;

constexpr UINT32 kTechHd15 = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HD15;
constexpr UINT32 kTechSvideo = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_SVIDEO;
constexpr UINT32 kTechDvi = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DVI;
constexpr UINT32 kTechHdmi = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI;
constexpr UINT32 kTechDpExternal = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DISPLAYPORT_EXTERNAL;
// The enum value has its top bit set, so both sides of the comparisons are cast to UINT32 to keep
// signedness out of them.
constexpr UINT32 kTechInternal = static_cast<UINT32>(DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL);

constexpr UINT32 kIntelWiDi = 0x3100b00;

bool Contains(const wchar_t* text, const wchar_t* part) { return std::wcsstr(text, part) != nullptr; }

// One combination of external outputs with its four codes: with or without the panel, each with or
// without DisplayPort. The id lists give the order in which external outputs are assigned to
// slots.
struct Row {
    bool crt, digital, tv;
    int widi;  // -1 not looked at
    int notebook;
    std::initializer_list<OutputId> ids;
    int notebookDp;
    std::initializer_list<OutputId> dpIds;
    int desktop, desktopDp;
};

using O = OutputId;
// The rows cover each mix of crt, digital, tv and widi exactly once, with -1 standing for both
// widi values, so row order does not matter. A new row must not overlap an existing one, because
// the lookup stops at its first match.
const Row kRows[] = {
    {false, false, false, 0, 0x1, {}, 0x32, {O::Dp}, 0x1, 0x31},
    {true, false, false, 0, 0x3, {O::Crt}, 0x33, {O::Dp, O::Crt}, 0x2, 0x53},
    {false, false, true, 0, 0x5, {O::Tv}, 0x35, {O::Dp, O::Tv}, 0x4, 0x55},
    {false, true, false, 0, 0x9, {O::Digital}, 0x34, {O::Dp, O::Digital}, 0x8, 0x54},
    {false, false, false, 1, 0x19, {O::WiDi}, 0x37, {O::Dp, O::WiDi}, 0x2b, 0x57},
    {true, false, true, -1, 0x7, {O::Crt, O::Tv}, 0x39, {O::Dp, O::Crt, O::Tv}, 0x6, 0x59},
    {true, true, false, 0, 0xb, {O::Crt, O::Digital}, 0x38, {O::Dp, O::Digital, O::Crt}, 0xa, 0x59},
    {false, true, true, -1, 0xd, {O::Tv, O::Digital}, 0x3c, {O::Dp, O::Digital, O::Tv}, 0xc, 0x58},
    {true, false, false, 1, 0x1a, {O::WiDi, O::Crt}, 0x3b, {O::Dp, O::Crt, O::WiDi}, 0x2c, 0x5b},
    {false, true, false, 1, 0x1b, {O::WiDi, O::Digital}, 0x3e, {O::Dp, O::Digital, O::WiDi}, 0x2d, 0x5c},
    {false, false, true, 1, 0x1c, {O::WiDi, O::Tv}, 0x40, {O::Dp, O::Tv, O::WiDi}, 0x2e, 0x5e},
    {true, true, false, 1, 0x1e, {O::WiDi, O::Crt, O::Digital}, 0x44, {}, 0x30, 0x5f},
    {true, true, true, -1, 0xf, {O::Crt, O::Tv, O::Digital}, 0x48, {}, 0xe, 0x5a},
};

}  // namespace

// Looks up the code for a set of outputs. CRT alone gives 0x3 for a notebook, 0x33 if DisplayPort
// is also present, and 0x2 in the desktop column. An empty set still gives 0x1 in either column,
// so a caller that must report "no display" has to check for that itself.
int CombinationCodeOf(const OutputFlags& f, bool desktop, std::vector<OutputId>* ids) {
    for (const Row& row : kRows) {
        if (row.crt != f.crt || row.digital != f.digital || row.tv != f.tv) continue;
        if (row.widi >= 0 && (row.widi != 0) != f.widi) continue;
        if (ids) {
            ids->clear();
            // On a desktop the list stays empty; DisplayPort is not part of the row match and only
            // selects which list and code are used.
            if (!desktop) ids->assign(f.dp ? row.dpIds : row.ids);
        }
        if (desktop) return f.dp ? row.desktopDp : row.desktop;
        return f.dp ? row.notebookDp : row.notebook;
    }
    return kNoDevice;
}

// Keeps a bare pointer that later calls dereference without a check, so the owner must outlive
// this object.
DisplayTopology::DisplayTopology(CDisplayChanger& owner) noexcept : m_pOwner(&owner) {}

// Sizes the buffers, fills them, then trims them to the counts really returned. On false, out may
// hold blank entries and must not be used.
bool DisplayTopology::Query(UINT32 flags, Paths& out) {
    if (!api_) return false;
    UINT32 np = 0, nm = 0;
    // The buffer sizes for the database query are asked for with QDC_ALL_PATHS, so the buffers are
    // large enough for whatever the database returns.
    if (api_->GetDisplayConfigBufferSizes(flags == QDC_DATABASE_CURRENT ? QDC_ALL_PATHS : flags, &np, &nm) !=
        ERROR_SUCCESS)
        return false;
    // At least one element is allocated so that data() gives a usable pointer even when the
    // reported count is zero.
    out.paths.assign(np ? np : 1, DISPLAYCONFIG_PATH_INFO{});
    out.modes.assign(nm ? nm : 1, DISPLAYCONFIG_MODE_INFO{});
    // The API accepts a topology pointer only together with QDC_DATABASE_CURRENT, so other queries
    // pass null and leave out.topology as it was.
    if (api_->QueryDisplayConfig(flags, &np, out.paths.data(), &nm, out.modes.data(),
                                 flags == QDC_DATABASE_CURRENT ? &out.topology : nullptr) != ERROR_SUCCESS)
        return false;
    out.paths.resize(np);
    out.modes.resize(nm);
    return true;
}

// Doubles as the connection test: success means a display answered on that target of m_adapterId.
// Both output pointers are optional and are written only on success, so a caller's mode keeps its
// earlier value after a failure.
LONG DisplayTopology::QueryPreferredMode(UINT32 targetId, Resolution* mode, DISPLAYCONFIG_VIDEO_SIGNAL_INFO* timing) {
    if (!api_) return ERROR_NOT_SUPPORTED;
    DISPLAYCONFIG_TARGET_PREFERRED_MODE request = {};
    request.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_PREFERRED_MODE;
    request.header.size = sizeof(request);
    request.header.adapterId = m_adapterId;
    request.header.id = targetId;
    LONG rc = api_->DisplayConfigGetDeviceInfo(&request.header);
    if (rc == ERROR_SUCCESS && mode) *mode = {static_cast<int>(request.width), static_cast<int>(request.height)};
    if (rc == ERROR_SUCCESS && timing) *timing = request.targetMode.targetVideoSignalInfo;
    return rc;
}

// Takes target ids from the listed paths by connector technology. For Intel they go into the
// separate m_nidRead members as fallbacks; for other vendors they overwrite the expected ids
// directly. When several paths share a technology, the last one wins.
void DisplayTopology::ReadBackIds(const Paths& all, bool intel) {
    const int pcType = m_pOwner->Facts().pcType;
    for (const DISPLAYCONFIG_PATH_INFO& p : all.paths) {
        const UINT32 tech = static_cast<UINT32>(p.targetInfo.outputTechnology);
        const UINT32 id = p.targetInfo.id;
        if (intel) {
            if (tech == kTechInternal) m_nidReadLCD = id;
            else if (tech == kTechHd15) m_nidReadCRT = id;
            else if (tech == kTechHdmi) m_nidReadHDMI = id;
            else if (tech == kTechDvi) m_nidReadDVI = id;
            else if (tech == kTechSvideo) m_nidReadTV = id;
            else if (tech == kTechDpExternal) {
                // The second WiDi id also shows up with DisplayPort technology, so it is kept out
                // of the DisplayPort fallback.
                if (id != m_nidWiDi2) m_nidReadDP = id;
                m_bDpPath = 1;
            }
            continue;
        }
        if (tech == kTechInternal) {
            m_nidLCD = id;
        } else if (tech == kTechHd15) {
            m_nidCRT = id;
        } else if (tech == kTechHdmi) {
            // These ATI parts list HDMI paths for outputs they do not have.
            if (m_nVendor == kVendorAti && m_nAtiDevice != 0 && !p.targetInfo.targetAvailable) continue;
            // One id serves all three members here, so the digital search gets its answer from the
            // first of them it tries.
            m_nidDVI = m_nidHDMI = m_nidDockDP = id;
        } else if (tech == kTechDvi) {
            // On these all-in-one machines DVI id 0x201 marks a layout whose panel is 0x200.
            // Returning at once keeps later paths from overwriting the pair just set.
            if (m_nVendor == kVendorAti && pcType == kAllInOne && id == 0x201) {
                m_nidLCD = 0x200;
                m_nidHDMI = 0x201;
                return;
            }
            m_nidDVI = m_nidHDMI = m_nidDockDP = id;
            m_bDviPath = 1;
        } else if (tech == kTechSvideo) {
            m_nidTV = id;
        } else if (tech == kTechDpExternal) {
            m_nidDP = id;
            m_bDpPath = 1;
        }
    }
}

// Prepares everything the other methods need. Until it finds all four functions api_ stays null,
// and then Query returns false, QueryPreferredMode returns ERROR_NOT_SUPPORTED and connected
// detection returns 0.
void DisplayTopology::ResolveDisplayConfigApi() {
    api_ = nullptr;
    if (!::GetModuleHandleW(L"USER32.DLL")) return;
    const DisplayApi& api = DisplayFunctions();
    if (!api.GetDisplayConfigBufferSizes || !api.QueryDisplayConfig || !api.DisplayConfigGetDeviceInfo ||
        !api.SetDisplayConfig)
        return;
    api_ = &api;
    Paths all;
    // Target ids have meaning only together with an adapter, and all later probes use the adapter
    // of the first listed path.
    if (Query(QDC_ALL_PATHS, all) && !all.paths.empty()) m_adapterId = all.paths.front().sourceInfo.adapterId;
    m_nidReadLCD = m_nidReadCRT = m_nidReadTV = m_nidReadDVI = m_nidReadHDMI = m_nidReadDP = 0;

    const MachineFacts& facts = m_pOwner->Facts();
    DISPLAY_DEVICEW device = {};
    device.cb = sizeof(device);
    // Goes through the adapters until one attached to the desktop has a known vendor. The
    // structure size is set again before each call, as the API requires it.
    for (DWORD i = 0; api.EnumDisplayDevicesW(nullptr, i, &device, 0); ++i, device.cb = sizeof(device)) {
        if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)) continue;
        const wchar_t* id = device.DeviceID;
        if (Contains(id, L"VEN_1002")) {
            m_nidLCD = 0x100;
            m_nidCRT = 0x101;
            m_nidTV = 0x10000000;
            m_nidDVI = m_nidHDMI = m_nidDP = 0x102;
            m_nVendor = kVendorAti;
            static const struct { const wchar_t* text; int number; } kDevices[] = {
                {L"DEV_6825", 0x6825}, {L"DEV_9994", 0x9994}, {L"DEV_990A", 0x990A},
                {L"DEV_9908", 0x9908}, {L"DEV_9907", 0x9907}, {L"DEV_9900", 0x9900},
                {L"DEV_9903", 0x9903}, {L"DEV_9990", 0x9990}, {L"DEV_9992", 0x9992}};
            // Zero means a part not in the list. A nonzero value makes ReadBackIds ignore HDMI
            // paths whose target is not available.
            m_nAtiDevice = 0;
            for (const auto& d : kDevices) {
                if (Contains(id, d.text)) {
                    m_nAtiDevice = d.number;
                    break;
                }
            }
            break;
        }
        if (Contains(id, L"VEN_10DE")) {
            if (Contains(device.DeviceString, L"ION LE")) {
                m_nidLCD = 0x2000110;
                m_nidCRT = 0x2000100;
                m_nidTV = 0x20000200;
                m_nidDVI = m_nidHDMI = 0x2000111;
            } else {
                m_nidLCD = 0x1000110;
                m_nidCRT = 0x1000100;
                m_nidTV = 0x10000200;
                m_nidDVI = m_nidHDMI = 0x1000111;
                m_nidHDMI3 = 0x100111;
            }
            m_nVendor = kVendorNvidia;
            break;
        }
        if (Contains(id, L"VEN_8086")) {
            // Starting ids for Intel graphics; the model checks below adjust them, and ReadBackIds
            // leaves them alone and fills the fallback ids instead.
            m_nidLCD = 0x4070400;
            m_nidCRT = 0x1010100;
            m_nidTV = 0x2090200;
            m_nidDP = 0x30e0300;
            m_nidDVI = 0x3231300;
            m_nidHDMI = 0x3030b00;
            m_nidWiDi = kIntelWiDi;
            m_nidWiDi2 = 0x3501b00;
            m_nidWiDi3 = 0x3101b00;
            m_nidHDMI2 = 0x40f0400;
            m_nidHDMI3 = 0x3030300;
            m_nVendor = kVendorIntel;
            if (facts.pcModel == 20 || facts.pcModel == 26 || facts.pcModel == 27) {
                // This is the same value as m_nidHDMI2. The digital search skips that candidate
                // when it equals the panel id, otherwise the panel would be counted as an external
                // output.
                m_nidLCD = 0x40f0400;
                m_nidDVI = 0x3301300;
            } else if (facts.pcModel == 25) {
                ovel::Trace(L"DRELL17");
                m_nidDockDP = 0x3231300;
            } else if (facts.pcType == kAllInOne) {
                for (const DISPLAYCONFIG_PATH_INFO& p : all.paths) {
                    if (static_cast<UINT32>(p.targetInfo.outputTechnology) == kTechHdmi &&
                        p.targetInfo.id == 0x3230b00) {
                        SetColorModeRegistry();
                        m_nidLCD = 0x3030300;
                        // m_nidHDMI3 held 0x3030300, which has just become the panel id. It has to
                        // move, because the digital search would otherwise find the panel under
                        // that candidate.
                        m_nidHDMI3 = 0x3230b00;
                        break;
                    }
                }
            }
            break;
        }
        if (Contains(id, L"VEN_1106")) {
            m_nidLCD = 2;
            m_nidCRT = 1;
            m_nidTV = 4;
            m_nidDVI = m_nidHDMI = 0x10;
            m_nVendor = kVendorVia;
            break;
        }
        // Remembers an unknown vendor but keeps looking, since a later adapter may be a known one.
        m_nVendor = -1;
    }
    // Has to come after the vendor is known: the vendor decides where the ids go, and for
    // non-Intel parts the ids read here must replace the starting values, not the reverse.
    ReadBackIds(all, m_nVendor == kVendorIntel);
}

// Repeats the adapter and id lookup without choosing the vendor again. Ids are overwritten in
// place, as for non-Intel parts, and nothing changes if the query fails.
void DisplayTopology::RefreshAtiTargetIds() {
    Paths all;
    if (!Query(QDC_ALL_PATHS, all)) return;
    if (!all.paths.empty()) m_adapterId = all.paths.front().sourceInfo.adapterId;
    ReadBackIds(all, false);
}

// Returns the topology id stored for the current display set, or kTopologyUnknown when the query
// fails.
int DisplayTopology::QueryDisplayTopology() {
    Paths current;
    if (!Query(QDC_DATABASE_CURRENT, current)) return kTopologyUnknown;
    return static_cast<int>(current.topology);
}

// Probes each output type in turn, collecting flags, preferred modes and a count, then derives the
// combination code. Ids that answer are written back to the members, which is what lets active
// detection recognise the same outputs. Returns 0 and leaves code untouched when the API is not
// available.
int DisplayTopology::DetectConnectedOutputs(int& code) {
    if (!api_) return 0;
    CDisplayChanger& owner = *m_pOwner;
    const bool desktop = owner.Facts().pcType == kDesktop;
    CVGA* vga = owner.m_pVGA.get();
    // A notebook panel is counted up front, whether or not it answers the probe below; a desktop
    // starts from zero.
    m_nConnectedCount = desktop ? 0 : 1;
    m_preferredModes.clear();
    owner.CheckExternalGpuOutputs();
    const int monitors = ReadDisplayValue();
    const int external = owner.m_nExternalConnected;
    Resolution mode;

    // Panel.
    if (vga) vga->m_nConnected[kKindLcd] = 1;
    LONG rc = QueryPreferredMode(m_nidLCD, &mode);
    if (rc == ERROR_SUCCESS) {
        ovel::Trace(L"[LCD id] QVD_LCD_Connected");
    } else if (rc == kNoDisplayOnTarget && QueryPreferredMode(m_nidReadLCD, &mode) == ERROR_SUCCESS) {
        m_nidLCD = m_nidReadLCD;
        rc = ERROR_SUCCESS;
    }
    if (rc == ERROR_SUCCESS) m_preferredModes.push_back(mode);

    OutputFlags found;
    // A null mode raises the count without adding a mode, so m_preferredModes can be shorter than
    // m_nConnectedCount.
    const auto add = [this](const Resolution* m) {
        if (m) m_preferredModes.push_back(*m);
        ++m_nConnectedCount;
    };

    // CRT.
    rc = QueryPreferredMode(m_nidCRT, &mode);
    if (rc == ERROR_SUCCESS) {
        found.crt = true;
        m_preferredModes.push_back(mode);
        // On a desktop with one monitor in total and one external GPU output, the CRT is flagged
        // and its mode kept, but the count is not raised.
        if (!(monitors == 1 && external == 1 && desktop)) ++m_nConnectedCount;
    } else if (rc == kNoDisplayOnTarget) {
        // For example, with one external output and three monitors, 3 == 1 + 2 holds and the CRT
        // is taken as present, though without a preferred mode.
        if (owner.m_nGpuMode == 2 && external >= 0 && external <= 3 && monitors == external + 2) {
            // The CRT of an Optimus machine's integrated GPU does not answer; the monitor count shows it.
            ovel::Trace(L"[ODM] CRT counted from the monitor count");
            found.crt = true;
            add(nullptr);
        } else if (owner.m_nGpuMode == 0 && QueryPreferredMode(m_nidReadCRT, &mode) == ERROR_SUCCESS) {
            m_nidCRT = m_nidReadCRT;
            found.crt = true;
            add(&mode);
        }
    }

    // Digital output: the first candidate id that answers.
    struct Candidate {
        UINT32 id;
        int kind;
        const wchar_t* line;
    };
    // The ids are copied before the loop, so assigning m_nidDVI or m_nidWiDi inside it does not
    // change the candidates. The order sets the priority, and the search ends at the first id that
    // answers.
    const Candidate candidates[] = {
        {m_nidDVI, 3, L"[ODM] m_nidDVI = DVI"},        {m_nidHDMI, 4, L"[ODM] m_nidDVI = HDM"},
        {m_nidDockDP, 10, L"[ODM] m_nidDVI = dockDP"}, {m_nidHDMI3, 8, L"[ODM] m_nidDVI = HDM3"},
        {m_nidHDMI2, 7, L"[ODM] m_nidDVI = HDM2"},     {m_nidReadHDMI, 16, L"[ODM] m_nidDVI = HDM_INTEL"},
        {m_nidReadDVI, 15, L"[ODM] m_nidDVI = DVI_INTEL"}};
    for (int i = 0; i < 7; ++i) {
        const Candidate& c = candidates[i];
        if (i == 4 && c.id == m_nidLCD) {
            ovel::Trace(L"[QVD] LCD HDM ID is same");
            continue;
        }
        rc = QueryPreferredMode(c.id, &mode);
        if (rc == kNoDisplayOnTarget) continue;
        // An error other than "no display" ends the search with no digital output; at index 2 the
        // trace reads Error_DVI3.
        if (rc != ERROR_SUCCESS) {
            wchar_t line[48];
            swprintf(line, 48, L"[ODM] m_nidDVI = Error_DVI%d", i + 1);
            ovel::Trace(line);
            m_nDviKind = 3;
            break;
        }
        // For these two candidates a running WiDi process means the answering target is taken as
        // the wireless display. The digital flag then stays off, and the separate WiDi search is
        // skipped.
        if ((i == 0 || i == 5) && IsWiDiRunning()) {
            ovel::Trace(i == 0 ? L"[ODM] m_nidDVI HDM and Find WIDI" : L"[ODM] m_nidDVI HDM_intel and Find WIDI");
            found.widi = true;
            m_nidWiDi = c.id;
        } else {
            ovel::Trace(c.line);
            found.digital = true;
            m_nidDVI = c.id;
            m_nDviKind = c.kind;
            // An earlier run may have left this digital id in m_nidWiDi. Restoring the default
            // stops the WiDi search below from counting the same target twice.
            if (i == 0 || i == 5) m_nidWiDi = kIntelWiDi;
        }
        add(&mode);
        if (i == 0 && desktop && owner.Vendor() == kVendorNvidia && owner.NvApi()) {
            int gpus = 0;
            unsigned outputs = 0;
            NvApiBinding& nv = *owner.NvApi();
            if (nv.Initialize()) {
                // Bit 0x20000 in the output mask takes back the increment just made, while the
                // digital flag and the mode stay.
                if (nv.ConnectedOutputs(gpus, outputs) && gpus > 0 && (outputs & 0x20000)) --m_nConnectedCount;
                nv.Unload();
            }
        }
        break;
    }
    if (vga) vga->m_nConnected[kKindDvi] = found.digital ? 1 : 0;

    // TV.
    rc = QueryPreferredMode(m_nidTV, &mode);
    if (rc == kNoDisplayOnTarget && QueryPreferredMode(m_nidReadTV, &mode) == ERROR_SUCCESS) {
        m_nidTV = m_nidReadTV;
        rc = ERROR_SUCCESS;
    }
    if (rc == ERROR_SUCCESS) {
        found.tv = true;
        add(&mode);
    }

    // Wireless display, unless the digital search found it.
    if (!found.widi) {
        const struct { UINT32 id; const wchar_t* line; } widis[] = {{m_nidWiDi, L"[WIDI id] WIDI Connected"},
                                                                    {m_nidWiDi2, L"[WIDI id] WIDI2 Connected"},
                                                                    {m_nidWiDi3, L"[WIDI id] WIDI3 Connected"}};
        for (const auto& w : widis) {
            rc = QueryPreferredMode(w.id, &mode);
            if (rc == kNoDisplayOnTarget) continue;
            if (rc == ERROR_SUCCESS) {
                ovel::Trace(w.line);
                m_nidWiDi = w.id;
                found.widi = true;
                add(&mode);
            }
            break;
        }
    }

    // DisplayPort.
    rc = m_bDpPath ? QueryPreferredMode(m_nidDP, &mode) : kNoDisplayOnTarget;
    if (rc == kNoDisplayOnTarget && QueryPreferredMode(m_nidReadDP, &mode) == ERROR_SUCCESS) {
        ovel::Trace(L"[DP id] DP_intel Connected");
        m_nidDP = m_nidReadDP;
        rc = ERROR_SUCCESS;
    }
    if (rc == ERROR_SUCCESS) {
        found.dp = true;
        add(&mode);
    }

    if (vga) {
        vga->m_nConnected[kKindCrt] = found.crt;
        vga->m_nConnected[kKindTv] = found.tv;
        vga->m_nConnected[kKindWiDi] = found.widi;
        vga->m_nConnected[kKindDp] = found.dp;
    }
    std::vector<OutputId> ids;
    code = CombinationCodeOf(found, desktop, &ids);
    // Slots follow the order of the matched row. CRT, digital and DisplayPort together give DP,
    // digital, CRT in slots 0 to 2. GetActiveRefreshRates relies on this order, and unused slots
    // are zero.
    if (!desktop) {
        for (UINT32& id : m_externalIds) id = 0;
        for (std::size_t k = 0; k < ids.size() && k < 3; ++k) {
            switch (ids[k]) {
                case OutputId::Crt: m_externalIds[k] = m_nidCRT; break;
                case OutputId::Digital: m_externalIds[k] = m_nidDVI; break;
                case OutputId::Tv: m_externalIds[k] = m_nidTV; break;
                case OutputId::WiDi: m_externalIds[k] = m_nidWiDi; break;
                case OutputId::Dp: m_externalIds[k] = m_nidDP; break;
            }
        }
    }
    return 1;
}

// The docked version works from fixed ids, tests DVI and HDMI as separate outputs, and has no TV
// or WiDi probe. The ids it sets stay in the members, where DetectActiveOutputsDocked needs them.
int DisplayTopology::DetectConnectedOutputsDocked(int& code) {
    if (!api_) return 0;
    CDisplayChanger& owner = *m_pOwner;
    CVGA* vga = owner.m_pVGA.get();
    m_bDockedPath = 1;
    ReadDockState();
    m_nConnectedCount = 1;
    m_preferredModes.clear();
    m_nidLCD = 0x4070400;
    m_nidCRT = 0x1010100;
    m_nidDP = 0x30e0300;
    // The HDMI and DVI values are the other way round compared with the Intel starting ids in
    // ResolveDisplayConfigApi, so both docked methods must share this assignment.
    m_nidHDMI = 0x3231300;
    m_nidDVI = 0x3030b00;
    owner.CheckExternalGpuOutputs();
    (void)ReadDisplayValue();
    Resolution mode;
    if (vga) vga->m_nConnected[kKindLcd] = 1;
    if (QueryPreferredMode(m_nidLCD, &mode) == ERROR_SUCCESS) {
        ovel::Trace(L"[LCD id] QVD_LCD_Connected");
        m_preferredModes.push_back(mode);
    }
    bool crt = false, hdmi = false, dvi = false, dp = false;
    const auto add = [this](const Resolution& m) {
        m_preferredModes.push_back(m);
        ++m_nConnectedCount;
    };
    if (QueryPreferredMode(m_nidCRT, &mode) == ERROR_SUCCESS) {
        crt = true;
        add(mode);
    } else {
        ovel::Trace(L"[ODM] CRT Disconnected");
    }
    if (QueryPreferredMode(m_nidHDMI, &mode) == ERROR_SUCCESS) {
        ovel::Trace(L"[ODM] m_nidDVI = HDM");
        hdmi = true;
        add(mode);
    } else {
        ovel::Trace(L"[ODM] HDM Disconnected");
    }
    if (QueryPreferredMode(m_nidDVI, &mode) == ERROR_SUCCESS) {
        ovel::Trace(L"[ODM] m_nidDVI = DVI");
        dvi = true;
        m_nidWiDi = kIntelWiDi;
        add(mode);
    } else {
        ovel::Trace(L"[ODM] m_nidDVI = Error_DVI7");
    }
    m_nDviKind = 3;
    if (m_bDpPath && QueryPreferredMode(m_nidDP, &mode) == ERROR_SUCCESS) {
        dp = true;
        add(mode);
    }
    if (vga) {
        vga->m_nConnected[kKindCrt] = crt;
        vga->m_nConnected[kKindHdmi] = hdmi;
        vga->m_nConnected[kKindDvi] = dvi;
        vga->m_nConnected[kKindDp] = dp;
    }
    // The panel is always counted, so three means at least two external outputs, and they share
    // one code whichever they are. With a single external output the code includes the panel, for
    // example 3 for CRT.
    if (m_nConnectedCount >= 3) code = kDockedThreeDisplays;
    else if (crt) code = 3;
    else if (dvi) code = 9;
    else if (hdmi) code = 0x11;
    else if (dp) code = 0x32;
    else code = 1;
    return 1;
}

// Matches active paths against the ids left by DetectConnectedOutputs and marks the matches with
// 2. Paths with an unknown id are neither counted nor part of the code. Returns 0 with code
// unchanged if the query fails.
int DisplayTopology::DetectActiveOutputs(int& code) {
    Paths active;
    if (!Query(QDC_ONLY_ACTIVE_PATHS, active)) return 0;
    CDisplayChanger& owner = *m_pOwner;
    const bool desktop = owner.Facts().pcType == kDesktop;
    CVGA* vga = owner.m_pVGA.get();
    m_nActiveCount = 0;
    bool panel = false;
    OutputFlags on;
    const auto mark = [&](int kind) {
        if (vga) vga->m_nConnected[kind] = 2;
        ++m_nActiveCount;
    };
    for (const DISPLAYCONFIG_PATH_INFO& p : active.paths) {
        const UINT32 id = p.targetInfo.id;
        // The order of these tests matters when ids coincide: with the ATI starting values DVI and
        // DisplayPort are both 0x102, and such a path counts as digital.
        if (!desktop && id == m_nidLCD) {
            panel = true;
            mark(kKindLcd);
        } else if (id == m_nidCRT) {
            on.crt = true;
            mark(kKindCrt);
        } else if (id == m_nidTV) {
            on.tv = true;
            mark(kKindTv);
        } else if (id == m_nidDVI) {
            on.digital = true;
            mark(kKindDvi);
        } else if (id == m_nidWiDi) {
            on.widi = true;
            mark(kKindWiDi);
        } else if (id == m_nidDP) {
            on.dp = true;
            mark(kKindDp);
        }
    }
    const bool none = !on.crt && !on.tv && !on.digital && !on.widi;
    // The lookup would return 0x1 for an empty set, so nothing active is handled here first. With
    // the panel off, a notebook uses the desktop column: CRT alone is 0x2, panel plus CRT is 0x3.
    if (!panel && none) code = on.dp ? 0x31 : kNoDevice;
    else code = CombinationCodeOf(on, !panel);
    // An extended desktop is marked by adding 0x100, so panel plus CRT becomes 0x103.
    if (IsDesktopExtended()) code += 0x100;
    return 1;
}

// Docked counterpart of the active detection. It uses the ids and the m_nConnectedCount left by
// DetectConnectedOutputsDocked, which therefore has to run first.
int DisplayTopology::DetectActiveOutputsDocked(int& code) {
    Paths active;
    if (!Query(QDC_ONLY_ACTIVE_PATHS, active)) return 0;
    CVGA* vga = m_pOwner->m_pVGA.get();
    m_nActiveCount = 0;
    bool panel = false, crt = false, dvi = false, hdmi = false, dp = false;
    const auto mark = [&](int kind, bool& flag) {
        flag = true;
        if (vga) vga->m_nConnected[kind] = 2;
        ++m_nActiveCount;
    };
    for (const DISPLAYCONFIG_PATH_INFO& p : active.paths) {
        const UINT32 id = p.targetInfo.id;
        if (id == m_nidLCD) mark(kKindLcd, panel);
        else if (id == m_nidCRT) mark(kKindCrt, crt);
        else if (id == m_nidDVI) mark(kKindDvi, dvi);
        else if (id == m_nidHDMI) mark(kKindHdmi, hdmi);
        else if (id == m_nidDP) mark(kKindDp, dp);
    }
    if (m_nConnectedCount >= 3) {
        code = kDockedThreeDisplays;
    } else {
        // Each base value plus one for the panel equals the connected code: 2 gives 3, 8 gives 9,
        // 0x10 gives 0x11 and 0x31 gives 0x32. Keep both tables in step so the codes stay
        // comparable.
        int external = crt ? 2 : dvi ? 8 : hdmi ? 0x10 : dp ? 0x31 : 0;
        code = external ? external + (panel ? 1 : 0) : (panel ? 1 : 0);
    }
    if (IsDesktopExtended()) code += 0x100;
    return 1;
}

// Returns 1 when all connected displays are active and extended, 0 when all are active and none is
// extended, and 2 otherwise. Connected detection runs first because it refreshes the ids and
// resets the marks.
int DisplayTopology::CompareActiveWithConnected() {
    int connected = 0, active = 0, extended = 0;
    DetectConnectedOutputs(connected);
    DetectActiveOutputs(active);
    CountExtendedDisplays(extended);
    if (m_nConnectedCount != m_nActiveCount) return 2;
    // Three active displays need two extended ones to pass. A single active display with none
    // extended also returns 1, since this test comes before the zero test.
    if (extended == m_nActiveCount - 1) return 1;
    if (extended == 0) return 0;
    return 2;
}

// Fills numerator and denominator pairs: slot 0 is the panel, slots 1 to 3 the external outputs. A
// 60000/1001 rate in slot 1 goes to rates[2] and rates[3]. Slots without a match keep the caller's
// values, so the caller should clear the array first.
int DisplayTopology::GetActiveRefreshRates(int (&rates)[8]) {
    Paths active;
    if (!Query(QDC_ONLY_ACTIVE_PATHS, active)) return 0;
    const auto put = [&rates](int slot, const DISPLAYCONFIG_PATH_INFO& p) {
        rates[2 * slot] = static_cast<int>(p.targetInfo.refreshRate.Numerator);
        rates[2 * slot + 1] = static_cast<int>(p.targetInfo.refreshRate.Denominator);
    };
    const std::size_t n = active.paths.size();
    for (const DISPLAYCONFIG_PATH_INFO& p : active.paths) {
        if (p.targetInfo.id == m_nidLCD) {
            put(0, p);
        } else if (n == 2) {
            // With two paths the one that is not the panel needs no id match.
            put(1, p);
        } else if (n == 3 || n == 4) {
            // With at most four paths k stops at 2, so the highest slot is 3 and the last index
            // written is 7, the end of the array.
            for (std::size_t k = 0; k < n - 1; ++k)
                if (m_externalIds[k] != 0 && p.targetInfo.id == m_externalIds[k]) put(static_cast<int>(k) + 1, p);
        }
    }
    return 1;
}

// Counts the monitors listed by the monitor service, leaving out default entries at the front.
// Returns 0 when the key cannot be opened.
int DisplayTopology::ReadDisplayValue() {
    const ovel::UniqueRegKey key =
        ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\services\\monitor\\Enum");
    if (!key) {
        ovel::Trace(L"ERROR : Cannot access to Registry");
        return 0;
    }
    DWORD count = 0;
    ovel::ReadRegistryNumber(key.get(), L"Count", count);
    int monitors = static_cast<int>(count & 0xFF);
    const auto isDefault = [&key](const wchar_t* name) {
        const auto text =
            ovel::ReadRegistryText(key.get(), name, 259 * sizeof(wchar_t), ovel::RegistryTextType::kAny);
        // "DISPLAY\" takes eight characters, so the device name starts at offset 8. The length
        // test of 15, which is 8 plus 7, also keeps compare from being called with an offset past
        // the end of the text.
        return text && text->size() >= 15 && text->compare(8, 7, L"Default") == 0;
    };
    if (isDefault(L"0")) {
        --monitors;
        // The second entry is checked only if two monitors remain: a count of 3 with both entries
        // default gives 1.
        if (monitors == 2 && isDefault(L"1")) --monitors;
    }
    return monitors;
}

// Looks for the process by exact, case-sensitive name. A failed enumeration counts as not running,
// so the output is then treated as a wired one.
int DisplayTopology::IsWiDiRunning() {
    WTS_PROCESS_INFOW* processes = nullptr;
    DWORD count = 0;
    if (!::WTSEnumerateProcessesW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &processes, &count)) return 0;
    int running = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (processes[i].pProcessName && std::wcscmp(processes[i].pProcessName, L"WiDiApp.exe") == 0) {
            running = 1;
            break;
        }
    }
    ::WTSFreeMemory(processes);
    return running;
}

// Stores and returns 1 only when DockingState reads as 2; any other value gives 0.
int DisplayTopology::ReadDockState() {
    m_nDockState = ovel::ReadRegistryFullDword(HKEY_LOCAL_MACHINE,
                                               L"SYSTEM\\CurrentControlSet\\Control\\IDConfigDB\\CurrentDockInfo",
                                               L"DockingState") == 2u
                       ? 1
                       : 0;
    return m_nDockState;
}

}  // namespace ovelcmd::display
