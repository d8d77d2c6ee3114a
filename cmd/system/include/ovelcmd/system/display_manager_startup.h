// The start-up commands of the on-screen display module: who the user is,
// the facts its display needs (Starter edition, PC model id, keyboard
// backlight levels) and the hardware brought into the state the stored
// settings describe; and their restart forms, pushed after the command
// server was restarted, which also set the language and start the key hook.
#pragma once

#include <ovelbase/Command.h>

#include <string>

namespace ovelcmd {

// "WebcamMicStatus" written by the notebook start-up: camera and microphone on.
inline constexpr unsigned long kWebcamMicBothOn = 11;
inline constexpr wchar_t kRotationProgram[] = L"AutoTurn.exe";

// 4 for the keyboard answer byte 5, 8 for any other.
[[nodiscard]] int KeyboardBacklightLevelsFor(int answerByte) noexcept;
// The language ids the module reports that the suite keeps under another id.
[[nodiscard]] std::wstring StartupLanguageId(const std::wstring& reported);
// "AutoTurn.exe" in the parent folder of the host program's folder.
[[nodiscard]] std::wstring RotationProgramPath(const std::wstring& hostProgramPath);

}  // namespace ovelcmd

class CmdDisplayManager {
public:
#define OVEL_DISPLAY_MANAGER_COMMAND(Name)                   \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    OVEL_DISPLAY_MANAGER_COMMAND(CmdInitODM);
    OVEL_DISPLAY_MANAGER_COMMAND(CmdRestartInitODM);
    OVEL_DISPLAY_MANAGER_COMMAND(CmdInitODMforWin8);
    OVEL_DISPLAY_MANAGER_COMMAND(CmdRestartInitODMforWin8);
#undef OVEL_DISPLAY_MANAGER_COMMAND
};
