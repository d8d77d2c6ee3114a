/*
 * Gives the BIOS feature tests a cleared machine state to start from and readers for what the
 * engine leaves behind. SetUp clears the registry keys and the saved scheme file before it builds
 * the command catalogue; TearDown releases the engine and its features first and clears the same
 * state last. In between, a test pushes commands by name and compares their results with the
 * simulated BIOS values, the BIOS and tool call logs and the power scheme store. The window and
 * folder helpers are created by the tests that need them and clean up in their destructors.
 */
#include "bios_feature_fixture.h"

#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/system/bios_feature_commands.h>
#include <ovelcmd/system/fast_start.h>
#include <ovelcmd/system/ffsr.h>
#include <ovelcmd/system/isct.h>

#include <scheme_store.h>
#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>

#include <sddl.h>

#include <cstdio>
#include <fstream>

namespace bios1test {

namespace {

// HKEY_LOCAL_MACHINE outlives the test process, so this runs before and after each test: a run
// that was cut short must not decide the next one's first status. The game mode key loses just its
// one value, the others go as whole trees.
void ClearMachineState() {
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kFastStartKey);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kFfsrKey);
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, ovelcmd::kGameModeKey, L"GameMode");
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kIsctKey);
    ::DeleteFileW(ovelcmd::PreviousSchemeFilePath().c_str());
}

// Works depth first, because RemoveDirectoryW takes an empty directory only. The find handle is
// closed before that call, since an open one keeps the directory in use. A folder that does not
// exist is no error, and failed deletions are not reported.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // Following these two entries would recurse into the same folder without end or climb
            // into the parent and delete there.
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
            else ::DeleteFileW(path.c_str());
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(folder.c_str());
}

// Text that does not parse becomes a zero GUID without any failure here.
GUID Guid(const std::wstring& text) { return powersim::ParseGuid(text).value_or(GUID{}); }

}  // namespace

SettingChangeWindow::SettingChangeWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    // A second object in the same process finds the class already registered; that call fails, its
    // result is ignored and the existing class is used.
    wc.lpszClassName = L"Bios1SettingChangeWindow";
    ::RegisterClassW(&wc);
    // A null parent makes this a top-level window, which broadcasts reach; a message-only window
    // would not get them. It is never shown. Passing `this` lets Proc find the object.
    hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"Bios1 setting change", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                              nullptr, wc.hInstance, this);
    EXPECT_NE(hwnd_, nullptr);
}

SettingChangeWindow::~SettingChangeWindow() {
    // DestroyWindow works only on the thread that created the window, so the object must end on
    // the thread it began on.
    if (hwnd_) ::DestroyWindow(hwnd_);
}

LRESULT CALLBACK SettingChangeWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<SettingChangeWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // `self` is still null for messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO.
    // A change that names an action in wParam or a section in lParam is not counted.
    if (self && message == WM_SETTINGCHANGE && wParam == 0 && lParam == 0) ++self->count_;
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

TempFolder::TempFolder() {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // The process id keeps parallel test processes apart, e.g. "bios1 4120" for process 4120. Two
    // objects in one process would share the folder, so one must end before the next begins.
    path_ = std::wstring(temp) + L"bios1 " + std::to_wstring(::GetCurrentProcessId());
    // Removes what an earlier process with the same id may have left.
    RemoveTree(path_);
    ::CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::wstring TempFolder::AddRecorder(const std::wstring& name) const {
    const std::wstring to = path_ + L"\\" + name;
    EXPECT_TRUE(::CopyFileW((testsupport::SuiteDir() + L"DevCon.exe").c_str(), to.c_str(), FALSE));
    return to;
}

std::wstring TempFolder::AddFile(const std::wstring& name, const std::string& content) const {
    const std::wstring to = path_ + L"\\" + name;
    // Binary mode writes the bytes as given, so callers supply "\r\n" themselves.
    FILE* file = ::_wfopen(to.c_str(), L"wb");
    EXPECT_NE(file, nullptr);
    if (file) {
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    return to;
}

void SetChassisType(int chassisType) {
    // The old entry goes first because the new one is appended, and the engine's model information
    // is refreshed last so that it sees the new type.
    simnb::DeleteValue(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", std::to_wstring(chassisType));
    ovelcmd::InitPcModelInfo();
}

void BiosFeatureTest::SetUp() {
    ClearMachineState();
    ovelcmd::BuildCommandCatalogue();
    // Code 8 is the one the FFSR cases call Windows 7; tests for another Windows set their own
    // after this.
    ovelcmd::SetFfsrOsVersionCode(8);
    ovelcmd::FastStartStatus() = 0;
}

void BiosFeatureTest::TearDown() {
    OVELCMD_Release();
    ovelcmd::ReleaseFastStart();
    ovelcmd::ReleaseFfsr();
    ovelcmd::ReleaseIsct();
    ClearMachineState();
}

// Tests read statuses right after this returns, so they rely on the command having finished by
// then. The checks are EXPECTs because an ASSERT cannot be used in a function that returns a
// value.
OVELCMD_HANDLE BiosFeatureTest::Push(const wchar_t* name) {
    OVELCMD_HANDLE command = OVELCMD_GetCommand(name);
    EXPECT_NE(command, 0u) << "no command " << ::testing::PrintToString(std::wstring(name));
    EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
    return command;
}

void BiosFeatureTest::SetBios(const wchar_t* name, DWORD value) { simnb::SetDword(L"Bios", name, value); }

DWORD BiosFeatureTest::Bios(const wchar_t* name, DWORD fallback) { return simnb::GetDword(L"Bios", name, fallback); }

std::vector<std::wstring> BiosFeatureTest::BiosCalls(int function) {
    wchar_t prefix[8];
    // Function 0x66 gives the prefix "66:", which must stand at the very start of a logged line.
    std::swprintf(prefix, 8, L"%02X:", function);
    std::vector<std::wstring> out;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

void BiosFeatureTest::ClearBiosCalls() { simnb::DeleteValue(L"Bios", L"Calls"); }

std::vector<std::wstring> BiosFeatureTest::ToolCalls() { return simnb::GetLines(L"Recorder", L"Calls"); }

std::vector<std::wstring> BiosFeatureTest::SchemeCalls() { return simnb::GetLines(powersim::kComponent, L"Calls"); }

std::vector<std::wstring> BiosFeatureTest::Schemes() {
    powersim::StoreAccess store;
    std::vector<std::wstring> out;
    for (const GUID& g : store.Schemes()) out.push_back(powersim::GuidText(g));
    return out;
}

std::wstring BiosFeatureTest::ActiveScheme() {
    powersim::StoreAccess store;
    const std::optional<GUID> active = store.Active();
    return active ? powersim::GuidText(*active) : std::wstring();
}

std::optional<DWORD> BiosFeatureTest::SchemeValue(const std::wstring& scheme, const wchar_t* subgroup,
                                                  const wchar_t* setting, bool ac) {
    powersim::StoreAccess store;
    const GUID sub = Guid(subgroup);
    DWORD value = 0;
    // Any read error counts as "no value", not just a missing setting.
    if (store.ReadIndex(Guid(scheme), &sub, Guid(setting), ac, &value) != ERROR_SUCCESS) return std::nullopt;
    return value;
}

void BiosFeatureTest::SetSchemeValue(const std::wstring& scheme, const wchar_t* subgroup, const wchar_t* setting,
                                     bool ac, DWORD value) {
    powersim::StoreAccess store;
    const GUID sub = Guid(subgroup);
    store.WriteIndex(Guid(scheme), &sub, Guid(setting), ac, value);
}

std::optional<DWORD> BiosFeatureTest::MachineDword(const wchar_t* key, const wchar_t* name) {
    return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, key, name);
}

// Read straight from the hive of this process's account (the user the engine
// falls back to), found from the token rather than the engine's own lookup.
std::wstring BiosFeatureTest::StartPowerButtonAction() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return L"no token";
    // The structure is followed by the SID it points to; a SID takes at most 68 bytes, so 256 are
    // enough.
    alignas(TOKEN_USER) BYTE buffer[256] = {};
    DWORD size = 0;
    const bool read = ::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    ::CloseHandle(token);
    wchar_t* sid = nullptr;
    // The failure texts can never equal a number, so a test's comparison fails and shows the
    // reason. An empty result means that the value is absent.
    if (!read || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) return L"no SID";
    const std::wstring path = std::wstring(sid) + L"\\" + ovelcmd::kExplorerAdvancedKey;
    ::LocalFree(sid);
    const std::optional<DWORD> value =
        testsupport::RegGetDword(HKEY_USERS, path, L"Start_PowerButtonAction", 0);
    return value ? std::to_wstring(*value) : std::wstring();
}

}  // namespace bios1test
