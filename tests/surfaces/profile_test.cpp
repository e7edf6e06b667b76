#include "surfaces/profile.h"

#include <gtest/gtest.h>

#include "maps/random.h"

namespace {

TEST(PlaceControlPoints, TakesXThenYFromTheGeneratorForEachPointInTurn) {
    RandomState = 0x1234;
    place_control_points_from_random_state();
    const uint16_t after = RandomState;
    RandomState = 0x1234;
    for (int i = 0; i < 8; ++i) {
        const int32_t x = random_range(0, 399);
        const int32_t y = random_range(0, 399);
        EXPECT_EQ(ProfileControlPoint[i].x, x) << i;
        EXPECT_EQ(ProfileControlPoint[i].y, y) << i;
        EXPECT_GE(x, 0);
        EXPECT_LE(y, 398);
    }
    EXPECT_EQ(RandomState, after);
}

}  // namespace
