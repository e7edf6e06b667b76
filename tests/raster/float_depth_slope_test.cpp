// The float-depth slope, taken in double precision where that is known to
// round to the same float, against its definition in extended precision.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "raster/flat_triangles.h"
#include "raster_canvas.h"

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

// Spans as the walk hands them over, against the plain lane rule, with ends
// at the values where left + 0 * dz is not left: zeros of either sign,
// infinities, not-a-number, and ends whose slope overflows.
TEST(FloatDepthSpan, SpansAsTheWalkHandsThemOverEqualThePlainRule) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float ends[] = {0.0f, -0.0f, 1.5f, -2500.25f, inf, -inf, nan, 0x1p126f, -0x1p127f, 3e38f};
    constexpr int32_t W = 12, ROW = 1;
    const SpanExtent extents[] = {{4, 5, 4, 5}, {-1, 1, 0, 1}, {3, 5, 3, 5}, {2, 9, 2, 9}, {-3, 6, 0, 6}};
    for (const SpanExtent& s : extents) {
        for (const float left : ends) {
            for (const float right : ends) {
                Canvas walked = Canvas::floating(W, 3), plain = walked;
                FloatDepthRule::fill_span(walked.target(), {0xFF123456u}, ROW, s, left, right);
                FloatDepthRule::fill_span_scalar(span_row(plain.target(), ROW, s.begin), {0xFF123456u},
                                                 FloatDepthRule::span(s, left, right), s.end - s.begin);
                ASSERT_EQ(walked.depth, plain.depth)
                    << left << " -> " << right << " over " << s.left << ".." << s.right;
                ASSERT_EQ(walked.color, plain.color)
                    << left << " -> " << right << " over " << s.left << ".." << s.right;
            }
        }
    }
}

}  // namespace
