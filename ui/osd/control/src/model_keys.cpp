/*
 * Reads model properties with a fallback, holds the tables that give a map code its icon or UI
 * type, and decides two small rules for the key handlers. IsOtherOsdGroup tells whether a new key
 * needs the old OSD cleared, and WrapIndex keeps a stepped selection inside its count. A code left
 * out of a table has no entry, so the reader supplies the default through ReadOr.
 */
#include <osdcontrol/model_keys.h>

#include <osdcontrol/map_codes.h>

namespace osd {

int ReadOr(const Property& store, const char* key, int fallback) {
    int value = fallback;
    return store.getValue(key, value) ? value : fallback;
}

int ReadOr(const Property& store, const char* key, int index, int fallback) {
    return ReadOr(store, Property::GetArrayKey(key, index).c_str(), fallback);
}

bool Has(const Property& store, const char* key) {
    int value = 0;
    return store.getValue(key, value);
}

const MapCodeEntry kIconTable7[33] = {
    {2, 26},  {4, 5},   {5, 22},  {7, 1},   {8, 0},   {13, 0},  {16, 2},  {18, 31}, {19, 30}, {20, 33}, {21, 32},
    {22, 21}, {23, 20}, {24, 19}, {25, 18}, {27, 38}, {36, 48}, {37, 47}, {38, 49}, {41, 4},  {50, 44}, {51, 43},
    {52, 50}, {54, 46}, {55, 45}, {62, 24}, {63, 23}, {65, 29}, {66, 28}, {68, 17}, {69, 16}, {70, 37}, {71, 36}};

const MapCodeEntry kUiTypeTable7[10] = {{1, 1},  {3, 1},  {26, 2}, {29, 4}, {30, 4},
                                        {32, 1}, {34, 1}, {48, 3}, {52, 3}, {53, 1}};

const MapCodeEntry kIconTable8[6] = {{5, 22}, {4, 5}, {7, 1}, {8, 0}, {36, 48}, {37, 47}};

const MapCodeEntry kUiTypeTable8[2] = {{32, 1}, {34, 1}};

// Works in one direction for level codes: 11 after 13 keeps the OSD, but 13 after 11 gives true.
// Equal codes give true as well, so callers must test for them beforehand.
bool IsOtherOsdGroup(int previous, int current) {
    using namespace mapcode;
    switch (previous) {
        case kDisplaySwitch: return current != kMultiDisplay;
        case kMultiDisplay: return current != kDisplaySwitch;
        case kBrightnessLevel: return current != kBrightnessUp && current != kBrightnessDown;
        case kVolumeLevel:
            return current != kVolumeUp && current != kVolumeDown && current != kUsbVolumeUp &&
                   current != kUsbVolumeDown;
        case kSoundOn: return current != kMuted;
        case kMuted: return current != kSoundOn;
        case kKeyboardBacklightLevel: return current != kKeyboardBacklightUp && current != kKeyboardBacklightDown;
        case kNumLockOff: return current != kNumLockOn;
        case kNumLockOn: return current != kNumLockOff;
        case kScrollLockOff: return current != kScrollLockOn;
        case kScrollLockOn: return current != kScrollLockOff;
        case kCapsLockOff: return current != kCapsLockOn;
        case kCapsLockOn: return current != kCapsLockOff;
        default: return true;
    }
}

// A count below 1 gives 0 and so avoids dividing by zero; WrapIndex(4, 3) is 1. A negative a keeps
// its sign in the remainder.
int WrapIndex(int a, int b) { return b < 1 ? 0 : a % b; }

}  // namespace osd
