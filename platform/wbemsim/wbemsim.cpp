// Stand-in in front of Windows' WMI provider (Wine's wbemprox.dll, which
// reports the build machine): the classes the suite queries are answered from
// the simulated notebook (notebook_classes.h), everything else goes on to
// Wine's own provider. The test and run prefixes register it as the
// in-process server of both WMI locator classes (scripts/wine-env.sh); the
// suite asks WMI as it does on Windows.
#include "notebook_classes.h"
#include "sim_object.h"

#include <ovel/class_factory.h>

#include <objbase.h>
#include <objidl.h>

#include <string>

namespace wbemsim {
namespace {

// WbemAdministrativeLocator, which MinGW's headers do not declare.
constexpr CLSID kClsidAdministrativeLocator = {0xcb8555cc, 0x9128, 0x11d1,
                                               {0xad, 0x9b, 0x00, 0xc0, 0x4f, 0xd8, 0xfd, 0xff}};

// Passed to both class factories below and read by DllCanUnloadNow, which lets the module go only
// while this is zero.
LONG g_locks = 0;

// What a call that only Wine's provider answers gets without it.
constexpr HRESULT kNoWine = WBEM_E_NOT_SUPPORTED;

// Wine's own locator of the same class; null when its provider cannot be had.
ovel::ComPtr<IWbemLocator> WineLocator(REFCLSID clsid) {
    using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    // Kept loaded: its objects may outlive any one locator.
    static HMODULE provider = [] {
        // Runs once, on the first call: a function-local static is initialised under the
        // language's own guard, so concurrent first calls wait for one another. A null result is
        // kept as well, so a failed load is not tried again.
        wchar_t folder[MAX_PATH] = {};
        const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
        // GetSystemDirectoryW returns 0 on failure and the size it needs when the buffer is too
        // small; in both cases folder holds no usable path.
        if (n == 0 || n >= MAX_PATH) return static_cast<HMODULE>(nullptr);
        // The full path names the file in the system directory, whatever a search by bare file
        // name would find. A failed load gives null, which the code below treats as having no
        // provider.
        return ::LoadLibraryW((std::wstring(folder) + L"\\wbem\\wbemprox.dll").c_str());
    }();
    ovel::ComPtr<IWbemLocator> locator;
    auto get = provider ? reinterpret_cast<GetClassObjectFn>(
                              reinterpret_cast<void*>(::GetProcAddress(provider, "DllGetClassObject")))
                        : nullptr;
    ovel::ComPtr<IClassFactory> factory;
    // A provider that did not load, a missing export and a refused class all leave here with the
    // locator still null.
    if (!get || FAILED(get(clsid, IID_IClassFactory, factory.put_void()))) return locator;
    // The result code is not kept: ConnectServer tests the returned pointer, and a failed creation
    // leaves it null.
    factory->CreateInstance(nullptr, IID_IWbemLocator, locator.put_void());
    return locator;
}

// A namespace: the notebook's classes first, the rest from Wine's provider.
class Services final : public IWbemServices, public IClientSecurity, public Counted<Services> {
public:
    // wine may be null. Each forwarding method tests it and returns an error code instead, so a
    // notebook namespace can be used even when Wine's provider cannot be reached.
    Services(Space space, ovel::ComPtr<IWbemServices> wine) : space_(space), wine_(std::move(wine)) {}

    // The two interfaces are separate bases, each with its own IUnknown part, so every cast has to
    // name the base it wants. IUnknown is answered through IWbemServices each time, because COM
    // compares IUnknown pointers to tell whether two interfaces belong to one object.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IWbemServices))
            *out = static_cast<IWbemServices*>(this);
        else if (IsEqualIID(iid, IID_IClientSecurity))
            *out = static_cast<IClientSecurity*>(this);
        else
            return E_NOINTERFACE;
        // This reference belongs to the caller, who gives it back with Release.
        AddRef();
        return S_OK;
    }
    // Both bases declare AddRef and Release, and one override serves both, so a reference taken
    // through IClientSecurity and one taken through IWbemServices go to the same count.
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    // IClientSecurity: the proxy blanket callers set has nothing to do here.
    HRESULT STDMETHODCALLTYPE QueryBlanket(IUnknown*, DWORD*, DWORD*, OLECHAR**, DWORD*, DWORD*, void**,
                                           DWORD*) override {
        return E_NOTIMPL;
    }
    // CoSetProxyBlanket asks the object for IClientSecurity and calls this method. Success lets
    // the usual call after ConnectServer pass, although this object is no proxy and the settings
    // are dropped.
    HRESULT STDMETHODCALLTYPE SetBlanket(IUnknown*, DWORD, DWORD, OLECHAR*, DWORD, DWORD, void*, DWORD) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyProxy(IUnknown*, IUnknown**) override { return E_NOTIMPL; }

    // The notebook's part.
    HRESULT STDMETHODCALLTYPE ExecQuery(BSTR language, BSTR query, LONG flags, IWbemContext* context,
                                        IEnumWbemClassObject** out) override {
        if (!out) return WBEM_E_INVALID_PARAMETER;
        *out = nullptr;
        // Tested before the language and the query, so while this step is set to fail even a
        // malformed call gets WBEM_E_FAILED.
        if (Fails(Step::Query)) return WBEM_E_FAILED;
        // The language name is compared without regard to case, so "wql" passes too. The null
        // tests must come first, since _wcsicmp needs two valid strings.
        if (!language || !query || _wcsicmp(language, L"WQL") != 0) return WBEM_E_INVALID_QUERY_TYPE;
        // An empty optional means that the query is not the notebook's and goes on to Wine. An
        // optional that holds a list without objects is still an answer: the caller gets an
        // enumerator over nothing, not the build machine's data.
        if (std::optional<Objects> objects = QueryObjects(space_, query)) {
            *out = new SimEnum(std::move(*objects));
            return WBEM_S_NO_ERROR;
        }
        // Without Wine's provider, a query the notebook does not answer fails like one for a class
        // that does not exist.
        return wine_ ? wine_->ExecQuery(language, query, flags, context, out) : static_cast<HRESULT>(WBEM_E_INVALID_CLASS);
    }
    HRESULT STDMETHODCALLTYPE GetObject(BSTR path, LONG flags, IWbemContext* context, IWbemClassObject** object,
                                        IWbemCallResult** result) override {
        // The notebook's answer is complete on return, so it has no call result to give. A
        // forwarded call passes the same pointer on to Wine's provider.
        if (result) *result = nullptr;
        // A null path is looked up as an empty one. The lookup comes before the test of object, so
        // a null object is refused here only for a path the notebook knows; otherwise it is passed
        // on as it is.
        if (ovel::ComPtr<IWbemClassObject> known = ClassObject(space_, path ? path : L"")) {
            if (!object) return WBEM_E_INVALID_PARAMETER;
            *object = Share(known);
            return WBEM_S_NO_ERROR;
        }
        return wine_ ? wine_->GetObject(path, flags, context, object, result) : static_cast<HRESULT>(WBEM_E_NOT_FOUND);
    }
    HRESULT STDMETHODCALLTYPE ExecMethod(BSTR path, BSTR method, LONG flags, IWbemContext* context,
                                         IWbemClassObject* input, IWbemClassObject** output,
                                         IWbemCallResult** result) override {
        if (result) *result = nullptr;
        // The path alone decides who runs the method. A method name the notebook does not know is
        // therefore judged by wbemsim::ExecMethod and never tried on Wine. The call must stay
        // qualified, because the plain name would find this member function.
        if (OwnsMethod(space_, path ? path : L""))
            return wbemsim::ExecMethod(method ? method : L"", input, output);
        return wine_ ? wine_->ExecMethod(path, method, flags, context, input, output, result) : static_cast<HRESULT>(WBEM_E_NOT_FOUND);
    }

    // Wine's part, as it is.
    HRESULT STDMETHODCALLTYPE OpenNamespace(BSTR a, LONG b, IWbemContext* c, IWbemServices** d,
                                            IWbemCallResult** e) override {
        // The namespace opened here is Wine's object itself, not wrapped in a Services, so the
        // notebook's classes are not answered in it. ConnectServer is the way to a namespace that
        // has them.
        return wine_ ? wine_->OpenNamespace(a, b, c, d, e) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE CancelAsyncCall(IWbemObjectSink* a) override {
        return wine_ ? wine_->CancelAsyncCall(a) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE QueryObjectSink(LONG a, IWbemObjectSink** b) override {
        return wine_ ? wine_->QueryObjectSink(a, b) : kNoWine;
    }
    // Only the synchronous GetObject, ExecQuery and ExecMethod look at the notebook. Their
    // asynchronous forms go straight to Wine, so a caller that switches to them gets Wine's data
    // for the same path or query.
    HRESULT STDMETHODCALLTYPE GetObjectAsync(BSTR a, LONG b, IWbemContext* c, IWbemObjectSink* d) override {
        return wine_ ? wine_->GetObjectAsync(a, b, c, d) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE PutClass(IWbemClassObject* a, LONG b, IWbemContext* c, IWbemCallResult** d) override {
        return wine_ ? wine_->PutClass(a, b, c, d) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE PutClassAsync(IWbemClassObject* a, LONG b, IWbemContext* c,
                                            IWbemObjectSink* d) override {
        return wine_ ? wine_->PutClassAsync(a, b, c, d) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE DeleteClass(BSTR a, LONG b, IWbemContext* c, IWbemCallResult** d) override {
        return wine_ ? wine_->DeleteClass(a, b, c, d) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE DeleteClassAsync(BSTR a, LONG b, IWbemContext* c, IWbemObjectSink* d) override {
        return wine_ ? wine_->DeleteClassAsync(a, b, c, d) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE CreateClassEnum(BSTR a, LONG b, IWbemContext* c, IEnumWbemClassObject** d) override {
        return wine_ ? wine_->CreateClassEnum(a, b, c, d) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE CreateClassEnumAsync(BSTR a, LONG b, IWbemContext* c, IWbemObjectSink* d) override {
        return wine_ ? wine_->CreateClassEnumAsync(a, b, c, d) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE PutInstance(IWbemClassObject* a, LONG b, IWbemContext* c,
                                          IWbemCallResult** d) override {
        return wine_ ? wine_->PutInstance(a, b, c, d) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE PutInstanceAsync(IWbemClassObject* a, LONG b, IWbemContext* c,
                                               IWbemObjectSink* d) override {
        return wine_ ? wine_->PutInstanceAsync(a, b, c, d) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE DeleteInstance(BSTR a, LONG b, IWbemContext* c, IWbemCallResult** d) override {
        return wine_ ? wine_->DeleteInstance(a, b, c, d) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE DeleteInstanceAsync(BSTR a, LONG b, IWbemContext* c, IWbemObjectSink* d) override {
        return wine_ ? wine_->DeleteInstanceAsync(a, b, c, d) : kNoWine;
    }
    // Listing instances by class name does not consult QueryObjects: the result is Wine's even for
    // a class that ExecQuery answers from the notebook.
    HRESULT STDMETHODCALLTYPE CreateInstanceEnum(BSTR a, LONG b, IWbemContext* c,
                                                 IEnumWbemClassObject** d) override {
        return wine_ ? wine_->CreateInstanceEnum(a, b, c, d) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE CreateInstanceEnumAsync(BSTR a, LONG b, IWbemContext* c,
                                                      IWbemObjectSink* d) override {
        return wine_ ? wine_->CreateInstanceEnumAsync(a, b, c, d) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE ExecQueryAsync(BSTR a, BSTR b, LONG c, IWbemContext* d, IWbemObjectSink* e) override {
        return wine_ ? wine_->ExecQueryAsync(a, b, c, d, e) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE ExecNotificationQuery(BSTR a, BSTR b, LONG c, IWbemContext* d,
                                                    IEnumWbemClassObject** e) override {
        return wine_ ? wine_->ExecNotificationQuery(a, b, c, d, e) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE ExecNotificationQueryAsync(BSTR a, BSTR b, LONG c, IWbemContext* d,
                                                         IWbemObjectSink* e) override {
        return wine_ ? wine_->ExecNotificationQueryAsync(a, b, c, d, e) : kNoWine;
    }
    HRESULT STDMETHODCALLTYPE ExecMethodAsync(BSTR a, BSTR b, LONG c, IWbemContext* d, IWbemClassObject* e,
                                              IWbemObjectSink* f) override {
        return wine_ ? wine_->ExecMethodAsync(a, b, c, d, e, f) : kNoWine;
    }

private:
    // Selects which notebook classes are visible, through QueryObjects, ClassObject and
    // OwnsMethod. It and wine_ are fixed at construction, so the methods read both without a lock.
    const Space space_;
    const ovel::ComPtr<IWbemServices> wine_;
};

// A locator of one of the two classes; Wine's locator of the same class
// connects the part that is not the notebook's.
template <const CLSID& kClass>
class Locator final : public IWbemLocator, public Counted<Locator<kClass>> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IWbemLocator)) return E_NOINTERFACE;
        *out = static_cast<IWbemLocator*>(this);
        AddRef();
        return S_OK;
    }
    // The this-> is required: the base class depends on the template parameter, and an unqualified
    // AddRefImpl would not be looked up in it.
    ULONG STDMETHODCALLTYPE AddRef() override { return this->AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return this->ReleaseImpl(); }

    // Tries Wine's connection first, then lets the namespace name decide. For a namespace of the
    // notebook, Wine's result does not matter: the caller gets a Services whose Wine part is live
    // or null. For any other, the caller gets Wine's own object and result code.
    HRESULT STDMETHODCALLTYPE ConnectServer(BSTR space, BSTR user, BSTR password, BSTR locale, LONG flags,
                                            BSTR authority, IWbemContext* context, IWbemServices** out) override {
        if (!out) return WBEM_E_INVALID_PARAMETER;
        *out = nullptr;
        // Refused before Wine's provider is touched, with the code for a namespace that does not
        // exist.
        if (Fails(Step::Connect)) return WBEM_E_INVALID_NAMESPACE;
        ovel::ComPtr<IWbemServices> wine;
        // Stays the result when there is no locator of Wine's to ask, so a namespace outside the
        // notebook then fails as an invalid one.
        HRESULT hr = WBEM_E_INVALID_NAMESPACE;
        if (ovel::ComPtr<IWbemLocator> locator = WineLocator(kClass))
            hr = locator->ConnectServer(space, user, password, locale, flags, authority, context, wine.put());
        const Space known = SpaceOf(space);
        if (known == Space::Other) {
            *out = Share(wine);
            return hr;
        }
        *out = new Services(known, std::move(wine));
        return WBEM_S_NO_ERROR;
    }
};

// REGDB_E_CLASSNOTREG is what COM itself returns for a class without registration, so a caller
// meets this failure as if WMI were not registered.
HRESULT RefusedByTheNotebook() { return Fails(Step::Locator) ? REGDB_E_CLASSNOTREG : S_OK; }

// Both factories have static storage and last as long as the module is loaded. The CLSID is a
// template argument, so the two locators are distinct types and each asks Wine for its own class.
ovel::ClassFactory<Locator<CLSID_WbemLocator>> g_locator(g_locks, &RefusedByTheNotebook);
ovel::ClassFactory<Locator<kClsidAdministrativeLocator>> g_administrative(g_locks, &RefusedByTheNotebook);

}  // namespace
}  // namespace wbemsim

extern "C" {

// Only the administrative class is singled out; every other CLSID goes to the plain locator's
// factory. The requested and the served CLSID are both passed, so the factory can judge a request
// for a foreign class.
HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (IsEqualCLSID(clsid, wbemsim::kClsidAdministrativeLocator))
        return wbemsim::g_administrative.GetClassObject(clsid, wbemsim::kClsidAdministrativeLocator, iid, out);
    return wbemsim::g_locator.GetClassObject(clsid, CLSID_WbemLocator, iid, out);
}

// Both must be zero: a living object still needs this module's code, and a lock is a client's
// request to keep the module loaded.
HRESULT WINAPI DllCanUnloadNow() { return wbemsim::LiveObjects() == 0 && wbemsim::g_locks == 0 ? S_OK : S_FALSE; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Thread notices are not used, so they are turned off. Loading Wine's provider must not move
    // here from WineLocator: DllMain runs under the loader lock, where LoadLibrary can deadlock.
    if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
    return TRUE;
}

}  // extern "C"
