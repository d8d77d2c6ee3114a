// DockChime: switches the device-connection sound of the docking station's
// devices (listed by hardware id in "DockingUSB.ini" beside the program) on
// or off through their no-connect-sound property, or reports the choice in
// "DockSound_on". Exit code always 0.
#include <ovel/module_path.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <windows.h>
#include <setupapi.h>

#include <cwchar>
#include <string>
#include <vector>

// Declared by Windows' SDK from Vista on; MinGW's header leaves the setter out.
extern "C" __declspec(dllimport) BOOL WINAPI SetupDiSetDevicePropertyW(HDEVINFO set, PSP_DEVINFO_DATA device,
                                                                       const DEVPROPKEY* key, DEVPROPTYPE type,
                                                                       const BYTE* buffer, DWORD size, DWORD flags);

namespace {

// DEVPKEY_Device_NoConnectSound.
const DEVPROPKEY kNoConnectSound = {{0xA8B865DD, 0x2E3D, 0x4094, {0xAD, 0x97, 0xE5, 0x93, 0xA7, 0x0C, 0x75, 0xD6}},
                                    17};
// The HID class; with DIGCF_ALLCLASSES every present device is walked.
const GUID kHidClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
// Length of an id up to the product number: "USB\VID_1234&PID_5678" has 21 characters. Whatever
// follows, such as a revision or interface part, does not take part in the match.
constexpr std::size_t kMatchedChars = 21;
// Counts characters with the terminator; a longer entry is cut off.
constexpr DWORD kIniValueChars = 1024;
// The device property system stores a true boolean as the byte 0xFF, not 1. SetSound writes it and
// Report compares with it.
constexpr BYTE kPropertyTrue = 0xFF;

// Setup silences devices just as Off does but takes them from the "Setup" section; the other three
// use "OnOff".
enum class Action { On, Off, Setup, Check };

// The full path matters: for a bare file name the profile functions look in the Windows folder.
// ProgramFolder must end with a separator, since the name is simply appended.
std::wstring IniPath() { return ovel::ProgramFolder() + L"DockingUSB.ini"; }

// Values of keys "1", "2", ... up to the first missing or empty one.
std::vector<std::wstring> SectionIds(const wchar_t* section) {
    std::vector<std::wstring> ids;
    const std::wstring ini = IniPath();
    // The numbering must have no gap: with keys 1 and 3, reading stops at 2 and entry 3 is not
    // used. A missing file gives an empty list.
    for (int key = 1;; ++key) {
        wchar_t value[kIniValueChars] = {};
        ::GetPrivateProfileStringW(section, std::to_wstring(key).c_str(), L"", value, kIniValueChars, ini.c_str());
        if (value[0] == L'\0') break;
        ids.emplace_back(value);
    }
    return ids;
}

// Compares the first 21 characters without letter case, so the entry
// "USB\VID_1234&PID_5678&REV_0100" matches the device "usb\vid_1234&pid_5678". An entry shorter
// than that must equal the whole id. An empty list matches nothing.
bool IsListedDevice(const std::wstring& hardwareId, const std::vector<std::wstring>& listed) {
    for (const std::wstring& id : listed)
        if (::_wcsnicmp(id.c_str(), hardwareId.c_str(), kMatchedChars) == 0) return true;
    return false;
}

// The device's first hardware id; empty when it has none.
std::wstring FirstHardwareId(HDEVINFO set, SP_DEVINFO_DATA& device) {
    // A first guess; the loop enlarges the buffer and asks again when the id list needs more.
    std::vector<BYTE> buffer(256);
    for (;;) {
        DWORD needed = 0;
        if (::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, nullptr, buffer.data(),
                                                static_cast<DWORD>(buffer.size()), &needed))
            break;
        // Retry only if the buffer will really grow; otherwise the loop could repeat the same
        // failing call forever.
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) return {};
        buffer.resize(needed);
    }
    // The two zero bytes form one wide terminator, so the conversion below ends even if the stored
    // data has none. The property is a list of zero-terminated strings, and the conversion stops
    // after the first.
    buffer.push_back(0);
    buffer.push_back(0);
    return reinterpret_cast<const wchar_t*>(buffer.data());
}

// Silencing writes the property as true. Turning the sound on deletes it, through the NULL type
// with no buffer, so the device is back in the state of one that was never silenced. A failure is
// traced and the walk goes on.
void SetSound(HDEVINFO set, SP_DEVINFO_DATA& device, bool silent) {
    ovel::Trace(L"[DockUSB]: Found device.");
    BYTE value = kPropertyTrue;
    const BOOL done = silent ? ::SetupDiSetDevicePropertyW(set, &device, &kNoConnectSound, DEVPROP_TYPE_BOOLEAN,
                                                          &value, sizeof value, 0)
                             : ::SetupDiSetDevicePropertyW(set, &device, &kNoConnectSound, DEVPROP_TYPE_NULL,
                                                          nullptr, 0, 0);
    if (!done) ovel::Trace(L"[DockUSB]: set property error.");
}

// Runs once per listed device and overwrites the same setting, so the last one walked decides: a
// silent device followed by one without the property leaves 1.
void Report(HDEVINFO set, SP_DEVINFO_DATA& device, const std::wstring& hardwareId) {
    ovel::Trace(L"[DockUSB]: Found device - " + hardwareId);
    // Starts as "sound on"; a device without the property makes the read fail and keeps this 1.
    DWORD status = 1;
    BYTE value = 0;
    DEVPROPTYPE type = 0;
    if (::SetupDiGetDevicePropertyW(set, &device, &kNoConnectSound, &type, &value, sizeof value, nullptr, 0) &&
        value == kPropertyTrue) {
        ovel::Trace(L"[DockUSB]: Status Off.");
        status = 0;
    }
    ovel::UniqueRegKey key;
    // The 32-bit view is named explicitly, so the value lands in the same place whether this
    // program is built for 32 or 64 bits. If the key cannot be opened, the old value stays.
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                          nullptr, key.put(), nullptr) == ERROR_SUCCESS) {
        ovel::Trace(L"[DockUSB]: Set Reg status.");
        ::RegSetValueExW(key.get(), L"DockSound_on", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&status),
                         sizeof status);
    }
}

// Reads the list once, then applies the action to each present device whose first hardware id
// matches. The exit code does not show whether a device was found.
void WalkDevices(Action action) {
    const std::vector<std::wstring> listed = SectionIds(action == Action::Setup ? L"Setup" : L"OnOff");
    HDEVINFO set = ::SetupDiGetClassDevsW(&kHidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (set == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA device = {};
    // SetupAPI checks this size and rejects the structure when it is not set.
    device.cbSize = sizeof device;
    // The first failed call ends the walk, normally because the index has passed the last device.
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        const std::wstring hardwareId = FirstHardwareId(set, device);
        if (hardwareId.empty() || !IsListedDevice(hardwareId, listed)) continue;
        switch (action) {
            case Action::On: SetSound(set, device, false); break;
            case Action::Off:
            case Action::Setup: SetSound(set, device, true); break;
            case Action::Check: Report(set, device, hardwareId); break;
        }
    }
    ::SetupDiDestroyDeviceInfoList(set);
}

}  // namespace

// Options are compared with their letter case, so "/on" does nothing. Arguments after the first
// are ignored.
int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 0;
    const std::wstring option = argv[1];
    if (option == L"/On") {
        ovel::Trace(L"[DockUSB]: Turn on.");
        WalkDevices(Action::On);
    } else if (option == L"/Off") {
        ovel::Trace(L"[DockUSB]: Turn off.");
        WalkDevices(Action::Off);
    } else if (option == L"/Setup") {
        ovel::Trace(L"[DockUSB]: Setup.");
        WalkDevices(Action::Setup);
    } else if (option == L"/Check") {
        ovel::Trace(L"[DockUSB]: check.");
        WalkDevices(Action::Check);
    }
    return 0;
}
