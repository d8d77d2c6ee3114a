// The Mobile Broadband COM interfaces the suite calls, declared here because
// MinGW-w64 has no declarations of them. Identities and method order are
// Windows'; methods nobody calls take untyped pointers.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <unknwn.h>

// Declares the COM path to a mobile broadband device's state and radio switch. A caller creates
// the manager from its class id, gets one device by id or all of them as an array, and asks a
// device object for IMbnRadio through QueryInterface. Calls are bound by vtable slot, so methods
// that go unused must keep their places. Methods that give back a request id only start the work;
// Windows reports the outcome later through events.
enum MBN_RADIO { MBN_RADIO_OFF = 0, MBN_RADIO_ON = 1 };

// Windows defines further states above 2, such as a locked device, so code that switches on this
// needs a default case.
enum MBN_READY_STATE {
    MBN_READY_STATE_OFF = 0,
    MBN_READY_STATE_INITIALIZED = 1,
    MBN_READY_STATE_SIM_NOT_INSERTED = 2,
};

struct IMbnInterface : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_InterfaceID(BSTR* interface_id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInterfaceCapability(void* interface_caps) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubscriberInformation(IUnknown** subscriber_information) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetReadyState(MBN_READY_STATE* ready_state) = 0;
    virtual HRESULT STDMETHODCALLTYPE InEmergencyMode(VARIANT_BOOL* emergency_mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHomeProvider(void* home_provider) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreferredProviders(SAFEARRAY** preferred_providers) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreferredProviders(SAFEARRAY* preferred_providers, ULONG* request_id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleProviders(ULONG* age, SAFEARRAY** visible_providers) = 0;
    virtual HRESULT STDMETHODCALLTYPE ScanNetwork(ULONG* request_id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConnection(IUnknown** connection) = 0;
};

struct IMbnInterfaceManager : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInterface(LPCWSTR interface_id, IMbnInterface** mbn_interface) = 0;
    // A one-dimensional array of VT_UNKNOWN elements, each an IMbnInterface.
    virtual HRESULT STDMETHODCALLTYPE GetInterfaces(SAFEARRAY** mbn_interfaces) = 0;
};

struct IMbnRadio : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_SoftwareRadioState(MBN_RADIO* software_radio_state) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HardwareRadioState(MBN_RADIO* hardware_radio_state) = 0;
    // Changes the software switch alone: with the hardware radio off, the device stays off.
    virtual HRESULT STDMETHODCALLTYPE SetSoftwareRadioState(MBN_RADIO radio_state, ULONG* request_id) = 0;
};

// Ties each id to its type so that __uuidof and IID_PPV_ARGS work under MinGW; it must stay at
// global scope.
__CRT_UUID_DECL(IMbnInterface, 0xdcbbbab6, 0x2001, 0x4bbb, 0xaa, 0xee, 0x33, 0x8e, 0x36, 0x8a, 0xf6, 0xfa)
__CRT_UUID_DECL(IMbnInterfaceManager, 0xdcbbbab6, 0x201b, 0x4bbb, 0xaa, 0xee, 0x33, 0x8e, 0x36, 0x8a, 0xf6, 0xfa)
__CRT_UUID_DECL(IMbnRadio, 0xdccccab6, 0x201f, 0x4bbb, 0xaa, 0xee, 0x33, 0x8e, 0x36, 0x8a, 0xf6, 0xfa)

namespace mbn {
// The Mobile Broadband interface manager class.
inline constexpr CLSID kClsidMbnInterfaceManager = {
    0xbdfee05b, 0x4418, 0x11dd, {0x90, 0xed, 0x00, 0x1c, 0x25, 0x7c, 0xcf, 0xf1}};
}  // namespace mbn
