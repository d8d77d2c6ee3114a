// The prompt counter's step on mains power with a full battery, which Wine's
// power status cannot show.
#include "../src/prompt_counter.h"

#include <gtest/gtest.h>

using hwfeat::NextPromptCounter;

TEST(PromptCounter, OccasionOnMainsWithNinetyPercentAddsOneHundredAndOne) {
    struct Case {
        BYTE ac, percent;
        int after;
    };
    // From 3140, a qualifying occasion gives 3140 + 101 = 3241 and any other gives 3141. Ninety
    // percent itself qualifies. Windows uses 255 for an unknown line status or charge, so a
    // percent of 255 must not pass as 90 or more.
    for (Case c : {Case{1, 95, 3241}, Case{1, 90, 3241}, Case{1, 89, 3141}, Case{0, 100, 3141},
                   Case{255, 100, 3141}, Case{1, 255, 3141}}) {
        SCOPED_TRACE(testing::Message() << int(c.ac) << " " << int(c.percent));
        SYSTEM_POWER_STATUS power{};
        power.ACLineStatus = c.ac;
        power.BatteryLifePercent = c.percent;
        EXPECT_EQ(NextPromptCounter(3140, &power), c.after);
    }
    // Without a power status the occasion counts as a plain step of one.
    EXPECT_EQ(NextPromptCounter(3140, nullptr), 3141);
}

TEST(PromptCounter, FileTextKeepsTheWholeNumber) {
    EXPECT_EQ(hwfeat::ParsePromptCounter(hwfeat::FormatPromptCounter(123456)), 123456);
    // Negative values survive parsing, while a text without the nValue line reads as 0.
    EXPECT_EQ(hwfeat::ParsePromptCounter("[BatteryLifeExtender]\nnValue=-2\n"), -2);
    EXPECT_EQ(hwfeat::ParsePromptCounter("[BatteryLifeExtender]\n"), 0);
}
