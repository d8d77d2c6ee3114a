// Stand-in of the Internet Connection Sharing manager for the simulated
// notebook: the sharing manager, its collection and enumerator of every
// connection, the connections with their properties and their sharing
// configurations.
//
// Simulated notebook component "Sharing" (DWORDs unless said otherwise):
//   Installed            the sharing component is installed (1)
//   Connections          number of connections (0)
//   Conn<n>.Guid         string, the adapter GUID, braced
//   Conn<n>.Name         string ("Connection <n>")
//   Conn<n>.MediaType    NETCON_MEDIATYPE (3, LAN)
//   Conn<n>.Shared       sharing enabled (0)
//   Conn<n>.Type         SHARINGCONNECTIONTYPE while shared: 0 public, 1 private
//   Fail.<method>        non-zero: that method fails with this HRESULT
//                        (CreateInstance, SharingInstalled, EnumEveryConnection,
//                        NewEnum, Next, GetProperties, ConfigurationFor,
//                        SharingEnabled, ConnectionType, EnableSharing,
//                        DisableSharing)
//   Calls                lines, one per changing call:
//                        "EnableSharing {guid} <type>", "DisableSharing {guid}"
//   Freed                lines, one per NcFreeNetconProperties ("{guid}")
// n counts from 0.
#include <ovel/class_factory.h>
#include <ovel/sharing_ids.h>
#include <simnb/state.h>

#include <netcon.h>
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <string>

namespace {

// Serves the sharing manager's COM interfaces from values in the simulated notebook's state. A
// caller gets a Manager through the class factory, from it a Collection, then an Enumerator that
// yields Connection objects; a Connection given back to the Manager leads to its Configuration.
// Connection and Configuration objects keep just an index and read the state at each call, so a
// change made through one Configuration shows in the next read through another. An injected
// failure is returned before the method fills in its result or changes the sharing values. All
// objects share one reference-counting base, whose live count decides whether the library may
// unload.
constexpr wchar_t kComponent[] = L"Sharing";

// Number of live Object instances, raised in the constructor and lowered in the destructor;
// DllCanUnloadNow reads it.
LONG g_objects = 0;
// Handed to g_factory; while it is not zero, DllCanUnloadNow answers S_FALSE.
LONG g_locks = 0;

// Zero is S_OK and means no failure, so callers test the result as a condition. Every other value
// ends the call, even a success code such as S_FALSE (1). A stored 0x80004005 comes back as
// E_FAIL.
HRESULT Injected(const wchar_t* method) {
    return static_cast<HRESULT>(simnb::GetDword(kComponent, std::wstring(L"Fail.") + method, 0));
}

// Builds the value name for one connection: index 0 and "Guid" give "Conn0.Guid".
std::wstring ConnValue(LONG index, const wchar_t* item) {
    return L"Conn" + std::to_wstring(index) + L"." + item;
}

LONG ConnectionCount() { return static_cast<LONG>(simnb::GetDword(kComponent, L"Connections", 0)); }

std::wstring ConnGuid(LONG index) { return simnb::GetString(kComponent, ConnValue(index, L"Guid"), L""); }

// Uses the COM task allocator because the properties' texts are released with CoTaskMemFree. The
// size counts the terminating zero: "LAN" takes 4 characters, 8 bytes. Null when memory runs out.
wchar_t* CoCopy(const std::wstring& text) {
    auto* out = static_cast<wchar_t*>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out) memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return out;
}

// IUnknown and IDispatch for the stand-in's objects: one interface each
// besides IUnknown (and IDispatch where the real interface derives from it).
template <typename Interface>
class Object : public Interface {
public:
    explicit Object(const IID& iid) : iid_(iid) { ::InterlockedIncrement(&g_objects); }
    // Virtual because Release deletes through this base class; the derived object must be
    // destroyed as a whole.
    virtual ~Object() { ::InterlockedDecrement(&g_objects); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Three identities are accepted: IUnknown, the interface given to the constructor and,
        // where IsDispatch says so, IDispatch. For any other, the caller's pointer has already
        // been set to null.
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, iid_) && !IsDispatch(iid))
            return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
        // The returned pointer is a reference of its own, which the caller must release.
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The decremented value is kept in a local because refs_ is gone after the delete, and
        // because another thread may change it in between.
        const LONG left = ::InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    virtual bool IsDispatch(REFIID) const { return false; }

private:
    // A reference, not a copy: the IID passed to the constructor must outlive the object. The
    // classes here pass global constants.
    const IID& iid_;
    // A new object starts with the reference of whoever created it, so methods can return a fresh
    // object without calling AddRef.
    LONG refs_ = 1;
};

// Fills the IDispatch part of an interface without supporting late binding: no type information,
// names or Invoke. Callers have to use the interface's own methods directly.
template <typename Interface>
class DispatchObject : public Object<Interface> {
public:
    using Object<Interface>::Object;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

protected:
    // The same pointer can serve as IDispatch because the interfaces used with this template
    // derive from it.
    bool IsDispatch(REFIID iid) const override { return IsEqualIID(iid, IID_IDispatch); }
};

class Connection final : public Object<INetConnection> {
public:
    explicit Connection(LONG index) : Object(IID_INetConnection), index_(index) {}
    LONG Index() const { return index_; }
    HRESULT STDMETHODCALLTYPE Connect() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Delete() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Duplicate(LPCWSTR, INetConnection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetProperties(NETCON_PROPERTIES** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Injected(L"GetProperties")) return hr;
        // The structure and its two texts are three separate allocations, all owned by the caller,
        // who hands them back together through NcFreeNetconProperties.
        auto* p = static_cast<NETCON_PROPERTIES*>(::CoTaskMemAlloc(sizeof(NETCON_PROPERTIES)));
        if (!p) return E_OUTOFMEMORY;
        *p = {};
        ::CLSIDFromString(ConnGuid(index_).c_str(), &p->guidId);
        p->pszwName = CoCopy(simnb::GetString(kComponent, ConnValue(index_, L"Name"),
                                              L"Connection " + std::to_wstring(index_)));
        p->pszwDeviceName = CoCopy(L"Simulated Adapter " + std::to_wstring(index_));
        p->Status = NCS_CONNECTED;
        p->MediaType = static_cast<NETCON_MEDIATYPE>(simnb::GetDword(kComponent, ConnValue(index_, L"MediaType"), NCM_LAN));
        *out = p;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUiObjectClassId(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Rename(LPCWSTR) override { return E_NOTIMPL; }

private:
    LONG index_;
};

// Sharing settings of one connection. The index is fixed at creation, while the values are read or
// written in the state at each call, so nothing cached here can become outdated.
class Configuration final : public DispatchObject<INetSharingConfiguration> {
public:
    explicit Configuration(LONG index) : DispatchObject(IID_INetSharingConfiguration), index_(index) {}
    HRESULT STDMETHODCALLTYPE get_SharingEnabled(VARIANT_BOOL* enabled) override {
        if (!enabled) return E_POINTER;
        if (HRESULT hr = Injected(L"SharingEnabled")) return hr;
        *enabled = simnb::GetDword(kComponent, ConnValue(index_, L"Shared"), 0) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_SharingConnectionType(SHARINGCONNECTIONTYPE* type) override {
        if (!type) return E_POINTER;
        if (HRESULT hr = Injected(L"ConnectionType")) return hr;
        *type = static_cast<SHARINGCONNECTIONTYPE>(simnb::GetDword(kComponent, ConnValue(index_, L"Type"), 0));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DisableSharing() override {
        // Recorded ahead of the injected failure, so "Calls" also shows an attempt that failed,
        // while Shared keeps its old value.
        simnb::AppendLine(kComponent, L"Calls", L"DisableSharing " + ConnGuid(index_));
        if (HRESULT hr = Injected(L"DisableSharing")) return hr;
        // Type is left as it was; it has a meaning only while Shared is set.
        simnb::SetDword(kComponent, ConnValue(index_, L"Shared"), 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableSharing(SHARINGCONNECTIONTYPE type) override {
        simnb::AppendLine(kComponent, L"Calls", L"EnableSharing " + ConnGuid(index_) + L" " + std::to_wstring(type));
        if (HRESULT hr = Injected(L"EnableSharing")) return hr;
        // Type is written before Shared, so whoever sees sharing switched on already finds the
        // matching type.
        simnb::SetDword(kComponent, ConnValue(index_, L"Type"), static_cast<DWORD>(type));
        simnb::SetDword(kComponent, ConnValue(index_, L"Shared"), 1);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_InternetFirewallEnabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DisableInternetFirewall() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableInternetFirewall() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_EnumPortMappings(SHARINGCONNECTION_ENUM_FLAGS,
                                                   INetSharingPortMappingCollection**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddPortMapping(BSTR, UCHAR, USHORT, USHORT, DWORD, BSTR, ICS_TARGETTYPE,
                                             INetSharingPortMapping**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemovePortMapping(INetSharingPortMapping*) override { return E_NOTIMPL; }

private:
    LONG index_;
};

// Walks the connections by index. The count is read anew for each step, so a changed "Connections"
// value takes effect in the middle of an enumeration.
class Enumerator final : public Object<IEnumNetSharingEveryConnection> {
public:
    Enumerator() : Object(ovel::kIidEnumNetSharingEveryConnection) {}
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
        if (!out) return E_POINTER;
        // fetched is optional here; it is zeroed first so that an injected failure reports no
        // elements.
        if (fetched) *fetched = 0;
        if (HRESULT hr = Injected(L"Next")) return hr;
        ULONG got = 0;
        // With 3 connections, Next(2) returns indexes 0 and 1 with S_OK; a second Next(2) returns
        // index 2, sets fetched to 1 and gives S_FALSE.
        while (got < count && next_ < ConnectionCount()) {
            ::VariantInit(&out[got]);
            out[got].vt = VT_UNKNOWN;
            // The new object's first reference passes to the VARIANT, so the caller's VariantClear
            // releases it.
            out[got].punkVal = new Connection(next_++);
            ++got;
        }
        if (fetched) *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        // The position may move beyond the end; Next then returns nothing until Reset. With 3
        // connections and next_ at 1, Skip(2) lands on 3 and is still S_OK, while Skip(3) gives
        // S_FALSE.
        next_ += static_cast<LONG>(count);
        return next_ <= ConnectionCount() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumNetSharingEveryConnection**) override { return E_NOTIMPL; }

private:
    LONG next_ = 0;
};

class Collection final : public DispatchObject<INetSharingEveryConnectionCollection> {
public:
    Collection() : DispatchObject(IID_INetSharingEveryConnectionCollection) {}
    // Each call creates a separate Enumerator that starts at connection 0, so two enumerations do
    // not disturb each other.
    HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Injected(L"NewEnum")) return hr;
        *out = new Enumerator();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Count(__LONG32* count) override {
        if (!count) return E_POINTER;
        *count = ConnectionCount();
        return S_OK;
    }
};

// The connection's index from the stand-in's own connection object, found by
// its adapter GUID so that any INetConnection of the same adapter answers.
LONG IndexOf(INetConnection* connection) {
    NETCON_PROPERTIES* p = nullptr;
    // An injected "GetProperties" failure ends here as well, and the Manager then reports it as
    // E_INVALIDARG rather than with the injected code.
    if (FAILED(connection->GetProperties(&p)) || !p) return -1;
    // The braced GUID text takes 38 characters and a zero, so 64 is enough. The properties are
    // released piece by piece below instead of through NcFreeNetconProperties, which would add a
    // line to "Freed" that the calling program did not cause.
    wchar_t text[64] = {};
    ::StringFromGUID2(p->guidId, text, 64);
    ::CoTaskMemFree(p->pszwName);
    ::CoTaskMemFree(p->pszwDeviceName);
    ::CoTaskMemFree(p);
    // Case is ignored because StringFromGUID2 writes upper-case digits, while the stored GUID may
    // use lower case; the braces must be there. If two connections have the same GUID, the lower
    // index wins.
    for (LONG i = 0; i < ConnectionCount(); ++i)
        if (_wcsicmp(ConnGuid(i).c_str(), text) == 0) return i;
    return -1;
}

class Manager final : public DispatchObject<INetSharingManager> {
public:
    Manager() : DispatchObject(IID_INetSharingManager) {}
    HRESULT STDMETHODCALLTYPE get_SharingInstalled(VARIANT_BOOL* installed) override {
        if (!installed) return E_POINTER;
        if (HRESULT hr = Injected(L"SharingInstalled")) return hr;
        *installed = simnb::GetDword(kComponent, L"Installed", 1) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_EnumPublicConnections(SHARINGCONNECTION_ENUM_FLAGS,
                                                        INetSharingPublicConnectionCollection**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_EnumPrivateConnections(SHARINGCONNECTION_ENUM_FLAGS,
                                                         INetSharingPrivateConnectionCollection**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_INetSharingConfigurationForINetConnection(INetConnection* connection,
                                                                           INetSharingConfiguration** out) override {
        if (!out || !connection) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Injected(L"ConfigurationFor")) return hr;
        // Only the index goes into the Configuration, so the caller may release the connection
        // while still using the configuration.
        const LONG index = IndexOf(connection);
        if (index < 0) return E_INVALIDARG;
        *out = new Configuration(index);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_EnumEveryConnection(INetSharingEveryConnectionCollection** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Injected(L"EnumEveryConnection")) return hr;
        *out = new Collection();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NetConnectionProps(INetConnection*, INetConnectionProps**) override {
        return E_NOTIMPL;
    }
};

// The lambda reads "Fail.CreateInstance" when it is called, not when the factory is constructed,
// so the value can be set after the library has loaded.
ovel::ClassFactory<Manager> g_factory(g_locks, [] { return Injected(L"CreateInstance"); });

}  // namespace

extern "C" {

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return g_factory.GetClassObject(clsid, ovel::kClsidNetSharingManager, iid, out);
}

// Unloading with an object or lock outstanding would leave callers with pointers into code that is
// gone.
HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

VOID WINAPI NcFreeNetconProperties(NETCON_PROPERTIES* props) {
    if (!props) return;
    wchar_t text[64] = {};
    ::StringFromGUID2(props->guidId, text, 64);
    // The text was made from guidId while the structure still existed, so the line can name the
    // adapter whose memory is released next. A null pointer leaves no line.
    simnb::AppendLine(kComponent, L"Freed", text);
    ::CoTaskMemFree(props->pszwName);
    ::CoTaskMemFree(props->pszwDeviceName);
    ::CoTaskMemFree(props);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Nothing here depends on threads starting or ending, so those notifications are switched off.
    if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
    return TRUE;
}

}  // extern "C"
