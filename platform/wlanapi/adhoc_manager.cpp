// The Wi-Fi ad hoc manager class of the stand-in: an in-process COM server
// (registered in the test prefix by scripts/wine-env.sh) whose networks are
// the independent (BSS type 2) networks of the first interface. Connecting
// records the SSID, never the pass phrase.
#include "wlan_store.h"

#include <ovel/com_sink.h>

#include <wlanapi.h>
#include <adhoc.h>
#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace {

// Raised and lowered by Unknown's constructor and destructor and read by DllCanUnloadNow. It is
// atomic because objects may be made and released on different threads.
std::atomic<long> g_objects{0};

// The code is cast, not converted from a Win32 error. Callers test it with FAILED, so a positive
// value such as 5 counts as success and the call goes on; a failure needs a negative HRESULT such
// as 0x80004005.
HRESULT Injected(const wchar_t* name) { return static_cast<HRESULT>(wlansim::InjectedFailure(name)); }

// Allocated with CoTaskMemAlloc because the COM caller frees the string with CoTaskMemFree. The
// extra character is the terminating zero: "home" takes 5 characters, 10 bytes. Returns null when
// memory runs out.
wchar_t* CoText(const std::wstring& text) {
    auto* out = static_cast<wchar_t*>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out) std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
    return out;
}

// Converts in two passes: the first, without a buffer, returns the length needed, and the second
// fills the string. The byte count is passed explicitly, so no terminating zero is counted and n
// is exactly the length of the text.
std::wstring AnsiText(const std::string& bytes) {
    // MultiByteToWideChar treats a length of zero as an error, so empty input is answered here.
    if (bytes.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(std::max(n, 0)), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

// A sink counted among the module's live objects.
template <typename Interface>
class Unknown : public ovel::ComSink<Interface> {
public:
    // Counting here covers the manager, its enumerators and its networks alike. The factory is not
    // derived from this class and does not count.
    Unknown() { ++g_objects; }
    ~Unknown() override { --g_objects; }
};

class Network final : public Unknown<IDot11AdHocNetwork> {
public:
    explicit Network(std::wstring ssid) : ssid_(std::move(ssid)) {}

    // The answer is fixed: Connect only records the call, so a network stays disconnected after it
    // too.
    HRESULT STDMETHODCALLTYPE GetStatus(DOT11_ADHOC_NETWORK_CONNECTION_STATUS* status) override {
        if (!status) return E_POINTER;
        *status = DOT11_ADHOC_NETWORK_CONNECTION_STATUS_DISCONNECTED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSSID(LPWSTR* ssid) override {
        if (!ssid) return E_POINTER;
        if (HRESULT fail = Injected(L"AdHocGetSSID"); FAILED(fail)) return fail;
        *ssid = CoText(ssid_);
        return *ssid ? S_OK : E_OUTOFMEMORY;
    }
    // No network has a profile, which fits GetProfileName and DeleteProfile being unimplemented.
    HRESULT STDMETHODCALLTYPE HasProfile(BOOLEAN* has) override {
        if (!has) return E_POINTER;
        *has = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProfileName(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteProfile() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSignalQuality(ULONG*, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSecuritySetting(IDot11AdHocSecuritySettings**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContextGuid(GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSignature(GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInterface(IDot11AdHocInterface**) override { return E_NOTIMPL; }
    // The first parameter, the pass phrase, has no name, so it cannot slip into the record. For
    // "home", geo 0, saved and not personal, the line reads "AdHocConnect home geo 0 save 1
    // personal 0". Recording comes before the injected failure, so a failed attempt is on record
    // as well.
    HRESULT STDMETHODCALLTYPE Connect(LPCWSTR, LONG geo, BOOLEAN save, BOOLEAN personal) override {
        wlansim::RecordCall(L"AdHocConnect " + ssid_ + L" geo " + std::to_wstring(geo) + L" save " +
                            std::to_wstring(save ? 1 : 0) + L" personal " + std::to_wstring(personal ? 1 : 0));
        wlansim::RecordCaller(L"AdHocConnect");
        return Injected(L"AdHocConnect");
    }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return S_OK; }

private:
    std::wstring ssid_;
};

// Walks a fixed list of SSIDs. A Network is created each time one is handed out, so a second pass
// after Reset gives new objects for the same names.
class NetworkEnum final : public Unknown<IEnumDot11AdHocNetworks> {
public:
    explicit NetworkEnum(std::vector<std::wstring> ssids) : ssids_(std::move(ssids)) {}

    // With three SSIDs and a count of 2, the first call gives two networks and S_OK, the second
    // gives one and S_FALSE. The caller owns a reference to each network; entries of out past the
    // fetched number are not written.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IDot11AdHocNetwork** out, ULONG* fetched) override {
        if (!out) return E_POINTER;
        ULONG n = 0;
        while (n < count && next_ < ssids_.size()) out[n++] = new Network(ssids_[next_++]);
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        next_ = std::min<size_t>(ssids_.size(), next_ + count);
        return next_ < ssids_.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        next_ = 0;
        return S_OK;
    }
    // The copy takes over the position and then moves on its own: advancing one enumerator does
    // not move the other.
    HRESULT STDMETHODCALLTYPE Clone(IEnumDot11AdHocNetworks** out) override {
        if (!out) return E_POINTER;
        auto* copy = new NetworkEnum(ssids_);
        copy->next_ = next_;
        *out = copy;
        return S_OK;
    }

private:
    std::vector<std::wstring> ssids_;
    size_t next_ = 0;
};

class Manager final : public Unknown<IDot11AdHocManager> {
public:
    HRESULT STDMETHODCALLTYPE CreateNetwork(LPCWSTR, LPCWSTR, LONG, IDot11AdHocInterface*,
                                            IDot11AdHocSecuritySettings*, GUID*, IDot11AdHocNetwork**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CommitCreatedNetwork(IDot11AdHocNetwork*, BOOLEAN, BOOLEAN) override {
        return E_NOTIMPL;
    }
    // The GUID filter is ignored. The SSIDs are copied now, so later changes do not reach an
    // enumerator already handed out. Without ad hoc networks the call still succeeds, and the
    // enumerator's first Next for one element returns S_FALSE.
    HRESULT STDMETHODCALLTYPE GetIEnumDot11AdHocNetworks(GUID*, IEnumDot11AdHocNetworks** out) override {
        if (!out) return E_POINTER;
        if (HRESULT fail = Injected(L"AdHocEnum"); FAILED(fail)) return fail;
        std::vector<std::wstring> ssids;
        for (const auto& n : wlansim::Networks(0))
            if (n.bss_type == dot11_BSS_type_independent) ssids.push_back(AnsiText(n.ssid));
        *out = new NetworkEnum(std::move(ssids));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIEnumDot11AdHocInterfaces(IEnumDot11AdHocInterfaces**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNetwork(GUID*, IDot11AdHocNetwork**) override { return E_NOTIMPL; }
};

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is the static g_factory and is never deleted, so nothing is counted and the
    // constants only say that references remain. For the same reason QueryInterface hands out the
    // pointer without AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        if (HRESULT fail = Injected(L"AdHocManager"); FAILED(fail)) return fail;
        // The new object starts with one reference, QueryInterface adds the caller's, and Release
        // drops the first. When the interface is not supported, that Release is the last one and
        // destroys the manager.
        auto* manager = new Manager;
        const HRESULT hr = manager->QueryInterface(iid, out);
        manager->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, __uuidof(Dot11AdHocManager))) return CLASS_E_CLASSNOTAVAILABLE;
    // The factory itself checks iid and answers only IUnknown and IClassFactory.
    return g_factory.QueryInterface(iid, out);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }
