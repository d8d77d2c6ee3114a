// The nVidia back ends: the control-panel library's text commands before
// Vista, NVAPI from Vista on.
#include <ovelcmd/display/vga_backends.h>

#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_mode.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace ovelcmd::display {
namespace {

using namespace gfx;

constexpr wchar_t kNvCplLibrary[] = L"nvcpl.dll";
#ifdef _WIN64
// A process can only load libraries of its own bitness, so the name is chosen at compile time.
constexpr wchar_t kNvApiLibrary[] = L"nvapi64.dll";
#else
constexpr wchar_t kNvApiLibrary[] = L"nvapi.dll";
#endif

// Splits at commas and keeps at most seven names; later ones are read but dropped. Empty fields
// are kept, so "DA,,AA" gives three entries and an empty text gives one empty entry, which matches
// no display name in the callers. The text must be non-null and terminated.
std::vector<std::wstring> SplitNames(const wchar_t* text) {
    std::vector<std::wstring> names;
    std::wstring current;
    for (const wchar_t* p = text;; ++p) {
        if (*p == L',' || *p == L'\0') {
            if (names.size() < 7) names.push_back(current);
            current.clear();
            if (*p == L'\0') break;
        } else {
            current += *p;
        }
    }
    return names;
}

// "#DA", "-DA" and "DA" name the same display.
std::wstring Bare(const std::wstring& name) {
    // Skips the whole leading run of marks, so "-#DA" also becomes "DA". A name made only of marks
    // gives an empty string, since substr accepts a start equal to the length.
    std::size_t from = 0;
    while (from < name.size() && (name[from] == L'#' || name[from] == L'-' || name[from] == L' ')) ++from;
    return name.substr(from);
}

}  // namespace

// --- control-panel library

int CnVIDIA::Initialize() {
    // The methods below that send commands test library_ first, so after a failed load they return
    // 0.
    library_.reset(LoadVendorLibrary(kNvCplLibrary));
    return library_ ? 1 : 0;
}

// Sends one text command through the library's dtcfgex export. Nothing comes back: a missing
// export drops the command silently, so a caller's return value of 1 means the command was issued,
// not that the displays changed.
void CnVIDIA::Command(const wchar_t* text) {
    if (auto dtcfgex = Entry<NvDtcfgexFn>("dtcfgex")) dtcfgex(text);
}

// A missing export or a failed query counts as no TV, so TV views are requested only on a definite
// yes.
bool CnVIDIA::TvConnected() {
    auto tv = Entry<NvGetTvConnectedStatusFn>("NvGetTVConnectedStatus");
    int status = 0;
    if (!tv || !tv(&status)) {
        ::OutputDebugStringW(L"FnGetTVStatus... ");
        return false;
    }
    return status == 1;
}

// Turns target into a setview command. The low byte picks the displays: 1 DA, 2 AA, 4 TA, 8 DB,
// 0x10 DC. Plain values give a standard or clone view, and 0x100 or 0x200 gives a dual view. A
// target that matches nothing sends only the detect command and still returns 1.
int CnVIDIA::ChangeDisplayCombination(int target) {
    if (!library_) return 0;
    Command(L"detect 1");
    const wchar_t* single = nullptr;
    switch (target) {
        case 1: single = L"setview 1 standard DA"; break;
        case 2: single = L"setview 1 standard AA"; break;
        case 3: single = L"setview 1 clone DA AA"; break;
        // Without a connected TV, single stays null and the current view is left alone.
        case 4: single = TvConnected() ? L"setview 1 standard TA" : nullptr; break;
        case 5: single = TvConnected() ? L"setview 1 clone DA TA" : nullptr; break;
        case 8: single = L"setview 1 standard DB"; break;
        case 9: single = L"setview 1 clone DA DB"; break;
        case 0x10: single = L"setview 1 standard DC"; break;
        case 0x11: single = L"setview 1 clone DA DC"; break;
        default: break;
    }
    if (single) Command(single);
    const int kind = target & 0xFF;
    const wchar_t* external = kind == 3 ? L"#AA" : kind == 5 ? L"#TA" : kind == 9 ? L"#DB" : kind == 0x11 ? L"#DC" : nullptr;
    // Exactly one of the two flags must be set; with both, as in 0x303, no dual view is built. The
    // switch above has no case with either flag, so a single call never sends both kinds of
    // setview.
    const bool extended = (target & 0x300) == 0x100 || (target & 0x300) == 0x200;
    if (external && extended && (target & ~0x3FF) == 0) {
        wchar_t text[64];
        // The display named first depends on the flag: 0x103 gives "dualview #DA #AA", while 0x203
        // gives "dualview #AA #DA".
        if (target & 0x100) swprintf(text, 64, L"setview 1 dualview %ls %ls", L"#DA", external);
        else swprintf(text, 64, L"setview 1 dualview %ls %ls", external, L"#DA");
        Command(L"detect 1");
        Command(text);
    }
    // Kept for GetConnectedDisplays, which uses the last target to decide which display an active
    // "DA" stands for.
    m_nLastTarget = target;
    return 1;
}

// Yields 1 only for state 5; other states and a missing export give 0.
int CnVIDIA::GetActiveDisplays() {
    auto state = Entry<NvGetWindowsDisplayStateFn>("NvGetWindowsDisplayState");
    return state && state(0) == 5 ? 1 : 0;
}

int CnVIDIA::EnableExtendedDesktop(int on) {
    if (!library_) return 0;
    if (on) {
        Command(L"detect 1");
        Command(L"attach");
    } else {
        Command(L"detach 2");
    }
    return 1;
}

// The steps run in a fixed order whatever the flags: panel only (0x1), rotation undone (0x4), then
// the panel's resolution (0x2). Undoing rotation first means the width and height are applied to
// an unrotated picture.
int CnVIDIA::SetOptimalResolution(int flags) {
    if (!library_) return 0;
    if ((flags & 0x1) && !ChangeDisplayCombination(1)) return 0;
    if (flags & 0x4) {
        int degrees = 0;
        if (GetRotation(1, degrees) && degrees != 0) SetRotation(1, 0, 0, 0);
    }
    if (flags & 0x2) {
        auto info = Entry<NvGetDisplayInfoFn>("NvGetDisplayInfo");
        std::vector<BYTE> record(kNvDisplayInfoSize);
        // The query record must carry its own size in the first word before the call. It is
        // written and read with memcpy because it is a raw byte buffer with fields at fixed
        // offsets.
        int words[4] = {kNvDisplayInfoSize, -1, 0, -1};
        memcpy(record.data(), words, sizeof words);
        if (!info || !info(L"#DA", record.data())) {
            ::OutputDebugStringW(L"[nVIDIA.cpp Error] FnGetDisplayInfo... ");
            return 0;
        }
        // The picture settings are reset only after the display query has succeeded, so a failed
        // query returns with them unchanged.
        Command(L"setcontrast 1 all 0");
        Command(L"setbrightness 1 all 0");
        Command(L"setgamma 1 all 1.0");
        int width = 0, height = 0, refresh = 0;
        memcpy(&width, record.data() + kNvInfoWidth, sizeof width);
        memcpy(&height, record.data() + kNvInfoHeight, sizeof height);
        memcpy(&refresh, record.data() + kNvInfoRefresh, sizeof refresh);
        if (!display::SetOptimalResolution(refresh, width, height, 32)) {
            ::OutputDebugStringW(L"fail: ChangeDisplaySetting()... ");
            return 0;
        }
    }
    return 1;
}

// Writes degrees only on success, so callers should set it beforehand, as SetOptimalResolution
// does. Bits other than 1, 2, 4 and 8 have no name here and return 0.
int CnVIDIA::GetRotation(int displayBit, int& degrees) {
    if (!library_) return 0;
    Command(L"detect 1");
    const wchar_t* name = displayBit == 1 ? L"DA" : displayBit == 2 ? L"AA" : displayBit == 4 ? L"TA" : displayBit == 8 ? L"DB" : nullptr;
    if (!name) return 0;
    auto info = Entry<NvGetDisplayInfoFn>("NvGetDisplayInfo");
    std::vector<BYTE> record(kNvDisplayInfoSize);
    int words[4] = {kNvDisplayInfoSize, -1, 0, -1};
    memcpy(record.data(), words, sizeof words);
    if (!info || !info(name, record.data())) {
        ::OutputDebugStringW(L"fail: FnGetDisplayInfo()... ");
        return 0;
    }
    memcpy(&degrees, record.data() + kNvInfoRotation, sizeof degrees);
    return 1;
}

int CnVIDIA::SetRotation(int displayBit, int degrees, int which, int) {
    if (!library_) return 0;
    wchar_t text[32];
    // The panel, or any display with which at 0, is addressed as number 1, and everything else as
    // 2. Even the longest int fits the 32 characters.
    swprintf(text, 32, L"rotate %d %d", displayBit == 1 || which == 0 ? 1 : 2, degrees);
    Command(text);
    return 1;
}

// Takes two passes: the list of connected devices sets entries to 1, then the list of active
// devices raises them to 2. If the first list cannot be read the result is still 1, with every
// entry at 0.
int CnVIDIA::GetConnectedDisplays() {
    if (!library_) return 0;
    for (int& c : m_nConnected) c = 0;
    Command(L"detect 1");
    auto refresh = Entry<NvRefreshConnectedDevicesFn>("NvCplRefreshConnectedDevices");
    auto real = Entry<NvGetDevicesStringFn>("NvCplGetRealConnectedDevicesString");
    wchar_t text[20] = {};
    // The order of the tests matters: the refresh has to succeed before the device string is read,
    // or the list could be stale.
    if (!refresh || refresh(1) != 1 || !real || real(text, 20, 0) != 1 || text[0] == L'\0') return 1;
    for (const std::wstring& n : SplitNames(text)) {
        const std::wstring name = Bare(n);
        if (name == L"DA") m_nConnected[kKindLcd] = 1;
        else if (name == L"AA") m_nConnected[kKindCrt] = 1;
        else if (name == L"TA") m_nConnected[kKindTv] = 1;
        else if (name == L"DB") m_nConnected[kKindDvi] = 1;
        else if (name == L"DC") m_nConnected[kKindHdmi] = 1;
    }
    auto active = Entry<NvGetDevicesStringFn>("NvCplGetActiveDevicesString");
    wchar_t on[20] = {};
    // Without the active list, the entries keep the connected state from the first pass.
    if (!active || active(on, 20, 0) != 1) return 1;
    for (const std::wstring& n : SplitNames(on)) {
        const std::wstring name = Bare(n);
        if (name == L"DA") {
            // After a switch to target 8 or 0x10, an active "DA" is credited to the DVI display if
            // one is connected; otherwise it marks the panel. This is the use of m_nLastTarget.
            if (m_nConnected[kKindDvi] && (m_nLastTarget == 8 || m_nLastTarget == 0x10)) m_nConnected[kKindDvi] = 2;
            else m_nConnected[kKindLcd] = 2;
        } else if (name == L"AA") {
            m_nConnected[kKindCrt] = 2;
        } else if (name == L"TA") {
            m_nConnected[kKindTv] = 2;
        } else if (name == L"DB") {
            m_nConnected[kKindDvi] = 2;
        } else if (name == L"DC") {
            m_nConnected[kKindHdmi] = 2;
        }
    }
    return 1;
}

// --- NVAPI

void* CnVIDIAVista::Function(NvApiId id) noexcept {
    if (!library_) return nullptr;
    auto query = reinterpret_cast<NvApiQueryInterfaceFn>(
        reinterpret_cast<void*>(::GetProcAddress(library_.get(), "nvapi_QueryInterface")));
    return query ? query(id) : nullptr;
}

// Loads the library once but runs the NVAPI initialization on every call. That must succeed before
// other NVAPI functions are used. With no library, Function returns null and the result is 0.
int CnVIDIAVista::Initialize() {
    if (!library_) library_.reset(LoadVendorLibrary(kNvApiLibrary));
    auto initialize = reinterpret_cast<NvInitializeFn>(Function(kNvIdInitialize));
    return initialize && initialize() == kNvStatusOk ? 1 : 0;
}

// Collects the display handles that SetView needs. A negative m_nDisplayCount means this has not
// run yet; setting it to 0 at the start keeps the callers from repeating the enumeration even when
// it finds nothing.
void CnVIDIAVista::InitNvapiGpus() {
    m_nDisplayCount = 0;
    auto enumerate = reinterpret_cast<NvEnumDisplayHandleFn>(Function(kNvIdEnumNvidiaDisplayHandle));
    if (!enumerate) return;
    for (uint32_t index = 0; index < 128; ++index) {
        const int status = enumerate(index, &m_hDisplay[index]);
        // The first failing index ends the list. If 0 and 1 succeed and 2 fails, the count is 2
        // and slot 2 is nulled, so valid handles fill the slots below the count without gaps.
        if (status != kNvStatusOk) {
            m_hDisplay[index] = nullptr;
            wchar_t line[80];
            swprintf(line, 80, L"no more GPU to init (GPUCnt=%d, RetCode=%d)", m_nDisplayCount, status);
            ::OutputDebugStringW(line);
            break;
        }
        ++m_nDisplayCount;
    }
    m_version = NvDriverVersion();
    auto version = reinterpret_cast<NvGetDisplayDriverVersionFn>(Function(kNvIdGetDisplayDriverVersion));
    if (version) {
        // A failed version query is only logged; the handles gathered above remain usable.
        const int status = version(m_hDisplay[0], &m_version);
        if (status != kNvStatusOk) {
            wchar_t line[48];
            swprintf(line, 48, L"Fail=%d, %d", status, m_nDisplayCount);
            ::OutputDebugStringW(line);
        }
    }
}

// A missing function is reported as an ordinary status, so callers handle it like a refusal by the
// driver.
int CnVIDIAVista::SetView(NvHandle display, NvViewTargetInfo& view, int mode) {
    auto setView = reinterpret_cast<NvSetViewFn>(Function(kNvIdSetView));
    return setView ? setView(display, &view, mode) : kNvStatusError;
}

// Builds the view for target, then offers it to the driver in widening steps: the first display
// handle, the other handles, a second HDMI mask, and finally fresh handles if the last status was
// an invalid handle. The first success ends the search. An unknown target returns 0 before any
// driver call.
int CnVIDIAVista::ChangeDisplayCombination(int target) {
    NvViewTargetInfo view;
    int mode = kNvViewStandard;
    const bool hdmi = (target & 0xFF) == 0x10 || (target & 0xFF) == 0x11;
    // Writes view and mode by reference, so the view can be rebuilt later with another HDMI mask.
    // Targets without the 0x10 bit come out the same whichever mask is passed.
    auto fill = [&](uint32_t hdmiMask) {
        auto maskOf = [hdmiMask](int bit) -> uint32_t {
            switch (bit) {
                case 0x01: return kNvMaskLcd;
                case 0x02: return kNvMaskCrt;
                case 0x04: return kNvMaskTv;
                case 0x08: return kNvMaskDvi;
                default: return hdmiMask;
            }
        };
        view = NvViewTargetInfo();
        // For 0x211 the low byte 0x11 without bit 0 is 0x10, which selects the HDMI mask; the
        // external display then goes first and the panel second. For target 1 nothing is left and
        // the HDMI mask results, but that case does not use it.
        const uint32_t external = maskOf((target & 0xFF) & ~1);
        switch (target) {
            case 1: case 2: case 4: case 8: case 0x10:
                mode = kNvViewStandard;
                view.count = 1;
                view.target[0] = {maskOf(target), 0, 1};
                return true;
            case 3: case 5: case 9: case 0x11:
                mode = kNvViewClone;
                view.count = 2;
                view.target[0] = {kNvMaskLcd, 0, 1};
                view.target[1] = {external, 0, 0};
                return true;
            case 0x103: case 0x105: case 0x109: case 0x111:
                mode = kNvViewDualView;
                view.count = 2;
                view.target[0] = {kNvMaskLcd, 0, 1};
                // In a dual view the second target uses source 1 and so shows its own desktop; in
                // a clone both targets share source 0. The last value marks the primary display.
                view.target[1] = {external, 1, 0};
                return true;
            case 0x203: case 0x205: case 0x209: case 0x211:
                mode = kNvViewDualView;
                view.count = 2;
                view.target[0] = {external, 0, 1};
                view.target[1] = {kNvMaskLcd, 1, 0};
                return true;
            default:
                return false;
        }
    };
    if (!fill(kNvMaskHdmiFirst)) return 0;
    if (m_nDisplayCount < 0) InitNvapiGpus();
    int status = SetView(m_hDisplay[0], view, mode);
    if (status == kNvStatusOk) {
        DisplayWait(500);
        return 1;
    }
    // A later try that the driver takes also switches the displays.
    auto succeeded = [] {
        DisplayWait(500);
        return 1;
    };
    // Handle 0 has already been tried with the first mask, so pass 0 starts at handle 1. Only HDMI
    // targets get a second pass, which rebuilds the view with the other mask and begins again at
    // handle 0.
    for (int pass = 0; pass < (hdmi ? 2 : 1); ++pass) {
        if (pass == 1) {
            fill(kNvMaskHdmi);
            status = SetView(m_hDisplay[0], view, mode);
            if (status == kNvStatusOk) return succeeded();
        }
        for (int i = 1; i < m_nDisplayCount; ++i) {
            status = SetView(m_hDisplay[i], view, mode);
            if (status == kNvStatusOk) return succeeded();
        }
    }
    // Looks at the status of the last attempt only. The handles are enumerated again and, after
    // 200 ms, the first one gets one more try with the view as last built, which for HDMI means
    // the second mask.
    if (status == kNvStatusInvalidHandle) {
        ::OutputDebugStringW(L"fail: NVAPI_INVALID_HANDLE");
        InitNvapiGpus();
        DisplayWait(200);
        if (SetView(m_hDisplay[0], view, mode) == kNvStatusOk) return succeeded();
    }
    return 0;
}

int CnVIDIAVista::SetOptimalResolution(int flags) {
    if (flags & 0x1) {
        // When os_ is 7, a display switch through the context runs first and gets 200 ms to settle
        // before NVAPI is asked for the same panel-only view. The context must be initialized
        // before use and released afterwards.
        if (os_ == 7) {
            DisplaySwitchContext context;
            InitDisplaySwitchTables(context);
            DetectGpuVendor(context);
            ApplyDisplaySwitch(context, 1);
            ReleaseDisplaySwitch(context);
            DisplayWait(200);
        }
        if (!ChangeDisplayCombination(1)) return 0;
    }
    // Rotation is undone before the resolution step, so the mode below is set on an unrotated
    // display. A failed GetRotation just skips this step.
    if (flags & 0x4) {
        int degrees = 0;
        if (GetRotation(1, degrees) && degrees != 0) SetRotation(1, 0, 0, 0);
    }
    if (flags & 0x2) {
        int width = 0, height = 0;
        GetMaxResolution(width, height);
        if (!display::SetOptimalResolution(60, width, height, 32)) {
            ::OutputDebugStringW(L"fail: ChangeDisplaySetting()... ");
            return 0;
        }
    }
    return 1;
}

int CnVIDIAVista::GetActiveDisplays() { return IsDesktopExtended(); }

// Goes through Windows display modes rather than NVAPI, so it does not need the library. The
// display is chosen by which alone: 0 is the first, anything else the second. Angles other than
// 90, 180 and 270 mean the default orientation, and nothing is changed if it is already set.
int CnVIDIAVista::SetRotation(int, int degrees, int which, int) {
    const DWORD code = degrees == 90 ? DMDO_90 : degrees == 180 ? DMDO_180 : degrees == 270 ? DMDO_270 : DMDO_DEFAULT;
    GetDisplayDeviceName();
    DEVMODEW current = {};
    GetCurrentDisplayMode(which == 0 ? 0 : 1, current);
    if (current.dmDisplayOrientation != code) RotateThroughWindows(code, which, false);
    return 1;
}

// Reads output bit masks from each GPU and turns them into the 0, 1 and 2 states of m_nConnected,
// then works out from the current view whether the external display is primary.
int CnVIDIAVista::GetConnectedDisplays() {
    if (m_nDisplayCount < 0) InitNvapiGpus();
    auto gpus = reinterpret_cast<NvEnumPhysicalGpusFn>(Function(kNvIdEnumPhysicalGPUs));
    auto connected = reinterpret_cast<NvGpuGetOutputsFn>(Function(kNvIdGpuGetConnectedOutputs));
    auto active = reinterpret_cast<NvGpuGetOutputsFn>(Function(kNvIdGpuGetActiveOutputs));
    NvHandle gpu[64] = {};
    uint32_t count = 0;
    // If the function is missing, count stays 0 and the loop below does not run, leaving every
    // entry at 0.
    if (gpus) gpus(gpu, &count);
    for (int& c : m_nConnected) c = 0;
    static constexpr struct {
        int kind;
        uint32_t mask;
    } kOutputs[] = {{kKindLcd, kNvMaskLcd}, {kKindCrt, kNvMaskCrt}, {kKindTv, kNvMaskTv},
                    {kKindDvi, kNvMaskDvi}, {kKindHdmi, kNvMaskHdmi}};
    for (uint32_t g = 0; g < count && g < 64; ++g) {
        uint32_t mask = 0;
        // A GPU that fails the query or has no outputs is skipped before anything is written, so
        // it cannot clear what another GPU reported.
        if (!connected || connected(gpu[g], &mask) != kNvStatusOk || mask == 0) continue;
        for (const auto& o : kOutputs) m_nConnected[o.kind] = (mask & o.mask) ? 1 : 0;
        uint32_t on = 0;
        // Without an active mask, the outputs stay at 1, connected but not known to be in use.
        if (!active || active(gpu[g], &on) != kNvStatusOk || on == 0) continue;
        for (const auto& o : kOutputs)
            if (m_nConnected[o.kind] == 1 && (on & o.mask)) m_nConnected[o.kind] = 2;
    }
    auto getView = reinterpret_cast<NvGetViewFn>(Function(kNvIdGetView));
    NvViewTarget targets[2] = {};
    // Tells the driver how many entries targets can hold.
    uint32_t targetCount = 2;
    int viewMode = 0;
    // Cleared first so that a failed view query reads as panel primary. It becomes 1 only for a
    // dual view whose second target is the panel, the layout that ChangeDisplayCombination builds
    // for the 0x200 targets.
    m_bExternalPrimary = 0;
    if (getView && m_nDisplayCount > 0 && getView(m_hDisplay[0], targets, &targetCount, &viewMode) == kNvStatusOk)
        m_bExternalPrimary = viewMode == kNvViewDualView && targets[1].deviceMask == kNvMaskLcd ? 1 : 0;
    return 1;
}

}  // namespace ovelcmd::display
