/*
 * Implements in memory the WMI objects this server hands out and the enumerator over a query's
 * result. A SimObject keeps its properties and methods in vectors searched by name without regard
 * to case, and works out the system properties from its class name, genus and path. Set and Put
 * fill the properties, Get and Next read them back, and Clone, SpawnInstance and GetMethod give
 * the caller separate objects to change. SimEnum instead hands out new references to the objects
 * it holds, so its callers and its clones share them.
 */
#include "sim_object.h"

#include <ovel/text.h>

#include <oleauto.h>

namespace wbemsim {

// Returns a reference, so that callers change the one count itself, which starts at 0.
LONG& LiveObjects() noexcept {
    static LONG count = 0;
    return count;
}

namespace {

// Overwrites out without freeing what it held, so out must not own a value. The length is passed
// on, so text with an embedded null is kept whole. The caller frees the string.
HRESULT PutText(VARIANT* out, const std::wstring& text) {
    ::VariantInit(out);
    V_VT(out) = VT_BSTR;
    V_BSTR(out) = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return V_BSTR(out) ? S_OK : E_OUTOFMEMORY;
}

// The CIM type a value put without one is stored as.
CIMTYPE TypeOfVariant(const VARIANT* value) {
    // A null value has no type of its own and falls to the default, a string.
    switch (V_VT(value)) {
        case VT_BOOL: return CIM_BOOLEAN;
        case VT_UI1: return CIM_UINT8;
        case VT_I2: return CIM_SINT16;
        case VT_I4: return CIM_SINT32;
        case VT_R8: return CIM_REAL64;
        default: return CIM_STRING;
    }
}

}  // namespace

// ---- SimObject ------------------------------------------------------------------

SimObject::SimObject(std::wstring className, Genus genus) : className_(std::move(className)), genus_(genus) {}

// Copies an object, possibly as another genus. The relative path is kept only for the same genus:
// an instance spawned from a class is not yet any stored object and so has no path. The lock and
// the enumeration positions are not copied; the copy starts both enumerations at 0.
SimObject::SimObject(const SimObject& other, Genus genus)
    : className_(other.className_),
      genus_(genus),
      server_(other.server_),
      space_(other.space_),
      relative_(genus == other.genus_ ? other.relative_ : std::wstring()),
      properties_(other.properties_) {
    for (const Method& m : other.methods_) {
        ovel::ComPtr<IWbemClassObject> input;
        // Each input is cloned, so a change to the copy's input object does not reach the
        // original's. A method without input stays without.
        if (m.input) m.input->Clone(input.put());
        methods_.push_back({m.name, std::move(input)});
    }
}

// A name that differs only in case replaces the existing property, which keeps its place and its
// first spelling. Names therefore stay unique.
void SimObject::Set(const std::wstring& name, CIMTYPE type, const VARIANT& value) {
    Property* p = Find(name.c_str());
    if (!p) {
        properties_.push_back({name, type, {}});
        // Taken after the push, since growing the vector may move its elements.
        p = &properties_.back();
    }
    p->type = type;
    ::VariantCopy(p->value.get(), const_cast<VARIANT*>(&value));  // the source is only read
}

void SimObject::SetPath(std::wstring server, std::wstring space, std::wstring relative) {
    server_ = std::move(server);
    space_ = std::move(space);
    relative_ = std::move(relative);
}

void SimObject::AddMethod(std::wstring name, ovel::ComPtr<IWbemClassObject> input) {
    methods_.push_back({std::move(name), std::move(input)});
}

// The pointer holds only until a property is added or erased.
SimObject::Property* SimObject::Find(LPCWSTR name) {
    for (Property& p : properties_)
        if (ovel::EqualsNoCase(p.name, name)) return &p;
    return nullptr;
}

// Either of value and type may be null when the caller does not want it. False means that the name
// is not a system one, and nothing has been written.
bool SimObject::GetSystemProperty(LPCWSTR name, VARIANT* value, CIMTYPE* type) const {
    std::wstring text;
    if (ovel::EqualsNoCase(name, L"__CLASS")) {
        text = className_;
    } else if (ovel::EqualsNoCase(name, L"__RELPATH")) {
        text = genus_ == Genus::Class ? className_ : relative_;
    } else if (ovel::EqualsNoCase(name, L"__PATH")) {
        const std::wstring relative = genus_ == Genus::Class ? className_ : relative_;
        // With server PC, space root\wmi and relative path X.Id=1 this gives \\PC\root\wmi:X.Id=1.
        text = relative.empty() ? std::wstring() : L"\\\\" + server_ + L"\\" + space_ + L":" + relative;
    } else if (ovel::EqualsNoCase(name, L"__GENUS")) {
        if (value) {
            ::VariantInit(value);
            V_VT(value) = VT_I4;
            V_I4(value) = static_cast<LONG>(genus_);
        }
        if (type) *type = CIM_SINT32;
        return true;
    } else {
        return false;
    }
    if (value) {
        ::VariantInit(value);
        // An instance without a path reports null, not an empty string, though its type is still a
        // string.
        if (!text.empty()) PutText(value, text);
        else V_VT(value) = VT_NULL;
    }
    if (type) *type = CIM_STRING;
    return true;
}

HRESULT SimObject::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IWbemClassObject)) return E_NOINTERFACE;
    *out = static_cast<IWbemClassObject*>(this);
    // The caller gets a reference of its own and must release it.
    AddRef();
    return S_OK;
}

HRESULT SimObject::GetQualifierSet(IWbemQualifierSet**) { return WBEM_E_NOT_SUPPORTED; }

HRESULT SimObject::Get(LPCWSTR name, LONG, VARIANT* value, CIMTYPE* type, LONG* flavor) {
    if (!name) return WBEM_E_INVALID_PARAMETER;
    if (flavor) *flavor = WBEM_FLAVOR_ORIGIN_LOCAL;
    // System names are looked up first, so a stored property cannot hide one.
    if (GetSystemProperty(name, value, type)) return WBEM_S_NO_ERROR;
    Property* p = Find(name);
    if (!p) return WBEM_E_NOT_FOUND;
    // With a null value the caller just learns whether the property exists and its type. Otherwise
    // the VARIANT is initialised, not cleared, so it may come in uninitialised but must not own
    // anything.
    if (value) {
        ::VariantInit(value);
        if (FAILED(::VariantCopy(value, p->value.get()))) return WBEM_E_OUT_OF_MEMORY;
    }
    if (type) *type = p->type;
    return WBEM_S_NO_ERROR;
}

HRESULT SimObject::Put(LPCWSTR name, LONG, VARIANT* value, CIMTYPE type) {
    // Refusing a leading underscore keeps the system properties out of the stored ones.
    if (!name || !*name || name[0] == L'_') return WBEM_E_INVALID_PARAMETER;
    VARIANT empty;
    ::VariantInit(&empty);
    V_VT(&empty) = VT_NULL;
    const VARIANT& given = value ? *value : empty;
    const Property* known = Find(name);
    // The type is the one given, else the one the property already has, else one derived from the
    // value: a new property put as VT_I4 with type 0 becomes CIM_SINT32. The value is not
    // converted, so the text "57" put as CIM_UINT8 stays a string.
    Set(name, type != 0 ? type : known ? known->type : TypeOfVariant(&given), given);
    return WBEM_S_NO_ERROR;
}

HRESULT SimObject::Delete(LPCWSTR name) {
    if (!name) return WBEM_E_INVALID_PARAMETER;
    for (auto it = properties_.begin(); it != properties_.end(); ++it) {
        if (!ovel::EqualsNoCase(it->name, name)) continue;
        properties_.erase(it);
        return WBEM_S_NO_ERROR;
    }
    return WBEM_E_NOT_FOUND;
}

HRESULT SimObject::GetNames(LPCWSTR, LONG, VARIANT*, SAFEARRAY** names) {
    // The qualifier and flags are ignored: all stored names are listed, without the system ones.
    // The caller owns the array.
    if (!names) return WBEM_E_INVALID_PARAMETER;
    *names = ::SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(properties_.size()));
    if (!*names) return WBEM_E_OUT_OF_MEMORY;
    for (LONG i = 0; i < static_cast<LONG>(properties_.size()); ++i) {
        BSTR text = ::SysAllocString(properties_[static_cast<size_t>(i)].name.c_str());
        ::SafeArrayPutElement(*names, &i, text);  // copies the text
        ::SysFreeString(text);
    }
    return WBEM_S_NO_ERROR;
}

HRESULT SimObject::BeginEnumeration(LONG) {
    std::lock_guard<std::mutex> hold(lock_);
    nextProperty_ = 0;
    return WBEM_S_NO_ERROR;
}

HRESULT SimObject::Next(LONG, BSTR* name, VARIANT* value, CIMTYPE* type, LONG* flavor) {
    // The position is claimed under the lock, so two threads calling at once get different
    // properties. The end is reported by a success code, which a FAILED test does not catch.
    size_t at;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (nextProperty_ >= properties_.size()) return WBEM_S_NO_MORE_DATA;
        at = nextProperty_++;
    }
    const Property& p = properties_[at];
    if (name) *name = ::SysAllocString(p.name.c_str());
    return Get(p.name.c_str(), 0, value, type, flavor);
}

HRESULT SimObject::EndEnumeration() { return BeginEnumeration(0); }

HRESULT SimObject::GetPropertyQualifierSet(LPCWSTR, IWbemQualifierSet**) { return WBEM_E_NOT_SUPPORTED; }

HRESULT SimObject::Clone(IWbemClassObject** copy) {
    if (!copy) return WBEM_E_INVALID_PARAMETER;
    *copy = new SimObject(*this, genus_);
    return WBEM_S_NO_ERROR;
}

HRESULT SimObject::GetObjectText(LONG, BSTR*) { return WBEM_E_NOT_SUPPORTED; }
HRESULT SimObject::SpawnDerivedClass(LONG, IWbemClassObject**) { return WBEM_E_NOT_SUPPORTED; }

HRESULT SimObject::SpawnInstance(LONG, IWbemClassObject** out) {
    if (!out) return WBEM_E_INVALID_PARAMETER;
    *out = nullptr;
    // Only a class can be spawned from; an instance is refused.
    if (genus_ != Genus::Class) return WBEM_E_INCOMPLETE_CLASS;
    *out = new SimObject(*this, Genus::Instance);
    return WBEM_S_NO_ERROR;
}

HRESULT SimObject::CompareTo(LONG, IWbemClassObject*) { return WBEM_E_NOT_SUPPORTED; }
HRESULT SimObject::GetPropertyOrigin(LPCWSTR, BSTR*) { return WBEM_E_NOT_SUPPORTED; }
// A success code meaning no: these objects report no ancestors.
HRESULT SimObject::InheritsFrom(LPCWSTR) { return WBEM_S_FALSE; }

// Success does not promise an input object: in stays null for a method without one, and out is
// null for every method.
HRESULT SimObject::GetMethod(LPCWSTR name, LONG, IWbemClassObject** in, IWbemClassObject** out) {
    if (!name) return WBEM_E_INVALID_PARAMETER;
    if (in) *in = nullptr;
    if (out) *out = nullptr;
    for (const Method& m : methods_) {
        if (!ovel::EqualsNoCase(m.name, name)) continue;
        // The caller gets a clone and can fill it without changing the class.
        if (in && m.input) m.input->Clone(in);
        return WBEM_S_NO_ERROR;
    }
    return WBEM_E_NOT_FOUND;
}

HRESULT SimObject::PutMethod(LPCWSTR, LONG, IWbemClassObject*, IWbemClassObject*) { return WBEM_E_NOT_SUPPORTED; }
HRESULT SimObject::DeleteMethod(LPCWSTR) { return WBEM_E_NOT_SUPPORTED; }

HRESULT SimObject::BeginMethodEnumeration(LONG) {
    std::lock_guard<std::mutex> hold(lock_);
    nextMethod_ = 0;
    return WBEM_S_NO_ERROR;
}

HRESULT SimObject::NextMethod(LONG, BSTR* name, IWbemClassObject** in, IWbemClassObject** out) {
    size_t at;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (nextMethod_ >= methods_.size()) return WBEM_S_NO_MORE_DATA;
        at = nextMethod_++;
    }
    if (name) *name = ::SysAllocString(methods_[at].name.c_str());
    return GetMethod(methods_[at].name.c_str(), 0, in, out);
}

HRESULT SimObject::EndMethodEnumeration() { return BeginMethodEnumeration(0); }
HRESULT SimObject::GetMethodQualifierSet(LPCWSTR, IWbemQualifierSet**) { return WBEM_E_NOT_SUPPORTED; }
HRESULT SimObject::GetMethodOrigin(LPCWSTR, BSTR*) { return WBEM_E_NOT_SUPPORTED; }

// ---- SimEnum ---------------------------------------------------------------------

HRESULT SimEnum::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IEnumWbemClassObject)) return E_NOINTERFACE;
    *out = static_cast<IEnumWbemClassObject*>(this);
    AddRef();
    return S_OK;
}

HRESULT SimEnum::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    next_ = 0;
    return WBEM_S_NO_ERROR;
}

// The timeout is ignored, since the whole result is already in memory. With three objects and a
// count of 2, the first call returns two and WBEM_S_NO_ERROR, the second returns one and
// WBEM_S_FALSE.
HRESULT SimEnum::Next(LONG, ULONG count, IWbemClassObject** objects, ULONG* returned) {
    if (!objects || !returned) return WBEM_E_INVALID_PARAMETER;
    std::lock_guard<std::mutex> hold(lock_);
    ULONG n = 0;
    for (; n < count && next_ < objects_.size(); ++n) objects[n] = Share(objects_[next_++]);
    *returned = n;
    return n == count ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
}

HRESULT SimEnum::NextAsync(ULONG, IWbemObjectSink*) { return WBEM_E_NOT_SUPPORTED; }

// Makes a new list of the same objects, each with one more reference. Clone calls it with the lock
// held.
Objects SimEnum::Copy() const {
    Objects copy;
    for (const auto& object : objects_) copy.push_back(Adopt(Share(object)));
    return copy;
}

HRESULT SimEnum::Clone(IEnumWbemClassObject** copy) {
    if (!copy) return WBEM_E_INVALID_PARAMETER;
    std::lock_guard<std::mutex> hold(lock_);
    auto* clone = new SimEnum(Copy());
    // The clone goes on from the current position. Its own lock is not needed, as no one else has
    // the clone yet.
    clone->next_ = next_;
    *copy = clone;
    return WBEM_S_NO_ERROR;
}

HRESULT SimEnum::Skip(LONG, ULONG count) {
    std::lock_guard<std::mutex> hold(lock_);
    // next_ never passes the size, so this cannot wrap. With three objects, next_ at 1 and a count
    // of 5, two are left, next_ becomes 3 and the result is WBEM_S_FALSE.
    const size_t left = objects_.size() - next_;
    const bool all = count <= left;
    next_ += all ? count : left;
    return all ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
}

}  // namespace wbemsim
