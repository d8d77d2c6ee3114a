// The threshold rule, the rotation record and the lock key.
#include "lock_key.h"
#include "rotation_rule.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using autoturn::RotationRule;

// The three arguments of one DecideRotation call, in the order they are passed.
struct Reading {
    float x, y, z;
};

// One row makes two calls on a fresh rule. The answer to before is thrown away and only sets up
// the state; the answer to now is compared with expected.
struct RuleCase {
    const char* name;
    Reading before;  // sets the previous answer
    Reading now;
    int expected;
};

// Before-readings: (-0.9, 0, 0) leaves 90, (0, -0.9, 0) leaves 0.
const RuleCase kRuleCases[] = {
    {"y up gives 180", {0, -0.9f, 0}, {0.0f, 0.9f, 0.3f}, 180},
    {"y down gives 0", {-0.9f, 0, 0}, {0.0f, -0.9f, 0.3f}, 0},
    {"x up gives -90", {0, -0.9f, 0}, {0.9f, 0.2f, 0.3f}, -90},
    {"x down gives 90", {0, -0.9f, 0}, {-0.9f, 0.2f, 0.3f}, 90},
    {"y wins over x", {0, -0.9f, 0}, {0.9f, 0.9f, 0.3f}, 180},
    {"between thresholds keeps 90", {-0.9f, 0, 0}, {0.5f, 0.5f, 0.3f}, 90},
    {"between thresholds keeps 0", {0, -0.9f, 0}, {0.5f, 0.5f, 0.3f}, 0},
    {"z at 0.8 keeps the answer", {-0.9f, 0, 0}, {0.9f, 0.0f, 0.8f}, 90},
    {"z at -0.8 keeps the answer", {-0.9f, 0, 0}, {0.0f, 0.9f, -0.8f}, 90},
    {"z at 0.79 turns", {-0.9f, 0, 0}, {0.9f, 0.0f, 0.79f}, -90},
    {"single-precision 0.6 is above 0.6", {0, -0.9f, 0}, {0.6f, 0.0f, 0.0f}, -90},
    {"single-precision -0.6 is below -0.6", {0, -0.9f, 0}, {-0.6f, 0.0f, 0.0f}, 90},
    {"single-precision 0.6 on y", {0, -0.9f, 0}, {0.0f, 0.6f, 0.0f}, 180},
};

// The 0.6 rows pin the type of the comparison: 0.6f widens to about 0.60000002, which is above a
// double 0.6 and so turns. Compared strictly with a float 0.6f it would be equal and the previous
// answer would stay.
TEST(RotationRule, DecidesByThresholdsAndKeepsThePreviousAnswer) {
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.name);
        // The rule remembers its last answer, so a shared object would carry one row's result into
        // the next.
        RotationRule rule;
        rule.DecideRotation(c.before.x, c.before.y, c.before.z);
        EXPECT_EQ(rule.DecideRotation(c.now.x, c.now.y, c.now.z), c.expected);
    }
}

// No turn comes first here, so a kept answer must be the initial 0. In the second call x alone
// would give -90, but z at 0.9 holds the answer back.
TEST(RotationRule, StartsAtZero) {
    RotationRule rule;
    EXPECT_EQ(rule.DecideRotation(0.5f, 0.5f, 0.3f), 0);
    EXPECT_EQ(rule.DecideRotation(0.9f, 0.0f, 0.9f), 0);
}

// The angle 45 has no code of its own and falls back to 0, the code of angle 0.
TEST(RotationRecord, CarriesSizeUidConstantAndCodePerAngle) {
    const struct {
        int angle;
        DWORD code;
    } cases[] = {{0, 0}, {-90, 1}, {180, 2}, {90, 3}, {45, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const autoturn::RotationRecord record = autoturn::MakeRotationRecord(0x4070400, c.angle);
        // 17 words of 4 bytes are 68 bytes, the same number the record must carry in word 0.
        DWORD words[17] = {};
        // Copying avoids reading the record through a cast pointer. The record must hold at least
        // 68 bytes.
        std::memcpy(words, record.data(), sizeof words);
        EXPECT_EQ(words[0], 68u);
        EXPECT_EQ(words[1], 0x4070400u);
        EXPECT_EQ(words[2], 0x100u);
        for (int i = 3; i < 16; ++i) EXPECT_EQ(words[i], 0u) << "word " << i;
        EXPECT_EQ(words[16], c.code);
    }
}

}  // namespace

namespace {

// Fields not set here stay zero, Flags included, so only Message tells a press from a release. The
// keyboard fields are filled for every type, so the RIM_TYPEHID row can be rejected for its type
// alone.
RAWINPUT Key(USHORT vkey, USHORT make, UINT message, DWORD type = RIM_TYPEKEYBOARD) {
    RAWINPUT input = {};
    input.header.dwType = type;
    input.header.dwSize = sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD);
    input.data.keyboard.VKey = vkey;
    input.data.keyboard.MakeCode = make;
    input.data.keyboard.Message = message;
    return input;
}

// Each rejected row differs from the first row in a single field. In the row with high bytes,
// 0x1FF and 0x127 reduce to 0xFF and 0x27 in their low bytes.
TEST(LockKey, OnlyKeyDownsOfTheLockKeyCount) {
    const struct {
        const char* name;
        RAWINPUT input;
        bool toggles;
    } cases[] = {
        {"key down", Key(0xFF, 0x27, WM_KEYDOWN), true},
        {"system key down", Key(0xFF, 0x27, WM_SYSKEYDOWN), true},
        {"high bytes ignored", Key(0x1FF, 0x127, WM_KEYDOWN), true},
        {"key up", Key(0xFF, 0x27, WM_KEYUP), false},
        {"system key up counts as up", Key(0xFF, 0x27, WM_SYSKEYUP), false},
        {"other make code", Key(0xFF, 0x28, WM_KEYDOWN), false},
        {"other virtual key", Key(0xFE, 0x27, WM_KEYDOWN), false},
        {"not a keyboard", Key(0xFF, 0x27, WM_KEYDOWN, RIM_TYPEHID), false},
    };
    for (const auto& c : cases) EXPECT_EQ(autoturn::IsLockKeyDown(c.input), c.toggles) << c.name;
}

}  // namespace
