// The Wrapper* twins: the same code without an out-parameter. Getters return
// the state; setters and predicates 99 for success and -1 for failure.
#include "app.h"
#include "wireless.h"

#include <hwfeat/HwFeat.h>

namespace {

// Adapts the exported functions for callers that cannot pass a pointer, by turning results into
// return values. Setters go through Outcome, which maps any non-zero result to 99 and zero to -1.
// Getters go through StateOf, which drops the getter's own result, so a failure shows only as the
// state it left behind. Nothing is kept between calls.
constexpr int kSuccess = 99;
constexpr int kFailure = -1;

int Outcome(int result) { return result ? kSuccess : kFailure; }

// Starts from 2, so a getter that fails without writing reads as unknown. A getter that stores a
// value and then fails still has that value returned.
template <typename Getter>
int StateOf(Getter getter) {
    int state = 2;
    getter(&state);
    return state;
}

}  // namespace

HWFEAT_API int HWFEAT_CALL WrapperSetAmbientLightSensorEnable(int enable) {
    return Outcome(SetAmbientLightSensorEnable(enable));
}
HWFEAT_API int HWFEAT_CALL WrapperGetAmbientLightSensorEnableStatus(void) {
    return StateOf(GetAmbientLightSensorEnableStatus);
}
HWFEAT_API int HWFEAT_CALL WrapperSetFastStartEnable(int enable) { return Outcome(SetFastStartEnable(enable)); }
HWFEAT_API int HWFEAT_CALL WrapperGetFastStartEnableStatus(void) { return StateOf(GetFastStartEnableStatus); }
HWFEAT_API int HWFEAT_CALL WrapperSetWirelessLanEnable(int enable) { return Outcome(SetWirelessLanEnable(enable)); }
HWFEAT_API int HWFEAT_CALL WrapperGetWirelessLanEnableStatus(void) { return StateOf(GetWirelessLanEnableStatus); }
HWFEAT_API int HWFEAT_CALL WrapperSetWirelessWanEnable(int enable) { return Outcome(SetWirelessWanEnable(enable)); }
HWFEAT_API int HWFEAT_CALL WrapperGetWirelessWanEnableStatus(void) { return StateOf(GetWirelessWanEnableStatus); }
HWFEAT_API int HWFEAT_CALL WrapperSetBluetoothEnable(int enable) { return Outcome(SetBluetoothEnable(enable)); }
HWFEAT_API int HWFEAT_CALL WrapperGetBluetoothEnableStatus(void) { return StateOf(GetBluetoothEnableStatus); }

// A failed read is not reported separately: all three fields then stay 2.
HWFEAT_API WirelessStatusSet HWFEAT_CALL WrapperGetWirelessAllEnableStatus(void) {
    WirelessStatusSet set{2, 2, 2};
    hwfeat::ReadRadioStatus(&set);
    return set;
}

// Answers 99 whatever SetPowerMode did, as its result is not looked at.
HWFEAT_API int HWFEAT_CALL WrapperSetPowerMode(int mode) {
    SetPowerMode(mode);
    return kSuccess;
}

// Starts from zeros, not from 2 as the other getters do, so a zero field may also mean that
// nothing was written.
HWFEAT_API PowerModeStatus HWFEAT_CALL WrapperGetPowerModeStatus(void) {
    PowerModeStatus status{0, 0, 0};
    GetPowerModeStatus(&status);
    return status;
}

HWFEAT_API int HWFEAT_CALL WrapperSetBatteryLifeExtenderEnable(int enable) {
    return Outcome(SetBatteryLifeExtenderEnable(enable));
}
HWFEAT_API int HWFEAT_CALL WrapperGetBatteryLifeExtenderEnableStatus(void) {
    return StateOf(GetBatteryLifeExtenderEnableStatus);
}
HWFEAT_API int HWFEAT_CALL WrapperGetBatteryLifeExtenderPopupStatus(void) {
    return Outcome(GetBatteryLifeExtenderPopupStatus());
}
HWFEAT_API int HWFEAT_CALL WrapperSetBatteryLifeExtenderDoNotAskMe(void) {
    SetBatteryLifeExtenderDoNotAskMe();
    return kSuccess;
}
HWFEAT_API int HWFEAT_CALL WrapperGetALSExistence(void) { return StateOf(GetALSExistence); }
HWFEAT_API int HWFEAT_CALL WrapperGetChargeableUSBEnableStatus(void) { return StateOf(GetChargeableUSBEnableStatus); }
HWFEAT_API int HWFEAT_CALL WrapperSetChargeableUSBEnable(int enable) { return Outcome(SetChargeableUSBEnable(enable)); }

// Unlike the wrappers above, this answers plain 1 or 0 rather than 99 or -1.
HWFEAT_API int HWFEAT_CALL CheckTirnSupport(int function) { return hwfeat::App().Probe(function) ? 1 : 0; }
