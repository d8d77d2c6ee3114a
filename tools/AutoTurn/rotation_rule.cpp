/*
 * Turns one accelerometer reading into a display angle and packs an angle into the driver's byte
 * record. DecideRotation carries its last answer from call to call, so the result depends on the
 * order of readings.
 */
#include "rotation_rule.h"

#include <cstring>

namespace autoturn {

namespace {

constexpr double kTurnThreshold = 0.6;
constexpr double kFlatThreshold = 0.8;

void PutWord(RotationRecord& record, size_t offset, DWORD value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}

}  // namespace

int RotationRule::DecideRotation(float x, float y, float z) {
    // Compared in double: a single-precision 0.6 lies above the double 0.6.
    const double dx = x, dy = y, dz = z;
    int answer = previous_;
    if (dy > kTurnThreshold)
        answer = 180;
    else if (dy < -kTurnThreshold)
        answer = 0;
    else if (dx > kTurnThreshold)
        answer = -90;
    else if (dx < -kTurnThreshold)
        answer = 90;
    // Tested last so that flatness overrides a tilt: (0.7, 0, 0.85) first gives -90, then falls
    // back to the previous answer.
    if (dz <= -kFlatThreshold || dz >= kFlatThreshold) answer = previous_;
    previous_ = answer;
    return answer;
}

DWORD RotationCode(int angle) {
    switch (angle) {
        case -90: return 1;
        case 180: return 2;
        case 90: return 3;
        default: return 0;
    }
}

RotationRecord MakeRotationRecord(DWORD panel_uid, int angle) {
    RotationRecord record = {};
    PutWord(record, 0, kRotationRecordSize);
    PutWord(record, 4, panel_uid);
    PutWord(record, 8, 0x100);
    // Bytes 12 to 63 stay zero from the initializer.
    PutWord(record, 64, RotationCode(angle));
    return record;
}

}  // namespace autoturn
