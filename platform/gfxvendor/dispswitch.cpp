// The vendors' display-switch classes of the simulated notebook, one per
// vendor with the vendor's display ids and view ids. A view lists the
// displays of one display device (view 1 device 0, view 2 device 1); the
// set calls are kept until Apply switches the topology.
// Component "DisplaySwitch": Calls, Absent (creation refused), and
//   Key   the adapter key the classes answer to (default: any non-empty key)
#include "com_server.h"
#include "gfxsim.h"

#include <ovel/class_factory.h>
#include <ovel/com_sink.h>
#include <ovel/gfx/gfx_interfaces.h>
#include <simnb/state.h>

#include <olectl.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

using namespace ovelcmd::display::gfx;

constexpr wchar_t kComponent[] = L"DisplaySwitch";

// One vendor's row. The position in `ids` is the display kind, 0 to 4, and the position in `views`
// is the display device, so neither order may change. Two kinds may share an id, as LCD and TV do
// in the ATI row; KindOf settles which one is meant.
struct VendorTable {
    const wchar_t* name;
    ULONG ids[5];  // LCD, CRT, TV, DVI, HDMI
    ULONG views[2];
};
constexpr VendorTable kTables[4] = {
    {L"ATI", {0x10000000, 0x10000001, 0x10000000, 0x10000003, 0x10000002}, {0, 1}},
    {L"NVIDIA", {0x110, 0x100, 0x200, 0x111, 0x111}, {0xde000001, 0xde000002}},
    {L"INTEL", {0x4070400, 0x1010100, 0x2090200, 0x3030300, 0x3030300}, {0, 1}},
    {L"VIA", {2, 1, 0x200, 0x111, 0x111}, {1, 2}},
};

// Set at process attach and read by DllRegisterServer, which registers this DLL's own path.
HMODULE g_module = nullptr;
LONG g_locks = 0;

// The template argument picks the row of kTables, so one implementation serves the four vendors.
// List and Query read the current topology; Set only fills `pending_`, and Apply alone turns that
// into a switch.
template <int Vendor>
class DisplaySwitch final : public ovel::ComSink<IDisplaySwitch, &kDisplaySwitchIid> {
public:
    // The last release is recorded.
    ~DisplaySwitch() override { Record(L"Release"); }

    // The view list is fixed at two entries, while the display list follows what is connected.
    // With LCD and HDMI connected the kind mask is 0x11, so the NVIDIA class lists 0x110 and
    // 0x111. WiDi and DP have no id here and are left out by the limit of five.
    HRESULT STDMETHODCALLTYPE List(const wchar_t* key, ULONG* count, ULONG* ids, ULONG kind) override {
        if (!KeyAccepted(key) || !count) return E_INVALIDARG;
        std::vector<ULONG> list;
        if (kind == kListViews) {
            list.assign(Table().views, Table().views + 2);
        } else {
            for (int k = 0; k < 5; ++k)
                if (gfxsim::ConnectedKinds() & (1u << k)) list.push_back(Table().ids[k]);
        }
        return Copy(list, count, ids);
    }

    // Answers from the topology as it stands, so displays given to Set do not show up here before
    // Apply has succeeded.
    HRESULT STDMETHODCALLTYPE Query(const wchar_t* key, ULONG view, ULONG* count, ULONG* ids) override {
        if (!KeyAccepted(key) || !count) return E_INVALIDARG;
        const int device = DeviceOf(view);
        if (device < 0) return E_INVALIDARG;
        std::vector<ULONG> list;
        for (int kind : gfxsim::KindsOnSource(static_cast<UINT32>(device)))
            if (kind < 5) list.push_back(Table().ids[kind]);
        return Copy(list, count, ids);
    }

    HRESULT STDMETHODCALLTYPE Set(const wchar_t* key, ULONG view, ULONG count, const ULONG* ids) override {
        // A null `ids` is accepted with a zero count, which leaves the view with no displays.
        // Refused arguments return before Record, so such a call leaves no line.
        if (!KeyAccepted(key) || (count && !ids) || count > 2) return E_INVALIDARG;
        const int device = DeviceOf(view);
        if (device < 0) return E_INVALIDARG;
        std::wstring line = L"Set view=0x" + Hex(view);
        for (ULONG i = 0; i < count; ++i) line += L" 0x" + Hex(ids[i]);
        Record(line);
        // Replaces what an earlier Set stored for the same view; the last call before Apply
        // counts.
        pending_[device].assign(ids, ids + count);
        set_[device] = true;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Apply() override {
        Record(L"Apply");
        // A view that was not set since the last Apply counts as empty, whatever `pending_` still
        // holds from before.
        std::vector<ULONG> one = set_[0] ? pending_[0] : std::vector<ULONG>();
        std::vector<ULONG> two = set_[1] ? pending_[1] : std::vector<ULONG>();
        // The requests are used up before the switch is tried, so a failed Apply drops them too,
        // and a second Apply without a new Set returns E_FAIL.
        set_[0] = set_[1] = false;
        bool ok = false;
        // Displays in both views mean an extended desktop, made from the first id of each view.
        // Otherwise the first view decides: two ids make a clone, one id a single display. A
        // request for the second view alone matches no case and fails.
        if (!one.empty() && !two.empty()) ok = gfxsim::Show(KindOf(one[0]), KindOf(two[0]), true);
        else if (one.size() == 2) ok = gfxsim::Show(KindOf(one[0]), KindOf(one[1]), false);
        else if (one.size() == 1) ok = gfxsim::Show(KindOf(one[0]), -1, false);
        return ok ? S_OK : E_FAIL;
    }

private:
    static const VendorTable& Table() { return kTables[Vendor]; }
    static std::wstring Hex(ULONG v) {
        wchar_t text[16];
        swprintf(text, 16, L"%lx", v);
        return text;
    }
    static void Record(const std::wstring& line) {
        gfxsim::Record(kComponent, std::wstring(Table().name) + L" " + line);
    }
    // The comparison ignores case. A null or empty key is refused even when no particular key is
    // configured.
    static bool KeyAccepted(const wchar_t* key) {
        if (!key || !key[0]) return false;
        const std::wstring wanted = simnb::GetString(kComponent, L"Key", L"");
        return wanted.empty() || _wcsicmp(wanted.c_str(), key) == 0;
    }
    // Turns a vendor's view id into the device index that also indexes `pending_` and `set_`; -1
    // means the vendor has no such view, and callers must check it before indexing.
    static int DeviceOf(ULONG view) {
        if (view == Table().views[0]) return 0;
        if (view == Table().views[1]) return 1;
        return -1;
    }
    // The connected kind an id stands for (ids shared by two kinds name the
    // one that is connected, the first otherwise).
    static int KindOf(ULONG id) {
        // Example for NVIDIA id 0x111 with only HDMI connected: kind 3 matches but is not
        // connected and is kept in `first`, then kind 4 matches, is connected and is returned.
        // With neither connected the result is 3, which Show refuses.
        int first = -1;
        for (int k = 0; k < 5; ++k) {
            if (Table().ids[k] != id) continue;
            if (gfxsim::ConnectedKinds() & (1u << k)) return k;
            if (first < 0) first = k;
        }
        return first;
    }
    // Serves callers that ask twice: a null `ids` yields just the number of entries, and the
    // second call passes the buffer with its capacity in `*count`. A buffer that is too small gets
    // E_INVALIDARG, with the buffer and `*count` left as they were.
    static HRESULT Copy(const std::vector<ULONG>& list, ULONG* count, ULONG* ids) {
        if (!ids) {
            *count = static_cast<ULONG>(list.size());
            return S_OK;
        }
        if (*count < list.size()) return E_INVALIDARG;
        for (size_t i = 0; i < list.size(); ++i) ids[i] = list[i];
        *count = static_cast<ULONG>(list.size());
        return S_OK;
    }

    std::vector<ULONG> pending_[2];
    bool set_[2] = {false, false};
};

HRESULT BeforeCreate() { return gfxsim::Absent(kComponent) ? E_FAIL : S_OK; }

// The template numbers must stay in step with the rows of kTables, and DllGetClassObject must pair
// each factory with the same vendor's class id.
ovel::ClassFactory<DisplaySwitch<0>> g_ati(g_locks, &BeforeCreate);
ovel::ClassFactory<DisplaySwitch<1>> g_nvidia(g_locks, &BeforeCreate);
ovel::ClassFactory<DisplaySwitch<2>> g_intel(g_locks, &BeforeCreate);
ovel::ClassFactory<DisplaySwitch<3>> g_via(g_locks, &BeforeCreate);

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (IsEqualCLSID(clsid, kDisplaySwitchAti)) return g_ati.GetClassObject(clsid, kDisplaySwitchAti, iid, out);
    if (IsEqualCLSID(clsid, kDisplaySwitchNvidia)) return g_nvidia.GetClassObject(clsid, kDisplaySwitchNvidia, iid, out);
    if (IsEqualCLSID(clsid, kDisplaySwitchIntel)) return g_intel.GetClassObject(clsid, kDisplaySwitchIntel, iid, out);
    if (IsEqualCLSID(clsid, kDisplaySwitchVia)) return g_via.GetClassObject(clsid, kDisplaySwitchVia, iid, out);
    // COM callers expect a null pointer along with a failure, so it is cleared for an unknown
    // class id.
    if (out) *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Objects are not counted: the DLL stays while its process runs.
HRESULT __stdcall DllCanUnloadNow() { return S_FALSE; }

HRESULT __stdcall DllRegisterServer() {
    bool ok = true;
    // The registration call stands before `&& ok`, so one class that fails does not keep the later
    // ones from being registered.
    for (const CLSID* clsid : {&kDisplaySwitchAti, &kDisplaySwitchNvidia, &kDisplaySwitchIntel, &kDisplaySwitchVia})
        ok = gfxsim::RegisterInprocClass(g_module, *clsid, nullptr) && ok;
    return ok ? S_OK : SELFREG_E_CLASS;
}

}  // extern "C"
