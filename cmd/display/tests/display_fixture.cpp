/*
 * Builds simulated notebooks and display changers for the display tests, and protects the
 * machine-wide registry values those tests overwrite. Constructing the fixture takes a named
 * mutex, records five values under HKEY_LOCAL_MACHINE and then writes a neutral starting state;
 * destroying it writes the recorded values back before the mutex is released. Changers own their
 * profile store, but the store's contents stay shared with the test, which can seed profiles
 * beforehand and inspect saves afterwards. Display calls are read back as text lines from the
 * simulator's state. A separate guard moves the whole profile key aside and back.
 */
#include "display_fixture.h"

#include <ovelcmd/display/display_profile.h>

#include <simnb/state.h>

namespace displaytest {
namespace {

constexpr wchar_t kMonitorEnum[] = L"SYSTEM\\CurrentControlSet\\services\\monitor\\Enum";
constexpr wchar_t kDockInfo[] = L"SYSTEM\\CurrentControlSet\\Control\\IDConfigDB\\CurrentDockInfo";
constexpr wchar_t kPreference[] = L"Software\\Korvane\\DisplayManager\\Preference";
constexpr wchar_t kProfileBackup[] = L"Software\\Korvane\\pdlcore\\ProfileTestBackup";

}  // namespace

// 1024x768 is listed at both 32 and 16 bits, and 768x1366 is the only portrait entry, so tests can
// tell filtering by depth from filtering by orientation.
std::vector<simnb::SimMode> StandardModes() {
    return {{800, 600, 32, 60},   {1024, 768, 32, 60}, {1024, 768, 16, 60}, {1280, 720, 32, 60},
            {1366, 768, 32, 60},  {1600, 900, 32, 60}, {1920, 1080, 32, 60}, {768, 1366, 32, 60}};
}

simnb::SimDisplayTopology Notebook(const wchar_t* deviceId, const wchar_t* description) {
    simnb::SimDisplayTopology t;
    for (int i = 0; i < 2; ++i) {
        simnb::SimDisplayDevice d;
        d.name = L"\\\\.\\DISPLAY" + std::to_wstring(i + 1);
        d.string = description;
        d.deviceId = deviceId;
        d.mode = {1366, 768, 32, 60};
        d.modes = StandardModes();
        t.devices.push_back(d);
    }
    // Only the first device is given flags here. A test that wants an extended desktop sets the
    // attached flag on the second device itself.
    t.devices[0].flags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
    return t;
}

simnb::SimOutput Output(UINT32 id, UINT32 technology, bool connected, bool active, UINT32 source, UINT32 width,
                        UINT32 height) {
    simnb::SimOutput o;
    o.targetId = id;
    o.technology = technology;
    o.connected = connected;
    o.active = active;
    o.source = source;
    o.prefWidth = width;
    o.prefHeight = height;
    return o;
}

simnb::SimOutput IntelPanel() { return Output(kIntelLcd, kTechInternal, true, true, 0, 1366, 768); }

// The return value says whether the lookup worked, and found says whether a profile exists: a
// target without one gives true with found 0. A forced failure leaves found untouched.
bool MemoryProfileStore::FindDisplayHistory(int target, int& found) {
    if (shared_->failLookup) return false;
    found = shared_->profiles.count(target) ? 1 : 0;
    return true;
}

// With no profile for the target, both outputs are left as they were. The fixed name takes 14
// characters with its terminator, well within the 32 available.
bool MemoryProfileStore::GetDisplayHistory(int target, DisplaySettingsRecord& record, wchar_t (&name)[32]) {
    auto it = shared_->profiles.find(target);
    if (it == shared_->profiles.end()) return false;
    record = it->second;
    wcscpy(name, L"disp_pro_test");
    return true;
}

// Saving the same target twice leaves one profile, the later one, but two entries in saved, so
// tests can count and order the saves.
bool MemoryProfileStore::SetDisplayProfile(int target, const DisplaySettingsRecord& record) {
    shared_->profiles[target] = record;
    shared_->saved.push_back(target);
    return true;
}

DisplayTest::DisplayTest() {
    // The machine-wide values below are shared with every test of the prefix.
    machineLock_ = ::CreateMutexW(nullptr, FALSE, L"OvelDisplayTestsMachineState");
    if (machineLock_) ::WaitForSingleObject(machineLock_, 60000);
    // The engine's thread has COM; the Intel back end and the display-switch
    // component are COM classes.
    com_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // These saves must come before the three setters below, which overwrite the same values;
    // otherwise the destructor would restore test data. "0" and "1" are included because
    // SetMonitorEnum deletes them.
    Save(kMonitorEnum, L"Count");
    Save(kMonitorEnum, L"0");
    Save(kMonitorEnum, L"1");
    Save(kDockInfo, L"DockingState");
    Save(kPreference, L"RegistedProfileName");
    SetMonitorEnum(1);
    SetDocked(false);
    SetRegisteredProfile(L"");
}

DisplayTest::~DisplayTest() {
    // Runs while the mutex is still held, so another test waiting on it does not record
    // half-restored values. A key that cannot be opened or created is skipped and the rest are
    // still restored.
    for (const SavedValue& v : saved_) {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, v.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr) != ERROR_SUCCESS)
            continue;
        // Empty data means Save read no value, so whatever the test wrote is deleted instead of
        // being left as an empty value.
        if (v.data) ::RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data->data(), static_cast<DWORD>(v.data->size()));
        else ::RegDeleteValueW(key, v.name.c_str());
        ::RegCloseKey(key);
    }
    // Balances only a successful CoInitializeEx, which includes S_FALSE for a thread that already
    // had COM initialized.
    if (com_) ::CoUninitialize();
    if (machineLock_) {
        ::ReleaseMutex(machineLock_);
        ::CloseHandle(machineLock_);
    }
}

// Reads in two steps, first the size and then the data. RRF_NOEXPAND keeps environment references
// in their raw form, so the restored text is not an expanded copy.
void DisplayTest::Save(const std::wstring& key, const std::wstring& name) {
    SavedValue v{key, name, std::nullopt, 0};
    DWORD size = 0;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &v.type, nullptr,
                       &size) == ERROR_SUCCESS) {
        std::vector<BYTE> data(size);
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &v.type,
                           data.data(), &size) == ERROR_SUCCESS) {
            // The first call can report more bytes than a string finally needs, so the buffer is
            // cut to the size actually returned.
            data.resize(size);
            v.data = std::move(data);
        }
    }
    // Added even when nothing was read, since the destructor needs the entry to know which value
    // to delete.
    saved_.push_back(std::move(v));
}

// Count is written as given and is not derived from entries, so a test can make the two disagree.
// Pass at most two entries: only "0" and "1" are saved and cleared, and further ones would outlive
// the test.
void DisplayTest::SetMonitorEnum(DWORD count, const std::vector<std::wstring>& entries) {
    HKEY key = nullptr;
    // A failed ASSERT_EQ returns from this helper only; the calling constructor or test carries
    // on.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMonitorEnum, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key, L"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof(count));
    for (const wchar_t* name : {L"0", L"1"}) ::RegDeleteValueW(key, name);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Value names are decimal indexes from 0. Sizes are in bytes and include the terminator,
        // so a two-character entry is written as 6 bytes.
        const std::wstring name = std::to_wstring(i);
        ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(entries[i].c_str()),
                         static_cast<DWORD>((entries[i].size() + 1) * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
}

void DisplayTest::SetDocked(bool docked) {
    DWORD state = docked ? 2 : 1;
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kDockInfo, L"DockingState", REG_DWORD, &state, sizeof(state));
}

// An empty name still writes a value, holding just the terminator; it does not remove the value.
void DisplayTest::SetRegisteredProfile(const std::wstring& name) {
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kPreference, L"RegistedProfileName", REG_SZ, name.c_str(),
                      static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
}

std::vector<std::wstring> DisplayTest::SetDisplayConfigCalls() {
    return simnb::GetLines(simnb::kDisplayComponent, L"SetDisplayConfig");
}
std::vector<std::wstring> DisplayTest::ChangeSettingsCalls() {
    return simnb::GetLines(simnb::kDisplayComponent, L"ChangeSettings");
}
std::vector<std::wstring> DisplayTest::Waits() { return simnb::GetLines(simnb::kDisplayComponent, L"Waits"); }

// Lets one test check a second operation on its own, without the lines left by the first.
void DisplayTest::ClearRecords() {
    for (const wchar_t* name : {L"SetDisplayConfig", L"ChangeSettings", L"Waits"})
        simnb::DeleteValue(simnb::kDisplayComponent, name);
}

// Every changer made by one test shares profiles_, so a profile saved through one is visible to
// the next. Without a script, UseNvApi is not called at all.
std::unique_ptr<ovelcmd::display::CDisplayChanger> DisplayTest::MakeChanger(
    const ovelcmd::display::MachineFacts& facts, std::optional<ScriptedNvApi::Script> nvapi) {
    auto changer = std::make_unique<ovelcmd::display::CDisplayChanger>(facts);
    changer->UseProfileStore(std::make_unique<MemoryProfileStore>(profiles_));
    if (nvapi) changer->UseNvApi(std::make_unique<ScriptedNvApi>(*nvapi));
    return changer;
}

// An old backup is deleted first because RegCopyTreeW would merge into it. The live key is deleted
// last, after its copy has been made.
ProfileKeysAside::ProfileKeysAside() {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProfileBackup);
    HKEY backup = nullptr;
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProfileBackup, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &backup, nullptr);
    HKEY profiles = nullptr;
    // The "Profile" subkey is created only when the machine has a profile key; the destructor uses
    // its presence to decide whether there is anything to put back.
    if (backup && ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, ovelcmd::display::kProfileRoot, 0, KEY_READ, &profiles) ==
                      ERROR_SUCCESS) {
        HKEY copy = nullptr;
        ::RegCreateKeyExW(backup, L"Profile", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy, nullptr);
        ::RegCopyTreeW(profiles, nullptr, copy);
        ::RegCloseKey(copy);
        ::RegCloseKey(profiles);
    }
    if (backup) ::RegCloseKey(backup);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, ovelcmd::display::kProfileRoot);
}

// Profiles written by the test are removed before the copy, so they do not mix with the restored
// ones. The backup is the source of that copy and therefore goes last.
ProfileKeysAside::~ProfileKeysAside() {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, ovelcmd::display::kProfileRoot);
    HKEY saved = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kProfileBackup) + L"\\Profile").c_str(), 0, KEY_READ,
                        &saved) == ERROR_SUCCESS) {
        HKEY profiles = nullptr;
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ovelcmd::display::kProfileRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &profiles, nullptr);
        ::RegCopyTreeW(saved, nullptr, profiles);
        ::RegCloseKey(profiles);
        ::RegCloseKey(saved);
    }
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProfileBackup);
}

ovelcmd::display::MachineFacts Win7Notebook(int pcModel) {
    ovelcmd::display::MachineFacts facts;
    facts.osVersion = 8;
    facts.pcType = 1;
    facts.pcModel = pcModel;
    return facts;
}

}  // namespace displaytest
