// Intel graphics component of the simulated notebook ("IgfxExt.CUIExternal"):
// the attachable devices are the topology's outputs, one device id per
// display kind; active-device requests switch the topology.
// Component "IntelComponent": Calls, Absent (creation refused),
// <Call>Results (HRESULTs; see gfxsim.h); HiddenDisplays (DWORD: bit n-1
// set, "\\.\DisplayN" enumerates no device); LastConfiguration (binary:
// the last record SetConfiguration was given).
// The object answers two interface ids with one method table: the display
// engine's and the rotation program's.
#include "com_server.h"
#include "gfxsim.h"

#include <ovel/class_factory.h>
#include <ovel/gfx/gfx_interfaces.h>
#include <simnb/state.h>

#include <olectl.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

using namespace ovelcmd::display::gfx;

constexpr wchar_t kComponent[] = L"IntelComponent";
// {f932c038-6484-45ca-8fa1-7c8c279f7aee}: the id the rotation program asks for.
constexpr IID kRotationIid = {0xf932c038, 0x6484, 0x45ca, {0x8f, 0xa1, 0x7c, 0x8c, 0x27, 0x9f, 0x7a, 0xee}};
// {5d8a3c21-6f0b-4e7a-9c31-2b4f7e9a0d15}
constexpr CLSID kClsid = {0x5d8a3c21, 0x6f0b, 0x4e7a, {0x9c, 0x31, 0x2b, 0x4f, 0x7e, 0x9a, 0x0d, 0x15}};
// Indexed by display kind, like the type table below. Zero marks WiDi, which this component cannot
// name. The type table reports DVI, HDMI and DP alike as DVI, so only the id tells those three
// apart.
constexpr ULONG kIdOfKind[gfxsim::kKinds] = {0x4070400, 0x1010100, 0x2090200, 0x3030300, 0x3030b00, 0, 0x30e0300};
constexpr ULONG kTypeOfKind[gfxsim::kKinds] = {kIntelTypeLcd, kIntelTypeCrt, kIntelTypeTv, kIntelTypeDvi,
                                               kIntelTypeDvi, 0, kIntelTypeDvi};

HMODULE g_module = nullptr;
LONG g_locks = 0;

// The test for a non-zero entry keeps an id of 0 from being taken for WiDi.
int KindOfId(ULONG id) {
    for (int k = 0; k < gfxsim::kKinds; ++k)
        if (kIdOfKind[k] && kIdOfKind[k] == id) return k;
    return -1;
}

// Records are plain bytes with fields at byte offsets. Copying avoids reading a ULONG through a
// pointer that may not be aligned for it; PutWord does the same for writing.
ULONG Word(const BYTE* record, int offset) {
    ULONG value = 0;
    memcpy(&value, record + offset, sizeof value);
    return value;
}

void PutWord(BYTE* record, int offset, ULONG value) { memcpy(record + offset, &value, sizeof value); }

// Swaps a method's own outcome for the next injected one, if there is one. Callers do their work
// first, so an injected failure does not undo a switch or a rotation that has already been saved.
HRESULT Result(const wchar_t* call, HRESULT natural) {
    std::optional<long> injected = gfxsim::Injected(kComponent, call);
    return injected ? static_cast<HRESULT>(*injected) : natural;
}

// Formats one active-devices record for the call log. The name is read as wide text from offset 4
// and the numbers from their field offsets, so `r` must point at a full record;
// ChangeActiveDevices checks the size beforehand.
std::wstring Describe(const BYTE* r) {
    wchar_t text[160];
    swprintf(text, 160, L"[%ls mode=%lu primary=0x%lx count=%lu 0x%lx 0x%lx]", reinterpret_cast<const wchar_t*>(r + 4),
             Word(r, kIntelActiveMode), Word(r, kIntelActivePrimary), Word(r, kIntelActiveCount),
             Word(r, kIntelActiveFirst), Word(r, kIntelActiveSecond));
    return text;
}

// Counts its own references and deletes itself at zero, so it must live on the heap. It holds no
// display state: each request goes to the shared topology, and several objects therefore see the
// same displays.
class Component final : public IIntelGraphics {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The rotation program's id gets the same pointer as the engine's, because both use one
        // method table.
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, kIntelGraphicsIid) && !IsEqualIID(iid, kRotationIid))
            return E_NOINTERFACE;
        *out = static_cast<IIntelGraphics*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = ::InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        // Returns the local copy, because `refs_` is gone once the object has deleted itself.
        return static_cast<ULONG>(left);
    }
    // The reserved methods fill slots of the interface's method table, which callers reach by
    // position, so they must stay even though they only decline.
    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }

    // `record` is both input and output: the caller puts the display id at offset 4, and the
    // flags, width and height are filled in for the first output of that kind. The output need not
    // be connected or active. An id such as 0x3030300 leads to kind 3, DVI.
    HRESULT STDMETHODCALLTYPE GetConfiguration(GUID config, ULONG size, BYTE* record, LONG* error) override {
        if (error) *error = 0;
        if (!IsEqualGUID(config, kIntelDisplayInfoGuid) || size < kIntelInfoRecordSize || !record) return E_INVALIDARG;
        const int kind = KindOfId(Word(record, 4));
        for (const gfxsim::Output& o : gfxsim::Outputs()) {
            // `kind < 0` has to be tested by itself: an output of unknown technology also has kind
            // -1 and would otherwise match an unknown id.
            if (kind < 0 || o.kind != kind) continue;
            record[kIntelInfoFlags] = 0x30;
            PutWord(record, kIntelInfoWidth, o.width);
            PutWord(record, kIntelInfoHeight, o.height);
            return Result(L"GetConfiguration", S_OK);
        }
        return Result(L"GetConfiguration", E_FAIL);
    }

    HRESULT STDMETHODCALLTYPE SetConfiguration(GUID config, ULONG size, BYTE* record, LONG* error) override {
        if (error) *error = 0;
        if (!IsEqualGUID(config, kIntelDisplayInfoGuid) || size < kIntelInfoRecordSize || !record) return E_INVALIDARG;
        wchar_t line[96];
        swprintf(line, 96, L"SetConfiguration 0x%lx flags=0x%lx orientation=%lu", Word(record, 4),
                 Word(record, kIntelInfoFlags), Word(record, kIntelInfoOrientation));
        // The call line and the raw record are stored before the display is looked up, so a
        // request that then fails can still be inspected.
        gfxsim::Record(kComponent, line);
        simnb::SetBinary(kComponent, L"LastConfiguration", record, size);
        const int kind = KindOfId(Word(record, 4));
        for (const gfxsim::Output& o : gfxsim::Outputs()) {
            // Only an active output has a device to turn. Orientation belongs to the device and
            // not to the output, so turning one display of a clone turns the other as well.
            if (kind < 0 || o.kind != kind || !o.active) continue;
            // The mask keeps the value within the four DMDO_* orientations, 0 to 3; a 5 would
            // become 1.
            gfxsim::SetOrientation(o.source, Word(record, kIntelInfoOrientation) & 3);
            return Result(L"SetConfiguration", S_OK);
        }
        return Result(L"SetConfiguration", E_FAIL);
    }

    // The size tells the two request forms apart. Two records in a row ask for an extended
    // desktop, one display in each; a single record asks for one display or a clone. Any other
    // size is refused before anything is recorded.
    HRESULT STDMETHODCALLTYPE ChangeActiveDevices(GUID config, ULONG size, BYTE* record, LONG* error) override {
        if (error) *error = 0;
        if (!IsEqualGUID(config, kIntelActiveDevicesGuid) || !record ||
            (size != kIntelActiveRecordSize && size != 2 * kIntelActiveRecordSize))
            return E_INVALIDARG;
        std::wstring line = L"ChangeActiveDevices " + std::to_wstring(size) + L" " + Describe(record);
        if (size > kIntelActiveRecordSize) line += L" " + Describe(record + kIntelActiveRecordSize);
        gfxsim::Record(kComponent, line);
        bool ok = false;
        const int first = KindOfId(Word(record, kIntelActiveFirst));
        if (size == 2 * kIntelActiveRecordSize) {
            // The second display is the first id of the second record, not the second id of the
            // first, which is used for clones.
            const int second = KindOfId(Word(record + kIntelActiveRecordSize, kIntelActiveFirst));
            ok = first >= 0 && second >= 0 && gfxsim::Show(first, second, true);
        } else if (Word(record, kIntelActiveMode) == 1 && Word(record, kIntelActiveCount) == 1) {
            ok = first >= 0 && gfxsim::Show(first, -1, false);
        } else if (Word(record, kIntelActiveMode) == 3 && Word(record, kIntelActiveCount) == 2) {
            const int second = KindOfId(Word(record, kIntelActiveSecond));
            ok = first >= 0 && second >= 0 && gfxsim::Show(first, second, false);
        }
        return Result(L"ChangeActiveDevices", ok ? S_OK : E_FAIL);
    }

    // `index` walks the topology's outputs whatever display is named; the name only decides the
    // device that the status refers to. Status is 0x203 for an output active on that device, 2 for
    // one that is merely connected or active elsewhere while connected, and 1 for the rest.
    HRESULT STDMETHODCALLTYPE EnumAttachableDevices(BSTR display, ULONG index, ULONG* id, ULONG* type,
                                                    ULONG* status) override {
        if (!display || !id || !type || !status) return E_POINTER;
        const size_t length = wcslen(display);
        // Only the last character is looked at: a name ending in 2 means device 1, and other
        // names, the empty one included, mean device 0.
        const UINT32 source = length && display[length - 1] == L'2' ? 1 : 0;
        // A value of 2 has bit 1 set and so hides the second display only.
        if (simnb::GetDword(kComponent, L"HiddenDisplays", 0) & (1u << source)) return E_FAIL;
        std::vector<gfxsim::Output> outputs = gfxsim::Outputs();
        if (index >= outputs.size()) return E_FAIL;
        const gfxsim::Output& o = outputs[index];
        // The kind is tested before it is used as an index, since -1 would read in front of the
        // table.
        if (o.kind < 0 || !kIdOfKind[o.kind]) return E_FAIL;
        *id = kIdOfKind[o.kind];
        *type = kTypeOfKind[o.kind];
        *status = o.active && o.source == source ? 0x203 : o.connected ? 2 : 1;
        return S_OK;
    }

private:
    // Starts at 1, so the creator already holds a reference and has to release it.
    LONG refs_ = 1;
};

HRESULT BeforeCreate() { return gfxsim::Absent(kComponent) ? E_FAIL : S_OK; }

ovel::ClassFactory<Component> g_factory(g_locks, &BeforeCreate);

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return g_factory.GetClassObject(clsid, kClsid, iid, out);
}

// Objects are not counted: the DLL stays while its process runs.
HRESULT __stdcall DllCanUnloadNow() { return S_FALSE; }

HRESULT __stdcall DllRegisterServer() {
    // Unlike the display-switch classes this one also gets a ProgID, so clients can find it by
    // name.
    return gfxsim::RegisterInprocClass(g_module, kClsid, kIntelProgId) ? S_OK : SELFREG_E_CLASS;
}

}  // extern "C"
