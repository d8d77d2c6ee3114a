/*
 * Holds the application-wide part of the layer: the application object with its message loop and
 * stored settings, and free functions for module handles, window classes and message boxes.
 * Constructing a CWinApp publishes it through a global pointer, which AfxGetApp, AfxGetMainWnd and
 * AfxMessageBox then use. Settings go to an INI file until SetRegistryKey supplies a non-empty
 * key, and to the current user's registry after that, so it has to run before the first read or
 * write meant for the registry.
 */
#include <ovelmfc/app.h>

#include <ovel/registry.h>
#include <ovel/unique_handle.h>

#include <mutex>
#include <set>

// Supplied by the linker; its address is the load address of the module this code is linked into,
// which serves as its HINSTANCE.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// Not owned; the most recently constructed application object.
CWinApp* g_app = nullptr;
// Null means resources come from this module itself.
HINSTANCE g_resources = nullptr;

// Strips the folder and the last extension: C:\Apps\tool.v2.exe gives tool.v2. The name is empty
// if the path can't be read.
std::wstring ModuleBaseName(HINSTANCE module) {
    wchar_t path[MAX_PATH * 2] = {};
    DWORD n = ::GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
    std::wstring name(path, n);
    size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return name;
}

// HKCU\Software\<key>\<profile>\<section>, opened or created.
ovel::UniqueRegKey OpenSectionKey(const std::wstring& key, const std::wstring& profile, LPCWSTR section, bool create) {
    std::wstring path = L"Software\\" + key + L"\\" + profile + L"\\" + section;
    ovel::UniqueRegKey k;
    // The return codes are not examined here; callers test the returned handle instead.
    if (create)
        ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, k.put(), nullptr);
    else
        ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, k.put());
    return k;
}

}  // namespace

CWinApp::CWinApp(LPCWSTR appName) {
    g_app = this;
    m_hInstance = AfxGetInstanceHandle();
    exe_name_ = ModuleBaseName(m_hInstance);
    app_name_ = appName ? appName : exe_name_;
    profile_name_ = exe_name_ + L".INI";
    // The public pointers refer into the string members, so they must be set again whenever those
    // strings change.
    m_pszExeName = exe_name_.c_str();
    m_pszAppName = app_name_.c_str();
    m_pszProfileName = profile_name_.c_str();
}

CWinApp::~CWinApp() {
    // A later object may have taken over the pointer, and must stay registered.
    if (g_app == this) g_app = nullptr;
}

int CWinApp::ExitInstance() { return m_nQuitCode; }

int CWinApp::Run() {
    MSG msg;
    for (;;) {
        // Zero means WM_QUIT, whose wParam becomes the exit code. A negative value is an error,
        // which ends the loop and leaves m_nQuitCode as it was.
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            m_nQuitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (got < 0) break;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return ExitInstance();
}

void CWinApp::SetRegistryKey(LPCWSTR key) {
    registry_key_ = key ? key : L"";
    // In the registry the application name serves as a subkey, in place of the INI file name.
    profile_name_ = app_name_;
    m_pszRegistryKey = registry_key_.c_str();
    m_pszProfileName = profile_name_.c_str();
}

UINT CWinApp::GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue) {
    if (registry_key_.empty())
        return ::GetPrivateProfileIntW(section, entry, defaultValue, profile_name_.c_str());
    ovel::UniqueRegKey k = OpenSectionKey(registry_key_, profile_name_, section, false);
    if (!k) return static_cast<UINT>(defaultValue);
    // A negative number survives as its bit pattern: -1 comes back as 0xFFFFFFFF, which the caller
    // can cast to int.
    return ovel::ReadRegistryDword(k.get(), entry).value_or(static_cast<DWORD>(defaultValue));
}

CString CWinApp::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue) {
    if (registry_key_.empty()) {
        // INI values are cut off at 4095 characters plus the terminator.
        wchar_t buffer[4096] = {};
        ::GetPrivateProfileStringW(section, entry, defaultValue ? defaultValue : L"", buffer,
                                   static_cast<DWORD>(std::size(buffer)), profile_name_.c_str());
        return CString(buffer);
    }
    ovel::UniqueRegKey k = OpenSectionKey(registry_key_, profile_name_, section, false);
    if (!k) return CString(defaultValue);
    const ovel::RegistryValueShape shape = ovel::QueryRegistryValueShape(k.get(), entry);
    // A missing value or one of another type, such as a DWORD written by WriteProfileInt, yields
    // the default.
    if (!shape.Present() || shape.type != REG_SZ) return CString(defaultValue);
    const auto value = ovel::ReadRegistryText(k.get(), entry, shape.bytes, ovel::RegistryTextType::kAny);
    return CString(value ? value->c_str() : L"");
}

BOOL CWinApp::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value) {
    if (registry_key_.empty()) {
        CString text;
        // INI files hold only text, so the number is stored in decimal, which
        // GetPrivateProfileIntW parses again.
        text.Format(L"%d", value);
        return ::WritePrivateProfileStringW(section, entry, text, profile_name_.c_str());
    }
    ovel::UniqueRegKey k = OpenSectionKey(registry_key_, profile_name_, section, true);
    DWORD v = static_cast<DWORD>(value);
    return k && ::RegSetValueExW(k.get(), entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v)) ==
                    ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value) {
    if (registry_key_.empty()) return ::WritePrivateProfileStringW(section, entry, value, profile_name_.c_str());
    ovel::UniqueRegKey k = OpenSectionKey(registry_key_, profile_name_, section, true);
    if (!k) return FALSE;
    // A null value deletes the entry, as WritePrivateProfileStringW does in the INI case. Deleting
    // an entry that doesn't exist returns FALSE.
    if (!value) return ::RegDeleteValueW(k.get(), entry) == ERROR_SUCCESS;
    // The registry wants the size in bytes with the terminator: "abc" takes (3 + 1) * 2 = 8.
    DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(k.get(), entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes) == ERROR_SUCCESS;
}

HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)); }

CWinApp* AfxGetApp() noexcept { return g_app; }

CWnd* AfxGetMainWnd() noexcept { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() noexcept { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

HINSTANCE AfxGetResourceHandle() noexcept { return g_resources ? g_resources : AfxGetInstanceHandle(); }

void AfxSetResourceHandle(HINSTANCE instance) noexcept { g_resources = instance; }

// The class name is built from the module and all the arguments, so equal arguments share one
// class. The returned pointer stays valid because set elements do not move and are never erased
// here.
LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::mutex lock;
    static std::set<std::wstring> names;
    wchar_t name[128];
    HINSTANCE instance = AfxGetInstanceHandle();
    swprintf(name, std::size(name), L"OvelMfc:%p:%x:%p:%p:%p", static_cast<void*>(instance), classStyle,
             static_cast<void*>(cursor), static_cast<void*>(background), static_cast<void*>(icon));
    // Held across lookup, registration and insertion, so two threads can't register the same name
    // at once.
    std::lock_guard<std::mutex> guard(lock);
    auto it = names.find(name);
    if (it != names.end()) return it->c_str();
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = &::DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    // An existing class of this name was registered with the same values, so it can be used as is.
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    return names.insert(name).first->c_str();
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
    HWND owner = CWnd::GetSafeOwner(nullptr);
    // With a dialog open, the box should belong to that dialog and not to the main window beneath
    // it.
    if (owner) owner = ::GetLastActivePopup(owner);
    CWinApp* app = AfxGetApp();
    return ::MessageBoxW(owner, text, app ? app->m_pszAppName : L"", type);
}
