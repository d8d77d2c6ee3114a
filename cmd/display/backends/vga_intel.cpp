// The Intel back end: the Intel graphics component's COM interface.
#include <ovelcmd/display/vga_backends.h>

#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_mode.h>

#include <oleauto.h>

#include <cstring>
#include <cwchar>

namespace ovelcmd::display {
namespace {

using namespace gfx;

constexpr wchar_t kInitFailed[] = L"It fails to initialize Intel graphics component. Please check the graphics driver";

// Copies through memcpy because the offsets are plain byte positions in a BYTE buffer, so nothing
// here relies on the ULONG being aligned. Word reads fields back the same way.
void PutWord(BYTE* record, int offset, ULONG value) { memcpy(record + offset, &value, sizeof value); }
ULONG Word(const BYTE* record, int offset) {
    ULONG value = 0;
    memcpy(&value, record + offset, sizeof value);
    return value;
}

// One active-devices record: a single display (mode 1) or a clone (mode 3).
void FillActiveRecord(BYTE* record, const wchar_t* display, ULONG mode, ULONG primary, ULONG count, ULONG first,
                      ULONG second) {
    // Clearing first means that fields not written below go out as zero. The record opens with its
    // own size in bytes, and the display name starts right behind it at byte 4.
    memset(record, 0, kIntelActiveRecordSize);
    PutWord(record, 0, kIntelActiveRecordSize);
    wcsncpy(reinterpret_cast<wchar_t*>(record + 4), display, 31);
    PutWord(record, kIntelActiveMode, mode);
    PutWord(record, kIntelActivePrimary, primary);
    PutWord(record, kIntelActiveCount, count);
    PutWord(record, kIntelActiveFirst, first);
    PutWord(record, kIntelActiveSecond, second);
}

// Owns one BSTR for the length of a scope, which covers the early returns in the device loops.
// Copying is deleted because two owners would free the same string. SysFreeString accepts null, so
// a failed allocation needs no check in the destructor.
struct Bstr {
    explicit Bstr(const wchar_t* text) : value(::SysAllocString(text)) {}
    ~Bstr() { ::SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

}  // namespace

CIntel::~CIntel() {
    if (m_pGraphics) m_pGraphics->Release();
}

// Resolves the ProgID to a class id, creates the component and then learns the device ids. COM
// must already be initialized on the calling thread. Both failure paths set m_bInitFailed, which
// Failed() tests before later operations use the interface.
int CIntel::Initialize() {
    if (FAILED(::CLSIDFromProgID(kIntelProgId, &m_clsid))) {
        m_bInitFailed = 1;
        ::OutputDebugStringW(kInitFailed);
        return 0;
    }
    void* object = nullptr;
    if (FAILED(::CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                  kIntelGraphicsIid, &object)) ||
        !object) {
        m_bInitFailed = 1;
        return 0;
    }
    m_pGraphics = static_cast<IIntelGraphics*>(object);
    LearnDeviceIds();
    return 1;
}

// Gate for the operations that need the component. It also reports failure when m_pGraphics is
// null without a recorded error, so a call made before Initialize is turned away as well.
bool CIntel::Failed() {
    if (!m_bInitFailed && m_pGraphics) return false;
    ::OutputDebugStringW(kInitFailed);
    return true;
}

// Fills in only the ids that are still zero, so it can be called before each operation: known ids
// cost nothing, and a display attached later is found on the next call. An id once learned is not
// replaced here.
void CIntel::LearnDeviceIds() {
    if (!m_pGraphics) return;
    struct Wanted {
        ULONG* id;
        ULONG type;
    } wanted[] = {{&m_nLcdId, kIntelTypeLcd}, {&m_nCrtId, kIntelTypeCrt}, {&m_nTvId, kIntelTypeTv},
                  {&m_nDviId, kIntelTypeDvi}};
    auto ask = [this](const wchar_t* display, ULONG type) -> ULONG {
        Bstr name(display);
        // A failing index does not end the search; all six are tried until one has the wanted type
        // and a nonzero id. Zero therefore serves as "not found" for the callers.
        for (ULONG index = 0; index < 6; ++index) {
            ULONG id = 0, t = 0, status = 0;
            if (m_pGraphics->EnumAttachableDevices(name.value, index, &id, &t, &status) == S_OK && t == type && id)
                return id;
        }
        return 0;
    };
    for (const Wanted& w : wanted) {
        if (*w.id) continue;
        *w.id = ask(L"\\\\.\\DISPLAY1", w.type);
        // The second display is asked only if the first did not know the type and a device is
        // active on the second.
        if (!*w.id && GetActiveDisplays()) *w.id = ask(L"\\\\.\\DISPLAY2", w.type);
    }
}

// Returns 0 both for an unknown kind and for a device whose id has not been learned yet.
ULONG CIntel::IdOf(int kind) const noexcept {
    switch (kind) {
        case kKindLcd: return m_nLcdId;
        case kKindCrt: return m_nCrtId;
        case kKindTv: return m_nTvId;
        case kKindDvi: return m_nDviId;
        default: return 0;
    }
}

// The byte size tells the component how many records follow: one record size for a single display
// or clone, two for a dual view. m_pGraphics is used unchecked, so callers must have passed
// Failed() first.
int CIntel::SendActiveDevices(BYTE* records, ULONG size) {
    LONG error = 0;
    return m_pGraphics->ChangeActiveDevices(kIntelActiveDevicesGuid, size, records, &error) == S_OK ? 1 : 0;
}

// Sends one record for each desktop, both in single-display mode 1, which is what separates a dual
// view from a clone (one record, mode 3). With enable at 0 only the first record is sent, leaving
// one display in use.
int CIntel::DualView(int enable, int first, int second) {
    LearnDeviceIds();
    BYTE records[2 * kIntelActiveRecordSize];
    FillActiveRecord(records, L"\\\\.\\Display1", 1, IdOf(first), 1, IdOf(first), 0);
    if (!enable) {
        if (SendActiveDevices(records, kIntelActiveRecordSize)) return 1;
        ::OutputDebugStringW(L"SetDualView, ChangeActiveDevices, LCDonly");
        return 0;
    }
    // When the second desktop is already active and a TV is to take it, a 1024x768 mode is set
    // before the devices are switched.
    if (second == kKindTv && GetActiveDisplays()) display::SetOptimalResolution(0, 1024, 768, 0);
    FillActiveRecord(records + kIntelActiveRecordSize, L"\\\\.\\Display2", 1, IdOf(second), 1, IdOf(second), 0);
    if (SendActiveDevices(records, sizeof records)) return 1;
    ::OutputDebugStringW(L"SetDualView, ChangeActiveDevices, DualView");
    return 0;
}

// The low byte of target is a set of display bits: 1 panel, 2 CRT, 4 TV, 8 DVI. Adding 0x100
// extends the desktop with the panel first, and 0x200 puts the external display first. Other
// combinations return 0 without touching the devices.
int CIntel::ChangeDisplayCombination(int target) {
    if (Failed()) return 0;
    LearnDeviceIds();
    auto kindOf = [](int bit) {
        switch (bit) {
            case 1: return static_cast<int>(kKindLcd);
            case 2: return static_cast<int>(kKindCrt);
            case 4: return static_cast<int>(kKindTv);
            default: return static_cast<int>(kKindDvi);
        }
    };
    BYTE record[kIntelActiveRecordSize];
    switch (target) {
        case 1: case 2: case 4: case 8: {
            const ULONG id = IdOf(kindOf(target));
            // Leaving an active second desktop for an external display takes two sends: this one
            // names the panel as primary, and after a 200 ms wait the same record goes out again
            // at the end. A failure here is only logged; the final send decides the result.
            if (target != 1 && GetActiveDisplays()) {
                FillActiveRecord(record, L"\\\\.\\Display1", 1, m_nLcdId, 1, id, 0);
                if (!SendActiveDevices(record, sizeof record))
                    ::OutputDebugStringW(L"ChangeDisplayCombination, CHANGE_SINGLE_MODE");
                DisplayWait(200);
            } else {
                FillActiveRecord(record, L"\\\\.\\Display1", 1, id, 1, id, 0);
            }
            break;
        }
        case 3: case 5: case 9:
            // Mode 3 with a count of 2 is a clone with the panel as primary. For target 9,
            // clearing bit 0 leaves 8, so the second device is the DVI one.
            FillActiveRecord(record, L"\\\\.\\Display1", 3, m_nLcdId, 2, m_nLcdId, IdOf(kindOf(target & ~1)));
            break;
        case 0x103: case 0x105: case 0x109:
            // The mask drops both the panel bit and the 0x100 flag: 0x105 & 0xFE is 4, which gives
            // the panel first and the TV second.
            return DualView(1, kKindLcd, kindOf(target & 0xFE));
        case 0x203: case 0x205: case 0x209:
            // The external display on the first desktop, the panel on the second.
            return DualView(1, kindOf(target & 0xFE), kKindLcd);
        default:
            return 0;
    }
    if (SendActiveDevices(record, sizeof record)) return 1;
    ::OutputDebugStringW(L"ChangeDisplayCombination: ChangeActiveDevices");
    return 0;
}

// Bit 0x1 switches to the panel alone and bit 0x2 sets the panel's own resolution. The result of
// the switch is not passed on, so the resolution is still attempted after a failed one.
int CIntel::SetOptimalResolution(int flags) {
    if (Failed()) return 0;
    if (flags & 0x1) ChangeDisplayCombination(1);
    if (flags & 0x2) {
        LearnDeviceIds();
        BYTE record[kIntelInfoRecordSize] = {};
        PutWord(record, 0, kIntelInfoRecordSize);
        PutWord(record, 4, m_nLcdId);
        LONG error = 0;
        if (m_pGraphics->GetConfiguration(kIntelDisplayInfoGuid, sizeof record, record, &error) != S_OK)
            ::OutputDebugStringW(L"\"GetConfiguration()\" error!");
        // These values stay in force unless the component reports a size. The record starts out
        // zeroed, so a failed query that writes nothing also ends up at 800x600.
        int width = 800, height = 600;
        // Both bits of 0x30 must be set before width and height are used; one alone keeps the
        // fallback.
        if ((record[kIntelInfoFlags] & 0x30) == 0x30) {
            width = static_cast<int>(Word(record, kIntelInfoWidth));
            height = static_cast<int>(Word(record, kIntelInfoHeight));
        } else {
            ::OutputDebugStringW(L"GetConfiguration() error: Cannot get the optimal resolution");
        }
        if (!display::SetOptimalResolution(60, width, height, 32)) return 0;
    }
    return 1;
}

// Answers yes or no rather than a count: 1 as soon as a device on the second display has a nonzero
// id and status bit 0x200.
int CIntel::GetActiveDisplays() {
    if (!m_pGraphics) return 0;
    Bstr name(L"\\\\.\\DISPLAY2");
    for (ULONG index = 0; index < 6; ++index) {
        ULONG id = 0, type = 0, status = 0;
        if (m_pGraphics->EnumAttachableDevices(name.value, index, &id, &type, &status) == S_OK && id &&
            (status & 0x200))
            return 1;
    }
    return 0;
}

int CIntel::SetRotation(int displayBit, int degrees, int which, int) {
    if (Failed()) return 0;
    // Maps 90, 180 and 270 to 1, 2 and 3, and every other angle to 0. These equal the Windows
    // DMDO_ values, so the same code serves the component's record and the DEVMODE comparison
    // further down.
    const int code = degrees == 90 ? 1 : degrees == 180 ? 2 : degrees == 270 ? 3 : 0;
    if (os_ < 8) {
        // Any bit other than 2, 4 or 8 is treated as the panel.
        const int kind = displayBit == 2 ? kKindCrt : displayBit == 4 ? kKindTv : displayBit == 8 ? kKindDvi : kKindLcd;
        BYTE record[kIntelInfoRecordSize] = {};
        PutWord(record, 4, IdOf(kind));
        PutWord(record, kIntelInfoFlags, 0x100);
        PutWord(record, kIntelInfoOrientation, static_cast<ULONG>(code));
        LONG error = 0;
        if (m_pGraphics->SetConfiguration(kIntelDisplayInfoGuid, sizeof record, record, &error) != S_OK)
            ::OutputDebugStringW(L"Fail SetConfiguration()");
        return 1;
    }
    GetDisplayDeviceName();
    DEVMODEW current = {};
    GetCurrentDisplayMode(which == 0 ? 0 : 1, current);
    // Skips the mode change when the display already has the requested orientation.
    if (current.dmDisplayOrientation == static_cast<DWORD>(code)) return 1;
    RotateThroughWindows(static_cast<DWORD>(code), which, false);
    return 1;
}

// Rebuilds m_nConnected with 0 for absent, 1 for connected and 2 for in use. The second desktop is
// scanned first so that its device can be left out of the scan of the first.
int CIntel::GetConnectedDisplays() {
    if (Failed()) return 0;
    for (int& c : m_nConnected) c = 0;
    LearnDeviceIds();
    // An id that matches none of the first three falls through to DVI, which is why the Display1
    // loop discards unknown ids before asking.
    auto kindOfId = [this](ULONG id) {
        if (id == m_nLcdId) return static_cast<int>(kKindLcd);
        if (id == m_nCrtId) return static_cast<int>(kKindCrt);
        if (id == m_nTvId) return static_cast<int>(kKindTv);
        return static_cast<int>(kKindDvi);
    };
    ULONG remembered = 0;
    {
        Bstr name(L"\\\\.\\Display2");
        for (ULONG index = 0; index < 7; ++index) {
            ULONG id = 0, type = 0, status = 0;
            if (m_pGraphics->EnumAttachableDevices(name.value, index, &id, &type, &status) != S_OK) continue;
            if ((status & 0xFF) >= 3) {
                m_nConnected[kindOfId(id)] = 2;
                remembered = id;
                break;
            }
        }
    }
    Bstr name(L"\\\\.\\Display1");
    for (ULONG index = 0; index < 7; ++index) {
        ULONG id = 0, type = 0, status = 0;
        if (m_pGraphics->EnumAttachableDevices(name.value, index, &id, &type, &status) != S_OK) continue;
        // Without the test against remembered, the device found on the second desktop would have
        // its 2 overwritten by its status on the first.
        if (!id || id == remembered || (id != m_nLcdId && id != m_nCrtId && id != m_nTvId && id != m_nDviId)) continue;
        const ULONG s = status & 0xFF;
        // Only the low status byte counts: 0 and 1 give 0, 2 gives 1, and 3 or more gives 2.
        m_nConnected[kindOfId(id)] = s < 2 ? 0 : s == 2 ? 1 : 2;
    }
    return 1;
}

}  // namespace ovelcmd::display
