// Radios through Windows: the wireless LAN software radio (WLAN API), the
// Mobile Broadband software radio (its COM interfaces) and Bluetooth through
// the BtToggle program.
#include "app.h"
#include "wireless.h"

#include <ovel/com_ptr.h>
#include <ovel/mbn/mbn_interfaces.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <objbase.h>
#include <oleauto.h>
#include <wlanapi.h>
#include <wrl/client.h>

#include <optional>
#include <string>

using Microsoft::WRL::ComPtr;

namespace hwfeat {
namespace {

// ---- WLAN API ----

constexpr DWORD kWlanClientVersion = 2;

// A WLAN client handle and the first interface's GUID.
class WlanClient {
public:
    // Takes only the first interface in the list, so on a machine with two wireless adapters the
    // second is neither read nor switched. A failing step leaves the object unusable instead of
    // throwing; callers test Usable before they pass the handle on.
    WlanClient() {
        DWORD negotiated = 0;
        if (::WlanOpenHandle(kWlanClientVersion, nullptr, &negotiated, &handle_) != ERROR_SUCCESS) {
            handle_ = nullptr;
            return;
        }
        WLAN_INTERFACE_INFO_LIST* list = nullptr;
        if (::WlanEnumInterfaces(handle_, nullptr, &list) == ERROR_SUCCESS && list) {
            if (list->dwNumberOfItems > 0) {
                // The GUID is copied because the list it lies in is freed right after.
                interface_ = list->InterfaceInfo[0].InterfaceGuid;
                has_interface_ = true;
            }
            ::WlanFreeMemory(list);
        }
    }
    ~WlanClient() {
        if (handle_) ::WlanCloseHandle(handle_, nullptr);
    }
    WlanClient(const WlanClient&) = delete;
    WlanClient& operator=(const WlanClient&) = delete;

    [[nodiscard]] bool Usable() const { return handle_ && has_interface_; }
    [[nodiscard]] HANDLE Handle() const { return handle_; }
    [[nodiscard]] const GUID& Interface() const { return interface_; }

private:
    HANDLE handle_ = nullptr;
    GUID interface_{};
    bool has_interface_ = false;
};

// true when any PHY's software radio is on.
bool QueryWlanSoftwareRadio() {
    WlanClient client;
    if (!client.Usable()) return false;
    DWORD size = 0;
    void* data = nullptr;
    WLAN_OPCODE_VALUE_TYPE kind{};
    DWORD r = ::WlanQueryInterface(client.Handle(), &client.Interface(), wlan_intf_opcode_radio_state, nullptr, &size,
                                   &data, &kind);
    bool on = false;
    // The data is read as a radio state only when its size matches the structure exactly;
    // otherwise the radio counts as off.
    if (r == ERROR_SUCCESS && data && size == sizeof(WLAN_RADIO_STATE)) {
        const auto* state = static_cast<const WLAN_RADIO_STATE*>(data);
        // The reported count is also capped at WLAN_MAX_PHY_INDEX, the size of the array, so it
        // cannot lead past the end.
        for (DWORD i = 0; i < state->dwNumberOfPhys && i < WLAN_MAX_PHY_INDEX; ++i)
            if (state->PhyRadioState[i].dot11SoftwareRadioState == dot11_radio_state_on) on = true;
    } else if (r == ERROR_NOT_SUPPORTED) {
        ovel::Trace(L"Querying radio state is not supported.");
    }
    // Freed outside the branches, so the buffer is returned whether or not its content was used.
    if (data) ::WlanFreeMemory(data);
    return on;
}

// Sets every PHY's software radio; true when every PHY took it.
bool SetWlanSoftwareRadio(bool on) {
    WlanClient client;
    if (!client.Usable()) return false;
    WLAN_INTERFACE_CAPABILITY* capability = nullptr;
    if (::WlanGetInterfaceCapability(client.Handle(), &client.Interface(), nullptr, &capability) != ERROR_SUCCESS ||
        !capability)
        return false;
    // The count is copied out so that the capability block can be freed before the loop, which has
    // an early return.
    DWORD phys = capability->dwNumberOfSupportedPhys;
    ::WlanFreeMemory(capability);
    for (DWORD i = 0; i < phys; ++i) {
        // The fields are the PHY's index, the software state to set and the hardware state. The
        // last is left unknown because a program cannot set the hardware switch.
        WLAN_PHY_RADIO_STATE state{i, on ? dot11_radio_state_on : dot11_radio_state_off, dot11_radio_state_unknown};
        // The first refusal ends the loop and nothing is rolled back. With three PHYs and a
        // failure at index 1, PHY 0 keeps the new state, PHY 2 is untouched and the result is
        // false.
        if (::WlanSetInterface(client.Handle(), &client.Interface(), wlan_intf_opcode_radio_state, sizeof(state),
                               &state, nullptr) != ERROR_SUCCESS)
            return false;
    }
    // An interface that reports no PHYs gives false, since nothing was switched.
    return phys > 0;
}

// ---- Mobile Broadband ----

// COM for this thread, the interface manager and the ID of the last listed
// interface; usable only when every step worked.
class MbnSession {
public:
    MbnSession() {
        // A thread already in another apartment can still use the objects.
        if (FAILED(com_.Result()) && com_.Result() != RPC_E_CHANGED_MODE) return;
        if (FAILED(::CoCreateInstance(mbn::kClsidMbnInterfaceManager, nullptr, CLSCTX_ALL,
                                      __uuidof(IMbnInterfaceManager), &manager_)))
            return;
        SAFEARRAY* interfaces = nullptr;
        if (FAILED(manager_->GetInterfaces(&interfaces)) || !interfaces) return;
        // These start values describe an empty range. If the bounds cannot be read, or the array
        // has no elements, upper stays below lower and the session remains unusable.
        LONG lower = 0, upper = -1;
        ::SafeArrayGetLBound(interfaces, 1, &lower);
        ::SafeArrayGetUBound(interfaces, 1, &upper);
        bool ok = upper >= lower;
        // Each pass overwrites the ID, so of two interfaces the second is chosen. One failing step
        // stops the loop and makes the whole session unusable, even if an earlier interface had
        // already supplied an ID.
        for (LONG i = lower; ok && i <= upper; ++i) {
            IUnknown* element = nullptr;
            ComPtr<IMbnInterface> mbn_interface;
            BSTR id = nullptr;
            MBN_READY_STATE ready{};
            // The array hands out a counted reference, which is released below on success and
            // failure alike. The ready state itself is not examined; only the success of the query
            // counts.
            ok = SUCCEEDED(::SafeArrayGetElement(interfaces, &i, &element)) && element &&
                 SUCCEEDED(element->QueryInterface(__uuidof(IMbnInterface), &mbn_interface)) &&
                 SUCCEEDED(mbn_interface->get_InterfaceID(&id)) && SUCCEEDED(mbn_interface->GetReadyState(&ready));
            if (ok && id) interface_id_ = id;
            ::SysFreeString(id);
            if (element) element->Release();
        }
        ::SafeArrayDestroy(interfaces);
        usable_ = ok && !interface_id_.empty();
    }
    ~MbnSession() {
        // The manager has to be released while COM is still initialized on this thread; com_ is
        // destroyed after this body.
        manager_.Reset();
    }
    MbnSession(const MbnSession&) = delete;
    MbnSession& operator=(const MbnSession&) = delete;

    // The radio of the chosen interface; null when it cannot be had.
    ComPtr<IMbnRadio> Radio() {
        ComPtr<IMbnRadio> radio;
        if (!usable_) return radio;
        ComPtr<IMbnInterface> mbn_interface;
        // The interface is fetched again by its stored ID, so one removed since the constructor
        // ran yields a null radio.
        if (FAILED(manager_->GetInterface(interface_id_.c_str(), &mbn_interface)) || !mbn_interface) return radio;
        // If the interface offers no radio, the conversion leaves the pointer null, and callers
        // test for that.
        mbn_interface.As(&radio);
        return radio;
    }

private:
    ovel::ComScope com_;  // first: outlives the manager
    ComPtr<IMbnInterfaceManager> manager_;
    std::wstring interface_id_;
    bool usable_ = false;
};

// ---- BtToggle ----

constexpr DWORD kBtToggleWaitMs = 8000;
// As an unsigned exit code this is 0xFFFFFFFF.
constexpr DWORD kBtToggleFailed = static_cast<DWORD>(-1);

bool OnWow64OrWin64() {
#ifdef _WIN64
    return true;  // a 64-bit library runs on 64-bit Windows only
#else
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, BOOL*);
    // Looked up at run time, so the library still loads where the function is absent; its absence
    // is then taken as 32-bit Windows.
    auto fn = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    BOOL wow = FALSE;
    // True needs all three: the function exists, the call succeeds and the process runs under
    // WOW64.
    return fn && fn(::GetCurrentProcess(), &wow) && wow;
#endif
}

// Runs BtToggle from the suite's folder with one argument and waits up to
// 8000 ms; its exit code, or nullopt when it did not start or end in time.
std::optional<DWORD> RunBtToggle(const wchar_t* argument) {
    // The choice follows Windows, not the library: a 32-bit library on 64-bit Windows starts
    // BtToggle64.exe.
    std::wstring program = LibraryFolder() + (OnWow64OrWin64() ? L"BtToggle64.exe" : L"BtToggle.exe");
    // The quotes keep a folder name with spaces together as one argument. The text is a modifiable
    // string because CreateProcessW may write into its command line.
    std::wstring command = L"\"" + program + L"\" " + argument;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        ovel::TraceFormat(L"CreateProcess Error [%d]", static_cast<int>(::GetLastError()));
        return std::nullopt;
    }
    // From here on the wrappers close both handles on every return.
    ovel::UniqueHandle process_handle(process.hProcess);
    ovel::UniqueHandle thread_handle(process.hThread);
    // After a timeout the program is not ended: closing its handles leaves it running, and it may
    // still switch the radio later.
    if (::WaitForSingleObject(process.hProcess, kBtToggleWaitMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = kBtToggleFailed;
    if (!::GetExitCodeProcess(process.hProcess, &code)) return std::nullopt;
    return code;
}

}  // namespace
}  // namespace hwfeat

HWFEAT_API int HWFEAT_CALL GetWirelessLanEnableStatus_WINAPI(int* state) {
    // A failed query also counts as off. The function returns 1 in either case, so a caller cannot
    // tell an unreadable radio from one that is switched off.
    int on = hwfeat::QueryWlanSoftwareRadio() ? 1 : 0;
    if (state) *state = on;
    return 1;
}

HWFEAT_API int HWFEAT_CALL SetWirelessLanEnable_WINAPI(int enable) {
    // The status is written and the display manager notified before the radio is touched, so both
    // happen even when the switch then fails. The return value speaks only for the radio.
    hwfeat::WriteWirelessStatus(hwfeat::SoftwareRadioSet());
    hwfeat::NotifyDisplayManager();
    return hwfeat::SetWlanSoftwareRadio(enable != 0) ? 1 : 0;
}

HWFEAT_API int HWFEAT_CALL GetMbnSWRadioState(unsigned* state) {
    // The all-ones value marks an unknown state. It reaches the caller through the pointer too,
    // together with a return of 0.
    unsigned value = static_cast<unsigned>(-1);
    {
        // The inner block ends the session, and with it this use of COM, before the result is
        // handed out.
        hwfeat::MbnSession session;
        MBN_RADIO radio_state{};
        // A state other than on or off is treated like a failed query and leaves the value
        // unknown.
        if (auto radio = session.Radio(); radio && SUCCEEDED(radio->get_SoftwareRadioState(&radio_state)) &&
                                          (radio_state == MBN_RADIO_OFF || radio_state == MBN_RADIO_ON))
            value = radio_state == MBN_RADIO_ON ? 1u : 0u;
    }
    if (state) *state = value;
    return value == static_cast<unsigned>(-1) ? 0 : 1;
}

HWFEAT_API int HWFEAT_CALL SetMbnSWRadioState(int on) {
    hwfeat::WriteWirelessStatus(hwfeat::SoftwareRadioSet());
    hwfeat::MbnSession session;
    // Declared after the session, so it is released before the session closes COM.
    auto radio = session.Radio();
    ULONG request = 0;
    // The request runs asynchronously: 1 means that it was accepted, not that the radio has
    // already changed. The request number is not used further.
    return radio && SUCCEEDED(radio->SetSoftwareRadioState(on ? MBN_RADIO_ON : MBN_RADIO_OFF, &request)) ? 1 : 0;
}

HWFEAT_API int HWFEAT_CALL GetBluetoothEnableStatus_Win8(unsigned* state) {
    auto code = hwfeat::RunBtToggle(L"/get");
    // 2 is the unknown state. Exit code 1 becomes 1 and exit code 2 becomes 0; another code, a
    // failed start or a timeout keeps the 2 and returns 0.
    unsigned value = 2;
    if (code == 1u) value = 1;
    else if (code == 2u) value = 0;
    if (state) *state = value;
    return value == 2 ? 0 : 1;
}

HWFEAT_API int HWFEAT_CALL SetBluetoothEnable_Win8(int enable) {
    auto code = hwfeat::RunBtToggle(enable ? L"/on" : L"/off");
    // Any exit code but 0xFFFFFFFF counts as success, so 0 and 2 both give 1. A program that did
    // not start or end in time gives 0.
    return code && *code != hwfeat::kBtToggleFailed ? 1 : 0;
}
