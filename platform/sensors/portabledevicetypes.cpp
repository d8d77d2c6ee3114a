// Stand-in of Windows' portable-device value store (PortableDeviceTypes.dll),
// which Wine lacks: the in-process class of IPortableDeviceValues, registered
// in the test prefix, holding values by property key. Sensor property
// requests and their results travel in it.
#include <windows.h>
#include <propidl.h>

#include <initguid.h>
#include <portabledevicetypes.h>

#include <ovel/class_factory.h>
#include <ovel/com_sink.h>

#include <mutex>
#include <vector>

namespace {

// Number of living Values objects. The constructor and destructor change it with interlocked
// calls, since COM clients may create and release objects on several threads, and DllCanUnloadNow
// reads it.
LONG g_objects = 0;
LONG g_locks = 0;

// Keeps key and value pairs in a vector, in the order the keys were first set, and searches it
// linearly. Values are deep-copied on the way in and out, so callers and the store never share
// strings or interface pointers. The lock covers one call at a time: between GetCount and GetAt
// another thread may add or remove entries.
class Values final : public ovel::ComSink<IPortableDeviceValues> {
public:
    Values() { ::InterlockedIncrement(&g_objects); }
    ~Values() override {
        // A PROPVARIANT is a plain struct without a destructor, so destroying the vector alone
        // would leak the strings and references its values own.
        Clear();
        ::InterlockedDecrement(&g_objects);
    }

    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
        if (!count) return E_POINTER;
        std::lock_guard<std::mutex> lock(lock_);
        *count = static_cast<DWORD>(items_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(const DWORD index, PROPERTYKEY* key, PROPVARIANT* value) override {
        std::lock_guard<std::mutex> lock(lock_);
        // The index is unsigned, so this one test covers an empty store too: with no items even
        // index 0 is refused.
        if (index >= items_.size()) return E_INVALIDARG;
        // Either output may be null, for a caller that wants just the key or just the value.
        if (key) *key = items_[index].key;
        // The copy overwrites the target without freeing what it held, and the caller must later
        // release it with PropVariantClear.
        if (value) return ::PropVariantCopy(value, &items_[index].value);
        return S_OK;
    }
    // Adds the key or replaces its value in place; a replaced key keeps its index for GetAt.
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, const PROPVARIANT* value) override {
        if (!value) return E_POINTER;
        std::lock_guard<std::mutex> lock(lock_);
        Item* item = Find(key);
        if (!item) {
            items_.push_back(Item{key, {}});
            // The pointer is taken after push_back, which may move the whole vector. It stays good
            // to the end of the call because the lock keeps others from changing items_.
            item = &items_.back();
            ::PropVariantInit(&item->value);
        } else {
            ::PropVariantClear(&item->value);
        }
        return ::PropVariantCopy(&item->value, value);
    }
    // The output is made empty before the search, so after a missing key the caller can still
    // clear it. An old value in it is overwritten, not freed.
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        if (!value) return E_POINTER;
        ::PropVariantInit(value);
        std::lock_guard<std::mutex> lock(lock_);
        const Item* item = Find(key);
        if (!item) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        return ::PropVariantCopy(value, &item->value);
    }
    HRESULT STDMETHODCALLTYPE SetUnsignedIntegerValue(REFPROPERTYKEY key, const ULONG value) override {
        PROPVARIANT v;
        ::PropVariantInit(&v);
        v.vt = VT_UI4;
        v.ulVal = value;
        // The lock must not be held here, as SetValue takes it. A VT_UI4 value owns no memory, so
        // v needs no clearing.
        return SetValue(key, &v);
    }
    HRESULT STDMETHODCALLTYPE GetUnsignedIntegerValue(REFPROPERTYKEY key, ULONG* value) override {
        // The lambda runs only after Typed has checked the pointer it writes through.
        return Typed(key, VT_UI4, [&](const PROPVARIANT& v) { *value = v.ulVal; }, value);
    }
    HRESULT STDMETHODCALLTYPE SetErrorValue(REFPROPERTYKEY key, const HRESULT value) override {
        PROPVARIANT v;
        ::PropVariantInit(&v);
        // The tag keeps errors apart from numbers: reading this key with GetUnsignedIntegerValue
        // gives DISP_E_TYPEMISMATCH, not the code as a number.
        v.vt = VT_ERROR;
        v.scode = value;
        return SetValue(key, &v);
    }
    HRESULT STDMETHODCALLTYPE GetErrorValue(REFPROPERTYKEY key, HRESULT* value) override {
        return Typed(key, VT_ERROR, [&](const PROPVARIANT& v) { *value = v.scode; }, value);
    }
    HRESULT STDMETHODCALLTYPE RemoveValue(REFPROPERTYKEY key) override {
        std::lock_guard<std::mutex> lock(lock_);
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (IsEqualPropertyKey(it->key, key)) {
                ::PropVariantClear(&it->value);
                // Later items move down by one: after removing index 1 of 3, the former index 2 is
                // found at 1. The return follows at once because erase invalidates the iterator,
                // and SetValue keeps keys unique, so no second match exists.
                items_.erase(it);
                return S_OK;
            }
        }
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    // Takes the lock itself, so a method already holding it must not call this.
    HRESULT STDMETHODCALLTYPE Clear() override {
        std::lock_guard<std::mutex> lock(lock_);
        for (Item& item : items_) ::PropVariantClear(&item.value);
        items_.clear();
        return S_OK;
    }

    // Typed accessors nobody of the suite uses.
    HRESULT STDMETHODCALLTYPE SetStringValue(REFPROPERTYKEY, LPCWSTR) override { return E_NOTIMPL; }
    // These stubs leave their outputs untouched, so callers must check the result. Strings and
    // other types can still be stored through SetValue and GetValue.
    HRESULT STDMETHODCALLTYPE GetStringValue(REFPROPERTYKEY, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSignedIntegerValue(REFPROPERTYKEY, const LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSignedIntegerValue(REFPROPERTYKEY, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUnsignedLargeIntegerValue(REFPROPERTYKEY, const ULONGLONG) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetUnsignedLargeIntegerValue(REFPROPERTYKEY, ULONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSignedLargeIntegerValue(REFPROPERTYKEY, const LONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSignedLargeIntegerValue(REFPROPERTYKEY, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFloatValue(REFPROPERTYKEY, const FLOAT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFloatValue(REFPROPERTYKEY, FLOAT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetKeyValue(REFPROPERTYKEY, REFPROPERTYKEY) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetKeyValue(REFPROPERTYKEY, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBoolValue(REFPROPERTYKEY, const WINBOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBoolValue(REFPROPERTYKEY, WINBOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetIUnknownValue(REFPROPERTYKEY, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIUnknownValue(REFPROPERTYKEY, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetGuidValue(REFPROPERTYKEY, REFGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetGuidValue(REFPROPERTYKEY, GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBufferValue(REFPROPERTYKEY, BYTE*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBufferValue(REFPROPERTYKEY, BYTE**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetIPortableDeviceValuesValue(REFPROPERTYKEY, IPortableDeviceValues*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIPortableDeviceValuesValue(REFPROPERTYKEY, IPortableDeviceValues**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetIPortableDevicePropVariantCollectionValue(
        REFPROPERTYKEY, IPortableDevicePropVariantCollection*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIPortableDevicePropVariantCollectionValue(
        REFPROPERTYKEY, IPortableDevicePropVariantCollection**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetIPortableDeviceKeyCollectionValue(REFPROPERTYKEY,
                                                                   IPortableDeviceKeyCollection*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIPortableDeviceKeyCollectionValue(REFPROPERTYKEY,
                                                                   IPortableDeviceKeyCollection**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetIPortableDeviceValuesCollectionValue(REFPROPERTYKEY,
                                                                      IPortableDeviceValuesCollection*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIPortableDeviceValuesCollectionValue(REFPROPERTYKEY,
                                                                      IPortableDeviceValuesCollection**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CopyValuesFromPropertyStore(IPropertyStore*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyValuesToPropertyStore(IPropertyStore*) override { return E_NOTIMPL; }

private:
    // Copying an Item copies only the raw bits of its value, so two lasting copies would free the
    // same memory twice.
    struct Item {
        PROPERTYKEY key;
        PROPVARIANT value;
    };

    // The caller must hold lock_. The pointer is valid until items_ next changes.
    Item* Find(REFPROPERTYKEY key) {
        for (Item& item : items_)
            if (IsEqualPropertyKey(item.key, key)) return &item;
        return nullptr;
    }

    // Reads a value only if its stored type matches exactly; nothing is converted, and on failure
    // the output stays unchanged. The take callback runs under the lock, so it must not call a
    // method that locks.
    template <typename T, typename Take>
    HRESULT Typed(REFPROPERTYKEY key, VARTYPE type, Take take, T* out) {
        if (!out) return E_POINTER;
        std::lock_guard<std::mutex> lock(lock_);
        const Item* item = Find(key);
        if (!item) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        if (item->value.vt != type) return DISP_E_TYPEMISMATCH;
        take(item->value);
        return S_OK;
    }

    // Guards items_. It is not recursive: locking it again on the same thread is undefined
    // behaviour and may deadlock.
    std::mutex lock_;
    std::vector<Item> items_;
};

ovel::ClassFactory<Values> g_factory(g_locks, nullptr);

}  // namespace

extern "C" {

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return g_factory.GetClassObject(clsid, CLSID_PortableDeviceValues, iid, out);
}

// Both counts must be zero before COM may unload the library: with one object alive and no locks
// the answer is S_FALSE, as that object's code lives here.
HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

}  // extern "C"
