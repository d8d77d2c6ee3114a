// The User Account Control level as the four slider positions, read from and
// written to the three values of the machine policy key; and its commands.
#pragma once

#include <ovelbase/Command.h>

#include <optional>

namespace ovelcmd {

struct UacValues {
    int enableLua = 0;
    int promptOnSecureDesktop = 0;
    int consentPromptBehaviorAdmin = 0;
    bool operator==(const UacValues& other) const {
        return enableLua == other.enableLua && promptOnSecureDesktop == other.promptOnSecureDesktop &&
               consentPromptBehaviorAdmin == other.consentPromptBehaviorAdmin;
    }
};

// 1 always notify ... 4 never notify; 0 for a combination of none of them.
[[nodiscard]] int UacLevelOf(const UacValues& values);
// The values of a level 1-4 (4 keeps UAC on only for OS version code 9);
// none for any other level.
[[nodiscard]] std::optional<UacValues> UacValuesOf(int level, int osVersionCode);

// The level the policy key holds (missing values read as 0).
[[nodiscard]] int GetUacLevel();
// Writes the level's values, in the order EnableLUA, PromptOnSecureDesktop,
// ConsentPromptBehaviorAdmin, when the logged-on user's privilege is 2
// (administrator); any other level or privilege writes nothing. When a
// write fails, the values written before it are put back as they were: the
// key never holds half a level. False when nothing or not everything was
// written.
bool SetUacLevel(int level, int privilege);

// Writes (or, with no value, deletes) one value of the policy key; true on
// success. Tests set their own to make a write fail; null is the registry's.
using UacPolicyWrite = bool (*)(const wchar_t* name, std::optional<int> value);
void SetUacPolicyWrite(UacPolicyWrite write) noexcept;

}  // namespace ovelcmd

class CmdUAC {
public:
    class GetLevel : public Command {
    public:
        GetLevel();
        Command* GetInstance() override { return new GetLevel; }
        void Run() override;
    };
    class SetLevel : public Command {
    public:
        SetLevel();
        Command* GetInstance() override { return new SetLevel; }
        void Run() override;
    };
};
