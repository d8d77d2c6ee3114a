// Master volume, mute and the mute LED of the default playback device, on
// the engine's audio control record (ovelcmd/display/audio_control.h): a
// scale of 14 volume steps, the volume toast check and the carrier of the
// volume-change event.
#pragma once

#include <ovelbase/Command.h>

#include <array>

namespace ovelcmd {

inline constexpr int kVolumeStepCount = 14;
inline constexpr std::array<unsigned, kVolumeStepCount> kVolumeSteps = {
    0, 1311, 2621, 5243, 7864, 13107, 19661, 26214, 32767, 39321, 45875, 52428, 58982, 65535};

// The largest step at or below the level (CmdGetVolumeLevel, CmdSetVolumeDOWN).
[[nodiscard]] int VolumeStepAtOrBelow(unsigned level) noexcept;
// The smallest step at or above the level, never step 0 (CmdSetVolumeUP).
[[nodiscard]] int VolumeStepUp(unsigned level) noexcept;

}  // namespace ovelcmd

class CmdSoundControl {
public:
#define OVEL_SOUND_COMMAND(Name)                             \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    OVEL_SOUND_COMMAND(CmdGetMuteStatus);
    OVEL_SOUND_COMMAND(CmdSetAudioNotification);
    OVEL_SOUND_COMMAND(CmdSetMuteLED);
    OVEL_SOUND_COMMAND(CmdOnVolumeChangeMutLED);
    OVEL_SOUND_COMMAND(CmdSetVolumeDOWN);
    OVEL_SOUND_COMMAND(CmdSetVolumeUP);
    OVEL_SOUND_COMMAND(CmdGetEvent);
    OVEL_SOUND_COMMAND(CmdGetVolumeLevel);
    OVEL_SOUND_COMMAND(CmdVolumeBannerNotification);
#undef OVEL_SOUND_COMMAND
};
