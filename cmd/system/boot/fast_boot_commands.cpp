/*
 * Wraps the fast boot and fast-on functions as commands: the constructors describe parameters and
 * results, and Run moves values between them and the functions. The wrappers come from
 * FastBootWrapper and FastOnWrapper and may be null, which the information commands report as a
 * state and the setting commands pass over. The fast boot information command also writes: it
 * refreshes the shared BIOS state and stores it again. The fast-on mode is not stored as one
 * number but is split over two registry values.
 */
#include <ovelcmd/system/fast_boot.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/tirn_interface.h>

using namespace ovelcmd;

namespace {

// The power-button action last read by CmdFastOn::GetInformation; -1 before.
int g_power_button_action = -1;

}  // namespace

// ---- CmdFastBoot ----------------------------------------------------------------

CmdFastBoot::GetInformation::GetInformation() {
    SetDesc(L"Get Fast Boot Status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 0.Disable 1.Enable");
    AddResult("GETFASTBIOSSTATUS", OVELCMD_TYPE_VALUE, L"Result : 0.Disable 1.Enable 2.Not Support");
    AddResult("GETFASTBIOSREGSTATUS", OVELCMD_TYPE_VALUE,
              L"Status result that was saved on Registry : 0.Disable 1.Enable, 2.Not Support");
    AddResult("GETWINANI", OVELCMD_TYPE_VALUE, L"Win animation configuration of system boot : 0.Disable 1.Enable");
}

void CmdFastBoot::GetInformation::Run() {
    // Result 0 from the stored values, before the BIOS is asked.
    const int stored = ReadFastBiosMode();
    const int animation = ReadFastWinAni();
    // The shared state first takes the stored value, so that a change made through
    // SetFastBiosModeOnly is picked up here.
    FastBiosState() = stored;
    // Without BIOS support (2) the animation alone decides. Otherwise both have to be on: stored 1
    // with animation 1 gives 1, while stored 1 with animation 0 gives 0.
    SetResult(0, stored == 2 ? animation : (stored != 0 && animation != 0 ? 1 : 0));
    TirnInterface* wrapper = FastBootWrapper();
    if (!wrapper || wrapper->GetFastBiosMode() == 0) FastBiosState() = 2;
    // Has to come before result 2 is read, because that result reads back what is stored here.
    // Results 1 and 2 therefore differ just when the write failed or the state lies outside 0 to
    // 2.
    WriteFastBiosMode();
    SetResult(1, FastBiosState().load());
    SetResult(2, ReadFastBiosMode());
    SetResult(3, ReadFastWinAni());
}

CmdFastBoot::OnEnable::OnEnable() { SetDesc(L"Enable FastBoot"); }

void CmdFastBoot::OnEnable::Run() { EnableFastBoot(FastBootWrapper()); }

CmdFastBoot::OnDisable::OnDisable() { SetDesc(L"Disable Fast Boot"); }

// Neither the boot marker nor the startup delays set by OnEnable are touched on this path.
void CmdFastBoot::OnDisable::Run() { DisableFastBoot(FastBootWrapper()); }

CmdFastBoot::OnSetDefault::OnSetDefault() { SetDesc(L"Set default configuration of FastBoot"); }

void CmdFastBoot::OnSetDefault::Run() { RestoreFastBootDefaults(FastBootWrapper()); }

CmdFastBoot::OnSetFastBiosMode::OnSetFastBiosMode() {
    SetDesc(L"Set Fast BIOS mode enable or disable.");
    AddParam("SETFASTBIOS", OVELCMD_TYPE_VALUE, L"0. Disable 1. Enable.");
}

void CmdFastBoot::OnSetFastBiosMode::Run() {
    int value = 0;
    GetParam(0, value);
    SetFastBiosModeOnly(FastBootWrapper(), value);
}

CmdFastBoot::OnSetFastWinAniMode::OnSetFastWinAniMode() {
    SetDesc(L"Set Fast Windows Animation enable or disable.");
    AddParam("SETFASTWINANI", OVELCMD_TYPE_VALUE, L"0. Disable 1. Enable.");
}

void CmdFastBoot::OnSetFastWinAniMode::Run() {
    int value = 0;
    GetParam(0, value);
    // Starts bcdedit and waits for it, so the command can take as long as the wait limit allows.
    SetWindowsBootAnimation(value);
}

// ---- CmdFastOn ------------------------------------------------------------------

CmdFastOn::GetInformation::GetInformation() {
    SetDesc(L"Get information of Fast On");
    AddResult("GETMODE", OVELCMD_TYPE_VALUE, L"Mode. 0 : KFO , 1: Windows config  2: Ask when press pwrbutton");
    AddResult("GETFASTONSUPPORT", OVELCMD_TYPE_VALUE, L"Result : 1. Enable  0. Disable. 2. Not support");
    AddResult("GETFASTONENABLE", OVELCMD_TYPE_VALUE, L"Result : 1. Enable  0. Disable. 2. Not support");
    AddResult("GETPOWERBUTTONCHOOSEOPTION", OVELCMD_TYPE_VALUE,
              L"value from Registry : Result :  1. Do not show again. 0. Show");
    AddResult("GETPOWERBUTTONWINDOWTEXT", OVELCMD_TYPE_VALUE,
              L"Window POWER BUTTON config: 0: DONOTHING. 1:SLEEP. 2: HIBERNATE. 3:SHUTDOWN. ");
}

void CmdFastOn::GetInformation::Run() {
    SetResult(0, ReadFastOnMode());
    TirnInterface* wrapper = FastOnWrapper();
    // The wrapper is loaded again for this query instead of relying on InitFastOn, so the state
    // reflects the present answer; a null wrapper or a failed load gives 0.
    FastOnState() = wrapper && wrapper->Load() == 1 ? wrapper->GetFastOnState() : 0;
    SetResult(1, FastOnState().load());
    SetResult(2, ReadHiberOffNotAsk());
    SetResult(3, ReadHiberOffChosenOption());
    g_power_button_action = ReadActiveSchemeValue();
    SetResult(4, g_power_button_action);
}

CmdFastOn::SetFastOnMode::SetFastOnMode() {
    SetDesc(L"Set FastOn");
    AddParam("SETMODE", OVELCMD_TYPE_VALUE, L"Configuration");
}

void CmdFastOn::SetFastOnMode::Run() {
    int mode = 0;
    GetParam(0, mode);
    switch (mode) {
        // Each case writes the pair that ReadFastOnMode turns back into the same number: NotAsk 1
        // with option 1 reads as mode 0, and NotAsk 1 with option 0 reads as mode 1.
        case 0: WriteHiberOffNotAsk(1); WriteHiberOffChosenOption(1); break;
        case 1: WriteHiberOffNotAsk(1); WriteHiberOffChosenOption(0); break;
        // The chosen option stays as it was, because ReadFastOnMode returns 2 before looking at
        // it.
        case 2: WriteHiberOffNotAsk(0); break;
        // Other numbers change nothing, and no error is reported.
        default: break;
    }
}

CmdFastOn::SetHiberOffStatus::SetHiberOffStatus() {
    SetDesc(L"Set HiberOff. We separate this from SetFastOnMode() because Fast On calls Tirn Function according to "
            L"FFSR의 On/Off value seperately");
    AddParam("SETMODE", OVELCMD_TYPE_VALUE, L"Configuration");
}

void CmdFastOn::SetHiberOffStatus::Run() {
    int mode = 0;
    GetParam(0, mode);
    // Changes the state through the wrapper and leaves FastOnState and the registry alone; the
    // information command picks up the new state when it next runs. Any non-zero mode counts as 1.
    if (TirnInterface* wrapper = FastOnWrapper()) wrapper->SetFastOnState(mode != 0 ? 1 : 0);
}
