/*
 * Translates between raw volume levels and positions in the table kVolumeSteps, and offers mute,
 * volume and mute LED functions as commands. Commands that need the audio object go through Audio,
 * which makes sure the shared state has been set up. Volume moves read the level, let a step
 * function choose a table position, and write the level found there. The LED is driven through the
 * display BIOS object from the mute state just read.
 */
#include <ovelcmd/system/sound_commands.h>

#include <ovelcmd/display/audio_control.h>
#include <ovelcmd/display/display_bios_access.h>
#include <ovelcmd/ovelcmd.h>

namespace ovelcmd {

// Intervals include their lower end: between neighbouring steps 10 and 20, levels 10 to 19 give
// the step of 10. A level at or above the last entry falls through to the last step.
int VolumeStepAtOrBelow(unsigned level) noexcept {
    for (int i = 0; i + 1 < kVolumeStepCount; ++i)
        if (kVolumeSteps[i] <= level && level < kVolumeSteps[i + 1]) return i;
    return kVolumeStepCount - 1;
}

// Intervals include their upper end: between neighbouring steps 10 and 20, levels 11 to 20 give
// the step of 20. A level at or below the first entry gives step 1.
int VolumeStepUp(unsigned level) noexcept {
    for (int i = 0; i + 1 < kVolumeStepCount; ++i)
        if (kVolumeSteps[i] < level && level <= kVolumeSteps[i + 1]) return i + 1;
    return 1;
}

}  // namespace ovelcmd

namespace {

using ovelcmd::display::SoundControlState;

SoundControlState& Audio() {
    SoundControlState& state = ovelcmd::display::TheSoundControlState();
    // The audio object can still be missing after this, which is why callers test state.audio
    // before using it.
    ovelcmd::display::EnsureAudioControl(state);
    return state;
}

void SetMuteLed(bool muted) {
    auto& bios = ovelcmd::display::TheDisplayBiosAccess();
    ovelcmd::display::LoadDisplayBiosInterface(bios);
    ovelcmd::display::SetMuteLedBios(bios, muted ? 1 : 0);
}

// Sets the volume to a step chosen from the current level; step 0 and the
// volume untouched when the level cannot be read.
template <typename Choose>
int MoveVolume(Choose choose) {
    SoundControlState& state = Audio();
    unsigned level = 0;
    if (!state.audio || !state.audio->GetMasterVolumeLevel(level)) return 0;
    const int step = choose(level);
    // The step is an index into kVolumeSteps, so choose must stay within the table. It is returned
    // as chosen, without reading the level back.
    state.audio->SetMasterVolumeLevel(ovelcmd::kVolumeSteps[step]);
    return step;
}

}  // namespace

CmdSoundControl::CmdGetMuteStatus::CmdGetMuteStatus() {
    SetDesc(L"Get Mute status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : Mute - true, Sound ON - false");
}
void CmdSoundControl::CmdGetMuteStatus::Run() {
    // Starts as false, so a query that leaves it unwritten is reported as sound on.
    bool muted = false;
    ovelcmd::display::IsAudioMuted(Audio(), muted);
    SetResult(0, muted ? 1 : 0);
}

CmdSoundControl::CmdSetAudioNotification::CmdSetAudioNotification() {
    SetDesc(L"Set Observer for getting sound Notification event");
}
// Called for its effect alone: it sets up the audio control, and the returned state is not needed.
void CmdSoundControl::CmdSetAudioNotification::Run() { Audio(); }

CmdSoundControl::CmdSetMuteLED::CmdSetMuteLED() { SetDesc(L"Turn on/off of System Mute LED"); }
void CmdSoundControl::CmdSetMuteLED::Run() {
    SoundControlState& state = Audio();
    bool muted = false;
    ovelcmd::display::IsAudioMuted(state, muted);
    SetMuteLed(muted);
}

CmdSoundControl::CmdOnVolumeChangeMutLED::CmdOnVolumeChangeMutLED() { SetDesc(L"Turn on/off of System Mute LED"); }
void CmdSoundControl::CmdOnVolumeChangeMutLED::Run() {
    SoundControlState& state = Audio();
    bool muted = false;
    ovelcmd::display::IsAudioMuted(state, muted);
    // state.muted holds the last mute state acted on here, so a volume change without a mute
    // change does not reach the BIOS. CmdSetMuteLED writes the LED without this test.
    if (muted == state.muted) return;
    state.muted = muted;
    SetMuteLed(muted);
}

CmdSoundControl::CmdSetVolumeDOWN::CmdSetVolumeDOWN() {
    SetDesc(L"Set 1 Volume level down. (0~13), pre-defined 14 steps");
    AddResult("GETRESULT", OVELCMD_TYPE_VALUE, L"Result : Changed Volume Level");
}
void CmdSoundControl::CmdSetVolumeDOWN::Run() { SetResult(0, MoveVolume(&ovelcmd::VolumeStepAtOrBelow)); }

CmdSoundControl::CmdSetVolumeUP::CmdSetVolumeUP() {
    SetDesc(L"Set 1 Volume level up. (0~13), pre-defined 14 steps");
    AddResult("GETRESULT", OVELCMD_TYPE_VALUE, L"Result : Changed Volume Level");
}
void CmdSoundControl::CmdSetVolumeUP::Run() { SetResult(0, MoveVolume(&ovelcmd::VolumeStepUp)); }

// The carrier of the volume-change event; it does not make the audio object,
// so that the event pushed from a system thread never waits for it.
CmdSoundControl::CmdGetEvent::CmdGetEvent() {
    SetDesc(L"Get MixerChange event");
    AddResult("MESSAGE", OVELCMD_TYPE_VALUE, L"");
}
void CmdSoundControl::CmdGetEvent::Run() { SetResult(0, ovelcmd::display::kVolumeEventMessage); }

CmdSoundControl::CmdGetVolumeLevel::CmdGetVolumeLevel() {
    SetDesc(L"Get Current Volume Level");
    AddResult("LEVEL", OVELCMD_TYPE_VALUE, L"");
}
void CmdSoundControl::CmdGetVolumeLevel::Run() {
    SoundControlState& state = Audio();
    unsigned level = 0;
    const bool read = state.audio && state.audio->GetMasterVolumeLevel(level);
    // 0 is both the lowest step and the answer when no level could be read.
    SetResult(0, read ? ovelcmd::VolumeStepAtOrBelow(level) : 0);
}

CmdSoundControl::CmdVolumeBannerNotification::CmdVolumeBannerNotification() {
    SetDesc(L"Show volume toast notification if volume is over 42.");
}
void CmdSoundControl::CmdVolumeBannerNotification::Run() { ovelcmd::display::ShowVolumeBanner(Audio()); }
