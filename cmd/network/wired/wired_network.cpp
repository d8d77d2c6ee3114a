/*
 * Keeps one shared state for the wired-network library, loading it on the first initialisation and
 * freeing it on the last release, and wraps the library's functions for the commands. Each wrapper
 * looks up its entry points when called and falls back to a fixed answer if one is missing.
 * Profile lookups by name go through the record list, which also stamps each record with the
 * shared static flag.
 */
#include <ovelcmd/network/wired_network.h>

#include <ovelcmd/engine/engine.h>

#include <ovel/library_loader.h>

namespace ovelcmd {

namespace {

using namespace ovel::wired;

constexpr wchar_t kLibraryFile[] = L"QVDNetworkDll.dll";

}  // namespace

WiredNetworkState& WiredNetwork() noexcept {
    static WiredNetworkState state;
    return state;
}

// Every call counts a user and registers a release step, even when the library is already loaded,
// so that calls and steps pair up. After two calls the first release leaves users at 1 and the
// library loaded; the second frees it.
void InitWiredNetwork() {
    WiredNetworkState& state = WiredNetwork();
    ++state.users;
    AddReleaseStep(&ReleaseWiredNetwork);
    if (state.initialised) return;
    state.library = ovel::LoadSuiteLibrary(kLibraryFile);
    RefreshWiredAdapter();
    state.initialised = true;
    WriteCompletionLine(L"WiredNetwork");
}

void ReleaseWiredNetwork() noexcept {
    WiredNetworkState& state = WiredNetwork();
    if (state.users > 0) --state.users;
    if (state.users != 0) return;
    if (state.library) ::FreeLibrary(state.library);
    state.library = nullptr;
    state.currentAdapter = nullptr;
    state.lastRetrieveResult = 1;
    state.initialised = false;
}

// Returns 0 only when the library found an adapter and its getter exists; a missing entry point
// gives 1.
int RefreshWiredAdapter() noexcept {
    WiredNetworkState& state = WiredNetwork();
    if (auto init = WiredEntry<DllInitMembersFn>("DllInitMembers")) init();
    int result = 1;
    if (auto retrieve = WiredEntry<DllRetrieveWiredAdapterFn>("DllRetrieveWiredAdapter")) result = retrieve();
    if (result == 0) {
        auto get = WiredEntry<DllGetWiredAdapterFn>("DllGetWiredAdapter");
        if (get) state.currentAdapter = get();
        else result = 1;
    }
    state.lastRetrieveResult = result;
    return result;
}

std::vector<WiredProfileRecord> RetrieveProfileRecords() {
    std::vector<WiredProfileRecord> records;
    auto count_all = WiredEntry<DllRetrieveAllProfilesFn>("DllRetrieveAllProfiles");
    auto current_of = WiredEntry<DllRetrieveCurrentProfileFn>("DllRetrieveCurrentProfile");
    auto by_index = WiredEntry<DllGetProfileByIndexFn>("DllGetProfileByIndex");
    if (!count_all || !current_of || !by_index) return records;
    const int count = count_all();
    if (count < 1) return records;
    const int current = current_of();
    const int activated = WiredNetwork().staticIpFlag;
    for (int i = 0; i < count; ++i) {
        ProfileStr* profile = by_index(i);
        if (!profile) continue;  // a library that miscounted: skip, never dereference
        records.push_back({profile, profile->ProfileKey == current ? 1 : 0, activated});
    }
    return records;
}

// Takes the first record with exactly this name. The pointer is the one the library handed out,
// not a copy, so it outlives the temporary list.
ProfileStr* FindProfileByName(const std::wstring& name) {
    for (const WiredProfileRecord& record : RetrieveProfileRecords())
        if (ReadField(record.profile->ProfileName) == name) return record.profile;
    return nullptr;
}

IPInfoStr GetCurrentIPSetting() {
    IPInfoStr setting;
    setting.Clear();
    auto retrieve = WiredEntry<DllRetrieveCurIPSettingFn>("DllRetrieveCurIPSetting");
    auto get = WiredEntry<DllGetCurIPSettingFn>("DllGetCurIPSetting");
    if (!retrieve || !get || retrieve() != 0) return setting;
    const IPInfoStr* read = get();
    if (!read) return setting;
    // Field by field, each cut at its own width should the library leave
    // one unterminated.
    (void)WriteField(setting.DHCPEnabled, ReadField(read->DHCPEnabled).substr(0, kDhcpWidth - 1));
    (void)WriteField(setting.IPAddress, ReadField(read->IPAddress).substr(0, kAddressWidth - 1));
    (void)WriteField(setting.SubnetMask, ReadField(read->SubnetMask).substr(0, kAddressWidth - 1));
    (void)WriteField(setting.Gateway, ReadField(read->Gateway).substr(0, kAddressWidth - 1));
    (void)WriteField(setting.PrimaryDNS, ReadField(read->PrimaryDNS).substr(0, kAddressWidth - 1));
    (void)WriteField(setting.AlternateDNS, ReadField(read->AlternateDNS).substr(0, kAddressWidth - 1));
    return setting;
}

bool NameFitsProfileList(const std::wstring& name) noexcept {
    return name.find_first_of(L"/|") == std::wstring::npos;
}

// The width counts the terminator, so a name of kNameWidth characters is already too long. These
// checks come first, so such names never reach the library.
int IsProfileNameValid(int key, const std::wstring& name) {
    if (name.size() >= kNameWidth || !NameFitsProfileList(name)) return 0;
    auto check = WiredEntry<DllIsProfileNameValidFn>("DllIsProfileNameValid");
    if (!check) return 0;
    return check(name.c_str(), key) == kNameInUse ? 0 : 1;
}

// errorCode is written only when a check fails; success and a missing entry point leave the
// caller's value. The two checks have opposite senses: general passes with 0, mask with 1. Code 5
// is set here for a failed mask check.
int IsIPSettingValid(const IPInfoStr& settings, int& errorCode) {
    auto general = WiredEntry<DllIsIPSettingValidFn>("DllIsIPSettingValid");
    auto error_part = WiredEntry<DllGetErrorPartFn>("DllGetErrorPart");
    auto mask = WiredEntry<DllIsSubnetMaskValidFn>("DllIsSubnetMaskValid");
    if (!general || !error_part || !mask) return 0;
    IPInfoStr copy;
    copy = settings;
    if (general(&copy) != 0) {
        errorCode = error_part();
        return 0;
    }
    if (mask(&copy) == 1) return 1;
    errorCode = 5;
    return 0;
}

}  // namespace ovelcmd
