// The bump-mapped and the bump-and-texture triangles: their rounded slopes,
// the perturbed lookup at the map borders, and their spans against the plain
// per-pixel rules.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "map_techniques.h"
#include "raster/bump_lights_eight.h"
#include "raster/bump_textured_triangle.h"
#include "raster/bump_triangle.h"
#include "raster/gouraud_triangle.h"
#include "raster/rounded_edges.h"
#include "raster/span_pixels.h"
#include "raster/triangle_walk.h"
#include "raster_canvas.h"

namespace {

TEST(RoundedEdges, SlopesRoundWhereTheTechniqueSaysSo) {
    // dy = 3: 2 * 256 / 3 = 170.67 truncates to 170 and rounds to 171.
    // 24577 * 256 / 3 = 2097237.33 rounds to 2097237, but multiplied by the
    // single-precision reciprocal of 3 it comes to 2097238.
    // dy = 512: 256 / 512 = 0.5 and 768 / 512 = 1.5 are ties, to even.
    struct Case {
        int32_t dx, dy;
        int32_t from[2], to[2];
        int64_t reciprocal_x;
        int32_t reciprocal[2];  // depth truncated, coordinate rounded from 1 / dy
        int64_t rounded_x;
        int32_t rounded[2];  // both divided and rounded
    } const cases[] = {
        {2, 3, {0, 0}, {2, 2}, 170, {170, 171}, 171, {171, 171}},
        {-2, 3, {5, 7}, {3, 5}, -170, {-170, -171}, -171, {-171, -171}},
        {0, 3, {0, 0}, {2, 24577}, 0, {170, 2097238}, 0, {171, 2097237}},
        {1, 512, {0, 0}, {1, 1}, 0, {0, 0}, 0, {0, 0}},
        {3, 512, {0, 0}, {3, 3}, 1, {1, 2}, 2, {2, 2}},
        {-3, 512, {0, 3}, {-3, 0}, -1, {-1, -2}, -2, {-2, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " " << c.to[1]);
        const FixedVertex<2> from{{0, 0}, {c.from[0], c.from[1]}};
        const FixedVertex<2> to{{int16_t(c.dx), int16_t(c.dy)}, {c.to[0], c.to[1]}};
        EXPECT_EQ(ReciprocalEdges<2>::x_slope(c.dx, c.dy), c.reciprocal_x);
        const auto r = ReciprocalEdges<2>::slopes(from, to, c.dy);
        EXPECT_EQ(r[0], c.reciprocal[0]);
        EXPECT_EQ(r[1], c.reciprocal[1]);
        EXPECT_EQ(RoundedEdges<2>::x_slope(c.dx, c.dy), c.rounded_x);
        const auto d = RoundedEdges<2>::slopes(from, to, c.dy);
        EXPECT_EQ(d[0], c.rounded[0]);
        EXPECT_EQ(d[1], c.rounded[1]);
    }
    // Per pixel: the quotient rounded, halves to even.
    EXPECT_EQ(rounded_span_slope(5, 2), 2);
    EXPECT_EQ(rounded_span_slope(7, 2), 4);
    EXPECT_EQ(rounded_span_slope(-5, 2), -2);
    EXPECT_EQ(rounded_span_slope(2, 3), 1);
    EXPECT_EQ(rounded_span_slope(-2, 3), -1);
}

// A bump map that is 0 everywhere except the neighbours of one texel.
struct Neighbours {
    std::vector<uint8_t> heights = std::vector<uint8_t>(MAP_TEXEL_COUNT, 0);
    void set(int64_t index, uint8_t h) {
        heights[size_t((index % MAP_TEXEL_COUNT + MAP_TEXEL_COUNT) % MAP_TEXEL_COUNT)] = h;
    }
};

// BumpRule's span from the plain arrays of span ends the span tests draw.
struct BumpSpanOfArrays {
    using Constants = BumpRule::Constants;
    static BumpValues values_of(const std::array<int32_t, 5>& a) {
        return {_mm_setr_epi32(a[1], a[2], a[3], a[4]), a[0]};
    }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const std::array<int32_t, 5>& left, const std::array<int32_t, 5>& right) {
        BumpRule::fill_span(t, k, y, s, values_of(left), values_of(right));
    }
};

// The same for the bump-and-texture span with one set of coordinates.
struct SharedBumpTexturedSpanOfArrays {
    using Constants = SharedBumpTexturedRule::Constants;
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const std::array<int32_t, 5>& left, const std::array<int32_t, 5>& right) {
        SharedBumpTexturedRule::fill_span(t, k, y, s, BumpSpanOfArrays::values_of(left),
                                          BumpSpanOfArrays::values_of(right));
    }
};

uint32_t fp(int32_t texels) {
    return static_cast<uint32_t>(texels) * 256;
}

TEST(BumpLight, PerturbedLookupsOutsideTheMapAreBlack) {
    const std::vector<uint32_t> env = random_color_map(1);
    // Bump texel (100, 200): the slope along u is left minus right, along v
    // above minus below.
    const uint32_t b = 200 * 512 + 100;
    struct Case {
        int32_t light_u, light_v;
        uint8_t left, right, above, below;
        int32_t column, row;  // -1: black
    } const cases[] = {
        {0, 40, 0, 1, 0, 0, -1, -1},        // column -1
        {0, 40, 0, 0, 0, 0, 0, 40},         // column 0
        {5, 40, 0, 5, 0, 0, 0, 40},         // carried to column 0
        {511, 40, 0, 0, 0, 0, 511, 40},     // column 511
        {510, 40, 1, 0, 0, 0, 511, 40},     // carried to column 511
        {511, 40, 1, 0, 0, 0, -1, -1},      // column 512
        {30, 0, 0, 0, 0, 1, -1, -1},        // row -1
        {30, 0, 0, 0, 0, 0, 30, 0},         // row 0
        {30, 511, 0, 0, 0, 0, 30, 511},     // row 511
        {30, 300, 0, 0, 255, 44, 30, 511},  // carried to row 511
        {30, 511, 0, 0, 1, 0, -1, -1},      // row 512
        {600, 40, 255, 0, 0, 0, -1, -1},    // a light column beyond the map, even carried back, is not wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.light_u << " " << c.light_v);
        Neighbours n;
        n.set(b - 1, c.left);
        n.set(b + 1, c.right);
        n.set(b - 512, c.above);
        n.set(b + 512, c.below);
        const uint32_t expected = c.column < 0 ? 0u : env[size_t(c.row) * 512 + c.column];
        // The fraction bits of the coordinates do not move the lookup.
        for (uint32_t fraction : {0u, 255u}) {
            EXPECT_EQ(bump_light(env.data(), n.heights.data(), fp(100) + fraction, fp(200) + fraction,
                                 fp(c.light_u) + fraction, fp(c.light_v) + fraction),
                      expected);
        }
    }
    // A light coordinate that rounded slopes carried just below 0 is taken as
    // unsigned: far outside, black, not column 0.
    Neighbours flat;
    EXPECT_EQ(bump_light(env.data(), flat.heights.data(), 0, 0, uint32_t(-3), fp(9)), 0u);
    EXPECT_EQ(bump_light(env.data(), flat.heights.data(), 0, 0, fp(9), uint32_t(-1)), 0u);
}

TEST(BumpLight, BorderTexelsTakeTheirNeighboursAcrossTheLinearWrap) {
    const std::vector<uint32_t> env = random_color_map(2);
    struct Case {
        const char* what;
        uint32_t bump_u, bump_v;
        int64_t neighbour;  // linear index that gets height 7
        int32_t column_shift, row_shift;
    } const cases[] = {
        {"left of column 0 is the previous row's last texel", 0, 10, 10 * 512 - 1, 7, 0},
        {"right of column 511 is the next row's first texel", 511, 10, 11 * 512, -7, 0},
        {"above row 0 is row 511", 20, 0, 511 * 512 + 20, 0, 7},
        {"below row 511 is row 0", 20, 511, 20, 0, -7},
        {"left of texel 0 is texel 262143", 0, 0, MAP_TEXEL_COUNT - 1, 7, 0},
        {"u = 512 is the next row's first texel", 512, 10, 11 * 512 + 1, -7, 0},
        {"v = 512 is row 0", 20, 512, 512 + 20, 0, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Neighbours n;
        n.set(c.neighbour, 7);
        EXPECT_EQ(bump_light(env.data(), n.heights.data(), fp(c.bump_u), fp(c.bump_v), fp(200), fp(300)),
                  env[size_t(300 + c.row_shift) * 512 + 200 + c.column_shift]);
    }
}

// The texel index formed in the vector must be the wrapped one, and the
// neighbours read at fixed offsets from it the wrapped ones: every texel of
// the map, and coordinates past 512 and carried below 0, with light
// coordinates that reach past every border of the map.
TEST(BumpLight, VectorIndexAndFixedOffsetReadsEqualTheWrappedOnes) {
    std::mt19937 rng(24);
    const std::vector<uint32_t> env = random_color_map(9);
    const std::vector<uint8_t> heights = random_height_map(10);
    std::uniform_int_distribution<int32_t> light(-300 * 256, 812 * 256), fraction(0, 255);
    auto expect_same = [&](uint32_t bump_u, uint32_t bump_v) {
        const uint32_t light_u = uint32_t(light(rng)), light_v = uint32_t(light(rng));
        const __m128i v = _mm_setr_epi32(int32_t(bump_u), int32_t(bump_v), int32_t(light_u), int32_t(light_v));
        const BumpLookup l = bump_lookup_of(v);
        ASSERT_EQ(l.texel, wrapped_map_index(bump_u, bump_v)) << bump_u << " " << bump_v;
        ASSERT_EQ(bump_light_at(env.data(), heights.data(), l),
                  bump_light(env.data(), heights.data(), bump_u, bump_v, light_u, light_v))
            << bump_u << " " << bump_v << " " << light_u << " " << light_v;
    };
    for (uint32_t v = 0; v < 512; ++v) {
        for (uint32_t u = 0; u < 512; ++u)
            expect_same(fp(u) + uint32_t(fraction(rng)), fp(v) + uint32_t(fraction(rng)));
    }
    const uint32_t far[] = {fp(512), fp(1023), fp(1024) + 3, fp(65535), uint32_t(-1), uint32_t(-256), uint32_t(-257)};
    for (uint32_t a : far) {
        for (uint32_t b : {0u, fp(1), fp(510), fp(511), a}) {
            expect_same(a, b);
            expect_same(b, a);
        }
    }
}

// The light column and row taken out as one 64-bit value: columns and rows
// carried just below 0 (borrowing from the row), just past 511, far past it
// and wrapped as unsigned to near 2^24, at every border of the bump map where
// the neighbours wrap, each against bump_light.
TEST(BumpLight, SharedLookupOfColumnAndRowTogetherEqualsThePlainOne) {
    std::mt19937 rng(27);
    const std::vector<uint32_t> env = random_color_map(20);
    const std::vector<uint8_t> heights = random_height_map(21);
    std::uniform_int_distribution<int32_t> fraction(0, 255);
    const uint32_t lights[] = {0,
                               fp(1),
                               fp(254),
                               fp(255),
                               fp(256),
                               fp(257),
                               fp(510),
                               fp(511),
                               fp(512),
                               fp(766),
                               fp(767),
                               fp(768),
                               fp(65535),
                               uint32_t(-1),
                               uint32_t(-256),
                               uint32_t(-257),
                               uint32_t(-fp(255)),
                               uint32_t(-fp(256))};
    const uint32_t bumps[] = {0, fp(1), fp(100), fp(510), fp(511), fp(512), uint32_t(-1)};
    // Steep heights, so that the shifts of 255 texels up and down reach the
    // map borders from inside and outside.
    Neighbours rising, falling;
    for (uint32_t bu : bumps) {
        for (uint32_t bv : bumps) {
            const int64_t b = wrapped_map_index(bu, bv);
            rising.set(b - 1, 255);
            rising.set(b - MAP_SIZE, 255);
            falling.set(b + 1, 255);
            falling.set(b + MAP_SIZE, 255);
        }
    }
    const std::vector<uint8_t>* const maps[] = {&heights, &rising.heights, &falling.heights};
    for (const std::vector<uint8_t>* h : maps) {
        for (uint32_t bu : bumps) {
            for (uint32_t bv : bumps) {
                for (uint32_t lu : lights) {
                    for (uint32_t lv : lights) {
                        const uint32_t u = bu + uint32_t(fraction(rng)), v = bv + uint32_t(fraction(rng));
                        const __m128i value = _mm_setr_epi32(int32_t(u), int32_t(v), int32_t(lu), int32_t(lv));
                        ASSERT_EQ(shared_bump_light(env.data(), h->data(), value),
                                  bump_light(env.data(), h->data(), u, v, lu, lv))
                            << u << " " << v << " " << lu << " " << lv;
                    }
                }
            }
        }
    }
}

#if TESSALINE_EIGHT_LANES
// bump_slopes8 and bump_lights8 for one group, their lanes into arrays.
struct Lights8 {
    int32_t u[8], v[8];
    uint32_t light[8];
};

[[gnu::target("avx2")]] Lights8 lights8_of(const uint8_t* heights, const uint32_t* env, const uint32_t (&b)[8],
                                           const uint32_t (&light_u)[8], const uint32_t (&light_v)[8],
                                           const int32_t (&wanted)[8], uint32_t back) {
    const BumpSlopes8 slope = bump_slopes8(heights, load8(b), load8(wanted), back);
    Lights8 out;
    store8(out.u, slope.u);
    store8(out.v, slope.v);
    store8(out.light, bump_lights8(env, slope, load8(light_u), load8(light_v)));
    return out;
}

// The eight-lane slopes read the rows of a run once and shuffle each lane's
// neighbours out of them, or read every lane on its own: either way each
// wanted lane has bump_slopes_at's slopes and bump_light_at's light. Runs
// rising and falling, across a row end, at the first and last bases whose
// rows lie inside the map and just beyond them, on rows 0 and 511, with a
// wanted lane outside the run and with unwanted lanes anywhere in the map.
TEST(BumpLight, EightLaneSlopesAndLightsEqualThePlainOnes) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(28);
    const std::vector<uint32_t> env = random_color_map(29);
    const std::vector<uint8_t> heights = random_height_map(30);
    constexpr int32_t ON = -1, OFF = 0;
    struct Case {
        const char* what;
        uint32_t first;  // lane 0's texel for back = 0, lane 7's place for back = 7
        uint32_t back;
        int32_t offset[8];  // texel - first
        int32_t wanted[8];
    } const cases[] = {
        {"rising inside", 100000, 0, {0, 0, 1, 2, 2, 3, 4, 5}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"falling inside", 100000, 7, {7, 6, 6, 5, 3, 2, 1, 0}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"one texel", 7777, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"across a row end", 1021, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"first base inside", 516, 0, {0, 1, 1, 2, 3, 4, 6, 7}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"one before it", 515, 0, {0, 1, 1, 2, 3, 4, 6, 7}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"last base inside", 261620, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"one after it", 261621, 0, {0, 1, 2, 3, 4, 5, 6, 6}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"row 0", 3, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"row 0 falling", 0, 7, {7, 6, 5, 4, 3, 2, 1, 0}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"row 511", 262136, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"a wanted lane past the run", 50000, 0, {0, 1, 2, 3, 4, 5, 6, 8}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"a wanted lane before it", 50000, 0, {0, 1, 2, -1, 4, 5, 6, 7}, {ON, ON, ON, ON, ON, ON, ON, ON}},
        {"unwanted lanes far away",
         60000,
         0,
         {0, 1, -60000, 2, 202143, 3, -59999, 4},
         {ON, ON, OFF, ON, OFF, ON, OFF, ON}},
        {"only lane 3 wanted", 70000, 7, {7, 100, 6, 5, -5000, 2, 9, 0}, {OFF, OFF, OFF, ON, OFF, OFF, OFF, OFF}},
    };
    std::uniform_int_distribution<int32_t> light(-300 * 256, 812 * 256), near_border(-40 * 256, 40 * 256);
    for (const Case& c : cases) {
        for (int trial = 0; trial < 20; ++trial) {
            uint32_t b[8], light_u[8], light_v[8];
            for (int k = 0; k < 8; ++k) {
                b[k] = (c.first + uint32_t(c.offset[k])) & MAP_INDEX_MASK;
                // Now and then close to a map border, where the shifts carry
                // the lookup off the map.
                const bool border = trial % 2 == 1;
                light_u[k] = uint32_t(border ? near_border(rng) + (k % 2) * 511 * 256 : light(rng));
                light_v[k] = uint32_t(border ? near_border(rng) + (k / 4) * 511 * 256 : light(rng));
            }
            const Lights8 eight = lights8_of(heights.data(), env.data(), b, light_u, light_v, c.wanted, c.back);
            for (int k = 0; k < 8; ++k) {
                if (c.wanted[k] == OFF) continue;
                const BumpSlopes plain = bump_slopes_at(heights.data(), b[k]);
                ASSERT_EQ(eight.u[k], plain.u) << c.what << ", lane " << k;
                ASSERT_EQ(eight.v[k], plain.v) << c.what << ", lane " << k;
                const BumpLookup l{b[k], int32_t(light_u[k] >> 8), int32_t(light_v[k] >> 8)};
                ASSERT_EQ(eight.light[k], bump_light_at(env.data(), heights.data(), l)) << c.what << ", lane " << k;
            }
        }
    }
}
#endif

TEST(BumpTriangle, SpansFollowThePixelRule) {
    std::mt19937 rng(21);
    const std::vector<uint32_t> env = random_color_map(3);
    const std::vector<uint8_t> heights = random_height_map(4);
    expect_span_matches<BumpSpanOfArrays, 5>(rng, {env.data(), heights.data()}, depth_truncated,
                                             [&](const std::array<uint32_t, 5>& a) {
                                                 return bump_light(env.data(), heights.data(), a[1], a[2], a[3], a[4]);
                                             });
}

// With every height equal the slopes vanish: the plain environment lookup at
// the interpolated light coordinates, and black only off the map.
TEST(BumpTriangle, ConstantHeightsGiveThePlainEnvironmentLookup) {
    std::mt19937 rng(22);
    const std::vector<uint32_t> env = random_color_map(5);
    const std::vector<uint8_t> heights(MAP_TEXEL_COUNT, 93);
    auto plain = [&](uint32_t u, uint32_t v) {
        return (u >> 8) < 512 && (v >> 8) < 512 ? env[(v >> 8) * 512 + (u >> 8)] : 0u;
    };
    expect_span_matches<BumpSpanOfArrays, 5>(rng, {env.data(), heights.data()}, depth_truncated,
                                             [&](const std::array<uint32_t, 5>& a) { return plain(a[3], a[4]); });
    expect_span_matches<BumpTexturedRule, 7>(
        rng, {env.data(), heights.data(), env.data()}, all_rounded, [&](const std::array<uint32_t, 7>& a) {
            return modulate_bytes(plain(a[3], a[4]), env[wrapped_map_index(a[5], a[6])]);
        });
}

TEST(BumpTexturedTriangle, SpansFollowThePixelRule) {
    std::mt19937 rng(23);
    const std::vector<uint32_t> env = random_color_map(6), texture = random_color_map(7);
    const std::vector<uint8_t> heights = random_height_map(8);
    expect_span_matches<BumpTexturedRule, 7>(
        rng, {env.data(), heights.data(), texture.data()}, all_rounded, [&](const std::array<uint32_t, 7>& a) {
            return bump_textured_color(env.data(), heights.data(), texture.data(), a[1], a[2], a[3], a[4], a[5], a[6]);
        });
}

// One set of coordinates for bump and texture: every slope rounded, the
// texel at the bump texel's own index.
TEST(BumpTexturedTriangle, SharedCoordinateSpansFollowThePixelRule) {
    std::mt19937 rng(26);
    const std::vector<uint32_t> env = random_color_map(17), texture = random_color_map(18);
    const std::vector<uint8_t> heights = random_height_map(19);
    expect_span_matches<SharedBumpTexturedSpanOfArrays, 5>(
        rng, {env.data(), heights.data(), texture.data()}, all_rounded, [&](const std::array<uint32_t, 5>& a) {
            return bump_textured_color(env.data(), heights.data(), texture.data(), a[1], a[2], a[3], a[4], a[1], a[2]);
        });
}

#if TESSALINE_EIGHT_LANES
// The eight-lane shared-coordinate spans (AVX2), from the plain arrays of
// span ends the span tests draw.
struct SharedBumpTexturedEightWideSpanOfArrays {
    using Constants = SharedBumpTexturedRule::Constants;
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const std::array<int32_t, 5>& left, const std::array<int32_t, 5>& right) {
        SharedBumpTexturedRuleEightWide::fill_span(t, k, y, s, BumpSpanOfArrays::values_of(left),
                                                   BumpSpanOfArrays::values_of(right));
    }
};

// Groups of eight on magnified maps, where the bump texels of a group lie in
// a run, and off them: runs rising and falling, crossing a texel row, at the
// first and last rows of the BumpMap, past a run, with light coordinates
// reaching off the map; every span length of the table, cut at either border
// or inside; and spans ending at the very end of buffers that end there. The
// one-set rule's pixels, one by one.
TEST(BumpTexturedTriangle, EightLaneSharedSpansFollowThePixelRule) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
    using namespace span_test;
    std::mt19937 rng(31);
    const std::vector<uint32_t> env = random_color_map(32), texture = random_color_map(33);
    const std::vector<uint8_t> heights = random_height_map(34);
    const SharedBumpTexturedRule::Constants k{env.data(), heights.data(), texture.data()};
    auto color = [&](const std::array<uint32_t, 5>& a) {
        return bump_textured_color(env.data(), heights.data(), texture.data(), a[1], a[2], a[3], a[4], a[1], a[2]);
    };
    expect_span_matches<SharedBumpTexturedEightWideSpanOfArrays, 5>(rng, k, all_rounded, color);

    struct Case {
        const char* what;
        int32_t bump_u[2], bump_v[2], light_u[2], light_v[2];  // 24.8, left and right end
    } const cases[] = {
        {"rising within a run",
         {100 * 256, 104 * 256 + 7},
         {40 * 256 + 3, 40 * 256 + 3},
         {200 * 256, 230 * 256},
         {90 * 256, 95 * 256}},
        {"falling within a run",
         {104 * 256, 100 * 256},
         {40 * 256, 40 * 256 + 200},
         {230 * 256, 200 * 256},
         {95 * 256, 90 * 256}},
        {"past a run", {100 * 256, 140 * 256}, {40 * 256, 40 * 256}, {200 * 256, 230 * 256}, {90 * 256, 95 * 256}},
        {"crossing a texel row",
         {100 * 256, 103 * 256},
         {40 * 256 + 100, 41 * 256 + 100},
         {100 * 256, 120 * 256},
         {50 * 256, 50 * 256}},
        {"across a row end", {508 * 256, 514 * 256}, {7 * 256, 7 * 256}, {100 * 256, 120 * 256}, {50 * 256, 50 * 256}},
        {"on the first row", {300 * 256, 304 * 256}, {0, 200}, {100 * 256, 120 * 256}, {50 * 256, 50 * 256}},
        {"on the second row", {0, 6 * 256}, {1 * 256, 1 * 256}, {100 * 256, 120 * 256}, {50 * 256, 50 * 256}},
        {"on the last row",
         {505 * 256, 511 * 256 + 255},
         {511 * 256, 511 * 256 + 255},
         {100 * 256, 120 * 256},
         {50 * 256, 50 * 256}},
        {"on the next to last row",
         {505 * 256, 511 * 256},
         {510 * 256, 510 * 256},
         {100 * 256, 120 * 256},
         {50 * 256, 50 * 256}},
        {"light off the map",
         {100 * 256, 104 * 256},
         {40 * 256, 40 * 256},
         {-20 * 256, 20 * 256},
         {500 * 256, 530 * 256}},
    };
    std::uniform_int_distribution<int32_t> depth(-8388608, 8388352);
    for (const Case& c : cases) {
        for (int32_t count : COUNTS) {
            for (int trial = 0; trial < 8; ++trial) {
                const SpanExtent s = random_extent(rng, count, W);
                const std::array<int32_t, 5> l{depth(rng), c.bump_u[0], c.bump_v[0], c.light_u[0], c.light_v[0]};
                const std::array<int32_t, 5> r{depth(rng), c.bump_u[1], c.bump_v[1], c.light_u[1], c.light_v[1]};
                Canvas kernel = Canvas::fixed(W, H);
                prepare_row(rng, kernel, l[0], r[0]);
                Canvas reference = kernel;
                SharedBumpTexturedEightWideSpanOfArrays::fill_span(kernel.target(), k, ROW, s, l, r);
                fill_span_one_by_one<5>(reference, s, l, r, all_rounded, color);
                ASSERT_EQ(kernel.depth, reference.depth) << c.what << ", count " << count << " trial " << trial;
                ASSERT_EQ(kernel.color, reference.color) << c.what << ", count " << count << " trial " << trial;
            }
        }
    }

    // At the very end of exactly-sized buffers a group may not reach past
    // the last pixel.
    for (int32_t count : COUNTS) {
        const SpanExtent s{W - count, W, W - count, W};
        const auto l = random_ends<5>(rng), r = random_ends<5>(rng);
        ExactBuffers kernel = exact_buffers(rng, l[0], r[0]), plain = kernel;
        SharedBumpTexturedEightWideSpanOfArrays::fill_span(kernel.target(), k, H - 1, s, l, r);
        SharedBumpTexturedSpanOfArrays::fill_span(plain.target(), k, H - 1, s, l, r);
        ASSERT_EQ(kernel.depth, plain.depth) << "count " << count;
        ASSERT_EQ(kernel.color, plain.color) << "count " << count;
    }
}
#endif

TEST(BumpTexturedTriangle, WhiteLightGives255Of256OfTheTexture) {
    const std::vector<uint32_t> white(MAP_TEXEL_COUNT, 0xFFFFFFFFu);
    std::vector<uint32_t> texture(MAP_TEXEL_COUNT, 0xFF804001u);
    const std::vector<uint8_t> heights(MAP_TEXEL_COUNT, 0);
    Canvas c = Canvas::fixed(32, 32);
    const BumpTexVertex v[3] = {{{2, 2}, 10, {100, 100}, {0, 0}, {0, 0}},
                                {{30, 5}, 10, {300, 120}, {50, 0}, {50, 0}},
                                {{8, 30}, 10, {200, 400}, {0, 60}, {0, 60}}};
    draw_bump_textured_triangle(v[0], v[1], v[2], white.data(), heights.data(), texture.data(), c.target());
    int drawn = 0;
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            if (c.depth_at(x, y) == DEPTH_CLEAR_FIXED) continue;
            ++drawn;
            ASSERT_EQ(c.pixel(x, y), 0xFE7F3F00u) << x << ", " << y;
        }
    }
    EXPECT_GT(drawn, 200);
}

// Off the map the pixel is black whatever the texture holds, and its depth
// is stored all the same.
TEST(BumpTriangles, BlackPixelsStillStoreTheirDepth) {
    const std::vector<uint32_t> env(MAP_TEXEL_COUNT, 0xFFFFFFFFu), texture(MAP_TEXEL_COUNT, 0xFFFFFFFFu);
    const std::vector<uint8_t> heights(MAP_TEXEL_COUNT, 50);
    const ScreenPoint p[3] = {{1, 1}, {30, 4}, {6, 28}};
    const int16_t z[3] = {-40, 7, 300};
    const TexelCoord off_map = {600, 20};  // light column 600
    for (bool textured : {false, true}) {
        SCOPED_TRACE(textured ? "bump and texture" : "bump");
        Canvas c = Canvas::fixed(32, 32, 0x12345678u);
        Canvas reference = Canvas::fixed(32, 32, 0x12345678u);
        if (textured) {
            draw_bump_textured_triangle({p[0], z[0], off_map, {0, 0}, {0, 0}}, {p[1], z[1], off_map, {9, 0}, {9, 0}},
                                        {p[2], z[2], off_map, {0, 9}, {0, 9}}, env.data(), heights.data(),
                                        texture.data(), c.target());
            draw_bump_textured_triangle({p[0], z[0], {20, 20}, {0, 0}, {0, 0}}, {p[1], z[1], {20, 20}, {9, 0}, {9, 0}},
                                        {p[2], z[2], {20, 20}, {0, 9}, {0, 9}}, env.data(), heights.data(),
                                        texture.data(), reference.target());
        } else {
            draw_bump_triangle({p[0], z[0], off_map, {0, 0}}, {p[1], z[1], off_map, {9, 0}},
                               {p[2], z[2], off_map, {0, 9}}, env.data(), heights.data(), c.target());
            draw_bump_triangle({p[0], z[0], {20, 20}, {0, 0}}, {p[1], z[1], {20, 20}, {9, 0}},
                               {p[2], z[2], {20, 20}, {0, 9}}, env.data(), heights.data(), reference.target());
        }
        int drawn = 0;
        for (int32_t y = 0; y < 32; ++y) {
            for (int32_t x = 0; x < 32; ++x) {
                // The lit copy shows which pixels the triangle covers and the
                // depths they get.
                ASSERT_EQ(c.depth_at(x, y), reference.depth_at(x, y)) << x << ", " << y;
                if (reference.pixel(x, y) == 0x12345678u) {
                    ASSERT_EQ(c.pixel(x, y), 0x12345678u);
                    continue;
                }
                ++drawn;
                ASSERT_NE(c.depth_at(x, y), DEPTH_CLEAR_FIXED);
                ASSERT_EQ(c.pixel(x, y), 0u) << x << ", " << y;
            }
        }
        EXPECT_GT(drawn, 200);
    }
}

// Rounded x slopes can carry a row end left of every vertex: this triangle
// lies wholly right of a view W wide, yet its short edge V0 -> V1 steps by
// -256 / 30 rounded to -9 and reaches x = W - 5/256 on row 29, so pixel
// (W - 1, 29) is drawn. With the truncated slope (-8) it stays right of the
// view and nothing is drawn.
TEST(BumpTexturedTriangle, RoundedXSlopesCanReachIntoTheViewFromTheRight) {
    constexpr int16_t VW = 20;
    const std::vector<uint32_t> env(MAP_TEXEL_COUNT, 0xFFFFFFFFu), texture(MAP_TEXEL_COUNT, 0xFFFFFFFFu);
    const std::vector<uint8_t> heights(MAP_TEXEL_COUNT, 0);
    const ScreenPoint p[3] = {{VW + 1, 0}, {VW, 30}, {VW + 5, 30}};
    Canvas rounded = Canvas::fixed(VW, 32);
    draw_bump_textured_triangle({p[0], 0, {9, 9}, {0, 0}, {0, 0}}, {p[1], 0, {9, 9}, {0, 0}, {0, 0}},
                                {p[2], 0, {9, 9}, {0, 0}, {0, 0}}, env.data(), heights.data(), texture.data(),
                                rounded.target());
    Canvas truncated = Canvas::fixed(VW, 32);
    draw_bump_triangle({p[0], 0, {9, 9}, {0, 0}}, {p[1], 0, {9, 9}, {0, 0}}, {p[2], 0, {9, 9}, {0, 0}}, env.data(),
                       heights.data(), truncated.target());
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < VW; ++x) {
            EXPECT_EQ(rounded.depth_at(x, y) != DEPTH_CLEAR_FIXED, x == VW - 1 && y == 29) << x << ", " << y;
            EXPECT_EQ(truncated.depth_at(x, y), DEPTH_CLEAR_FIXED) << x << ", " << y;
        }
    }
    EXPECT_EQ(rounded.pixel(VW - 1, 29), 0xFEFEFEFEu);
    EXPECT_TRUE(rounded.guards_intact());
}

// The bump triangle as the walk drew it with the plain edge arithmetic
// (ReciprocalEdges on arrays) and the plain per-pixel rule: the reference for
// the vector edges and the span kernel.
struct PlainBumpRule {
    using Edges = ReciprocalEdges<5>;
    using Constants = BumpRule::Constants;
    using SpanEnd = Edges::Values;
    static constexpr int32_t FIRST_ROW = 0;
    static constexpr int N = 5;
    static SpanEnd span_end(const Edges::Values& v) { return v; }
    static uint32_t color(const Constants& k, const int32_t (&v)[N]) {
        return bump_light(k.environment_map, k.bump_map, uint32_t(v[1]), uint32_t(v[2]), uint32_t(v[3]),
                          uint32_t(v[4]));
    }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right) {
        LinearSpan<N> span;
        for (int a = 0; a < N; ++a) {
            span.slope[a] =
                a == 0 ? (right[a] - left[a]) / s.width() : rounded_span_slope(right[a] - left[a], s.width());
            span.value[a] = left[a] + span.slope[a] * s.skipped();
        }
        fill_span_scalar<PlainBumpRule>(span_row(t, y, s.begin), k, span, s.end - s.begin);
    }
};

// Triangles of the walk tests' kinds: inside the view, cut by each border,
// reaching the extreme 16-bit positions, depths and coordinates (negative
// texel coordinates enter as their unsigned 16-bit values), and random ones
// around and across the view.
struct TriangleCase {
    ScreenPoint p[3];
    int16_t z[3];
    TexelCoord light[3], bump[3];
};

std::vector<TriangleCase> bump_triangle_cases(std::mt19937& rng, int16_t w, int16_t h) {
    std::vector<TriangleCase> cases = {
        {{{3, 2}, {40, 9}, {12, 35}}, {10, 900, -400}, {{0, 0}, {511, 30}, {200, 511}}, {{0, 0}, {511, 3}, {7, 511}}},
        {{{-30, 3}, {40, 21}, {-13, 38}},
         {100, -300, 2000},
         {{10, 30}, {400, 100}, {200, 500}},
         {{0, 0}, {300, 17}, {45, 260}}},
        {{{20, -25}, {60, 12}, {2, 30}},
         {-32768, 32767, 0},
         {{-5, 20}, {515, 40}, {300, -2}},
         {{-1, -1}, {600, 2}, {3, 700}}},
        {{{-32768, -32768}, {32767, 5}, {0, 32767}},
         {-32768, 32767, -32768},
         {{0, 511}, {511, 0}, {256, 256}},
         {{-32768, 32767}, {32767, -32768}, {0, 0}}},
        {{{32767, -32768}, {-32768, 20}, {32767, 32767}},
         {32767, -32768, 32767},
         {{-32768, -32768}, {32767, 32767}, {1, 1}},
         {{511, 511}, {512, 0}, {0, 512}}},
        {{{int16_t(w - 3), 1}, {int16_t(w + 30), 17}, {int16_t(w - 20), int16_t(h + 8)}},
         {0, 50, 100},
         {{100, 100}, {140, 100}, {100, 140}},
         {{510, 510}, {2, 1}, {1, 2}}},
        {{{1, int16_t(h - 4)}, {30, int16_t(h + 40)}, {int16_t(w + 5), int16_t(h - 1)}},
         {5, 6, 7},
         {{3, 3}, {500, 9}, {9, 500}},
         {{0, 511}, {511, 511}, {256, 0}}},
    };
    std::uniform_int_distribution<int32_t> x(-w, 2 * w), y(-h, 2 * h), any(-32768, 32767), near(-20, 530);
    for (int i = 0; i < 300; ++i) {
        TriangleCase c;
        const bool wide = i % 3 == 0;  // coordinates anywhere in the 16-bit range
        for (int k = 0; k < 3; ++k) {
            c.p[k] = {int16_t(x(rng)), int16_t(y(rng))};
            c.z[k] = int16_t(any(rng));
            c.light[k] = {int16_t(near(rng)), int16_t(near(rng))};
            c.bump[k] = wide ? TexelCoord{int16_t(any(rng)), int16_t(any(rng))}
                             : TexelCoord{int16_t(near(rng)), int16_t(near(rng))};
        }
        cases.push_back(c);
    }
    return cases;
}

// A canvas whose stored depths are random, so that some pixels pass the
// depth test and others fail.
Canvas random_depth_canvas(std::mt19937& rng, int32_t w, int32_t h) {
    Canvas c = Canvas::fixed(w, h, 0x12345678u);
    std::uniform_int_distribution<int32_t> depth(-8388608, 8388352);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) c.depth_at(x, y) = x % 5 == 0 ? DEPTH_CLEAR_FIXED : depth(rng);
    }
    return c;
}

TEST(BumpTriangle, DrawsWhatThePlainWalkAndRuleDraw) {
    constexpr int16_t W = 48, H = 40;
    std::mt19937 rng(25);
    const std::vector<uint32_t> env = random_color_map(11);
    const std::vector<uint8_t> heights = random_height_map(12);
    int drawn = 0;
    for (const TriangleCase& c : bump_triangle_cases(rng, W, H)) {
        const Canvas start = random_depth_canvas(rng, W, H);
        Canvas kernel = start, reference = start;
        BumpVertex v[3];
        FixedVertex<5> plain[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = {c.p[k], c.z[k], c.light[k], c.bump[k]};
            plain[k] = {
                c.p[k],
                {c.z[k], uint16_t(c.bump[k].u), uint16_t(c.bump[k].v), uint16_t(c.light[k].u), uint16_t(c.light[k].v)}};
        }
        draw_bump_triangle(v[0], v[1], v[2], env.data(), heights.data(), kernel.target());
        walk_triangle<PlainBumpRule>(plain[0], plain[1], plain[2], reference.target(), {env.data(), heights.data()});
        ASSERT_EQ(kernel.depth, reference.depth) << c.p[0].x << "," << c.p[0].y << " " << c.p[1].x << "," << c.p[1].y;
        ASSERT_EQ(kernel.color, reference.color) << c.p[0].x << "," << c.p[0].y << " " << c.p[1].x << "," << c.p[1].y;
        drawn += kernel.depth != start.depth;
    }
    EXPECT_GT(drawn, 150);  // most cases reach the view and pass some depth tests
}

// With texture coordinates equal to the bump coordinates at every vertex the
// triangle takes the one-set path, otherwise both sets: either way it draws
// what the walk draws with RoundedEdges on seven values and the plain rule.
TEST(BumpTexturedTriangle, DrawsWhatThePlainWalkAndRuleDraw) {
    constexpr int16_t W = 48, H = 40;
    std::mt19937 rng(27);
    const std::vector<uint32_t> env = random_color_map(20), texture = random_color_map(21);
    const std::vector<uint8_t> heights = random_height_map(22);
    const BumpTexturedRule::Constants k{env.data(), heights.data(), texture.data()};
    int drawn = 0;
    int case_index = 0;
    for (const TriangleCase& c : bump_triangle_cases(rng, W, H)) {
        // Every fourth case moves one vertex's texture coordinate off its
        // bump coordinate.
        const int moved = case_index++ % 4 == 3 ? case_index % 3 : -1;
        const Canvas start = random_depth_canvas(rng, W, H);
        Canvas kernel = start, reference = start;
        BumpTexVertex v[3];
        FixedVertex<7> plain[3];
        for (int k = 0; k < 3; ++k) {
            TexelCoord tex = c.bump[k];
            if (k == moved) tex.u = int16_t(tex.u + 1);
            v[k] = {c.p[k], c.z[k], c.light[k], c.bump[k], tex};
            plain[k] = {c.p[k],
                        {c.z[k], uint16_t(c.bump[k].u), uint16_t(c.bump[k].v), uint16_t(c.light[k].u),
                         uint16_t(c.light[k].v), uint16_t(tex.u), uint16_t(tex.v)}};
        }
        draw_bump_textured_triangle(v[0], v[1], v[2], env.data(), heights.data(), texture.data(), kernel.target());
        walk_triangle<BumpTexturedRule>(plain[0], plain[1], plain[2], reference.target(), k);
        ASSERT_EQ(kernel.depth, reference.depth) << c.p[0].x << "," << c.p[0].y << " " << c.p[1].x << "," << c.p[1].y;
        ASSERT_EQ(kernel.color, reference.color) << c.p[0].x << "," << c.p[0].y << " " << c.p[1].x << "," << c.p[1].y;
        drawn += kernel.depth != start.depth;
    }
    EXPECT_GT(drawn, 150);
}

}  // namespace
