// The WMI objects this server hands out: an instance, a class or a method's
// parameters (SimObject), and the enumerator of a query's result (SimEnum).
#pragma once

#include "com_object.h"

#include <ovel/com_ptr.h>
#include <ovel/variant.h>

#include <wbemcli.h>

#include <mutex>
#include <string>
#include <vector>

namespace wbemsim {

// Named properties with their CIM types, in the order they were set, and
// the input parameters of the methods of a class.
class SimObject final : public IWbemClassObject, public Counted<SimObject> {
public:
    enum class Genus { Class = WBEM_GENUS_CLASS, Instance = WBEM_GENUS_INSTANCE };

    explicit SimObject(std::wstring className, Genus genus = Genus::Instance);

    // Sets (or replaces) a property; the value is copied.
    void Set(const std::wstring& name, CIMTYPE type, const VARIANT& value);
    // The object's path, as __PATH and __RELPATH report it.
    void SetPath(std::wstring server, std::wstring space, std::wstring relative);
    // A method of a class, with the object that describes its input.
    void AddMethod(std::wstring name, ovel::ComPtr<IWbemClassObject> input);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    // IWbemClassObject
    HRESULT STDMETHODCALLTYPE GetQualifierSet(IWbemQualifierSet** out) override;
    HRESULT STDMETHODCALLTYPE Get(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE* type, LONG* flavor) override;
    HRESULT STDMETHODCALLTYPE Put(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE type) override;
    HRESULT STDMETHODCALLTYPE Delete(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE GetNames(LPCWSTR qualifier, LONG flags, VARIANT* qualifierValue,
                                       SAFEARRAY** names) override;
    HRESULT STDMETHODCALLTYPE BeginEnumeration(LONG flags) override;
    HRESULT STDMETHODCALLTYPE Next(LONG flags, BSTR* name, VARIANT* value, CIMTYPE* type, LONG* flavor) override;
    HRESULT STDMETHODCALLTYPE EndEnumeration() override;
    HRESULT STDMETHODCALLTYPE GetPropertyQualifierSet(LPCWSTR property, IWbemQualifierSet** out) override;
    HRESULT STDMETHODCALLTYPE Clone(IWbemClassObject** copy) override;
    HRESULT STDMETHODCALLTYPE GetObjectText(LONG flags, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE SpawnDerivedClass(LONG flags, IWbemClassObject** out) override;
    HRESULT STDMETHODCALLTYPE SpawnInstance(LONG flags, IWbemClassObject** out) override;
    HRESULT STDMETHODCALLTYPE CompareTo(LONG flags, IWbemClassObject* other) override;
    HRESULT STDMETHODCALLTYPE GetPropertyOrigin(LPCWSTR name, BSTR* className) override;
    HRESULT STDMETHODCALLTYPE InheritsFrom(LPCWSTR ancestor) override;
    HRESULT STDMETHODCALLTYPE GetMethod(LPCWSTR name, LONG flags, IWbemClassObject** in,
                                        IWbemClassObject** out) override;
    HRESULT STDMETHODCALLTYPE PutMethod(LPCWSTR name, LONG flags, IWbemClassObject* in,
                                        IWbemClassObject* out) override;
    HRESULT STDMETHODCALLTYPE DeleteMethod(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE BeginMethodEnumeration(LONG flags) override;
    HRESULT STDMETHODCALLTYPE NextMethod(LONG flags, BSTR* name, IWbemClassObject** in,
                                         IWbemClassObject** out) override;
    HRESULT STDMETHODCALLTYPE EndMethodEnumeration() override;
    HRESULT STDMETHODCALLTYPE GetMethodQualifierSet(LPCWSTR method, IWbemQualifierSet** out) override;
    HRESULT STDMETHODCALLTYPE GetMethodOrigin(LPCWSTR method, BSTR* className) override;

private:
    struct Property {
        std::wstring name;
        CIMTYPE type;
        ovel::Variant value;
    };
    struct Method {
        std::wstring name;
        ovel::ComPtr<IWbemClassObject> input;
    };

    SimObject(const SimObject& other, Genus genus);
    Property* Find(LPCWSTR name);
    // __CLASS, __GENUS, __PATH and their kin; false for any other name.
    bool GetSystemProperty(LPCWSTR name, VARIANT* value, CIMTYPE* type) const;

    std::wstring className_;
    Genus genus_;
    std::wstring server_, space_, relative_;
    std::vector<Property> properties_;
    std::vector<Method> methods_;
    std::mutex lock_;  // guards the enumeration positions
    size_t nextProperty_ = 0;
    size_t nextMethod_ = 0;
};

using Objects = std::vector<ovel::ComPtr<IWbemClassObject>>;

// The objects of one result, handed out in order.
class SimEnum final : public IEnumWbemClassObject, public Counted<SimEnum> {
public:
    explicit SimEnum(Objects objects) : objects_(std::move(objects)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Next(LONG timeout, ULONG count, IWbemClassObject** objects, ULONG* returned) override;
    HRESULT STDMETHODCALLTYPE NextAsync(ULONG count, IWbemObjectSink* sink) override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumWbemClassObject** copy) override;
    HRESULT STDMETHODCALLTYPE Skip(LONG timeout, ULONG count) override;

private:
    Objects Copy() const;

    Objects objects_;
    std::mutex lock_;
    size_t next_ = 0;
};

// An owner of a reference just made (a new object's own).
template <typename T>
ovel::ComPtr<T> Adopt(T* fresh) noexcept {
    ovel::ComPtr<T> owner;
    *owner.put() = fresh;
    return owner;
}

// A new reference to the object for the caller.
template <typename T>
T* Share(const ovel::ComPtr<T>& object) noexcept {
    if (object) object->AddRef();
    return object.get();
}

}  // namespace wbemsim
