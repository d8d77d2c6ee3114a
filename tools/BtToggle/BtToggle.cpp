// BtToggle: switches the Bluetooth radio on or off, or reports its state,
// through the radio support library that the Bluetooth stack names in the
// registry. Answers through the exit code:
//   /on   1 when switched on, else -1
//   /off  2 when switched off, else -1
//   /get  1 on, 2 off, -1 on a failed call or another value
//   anything else: 0, nothing done
// -1 for every argument when the library cannot be used. The switch is the
// whole command-line text after the program, compared without letter case.
// A dialog with no function gives the program a place to run.
#include "resource.h"

#include <ovel/radiosupport/entry_points.h>

#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

constexpr UINT_PTR kStartTimer = 1;
constexpr int kFailed = -1;

struct RadioSupport {
    ovel::UniqueModule module;
    IsBluetoothRadioEnabledFn is_enabled = nullptr;
    BluetoothEnableRadioFn enable_radio = nullptr;
    [[nodiscard]] bool Usable() const { return is_enabled && enable_radio; }
};

std::wstring SupportDllPath() {
    wchar_t path[260] = {};
    DWORD size = sizeof(path) - sizeof(wchar_t);  // at most 520 bytes
    DWORD type = 0;
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, radiosupport::kRadioSupportKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return {};
    LSTATUS r = ::RegQueryValueExW(key.get(), radiosupport::kSupportDllValue, nullptr, &type,
                                   reinterpret_cast<BYTE*>(path), &size);
    key.reset();
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    std::wstring text(path, wcsnlen(path, size / sizeof(wchar_t)));
    if (text.find(L'%') != std::wstring::npos) {
        wchar_t expanded[512] = {};
        DWORD n = ::ExpandEnvironmentStringsW(text.c_str(), expanded, static_cast<DWORD>(std::size(expanded)));
        text = n > 0 && n <= std::size(expanded) ? std::wstring(expanded) : std::wstring();
    }
    ::OutputDebugStringW(text.c_str());
    return text;
}

void LoadRadioSupport(RadioSupport* rs) {
    std::wstring path = SupportDllPath();
    if (path.empty()) return;
    rs->module.reset(::LoadLibraryW(path.c_str()));
    if (rs->module) {
        rs->is_enabled = reinterpret_cast<IsBluetoothRadioEnabledFn>(
            reinterpret_cast<void*>(::GetProcAddress(rs->module.get(), "IsBluetoothRadioEnabled")));
        rs->enable_radio = reinterpret_cast<BluetoothEnableRadioFn>(
            reinterpret_cast<void*>(::GetProcAddress(rs->module.get(), "BluetoothEnableRadio")));
    }
    if (!rs->is_enabled) ::OutputDebugStringW(L"[BT] m_BthIsRadioEnabled NULL");
    if (!rs->enable_radio) ::OutputDebugStringW(L"[BT] m_BthEnableRadio NULL");
}

// The command-line text after the program token.
std::wstring Arguments() {
    const wchar_t* p = ::GetCommandLineW();
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

int GetRadio(const RadioSupport& rs) {
    DWORD value = 0;
    DWORD r = rs.is_enabled(&value);
    wchar_t line[64];
    if (r != 0) {
        swprintf(line, std::size(line), L"[BT] Errvalue : %d", static_cast<int>(r));
        ::OutputDebugStringW(line);
        return kFailed;
    }
    if (value == 1) {
        ::OutputDebugStringW(L"[BT] get on");
        return 1;
    }
    if (value == 0) {
        ::OutputDebugStringW(L"[BT] get off");
        return 2;
    }
    swprintf(line, std::size(line), L"[BT] get value : %d", static_cast<int>(value));
    ::OutputDebugStringW(line);
    return kFailed;
}

// Runs the switch; false for an unknown one.
bool RunOperation(const std::wstring& argument, int* exit_code) {
    bool on = ovel::EqualsNoCase(argument, L"/on");
    bool off = ovel::EqualsNoCase(argument, L"/off");
    bool get = ovel::EqualsNoCase(argument, L"/get");
    RadioSupport rs;
    LoadRadioSupport(&rs);
    if (!rs.Usable()) {
        *exit_code = kFailed;
        return true;
    }
    if (on) *exit_code = rs.enable_radio(1) == 0 ? 1 : kFailed;
    else if (off) *exit_code = rs.enable_radio(0) == 0 ? 2 : kFailed;
    else if (get) *exit_code = GetRadio(rs);
    else return false;
    return true;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        ::SetTimer(dialog, kStartTimer, 100, nullptr);
        return TRUE;
    case WM_TIMER:
        if (wparam == kStartTimer) {
            ::KillTimer(dialog, kStartTimer);
            int code = 0;
            if (RunOperation(Arguments(), &code)) ::ExitProcess(static_cast<UINT>(code));
            ::EndDialog(dialog, IDOK);
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) ::EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int) {
    ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_BTTOGGLE_DIALOG), nullptr, DialogProc, 0);
    return 0;
}
