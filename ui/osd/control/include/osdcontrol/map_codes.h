// Map codes: the key hook's number for a special key, and the OSD's name for
// what it shows ("MAPCODE"; kNoOsd is none). A key's code is often answered
// by showing another one (the battery key shows the level or "no battery").
#pragma once

namespace osd::mapcode {

inline constexpr int kDisplaySwitch = 1;  // selection of display modes
inline constexpr int kDisplayReset = 2;   // the switch key with Alt held
inline constexpr int kMultiDisplay = 3;   // selection of the multi-display modes
inline constexpr int kBattery = 4;        // key and level OSD
inline constexpr int kNoBattery = 5;
inline constexpr int kLcdBacklight = 6;
inline constexpr int kLcdBacklightOn = 7;
inline constexpr int kLcdBacklightOff = 8;
inline constexpr int kWirelessDevice = 9;
inline constexpr int kSpdif = 10;
inline constexpr int kBrightnessUp = 11;
inline constexpr int kBrightnessDown = 12;
inline constexpr int kBrightnessLevel = 13;
inline constexpr int kVolumeUp = 14;
inline constexpr int kVolumeDown = 15;
inline constexpr int kVolumeLevel = 16;
inline constexpr int kMute = 17;
inline constexpr int kSoundOn = 18;
inline constexpr int kMuted = 19;
inline constexpr int kTouchpadOn = 20;   // Windows 8 keys
inline constexpr int kTouchpadOff = 21;
inline constexpr int kNotice = 26;
inline constexpr int kEject = 27;
inline constexpr int kBatteryReplace = 28;
inline constexpr int kAirplaneMode = 29;    // key and animation
inline constexpr int kAirplaneResult = 30;  // the animation's closing OSD
inline constexpr int kSettingsWindow = 31;
inline constexpr int kPowerScheme = 32;  // selection
inline constexpr int kProtectionCentre = 33;
inline constexpr int kPointingDevice = 34;  // touchpad / pointing-stick selection
inline constexpr int kWebcamMic = 35;
inline constexpr int kWebcamMicOn = 36;
inline constexpr int kWebcamMicOff = 37;
inline constexpr int kKeyboardBacklightUp = 39;
inline constexpr int kKeyboardBacklightDown = 40;
inline constexpr int kKeyboardBacklightLevel = 41;
inline constexpr int kKeyboardBacklightMessage = 48;
inline constexpr int kSilentMode = 49;
inline constexpr int kSilentModeOn = 50;
inline constexpr int kSilentModeOff = 51;
inline constexpr int kSilentModeLocked = 52;  // cannot be changed
inline constexpr int kTurboMode = 53;         // selection (Windows 8: silent mode)
inline constexpr int kFileShare = 56;
inline constexpr int kAutoPowerOff = 57;
inline constexpr int kImeKey = 58;
inline constexpr int k3DOn = 59;
inline constexpr int k3DOff = 60;
inline constexpr int kNumLockOff = 62;
inline constexpr int kNumLockOn = 63;
inline constexpr int kScrollLockOff = 65;
inline constexpr int kScrollLockOn = 66;
inline constexpr int kCapsLockOff = 68;
inline constexpr int kCapsLockOn = 69;
inline constexpr int kHybridShutdown = 72;
inline constexpr int kSupportCentre = 73;
inline constexpr int kUsbVolumeUp = 74;
inline constexpr int kUsbVolumeDown = 75;
inline constexpr int kUsbMute = 76;

}  // namespace osd::mapcode
