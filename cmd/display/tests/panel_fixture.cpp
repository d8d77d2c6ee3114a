/*
 * Puts the simulated notebook into a known state around each test. The constructor sets the
 * chassis type and resets the engine's process-wide brightness and BIOS access objects, and the
 * destructor resets them again so that nothing carries over into the next test. The remaining
 * helpers write the simulator's stored values or read back the calls it recorded.
 */
#include "panel_fixture.h"

#include <ovelcmd/display/brightness.h>
#include <ovelcmd/display/display_bios_access.h>
#include <ovelcmd/display/display_changer.h>

#include <ovelcmd/engine/environment.h>

#include <cwchar>

namespace paneltest {

PanelTest::PanelTest() {
    SetPc(Pc::Notebook);
    ResetModels();
}

PanelTest::~PanelTest() {
    ResetModels();
}

void PanelTest::SetPc(Pc pc) {
    // AppendLine adds to a list, so the former chassis type has to go first or both would be
    // listed.
    simnb::DeleteValue(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", std::to_wstring(static_cast<int>(pc)));
    ovelcmd::InitPcModelInfo();
}

std::vector<std::wstring> PanelTest::BiosCalls(int function) {
    wchar_t prefix[8];
    // Function 0x2E gives the prefix "2E:", which a recorded line such as "2E: 01" starts with.
    std::swprintf(prefix, 8, L"%02X:", function);
    std::vector<std::wstring> calls;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(prefix, 0) == 0) calls.push_back(line);
    return calls;
}

void PanelTest::SetWmiPanel(const std::vector<unsigned char>& levels, int reportedLevels, int current) {
    simnb::SetDword(L"Wmi", L"WmiMonitorBrightness", 1);
    simnb::SetBinary(L"Wmi", L"Level", levels.data(), levels.size());
    simnb::SetDword(L"Wmi", L"Levels", static_cast<DWORD>(reportedLevels));
    simnb::SetDword(L"Wmi", L"CurrentBrightness", static_cast<DWORD>(current));
    simnb::DeleteValue(L"Wmi", L"WmiSetBrightness");
}

void PanelTest::ResetModels() {
    using namespace ovelcmd::display;
    ovelcmd::display::DisplayBiosAccess& access = TheDisplayBiosAccess();
    access.displayManager = 0;  // no exit controls from a test's reset
    RunDisplayBiosExitStep(access);
    access.displayManager = 1;
    access.wwanPresent = access.btPresent = 0;
    TheBrightnessModule() = {};
    BrightnessModelCode() = 0;
    g_nDisplayModelCode = 0;
}

}  // namespace paneltest
