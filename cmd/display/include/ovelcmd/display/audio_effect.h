// The maker's audio effect, driven through the vendor-library runner
// ("HwCallHost64.exe" / "HwCallHost32.exe") with an operation code and read
// back from the values the runner leaves under Software\Korvane\settingshub
// (32-bit view); the extension probe "AurivoxUtilx64.exe" /
// "AurivoxUtilx86.exe"; and the CmdAurivox commands.
#pragma once

#include <ovelbase/Command.h>

#include <string>

namespace ovelcmd::display {

inline constexpr wchar_t kAurivoxKey[] = L"Software\\Korvane\\settingshub";
// The extension counts as present from this probe answer on.
inline constexpr unsigned kAurivoxExtensionMinimum = 49;

struct AurivoxSettings {
    int enable = 0;
    int ambience = 0;
    int autoVolume = 0;
    int advVolume = 0;
    int preset = 0;
    int depth3D = 0;
    int extVolume = 0;
};

// The engine's cached state, read from the registry on first use.
AurivoxSettings& TheAurivoxSettings();

// The runner's file name for this Windows.
[[nodiscard]] std::wstring AurivoxRunnerFile();
// The runner's argument text for a code: "<code>/c".
[[nodiscard]] std::wstring AurivoxRunnerArguments(int code);
// Starts the runner with `code` and waits (bounded); always 1.
int RunAurivoxHost(int code);
void ReadAurivoxSettings(AurivoxSettings& state);
// Runs 99 hidden, then "Aurivox_Support" capped at 1.
[[nodiscard]] int QueryAurivoxSupport();
// The same with 999, once per process.
[[nodiscard]] int CheckAurivoxSupport();
// "Aurivox_Support" as stored (0 when missing), nothing run.
[[nodiscard]] int ReadAurivoxSupportValue();
// Runs the probe hidden; 1 when "AurivoxExtentionSupport" is at least
// kAurivoxExtensionMinimum.
[[nodiscard]] int QueryAurivoxExtendSupport();
void SetAurivoxAutoVolume(int enable);
// The code of an advanced option 0 to 24; 0 (nothing to send) outside.
[[nodiscard]] int AurivoxAdvancedCode(int index) noexcept;
// Sends the option's code; nothing for an index outside 0 to 24.
void SetAurivoxAdvanced(int index);

}  // namespace ovelcmd::display

class CmdAurivox {
public:
#define OVEL_AURIVOX_COMMAND(Name)                           \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    OVEL_AURIVOX_COMMAND(GetAurivoxSupport);
    OVEL_AURIVOX_COMMAND(GetAurivoxExtendSupport);
    OVEL_AURIVOX_COMMAND(GetAurivox3DDepth);
    OVEL_AURIVOX_COMMAND(GetAmbience);
    OVEL_AURIVOX_COMMAND(GetAutoVolume);
    OVEL_AURIVOX_COMMAND(GetAdvVolume);
    OVEL_AURIVOX_COMMAND(GetPreset);
    OVEL_AURIVOX_COMMAND(Get3DDepthLevel);
    OVEL_AURIVOX_COMMAND(SetPreset);
    OVEL_AURIVOX_COMMAND(SetAutoVolume);
    OVEL_AURIVOX_COMMAND(SetAdvVolume);
    OVEL_AURIVOX_COMMAND(SetAmbience);
    OVEL_AURIVOX_COMMAND(SetSound3DDepth);
    OVEL_AURIVOX_COMMAND(SetSoundAdvence);
    OVEL_AURIVOX_COMMAND(Set3DDepthLevel);
#undef OVEL_AURIVOX_COMMAND
};
