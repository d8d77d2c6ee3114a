/*
 * Reports facts about the PC and the engine as command results: chassis, model, light sensor,
 * Windows version, bitness, battery charge and the language of the user interface. The commands
 * are thin, with Run asking an engine helper and storing the answer in result 0. SetLanguageID is
 * the one that changes state; it passes its text through AcceptedLanguageId, and GetLanguageID
 * later returns the id held by the engine. Failed queries are turned into fixed answers and not
 * into command errors.
 */
#include <ovelcmd/network/pc_info.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/environment.h>
#include <ovelcmd/network/touch.h>
#include <ovelcmd/engine/power_status.h>

#include <hwfeat/HwFeat.h>

#include <cwctype>

namespace ovelcmd {

// Returns the id to use, or an empty string when the text is refused. The length is checked first,
// so "404" and "04040" fail before a character is looked at.
std::wstring AcceptedLanguageId(const std::wstring& text) {
    // The id names language files and goes on a command line: only the
    // four-digit form is taken.
    if (text.size() != 4) return {};
    // One character that is not a hex digit refuses the whole text: "04G4" stops at the G, and
    // path characters such as dots and backslashes are turned away the same way.
    for (wchar_t c : text)
        if (!std::iswxdigit(c)) return {};
    // Three ids are replaced by another one, so "0814" is stored as "0414". The comparison is
    // exact in case: "081D" becomes "041D", while "081d" passes through unchanged.
    if (text == L"0404") return L"0C04";
    if (text == L"0814") return L"0414";
    if (text == L"081D") return L"041D";
    return text;
}

}  // namespace ovelcmd

CmdPCInfo::GetPCType::GetPCType() {
    SetDesc(L"Get PC type");
    AddResult("GETPCTYPE", OVELCMD_TYPE_VALUE, L"Result : 0.Undefined 1.Not PC 2.AIO 2.Desktop");
}

void CmdPCInfo::GetPCType::Run() { SetResult(0, ovelcmd::ChassisKind()); }

CmdPCInfo::GetPCModeID::GetPCModeID() {
    SetDesc(L"Get PC Model ID.");
    AddResult("GETPCMODELID", OVELCMD_TYPE_VALUE, L"Model ID");
}

// A model outside the table stays 0 and is looked up again next time.
void CmdPCInfo::GetPCModeID::Run() { SetResult(0, ovelcmd::GetPcModelNumber()); }

CmdPCInfo::GetAmbientLightSensorSupport::GetAmbientLightSensorSupport() {
    SetDesc(L"Get the AmbientLightSensor supporting status");
    AddResult("GETAMBIENTLIGHTSENSOR", OVELCMD_TYPE_VALUE, L"0.Not Use 1.Use 2.Not Exist");
}

void CmdPCInfo::GetAmbientLightSensorSupport::Run() {
    int state = 2;
    // A failed query answers 2, not present, whatever it left in state.
    if (GetAmbientLightSensorEnableStatus(&state) == 0) state = 2;
    SetResult(0, state);
}

CmdPCInfo::GetWindowsVersion::GetWindowsVersion() {
    SetDesc(L"Get WindowsVersion");
    AddResult("WINVER", OVELCMD_TYPE_VALUE, L"WINVER");
}

// A version outside the table answers 0.
void CmdPCInfo::GetWindowsVersion::Run() {
    int code = 0;
    ovelcmd::GetOsVersionCode(code);
    SetResult(0, code);
}

CmdPCInfo::SetLanguageID::SetLanguageID() {
    SetDesc(L"Set UI's default langID with %04X format, after call this command, GetLanguageID command return this "
            L"value");
    AddParam("LANGID", OVELCMD_TYPE_STRING, L"LANGID");
}

// A refused text leaves the current id untouched and is reported to the debugger output; the
// caller gets no result that tells the two cases apart. A caller that needs to know can read the
// id back with GetLanguageID.
void CmdPCInfo::SetLanguageID::Run() {
    std::wstring text;
    GetParam(0, text);
    const std::wstring id = ovelcmd::AcceptedLanguageId(text);
    if (id.empty()) {
        ::OutputDebugStringW((L"SetLanguageID: refused \"" + text + L"\", the id in use stays").c_str());
        return;
    }
    // The id stored is the one after replacement, so GetLanguageID may return a different text
    // from the one given here: "0404" reads back as "0C04".
    ovelcmd::SetUiLanguageId(id);
}

CmdPCInfo::GetLanguageID::GetLanguageID() {
    SetDesc(L"Return currnet User default UI language ID");
    AddResult("LANGID", OVELCMD_TYPE_STRING, L"LANGID");
}

void CmdPCInfo::GetLanguageID::Run() { SetResult(0, ovelcmd::UiLanguageId()); }

CmdPCInfo::GetIsSystemWow64::GetIsSystemWow64() {
    SetDesc(L"Get IsSystemWow64");
    AddResult("SystemWow64", OVELCMD_TYPE_VALUE, L"1: 64bit, 0:32bit(Wow64)");
}

// 1 on 64-bit Windows: a 64-bit engine counts as much as one under WOW64.
void CmdPCInfo::GetIsSystemWow64::Run() { SetResult(0, ovelcmd::RunsOn64BitWindows() ? 1 : 0); }

CmdBatteryCapacity::CmdGetBatteryCapacity::CmdGetBatteryCapacity() {
    SetDesc(L"Get Current Battery Capacity");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE,
              L"Result : 0~100 if succeeded, if system does not have batterym return 0xff");
}

// The percentage is passed on as Windows gives it, including 255 when the charge is unknown, which
// is the 0xff of the description. A failed query answers 0, the same number as an empty battery.
void CmdBatteryCapacity::CmdGetBatteryCapacity::Run() {
    SYSTEM_POWER_STATUS status = {};
    SetResult(0, QuerySystemPowerStatus(status) ? static_cast<int>(status.BatteryLifePercent) : 0);
}
