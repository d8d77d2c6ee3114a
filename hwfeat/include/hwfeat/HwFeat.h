// HwFeat: plain Get/Set functions for the notebook's switchable features.
//
// Getters take a pointer to the state (or to a record) and return 1 when the
// state could be determined, 0 otherwise; a state is 0 off, 1 on, 2 unknown
// or not supported unless said otherwise. Setters return 1 on success, 0 on
// failure. Each Wrapper* twin returns the state itself (getters), or 99 for
// success and -1 for failure (setters). Nothing the library allocates
// reaches the caller. The export list is HwFeat.def.
#pragma once

#ifdef __cplusplus
#define HWFEAT_API extern "C"
#else
#define HWFEAT_API
#endif
#define HWFEAT_CALL __cdecl

// Nine states in this order (each 0 off, 1 on, 2 absent or unknown).
struct DeviceStatusSet {
    int wlan;
    int wwan;
    int bt;
    int batteryExtender;
    int lightSensor;
    int fastStart;
    int colourEnhancer;
    int chargeableUsb;
    int keyboardBacklight;
};

// The first three fields of DeviceStatusSet.
struct WirelessStatusSet {
    int wlan;
    int wwan;
    int bt;
};

// 1 marks the active scheme, 0 the others; makerScheme is 2 when the maker's
// scheme is not installed.
struct PowerModeStatus {
    int highPerformance;
    int makerScheme;
    int powerSaver;
};

// BIOS-interface support probe: 1 when the BIOS implements the function.
HWFEAT_API int HWFEAT_CALL CheckTirnSupport(int function);

// Radios.
HWFEAT_API int HWFEAT_CALL GetWirelessLanEnableStatus(int* state);
HWFEAT_API int HWFEAT_CALL GetWirelessWanEnableStatus(int* state);
HWFEAT_API int HWFEAT_CALL GetBluetoothEnableStatus(int* state);
HWFEAT_API int HWFEAT_CALL GetAllDevicesEnableStatus(DeviceStatusSet* out, int full);
HWFEAT_API int HWFEAT_CALL SetWirelessLanEnable(int enable);
HWFEAT_API int HWFEAT_CALL SetBluetoothEnable(int enable);
HWFEAT_API int HWFEAT_CALL SetWirelessWanEnable(int enable);
HWFEAT_API int HWFEAT_CALL GetWirelessLanEnableStatus_WINAPI(int* state);
HWFEAT_API int HWFEAT_CALL SetWirelessLanEnable_WINAPI(int enable);
// state: 0 off, 1 on; (unsigned)-1 when it cannot be read.
HWFEAT_API int HWFEAT_CALL GetMbnSWRadioState(unsigned* state);
HWFEAT_API int HWFEAT_CALL SetMbnSWRadioState(int on);
HWFEAT_API int HWFEAT_CALL GetBluetoothEnableStatus_Win8(unsigned* state);
HWFEAT_API int HWFEAT_CALL SetBluetoothEnable_Win8(int enable);

// Power, boot and keyboard.
HWFEAT_API int HWFEAT_CALL SetFastStartEnable(int enable);
HWFEAT_API int HWFEAT_CALL GetFastStartEnableStatus(int* state);
HWFEAT_API int HWFEAT_CALL SetSilentModeWithOption(int enable, int option);
HWFEAT_API int HWFEAT_CALL GetEtiquetteMode(int* state);
HWFEAT_API int HWFEAT_CALL GetBrightnessMode(int* state);
HWFEAT_API int HWFEAT_CALL SetBrightnessMode(int mode);
HWFEAT_API int HWFEAT_CALL SetChargeableUSBEnable(int enable);
HWFEAT_API int HWFEAT_CALL GetChargeableUSBEnableStatus(int* state);
HWFEAT_API int HWFEAT_CALL SetKeyboardBacklitEnable(int mode, int save);
HWFEAT_API int HWFEAT_CALL SetKeyboardBacklitLevel(int mode, int save);
HWFEAT_API int HWFEAT_CALL GetKeyboardBacklitEnableStatus(int* state);
HWFEAT_API int HWFEAT_CALL SetTouchpadAutoLockingEnable(int enable);
HWFEAT_API int HWFEAT_CALL GetTouchpadAutoLockingEnableStatus(int* state);
HWFEAT_API int HWFEAT_CALL SetMovieColorEnhancerEnable(int enable);
HWFEAT_API int HWFEAT_CALL GetMovieColorEnhancerEnableStatus(int* state);
HWFEAT_API int HWFEAT_CALL SetDelayedDeviceExecutionEnable(int enable);
HWFEAT_API int HWFEAT_CALL GetDelayedDeviceExecutionEnableStatus(int* state);
HWFEAT_API int HWFEAT_CALL SetMaxPerformanceStatus(int enable);

// Ambient light sensor and power schemes.
HWFEAT_API int HWFEAT_CALL GetALSExistence(int* state);
HWFEAT_API int HWFEAT_CALL GetAmbientLightSensorEnableStatus(int* state);
HWFEAT_API int HWFEAT_CALL SetAmbientLightSensorEnable(int enable);
// mode: 0 High performance, 1 the maker's scheme, 2 Power saver, -1 another.
HWFEAT_API int HWFEAT_CALL GetPowerMode(int* mode);
HWFEAT_API int HWFEAT_CALL SetPowerMode(int mode);
HWFEAT_API int HWFEAT_CALL GetPowerModeStatus(PowerModeStatus* out);

// Battery life extender and its prompt; model type.
HWFEAT_API int HWFEAT_CALL SetBatteryLifeExtenderEnable(int enable);
HWFEAT_API int HWFEAT_CALL GetBatteryLifeExtenderEnableStatus(int* state);
HWFEAT_API int HWFEAT_CALL GetBatteryLifeExtenderPopupStatus(void);
HWFEAT_API int HWFEAT_CALL SetBatteryLifeExtenderDoNotAskMe(void);
// type: 0 not defined, 1 notebook, 2 all-in-one, 3 desktop.
HWFEAT_API int HWFEAT_CALL GetModelSkuType(int* type);

// Wrapper twins.
HWFEAT_API int HWFEAT_CALL WrapperSetAmbientLightSensorEnable(int enable);
HWFEAT_API int HWFEAT_CALL WrapperGetAmbientLightSensorEnableStatus(void);
HWFEAT_API int HWFEAT_CALL WrapperSetFastStartEnable(int enable);
HWFEAT_API int HWFEAT_CALL WrapperGetFastStartEnableStatus(void);
HWFEAT_API int HWFEAT_CALL WrapperSetWirelessLanEnable(int enable);
HWFEAT_API int HWFEAT_CALL WrapperGetWirelessLanEnableStatus(void);
HWFEAT_API int HWFEAT_CALL WrapperSetWirelessWanEnable(int enable);
HWFEAT_API int HWFEAT_CALL WrapperGetWirelessWanEnableStatus(void);
HWFEAT_API int HWFEAT_CALL WrapperSetBluetoothEnable(int enable);
HWFEAT_API int HWFEAT_CALL WrapperGetBluetoothEnableStatus(void);
HWFEAT_API struct WirelessStatusSet HWFEAT_CALL WrapperGetWirelessAllEnableStatus(void);
HWFEAT_API int HWFEAT_CALL WrapperSetPowerMode(int mode);
HWFEAT_API struct PowerModeStatus HWFEAT_CALL WrapperGetPowerModeStatus(void);
HWFEAT_API int HWFEAT_CALL WrapperSetBatteryLifeExtenderEnable(int enable);
HWFEAT_API int HWFEAT_CALL WrapperGetBatteryLifeExtenderEnableStatus(void);
HWFEAT_API int HWFEAT_CALL WrapperGetBatteryLifeExtenderPopupStatus(void);
HWFEAT_API int HWFEAT_CALL WrapperSetBatteryLifeExtenderDoNotAskMe(void);
HWFEAT_API int HWFEAT_CALL WrapperGetALSExistence(void);
HWFEAT_API int HWFEAT_CALL WrapperGetChargeableUSBEnableStatus(void);
HWFEAT_API int HWFEAT_CALL WrapperSetChargeableUSBEnable(int enable);
