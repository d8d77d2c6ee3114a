// The engine's wired-network module: the binding of the wired-network
// library, the adapter refresh and the operations the CmdWiredNetwork
// commands and the wired menu probes build on. Used only on the command
// thread, one command at a time.
#pragma once

#include <ovel/wired/wired_records.h>

#include <windows.h>

#include <string>
#include <vector>

namespace ovelcmd {

struct WiredNetworkState {
    HMODULE library = nullptr;
    AdapterInfoStr* currentAdapter = nullptr;  // the library's; kept, never read
    int lastRetrieveResult = 1;                // 0: a wired adapter is usable
    int staticIpFlag = 0;
    bool initialised = false;
    int users = 0;
};

WiredNetworkState& WiredNetwork() noexcept;

// A library function, looked up at every use; null without the library or
// the export.
template <typename Fn>
Fn WiredEntry(const char* name) noexcept {
    HMODULE library = WiredNetwork().library;
    if (!library) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

struct WiredProfileRecord {
    ProfileStr* profile;  // the library's, valid for this command run
    int CurrentUse;
    int Activated;
};

// OVELCMD_Init: raises the users count; the first time, loads the library
// from the engine's folder and refreshes the adapter. OVELCMD_Release lowers
// the count and frees the library when it reaches 0.
void InitWiredNetwork();
void ReleaseWiredNetwork() noexcept;

// Returns the last retrieve result.
int RefreshWiredAdapter() noexcept;

std::vector<WiredProfileRecord> RetrieveProfileRecords();
// The first profile whose name equals `name` exactly; null when none does.
ProfileStr* FindProfileByName(const std::wstring& name);
IPInfoStr GetCurrentIPSetting();
int IsProfileNameValid(int key, const std::wstring& name);
// `errorCode` is written only when the answer is 0.
int IsIPSettingValid(const IPInfoStr& settings, int& errorCode);

// Writes `text` into a field with its NUL; false, leaving the field as it
// was, when the text does not fit.
template <size_t N>
[[nodiscard]] bool WriteField(wchar_t (&field)[N], const std::wstring& text) noexcept {
    if (text.size() >= N) return false;
    for (size_t i = 0; i < N; ++i) field[i] = i < text.size() ? text[i] : L'\0';
    return true;
}

// A field's text up to its NUL, never past its width.
template <size_t N>
std::wstring ReadField(const wchar_t (&field)[N]) {
    size_t length = 0;
    while (length < N && field[length] != L'\0') ++length;
    return std::wstring(field, length);
}

// Names that the profile list, split on "/" and "|", could not carry.
[[nodiscard]] bool NameFitsProfileList(const std::wstring& name) noexcept;

}  // namespace ovelcmd
