/*
 * Prepares the notebook's brightness for 3D and undoes that afterwards, in one command whose
 * parameter chooses the direction. Both directions first load the BIOS interface and the model
 * number; switching on then saves the brightness before it is changed, and switching off restores
 * it.
 */
#include <ovelcmd/display/panel_3d_commands.h>

#include <ovelcmd/display/brightness.h>
#include <ovelcmd/display/display_bios_access.h>
#include <ovelcmd/engine/power_schemes.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/ovelcmd.h>

#include <windows.h>

using namespace ovelcmd;
using namespace ovelcmd::display;

Cmd3DOnOffControl::Cmd3DOnOff::Cmd3DOnOff() {
    SetDesc(L"When 3D is Enable / Disable, back up / RollBack configuration for 3D");
    AddParam("LEVEL", OVELCMD_TYPE_VALUE, L"On Off value");
}

void Cmd3DOnOffControl::Cmd3DOnOff::Run() {
    int on = 0;
    GetParam(0, on);
    // The model code read here picks the brightness level tables.
    LoadDisplayBiosInterface(TheDisplayBiosAccess());
    TirnInterface& tirn = EngineTirnInterface();
    tirn.Load();
    tirn.QueryModelNumber();
    if (on != 0) {
        int level = 0;
        if (!WriteCurrentBrightnessLevel(level)) ::OutputDebugStringW(L"error: Save3DCurrentBrightnessLevel()");
        // Must run before SetWmiBrightnessLevel, so that RestoreSchemeBrightnessAfter3D has the
        // earlier values to put back.
        BackupSchemeBrightnessFor3D();
        SetWmiBrightnessLevel();
        ::OutputDebugStringW(L"---3D ON---");
        return;
    }
    (void)GetWmiBrightnessLevels();
    RestoreSchemeBrightnessAfter3D();
    ::OutputDebugStringW(L"---3D OFF---");
}
