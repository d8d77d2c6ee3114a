// The display family's Windows display functions answered by the simulated
// notebook's display topology (simnb/display.h), for test programs: Wine's
// display configuration knows one screen of the X server and no vendor ids.
// Linked into a test program, it takes the place of the product's table.
// Every apply changes the stored topology; every call that changes something
// and every wait is recorded.
#include <ovelcmd/display/display_api.h>

#include <simnb/display.h>
#include <simnb/state.h>

#include <cwchar>
#include <string>

namespace ovelcmd::display {
namespace {

using simnb::kDisplayComponent;

// Answers display calls from a stored topology: an entry point loads a copy, reads or edits it,
// and an edit lasts only once SaveDisplayTopology has run. The older calls find devices by name,
// while the display-configuration calls work on outputs; an output's source is an index into the
// devices, which ties both views together. ChangeSettings and SimSetDisplayConfig are the two
// places that save. Values in the display component let a test inject failures, and
// DisplayFunctions hands the functions out as one table.
LUID AdapterOf(const simnb::SimDisplayTopology& t) {
    LUID id;
    id.LowPart = t.luidLow;
    id.HighPart = static_cast<LONG>(t.luidHigh);
    return id;
}

// Gathers one line per call under a value name: "ChangeSettings", "SetDisplayConfig" or "Waits".
void Record(const wchar_t* name, const std::wstring& line) { simnb::AppendLine(kDisplayComponent, name, line); }

// The index is a position in the stored device list, and FALSE past its end stops a caller's
// enumeration loop: with two devices, 0 and 1 succeed and 2 fails.
BOOL WINAPI SimEnumDisplayDevices(LPCWSTR device, DWORD index, PDISPLAY_DEVICEW out, DWORD) {
    if (device || !out) return FALSE;  // monitors of a device are not simulated
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    if (index >= t.devices.size()) return FALSE;
    const simnb::SimDisplayDevice& d = t.devices[index];
    // Kept aside because the clearing below wipes cb with the rest of the structure, and the
    // caller's value has to be put back.
    DWORD cb = out->cb;
    ZeroMemory(out, cb >= sizeof(DISPLAY_DEVICEW) ? sizeof(DISPLAY_DEVICEW) : cb);
    out->cb = cb;
    // Each copy stops one character short of its field (31 of 32, 127 of 128). wcsncpy writes no
    // terminator when it cuts a long text, so the zero left by clearing a full-size structure ends
    // it.
    wcsncpy(out->DeviceName, d.name.c_str(), 31);
    wcsncpy(out->DeviceString, d.string.c_str(), 127);
    wcsncpy(out->DeviceID, d.deviceId.c_str(), 127);
    out->StateFlags = d.flags;
    swprintf(out->DeviceKey, 128, L"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{SimAdapter}\\%04lu",
             index);
    return TRUE;
}

// A null name selects the primary device; other names match without regard to case. The result
// points into t, so it is valid only while t lives and its device list is not resized. Null means
// no match.
simnb::SimDisplayDevice* DeviceNamed(simnb::SimDisplayTopology& t, LPCWSTR name) {
    for (simnb::SimDisplayDevice& d : t.devices) {
        if (name ? _wcsicmp(d.name.c_str(), name) == 0 : (d.flags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0) return &d;
    }
    return nullptr;
}

// Adds its bits to dmFields instead of setting them, so the caller clears the structure first and
// may add further fields afterwards.
void FillMode(DEVMODEW* out, const simnb::SimMode& m) {
    out->dmFields |= DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
    out->dmPelsWidth = m.width;
    out->dmPelsHeight = m.height;
    out->dmBitsPerPel = m.bpp;
    out->dmDisplayFrequency = m.hz;
}

// ENUM_CURRENT_SETTINGS yields the device's stored mode with orientation and position; other
// values are taken as an index into its mode list, which carries neither. ENUM_REGISTRY_SETTINGS,
// being a huge index, therefore ends in FALSE.
BOOL WINAPI SimEnumDisplaySettings(LPCWSTR device, DWORD mode, DEVMODEW* out) {
    if (!out) return FALSE;
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    simnb::SimDisplayDevice* d = DeviceNamed(t, device);
    if (!d) return FALSE;
    // Read before the clearing; a caller that left dmSize at zero gets the full structure size.
    WORD size = out->dmSize ? out->dmSize : sizeof(DEVMODEW);
    ZeroMemory(out, sizeof(DEVMODEW));
    out->dmSize = size;
    if (mode == ENUM_CURRENT_SETTINGS) {
        // A device off the desktop has no current mode, but its list of modes can still be
        // enumerated.
        if (!(d->flags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)) return FALSE;
        FillMode(out, d->mode);
        out->dmFields |= DM_DISPLAYORIENTATION | DM_POSITION;
        out->dmDisplayOrientation = d->orientation;
        out->dmPosition.x = d->x;
        out->dmPosition.y = d->y;
        return TRUE;
    }
    if (mode >= d->modes.size()) return FALSE;
    FillMode(out, d->modes[mode]);
    return TRUE;
}

// Shared by both ChangeDisplaySettings forms. The order matters to tests: the call is recorded,
// then an injected failure is used up, and only then are the device and mode checked.
LONG ChangeSettings(LPCWSTR device, DEVMODEW* mode, DWORD flags) {
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    simnb::SimDisplayDevice* d = DeviceNamed(t, device);
    wchar_t line[192];
    swprintf(line, 192, L"%ls %lux%lu bpp=%lu fields=0x%lx flags=0x%lx", d ? d->name.c_str() : L"?",
             mode ? mode->dmPelsWidth : 0ul, mode ? mode->dmPelsHeight : 0ul, mode ? mode->dmBitsPerPel : 0ul,
             mode ? mode->dmFields : 0ul, flags);
    // Recorded before the checks, so refused calls show up too; an unknown device appears as "?"
    // and a null mode as zeros.
    Record(L"ChangeSettings", line);
    // A countdown of calls to fail: a value of 2 fails the next two calls, storing 1 and then 0,
    // and the third goes through.
    DWORD failures = simnb::GetDword(kDisplayComponent, L"SettingsFailures", 0);
    if (failures) {
        simnb::SetDword(kDisplayComponent, L"SettingsFailures", failures - 1);
        return DISP_CHANGE_FAILED;
    }
    if (!d) return DISP_CHANGE_BADPARAM;
    // A null mode succeeds and leaves the stored topology as it is.
    if (!mode) return DISP_CHANGE_SUCCESSFUL;
    // Starting from the current mode keeps what the caller did not flag in dmFields: at 1366x768
    // with 32 bits, a request with only a width of 1024 looks for 1024x768 with 32 bits.
    simnb::SimMode wanted = d->mode;
    if (mode->dmFields & DM_PELSWIDTH) wanted.width = mode->dmPelsWidth;
    if (mode->dmFields & DM_PELSHEIGHT) wanted.height = mode->dmPelsHeight;
    if (mode->dmFields & DM_BITSPERPEL) wanted.bpp = mode->dmBitsPerPel;
    bool listed = false;
    // The refresh rate takes no part in the match; the first listed mode of that size and depth
    // supplies it. If 1024x768 is listed at 60 and then 75, the result is 60.
    for (const simnb::SimMode& m : d->modes) {
        if (m.width == wanted.width && m.height == wanted.height && m.bpp == wanted.bpp) {
            listed = true;
            wanted.hz = m.hz;
            break;
        }
    }
    if (!listed) return DISP_CHANGE_BADMODE;
    // d points into t, so this edits the copy that the next line stores.
    d->mode = wanted;
    simnb::SaveDisplayTopology(t);
    return DISP_CHANGE_SUCCESSFUL;
}

// The null device makes DeviceNamed pick the primary one.
LONG WINAPI SimChangeDisplaySettings(DEVMODEW* mode, DWORD flags) { return ChangeSettings(nullptr, mode, flags); }

LONG WINAPI SimChangeDisplaySettingsEx(LPCWSTR device, DEVMODEW* mode, HWND, DWORD flags, LPVOID) {
    return ChangeSettings(device, mode, flags);
}

// Gives an upper bound whatever the flags: one path and two modes (target and source) per output,
// active or not. Two outputs give 2 paths and 4 modes; SimQueryDisplayConfig then writes back the
// counts it really used.
LONG WINAPI SimGetDisplayConfigBufferSizes(UINT32, UINT32* paths, UINT32* modes) {
    if (!paths || !modes) return ERROR_INVALID_PARAMETER;
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    *paths = static_cast<UINT32>(t.outputs.size());
    *modes = static_cast<UINT32>(t.outputs.size() * 2);
    return ERROR_SUCCESS;
}

// No blanking is simulated, so total and active size are equal. Fields not set here keep their old
// content, which is why both callers clear the structure first.
void SignalOf(const simnb::SimOutput& o, DISPLAYCONFIG_VIDEO_SIGNAL_INFO& s) {
    s.activeSize.cx = s.totalSize.cx = o.prefWidth;
    s.activeSize.cy = s.totalSize.cy = o.prefHeight;
    s.vSyncFreq.Numerator = o.refreshNum;
    s.vSyncFreq.Denominator = o.refreshDen;
    s.scanLineOrdering = DISPLAYCONFIG_SCANLINE_ORDERING_PROGRESSIVE;
}

// With at most one active output the answer depends on whether it is the panel, so no active
// output at all counts as external. With more, sources 0 and 0 mean clone, 0 and 1 extend.
DISPLAYCONFIG_TOPOLOGY_ID TopologyOf(const simnb::SimDisplayTopology& t) {
    int active = 0, internal = 0;
    UINT32 firstSource = 0;
    bool oneSource = true;
    for (const simnb::SimOutput& o : t.outputs) {
        if (!o.active) continue;
        if (active == 0) firstSource = o.source;
        else if (o.source != firstSource) oneSource = false;
        ++active;
        if (o.technology == static_cast<UINT32>(DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL)) ++internal;
    }
    if (active <= 1) return internal ? DISPLAYCONFIG_TOPOLOGY_INTERNAL : DISPLAYCONFIG_TOPOLOGY_EXTERNAL;
    return oneSource ? DISPLAYCONFIG_TOPOLOGY_CLONE : DISPLAYCONFIG_TOPOLOGY_EXTEND;
}

// Writes a path per reported output, and for an active one also a target and a source mode that
// the path refers to by index. The counts are updated only on success; after
// ERROR_INSUFFICIENT_BUFFER the arrays may be partly filled.
LONG WINAPI SimQueryDisplayConfig(UINT32 flags, UINT32* pathCount, DISPLAYCONFIG_PATH_INFO* paths, UINT32* modeCount,
                                  DISPLAYCONFIG_MODE_INFO* modes, DISPLAYCONFIG_TOPOLOGY_ID* topology) {
    if (!pathCount || !modeCount || !paths || !modes) return ERROR_INVALID_PARAMETER;
    // The topology id is produced only for this flag, so the flag requires a place to put it.
    if ((flags & QDC_DATABASE_CURRENT) != 0 && !topology) return ERROR_INVALID_PARAMETER;
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    const bool activeOnly = (flags & (QDC_ONLY_ACTIVE_PATHS | QDC_DATABASE_CURRENT)) != 0;
    UINT32 np = 0, nm = 0;
    for (const simnb::SimOutput& o : t.outputs) {
        if (activeOnly && !o.active) continue;
        if (np >= *pathCount) return ERROR_INSUFFICIENT_BUFFER;
        DISPLAYCONFIG_PATH_INFO& p = paths[np++];
        ZeroMemory(&p, sizeof p);
        p.sourceInfo.adapterId = AdapterOf(t);
        p.sourceInfo.id = o.source;
        // Stays in place for inactive outputs; active ones get real indices further down.
        p.sourceInfo.modeInfoIdx = DISPLAYCONFIG_PATH_MODE_IDX_INVALID;
        p.targetInfo.adapterId = AdapterOf(t);
        p.targetInfo.id = o.targetId;
        p.targetInfo.modeInfoIdx = DISPLAYCONFIG_PATH_MODE_IDX_INVALID;
        p.targetInfo.outputTechnology = static_cast<DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY>(o.technology);
        p.targetInfo.rotation = DISPLAYCONFIG_ROTATION_IDENTITY;
        p.targetInfo.scaling = DISPLAYCONFIG_SCALING_IDENTITY;
        p.targetInfo.scanLineOrdering = DISPLAYCONFIG_SCANLINE_ORDERING_PROGRESSIVE;
        p.targetInfo.refreshRate.Numerator = o.refreshNum;
        p.targetInfo.refreshRate.Denominator = o.refreshDen;
        p.targetInfo.targetAvailable = o.connected;
        // Inactive outputs are listed without the active flag and use no mode entries.
        if (!o.active) continue;
        p.flags = DISPLAYCONFIG_PATH_ACTIVE;
        // Room for both entries is checked before either is written. The first active output takes
        // modes 0 (target) and 1 (source), the second 2 and 3.
        if (nm + 2 > *modeCount) return ERROR_INSUFFICIENT_BUFFER;
        DISPLAYCONFIG_MODE_INFO& target = modes[nm];
        ZeroMemory(&target, sizeof target);
        target.infoType = DISPLAYCONFIG_MODE_INFO_TYPE_TARGET;
        target.id = o.targetId;
        target.adapterId = AdapterOf(t);
        SignalOf(o, target.targetMode.targetVideoSignalInfo);
        p.targetInfo.modeInfoIdx = nm++;
        DISPLAYCONFIG_MODE_INFO& source = modes[nm];
        ZeroMemory(&source, sizeof source);
        source.infoType = DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE;
        source.id = o.source;
        source.adapterId = AdapterOf(t);
        // A source without a matching device keeps the zeroed size and position instead of reading
        // past the list.
        if (o.source < t.devices.size()) {
            const simnb::SimDisplayDevice& d = t.devices[o.source];
            source.sourceMode.width = d.mode.width;
            source.sourceMode.height = d.mode.height;
            source.sourceMode.pixelFormat = DISPLAYCONFIG_PIXELFORMAT_32BPP;
            source.sourceMode.position.x = d.x;
            source.sourceMode.position.y = d.y;
        }
        p.sourceInfo.modeInfoIdx = nm++;
    }
    *pathCount = np;
    *modeCount = nm;
    if (topology && (flags & QDC_DATABASE_CURRENT)) *topology = TopologyOf(t);
    return ERROR_SUCCESS;
}

// Answers just the preferred-mode request, looked up by target id; the adapter id is not compared.
// The exact size is required because the answer is written behind the header, into the larger
// structure.
LONG WINAPI SimDisplayConfigGetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* request) {
    if (!request) return ERROR_INVALID_PARAMETER;
    if (request->type != DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_PREFERRED_MODE ||
        request->size != sizeof(DISPLAYCONFIG_TARGET_PREFERRED_MODE))
        return ERROR_INVALID_PARAMETER;
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    const simnb::SimOutput* o = t.Output(request->id);
    // An error stored with the output comes before the connection check, so a test can choose the
    // code even for a disconnected output.
    if (o && o->error) return o->error;
    if (!o || !o->connected) return ERROR_GEN_FAILURE;
    // The header is the structure's first member, so the cast leads back to the caller's whole
    // request.
    auto* preferred = reinterpret_cast<DISPLAYCONFIG_TARGET_PREFERRED_MODE*>(request);
    preferred->width = o->prefWidth;
    preferred->height = o->prefHeight;
    ZeroMemory(&preferred->targetMode, sizeof preferred->targetMode);
    SignalOf(*o, preferred->targetMode.targetVideoSignalInfo);
    return ERROR_SUCCESS;
}

// Builds the recorded line, for example "flags=0xa0 paths=1 modes=2 [s0->0x10 tech=5
// rot=1]1366x768@0,0". With null paths it has just the first three items.
std::wstring DescribeCall(UINT32 np, const DISPLAYCONFIG_PATH_INFO* paths, UINT32 nm,
                          const DISPLAYCONFIG_MODE_INFO* modes, UINT32 flags) {
    wchar_t buf[160];
    swprintf(buf, 160, L"flags=0x%x paths=%u modes=%u", flags, np, nm);
    std::wstring line = buf;
    for (UINT32 i = 0; paths && i < np; ++i) {
        const DISPLAYCONFIG_PATH_INFO& p = paths[i];
        swprintf(buf, 160, L" [s%u->0x%x tech=%d rot=%d]", p.sourceInfo.id, p.targetInfo.id,
                 static_cast<int>(p.targetInfo.outputTechnology), static_cast<int>(p.targetInfo.rotation));
        line += buf;
        UINT32 si = p.sourceInfo.modeInfoIdx;
        // The invalid index is the largest 32-bit value and fails si < nm. The type check matters
        // because modes is a list of unions, and a target entry would be misread as a size.
        if (modes && si < nm && modes[si].infoType == DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE) {
            const DISPLAYCONFIG_SOURCE_MODE& s = modes[si].sourceMode;
            swprintf(buf, 160, L"%ux%u@%ld,%ld", s.width, s.height, s.position.x, s.position.y);
            line += buf;
        }
    }
    return line;
}

// The outputs that SDC_TOPOLOGY_* turns on: the panel, the first connected
// external output, or both.
LONG ApplyTopology(simnb::SimDisplayTopology& t, UINT32 flags) {
    simnb::SimOutput* panel = nullptr;
    simnb::SimOutput* external = nullptr;
    for (simnb::SimOutput& o : t.outputs) {
        if (!o.connected) continue;
        if (o.technology == static_cast<UINT32>(DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL)) {
            if (!panel) panel = &o;
        } else if (!external) {
            external = &o;
        }
    }
    const bool wantPanel = (flags & (SDC_TOPOLOGY_INTERNAL | SDC_TOPOLOGY_CLONE | SDC_TOPOLOGY_EXTEND)) != 0;
    const bool wantExternal = (flags & (SDC_TOPOLOGY_EXTERNAL | SDC_TOPOLOGY_CLONE | SDC_TOPOLOGY_EXTEND)) != 0;
    // Checked before anything is switched off, so a missing output leaves the topology unchanged.
    if ((wantPanel && !panel) || (wantExternal && !external)) return ERROR_BAD_CONFIGURATION;
    for (simnb::SimOutput& o : t.outputs) o.active = false;
    if (wantPanel) {
        panel->active = true;
        panel->source = 0;
    }
    if (wantExternal) {
        external->active = true;
        // Clone puts both outputs on source 0; extend gives the external one source 1, and thus
        // the second device.
        external->source = (flags & SDC_TOPOLOGY_EXTEND) ? 1 : 0;
        if (external->source < t.devices.size()) {
            // An extended screen starts at the panel's right edge, taken from its preferred width:
            // a panel 1366 wide puts it at x = 1366.
            t.devices[external->source].x = (flags & SDC_TOPOLOGY_EXTEND) && panel ? panel->prefWidth : 0;
            t.devices[external->source].y = 0;
        }
    }
    if (!t.devices.empty()) {
        t.devices[0].x = 0;
        t.devices[0].y = 0;
    }
    return ERROR_SUCCESS;
}

// Works in two passes: the first checks every path, inactive ones included, so that a bad path
// returns before t is touched. With no paths at all, every output ends up off.
LONG ApplySupplied(simnb::SimDisplayTopology& t, UINT32 np, const DISPLAYCONFIG_PATH_INFO* paths, UINT32 nm,
                   const DISPLAYCONFIG_MODE_INFO* modes) {
    for (UINT32 i = 0; i < np; ++i) {
        const simnb::SimOutput* o = t.Output(paths[i].targetInfo.id);
        if (!o || !o->connected || paths[i].sourceInfo.id >= t.devices.size()) return ERROR_BAD_CONFIGURATION;
    }
    for (simnb::SimOutput& o : t.outputs) o.active = false;
    for (UINT32 i = 0; i < np; ++i) {
        const DISPLAYCONFIG_PATH_INFO& p = paths[i];
        // All outputs were just turned off, so skipping a path leaves its output off.
        if (!(p.flags & DISPLAYCONFIG_PATH_ACTIVE)) continue;
        // Cannot be null here, and the source index is in range, because the first pass checked
        // both.
        simnb::SimOutput* o = t.Output(p.targetInfo.id);
        o->active = true;
        o->source = p.sourceInfo.id;
        simnb::SimDisplayDevice& d = t.devices[o->source];
        UINT32 si = p.sourceInfo.modeInfoIdx;
        // Without a usable source mode the device keeps its size, depth and position.
        if (modes && si < nm && modes[si].infoType == DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE) {
            const DISPLAYCONFIG_SOURCE_MODE& s = modes[si].sourceMode;
            d.mode.width = s.width;
            d.mode.height = s.height;
            d.mode.bpp = s.pixelFormat == DISPLAYCONFIG_PIXELFORMAT_16BPP ? 16 : 32;
            d.x = s.position.x;
            d.y = s.position.y;
        }
        // A rate with a zero part counts as not given, and the output keeps its old one.
        if (p.targetInfo.refreshRate.Numerator && p.targetInfo.refreshRate.Denominator) {
            o->refreshNum = p.targetInfo.refreshRate.Numerator;
            o->refreshDen = p.targetInfo.refreshRate.Denominator;
        }
        // Orientation belongs to the device, so when two paths share a source the later one
        // decides.
        switch (p.targetInfo.rotation) {
            case DISPLAYCONFIG_ROTATION_ROTATE90: d.orientation = DMDO_90; break;
            case DISPLAYCONFIG_ROTATION_ROTATE180: d.orientation = DMDO_180; break;
            case DISPLAYCONFIG_ROTATION_ROTATE270: d.orientation = DMDO_270; break;
            default: d.orientation = DMDO_DEFAULT; break;
        }
    }
    return ERROR_SUCCESS;
}

// SDC_VALIDATE is handled first and returns, so it wins over SDC_APPLY and nothing is saved. The
// call is recorded before all checks, refused ones included.
LONG WINAPI SimSetDisplayConfig(UINT32 np, DISPLAYCONFIG_PATH_INFO* paths, UINT32 nm, DISPLAYCONFIG_MODE_INFO* modes,
                                UINT32 flags) {
    Record(L"SetDisplayConfig", DescribeCall(np, paths, nm, modes, flags));
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    const bool supplied = (flags & SDC_USE_SUPPLIED_DISPLAY_CONFIG) != 0;
    if (flags & SDC_VALIDATE) {
        // A non-zero ValidateError is returned as it is; ApplyError does the same for applies, so
        // a test can let validation pass and the apply fail.
        if (LONG injected = static_cast<LONG>(simnb::GetDword(kDisplayComponent, L"ValidateError", 0))) return injected;
        if (supplied) {
            // The trial runs on a copy that is dropped afterwards.
            simnb::SimDisplayTopology copy = t;
            return ApplySupplied(copy, np, paths, nm, modes);
        }
        return ERROR_SUCCESS;
    }
    if (!(flags & SDC_APPLY)) return ERROR_INVALID_PARAMETER;
    if (LONG injected = static_cast<LONG>(simnb::GetDword(kDisplayComponent, L"ApplyError", 0))) return injected;
    LONG rc = supplied ? ApplySupplied(t, np, paths, nm, modes) : ApplyTopology(t, flags);
    if (rc != ERROR_SUCCESS) return rc;
    // Runs before the save, so whatever it changes in t is stored with the new configuration.
    t.UpdateAttachment();
    simnb::SaveDisplayTopology(t);
    return ERROR_SUCCESS;
}

// Returns at once: tests check the requested milliseconds without spending them.
void RecordedWait(DWORD ms) { Record(L"Waits", std::to_wstring(ms)); }

// A non-zero NoDisplayConfig skips the four display-configuration entries, which then keep what
// DisplayApi starts with.
DisplayApi Simulated() noexcept {
    DisplayApi api;
    api.EnumDisplayDevicesW = &SimEnumDisplayDevices;
    api.EnumDisplaySettingsW = &SimEnumDisplaySettings;
    api.ChangeDisplaySettingsW = &SimChangeDisplaySettings;
    api.ChangeDisplaySettingsExW = &SimChangeDisplaySettingsEx;
    api.wait = &RecordedWait;
    if (simnb::GetDword(kDisplayComponent, L"NoDisplayConfig", 0) == 0) {
        api.GetDisplayConfigBufferSizes = &SimGetDisplayConfigBufferSizes;
        api.QueryDisplayConfig = &SimQueryDisplayConfig;
        api.DisplayConfigGetDeviceInfo = &SimDisplayConfigGetDeviceInfo;
        api.SetDisplayConfig = &SimSetDisplayConfig;
    }
    return api;
}

}  // namespace

// Read afresh on every call, so a test can take the display-configuration
// functions away between cases.
const DisplayApi& DisplayFunctions() noexcept {
    // One table per thread: the reference stays valid while the thread lives, but the next call on
    // the same thread overwrites what it refers to.
    static thread_local DisplayApi api;
    api = Simulated();
    return api;
}

}  // namespace ovelcmd::display
