// The audio-effect COM server of the simulated notebook: its class with the
// main and the extended interface. Registered by whoever needs it (the
// runner's tests register it in the prefix for their run).
//
// Simulated notebook component "AudioEffect" (DWORDs, each optional):
//   Absent      1: the class is not available
//   NoExtended  1: the extended interface is not available
//   Enable, Preset, Ambience, AutoVolume, AdvVolume, ExtVolume, Depth3D
//               the settings the methods set and read (0 when missing)
//   Calls       lines, one per setting method: "11(1)", "19(4,57,1)", "x3(1)"
//   Apartment   written: the apartment type (APTTYPE) of the thread that made
//               the last object, as CoGetApartmentType tells it
//   SupportAbsent     1: the extension-support class is not available
//   ExtensionSupport  what the extension-support object answers (1 when missing)
#include <ovel/class_factory.h>
#include <ovel/com_sink.h>
#include <ovel/hwcall_contract.h>

#include <simnb/state.h>

#include <windows.h>

#include <string>

namespace {

using namespace ovel::hwcall;

constexpr wchar_t kComponent[] = L"AudioEffect";
// Shared by both class factories. DllCanUnloadNow refuses while it is not zero.
LONG g_locks = 0;
// Counts live AudioEffect and ExtensionSupport objects. An Extended is not counted, because it
// lives exactly as long as its AudioEffect.
LONG g_objects = 0;

DWORD Value(const wchar_t* name) { return simnb::GetDword(kComponent, name, 0); }
void Set(const wchar_t* name, int value) { simnb::SetDword(kComponent, name, static_cast<DWORD>(value)); }
void Record(const std::wstring& call) { simnb::AppendLine(kComponent, L"Calls", call); }
// Shared by the getters: a null pointer answers E_POINTER, and a setting that is missing reads as
// 0 with S_OK.
HRESULT Out(int* out, const wchar_t* name) {
    if (!out) return E_POINTER;
    *out = static_cast<int>(Value(name));
    return S_OK;
}

class Extended;

// The settings live in the simnb state, not in the object, so all instances see the same values
// and these outlast a release. The object itself holds only its reference count and the tear-off
// for the extended interface.
class AudioEffect final : public IAudioEffectMain {
public:
    AudioEffect();
    ~AudioEffect();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ::InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because refs_ must not be read once the object has deleted
        // itself.
        const LONG left = ::InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return left;
    }
// Fills the interface's slots that have no behaviour here. The numbers left out of the list
// include 11, 13, 15, 19 and 33, which the setters below write as the prefix of their Calls lines.
#define OVEL_UNUSED(n) \
    HRESULT STDMETHODCALLTYPE Slot##n() override { return E_NOTIMPL; }
    OVEL_UNUSED(3) OVEL_UNUSED(4) OVEL_UNUSED(5) OVEL_UNUSED(6) OVEL_UNUSED(7) OVEL_UNUSED(8) OVEL_UNUSED(9)
    OVEL_UNUSED(10) OVEL_UNUSED(17) OVEL_UNUSED(18) OVEL_UNUSED(21) OVEL_UNUSED(22) OVEL_UNUSED(23)
    OVEL_UNUSED(24) OVEL_UNUSED(25) OVEL_UNUSED(26) OVEL_UNUSED(27) OVEL_UNUSED(28) OVEL_UNUSED(29)
    OVEL_UNUSED(30) OVEL_UNUSED(31) OVEL_UNUSED(32)
#undef OVEL_UNUSED
    HRESULT STDMETHODCALLTYPE SetEnable(int on) override {
        Record(L"11(" + std::to_wstring(on) + L")");
        Set(L"Enable", on);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEnable(int* on) override { return Out(on, L"Enable"); }
    HRESULT STDMETHODCALLTYPE SetPreset(int preset) override {
        Record(L"13(" + std::to_wstring(preset) + L")");
        Set(L"Preset", preset);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPreset(int* preset) override { return Out(preset, L"Preset"); }
    HRESULT STDMETHODCALLTYPE SetAmbience(int channel, int on) override {
        Record(L"15(" + std::to_wstring(channel) + L"," + std::to_wstring(on) + L")");
        // One value serves all channels; the channel shows up only in the Calls line. GetAmbience
        // therefore answers the last value set, whichever channel is asked for.
        Set(L"Ambience", on);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAmbience(int, int* on) override { return Out(on, L"Ambience"); }
    HRESULT STDMETHODCALLTYPE SetLevel(int group, int item, int on) override {
        Record(L"19(" + std::to_wstring(group) + L"," + std::to_wstring(item) + L"," + std::to_wstring(on) + L")");
        // Group 4 has its own setting and every other group shares AdvVolume. SetLevel(4, 57, 1)
        // sets ExtVolume to 1, and the item 57 is only recorded. GetLevel must choose by the same
        // test.
        Set(group == 4 ? L"ExtVolume" : L"AdvVolume", on);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLevel(int group, int, int* on) override {
        return Out(on, group == 4 ? L"ExtVolume" : L"AdvVolume");
    }
    HRESULT STDMETHODCALLTYPE SetAutoVolume(int on) override {
        Record(L"33(" + std::to_wstring(on) + L")");
        Set(L"AutoVolume", on);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAutoVolume(int* on) override { return Out(on, L"AutoVolume"); }

private:
    // Starts at 1, the reference held by whoever creates the object.
    LONG refs_ = 1;
    // Owned: made in the constructor and deleted in the destructor.
    Extended* extended_ = nullptr;
    friend class Extended;
};

// The extended interface: a tear-off that keeps the object alive.
class Extended final : public IAudioEffectExtended {
public:
    // Keeps a plain reference without AddRef. A counted one would form a cycle, and the owner's
    // count could never reach zero.
    explicit Extended(AudioEffect& owner) : owner_(owner) {}
    // All three IUnknown methods go to the owner, so both interfaces share one identity and one
    // count. Releasing the last extended pointer deletes the AudioEffect, whose destructor deletes
    // this tear-off.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return owner_.QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }
    HRESULT STDMETHODCALLTYPE Set3D(int on) override {
        Record(L"x3(" + std::to_wstring(on) + L")");
        // The switch is stored as a depth: any nonzero value makes Get3DDepth answer 5, and zero
        // makes it answer 0.
        Set(L"Depth3D", on ? 5 : 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Get3DDepth(int* depth) override { return Out(depth, L"Depth3D"); }

private:
    AudioEffect& owner_;
};

// Handing out *this this early works because Extended's constructor only stores the reference.
AudioEffect::AudioEffect() : extended_(new Extended(*this)) {
    ::InterlockedIncrement(&g_objects);
    APTTYPE type = APTTYPE_CURRENT;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    // Asked in the constructor, so it describes the thread that creates the object. If the query
    // fails, the value of an earlier object stays.
    if (SUCCEEDED(::CoGetApartmentType(&type, &qualifier))) Set(L"Apartment", type);
}
AudioEffect::~AudioEffect() {
    delete extended_;
    ::InterlockedDecrement(&g_objects);
}

HRESULT AudioEffect::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown and the main interface give the same pointer, as COM's identity rule requires.
    // NoExtended is read at each query, so setting it later does not affect extended pointers
    // already handed out.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kAudioEffectMain)) {
        *out = static_cast<IAudioEffectMain*>(this);
    } else if (IsEqualIID(iid, kAudioEffectExtended) && Value(L"NoExtended") != 1) {
        *out = static_cast<IAudioEffectExtended*>(extended_);
    } else {
        return E_NOINTERFACE;
    }
    // The reference for the caller is taken only on success; on E_NOINTERFACE the out pointer is
    // already null.
    AddRef();
    return S_OK;
}

// Handed to the factory as a callback, so Absent is read at the time of the call and not when the
// library loads.
HRESULT RefuseWhenAbsent() { return Value(L"Absent") == 1 ? REGDB_E_CLASSNOTREG : S_OK; }

ovel::ClassFactory<AudioEffect> g_factory(g_locks, &RefuseWhenAbsent);

class ExtensionSupport final : public ovel::ComSink<IAudioEffectSupport, &kAudioEffectSupport> {
public:
    ExtensionSupport() { ::InterlockedIncrement(&g_objects); }
    ~ExtensionSupport() override { ::InterlockedDecrement(&g_objects); }
    // Reads the state directly because a missing value must count as 1 here, while Value falls
    // back to 0.
    HRESULT STDMETHODCALLTYPE GetExtendedSupport(int* support) override {
        if (!support) return E_POINTER;
        *support = static_cast<int>(simnb::GetDword(kComponent, L"ExtensionSupport", 1));
        return S_OK;
    }
};

HRESULT RefuseSupportWhenAbsent() { return Value(L"SupportAbsent") == 1 ? REGDB_E_CLASSNOTREG : S_OK; }

ovel::ClassFactory<ExtensionSupport> g_supportFactory(g_locks, &RefuseSupportWhenAbsent);

}  // namespace

extern "C" {

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    // Only the support class is picked out here. Every other class id goes to the main factory,
    // together with the id that factory serves.
    if (IsEqualCLSID(clsid, kAudioEffectSupportClass))
        return g_supportFactory.GetClassObject(clsid, kAudioEffectSupportClass, iid, out);
    return g_factory.GetClassObject(clsid, kAudioEffectClass, iid, out);
}

// Either a lock or a live object of either class keeps the library loaded.
HRESULT STDAPICALLTYPE DllCanUnloadNow() { return g_locks == 0 && g_objects == 0 ? S_OK : S_FALSE; }

}  // extern "C"
