// Product side of the WMI brightness seam: kept in a unit of its own so that a
// test program's replacement is taken instead of it.
#include <ovelcmd/display/wmi_brightness.h>

#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>
#include <windows.h>

#include <ovel/com_ptr.h>

#include <cwchar>
#include <string>

namespace {

// The command thread waits no longer than this for a query's object, a
// class or a method's end (a connection at most WMI's own 2 minutes).
constexpr LONG kFirstObjectWaitMs = 10000;
// CallEnded applies this to each call it waits for, so CallWmiSetBrightness can wait 10 s for the
// instance, 10 s for the class and 10 s for the method: 30 s after connecting.
constexpr LONG kCallWaitMs = 10000;

// Nulls the caller's pointer as well, so a repeated call, or one on a pointer that was never
// filled, does nothing. The exit paths rely on this.
template <typename T>
void Release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Owns a BSTR for the COM calls, which expect the length-prefixed allocation and not a plain
// literal. Allocation can fail, so test the object before use.
class Bstr {
public:
    explicit Bstr(const wchar_t* text) : text_(::SysAllocString(text)) {}
    ~Bstr() { ::SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    // Lends the string; ownership stays here, so the callee must not free it.
    operator BSTR() const { return text_; }
    explicit operator bool() const { return text_ != nullptr; }

private:
    BSTR text_;
};

// A connection to ROOT\WMI with the proxy security the brightness classes need.
class WmiConnection {
public:
    // Any failure leaves services_ null rather than reporting an error, and First then returns
    // null. COM must already be initialised on the thread, which is why callers declare their
    // ComScope first.
    WmiConnection() {
        Bstr ns(L"ROOT\\WMI");
        if (!ns) return;
        if (FAILED(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                      reinterpret_cast<void**>(&locator_))))
            return;
        if (FAILED(locator_->ConnectServer(ns, nullptr, nullptr, nullptr, WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr,
                                           nullptr, &services_))) {
            ::OutputDebugStringW(L"WMI: ROOT\\WMI not connected\n");
            services_ = nullptr;
            return;
        }
        // A proxy without this blanket is dropped, so a non-null services_ means both connected
        // and set up to impersonate the caller.
        if (FAILED(::CoSetProxyBlanket(services_, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                       RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE)))
            Release(services_);
    }
    ~WmiConnection() {
        Release(services_);
        Release(locator_);
    }
    WmiConnection(const WmiConnection&) = delete;
    WmiConnection& operator=(const WmiConnection&) = delete;

    // Borrowed pointer without an added reference: valid only while this connection lives, and
    // null when connecting failed.
    IWbemServices* Services() const { return services_; }

    // The first object of a WQL query; null when there is none.
    IWbemClassObject* First(const wchar_t* wql) const {
        // The caller must release the returned object. Null also stands for a failed connection, a
        // failed query or a timeout, so callers cannot tell these from an empty result.
        if (!services_) return nullptr;
        Bstr language(L"WQL");
        Bstr query(wql);
        if (!language || !query) return nullptr;
        IEnumWbemClassObject* objects = nullptr;
        // With these flags ExecQuery returns before the results are there, so a bad query or a
        // missing class may only show up in Next.
        if (FAILED(services_->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                        nullptr, &objects)))
            return nullptr;
        IWbemClassObject* object = nullptr;
        ULONG returned = 0;
        const HRESULT next = objects->Next(kFirstObjectWaitMs, 1, &object, &returned);
        if (next == WBEM_S_TIMEDOUT)
            ::OutputDebugStringW((std::wstring(L"WMI query timed out: ") + wql + L"\n").c_str());
        if (next != WBEM_S_NO_ERROR || returned != 1) Release(object);
        Release(objects);
        return object;
    }

private:
    IWbemLocator* locator_ = nullptr;
    IWbemServices* services_ = nullptr;
};

// Writes out only on success.
bool ReadInteger(IWbemClassObject* object, const wchar_t* name, int& out) {
    VARIANT value;
    ::VariantInit(&value);
    if (FAILED(object->Get(name, 0, &value, nullptr, nullptr))) return false;
    // Converts in place, so integer properties of different widths all end up in lVal. A null
    // property does not convert and gives false.
    const bool ok = SUCCEEDED(::VariantChangeType(&value, &value, 0, VT_I4));
    if (ok) out = value.lVal;
    ::VariantClear(&value);
    return ok;
}

bool ReadBytes(IWbemClassObject* object, const wchar_t* name, std::vector<unsigned char>& out) {
    VARIANT value;
    ::VariantInit(&value);
    if (FAILED(object->Get(name, 0, &value, nullptr, nullptr))) return false;
    bool ok = false;
    // A null property carries no array and gives false with out untouched, unlike an empty array,
    // which succeeds.
    if ((value.vt & VT_ARRAY) && value.parray) {
        LONG low = 0, high = -1;
        ::SafeArrayGetLBound(value.parray, 1, &low);
        ::SafeArrayGetUBound(value.parray, 1, &high);
        void* data = nullptr;
        // The access locks the array; it has to be undone before VariantClear, which cannot free a
        // locked array.
        if (high >= low && SUCCEEDED(::SafeArrayAccessData(value.parray, &data))) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            // Both bounds are inclusive, hence the + 1: low 0 and high 7 copy 8 bytes.
            out.assign(bytes, bytes + (high - low + 1));
            ::SafeArrayUnaccessData(value.parray);
            ok = true;
        } else if (high < low) {
            out.clear();
            ok = true;
        }
    }
    ::VariantClear(&value);
    return ok;
}

// The end of a call made with WBEM_FLAG_RETURN_IMMEDIATELY, waited for at
// most kCallWaitMs; false (and a debug line) when it failed or did not end.
bool CallEnded(IWbemCallResult* call, const wchar_t* what) {
    if (!call) return false;
    LONG status = WBEM_E_FAILED;
    const HRESULT waited = call->GetCallStatus(kCallWaitMs, &status);
    if (waited == WBEM_S_TIMEDOUT)
        ::OutputDebugStringW((std::wstring(L"WMI: ") + what + L" did not end in time: not waited for\n").c_str());
    // waited says whether the call ended, status how it ended. WBEM_S_TIMEDOUT is itself a success
    // code, so SUCCEEDED(waited) would take a timeout for an end.
    return waited == WBEM_S_NO_ERROR && SUCCEEDED(status);
}

// The class object, taken semisynchronously: the wait is bounded.
IWbemClassObject* ClassObject(IWbemServices* services, BSTR name) {
    IWbemCallResult* call = nullptr;
    if (FAILED(services->GetObject(name, WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, nullptr, &call))) return nullptr;
    IWbemClassObject* object = nullptr;
    // The call has ended by now, so a zero timeout is enough to fetch the object. The caller
    // releases it.
    if (!CallEnded(call, name) || FAILED(call->GetResultObject(0, &object))) object = nullptr;
    Release(call);
    return object;
}

bool PutText(IWbemClassObject* object, const wchar_t* name, const wchar_t* text, CIMTYPE type) {
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = ::SysAllocString(text);
    // Nothing was allocated, so there is nothing to clear.
    if (!value.bstrVal) return false;
    const bool ok = SUCCEEDED(object->Put(name, 0, &value, type));
    ::VariantClear(&value);
    return ok;
}

}  // namespace

bool QueryWmiBrightnessSupported() {
    // Declared before the connection and so destroyed after it: the interfaces are released while
    // the scope still stands.
    ovel::ComScope com;
    WmiConnection wmi;
    IWbemClassObject* object = wmi.First(L"Select * from WmiMonitorBrightness");
    const bool supported = object != nullptr;
    Release(object);
    return supported;
}

bool ReadWmiBrightness(WmiBrightnessReading& out) {
    ovel::ComScope com;
    WmiConnection wmi;
    IWbemClassObject* object = wmi.First(L"Select * from WmiMonitorBrightness");
    if (!object) return false;
    // Stops at the first property that fails, so on false the earlier fields of out may already be
    // overwritten.
    const bool ok = ReadInteger(object, L"CurrentBrightness", out.currentBrightness) &&
                    ReadInteger(object, L"Levels", out.levels) && ReadBytes(object, L"Level", out.level);
    Release(object);
    return ok;
}

bool CallWmiSetBrightness(int percent) {
    ovel::ComScope com;
    WmiConnection wmi;
    // May be null, but a non-null methods object below proves that it is not.
    IWbemServices* services = wmi.Services();
    IWbemClassObject* methods = wmi.First(L"Select * from WmiMonitorBrightnessMethods");
    if (!methods) return false;
    bool ok = false;
    Bstr className(L"WmiMonitorBrightnessMethods");
    Bstr methodName(L"WmiSetBrightness");
    IWbemClassObject* classObject = nullptr;
    IWbemClassObject* signature = nullptr;
    IWbemClassObject* input = nullptr;
    VARIANT path;
    ::VariantInit(&path);
    wchar_t brightness[16];
    // The longest int, "-2147483648", takes 11 characters and the terminator, so 16 are enough.
    std::swprintf(brightness, 16, L"%ld", static_cast<long>(percent));
    // The parameter object is spawned from the method's signature, which comes from the class
    // definition; the call itself needs the path of the instance. Each step needs the one before,
    // and a failure skips the rest with ok still false.
    if (className && methodName && (classObject = ClassObject(services, className)) != nullptr &&
        SUCCEEDED(classObject->GetMethod(methodName, 0, &signature, nullptr)) && signature &&
        SUCCEEDED(signature->SpawnInstance(0, &input)) && PutText(input, L"Timeout", L"0", CIM_UINT32) &&
        PutText(input, L"Brightness", brightness, CIM_UINT8) &&
        SUCCEEDED(methods->Get(L"__PATH", 0, &path, nullptr, nullptr)) && path.vt == VT_BSTR) {
        IWbemCallResult* call = nullptr;
        // Success here only means that the call was started; CallEnded supplies the outcome. After
        // a timeout the result is false although the brightness may still change.
        ok = SUCCEEDED(services->ExecMethod(path.bstrVal, methodName, WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, input,
                                            nullptr, &call)) &&
             CallEnded(call, methodName);
        Release(call);
    }
    ::VariantClear(&path);
    // Pointers that the chain never reached are still null, so this cleanup serves every outcome.
    Release(input);
    Release(signature);
    Release(classObject);
    Release(methods);
    return ok;
}
