// Power scheme control: three positions of the suite's own numbering (0 Power
// saver, 1 the maker's scheme, 2 High performance; 3 any other scheme, only
// reported), the REG_DWORD values of the suite's HKLM settings key, and the
// standard Windows boot animation. The display brightness backup of every
// scheme around the 3D mode is the engine's (ovelcmd/engine/power_schemes.h).
#pragma once

#include <ovelbase/Command.h>

#include <ovelcmd/engine/power_schemes.h>  // the brightness backup around the 3D mode

#include <ovel/registry.h>

#include <windows.h>

#include <string>

class CmdPowerSchemeControl {
public:
    // Results: 0 MAXINDEX (3 when "KorvaneMode" exists, else 2),
    // 1 CURRENTINDEX (0, 1, 2, or 3 for any other scheme).
    class CmdGetPowerSchemeInfo : public Command {
    public:
        CmdGetPowerSchemeInfo();
        ~CmdGetPowerSchemeInfo() override = default;
        Command* GetInstance() override { return new CmdGetPowerSchemeInfo; }
        void Run() override;
    };

    // Parameter 0 INDEX: 0, 1 or 2 activates that scheme; others do nothing.
    class CmdSetPowerScheme : public Command {
    public:
        CmdSetPowerScheme();
        ~CmdSetPowerScheme() override = default;
        Command* GetInstance() override { return new CmdSetPowerScheme; }
        void Run() override;
    };
};

namespace ovelcmd {

// HKLM key of the suite's settings.
inline constexpr const auto& kOvelSettingsKey = ovel::kSettingsKey;

// The current position (0 to 3) and the maximum (2 or 3).
int GetPowerSchemeIndex() noexcept;
int GetPowerSchemeMaxIndex() noexcept;
void SetPowerSchemeByIndex(int index) noexcept;

// 0 when the key or the value cannot be read.
DWORD ReadOvelSettingsDword(const std::wstring& valueName) noexcept;
// Errors are ignored; returns 0.
int WriteOvelSettingsDword(const std::wstring& valueName, DWORD value) noexcept;

// Starts "bcdedit.exe /set bootux standard" of the system folder elevated
// and waits up to 3000 ms; 1 when it was started, else 0.
int RestoreStandardBootAnimation() noexcept;

}  // namespace ovelcmd
