// Product side of the WMI brightness seam: kept in a unit of its own so that a
// test program's replacement is taken instead of it.
#include <ovelcmd/display/wmi_brightness.h>

#include <objbase.h>
#include <wbemidl.h>
#include <windows.h>

namespace {

template <typename T>
void Release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

bool QueryWmiBrightnessSupported() {
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    bool supported = false;
    IWbemLocator* locator = nullptr;
    IWbemServices* services = nullptr;
    IEnumWbemClassObject* objects = nullptr;
    BSTR ns = ::SysAllocString(L"ROOT\\WMI");
    BSTR language = ::SysAllocString(L"WQL");
    BSTR query = ::SysAllocString(L"SELECT * FROM WmiMonitorBrightness");
    if (ns && language && query &&
        SUCCEEDED(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                     reinterpret_cast<void**>(&locator))) &&
        SUCCEEDED(locator->ConnectServer(ns, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services)) &&
        SUCCEEDED(::CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE)) &&
        SUCCEEDED(services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                      &objects))) {
        IWbemClassObject* object = nullptr;
        ULONG returned = 0;
        if (SUCCEEDED(objects->Next(5000, 1, &object, &returned)) && returned == 1) supported = true;
        Release(object);
    }
    Release(objects);
    Release(services);
    Release(locator);
    ::SysFreeString(query);
    ::SysFreeString(language);
    ::SysFreeString(ns);
    if (SUCCEEDED(init)) ::CoUninitialize();
    return supported;
}
