/*
 * Runs a WQL query against the local ROOT\CIMV2 namespace and appends one property of the returned
 * objects to the caller's vector. ForEachObject carries out the COM sequence of locator,
 * connection, query and enumeration, and passes the objects one by one to a lambda; the exported
 * functions differ in how that lambda turns the VARIANT into ints or text. An object whose
 * property can't be read or converted is skipped silently, so Ok can come with fewer values than
 * objects. Values gathered before a timeout stay in the vector. The calling thread needs a COM
 * apartment, or creating the locator fails with NoLocator.
 */
#include <ovelcmd/engine/wmi_query.h>

#include <ovel/busy_mark.h>

#include <objbase.h>
#include <oleauto.h>
#include <wbemcli.h>

namespace ovelcmd::wmi {

namespace {

// The locator that connects with the caller's administrative rights.
constexpr CLSID kWbemAdministrativeLocator = {0xcb8555cc, 0x9128, 0x11d1,
                                              {0xad, 0x9b, 0x00, 0xc0, 0x4f, 0xd8, 0xfd, 0xff}};

// Owns one COM reference and releases it on every way out of the scope. Copying is deleted because
// a copy would release the same reference twice.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    // Drops the old reference first and leaves null behind, so a call that fails without writing
    // its out parameter leaves nothing to release.
    T** put() {
        if (p_) p_->Release();
        p_ = nullptr;
        return &p_;
    }

private:
    T* p_ = nullptr;
};

// Automation strings carry their length in front of the characters, so a plain wide literal can't
// stand in for one.
class Bstr {
public:
    explicit Bstr(const wchar_t* text) : s_(::SysAllocString(text)) {}
    ~Bstr() { ::SysFreeString(s_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return s_; }

private:
    BSTR s_;
};

// VariantClear frees whatever the value holds, be it text, array or interface, which lets the
// lambdas below return early without leaking.
class Variant {
public:
    Variant() { ::VariantInit(&v_); }
    ~Variant() { ::VariantClear(&v_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* get() { return &v_; }

private:
    VARIANT v_;
};

// The command thread waits no longer than this for each object of a result.
constexpr LONG kNextObjectWaitMs = 10000;

// Calls `take` with each object of the query's result.
template <typename Take>
Status ForEachObject(const wchar_t* query, Take take) {
    ComPtr<IWbemLocator> locator;
    if (FAILED(::CoCreateInstance(kWbemAdministrativeLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                  reinterpret_cast<void**>(locator.put()))))
        return Status::NoLocator;
    ComPtr<IWbemServices> services;
    Bstr space(L"ROOT\\CIMV2");
    // Reported before the call, since this thread can report nothing while ConnectServer blocks.
    ovel::ReportWorkStep();  // the connection may take its 2 minutes
    if (FAILED(locator->ConnectServer(space.get(), nullptr, nullptr, nullptr, WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr,
                                      nullptr, services.put())))
        return Status::NoConnection;
    ComPtr<IEnumWbemClassObject> objects;
    Bstr language(L"WQL");
    Bstr text(query);
    // Returns before the objects are ready, so the waiting happens in Next. Forward-only is enough
    // because the result is walked once.
    if (FAILED(services->ExecQuery(language.get(), text.get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                   nullptr, objects.put())))
        return Status::QueryFailed;
    for (;;) {
        ComPtr<IWbemClassObject> object;
        ULONG returned = 0;
        const HRESULT next = objects->Next(kNextObjectWaitMs, 1, object.put(), &returned);
        // WBEM_S_TIMEDOUT is a success code, so a FAILED test would let it through.
        if (next == WBEM_S_TIMEDOUT) {
            ::OutputDebugStringW((std::wstring(L"WMI query timed out: ") + query + L"\n").c_str());
            return Status::QueryFailed;
        }
        if (next != WBEM_S_NO_ERROR || returned == 0) break;
        // The pointer is borrowed: the object is released at the end of this round.
        take(object.get());
    }
    return Status::Ok;
}

}  // namespace

// Appends at most one number per object, so positions in the vector need not match objects: arrays
// {7, 8}, null and {9} give 7, 9.
Status FirstArrayElements(const wchar_t* query, const wchar_t* property, std::vector<int>& values) {
    return ForEachObject(query, [&](IWbemClassObject* object) {
        Variant value;
        if (FAILED(object->Get(property, 0, value.get(), nullptr, nullptr))) return;
        VARIANT* v = value.get();
        if (!(V_VT(v) & VT_ARRAY) || !V_ARRAY(v)) return;
        SAFEARRAY* array = V_ARRAY(v);
        // An empty array has its upper bound one below its lower bound. The element is read at the
        // reported lower bound, which need not be 0.
        LONG lower = 0, upper = -1;
        if (FAILED(::SafeArrayGetLBound(array, 1, &lower)) || FAILED(::SafeArrayGetUBound(array, 1, &upper)) ||
            upper < lower)
            return;
        Variant element;
        const VARTYPE type = static_cast<VARTYPE>(V_VT(v) & ~VT_ARRAY);
        if (type == VT_VARIANT) {
            if (FAILED(::SafeArrayGetElement(array, &lower, element.get()))) return;
        } else {
            // WMI hands out uint16 arrays as VT_I4 or VT_I2 elements.
            LONG number = 0;
            if (type == VT_I4 || type == VT_UI4 || type == VT_INT || type == VT_UINT) {
                if (FAILED(::SafeArrayGetElement(array, &lower, &number))) return;
            } else if (type == VT_I2 || type == VT_UI2) {
                // SafeArrayGetElement writes as many bytes as the element has, so each width gets
                // a buffer of its own.
                SHORT small = 0;
                if (FAILED(::SafeArrayGetElement(array, &lower, &small))) return;
                // Going through USHORT keeps a uint16 positive: 0xFFFF becomes 65535, not -1.
                number = static_cast<USHORT>(small);
            } else if (type == VT_UI1 || type == VT_I1) {
                BYTE tiny = 0;
                if (FAILED(::SafeArrayGetElement(array, &lower, &tiny))) return;
                number = tiny;
            } else {
                return;
            }
            values.push_back(static_cast<int>(number));
            return;
        }
        // Converts in place, which the API allows; an element holding the text "12" becomes 12.
        if (SUCCEEDED(::VariantChangeType(element.get(), element.get(), 0, VT_I4)))
            values.push_back(static_cast<int>(V_I4(element.get())));
    });
}

Status TextValues(const wchar_t* query, const wchar_t* property, std::vector<std::wstring>& values) {
    return ForEachObject(query, [&](IWbemClassObject* object) {
        Variant value;
        if (FAILED(object->Get(property, 0, value.get(), nullptr, nullptr))) return;
        if (V_VT(value.get()) == VT_BSTR && V_BSTR(value.get())) {
            // The stored length is used, so embedded null characters survive.
            values.emplace_back(V_BSTR(value.get()), ::SysStringLen(V_BSTR(value.get())));
        } else if (V_VT(value.get()) == (VT_ARRAY | VT_BSTR) && V_ARRAY(value.get())) {
            // A text array: its first element.
            SAFEARRAY* array = V_ARRAY(value.get());
            LONG lower = 0, upper = -1;
            if (FAILED(::SafeArrayGetLBound(array, 1, &lower)) || FAILED(::SafeArrayGetUBound(array, 1, &upper)) ||
                upper < lower)
                return;
            BSTR text = nullptr;
            // Text elements come back as a fresh copy that the caller must free.
            if (FAILED(::SafeArrayGetElement(array, &lower, &text))) return;
            if (text) values.emplace_back(text, ::SysStringLen(text));
            ::SysFreeString(text);
        }
    });
}

Status NumberValues(const wchar_t* query, const wchar_t* property, std::vector<int>& values) {
    return ForEachObject(query, [&](IWbemClassObject* object) {
        Variant value;
        if (FAILED(object->Get(property, 0, value.get(), nullptr, nullptr))) return;
        // A null property fails the conversion and is skipped, while a boolean true arrives as -1.
        if (SUCCEEDED(::VariantChangeType(value.get(), value.get(), 0, VT_I4)))
            values.push_back(static_cast<int>(V_I4(value.get())));
    });
}

}  // namespace ovelcmd::wmi
