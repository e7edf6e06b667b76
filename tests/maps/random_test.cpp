#include "maps/random.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class RandomRange : public ::testing::Test {
  protected:
    void SetUp() override { RandomState = 0; }
};

TEST_F(RandomRange, FollowsTheRuleFromAKnownState) {
    // First row by hand: 0x1234 + 0x9248 = 0xA47C; rotated right by 3 bits
    // it becomes 0x948F; 1000 * 0x948F = 38031000, whose upper 16 bits are 580.
    struct Case {
        int32_t lo, hi, value;
        uint16_t state;
    };
    const Case cases[] = {
        {0, 1000, 580, 0x948F},  {-1000, 1000, 787, 0xE4DA}, {0, 255, 78, 0x4EE4},
        {220, 255, 241, 0x9C25}, {7, 7, 7, 0xA5CD},
    };
    RandomState = 0x1234;
    for (const Case& c : cases) {
        EXPECT_EQ(random_range(c.lo, c.hi), c.value) << c.lo << ".." << c.hi;
        EXPECT_EQ(RandomState, c.state) << c.lo << ".." << c.hi;
    }
}

TEST_F(RandomRange, StaysInsideLoToHiMinusOneForEveryState) {
    // The step is a bijection on 16 bits, so the states 0..65535 taken as
    // starting points cover every value the generator can produce.
    struct Case {
        int32_t lo, hi;
    };
    const Case cases[] = {{0, 255}, {-1000, 1000}, {1, 2}, {-32768, 32767}};
    for (const Case& c : cases) {
        int32_t lowest = c.hi, highest = c.lo - 1;
        for (uint32_t s = 0; s < 65536; ++s) {
            RandomState = static_cast<uint16_t>(s);
            int32_t v = random_range(c.lo, c.hi);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        EXPECT_EQ(lowest, c.lo) << c.lo << ".." << c.hi;
        EXPECT_EQ(highest, c.hi - 1) << c.lo << ".." << c.hi;
    }
}

TEST_F(RandomRange, EqualBoundsReturnLoAndStillAdvance) {
    for (int32_t lo : {0, 5, -1000, -32768, 32767}) {
        RandomState = 0xBEEF;
        random_range(0, 2);
        const uint16_t after_one_step = RandomState;
        RandomState = 0xBEEF;
        EXPECT_EQ(random_range(lo, lo), lo);
        EXPECT_EQ(RandomState, after_one_step);
    }
}

}  // namespace
