/*
 * Drives the hotspot through functions looked up by name in a loaded library, and keeps the
 * hotspot's settings in the machine registry. Reads of the name, key and running state go to the
 * library, while a new name and key are checked for length, stored in the registry, and only then
 * handed to the library. Start and stop are put off to a timer tick, which ends by pushing the
 * SetNotify command. Library initialisation rests on one shared flag, and the registry access here
 * uses the 32-bit view, so 32-bit and 64-bit processes meet the same values.
 */
#include <ovelcmd/network/mobile_ap.h>

#include <ovelcmd/engine/model_startup.h>
#include <ovelcmd/engine/params.h>
#include <ovelcmd/ovelcmd.h>

#include <ovel/hotspot/hotspot_core.h>
#include <ovel/registry.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include "mobile_ap_seams.h"

#include <windows.h>
#include <sddl.h>
#include <wincrypt.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace ovelcmd {

namespace {

constexpr UINT kHotspotEventMessage = 0x460;
constexpr wchar_t kSettingsHubTitle[] = L"_Korvane Settings Hub";
constexpr wchar_t kSettingsKey[] = L"Software\\Korvane\\OvelSettings";
constexpr wchar_t kMobileApKey[] = L"Software\\Korvane\\settingshub\\MobileAP";
constexpr DWORD kTimedDelayMs = 100;
// Room for 32 characters and the terminator; likewise 63 and the terminator for the key below.
constexpr int kNameReadChars = 33;
constexpr int kKeyReadChars = 64;
constexpr size_t kNameWriteChars = 34;
constexpr size_t kKeyWriteChars = 64;
constexpr size_t kMaxNameBytes = 32;
constexpr size_t kMinKeyChars = 8;
constexpr size_t kMaxKeyChars = 63;

// Looks the function up afresh on every call and gives null when the library or the export is
// absent, so callers test the result before use. Nothing checks Fn against the real export: a
// wrong type compiles and fails only when called.
template <typename Fn>
Fn Export(const char* name) noexcept {
    HMODULE module = HotspotLibrary();
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// SecureZeroMemory is used because a plain memset before destruction may be optimised away. The
// string keeps its length and holds zeros afterwards, so wipe only after the last use.
void Wipe(std::wstring& text) noexcept { ::SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t)); }
void Wipe(std::string& text) noexcept { ::SecureZeroMemory(text.data(), text.size()); }

// Created when missing, with the key's inherited security.
ovel::UniqueRegKey CreateSuiteKey(const wchar_t* path) noexcept {
    ovel::UniqueRegKey key;
    // An existing key is opened with its values intact. On failure the holder is emptied, so
    // callers need only test the returned key.
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                          key.put(), nullptr) != ERROR_SUCCESS)
        key.reset();
    return key;
}

// Without the export, name is left as the caller passed it; when the library's call fails, it is
// cleared.
bool GetHotspotName(std::wstring& name) {
    auto get = Export<hotspot_core::GetTextFn>("GetAPName");
    if (!get) return false;
    wchar_t buffer[kNameReadChars] = {};
    if (!get(buffer, kNameReadChars)) {
        name.clear();
        return false;
    }
    // Forces a terminator even if the library filled all 33 places, so the assignment below cannot
    // run past the buffer.
    buffer[kNameReadChars - 1] = 0;
    name = buffer;
    return true;
}

// The library's success result is ignored: the buffer starts zeroed, so a call that writes nothing
// yields an empty key. The stack copy is wiped before returning, and the caller has to wipe the
// returned string.
std::wstring GetHotspotKey() {
    auto get = Export<hotspot_core::GetTextFn>("GetAPKey");
    if (!get) return {};
    wchar_t buffer[kKeyReadChars] = {};
    (void)get(buffer, kKeyReadChars);
    buffer[kKeyReadChars - 1] = 0;
    std::wstring key = buffer;
    ::SecureZeroMemory(buffer, sizeof buffer);
    return key;
}

// Hands the library a zero-filled copy of the text, with chars as the limit including the
// terminator. Does nothing when the export is missing.
void PassText(const char* exportName, const std::wstring& text, size_t chars) noexcept {
    auto set = Export<hotspot_core::SetTextFn>(exportName);
    if (!set) return;
    wchar_t buffer[kNameWriteChars > kKeyWriteChars ? kNameWriteChars : kKeyWriteChars] = {};
    // A 63-character key with chars at 64 is copied whole; a text of 64 or more would be cut to
    // 63. The place after the copied text stays zero and ends the string.
    const size_t n = text.size() < chars ? text.size() : chars - 1;
    text.copy(buffer, n);
    set(buffer);
    ::SecureZeroMemory(buffer, sizeof buffer);
}

// The store of the hotspot's name and key. The key is sealed for the
// machine, so any account that may read the value may unseal it: only the
// local system and administrators may open the store. A store made earlier
// with inherited rights gets this access list at the engine's start
// (ProtectHotspotStore) and at every write.
ovel::UniqueLocal<PSECURITY_DESCRIPTOR> StoreAccess() noexcept {
    // P shuts out entries inherited from the parent key. The two entries grant full key access
    // (KA) to the local system (SY) and the administrators (BA), and OICI hands them down to
    // subkeys.
    constexpr wchar_t kStoreAccess[] = L"D:P(A;OICI;KA;;;SY)(A;OICI;KA;;;BA)";
    ovel::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kStoreAccess, SDDL_REVISION_1, descriptor.put(),
                                                                nullptr))
        descriptor.reset();
    return descriptor;
}

// The protected flag keeps the parent's inheritable entries from being merged in. The key must
// have been opened with WRITE_DAC, which KEY_ALL_ACCESS includes.
bool SetStoreAccess(HKEY key, PSECURITY_DESCRIPTOR descriptor) noexcept {
    return ::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, descriptor) ==
           ERROR_SUCCESS;
}

// Returns an open store only once its access list is in place; on any failure the result is empty,
// so no value can be written under looser rights.
ovel::UniqueRegKey CreateHotspotStore() noexcept {
    ovel::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor = StoreAccess();
    if (!descriptor) {
        ::OutputDebugStringW(L"[MobileAP] store access list not built: nothing written\n");
        return {};
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    ovel::UniqueRegKey key;
    // The security attributes count only when this call creates the key. An existing key keeps its
    // old list, which is why SetStoreAccess follows in both cases.
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMobileApKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                          &attributes, key.put(), nullptr) != ERROR_SUCCESS) {
        key.reset();
    } else if (!SetStoreAccess(key.get(), descriptor.get())) {
        ::OutputDebugStringW(L"[MobileAP] store not protected: nothing written\n");
        key.reset();
    }
    descriptor.reset();
    return key;
}

// The value is stored as given, without a range check: 1 becomes the DWORD 1, and -1 would become
// 0xFFFFFFFF.
bool WriteHotspotSetting(int value) noexcept {
    ovel::UniqueRegKey key = CreateSuiteKey(kSettingsKey);
    if (!key) return false;
    const DWORD v = static_cast<DWORD>(value);
    return ::RegSetValueExW(key.get(), L"wasOff", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) ==
           ERROR_SUCCESS;
}

// Null means the real RegSetValueExW. Shared by the whole process, so a writer set here affects
// every later store write until null is set again.
std::atomic<seams::StoreValueWriter> g_store_writer{nullptr};

LSTATUS WriteStoreValue(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD bytes) noexcept {
    // Loaded once, so the null test and the call see the same pointer even if another thread
    // changes it in between.
    const seams::StoreValueWriter writer = g_store_writer.load();
    return writer ? writer(key, name, type, data, bytes) : ::RegSetValueExW(key, name, 0, type, data, bytes);
}

// A value of the store as it was before a write; none when it was missing.
struct FormerValue {
    // False tells PutBack to delete the value; type and data then mean nothing.
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Nothing when the value is there but cannot be read: it could not be put back.
std::optional<FormerValue> ReadFormerValue(HKEY key, const wchar_t* name) {
    const ovel::RegistryValueShape shape = ovel::QueryRegistryValueShape(key, name);
    // A missing value is a valid former state, returned with present false, unlike the empty
    // optional that stops the caller from writing at all.
    if (shape.status == ERROR_FILE_NOT_FOUND) return FormerValue{};
    if (!shape.Present()) return std::nullopt;
    FormerValue former;
    std::optional<std::vector<BYTE>> data = ovel::ReadRegistryBinary(key, name, shape.bytes, &former.type);
    if (!data) return std::nullopt;
    former.present = true;
    former.data = std::move(*data);
    return former;
}

// Restores what ReadFormerValue saw. A value that was absent is deleted, and finding it already
// gone counts as success. The rewrite also goes through WriteStoreValue, so a replacement writer
// can make it fail.
bool PutBack(HKEY key, const wchar_t* name, const FormerValue& former) noexcept {
    if (!former.present) {
        const LSTATUS deleted = ::RegDeleteValueW(key, name);
        return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
    }
    return WriteStoreValue(key, name, former.type, former.data.data(), static_cast<DWORD>(former.data.size())) ==
           ERROR_SUCCESS;
}

// The key encrypted for the machine over its UTF-16 characters and the
// terminator.
ovel::UniqueLocal<BYTE*> SealForMachine(const std::wstring& password, DWORD& bytes) noexcept {
    // The size is in bytes and includes the terminator: a 10-character key gives (10 + 1) * 2 =
    // 22. The const_cast only satisfies DATA_BLOB, as the input is not modified.
    DATA_BLOB plain{static_cast<DWORD>((password.size() + 1) * sizeof(wchar_t)),
                    reinterpret_cast<BYTE*>(const_cast<wchar_t*>(password.c_str()))};
    DATA_BLOB sealed{};
    if (!::CryptProtectData(&plain, nullptr, nullptr, nullptr, nullptr,
                            CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &sealed))
        return {};
    // Set only on success, so the caller's count stays 0 when sealing fails. The sealed buffer
    // comes from LocalAlloc, hence the UniqueLocal owner.
    bytes = sealed.cbData;
    return ovel::UniqueLocal<BYTE*>(sealed.pbData);
}

// Both or neither: a name stored without its key would be used with the
// former key. The key goes first, as its sealing is the likelier step to
// fail; a name that is then not stored has the former key put back.
bool StoreHotspotNameAndKey(const std::wstring& ssid, const std::wstring& password) {
    const ovel::UniqueRegKey key = CreateHotspotStore();
    DWORD sealedBytes = 0;
    const ovel::UniqueLocal<BYTE*> sealed = key ? SealForMachine(password, sealedBytes) : ovel::UniqueLocal<BYTE*>();
    // Each step runs only if the one before succeeded, so an empty formerKey covers a store not
    // opened, a key not sealed and an old value not readable. The old value has to be read before
    // the write below replaces it.
    const std::optional<FormerValue> formerKey = sealed ? ReadFormerValue(key.get(), L"MA_PWD") : std::nullopt;
    if (!formerKey ||
        WriteStoreValue(key.get(), L"MA_PWD", REG_BINARY, sealed.get(), sealedBytes) != ERROR_SUCCESS) {
        ::OutputDebugStringW(L"[MobileAP] MA_PWD not written\n");
        ::OutputDebugStringW(L"[MobileAP] MA_SSID not written\n");
        return false;
    }
    // REG_SZ data is counted in bytes with its terminator: a 4-character name is written as 10
    // bytes.
    if (WriteStoreValue(key.get(), L"MA_SSID", REG_SZ, reinterpret_cast<const BYTE*>(ssid.c_str()),
                        static_cast<DWORD>((ssid.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS)
        return true;
    ::OutputDebugStringW(L"[MobileAP] MA_SSID not written\n");
    if (!PutBack(key.get(), L"MA_PWD", *formerKey))
        ::OutputDebugStringW(L"[MobileAP] the former MA_PWD not put back: the new key stands with the old name\n");
    return false;
}

// Looks the command up by its catalogue name and does nothing when it is absent. XML notification
// is enabled on the handle before the push, since the push itself is the event.
void PushSetNotify() noexcept {
    const OVELCMD_HANDLE handle = OVELCMD_GetCommand(L"CmdMobileAP::SetNotify");
    if (handle == 0) return;
    OVELCMD_EnableXmlNotify(handle, 1);
    OVELCMD_PushCommand(handle, 1);
}

// Shared end of OnEnable and OnDisable, called from their OnTimer. The event is pushed even when
// the export is missing, and the start's result is dropped, so SetNotify means the attempt is
// over, not that it succeeded.
void RunTimed(Command& command, Timer& timer, bool start) noexcept {
    // Stopped first so that the timer fires once; left running, it would repeat the start or stop.
    timer.StopTimer();
    if (start) {
        if (auto fn = Export<hotspot_core::StartMobileAPFn>("StartMobileAP")) (void)fn();
    } else if (auto fn = Export<hotspot_core::StopMobileAPFn>("StopMobileAP")) {
        fn();
    }
    PushSetNotify();
    // Clears the mark set in Run, after the library call and the push.
    command.SetRunFlag(false);
}

}  // namespace

namespace seams {
void SetHotspotStoreWriter(StoreValueWriter writer) noexcept { g_store_writer = writer; }
}  // namespace seams

// Opens rather than creates the key, so a machine with no stored hotspot is left without one.
// WRITE_DAC is the only right asked for, as no value is read or written.
void ProtectHotspotStore() noexcept {
    ovel::UniqueRegKey key;
    // No store yet, or an engine without the right to change its list (in a
    // user's program): nothing to do.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMobileApKey, 0, WRITE_DAC | KEY_WOW64_32KEY, key.put()) !=
        ERROR_SUCCESS)
        return;
    const ovel::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor = StoreAccess();
    if (!descriptor || !SetStoreAccess(key.get(), descriptor.get()))
        ::OutputDebugStringW(L"[MobileAP] store not protected at the start\n");
}

// The limit counts bytes, not characters: under a double-byte code page, 17 two-byte characters
// make 34 bytes and are refused.
bool IsHotspotNameAccepted(const std::string& ansi) noexcept { return !ansi.empty() && ansi.size() <= kMaxNameBytes; }

// Both ends are included: 8 and 63 bytes pass, 7 and 64 do not, and an empty key is refused.
bool IsHotspotKeyAccepted(const std::string& ansi) noexcept {
    return ansi.size() >= kMinKeyChars && ansi.size() <= kMaxKeyChars;
}

bool InitHotspotLibrary() noexcept {
    // A reference to the shared flag, so the assignment below is seen by later calls. A failed
    // Init leaves it 0 and the next call tries again; after a success neither Init nor the
    // callback registration is repeated.
    int& initialised = HotspotLibraryInitialised();
    if (initialised) return true;
    auto init = Export<hotspot_core::InitFn>("Init");
    if (!init) return false;
    initialised = init() ? 1 : 0;
    if (initialised) {
        if (auto setCallback = Export<hotspot_core::SetNotifyCallbackFn>("SetNotifyCallback"))
            setCallback(&OnHotspotNotify);
    }
    return initialised != 0;
}

int __cdecl OnHotspotNotify(int code) {
    if (code == hotspot_core::kAvailable || code == hotspot_core::kNetworkAvailable) return 0;
    // The window is found by title alone, and nothing is sent when it is not open. Posting returns
    // at once, so the library's thread does not wait for the window.
    if (HWND hub = ::FindWindowW(nullptr, kSettingsHubTitle))
        ::PostMessageW(hub, kHotspotEventMessage, static_cast<WPARAM>(code), 0);
    return 0;
}

int HotspotMenuState() noexcept {
    if (!HotspotLibrary() || !InitHotspotLibrary()) return 2;
    auto running = Export<hotspot_core::MobileAPIsRunningFn>("MobileAPIsRunning");
    if (!running) return 2;
    return static_cast<unsigned char>(running());
}

}  // namespace ovelcmd

using namespace ovelcmd;

CmdMobileAP::GetStatus::GetStatus() {
    SetDesc(L"Get Mobile AP Status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Status 0.Not use 1.Use 2.Not Support");
}
void CmdMobileAP::GetStatus::Run() {
    // Starts as 2, not supported, and stays so when the library is absent or Init fails. Once
    // initialised, any nonzero answer becomes 1, and a missing MobileAPIsRunning export gives 0.
    int status = 2;
    if (HotspotLibrary() && InitHotspotLibrary()) {
        auto running = Export<hotspot_core::MobileAPIsRunningFn>("MobileAPIsRunning");
        status = running && running() ? 1 : 0;
    }
    SetResult(0, status);
}

CmdMobileAP::GetMobileAPName::GetMobileAPName() {
    SetDesc(L"Get Mobile AP Name");
    AddResult("GETMOBILEAPNAME", OVELCMD_TYPE_STRING, L"AP Name");
}
void CmdMobileAP::GetMobileAPName::Run() {
    std::wstring name;
    // A failed read is reported as an empty string, with no separate error.
    if (!GetHotspotName(name)) name.clear();
    SetResult(0, ovel::NarrowAnsi(name));
}

CmdMobileAP::GetMobileAPKey::GetMobileAPKey() {
    SetDesc(L"Get Password of Mobile AP");
    AddResult("GETMOBILEAPKEY", OVELCMD_TYPE_STRING, L"Password");
}
void CmdMobileAP::GetMobileAPKey::Run() {
    std::wstring key = GetHotspotKey();
    std::string ansi = ovel::NarrowAnsi(key);
    // The result has to be set before the two wipes, which zero the strings it is taken from.
    SetResult(0, ansi);
    Wipe(key);
    Wipe(ansi);
}

CmdMobileAP::SetRegMobileAPSetting::SetRegMobileAPSetting() {
    SetDesc(L"Save the mobile AP status on Registry");
    AddParam("SETSTATUS", OVELCMD_TYPE_VALUE, L"Status 0.Disable 1.Enable");
}
void CmdMobileAP::SetRegMobileAPSetting::Run() {
    int value = 0;
    GetParam(0, value);
    if (!WriteHotspotSetting(value)) ::OutputDebugStringW(L"[MobileAP] wasOff not written\n");
}

CmdMobileAP::OnEnable::OnEnable() { SetDesc(L"Enable Mobile AP."); }
void CmdMobileAP::OnEnable::Run() {
    SetRunFlag(true);
    // Run only marks the command as running and arms the timer; the library is called in OnTimer,
    // which also clears the mark.
    StartTimer(kTimedDelayMs);
}
void CmdMobileAP::OnEnable::OnTimer() { RunTimed(*this, *this, true); }

CmdMobileAP::OnDisable::OnDisable() { SetDesc(L"Disable Mobil AP"); }
void CmdMobileAP::OnDisable::Run() {
    SetRunFlag(true);
    StartTimer(kTimedDelayMs);
}
void CmdMobileAP::OnDisable::OnTimer() { RunTimed(*this, *this, false); }

CmdMobileAP::SetRegMobileAPNameAndPWD::SetRegMobileAPNameAndPWD() {
    SetDesc(L"Set MobileAP name and password into registry.");
    AddParam("SETREGNAME", OVELCMD_TYPE_STRING, L"MobileAP ssid.");
    AddParam("SETREGPWD", OVELCMD_TYPE_STRING, L"MobileAP password.");
}
void CmdMobileAP::SetRegMobileAPNameAndPWD::Run() {
    // The indexes follow the AddParam order in the constructor: 0 is the name, 1 the key.
    std::string name = ovelcmd::NarrowTextParam(*this, 0);
    std::string key = ovelcmd::NarrowTextParam(*this, 1);
    // Both are checked before either is used, so one bad value refuses the pair and leaves the
    // store and the library untouched.
    if (IsHotspotNameAccepted(name) && IsHotspotKeyAccepted(key)) {
        const std::wstring wideName = ovel::WidenAnsi(name);
        std::wstring wideKey = ovel::WidenAnsi(key);
        // The library applies what it is given at the next start: a name and
        // key the store did not take would be in use though never saved.
        if (StoreHotspotNameAndKey(wideName, wideKey)) {
            PassText("SetAPName", wideName, kNameWriteChars);
            PassText("SetAPKey", wideKey, kKeyWriteChars);
        } else {
            ::OutputDebugStringW(L"[MobileAP] name and key not stored: not passed to the hotspot library\n");
        }
        // Reached whether or not the store took the pair; the narrow key is wiped further down, on
        // the refused path too.
        Wipe(wideKey);
    } else {
        ::OutputDebugStringW(L"[MobileAP] name or key refused\n");
    }
    Wipe(key);
}

CmdMobileAP::SetNotify::SetNotify() { SetDesc(L"Set MobileAP done notify event. "); }
// The push itself is the event.
void CmdMobileAP::SetNotify::Run() {}
