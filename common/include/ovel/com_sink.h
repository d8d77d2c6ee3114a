// The IUnknown of a hand-written COM sink that implements one interface: it
// answers IUnknown and Interface, counts its references and deletes itself
// when the last one goes. A sink starts with one reference, its creator's.
// Interface's IID is __uuidof(Interface), or *Iid for an interface declared
// without one.
#pragma once

#include <objbase.h>
#include <unknwn.h>

namespace ovel {

template <typename Interface, const IID* Iid = nullptr>
class ComSink : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, InterfaceId())) return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = ::InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    ComSink() = default;
    ComSink(const ComSink&) = delete;
    ComSink& operator=(const ComSink&) = delete;
    // Released, not deleted, from outside: the last Release deletes the sink.
    virtual ~ComSink() = default;

private:
    static const IID& InterfaceId() noexcept {
        if constexpr (Iid != nullptr)
            return *Iid;
        else
            return __uuidof(Interface);
    }

    LONG refs_ = 1;
};

}  // namespace ovel
