/*
 * Keeps display settings as registry profiles and brings them back for the same combination on the
 * same monitors. Target 1 uses the default profile; other targets use numbered profiles, matched
 * by target code and by the attached monitors' ids, which come from WMI or a supplied reader. Init
 * has to succeed before profiles can be found, read or written. SetDisplayProfile stores settings
 * and, where supported, the timings of active paths; GetDisplayHistory loads them and holds the
 * timings until TakeSavedTimings hands them out. Both sides share the value names, so these must
 * change together.
 */
#include <ovelcmd/display/display_profile.h>

#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_mode.h>
#include <ovelcmd/display/display_topology.h>

#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <ovelcmd/engine/wmi_query.h>

#include <objbase.h>
#include <oleauto.h>
#include <wbemcli.h>

#include <algorithm>
#include <cwchar>
#include <initializer_list>

namespace ovelcmd::display {

// Reset by the CDisplayProfile constructor and set again by EvaluateAuditMode. While it is 1, the
// default profile is rebuilt even if a usable one is stored, and saved settings are traced.
int g_bAuditMode = 0;
int g_nDisplayModelGroup = 0;
int g_nDisplayModelCode = 0;

namespace {

constexpr CLSID kWbemAdministrativeLocator = {0xcb8555cc, 0x9128, 0x11d1,
                                              {0xad, 0x9b, 0x00, 0xc0, 0x4f, 0xd8, 0xfd, 0xff}};
constexpr wchar_t kNotInitialised[] = L"CDisplayProfile is not initialized... ";
constexpr wchar_t kDefaultProfile[] = L"disp_pro_000";
constexpr wchar_t kMonitorQuery[] =
    L"SELECT * FROM Win32_PNPEntity WHERE ClassGuid = '{4D36E96E-E325-11CE-BFC1-08002BE10318}'";

std::wstring KeyPath(const wchar_t* name) { return std::wstring(kProfileRoot) + L"\\" + name; }

std::wstring ProfileName(int n) {
    wchar_t name[32];
    swprintf(name, 32, L"disp_pro_%03d", n);
    return name;
}

// Callers that must tell an absent value from a stored 0 pass 0xFFFFFFFF as missing, as the tests
// on cnt, w_ext and activeSize do.
DWORD ReadDword(const std::wstring& key, const wchar_t* name, DWORD missing = 0) {
    return ovel::ReadRegistryFullDword(HKEY_LOCAL_MACHINE, key.c_str(), name).value_or(missing);
}

std::wstring ReadText(const std::wstring& key, const wchar_t* name) {
    return ovel::GetRegistryText(HKEY_LOCAL_MACHINE, key.c_str(), name, 260).value_or(std::wstring());
}

// Writes into an open key; a failed write leaves the value as it was.
void WriteDword(HKEY key, const std::wstring& name, DWORD value) {
    ::RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// The registry wants the size in bytes with the terminating null included: 3 characters are
// written as (3 + 1) * 2 = 8 bytes.
void WriteText(HKEY key, const std::wstring& name, const std::wstring& text) {
    ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool In(int code, std::initializer_list<int> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}
bool InRange(int code, int first, int last) { return code >= first && code <= last; }

// The target id of the first display after the panel in a combination (the
// panel itself when it has none).
UINT32 FirstFurtherId(const DisplayTopology& t, int code) {
    // The lists don't overlap, so the order of the tests is free. Code 26 lies in 25 to 32 and
    // gives m_nidWiDi; code 1 is in no list and falls through to the panel.
    if (In(code, {2, 3, 6, 7, 10, 11, 15, 18, 21, 22, 0x103, 0x107, 0x10B, 0x112, 0x123, 0x124, 0x125, 0x203}))
        return t.m_nidCRT;
    if (In(code, {4, 5, 12, 13, 19, 23, 0x105, 0x10D, 0x113, 0x12B, 0x205})) return t.m_nidTV;
    if (In(code, {8, 9, 0x109, 0x209})) return t.m_nidDVI;
    if (In(code, {16, 17, 0x111, 0x211})) return t.m_nidHDMI;
    if (InRange(code, 25, 32) || In(code, {39, 40, 0x12C, 0x219}) || InRange(code, 42, 47) ||
        InRange(code, 0x119, 0x11D) || InRange(code, 0x126, 0x12A))
        return t.m_nidWiDi;
    if (InRange(code, 49, 65) || InRange(code, 0x133, 0x141)) return t.m_nidDP;
    return t.m_nidLCD;
}

// Timing sets 0, 1 and 2 end in nothing, 2 and 3. Changing these endings, or those of ExtSuffix,
// would make values in stored profiles unreachable.
const wchar_t* Suffix(int set) { return set == 0 ? L"" : set == 1 ? L"2" : L"3"; }
const wchar_t* ExtSuffix(int entry) { return entry == 1 ? L"_ext" : entry == 2 ? L"_ext2" : L"_ext3"; }
std::wstring Name(const wchar_t* base, const wchar_t* suffix) { return std::wstring(base) + suffix; }

// A DWORD holds 32 bits, so the 64-bit pixel rate is split in two and each size is packed with its
// height in the upper half. 1920 x 1080 becomes 0x04380780, and each side must stay below 65536.
void WriteTiming(HKEY key, int set, const DISPLAYCONFIG_VIDEO_SIGNAL_INFO& t) {
    const wchar_t* s = Suffix(set);
    WriteDword(key, Name(L"PixelRateUp", s), static_cast<DWORD>(t.pixelRate >> 32));
    WriteDword(key, Name(L"PixelRateDown", s), static_cast<DWORD>(t.pixelRate & 0xFFFFFFFFu));
    WriteDword(key, Name(L"hSyncFreq_num", s), t.hSyncFreq.Numerator);
    WriteDword(key, Name(L"hSyncFreq_den", s), t.hSyncFreq.Denominator);
    WriteDword(key, Name(L"vSyncFreq_num", s), t.vSyncFreq.Numerator);
    WriteDword(key, Name(L"vSyncFreq_den", s), t.vSyncFreq.Denominator);
    WriteDword(key, Name(L"activeSize", s), (t.activeSize.cy << 16) | (t.activeSize.cx & 0xFFFF));
    WriteDword(key, Name(L"totalSize", s), (t.totalSize.cy << 16) | (t.totalSize.cx & 0xFFFF));
}

DISPLAYCONFIG_VIDEO_SIGNAL_INFO ReadTiming(const std::wstring& key, int set) {
    const wchar_t* s = Suffix(set);
    DISPLAYCONFIG_VIDEO_SIGNAL_INFO t = {};
    // Registry value names ignore case, so PixelRateUP finds what WriteTiming stored as
    // PixelRateUp. The upper half is widened before the shift, because shifting a 32-bit value by
    // 32 is undefined.
    t.pixelRate = (static_cast<UINT64>(ReadDword(key, Name(L"PixelRateUP", s).c_str())) << 32) |
                  ReadDword(key, Name(L"PixelRateDown", s).c_str());
    t.hSyncFreq = {ReadDword(key, Name(L"hSyncFreq_num", s).c_str()), ReadDword(key, Name(L"hSyncFreq_den", s).c_str())};
    t.vSyncFreq = {ReadDword(key, Name(L"vSyncFreq_num", s).c_str()), ReadDword(key, Name(L"vSyncFreq_den", s).c_str())};
    const DWORD active = ReadDword(key, Name(L"activeSize", s).c_str());
    const DWORD total = ReadDword(key, Name(L"totalSize", s).c_str());
    t.activeSize = {active & 0xFFFF, active >> 16};
    t.totalSize = {total & 0xFFFF, total >> 16};
    // These two fields aren't stored, so a restored timing gets fixed values for them.
    t.videoStandard = 255;
    t.scanLineOrdering = DISPLAYCONFIG_SCANLINE_ORDERING_PROGRESSIVE;
    return t;
}

// The timing of the active path on `id`; empty when no active path is on it.
DISPLAYCONFIG_VIDEO_SIGNAL_INFO ActiveTimingOf(const std::vector<DISPLAYCONFIG_PATH_INFO>& paths,
                                               const std::vector<DISPLAYCONFIG_MODE_INFO>& modes, UINT32 id) {
    for (const auto& p : paths) {
        if (p.targetInfo.id != id) continue;
        // A path without a target mode carries the index 0xFFFFFFFF, which the size test turns
        // away before the array is read; the search then goes on with later paths.
        const UINT32 m = p.targetInfo.modeInfoIdx;
        if (m < modes.size() && modes[m].infoType == DISPLAYCONFIG_MODE_INFO_TYPE_TARGET)
            return modes[m].targetMode.targetVideoSignalInfo;
    }
    return {};
}

// Without an owner this is false, and then neither freqDenum nor the timing sets are read or
// written.
bool Win7OrLater(const CDisplayChanger* owner) { return owner && owner->Facts().osVersion >= 8; }

}  // namespace

// Drops the instance part, so the same monitor model still matches on another connector.
// DISPLAY\ABC1234\5&1a2b&0 becomes DISPLAY\ABC1234; text with fewer than two backslashes is
// returned whole.
std::wstring MonitorIdOf(const std::wstring& deviceId) {
    const size_t first = deviceId.find(L'\\');
    if (first == std::wstring::npos) return deviceId;
    const size_t second = deviceId.find(L'\\', first + 1);
    return second == std::wstring::npos ? deviceId : deviceId.substr(0, second);
}

// An unreadable state leaves the flag as it was, which straight after construction means 0.
void EvaluateAuditMode() noexcept {
    const auto state = ovel::GetRegistryText(
        HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Setup\\State", L"ImageState", 128);
    if (!state) return;
    g_bAuditMode = *state != L"IMAGE_STATE_COMPLETE" ? 1 : 0;
}

CDisplayProfile::CDisplayProfile() noexcept { g_bAuditMode = 0; }

// The WMI pointers are released while COM is still initialised. CoUninitialize must balance a
// successful CoInitializeEx, so it runs only if this object's own call succeeded.
CDisplayProfile::~CDisplayProfile() {
    if (m_pServices) m_pServices->Release();
    if (m_pLocator) m_pLocator->Release();
    if (comInitialized_) ::CoUninitialize();
}

// Returns 1 when ready, 0 when the WMI connection fails and -1 when the locator can't be created.
// A supplied reader replaces WMI, and COM is then left alone. Only a pointer to owner is kept, so
// the changer must outlive the calls that use it.
int CDisplayProfile::Init(CDisplayChanger& owner, MonitorIdReader reader) {
    m_pOwner = &owner;
    if (reader) {
        reader_ = std::move(reader);
    } else {
        // This also fails on a thread already set up for another threading model, where COM is
        // still usable, so a failure is traced and Init carries on.
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (FAILED(com)) ovel::Trace(L"COM initialization failed");
        else comInitialized_ = true;
        if (FAILED(::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                          RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr)))
            ovel::Trace(L"fail: CDisplayProfile::Init() - CoInitializeSecurity()");
        if (FAILED(::CoCreateInstance(kWbemAdministrativeLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                      reinterpret_cast<void**>(&m_pLocator)))) {
            m_pLocator = nullptr;
            ovel::Trace(L"fail: Instantiation of IWbemLocator - CoCreateInstance()");
            return -1;
        }
        BSTR space = ::SysAllocString(L"ROOT\\CIMV2");
        // At most WMI's own 2 minutes on the command thread.
        const HRESULT connected = m_pLocator->ConnectServer(space, nullptr, nullptr, nullptr,
                                                            WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr, &m_pServices);
        ::SysFreeString(space);
        if (FAILED(connected)) {
            m_pServices = nullptr;
            ovel::Trace(L"fail: CDisplayProfile::Init() - ConnectServer()");
            return 0;
        }
    }
    // Has to be set before the next call, because DefineDefaultDisplay and SetDisplayProfile give
    // up while it is 0.
    m_bInitialized = 1;
    DefineDefaultDisplay();
    return 1;
}

// A completed query returns 1 even if it found no monitor, so callers must check m_nMonitorCount
// too. A failed one leaves the previous ids and count in place.
int CDisplayProfile::GetMonitorDeviceID() {
    if (!m_bInitialized || (!reader_ && !m_pServices)) {
        if (!m_bInitialized) ovel::Trace(kNotInitialised);
        return 0;
    }
    std::vector<std::wstring> ids;
    if (reader_ ? !reader_(ids) : wmi::TextValues(kMonitorQuery, L"DeviceID", ids) != wmi::Status::Ok) return 0;
    for (auto& id : m_szMonitorId) id.clear();
    m_nMonitorCount = 0;
    for (const auto& id : ids) {
        if (m_nMonitorCount == kMaxProfileMonitors) break;
        m_szMonitorId[m_nMonitorCount++] = MonitorIdOf(id);
    }
    return 1;
}

int CDisplayProfile::DefineDefaultDisplay() {
    if (!m_bInitialized) return 0;
    const std::wstring key = KeyPath(kDefaultProfile);
    const DWORD mode = ReadDword(key, L"mode"), w = ReadDword(key, L"w"), h = ReadDword(key, L"h");
    EvaluateAuditMode();
    // A stored default is kept if its mode is set and it is wider than 640 or higher than 480,
    // outside audit mode. 1366 x 768 stays, while 640 x 480 or an absent key, which reads as
    // zeros, is rebuilt.
    if (mode != 0 && (w > 640 || h > 480) && !g_bAuditMode) return 1;

    DisplaySettingsRecord record;
    DEVMODEW current = {};
    current.dmSize = sizeof(current);
    GetCurrentDisplayMode(0, current);
    // An entry holds width, height, depth, frequency, rotation in degrees and frequency
    // denominator; the entries of further displays add x and y positions.
    int* e0 = record.entry[0];
    e0[2] = static_cast<int>(current.dmBitsPerPel);
    e0[3] = static_cast<int>(current.dmDisplayFrequency);
    e0[4] = static_cast<int>(current.dmDisplayOrientation) * 90;
    e0[5] = 1;
    for (int k = 1; k < 4; ++k) {
        int* e = record.entry[k];
        e[0] = 1024, e[1] = 768, e[2] = 32, e[3] = 60, e[4] = 0, e[5] = 1, e[6] = 1024, e[7] = 0;
    }
    int width = 0, height = 0;
    if (m_pOwner && m_pOwner->m_bMultiDisplay) GetMaxResolutionQuiet(width, height);
    else GetMaxResolution(width, height);
    // The order of these corrections matters. No resolution at all becomes 1024 x 768, which the
    // small-size test then leaves alone; a reading within 640 x 480 gets a panel size by model
    // group; groups 4 and 10 come last and override whatever was found.
    if (width == 0 || height == 0) width = 1024, height = 768;
    if (width <= 640 && height <= 480) {
        if (g_nDisplayModelGroup == 5) {
            ovel::Trace(L"Panel Recognition: Verrin-R");
            width = 1280, height = 1024;
        } else {
            ovel::Trace(L"Panel Recognition: 1280x800");
            width = 1280, height = 800;
        }
    }
    if (g_nDisplayModelGroup == 4 || g_nDisplayModelGroup == 10) width = 1024, height = 600;
    e0[0] = width, e0[1] = height;
    // Raises low readings, including zeros left when the current mode wasn't filled in: 0 Hz
    // becomes 60 and 16 bits become 32.
    if (e0[3] <= 30) e0[3] = 60;
    if (e0[2] <= 16) e0[2] = 32;
    SetDisplayProfile(1, record);
    return 1;
}

// The return value says whether the search could be carried out, and found whether it hit. A
// return of 1 with found 0 means no profile fits; keyName is written only on a hit.
int CDisplayProfile::FindDisplayHistory(int target, int& found, wchar_t (&keyName)[64]) {
    if (!m_bInitialized) {
        ovel::Trace(kNotInitialised);
        return 0;
    }
    found = 0;
    if (target == 1) {
        swprintf(keyName, 64, L"%ls", kDefaultProfile);
        found = 1;
        return 1;
    }
    // An empty monitor list is queried again, up to 10 times. The first five tries follow each
    // other directly; after tries 6 to 10 DisplayWait gets 200, 400, 600, 800 and 1000. A failed
    // query ends the search at once.
    for (int k = 1; k <= 10; ++k) {
        if (!GetMonitorDeviceID()) return 0;
        if (m_nMonitorCount != 0) break;
        if (k >= 6) DisplayWait(static_cast<DWORD>((k - 5) * 200));
    }
    if (m_nMonitorCount == 0) return 0;
    for (int n = 1;; ++n) {
        const std::wstring name = ProfileName(n), key = KeyPath(name.c_str());
        const DWORD cnt = ReadDword(key, L"cnt", 0xFFFFFFFFu);
        // The first number without cnt ends the search, so the numbering must have no gaps: with
        // disp_pro_002 removed, disp_pro_003 would no longer be found.
        if (cnt == 0xFFFFFFFFu) return 1;
        if (static_cast<int>(ReadDword(key, L"mode")) != target || static_cast<int>(cnt) != m_nMonitorCount) continue;
        DWORD equal = 0;
        // Each stored id is looked up anywhere among the attached ones, so order doesn't matter:
        // stored A, B against attached B, A gives equal 2 = cnt. An absent id isn't counted, which
        // keeps equal below cnt and rules the profile out.
        for (DWORD i = 0; i < cnt; ++i) {
            wchar_t value[16];
            swprintf(value, 16, L"disp_%02u", static_cast<unsigned>(i));
            const std::wstring id = ReadText(key, value);
            if (id.empty()) continue;
            for (int j = 0; j < m_nMonitorCount; ++j) {
                if (id == m_szMonitorId[j]) {
                    ++equal;
                    break;
                }
            }
        }
        if (equal == cnt) {
            found = 1;
            swprintf(keyName, 64, L"%ls", name.c_str());
            return 1;
        }
    }
}

// True means only that the search was carried out; whether a profile exists is in found.
bool CDisplayProfile::FindDisplayHistory(int target, int& found) {
    wchar_t keyName[64] = {};
    return FindDisplayHistory(target, found, keyName) == 1;
}

// name works both ways: if it isn't empty it picks the key without a search, and on success it
// receives the key used. Target 1 takes the default profile whatever name holds. Absent values
// load as 0 without failing the call.
bool CDisplayProfile::GetDisplayHistory(int target, DisplaySettingsRecord& record, wchar_t (&name)[32]) {
    if (!m_bInitialized) {
        ovel::Trace(kNotInitialised);
        return false;
    }
    wchar_t keyName[64] = {};
    if (target == 1) {
        swprintf(keyName, 64, L"%ls", kDefaultProfile);
    } else if (name[0] != L'\0') {
        swprintf(keyName, 64, L"%.63ls", name);
    } else {
        int found = 0;
        if (FindDisplayHistory(target, found, keyName) != 1 || !found) return false;
    }
    // Cleared first, so no timing of an earlier profile remains when this one's sets aren't read.
    for (auto& t : m_timing) t = {};
    const std::wstring key = KeyPath(keyName);
    const bool win7 = Win7OrLater(m_pOwner);
    int* e0 = record.entry[0];
    e0[0] = static_cast<int>(ReadDword(key, L"w"));
    e0[1] = static_cast<int>(ReadDword(key, L"h"));
    e0[2] = static_cast<int>(ReadDword(key, L"depth"));
    e0[3] = static_cast<int>(ReadDword(key, L"freq"));
    e0[4] = static_cast<int>(ReadDword(key, L"rotate"));
    if (win7) e0[5] = static_cast<int>(ReadDword(key, L"freqDenum"));
    DisplayTopology* topology = m_pOwner ? m_pOwner->Topology() : nullptr;
    const int active = topology ? topology->m_nActiveCount : 0;
    // The further displays are those the profile was stored with: the
    // displays active now are those of the combination being left.
    auto stored = [&key](const std::wstring& name) { return ReadDword(key, name.c_str(), 0xFFFFFFFFu) != 0xFFFFFFFFu; };
    if (topology && !topology->m_bClone) {
        for (int k = 1; k < 4; ++k) {
            const wchar_t* s = ExtSuffix(k);
            // The first absent width ends the list, and later entries of record keep what the
            // caller had in them.
            if (!stored(Name(L"w", s))) break;
            const wchar_t* n = k == 1 ? L"" : k == 2 ? L"2" : L"3";
            int* e = record.entry[k];
            e[0] = static_cast<int>(ReadDword(key, Name(L"w", s).c_str()));
            e[1] = static_cast<int>(ReadDword(key, Name(L"h", s).c_str()));
            e[2] = static_cast<int>(ReadDword(key, Name(L"depth", s).c_str()));
            e[3] = static_cast<int>(ReadDword(key, Name(L"freq", s).c_str()));
            e[4] = static_cast<int>(ReadDword(key, Name(L"rotate", s).c_str()));
            e[5] = static_cast<int>(ReadDword(key, (std::wstring(L"freq_extDenum") + n).c_str()));
            // Positions are stored as text with their sign, since a display left of the primary
            // has a negative x such as -1024. Absent text becomes 0.
            e[6] = static_cast<int>(std::wcstol(ReadText(key, (std::wstring(L"pos_x") + n).c_str()).c_str(), nullptr, 10));
            e[7] = static_cast<int>(std::wcstol(ReadText(key, (std::wstring(L"pos_y") + n).c_str()).c_str(), nullptr, 10));
        }
    }
    if (win7 && active >= 1) {
        for (int set = 0; set < 3; ++set) {
            if (set > 0 && !stored(Name(L"activeSize", Suffix(set)))) break;
            m_timing[set] = ReadTiming(key, set);
        }
    }
    swprintf(name, 32, L"%.31ls", keyName);
    return true;
}

// Updates the matching profile or creates one. False means not initialised, a failed search or a
// key that couldn't be opened; failures of single values or of the timing query aren't reported.
bool CDisplayProfile::SetDisplayProfile(int target, const DisplaySettingsRecord& record) {
    if (!m_bInitialized) {
        ovel::Trace(kNotInitialised);
        return false;
    }
    wchar_t keyName[64] = {};
    bool writeIds = false;
    if (target == 1) {
        swprintf(keyName, 64, L"%ls", kDefaultProfile);
    } else {
        int found = 0;
        if (FindDisplayHistory(target, found, keyName) != 1) {
            ovel::Trace(L"fail: SetDisplayProfile() - FindDisplayHistory()");
            return false;
        }
        if (!found) {
            // No new profile is made in this state, yet the call counts as success; a profile that
            // already exists is still updated.
            if (m_pOwner && m_pOwner->m_bLowResClone) return true;
            // Taking the lowest number without cnt fills any gap, which FindDisplayHistory would
            // otherwise stop at.
            int n = 1;
            while (ReadDword(KeyPath(ProfileName(n).c_str()), L"cnt", 0xFFFFFFFFu) != 0xFFFFFFFFu) ++n;
            swprintf(keyName, 64, L"%ls", ProfileName(n).c_str());
        }
        writeIds = true;
    }
    ovel::UniqueRegKey owned;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyPath(keyName).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          owned.put(), nullptr) != ERROR_SUCCESS)
        return false;
    const HKEY key = owned.get();
    if (writeIds) {
        for (int i = 0; i < m_nMonitorCount; ++i) {
            wchar_t value[16];
            swprintf(value, 16, L"disp_%02d", i);
            WriteText(key, value, m_szMonitorId[i]);
        }
    }
    const int* e0 = record.entry[0];
    const bool win7 = Win7OrLater(m_pOwner);
    WriteDword(key, L"cnt", static_cast<DWORD>(m_nMonitorCount));
    WriteDword(key, L"mode", static_cast<DWORD>(target));
    WriteDword(key, L"w", static_cast<DWORD>(e0[0]));
    WriteDword(key, L"h", static_cast<DWORD>(e0[1]));
    WriteDword(key, L"depth", static_cast<DWORD>(e0[2]));
    WriteDword(key, L"freq", static_cast<DWORD>(e0[3]));
    WriteDword(key, L"rotate", static_cast<DWORD>(e0[4]));
    if (win7) WriteDword(key, L"freqDenum", static_cast<DWORD>(e0[5]));
    if (g_bAuditMode) {
        wchar_t line[160];
        swprintf(line, 160, L"Saving Profiles mode=0x%x w=%d, h=%d, depth=%d, freq=%d, rotate=%d, cnt=%d", target,
                 e0[0], e0[1], e0[2], e0[3], e0[4], m_nMonitorCount);
        ovel::Trace(line);
    }
    DisplayTopology* topology = m_pOwner ? m_pOwner->Topology() : nullptr;
    const int active = topology ? topology->m_nActiveCount : 0;
    const bool clone = topology && topology->m_bClone;
    if (topology && !clone) {
        // Entry 0 is already written, so three active displays add entries 1 and 2.
        for (int k = 1; k < 4 && k < active; ++k) {
            const wchar_t* s = ExtSuffix(k);
            const wchar_t* n = k == 1 ? L"" : k == 2 ? L"2" : L"3";
            const int* e = record.entry[k];
            WriteDword(key, Name(L"w", s), static_cast<DWORD>(e[0]));
            WriteDword(key, Name(L"h", s), static_cast<DWORD>(e[1]));
            WriteDword(key, Name(L"depth", s), static_cast<DWORD>(e[2]));
            WriteDword(key, Name(L"freq", s), static_cast<DWORD>(e[3]));
            WriteDword(key, Name(L"rotate", s), static_cast<DWORD>(e[4]));
            WriteDword(key, std::wstring(L"freq_extDenum") + n, static_cast<DWORD>(e[5]));
            WriteText(key, std::wstring(L"pos_x") + n, std::to_wstring(e[6]));
            WriteText(key, std::wstring(L"pos_y") + n, std::to_wstring(e[7]));
        }
    }
    if (win7 && topology && topology->HasApi()) {
        const DisplayApi& api = DisplayFunctions();
        UINT32 np = 0, nm = 0;
        if (api.GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &np, &nm) == ERROR_SUCCESS && np <= 6 &&
            nm <= 12) {
            std::vector<DISPLAYCONFIG_PATH_INFO> paths(6);
            std::vector<DISPLAYCONFIG_MODE_INFO> modes(12);
            // The counts go in as capacity and come back as the number filled, so they are raised
            // to the full buffer sizes here and the vectors cut down afterwards. A larger
            // configuration skips only the timings, as the settings are already stored.
            np = 6, nm = 12;
            if (api.QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &np, paths.data(), &nm, modes.data(), nullptr) ==
                ERROR_SUCCESS) {
                paths.resize(np);
                modes.resize(nm);
                // A display with no active path gets an empty set, never
                // another display's timing.
                WriteTiming(key, 0, ActiveTimingOf(paths, modes, FirstFurtherId(*topology, target)));
                // Set 0 belongs to the first further display, so set 1 needs a third active
                // display and set 2 a fourth. Clone mode stores set 0 alone.
                if (!clone && active >= 3) WriteTiming(key, 1, ActiveTimingOf(paths, modes, topology->m_externalIds[1]));
                if (!clone && active == 4) WriteTiming(key, 2, ActiveTimingOf(paths, modes, topology->m_externalIds[2]));
            }
        }
    }
    return true;
}

// Hands the timings out once: m_timing is emptied while copying, so a second call returns false
// until GetDisplayHistory loads some again. Set 0 alone decides, and on false blocks is left
// untouched.
bool CDisplayProfile::TakeSavedTimings(DISPLAYCONFIG_VIDEO_SIGNAL_INFO (&blocks)[3]) {
    if (m_timing[0].activeSize.cx == 0) return false;
    for (int i = 0; i < 3; ++i) {
        blocks[i] = m_timing[i];
        m_timing[i] = {};
    }
    return true;
}

void CDisplayProfile::ClearSavedTimings() {
    for (auto& t : m_timing) t = {};
}

}  // namespace ovelcmd::display
