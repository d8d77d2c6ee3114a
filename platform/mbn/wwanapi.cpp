// Stand-in of Windows' Mobile Broadband API server (wwanapi.dll): an
// in-process COM server of the interface manager class, registered in the
// test prefix, with at most one simulated modem.
//
// Simulated notebook component "Mbn" (DWORDs unless said otherwise):
//   Present          1: the modem's interface is listed (0: no modem)
//   InterfaceId      string, the interface ID ("{7a3f6d12-2c1b-4e8a-9f00-000000000001}")
//   ReadyState       MBN_READY_STATE (1, initialized)
//   SoftwareRadio    1 on, 0 off (1)
//   HardwareRadio    1 on, 0 off (1)
//   Fail.<method>    non-zero: that method fails with this HRESULT; methods:
//                    CreateInstance, GetInterfaces, GetInterface,
//                    get_InterfaceID, GetReadyState, QueryRadio (asking an
//                    interface for its radio), get_SoftwareRadioState,
//                    get_HardwareRadioState, SetSoftwareRadioState
//   Calls            lines, one per radio change request: "SetSoftwareRadioState 1"
#include <ovel/class_factory.h>
#include <ovel/mbn/mbn_interfaces.h>
#include <simnb/state.h>

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace {

constexpr wchar_t kComponent[] = L"Mbn";
constexpr wchar_t kDefaultInterfaceId[] = L"{7a3f6d12-2c1b-4e8a-9f00-000000000001}";

LONG g_objects = 0;
LONG g_locks = 0;

// The switch is read anew at each call, so a test can turn a failure on and off while a client
// runs. A missing value gives 0, which is S_OK. Callers test for non-zero rather than FAILED, so
// even a success code such as 1 (S_FALSE) ends the method early.
HRESULT Injected(const wchar_t* method) {
    return static_cast<HRESULT>(simnb::GetDword(kComponent, std::wstring(L"Fail.") + method, 0));
}

std::wstring InterfaceId() { return simnb::GetString(kComponent, L"InterfaceId", kDefaultInterfaceId); }
// Only the exact value 1 counts: a missing value or, say, 2 means no modem.
bool Present() { return simnb::GetDword(kComponent, L"Present", 0) == 1; }

// Reference counting shared by the objects of this server.
template <typename Self>
class Counted {
public:
    Counted() { ::InterlockedIncrement(&g_objects); }
    virtual ~Counted() { ::InterlockedDecrement(&g_objects); }
    ULONG AddRefImpl() { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG ReleaseImpl() {
        LONG n = ::InterlockedDecrement(&refs_);
        // Here "this" is a Counted<Self>*, so it takes the virtual destructor to destroy the whole
        // object. The result comes from the local n because refs_ is gone by then.
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

private:
    // Starts at 1: the creator owns the first reference, so GetInterface can hand out a new Modem
    // without AddRef.
    LONG refs_ = 1;
};

// One object with two COM interfaces. It keeps no radio state of its own: its methods go to the
// store, so Modem objects from separate calls act as the same device, and a change made through
// one shows in the others.
class Modem final : public IMbnInterface, public IMbnRadio, Counted<Modem> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // IUnknown is given out through IMbnInterface whichever interface was asked, because COM
        // requires one IUnknown pointer per object; a cast through IMbnRadio would yield another
        // address.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IMbnInterface))) {
            *out = static_cast<IMbnInterface*>(this);
        } else if (IsEqualIID(iid, __uuidof(IMbnRadio))) {
            // Tested only when the radio is asked for, so this switch leaves the modem's other
            // interface usable; *out is still null when it returns.
            if (HRESULT hr = Injected(L"QueryRadio")) return hr;
            *out = static_cast<IMbnRadio*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    // IMbnInterface
    HRESULT STDMETHODCALLTYPE get_InterfaceID(BSTR* id) override {
        // As in this server's other methods, the pointer check comes before the injected failure:
        // null gives E_POINTER even with the switch set. The string handed out is the caller's to
        // free with SysFreeString.
        if (!id) return E_POINTER;
        if (HRESULT hr = Injected(L"get_InterfaceID")) return hr;
        *id = ::SysAllocString(InterfaceId().c_str());
        return *id ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetInterfaceCapability(void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSubscriberInformation(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetReadyState(MBN_READY_STATE* state) override {
        if (!state) return E_POINTER;
        if (HRESULT hr = Injected(L"GetReadyState")) return hr;
        *state = static_cast<MBN_READY_STATE>(simnb::GetDword(kComponent, L"ReadyState", MBN_READY_STATE_INITIALIZED));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InEmergencyMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHomeProvider(void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPreferredProviders(SAFEARRAY**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPreferredProviders(SAFEARRAY*, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVisibleProviders(ULONG*, SAFEARRAY**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ScanNetwork(ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetConnection(IUnknown**) override { return E_NOTIMPL; }

    // IMbnRadio
    HRESULT STDMETHODCALLTYPE get_SoftwareRadioState(MBN_RADIO* state) override {
        return ReadRadio(L"get_SoftwareRadioState", L"SoftwareRadio", state);
    }
    HRESULT STDMETHODCALLTYPE get_HardwareRadioState(MBN_RADIO* state) override {
        return ReadRadio(L"get_HardwareRadioState", L"HardwareRadio", state);
    }
    HRESULT STDMETHODCALLTYPE SetSoftwareRadioState(MBN_RADIO state, ULONG* request_id) override {
        if (!request_id) return E_POINTER;
        // Logged before the failure switch and the range check, so Calls also holds requests that
        // are then refused; only a null request_id leaves no line.
        simnb::AppendLine(kComponent, L"Calls", L"SetSoftwareRadioState " + std::to_wstring(static_cast<int>(state)));
        if (HRESULT hr = Injected(L"SetSoftwareRadioState")) return hr;
        if (state != MBN_RADIO_OFF && state != MBN_RADIO_ON) return E_INVALIDARG;
        // Written after all checks, so a refused request leaves the radio as it was. The next
        // get_SoftwareRadioState reads this value back.
        simnb::SetDword(kComponent, L"SoftwareRadio", state == MBN_RADIO_ON ? 1 : 0);
        // One sequence for all Modem objects of the process: the first accepted request gets 1,
        // the next 2.
        static LONG requests = 0;
        *request_id = static_cast<ULONG>(::InterlockedIncrement(&requests));
        return S_OK;
    }

private:
    // Any non-zero value means on, and so does a missing one, through the default of 1.
    static HRESULT ReadRadio(const wchar_t* method, const wchar_t* value, MBN_RADIO* state) {
        if (!state) return E_POINTER;
        if (HRESULT hr = Injected(method)) return hr;
        *state = simnb::GetDword(kComponent, value, 1) ? MBN_RADIO_ON : MBN_RADIO_OFF;
        return S_OK;
    }
};

class Manager final : public IMbnInterfaceManager, Counted<Manager> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, __uuidof(IMbnInterfaceManager))) return E_NOINTERFACE;
        *out = static_cast<IMbnInterfaceManager*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    HRESULT STDMETHODCALLTYPE GetInterface(LPCWSTR id, IMbnInterface** out) override {
        if (!id || !out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Injected(L"GetInterface")) return hr;
        // The id is compared without regard to case and with the ID configured now, so one read
        // earlier stops matching once InterfaceId is changed.
        if (!Present() || _wcsicmp(id, InterfaceId().c_str()) != 0) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        *out = new Modem();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetInterfaces(SAFEARRAY** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Injected(L"GetInterfaces")) return hr;
        // Windows reports "no device" rather than an empty list.
        if (!Present()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        SAFEARRAY* array = ::SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
        if (!array) return E_OUTOFMEMORY;
        IMbnInterface* modem = new Modem();
        LONG index = 0;
        HRESULT hr = ::SafeArrayPutElement(array, &index, static_cast<IUnknown*>(modem));  // adds a reference
        // Drops the creator's reference whatever hr says, hence before the check. After a
        // successful put the array's reference remains (2 to 1); after a failed one the count goes
        // from 1 to 0 and the modem is deleted.
        modem->Release();
        if (FAILED(hr)) {
            ::SafeArrayDestroy(array);
            return hr;
        }
        *out = array;
        return S_OK;
    }
};

ovel::ClassFactory<Manager> g_factory(g_locks, [] { return Injected(L"CreateInstance"); });

}  // namespace

extern "C" {

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return g_factory.GetClassObject(clsid, mbn::kClsidMbnInterfaceManager, iid, out);
}

HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
    return TRUE;
}

}  // extern "C"
