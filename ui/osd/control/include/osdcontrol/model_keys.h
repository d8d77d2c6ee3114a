// The OSD model: its property keys, the readers with defaults, and the
// map-code tables the controllers load.
#pragma once

#include <ovelbase/Model.h>
#include <ovelbase/Property.h>

namespace osd {

// Property keys of the OSD model. Every value is a 32-bit integer; arrays
// are stored per element as "KEY[i]".
inline constexpr char kMapCode[] = "MAPCODE";
inline constexpr char kPrevMapCode[] = "PREV_MAPCODE";
inline constexpr char kMessage[] = "MESSAGE";
inline constexpr char kWParam[] = "WPARAM";
inline constexpr char kLParam[] = "LPARAM";
inline constexpr char kVkShift[] = "VKSHIFT";
inline constexpr char kVkMenu[] = "VKMENU";
inline constexpr char kLevel[] = "LEVEL";
inline constexpr char kMaxLevel[] = "MAXLEVEL";
inline constexpr char kIndex[] = "INDEX";
inline constexpr char kMaxIndex[] = "MAXINDEX";
inline constexpr char kErase[] = "ERASE";
inline constexpr char kMapCodeIcon[] = "MAPCODE_ICON";
inline constexpr char kMapCodeUiType[] = "MAPCODE_UITYPE";
inline constexpr char kModelName[] = "MODELNAME";
inline constexpr char kIsStarter[] = "IS_STARTER";
inline constexpr char kMaxKbdLevel[] = "MAXKBDLEVEL";
inline constexpr char kPcType[] = "PCTYPE";
inline constexpr char kConnectedDisplay[] = "CONNECTEDDISPLAY";
inline constexpr char kCurrentMode[] = "CURRENTMODE";
inline constexpr char kExistProfile[] = "EXISTPROFILE";
inline constexpr char kAllDisplayDeviceNumber[] = "ALLDISPLAYDEVICENUMBER";
inline constexpr char kWirelessStatus[] = "WIRELESSSTATUS";
inline constexpr char kKeyEventBlocking[] = "KEYEVENT_BLOCKING";
inline constexpr char kVolumeChanging[] = "VOLUMECHANGING";
inline constexpr char kVolumeChangingHid[] = "VOLUMECHANGING_HID";
inline constexpr char k3DEnabled[] = "3DENABLED";
// Windows 8 build only.
inline constexpr char kKeyHook[] = "KEYHOOK";
inline constexpr char kSystemWow64[] = "SYSTEMWOW64";
inline constexpr char kIsShowOsd[] = "IS_SHOW_OSD";
inline constexpr char kTouchpadType[] = "TOUCHPAD_TYPE";
inline constexpr char kTouchpadStatus[] = "TOUCHPAD_STATUS";

// UI types (MAPCODE_UITYPE values).
inline constexpr int kUiIconOrLevel = 0;
inline constexpr int kUiSelection = 1;
inline constexpr int kUiNotice = 2;
inline constexpr int kUiMessage = 3;
inline constexpr int kUiAirplane = 4;

inline constexpr int kNoOsd = -1;

// The value under the key, or `fallback` when it is missing (or not a number).
int ReadOr(const Property& store, const char* key, int fallback);
int ReadOr(const Property& store, const char* key, int index, int fallback);
bool Has(const Property& store, const char* key);

struct MapCodeEntry {
    int code;
    int value;
};

// The Windows 7 tables, in the order they are written.
extern const MapCodeEntry kIconTable7[33];
extern const MapCodeEntry kUiTypeTable7[10];
// The Windows 8 tables.
extern const MapCodeEntry kIconTable8[6];
extern const MapCodeEntry kUiTypeTable8[2];

template <size_t N>
void WriteTable(Property& store, const char* key, const MapCodeEntry (&table)[N]) {
    for (const MapCodeEntry& e : table) store.SetValue(key, e.code, e.value);
}

// True when switching from the OSD `previous` to `current` needs an erase.
bool IsOtherOsdGroup(int previous, int current);

// a mod b; 0 when b is below 1.
int WrapIndex(int a, int b);

}  // namespace osd

// The Windows 7 module's model: a Model that reports its own class name.
class Model_DisplayManager : public Model {};
