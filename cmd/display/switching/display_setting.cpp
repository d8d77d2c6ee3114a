/*
 * Turns a requested display mode into a combination code and applies it. SetDisplayMode refreshes
 * the connected set held in the changer, corrects its code for NVIDIA outputs or for three or more
 * displays, and lets DisplayModeTarget derive the final code. That path serves pcType 1; other
 * types hand the mode to StartDisplaySwitch and use no codes. The refresh must come before
 * m_nConnectedDisplay is read, because every later step builds on that value.
 */
#include <ovelcmd/display/display_changer.h>

#include <ovelcmd/display/display_topology.h>

#include <ovel/trace.h>

#include <cwchar>

namespace ovelcmd::display {
namespace {

constexpr int kLcdWiDi = 25, kWiDi = 43;

// Optimus multi display: the outputs of the NVIDIA processor join the code.
int WithNvidiaOutputs(const CDisplayChanger& c, int target) {
    const bool dvi = c.m_nNvOutputMask & 0x1, hdmi = c.m_nNvOutputMask & 0x10, dp = c.m_nNvOutputMask & 0x100;
    const int n = c.m_nAllConnectedDisplayNum;
    // With two displays the output's offset is added to the code: 1 becomes 17 with HDMI and 50
    // with DP.
    if (n == 2) return target + (dvi ? 8 : 0) + (hdmi ? 16 : 0) + (dp ? 49 : 0);
    // Larger sets map to fixed codes that have their own rows in the toggle table, and a mask that
    // matches no case leaves the target unchanged.
    if (n == 3 && target == 1) return dvi && hdmi ? 20 : dvi && dp ? 52 : !dvi && hdmi && dp ? 54 : target;
    if (n == 3 && target == 3) return dp ? 51 : hdmi ? 18 : dvi ? 11 : target;
    if (n == 4 && target == 1) return 61;
    if (n == 4 && target == 3) return dvi && hdmi ? 21 : dvi && dp ? 56 : !dvi && hdmi && dp ? 58 : target;
    return target;
}

}  // namespace

// LCD_ONLY is tested first, so the panel can be selected even when target is kNoDevice.
int DisplayModeTarget(int mode, int target) noexcept {
    if (mode == LCD_ONLY) return 1;
    // Without an external display there is nothing to show alone or to extend to.
    if (target == kNoDevice) return kNoDevice;
    // Subtracting 1 takes the panel out of the code, so 3 becomes 2 and 50 becomes 49. Code 25
    // needs its own mapping to 43, since 24 already names another set in the toggle table.
    if (mode == PROJECT_ONLY) return target == kLcdWiDi ? kWiDi : target - 1;
    if (mode == CLONE) return target;
    return target + 0x100;
}

// Reduces a crowded set to the panel plus one external display. The first kind in kOrder with a
// connected count of 1 wins, so DP beats CRT when both are present; with no match or no m_pVGA the
// result is kNoDevice.
int GetPriorityDispalySetting(CDisplayChanger& changer) {
    if (changer.Topology()) changer.Topology()->DetectConnectedOutputs(changer.m_nConnectedDisplay);
    static const struct {
        int kind;
        int code;
        const wchar_t* name;
    } kOrder[] = {{kKindDp, 50, L"LCD+DP "},   {kKindWiDi, 25, L"LCD+WIDI "}, {kKindTv, 5, L"LCD+TV "},
                  {kKindDvi, 9, L"LCD+DVI "}, {kKindCrt, 3, L"LCD+CRT "}};
    int code = kNoDevice;
    const wchar_t* name = L"LCD ONLY ";
    if (changer.m_pVGA) {
        for (const auto& o : kOrder) {
            if (changer.m_pVGA->m_nConnected[o.kind] == 1) {
                code = o.code;
                name = o.name;
                break;
            }
        }
    }
    wchar_t line[80];
    swprintf(line, 80, L"[QVD] GetPriorityDispalySetting : %ls", name);
    ovel::Trace(line);
    return code;
}

int SetDisplayMode(CDisplayChanger& changer, bool& initialised, int mode, int fromUi) {
    // Init is tried again on each call until it has returned 1; a failure does not end the call.
    if (!initialised) initialised = changer.Init() == 1;
    changer.RefreshConnectedDisplays();
    if (changer.Facts().pcType != 1) {
        ovel::Trace(L"[QVD] MODEL_SKU_TYPE_AIO/DT/SLATE DisplaySetting");
        const wchar_t* parameter = mode == LCD_ONLY       ? L"/internal"
                                   : mode == PROJECT_ONLY ? L"/external"
                                   : mode == CLONE        ? L"/clone"
                                                          : L"/extend";
        if (changer.StartDisplaySwitch(parameter)) return 1;
        ovel::Trace(L"[QVD] display setting : Win+P Failed\n");
        return 0;
    }
    int target = changer.m_nConnectedDisplay;
    if (changer.m_nGpuMode == 2) target = WithNvidiaOutputs(changer, target);
    if (changer.m_nAllConnectedDisplayNum >= 3 && changer.m_nGpuMode != 2 && !changer.m_bAtiMultiGpu &&
        !changer.m_bIntelMultiDisplay) {
        target = GetPriorityDispalySetting(changer);
        wchar_t line[64];
        swprintf(line, 64, L"[QVD] Convert GetPriority targetMode : %d\n", target);
        ovel::Trace(line);
    }
    target = DisplayModeTarget(mode, target);
    if (!changer.m_pVGA) return 0;
    // This comes before the kNoDevice check and passes the mode rather than the code, so an
    // external GPU is served even when no target was found.
    if (changer.RefreshExternalGpu()) {
        wchar_t line[64];
        swprintf(line, 64, L"[ODM] ***** Try Do External Display : %d *****", mode);
        ovel::Trace(line);
        return changer.ChangeMultiDisplayCombination(mode);
    }
    if (target == kNoDevice) return 0;
    ovel::Trace(L"[ODM] Normal ChangeDisplayCombination");
    changer.SwitchCombination(target, fromUi);
    return 1;
}

}  // namespace ovelcmd::display
