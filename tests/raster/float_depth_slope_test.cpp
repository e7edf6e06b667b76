// The float-depth slope, taken in double precision where that is known to
// round to the same float, against its definition in extended precision.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "raster/flat_triangles.h"

namespace {

float extended_reference(float from, float to, int32_t divisor) {
    return static_cast<float>((static_cast<long double>(to) - static_cast<long double>(from)) /
                              static_cast<long double>(divisor));
}

void expect_same_bits(float from, float to, int32_t divisor) {
    EXPECT_EQ(std::bit_cast<uint32_t>(extended_slope(from, to, divisor)),
              std::bit_cast<uint32_t>(extended_reference(from, to, divisor)))
        << std::hexfloat << from << " -> " << to << " over " << divisor;
}

// The inputs that must leave the double path: quotients exactly between two
// floats, differences the double cannot hold, subnormal and overflowing
// results, infinities and not-a-number.
TEST(FloatDepthSlope, CasesOffTheDoublePathGiveTheExtendedResult) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float from, to;
        int32_t divisor;
    } cases[] = {
        {0.5f, 0x1p24f, 1},                 // 2^24 - 1/2, a tie, to even
        {1.5f, 0x3p24f, 3},                 // the same tie over three
        {-1.5f, -0x3p24f, 3},               // and below zero
        {1e30f, 1e-30f, 7},                 // exponents too far apart
        {-1e-30f, 1e30f, 3},                //
        {0.0f, 1e-38f, 1000},               // a subnormal result
        {0.0f, std::ldexp(1.0f, -149), 1},  // the smallest subnormal
        {-3e38f, 3e38f, 1},                 // beyond the largest float
        {5.0f, 5.0f, 9},                    // zero
        {inf, 1.0f, 2},
        {1.0f, inf, 2},
        {nan, 1.0f, 2},
        {1.0f, nan, 2},
    };
    for (const auto& c : cases) expect_same_bits(c.from, c.to, c.divisor);
}

// Depths as the transform gives them, and pairs of very different
// magnitudes, over span and edge lengths.
TEST(FloatDepthSlope, RandomDepthsGiveTheExtendedResult) {
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> depth(-6000.f, 6000.f);
    std::uniform_int_distribution<int> exponent(-60, 60);
    std::uniform_int_distribution<int32_t> divisor(1, 4096);
    for (int trial = 0; trial < 200000; ++trial) {
        expect_same_bits(depth(rng), depth(rng), divisor(rng));
        const float a = std::ldexp(depth(rng), exponent(rng)), b = std::ldexp(depth(rng), exponent(rng));
        expect_same_bits(a, b, divisor(rng));
        if (HasFailure()) return;
    }
}

}  // namespace
