/*
 * Finds out which graphics processors and displays the machine has, and switches between display
 * combinations. Init must come first: it picks a vendor backend from the first display device,
 * builds the topology reader on newer systems, works out the GPU mode and opens the profile store.
 * A switch then saves the current layout under the active combination, looks up the record kept
 * for the target and applies it, or an empty record if there is none. The connected and active
 * codes, the GPU mode and the multi-display flags are members that these steps share, so a refresh
 * must precede code that relies on them.
 */
#include <ovelcmd/display/display_changer.h>

#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_mode.h>
#include <ovelcmd/display/display_profile.h>
#include <ovelcmd/display/display_topology.h>
#include <ovelcmd/display/vga_backends.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/program_launch.h>
#include <ovel/file_exists.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <shellapi.h>

#include <cwchar>
#include <string>

namespace ovelcmd::display {
namespace {

constexpr int kOptimusMultiDisplayModel = 26;
constexpr UINT kDisplayToggleMessage = 0x8B1;
constexpr WPARAM kDisplayToggleEvent = 40;

bool Contains(const wchar_t* text, const wchar_t* part) { return std::wcsstr(text, part) != nullptr; }

// Fills the first five fields of a record entry: width, height, colour depth, refresh rate and
// rotation in degrees. Windows counts orientation in quarter turns, so 1 becomes 90 and 3 becomes
// 270.
void RecordFromMode(const DEVMODEW& mode, int* entry) {
    entry[0] = static_cast<int>(mode.dmPelsWidth);
    entry[1] = static_cast<int>(mode.dmPelsHeight);
    entry[2] = static_cast<int>(mode.dmBitsPerPel);
    entry[3] = static_cast<int>(mode.dmDisplayFrequency);
    entry[4] = static_cast<int>(mode.dmDisplayOrientation) * 90;
}

}  // namespace

// The backend lives just long enough to be asked; a capability of 4 or more counts as several
// GPUs.
int CreateAtiBackendIfNeeded() {
    CATIVista probe;
    return probe.QueryCapability() >= 4 ? 1 : 0;
}

MachineFacts EngineMachineFacts() noexcept {
    MachineFacts facts;
    facts.osVersion = OsVersionCode();
    facts.pcType = ChassisKind();
    facts.pcModel = GetPcModelNumber();
    facts.starter = IsStarterEdition();
    return facts;
}

// Turns a code for connected displays into the code for extending over them. Most are the number
// plus 0x100, as 25 (0x19) gives 0x119, but 15, 30, 31 and 39 give 0x123, 0x126, 0x127 and 0x129,
// so a plain addition can't replace the table. A code without a case comes back unchanged.
int ExtendedCodeOf(int connected) noexcept {
    switch (connected) {
        case 3: return 0x103;
        case 5: return 0x105;
        case 7: return 0x107;
        case 9: return 0x109;
        case 11: return 0x10B;
        case 13: return 0x10D;
        case 15: return 0x123;
        case 17: return 0x111;
        case 18: return 0x112;
        case 19: return 0x113;
        case 20: return 0x114;
        case 25: return 0x119;  // LCD+WiDi, as the toggle list and the apply know it
        case 26: return 0x11A;
        case 27: return 0x11B;
        case 28: return 0x11C;
        case 29: return 0x11D;
        case 30: return 0x126;
        case 31: return 0x127;
        case 39: return 0x129;
        case 50: return 0x132;
        case 51: return 0x133;
        case 52: return 0x134;
        case 53: return 0x135;
        case 55: return 0x137;
        case 56: return 0x138;
        case 57: return 0x139;
        case 59: return 0x13B;
        case 60: return 0x13C;
        case 62: return 0x13E;
        case 64: return 0x140;
        default: return connected;
    }
}

CDisplayChanger::CDisplayChanger(const MachineFacts& facts) noexcept : facts_(facts) {}

// The topology goes first because it was built with a reference to this object, and the backend
// goes last.
CDisplayChanger::~CDisplayChanger() {
    m_pTopology.reset();
    m_pProfile.reset();
    m_pVGA.reset();
}

// Also marks the store as given, so Init does not replace it with a CDisplayProfile. The mark is
// set for a null pointer too, and then ApplyCombination returns 0 for want of a store.
void CDisplayChanger::UseProfileStore(std::unique_ptr<DisplayProfileStore> store) noexcept {
    m_pProfile = std::move(store);
    profileGiven_ = true;
}

// A binding passed in before Init is used there in place of NvApiLibrary.
void CDisplayChanger::UseNvApi(std::unique_ptr<NvApiBinding> nvapi) noexcept { nvapi_ = std::move(nvapi); }

// Returns 1 once backend, GPU mode and profile store are ready, and 0 for an unknown vendor or a
// backend that fails to start. It can be called again: backend and topology are dropped and
// rebuilt.
int CDisplayChanger::Init() {
    const DisplayApi& api = DisplayFunctions();
    DISPLAY_DEVICEW device = {};
    device.cb = sizeof(device);
    // A failed query clears the structure, so its empty strings match no vendor and Init ends with
    // 0.
    if (!api.EnumDisplayDevicesW(nullptr, 0, &device, 0)) device = {};
    std::wstring upper(device.DeviceString);
    // VIA and S3G are looked for in the adapter's name, not its id, so the name is upper-cased to
    // make the case irrelevant.
    for (wchar_t& c : upper) c = static_cast<wchar_t>(::towupper(c));
    const int os = facts_.osVersion;
    m_pVGA.reset();
    if (Contains(device.DeviceID, L"VEN_8086")) {
        vendor_ = kVendorIntel;
        m_pVGA = std::make_unique<CIntel>(os);
    } else if (Contains(device.DeviceID, L"VEN_10DE")) {
        vendor_ = kVendorNvidia;
        if (os < 7) m_pVGA = std::make_unique<CnVIDIA>();
        else m_pVGA = std::make_unique<CnVIDIAVista>(os);
    } else if (Contains(device.DeviceID, L"VEN_1002")) {
        vendor_ = kVendorAti;
        if (os < 7) m_pVGA = std::make_unique<CATI>();
        else m_pVGA = std::make_unique<CATIVista>();
    } else if (Contains(upper.c_str(), L"VIA") || Contains(upper.c_str(), L"S3G")) {
        vendor_ = kVendorVia;
        m_pVGA = std::make_unique<CVIA>(os);
    } else {
        return 0;
    }

    m_pTopology.reset();
    // Below version code 8 there is no topology object, which is why the other methods test
    // m_pTopology before they use it.
    if (facts_.osVersion >= 8) {
        m_pTopology = std::make_unique<DisplayTopology>(*this);
        m_pTopology->ResolveDisplayConfigApi();
    }

    bool intel = false, nvidia = false, ati = false;
    device.cb = sizeof(device);
    // This second pass looks at all display devices, since the first one alone can't show an
    // NVIDIA processor beside an Intel one. The size field is set again for each call because the
    // structure is reused.
    for (DWORD i = 0; api.EnumDisplayDevicesW(nullptr, i, &device, 0); ++i, device.cb = sizeof(device)) {
        if (Contains(device.DeviceID, L"VEN_8086")) intel = true;
        else if (Contains(device.DeviceID, L"VEN_10DE")) nvidia = true;
        else if (Contains(device.DeviceID, L"VEN_1002")) ati = true;
    }
    m_bOptimus10 = 0;
    // With both vendors present the driver decides: an HClone topology gives mode 2, while its
    // absence, or a library that won't start, gives mode 1 and sets m_bOptimus10.
    if (intel && nvidia) {
        if (!nvapi_) nvapi_ = std::make_unique<NvApiLibrary>();
        bool hclone = false;
        if (nvapi_ && nvapi_->Initialize()) {
            hclone = nvapi_->QueryHCloneTopology();
            DisplayWait(200);
            nvapi_->Unload();
        } else {
            m_nGpuMode = 0;
            DisplayWait(200);
        }
        m_nGpuMode = hclone ? 2 : 1;
        m_bOptimus10 = hclone ? 0 : 1;
        ovel::Trace(hclone ? L"[ODM] NVIDIA Optimus multi display" : L"[ODM] NVIDIA Optimus 1.0");
    } else if (intel) {
        m_nGpuMode = 0;
        ovel::Trace(L"[ODM] Intel graphics");
    } else if (nvidia || ati) {
        m_nGpuMode = 1;
        ovel::Trace(L"[ODM] discrete graphics");
    }

    if (!m_pVGA->Initialize()) {
        // On version code 8 the backend object is kept although Init reports failure, so methods
        // that begin by testing m_pVGA still run there. On other versions they return early.
        if (facts_.osVersion != 8) m_pVGA.reset();
        return 0;
    }
    if (vendor_ == kVendorAti && facts_.osVersion >= 7) m_bAtiMultiGpu = CreateAtiBackendIfNeeded();
    if (vendor_ == kVendorIntel && facts_.osVersion >= 7)
        m_bIntelMultiDisplay = facts_.pcModel == kOptimusMultiDisplayModel ? 1 : 0;
    if (!profileGiven_) {
        auto profile = std::make_unique<CDisplayProfile>();
        profile->Init(*this);
        m_pProfile = std::move(profile);
    }
    RefreshExternalGpu();
    return 1;
}

// Reads connected and active displays afresh into the members and returns 1 if any was connected.
// On an Optimus 1.0 machine in its dock the docked readers are used, on others the plain ones.
// Without a topology both codes stay 0.
int CDisplayChanger::RefreshConnectedDisplays() {
    if (!m_pVGA) return 0;
    m_nConnectedDisplay = m_nActiveDisplay = m_nInternalConnected = 0;
    if (m_pTopology) {
        for (int& word : m_pVGA->m_nConnected) word = 0;
        if (m_bOptimus10 && m_pTopology->ReadDockState()) {
            m_pTopology->DetectConnectedOutputsDocked(m_nConnectedDisplay);
            m_pTopology->DetectActiveOutputsDocked(m_nActiveDisplay);
        } else {
            m_pTopology->DetectConnectedOutputs(m_nConnectedDisplay);
            m_pTopology->DetectActiveOutputs(m_nActiveDisplay);
        }
        m_nInternalConnected = m_pTopology->m_nConnectedCount;
    }
    wchar_t line[96];
    swprintf(line, 96, L"[ODM] connected 0x%x, active 0x%x", m_nConnectedDisplay, m_nActiveDisplay);
    ovel::Trace(line);
    if (m_nConnectedDisplay == 0) {
        // Nothing was found, so the plain readers get one more try, also on a docked machine. The
        // call still answers 0, and its caller goes no further.
        for (int& word : m_pVGA->m_nConnected) word = 0;
        if (m_pTopology) {
            m_pTopology->DetectConnectedOutputs(m_nConnectedDisplay);
            m_pTopology->DetectActiveOutputs(m_nActiveDisplay);
        }
        return 0;
    }
    return 1;
}

// Counts the outputs in use on the NVIDIA processor and notes which ones in m_nNvOutputMask. It
// does work in GPU mode 2 only; in other modes it returns 0 and leaves count and mask alone.
int CDisplayChanger::CheckExternalGpuOutputs() {
    if (m_nGpuMode != 2 || facts_.osVersion < 7) return 0;
    m_nExternalConnected = 0;
    // GPU mode 2 is an NVIDIA processor beside the Intel one that drives the
    // first display device: its outputs are NVIDIA's whatever the vendor code.
    if (vendor_ == kVendorNvidia || m_nGpuMode == 2) {
        if (!nvapi_ || !nvapi_->Initialize()) return 0;
        int gpus = 0;
        unsigned outputs = 0;
        const bool ok = nvapi_->ConnectedOutputs(gpus, outputs);
        // A failed query that did count a GPU is given up with 0. One that found no GPU goes on
        // and ends as a normal result with no outputs.
        if (!ok && gpus > 0) {
            nvapi_->Unload();
            return 0;
        }
        m_nNvOutputMask = 0;
        // Chassis kind 3 swaps the meaning of the two lower output bits. Outputs 0x10000 and
        // 0x40000 together give mask 0x110 there and 0x101 elsewhere, with a count of 2 both
        // times.
        const bool desktop = facts_.pcType == 3;
        if (gpus > 0) {
            if (outputs & 0x10000) {
                ++m_nExternalConnected;
                m_nNvOutputMask += desktop ? 0x10 : 0x1;
            }
            if (outputs & 0x20000) {
                ++m_nExternalConnected;
                m_nNvOutputMask += desktop ? 0x1 : 0x10;
            }
            if (outputs & 0x40000) {
                ++m_nExternalConnected;
                m_nNvOutputMask += 0x100;
            }
        }
        nvapi_->Unload();
        // The count is capped but the mask is not: three outputs count as 2 and still leave 0x111.
        if (m_nExternalConnected > 2) m_nExternalConnected = 2;
        return 1;
    }
    return 1;
}

// Renews the external count, then answers 1 if at least three displays are connected and one of
// the three multi-GPU conditions holds. The internal count comes from the last
// RefreshConnectedDisplays.
int CDisplayChanger::RefreshExternalGpu() {
    if (m_nGpuMode == 2 && facts_.osVersion >= 7) CheckExternalGpuOutputs();
    return m_nInternalConnected + m_nExternalConnected >= 3 && (m_nGpuMode == 2 || m_bAtiMultiGpu || m_bIntelMultiDisplay)
               ? 1
               : 0;
}

// Tells whether a non-empty profile name is registered; the name itself is not handed out.
int CDisplayChanger::ReadRegisteredProfileName() {
    const auto text = ovel::GetRegistryText(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\DisplayManager\\Preference",
                                            L"RegistedProfileName", 259);
    return text && !text->empty() ? 1 : 0;
}

// The result travels in displayMode, as every path returns 0. It is 1 for the ordinary case, 2 or
// 3 for three or more displays on a multi-display machine, and 4 for two displays in GPU mode 2.
// If no display is found, displayMode is left as the caller set it.
int CDisplayChanger::GetConnectedDisplayMode(int& displayMode) {
    if (!RefreshConnectedDisplays()) return 0;
    // Cleared here because CheckExternalGpuOutputs can return before it resets the mask, and an
    // old one would pick a wrong case below.
    m_nNvOutputMask = 0;
    if (m_nGpuMode == 2 && facts_.osVersion >= 7) CheckExternalGpuOutputs();
    // Three internal and two external displays make 5 and are reported as 4.
    m_nAllConnectedDisplayNum = std::min(m_nInternalConnected + m_nExternalConnected, 4);
    if (m_nAllConnectedDisplayNum >= 3) {
        m_bProfileModeOn = ReadRegisteredProfileName();
        if (m_nGpuMode == 2) {
            m_bMultiDisplay = 1;
            m_nMultiDisplayMode = 2;
        }
        // Runs after the GPU mode test, so on the named Intel model its 3 replaces a 2 set just
        // above.
        if (vendor_ == kVendorIntel && facts_.osVersion >= 7) {
            m_bIntelMultiDisplay = facts_.pcModel == kOptimusMultiDisplayModel ? 1 : 0;
            if (m_bIntelMultiDisplay) {
                m_bMultiDisplay = 1;
                m_nMultiDisplayMode = 3;
            }
        }
        displayMode = m_bMultiDisplay ? m_nMultiDisplayMode : 1;
        return 0;
    }
    if (m_nGpuMode == 2 && m_nAllConnectedDisplayNum == 2) {
        displayMode = 4;
        // One external output names its combination directly, as mask 0x10 gives 17. These are the
        // three targets that ApplyCombination can pass to StartHybridClone. A mask of 0 or of
        // several bits leaves the connected code alone.
        switch (m_nNvOutputMask) {
            case 0x1: m_nConnectedDisplay = 9; break;
            case 0x10: m_nConnectedDisplay = 17; break;
            case 0x100: m_nConnectedDisplay = 50; break;
            default: m_nNvOutputMask = 3; break;
        }
        return 0;
    }
    displayMode = 1;
    return 0;
}

// Asks the driver anew each time, with a 200 ms pause before the library is unloaded. 0 means no
// HClone nodes, another GPU mode or a library that won't start.
int CDisplayChanger::GetHCloneTopology() {
    if (m_nGpuMode != 2 || !nvapi_ || !nvapi_->Initialize()) return 0;
    const int nodes = nvapi_->HCloneNodeCount();
    DisplayWait(200);
    nvapi_->Unload();
    return nodes != 0 ? 1 : 0;
}

namespace {

// True for a docked Optimus 1.0 machine with three or more displays when the request did not come
// from the user interface. Such requests are left to the Windows DisplaySwitch program.
bool DockedDisplaySwitchRoad(const CDisplayChanger& c, int fromUi) {
    return c.m_bOptimus10 && c.Topology() && c.Topology()->ReadDockState() && c.m_nAllConnectedDisplayNum >= 3 &&
           fromUi == 0;
}

}  // namespace

// The profile entry is no combination of its own: it is passed to the display manager's window as
// a message. Posting does not wait for the window, and without one nothing happens.
void CDisplayChanger::ChangeDisplayCombination(int& target, int fromUi) {
    if (!m_pVGA) return;
    if (target == kProfileEntry && !DockedDisplaySwitchRoad(*this, fromUi)) {
        if (HWND window = ::FindWindowW(nullptr, L"Ovel Display Manager"))
            ::PostMessageW(window, kDisplayToggleMessage, kDisplayToggleEvent, 0);
        return;
    }
    SwitchCombination(target, fromUi);
}

void CDisplayChanger::SwitchCombination(int target, int fromUi) {
    if (!m_pVGA) return;
    if (DockedDisplaySwitchRoad(*this, fromUi)) {
        // On this road target is a DisplaySwitch selector from 0 to 3, not a combination code.
        RunDisplaySwitch(target);
        return;
    }
    if (target == kNoDevice) return;
    // Saving has to come before applying, since afterwards the layout to be remembered is gone. It
    // is skipped while an external display is the primary one.
    if (!m_pVGA->m_bExternalPrimary) SaveCurrentDisplaySettings();
    ApplyCombination(target);
}

// Looks up the record for the target and applies it. It returns 0 if the store is missing or the
// lookup fails; otherwise 1, whatever the apply itself achieved. Below version code 8 the display
// configuration is not touched here.
int CDisplayChanger::ApplyCombination(int target) {
    if (m_nGpuMode == 2 && GetHCloneTopology() == 1) ChangeHCloneCombination(target, 1);
    DisplaySettingsRecord record;
    wchar_t name[32] = {};
    int found = 0;
    if (!m_pProfile || !m_pProfile->FindDisplayHistory(target, found)) return 0;
    wchar_t line[64];
    swprintf(line, 64, L"TargetDisplay=0x%03x, ExistProfile=%d", target, found);
    ovel::Trace(line);
    if (facts_.osVersion >= 8 && m_pTopology) {
        if (found) m_pProfile->GetDisplayHistory(target, record, name);
        const int* e0 = record.entry[0];
        // A found record still counts as empty if it has no name, or if width, height, depth and
        // rate of its first entry are all 0.
        const bool usable = found && name[0] != L'\0' && (e0[0] || e0[1] || e0[2] || e0[3]);
        if (usable) {
            ApplyExtendWithRetry(*m_pTopology, record, target);
        } else if (m_nGpuMode == 2 && m_nAllConnectedDisplayNum == 2 && m_nNvOutputMask > 0 &&
                   (target == 17 || target == 9 || target == 50)) {
            StartHybridClone(target);
        } else {
            // Starts from a blank record, so leftovers of an unusable one don't reach the display
            // configuration.
            record = DisplaySettingsRecord{};
            ApplyExtendWithRetry(*m_pTopology, record, target);
        }
    }
    ::InvalidateRect(nullptr, nullptr, TRUE);
    return 1;
}

// Stores the present mode of up to four displays under the active combination, for
// ApplyCombination to find later. It returns 1 without saving while an HClone topology is on, and
// 0 if no display is active.
int CDisplayChanger::SaveCurrentDisplaySettings() {
    if (m_nGpuMode == 2 && GetHCloneTopology() == 1) return 1;
    DisplaySettingsRecord record;
    m_bLowResClone = 0;
    if (m_nActiveDisplay == kNoDevice) {
        ovel::Trace(L"CDisplayChanger::SaveCurrentDisplaySettings(), NO_DEVICE==m_nActiveDisplay");
        return 0;
    }
    if (m_pTopology && m_pTopology->m_nConnectedCount >= 3 && m_bMultiExternal &&
        m_pTopology->CompareActiveWithConnected() == 2)
        return 0;
    DEVMODEW mode;
    if (m_bMultiDisplay) GetDeviceDisplayMode(0, mode);
    else GetCurrentDisplayMode(0, mode);
    RecordFromMode(mode, record.entry[0]);
    record.entry[0][5] = 1;
    // In clone mode one entry is enough; otherwise the further displays are added with their
    // desktop positions in fields 6 and 7.
    if (m_pTopology && !m_pTopology->m_bClone) {
        const int n = m_pTopology->m_nActiveCount;
        // Starts true only with two or more active displays and survives if every further one runs
        // 1024x768 or 768x1024, unrotated, at 32 bits. The first display is not part of the test.
        bool lowRes = n >= 2;
        for (int k = 1; k < n && k < 4; ++k) {
            if (n == 2) GetCurrentDisplayMode(1, mode);
            else GetDeviceDisplayMode(k, mode);
            int* entry = record.entry[k];
            RecordFromMode(mode, entry);
            entry[5] = 1;
            entry[6] = mode.dmPosition.x;
            entry[7] = mode.dmPosition.y;
            const bool small = ((entry[0] == 1024 && entry[1] == 768) || (entry[0] == 768 && entry[1] == 1024)) &&
                               entry[4] == 0 && entry[2] == 32;
            lowRes = lowRes && small;
        }
        m_bLowResClone = lowRes ? 1 : 0;
    }
    if (facts_.osVersion >= 8 && m_pTopology) {
        // The rates come in pairs, one pair per display: display 1 takes rates[2] into field 3 and
        // rates[3] into field 5. This overwrites the values put there above, including the 1 in
        // field 5.
        int rates[8] = {};
        m_pTopology->GetActiveRefreshRates(rates);
        for (int k = 0; k < 4; ++k) {
            record.entry[k][3] = rates[2 * k];
            record.entry[k][5] = rates[2 * k + 1];
        }
    }
    if (m_pProfile) m_pProfile->SetDisplayProfile(m_nActiveDisplay, record);
    return 1;
}

// Index 0 goes to target 1, index 2 extends over the connected displays and index 3 clones them;
// other numbers change nothing. m_bMultiDisplay is set for the duration, which makes
// SaveCurrentDisplaySettings read modes by device, and is cleared at the end.
int CDisplayChanger::ChangeMultiDisplayCombination(int index) {
    if (!m_pTopology) return 1;
    m_bMultiDisplay = 1;
    DisplayTopology& t = *m_pTopology;
    if (index == 0) {
        t.m_bClone = 0;
        if (t.DetectActiveOutputs(m_nActiveDisplay)) {
            SaveCurrentDisplaySettings();
            ApplyCombination(1);
        }
    } else if (index == 2) {
        m_bMultiExternal = RefreshExternalGpu();
        // From here m_nMultiDisplayMode holds the code of the connected displays; it is the goal
        // the active code is compared with below.
        t.DetectConnectedOutputs(m_nMultiDisplayMode);
        if (t.DetectActiveOutputs(m_nActiveDisplay)) {
            SaveCurrentDisplaySettings();
            t.m_bClone = 0;
            // A blank record with target 1 is set first, so the extension starts from that state
            // and not from the former layout.
            DisplaySettingsRecord record;
            TrySetDisplayConfig(t, record, 1, 0);
            const int target = ExtendedCodeOf(m_nMultiDisplayMode);
            ApplyCombination(target);
            // The new layout gets 2 seconds to settle. If the active code is not the expected one,
            // it is read again after 2 more, and only then is the target applied a second time,
            // without a further check.
            DisplayWait(2000);
            int active = 0;
            t.DetectActiveOutputs(active);
            if (active != m_nMultiDisplayMode) {
                DisplayWait(2000);
                t.DetectActiveOutputs(active);
                if (active != m_nMultiDisplayMode) {
                    ovel::Trace(L"[ODM] MultiExtend : 2nd try");
                    ApplyCombination(target);
                }
            }
        }
        m_bMultiExternal = 0;
    } else if (index == 3) {
        m_bMultiExternal = RefreshExternalGpu();
        t.m_bClone = 0;
        int connected = 0;
        t.DetectConnectedOutputs(connected);
        if (t.DetectActiveOutputs(m_nActiveDisplay)) {
            SaveCurrentDisplaySettings();
            // Starts at -1 so that a missing store is not taken for "no history", which is 0. Only
            // a 0 leads to the extended layout being applied before the clone.
            int found = -1;
            if (m_pProfile) m_pProfile->FindDisplayHistory(connected, found);
            if (found == 0) {
                t.m_bExtendBeforeClone = 1;
                ApplyCombination(ExtendedCodeOf(connected));
                t.m_bExtendBeforeClone = 0;
            }
        }
        // The clone flag must be on for this one apply and off again afterwards, because
        // SaveCurrentDisplaySettings leaves out the further displays while it is set.
        t.m_bClone = 1;
        t.m_bMultiDisplay = 0;
        ApplyCombination(connected);
        t.m_bClone = 0;
        m_bMultiExternal = 0;
    }
    m_bMultiDisplay = 0;
    return 1;
}

int CDisplayChanger::ResetDisplay() {
    if (facts_.osVersion < 8 || !m_pTopology) return 1;
    DisplaySettingsRecord record;
    wchar_t name[32] = {};
    if (m_pProfile) m_pProfile->GetDisplayHistory(1, record, name);
    // Width, height and rotation of the stored record are dropped, while its depth and refresh
    // rate are kept.
    record.entry[0][0] = record.entry[0][1] = record.entry[0][4] = 0;
    TrySetDisplayConfig(*m_pTopology, record, 1, 0);
    return 1;
}

// Selectors 0, 1 and 2 mean internal, external and clone; any other number means extend.
int CDisplayChanger::RunDisplaySwitch(int selector) {
    const wchar_t* parameter = selector == 0 ? L"/internal" : selector == 1 ? L"/external" : selector == 2 ? L"/clone"
                                                                                                            : L"/extend";
    const int started = StartDisplaySwitch(parameter);
    if (!started) ovel::Trace(L"[ODM] External Toggle with win+p Failed\n");
    return started;
}

// Returns 1 as soon as the program has been started, which is before the displays have switched,
// and 0 if it isn't there or won't run.
int CDisplayChanger::StartDisplaySwitch(const wchar_t* parameter) {
    const std::wstring program = SystemToolPath(L"DisplaySwitch.exe");
    if (!ovel::PathExists(program)) return 0;
    ovel::Trace(L"[ODM] DisplaySwitch Found\n");
    const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // No error box: the command's thread would wait for an answer.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = parameter;
    info.lpDirectory = folder.c_str();
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) {
        ovel::Trace(L"[ODM] DisplaySwitch could not be run\n");
        return 0;
    }
    ovel::UniqueHandle process(info.hProcess);  // not waited for
    return 1;
}

}  // namespace ovelcmd::display
