/*
 * Turns the three Windows UAC policy values into one level from 1 to 4 and back, and offers
 * reading and setting that level as two commands. Reading goes from the registry through
 * ReadPolicy into UacLevelOf, where 0 stands for a combination outside the table. Setting takes
 * the wanted values from UacValuesOf and writes them one by one, putting the earlier ones back
 * when a write fails. Writes pass through a replaceable function pointer, while reads go straight
 * to the registry.
 */
#include <ovelcmd/system/uac_level.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>

#include <ovelbase/Property.h>

#include <ovel/registry.h>
#include <ovel/unique_handle.h>

#include <atomic>
#include <cwchar>
#include <string>

namespace ovelcmd {

namespace {

const wchar_t kPolicyKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

constexpr const wchar_t* kPolicyValues[] = {L"EnableLUA", L"PromptOnSecureDesktop", L"ConsentPromptBehaviorAdmin"};

// Null selects RegistryWrite. The pointer is atomic so that SetUacPolicyWrite can swap it while
// another thread is writing a policy.
std::atomic<UacPolicyWrite> g_write{nullptr};

int ReadPolicy(const wchar_t* name) {
    const std::wstring text = ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kPolicyKey, name, kUserValueNumber);
    return text.empty() ? 0 : static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

// The value as stored, or none when it is missing (ReadPolicy reads that as 0).
std::optional<int> ReadStoredPolicy(const wchar_t* name) {
    const auto value = ovel::ReadRegistryFullDword(HKEY_LOCAL_MACHINE, kPolicyKey, name);
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

bool RegistryWrite(const wchar_t* name, std::optional<int> value) {
    if (value)
        return WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kPolicyKey, name, kUserValueNumber, std::to_wstring(*value),
                                      0);
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPolicyKey, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS) return false;
    // An empty optional means that the value was missing before, so restoring it means deleting
    // it. A value that is already gone counts as success, because the wanted state is reached.
    const LONG status = ::RegDeleteValueW(key.get(), name);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool WritePolicy(const wchar_t* name, std::optional<int> value) {
    // Loaded once, so the pointer that is tested is also the one that is called, even if it is
    // swapped in between.
    const UacPolicyWrite write = g_write.load();
    return write ? write(name, value) : RegistryWrite(name, value);
}

}  // namespace

void SetUacPolicyWrite(UacPolicyWrite write) noexcept { g_write = write; }

// The order of the tests matters: EnableLUA 0 gives level 4 whatever the other two hold. For
// example {1, 1, 5} gives 2 and {1, 0, 5} gives 3, while {1, 0, 2} matches no row and gives 0.
int UacLevelOf(const UacValues& v) {
    if (v.enableLua == 0) return 4;
    if (v.enableLua != 1) return 0;
    if (v.promptOnSecureDesktop == 1) {
        if (v.consentPromptBehaviorAdmin == 2) return 1;
        if (v.consentPromptBehaviorAdmin == 5) return 2;
        return 0;
    }
    if (v.promptOnSecureDesktop == 0) {
        if (v.consentPromptBehaviorAdmin == 5) return 3;
        if (v.consentPromptBehaviorAdmin == 0) return 4;
    }
    return 0;
}

std::optional<UacValues> UacValuesOf(int level, int osVersionCode) {
    switch (level) {
    case 1: return UacValues{1, 1, 2};
    case 2: return UacValues{1, 1, 5};
    case 3: return UacValues{1, 0, 5};
    // Both triples read back as level 4 in UacLevelOf; version code 9 keeps EnableLUA on and turns
    // off just the prompts.
    case 4: return osVersionCode == 9 ? UacValues{1, 0, 0} : UacValues{0, 0, 0};
    default: return std::nullopt;
    }
}

int GetUacLevel() {
    return UacLevelOf({ReadPolicy(L"EnableLUA"), ReadPolicy(L"PromptOnSecureDesktop"),
                       ReadPolicy(L"ConsentPromptBehaviorAdmin")});
}

bool SetUacLevel(int level, int privilege) {
    if (privilege != 2) {
        ::OutputDebugStringW(L"UAC level not written: the user is no administrator");
        return false;
    }
    // A version the table leaves unchanged, or a failed query, counts as 9.
    int code = 9;
    GetOsVersionCode(code);
    const std::optional<UacValues> values = UacValuesOf(level, code);
    if (!values) return false;
    const int wanted[] = {values->enableLua, values->promptOnSecureDesktop, values->consentPromptBehaviorAdmin};
    // All three old values are taken before the first write, with missing ones kept apart from 0,
    // so that the way back can restore exactly what was there.
    std::optional<int> before[3];
    for (int i = 0; i < 3; ++i) before[i] = ReadStoredPolicy(kPolicyValues[i]);
    for (int i = 0; i < 3; ++i) {
        if (WritePolicy(kPolicyValues[i], wanted[i])) continue;
        ::OutputDebugStringW((std::wstring(L"UAC level not written: ") + kPolicyValues[i] +
                              L" could not be written; the values before it are put back\n")
                                 .c_str());
        // Undoes the finished writes in reverse order. If i is 2, values 1 and 0 are put back; if
        // i is 0, nothing was written yet and the loop does not run.
        for (int j = i - 1; j >= 0; --j)
            if (!WritePolicy(kPolicyValues[j], before[j]))
                ::OutputDebugStringW((std::wstring(L"UAC level: ") + kPolicyValues[j] + L" not put back\n").c_str());
        return false;
    }
    return true;
}

}  // namespace ovelcmd

CmdUAC::GetLevel::GetLevel() {
    SetDesc(L"Get UAC Level");
    AddResult("GETLEVEL", OVELCMD_TYPE_VALUE, L"Result : UAC Level");
}
void CmdUAC::GetLevel::Run() { SetResult(0, ovelcmd::GetUacLevel()); }

CmdUAC::SetLevel::SetLevel() {
    SetDesc(L"Set UAC Level");
    AddParam("LEVEL", OVELCMD_TYPE_VALUE, L"UAC Level");
}
void CmdUAC::SetLevel::Run() {
    int level = 0;
    try {
        GetParam(0, level);
    } catch (const PropertyException&) {
        // Without a readable LEVEL parameter the command ends here and no policy value is touched.
        return;
    }
    ovelcmd::SetUacLevel(level, ovelcmd::TheUserContext().GetPrivilege());
}
