// The WMI brightness back end on the suite's 8-step scale.
#include <ovelcmd/display/brightness.h>

#include <ovelcmd/display/display_changer.h>
#include <ovelcmd/display/wmi_brightness.h>

#include <ovel/trace.h>

#include <cstdlib>
#include <new>

namespace ovelcmd::display {

namespace {

constexpr int kLevelCount = 8;

// The level n (1 to 8) of the last entry equal to the value; 100 for none.
int LastLevelEqualTo(const int levels[kLevelCount], int value) noexcept {
    // The loop runs to the end so that duplicates give the highest level: with 0, 10, 10 at the
    // start, the value 10 gives level 3.
    int result = kWmiLevelUnknown;
    for (int n = 0; n < kLevelCount; ++n)
        if (levels[n] == value) result = n + 1;
    return result;
}

int ReadLevel(int modelCode, bool forceTop) noexcept {
    try {
        WmiBrightnessReading reading;
        if (!ReadWmiBrightness(reading)) return kWmiLevelUnknown;
        int levels[kLevelCount];
        // With exactly eight levels the current value must match one exactly, or the level is
        // unknown; forceTop plays no part here.
        if (reading.levels == kLevelCount) {
            // Compared with the levels as read.
            if (!BuildLevelList(reading, modelCode, false, levels)) return kWmiLevelUnknown;
            return LastLevelEqualTo(levels, reading.currentBrightness);
        }
        // Otherwise the value is first moved to the nearest listed one. With entries 0, 6, 13, 23,
        // 38, 53, 73, 100, a brightness of 52 becomes 53, which is level 6.
        if (!BuildLevelList(reading, modelCode, forceTop, levels)) return kWmiLevelUnknown;
        return LastLevelEqualTo(levels, FindNearestLevelValue(levels, reading.currentBrightness));
    } catch (...) {
        ovel::Trace(L"ReadLevel: failed (exception)\n");
        return kWmiLevelUnknown;
    }
}

// Levels count from 1, hence the index level - 1 below. The top entry is forced, so level 8 sends
// 100.
int WriteLevel(int modelCode, int level) noexcept {
    if (level < 1 || level > kLevelCount) return 0;
    try {
        WmiBrightnessReading reading;
        int levels[kLevelCount];
        if (!ReadWmiBrightness(reading) || !BuildLevelList(reading, modelCode, true, levels)) return 0;
        return CallWmiSetBrightness(levels[level - 1]) ? 1 : 0;
    } catch (...) {
        ovel::Trace(L"WriteLevel: failed (exception)\n");
        return 0;
    }
}

}  // namespace

// Handed out by reference so that InitBrightnessBios can set it. Until then it is 0, which selects
// the default positions.
int& BrightnessModelCode() noexcept {
    static int code = 0;
    return code;
}

// The numbers are indexes into the panel's own level list, not brightness values.
LevelPositions LevelPositionsFor(int modelCode) noexcept {
    switch (modelCode) {
        case 19: return {{0, 4, 8, 16, 30, 53, 72, 94}};
        case 20:
        case 26: return {{0, 5, 10, 25, 40, 55, 75, 90}};
        case 24: return {{0, 3, 7, 22, 40, 55, 75, 95}};
        default: return {{0, 6, 13, 23, 38, 53, 73, 93}};
    }
}

bool BuildLevelList(const WmiBrightnessReading& reading, int modelCode, bool forceTop, int out[8]) noexcept {
    const auto& level = reading.level;
    // Also keeps size() - 1 below from wrapping around.
    if (level.empty()) return false;
    const LevelPositions positions = LevelPositionsFor(modelCode);
    for (int n = 0; n < kLevelCount; ++n) {
        const std::size_t at = reading.levels == kLevelCount ? static_cast<std::size_t>(n)
                                                             : static_cast<std::size_t>(positions.at[n]);
        // A panel listing fewer levels than the position asks: its last level.
        out[n] = level[at < level.size() ? at : level.size() - 1];
    }
    if (forceTop) out[kLevelCount - 1] = 100;
    return true;
}

// The comparison is strict, so on a tie the earlier entry wins: for 58 between 53 and 63 the
// answer is 53. An entry 100 or more away is never chosen.
int FindNearestLevelValue(const int levels[8], int value) noexcept {
    int best = 100;
    int answer = 2;
    for (int n = 0; n < kLevelCount; ++n) {
        const int distance = std::abs(levels[n] - value);
        if (distance < best) {
            best = distance;
            answer = levels[n];
        }
    }
    return answer;
}

int IsWmiBrightnessAvailable() noexcept {
    try {
        return QueryWmiBrightnessSupported() ? 1 : 0;
    } catch (...) {
        ovel::Trace(L"IsWmiBrightnessAvailable: failed (exception)\n");
        return 0;
    }
}

int GetWmiBrightness() noexcept { return ReadLevel(BrightnessModelCode(), true); }

int SetWmiBrightness(int level) noexcept { return WriteLevel(BrightnessModelCode(), level); }

// Uses the code set by LoadDisplayBiosInterface, not the one behind GetWmiBrightness.
int GetWmiBrightnessLevels() noexcept { return ReadLevel(g_nDisplayModelCode, false); }

// Takes no level: it writes the top one.
int SetWmiBrightnessLevel() noexcept { return WriteLevel(g_nDisplayModelCode, kLevelCount); }

// The object belongs to `storage`; the returned pointer is valid only as long as it stays there.
// If memory runs out, `storage` keeps what it held.
TirnInterface* InitBrightnessBios(std::unique_ptr<TirnInterface>& storage) noexcept {
    try {
        storage = std::make_unique<TirnInterface>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    storage->Load();
    storage->QueryModelNumber();
    BrightnessModelCode() = storage->ModelNumber();
    return storage.get();
}

}  // namespace ovelcmd::display
