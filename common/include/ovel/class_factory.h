// The class factory of an in-process COM server with one creatable class.
#pragma once

#include <objbase.h>
#include <unknwn.h>

namespace ovel {

// Object is created with new and handed out through its QueryInterface
// (which adds a reference) after the creation reference is released.
// before_create may refuse a creation with a failure code.
template <typename Object>
class ClassFactory final : public IClassFactory {
public:
    ClassFactory(LONG& locks, HRESULT (*before_create)()) : locks_(locks), before_create_(before_create) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    // Static lifetime: references are not counted.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        if (before_create_) {
            if (HRESULT hr = before_create_()) return hr;
        }
        auto* object = new Object();
        HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) ::InterlockedIncrement(&locks_);
        else ::InterlockedDecrement(&locks_);
        return S_OK;
    }

    // DllGetClassObject for the one class this factory makes.
    HRESULT GetClassObject(REFCLSID clsid, REFCLSID served, REFIID iid, void** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualCLSID(clsid, served)) return CLASS_E_CLASSNOTAVAILABLE;
        return QueryInterface(iid, out);
    }

private:
    LONG& locks_;
    HRESULT (*before_create_)();
};

}  // namespace ovel
