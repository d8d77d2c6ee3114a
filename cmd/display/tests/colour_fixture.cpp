/*
 * Puts the simulated machine and the user's registry into a known state before each colour test
 * and clears the registry values again afterwards. The constructor sets a notebook with neither
 * Intel nor NVIDIA ready, and a test then calls SetVendor or SetDesktop to change that. Both write
 * the simulated state first and then reset or reload what the code under test has cached from it.
 */
#include "colour_fixture.h"

#include <ovelcmd/display/colour.h>

#include <ovelcmd/engine/environment.h>

#include <ovel/session_start.h>
#include <ovel/unique_handle.h>

#include <wtsapi32.h>

namespace colourtest {

ColourTest::ColourTest() {
    // The Intel path starts GfxColorMode with the session shell's token: a
    // freshly started prefix may still be starting its shell.
    for (int i = 0; i < 600 && !ovel::FindSessionProcess(L"explorer.exe", ::WTSGetActiveConsoleSessionId()); ++i)
        ::Sleep(100);
    SetDesktop(false);
    SetVendor(Vendor::Other);
    DeleteUserValue(kSettingsHubKey, L"Display_ColorMode");
    DeleteUserValue(kMovieColorKey, L"ColorEngineOnOff");
    ovelcmd::display::SetColourModeProgramWait(ovelcmd::display::kColourModeProgramWaitMs);
}

ColourTest::~ColourTest() {
    DeleteUserValue(kSettingsHubKey, L"Display_ColorMode");
    DeleteUserValue(kMovieColorKey, L"ColorEngineOnOff");
    ovelcmd::display::SetColourModeProgramWait(ovelcmd::display::kColourModeProgramWaitMs);
}

void ColourTest::SetVendor(Vendor vendor) {
    simnb::SetDword(kColour, L"IntelReady", vendor == Vendor::Intel ? 1 : 0);
    simnb::SetDword(kColour, L"NVidiaReady", vendor == Vendor::NVidia ? 1 : 0);
    ovelcmd::display::ColourLibraryState& state = ovelcmd::display::TheColourLibrary();
    // Clearing this flag makes the library look at the vendor values again on its next use.
    state.initialised = false;
    state.intelColorSupport = 2;
    state.nvidiaColorSupport = 2;
    ClearCalls();
}

void ColourTest::SetDesktop(bool desktop) {
    // AppendLine adds to the list, so the old chassis type is removed first. Type 3 is a desktop,
    // 10 a notebook.
    simnb::DeleteValue(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", desktop ? L"3" : L"10");
    ovelcmd::InitPcModelInfo();
}

std::optional<DWORD> ColourTest::UserDword(const wchar_t* key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    // A missing value or one of another type gives nullopt, which keeps it distinct from a stored
    // 0.
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void ColourTest::SetUserDword(const wchar_t* key, const wchar_t* name, DWORD value) {
    ::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value);
}

void ColourTest::DeleteUserValue(const wchar_t* key, const wchar_t* name) { ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name); }

}  // namespace colourtest
