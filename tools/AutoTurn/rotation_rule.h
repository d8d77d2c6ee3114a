// How an accelerometer reading becomes a display angle, and the record that
// asks the graphics driver for that angle.
#pragma once

#include <windows.h>

#include <array>

namespace autoturn {

// The threshold rule: gravity along y or x beyond 0.6 g turns the display;
// readings between the thresholds, or with gravity mostly along z (0.8 g or
// more either way), keep the previous answer. Answers -90, 0, 90 or 180.
class RotationRule {
public:
    int DecideRotation(float x, float y, float z);

private:
    int previous_ = 0;
};

inline constexpr ULONG kRotationRecordSize = 68;
using RotationRecord = std::array<BYTE, kRotationRecordSize>;

// The driver's rotation code of an angle (0 for an angle it has none for).
DWORD RotationCode(int angle);
RotationRecord MakeRotationRecord(DWORD panel_uid, int angle);

}  // namespace autoturn
