/*
 * Reads and changes the Aurivox sound effect through two channels: registry values under
 * kAurivoxKey tell its state, and a helper program started with a numeric code changes it. The
 * getters for stored settings reload one shared AurivoxSettings object and answer from it, while
 * the support queries run a helper before they read the registry. The setters turn their parameter
 * into a code and hand it to RunAurivoxHost. The shared object is loaded on first use and later
 * refilled in place, so a command that does not reload works with the values read last.
 */
#include <ovelcmd/display/audio_effect.h>

#include <ovelcmd/display/sound_tools.h>
#include <ovelcmd/engine/params.h>
#include <ovelcmd/ovelcmd.h>

#include <windows.h>

#include <mutex>

namespace ovelcmd::display {
namespace {

constexpr int kRefreshCode = 99;
constexpr int kSupportProbeCode = 999;
constexpr int kEffectOffPreset = 90;

// A value that is missing or can't be read gives 0, the same answer as a stored 0, so callers
// can't tell the two apart.
int ReadAurivoxValue(const wchar_t* name) {
    DWORD value = 0;
    return ReadMachineDword32(kAurivoxKey, name, value) ? static_cast<int>(value) : 0;
}

// Folds a stored 2 or more into 1 and passes 0 and 1 through. Code that must recognise a 2 has to
// use ReadAurivoxSupportValue, which skips this cap.
int CappedSupport() {
    const int support = ReadAurivoxValue(L"Aurivox_Support");
    return support > 1 ? 1 : support;
}

void RunRunnerHidden(int code) { RunSoundToolAndWait(AurivoxRunnerFile(), AurivoxRunnerArguments(code), true); }

}  // namespace

// The once flag makes the first caller load the settings before the reference is handed out, and
// later callers get the same object without another registry read.
AurivoxSettings& TheAurivoxSettings() {
    static AurivoxSettings state;
    static std::once_flag loaded;
    std::call_once(loaded, [] { ReadAurivoxSettings(state); });
    return state;
}

std::wstring AurivoxRunnerFile() { return Is64BitWindows() ? L"HwCallHost64.exe" : L"HwCallHost32.exe"; }

// The code and the switch are joined without a space: 193 becomes "193/c".
std::wstring AurivoxRunnerArguments(int code) { return std::to_wstring(code) + L"/c"; }

// Blocks until the runner ends or the tool wait limit passes. The returned 1 is a constant and
// says nothing about whether the runner started.
int RunAurivoxHost(int code) {
    RunSoundToolAndWait(AurivoxRunnerFile(), AurivoxRunnerArguments(code), false);
    return 1;
}

void ReadAurivoxSettings(AurivoxSettings& state) {
    state.enable = ReadAurivoxValue(L"Aurivox_Enable");
    state.ambience = ReadAurivoxValue(L"Aurivox_Ambience");
    state.autoVolume = ReadAurivoxValue(L"Aurivox_AutoVolume");
    state.advVolume = ReadAurivoxValue(L"Aurivox_AdvVolume");
    state.preset = ReadAurivoxValue(L"Aurivox_Preset");
    state.depth3D = ReadAurivoxValue(L"Aurivox_3DDepth");
    state.extVolume = ReadAurivoxValue(L"Aurivox_ExtVolume");
}

// The runner goes first and is waited for, so the support value is read after its refresh and not
// before. This costs a process start on each call; CheckAurivoxSupport keeps its answer instead.
int QueryAurivoxSupport() {
    RunRunnerHidden(kRefreshCode);
    return CappedSupport();
}

// Probes once per process and then repeats the stored level, so a support value that changes later
// is not noticed here. Threads that arrive during the probe wait in call_once until the level is
// set.
int CheckAurivoxSupport() {
    static int level = 0;
    static std::once_flag probed;
    std::call_once(probed, [] {
        RunRunnerHidden(kSupportProbeCode);
        level = CappedSupport();
    });
    return level;
}

int ReadAurivoxSupportValue() { return ReadAurivoxValue(L"Aurivox_Support"); }

int QueryAurivoxExtendSupport() {
    RunSoundToolAndWait(Is64BitWindows() ? L"AurivoxUtilx64.exe" : L"AurivoxUtilx86.exe", L"", true);
    // ReadAurivoxValue returns an int, so the cast restores the DWORD: a value with its top bit
    // set compares as a large number and not as a negative one. A missing value is 0 here.
    const auto answer = static_cast<unsigned>(ReadAurivoxValue(L"AurivoxExtentionSupport"));
    return answer >= kAurivoxExtensionMinimum ? 1 : 0;
}

// Exactly 1 switches on with code 193; 0 and any other number send 194.
void SetAurivoxAutoVolume(int enable) { RunAurivoxHost(enable == 1 ? 193 : 194); }

// Maps option 0 to 24 onto codes 100 to 124 without a clash. Options 0 to 11 give 101 to 112,
// option 12 takes the 100 left free, and 13 to 24 give 113 to 124. No valid option yields 0, which
// is why 0 can stand for "out of range" in SetAurivoxAdvanced.
int AurivoxAdvancedCode(int index) noexcept {
    if (index < 0 || index > 24) return 0;
    if (index < 12) return 101 + index;
    if (index == 12) return 100;
    return 100 + index;
}

void SetAurivoxAdvanced(int index) {
    const int code = AurivoxAdvancedCode(index);
    if (code == 0) {
        ::OutputDebugStringW(L"[Aurivox] advanced option outside 0 to 24; nothing sent");
        return;
    }
    RunAurivoxHost(code);
}

}  // namespace ovelcmd::display

using namespace ovelcmd::display;

namespace {

// Refills the shared object before returning it, so a getter answers with what the registry holds
// now and also renews the depth that SetSound3DDepth uses later.
AurivoxSettings& Reloaded() {
    AurivoxSettings& state = TheAurivoxSettings();
    ReadAurivoxSettings(state);
    return state;
}

}  // namespace

CmdAurivox::GetAurivoxSupport::GetAurivoxSupport() {
    SetDesc(L"Get Aurivox Supporting");
    AddResult("GETSUPPORT", OVELCMD_TYPE_VALUE, L"Result 0.Support  1.Not Support");
}
void CmdAurivox::GetAurivoxSupport::Run() { SetResult(0, QueryAurivoxSupport()); }

CmdAurivox::GetAurivoxExtendSupport::GetAurivoxExtendSupport() {
    SetDesc(L"Get Aurivox Extension Supporting");
    AddResult("GETEXTENDSUPPORT", OVELCMD_TYPE_VALUE, L"Result 0.Not Support 1.Support");
}
void CmdAurivox::GetAurivoxExtendSupport::Run() { SetResult(0, QueryAurivoxExtendSupport()); }

CmdAurivox::GetAurivox3DDepth::GetAurivox3DDepth() {
    SetDesc(L"Get Aurivox 3D Depth Supporting");
    AddResult("GET3DDEPTH", OVELCMD_TYPE_VALUE, L"Result 0.Not Support 1.Support");
}
// Needs the uncapped value: CappedSupport would turn the 2 tested here into 1.
void CmdAurivox::GetAurivox3DDepth::Run() { SetResult(0, ReadAurivoxSupportValue() == 2 ? 1 : 0); }

CmdAurivox::GetAmbience::GetAmbience() {
    SetDesc(L"Get Aurivox Ambience Supporting");
    AddResult("GETAMBIENCE", OVELCMD_TYPE_VALUE, L"Result 0.Not Support 1.Support");
}
void CmdAurivox::GetAmbience::Run() { SetResult(0, Reloaded().ambience); }

CmdAurivox::GetAutoVolume::GetAutoVolume() {
    SetDesc(L"Get Aurivox Auto Volume Configuration");
    AddResult("GETAUTOVOLUME", OVELCMD_TYPE_VALUE, L"Result 0.Not Set 1.Set");
}
// Either of the two stored values being exactly 1 is enough to report the setting as on.
void CmdAurivox::GetAutoVolume::Run() {
    const AurivoxSettings& state = Reloaded();
    SetResult(0, state.autoVolume == 1 || state.extVolume == 1 ? 1 : 0);
}

CmdAurivox::GetAdvVolume::GetAdvVolume() {
    SetDesc(L"Get Aurivox Advence Volume");
    AddResult("GETAUTOVOLUME", OVELCMD_TYPE_VALUE, L"Result 0.Not 1.Set");
}
void CmdAurivox::GetAdvVolume::Run() { SetResult(0, Reloaded().advVolume == 1 ? 1 : 0); }

CmdAurivox::GetPreset::GetPreset() {
    SetDesc(L"Get Preset of Aurivox");
    AddResult("GETPRESET", OVELCMD_TYPE_VALUE, L"Preset Value");
}
// The stored preset counts only while the effect is enabled; otherwise the answer is
// kEffectOffPreset, whatever preset is stored.
void CmdAurivox::GetPreset::Run() {
    const AurivoxSettings& state = Reloaded();
    SetResult(0, state.enable == 1 ? state.preset : kEffectOffPreset);
}

CmdAurivox::Get3DDepthLevel::Get3DDepthLevel() {
    SetDesc(L"Get Aurivox 3D Depth Level");
    AddResult("GETLEVEL", OVELCMD_TYPE_VALUE, L"Level");
}
void CmdAurivox::Get3DDepthLevel::Run() { SetResult(0, Reloaded().depth3D); }

CmdAurivox::SetPreset::SetPreset() {
    SetDesc(L"Set Aurivox Preset");
    AddParam("SETPRESET", OVELCMD_TYPE_VALUE, L"Preset Value");
}
// The parameter is itself the runner code, with no mapping in between. The settings are read again
// afterwards, once the runner has had its time to finish, so the shared object can pick up what it
// stored.
void CmdAurivox::SetPreset::Run() {
    RunAurivoxHost(ovelcmd::RequiredParam(*this, 0));
    ReadAurivoxSettings(TheAurivoxSettings());
}

CmdAurivox::SetAutoVolume::SetAutoVolume() {
    SetDesc(L"Set Aurivox Auto Volume");
    AddParam("SETAUTOVOLUME", OVELCMD_TYPE_VALUE, L"Status 0.Disable 1.Enable");
}
void CmdAurivox::SetAutoVolume::Run() { SetAurivoxAutoVolume(ovelcmd::RequiredParam(*this, 0)); }

CmdAurivox::SetAdvVolume::SetAdvVolume() {
    SetDesc(L"Set Aurivox Advence Volume");
    AddParam("SETADVVOLUME", OVELCMD_TYPE_VALUE, L"Status 0.Disable 1.Enable");
}
// A parameter of 1 sends 195; anything else sends 196.
void CmdAurivox::SetAdvVolume::Run() { RunAurivoxHost(ovelcmd::RequiredParam(*this, 0) == 1 ? 195 : 196); }

CmdAurivox::SetAmbience::SetAmbience() {
    SetDesc(L"Set Aurivox Ambience");
    AddParam("SETAMBIENCE", OVELCMD_TYPE_VALUE, L"status 0.Disable 1.Enable");
}
void CmdAurivox::SetAmbience::Run() { RunAurivoxHost(ovelcmd::RequiredParam(*this, 0) == 1 ? 191 : 192); }

CmdAurivox::SetSound3DDepth::SetSound3DDepth() { SetDesc(L"Set Aurivox 3D Depth"); }
// Adds the depth held in the shared object, without a reload: depth 2 gives 182, the code
// Set3DDepthLevel sends for level 1, and depth 0 gives 180.
void CmdAurivox::SetSound3DDepth::Run() { RunAurivoxHost(180 + TheAurivoxSettings().depth3D); }

CmdAurivox::SetSoundAdvence::SetSoundAdvence() {
    SetDesc(L"Set Aurivox Advanced Option");
    AddParam("SETADVENCE", OVELCMD_TYPE_VALUE, L"Value");
}
void CmdAurivox::SetSoundAdvence::Run() { SetAurivoxAdvanced(ovelcmd::RequiredParam(*this, 0)); }

CmdAurivox::Set3DDepthLevel::Set3DDepthLevel() {
    SetDesc(L"Set Aurivox 3D Depth Level");
    AddParam("SET3DDEPTHLEVEL", OVELCMD_TYPE_VALUE, L"Level");
}
// Level 1 sends 182 and all other levels send 180, so code 181 is not reachable from this command.
void CmdAurivox::Set3DDepthLevel::Run() { RunAurivoxHost(ovelcmd::RequiredParam(*this, 0) == 1 ? 182 : 180); }
