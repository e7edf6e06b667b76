/*
 * Checks how eight control points turn into 48 curve samples and into the picture of the profile
 * editor. Points 0 to 3 shape samples 0 to 23, points 4 to 7 shape samples 24 to 47. The fixture
 * puts the shared global arrays into a known state; a test then moves the points it cares about,
 * calls draw_profile_editor and reads back ProfileSamples or the editor image. The random
 * placement test needs no fixture, since it starts from a fixed RandomState.
 */
#include "surfaces/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "maps/random.h"
#include "raster/simple_line.h"

namespace {

TEST(PlaceControlPoints, TakesXThenYFromTheGeneratorForEachPointInTurn) {
    RandomState = 0x1234;
    place_control_points_from_random_state();
    const uint16_t after = RandomState;
    // Replaying from the same seed makes the draws below match those made by the placement, as
    // long as their order is the same.
    RandomState = 0x1234;
    for (int i = 0; i < 8; ++i) {
        const int32_t x = random_range(0, 399);
        const int32_t y = random_range(0, 399);
        EXPECT_EQ(ProfileControlPoint[i].x, x) << i;
        EXPECT_EQ(ProfileControlPoint[i].y, y) << i;
        EXPECT_GE(x, 0);
        EXPECT_LE(y, 398);
    }
    // Equal end states show that the placement drew exactly sixteen numbers, no more and no fewer.
    EXPECT_EQ(RandomState, after);
}

}  // namespace

namespace {

uint32_t editor_pixel(int x, int y) {
    return ProfileEditor[y * PROFILE_EDITOR_SIZE + x];
}

// Handles and points at known places; the image and samples start cleared.
class ProfileEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_profile();
        for (int i = 0; i < 8; ++i) {
            ProfileControlPoint[i] = {int16_t(100 + 20 * i), int16_t(200 + 10 * (i % 4))};
        }
        std::fill_n(ProfileEditor, PROFILE_EDITOR_SIZE * PROFILE_EDITOR_SIZE, 0u);
        // No sample in these tests is negative, so -1 marks a slot that the drawing did not write.
        std::fill_n(ProfileSamples, PROFILE_SAMPLE_COUNT, Vec3{-1, -1, -1});
        ProfileSampleCount = 0;
    }
};

// With the end points doubled, the curve is 399 * (3t² - 2t³) in both coordinates. The first
// sample, at t = 1/24, is therefore about 2.02, and the values rise steadily to 399.
TEST_F(ProfileEditorTest, DiagonalSegmentRunsToItsLastControlPointWithoutTheFirst) {
    ProfileControlPoint[0] = {0, 0};
    ProfileControlPoint[1] = {0, 0};
    ProfileControlPoint[2] = {399, 399};
    ProfileControlPoint[3] = {399, 399};
    draw_profile_editor();
    for (int k = 0; k < PROFILE_SEGMENT_SAMPLES; ++k) {
        const Vec3& s = ProfileSamples[k];
        EXPECT_EQ(s.x, s.y) << k;
        EXPECT_EQ(s.z, 0.0f);
        EXPECT_GT(s.x, 0.5f) << "t = 0 is not sampled";
        if (k > 0) {
            EXPECT_GT(s.x, ProfileSamples[k - 1].x) << k;
        }
        EXPECT_EQ(editor_pixel(int(std::lrint(s.x)), int(std::lrint(s.y))) >> 24, 0u) << k;
    }
    EXPECT_EQ(std::lrint(ProfileSamples[23].x), 399);
    // A tolerance is needed because t is reached by repeated float additions and need not be
    // exactly 1.
    EXPECT_NEAR(ProfileSamples[23].x, 399.0f, 1e-3f);
}

// The four curve weights add up to 1, so equal control points must give that same point at any t,
// apart from rounding.
TEST_F(ProfileEditorTest, FourEqualControlPointsGiveTwentyFourEqualSamples) {
    for (int i = 4; i < 8; ++i) {
        ProfileControlPoint[i] = {123, 321};
    }
    draw_profile_editor();
    for (int k = 24; k < 48; ++k) {
        EXPECT_FLOAT_EQ(ProfileSamples[k].x, 123.0f) << k;
        EXPECT_FLOAT_EQ(ProfileSamples[k].y, 321.0f) << k;
    }
}

TEST_F(ProfileEditorTest, SamplesFollowTheSinglePrecisionStepsOfT) {
    draw_profile_editor();
    ASSERT_EQ(ProfileSampleCount, 48);
    const float dt = 1.0f / 24.0f;
    for (int s = 0; s < 2; ++s) {
        const EditorPoint* p = ProfileControlPoint + 4 * s;
        // Four values of t advance together by 4 * dt, so sample 5 uses 2/24 + 4/24. Computing t
        // as (k + 1) * dt could round differently and break the exact comparisons.
        float group[4] = {dt * 1, dt * 2, dt * 3, dt * 4};
        for (int k = 0; k < 24; ++k) {
            const float t = group[k % 4];
            const float u = 1.0f - t, uu = u * u, tt = t * t;
            const float b0 = u * uu, b1 = (3.0f * uu) * t, b2 = (3.0f * u) * tt, b3 = tt * t;
            // The grouping of these sums matters: float addition is not associative, and the
            // results are compared without tolerance.
            const float x = (b0 * p[0].x + b1 * p[1].x) + (b2 * p[2].x + b3 * p[3].x);
            const float y = (b0 * p[0].y + b1 * p[1].y) + (b2 * p[2].y + b3 * p[3].y);
            EXPECT_EQ(ProfileSamples[24 * s + k].x, x) << s << " " << k;
            EXPECT_EQ(ProfileSamples[24 * s + k].y, y) << s << " " << k;
            if (k % 4 == 3) {
                for (float& g : group) g += 4.0f * dt;
            }
        }
    }
}

TEST_F(ProfileEditorTest, MarkersLinesAndIdsInTheFourthByte) {
    ProfileControlPoint[2] = {0, 0};
    draw_profile_editor();
    // Point 2 at (0, 0) is drawn as if at (5, 5): columns 0..4, rows 3..7.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool in_marker = x <= 4 && y >= 3 && y <= 7;
            if (in_marker) {
                EXPECT_EQ(editor_pixel(x, y), (2u << 24) + 0xFF0000u) << x << "," << y;
            } else {
                EXPECT_NE(editor_pixel(x, y) >> 24, 2u) << x << "," << y;
            }
        }
    }
    // The axis handles: the block left of (15, 15) is cyan with id 253.
    EXPECT_EQ(editor_pixel(10, 13), 0xFD00FFFFu);
    // Columns 10 to 14 and rows 13 to 17 form this block, so this is its corner opposite the row
    // above.
    EXPECT_EQ(editor_pixel(14, 17), 0xFD00FFFFu);
    // The second handle carries the next id, 254, which is 0xFE in the fourth byte.
    EXPECT_EQ(editor_pixel(25, 30), 0xFE00FFFFu);
    // The axis line between the markers is green with id 0.
    EXPECT_EQ(editor_pixel(22, 22), LINE_COLOR);
    EXPECT_EQ(editor_pixel(399, 399), EDITOR_BACKGROUND);
}

TEST_F(ProfileEditorTest, PointBelowTheImageBendsTheCurveButNothingIsDrawnThere) {
    // Drawing the line or a sample there would write behind the image, which
    // the sanitizer build reports.
    ProfileControlPoint[7] = {200, 450};
    ProfileControlPoint[6] = {380, 380};
    draw_profile_editor();
    EXPECT_GT(ProfileSamples[47].y, 449.0f);
    // Guards against a vacuous loop: here samples 41 and 42 fall on rows 383 and 396, so the pixel
    // check really reaches the bottom rows.
    bool plotted_low = false;
    for (int k = 24; k < 48; ++k) {
        const long row = std::lrint(ProfileSamples[k].y);
        if (row < 400) {
            plotted_low |= row > 380;
            EXPECT_EQ(editor_pixel(int(std::lrint(ProfileSamples[k].x)), int(row)), EDITOR_SAMPLE_COLOR) << k;
        }
    }
    EXPECT_TRUE(plotted_low);
    // The line from point 6 to 7 is left out entirely: no green pixel on the
    // straight path from (380, 380) towards (200, 450) inside the image.
    for (int y = 381; y < 400; ++y) {
        // Follows the line in whole numbers: at y = 399 it gives 380 - 48 = 332. The two pixels on
        // either side absorb differences in rounding.
        const int x = 380 - (y - 380) * 180 / 70;
        for (int dx = -2; dx <= 2; ++dx) {
            EXPECT_NE(editor_pixel(x + dx, y), LINE_COLOR) << x + dx << "," << y;
        }
    }
}

}  // namespace
