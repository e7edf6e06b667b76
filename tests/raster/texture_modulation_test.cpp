// The double-texture and the Gouraud-and-texture triangles: their spans
// against the plain per-pixel rules, the wrap of the texel index, the
// bytewise products; and the left clip of all four map-sampling triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <type_traits>
#include <vector>

#include "map_techniques.h"
#include "raster/bump_textured_triangle.h"
#include "raster/bump_triangle.h"
#include "raster/double_textured_triangle.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/gouraud_triangle.h"
#include "raster_canvas.h"

namespace {

// The walk steps the double texture's coordinates four lanes at a time; every
// start, slope and stepped value must be the one ReciprocalEdges<5> forms
// value by value, for the extreme 16-bit values and rises of one row up to
// the tallest edge, where the single-precision products round hardest.
TEST(DoubleTexturedTriangle, FourLaneEdgesStepAsTheScalarEdges) {
    using Scalar = ReciprocalEdges<5>;
    using Lanes = DoubleTexturedRule::Edges;
    auto expect_equal = [](const Lanes::Values& lanes, const Scalar::Values& scalar) {
        alignas(16) int32_t map[4];
        store4(map, lanes.map);
        EXPECT_EQ(lanes.depth, scalar[0]);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(map[i], scalar[i + 1]) << "coordinate " << i;
    };
    struct Case {
        const char* what;
        FixedVertex<5> from, to;
    } const cases[] = {
        {"extremes, rising", {{0, 0}, {-32768, 0, 0, 65535, 1}}, {{0, 0}, {32767, 65535, 65535, 0, 65534}}},
        {"extremes, falling", {{0, 0}, {32767, 65535, 1, 0, 65535}}, {{0, 0}, {-32768, 0, 65534, 65535, 0}}},
        {"small differences", {{0, 0}, {5, 100, 101, 102, 103}}, {{0, 0}, {-7, 103, 100, 99, 110}}},
        {"equal values", {{0, 0}, {-1, 511, 0, 7, 512}}, {{0, 0}, {-1, 511, 0, 7, 512}}},
        {"odd differences", {{0, 0}, {1000, 1, 2, 3, 4}}, {{0, 0}, {-3001, 12346, 40001, 333, 65001}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_equal(Lanes::start(c.from), Scalar::start(c.from));
        for (int32_t dy : {1, 2, 3, 7, 255, 256, 979, 4097, 65535}) {
            SCOPED_TRACE(dy);
            const Lanes::Values lane_slope = Lanes::slopes(c.from, c.to, dy);
            const Scalar::Values scalar_slope = Scalar::slopes(c.from, c.to, dy);
            expect_equal(lane_slope, scalar_slope);
            // One row at a time, then the rest of the edge in one step.
            Lanes::Values lanes = Lanes::start(c.from);
            Scalar::Values scalar = Scalar::start(c.from);
            const int32_t single_rows = std::min(dy, 3);
            for (int32_t row = 0; row < single_rows; ++row) {
                Lanes::advance(lanes, lane_slope, 1);
                Scalar::advance(scalar, scalar_slope, 1);
            }
            expect_equal(lanes, scalar);
            Lanes::advance(lanes, lane_slope, dy - single_rows);
            Scalar::advance(scalar, scalar_slope, dy - single_rows);
            expect_equal(lanes, scalar);
        }
    }
}

// Both span paths of the double texture: groups of four, and groups of eight
// where the processor has AVX2.
template <class Rule>
class DoubleTexturedSpans : public testing::Test {
  protected:
    void SetUp() override {
#if TESSALINE_EIGHT_LANES
        if (std::is_same_v<Rule, DoubleTexturedRuleEightWide> && !cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
#endif
    }
};
#if TESSALINE_EIGHT_LANES
using DoubleTexturedRules = testing::Types<DoubleTexturedRule, DoubleTexturedRuleEightWide>;
#else
using DoubleTexturedRules = testing::Types<DoubleTexturedRule>;
#endif
TYPED_TEST_SUITE(DoubleTexturedSpans, DoubleTexturedRules);

// Spans of 1 to 23 pixels, so that both paths draw spans entirely in groups,
// with remaining pixels, and in one partly switched-off group; each must
// equal the one-by-one evaluation.
TYPED_TEST(DoubleTexturedSpans, GroupedSpansEqualTheOneByOneEvaluation) {
    std::mt19937 rng(31);
    const std::vector<uint32_t> texture = random_color_map(9), env = random_color_map(10);
    expect_span_matches<TypeParam, 5>(
        rng, {texture.data(), env.data()}, depth_truncated, [&](const std::array<uint32_t, 5>& a) {
            return double_textured_color(texture.data(), env.data(), a[1], a[2], a[3], a[4]);
        });
}

TYPED_TEST(DoubleTexturedSpans, PartlyHiddenGroupsChangeExactlyThePassingPixels) {
    using namespace span_test;
    const std::vector<uint32_t> texture = random_color_map(11), env = random_color_map(12);
    // Eight pixels at constant depth 1000, texture u and env v rising by one
    // texel per pixel; stored depths pass at x = 1, 2, 6 only (equal fails).
    const SpanExtent s{0, 8, 0, 8};
    const DoubleTexturedRule::EndValues l{1000, 10 * 256, 20 * 256, 30 * 256, 40 * 256};
    const DoubleTexturedRule::EndValues r{1000, 18 * 256, 20 * 256, 30 * 256, 48 * 256};
    const int32_t stored[8] = {999, 1001, 5000, 1000, 3, 0, 1001, -7};
    Canvas c = Canvas::fixed(W, H, 0xABABABABu);
    for (int32_t x = 0; x < 8; ++x) c.depth_at(x, ROW) = stored[x];
    TypeParam::fill_span(c.target(), {texture.data(), env.data()}, ROW, s, l, r);
    for (int32_t x = 0; x < 8; ++x) {
        const bool passes = x == 1 || x == 2 || x == 6;
        const uint32_t own = modulate_bytes(texture[20 * 512 + 10 + x], env[size_t(40 + x) * 512 + 30]);
        EXPECT_EQ(c.pixel(x, ROW), passes ? own : 0xABABABABu) << x;
        EXPECT_EQ(c.depth_at(x, ROW), passes ? 1000 : stored[x]) << x;
    }

    // A group whose pixels are all hidden reads no texel at all: with no maps
    // behind it nothing may be looked up.
    Canvas hidden = Canvas::fixed(W, H, 0xABABABABu);
    for (int32_t x = 0; x < 8; ++x) hidden.depth_at(x, ROW) = 1000;
    const Canvas before = hidden;
    TypeParam::fill_span(hidden.target(), {nullptr, nullptr}, ROW, s, l, r);
    EXPECT_EQ(hidden.color, before.color);
    EXPECT_EQ(hidden.depth, before.depth);
}

// Spans ending at the very end of buffers that end there, where a group may
// not reach past the last pixel: the plain rule's pixels, and nothing read or
// written beyond (the buffers are exactly the view, so a sanitizer sees any
// access past them).
TYPED_TEST(DoubleTexturedSpans, SpansAtTheEndOfTheBuffersEqualThePlainRule) {
    using namespace span_test;
    std::mt19937 rng(34);
    const std::vector<uint32_t> texture = random_color_map(17), env = random_color_map(18);
    const DoubleTexturedRule::Constants k{texture.data(), env.data()};
    for (int32_t count : COUNTS) {
        const SpanExtent s{W - count, W, W - count, W};
        const auto l = random_ends<5>(rng), r = random_ends<5>(rng);
        ExactBuffers kernel = exact_buffers(rng, l[0], r[0]), plain = kernel;
        TypeParam::fill_span(kernel.target(), k, H - 1, s, l, r);
        const DoubleTexturedRule::SpanEnd left{lanes_of(l, 1), l[0]}, right{lanes_of(r, 1), r[0]};
        fill_pixels<DoubleTexturedRule>(span_row(plain.target(), H - 1, s.begin), k,
                                        DoubleTexturedRule::span(s, left, right), 0, count);
        ASSERT_EQ(kernel.depth, plain.depth) << "count " << count;
        ASSERT_EQ(kernel.color, plain.color) << "count " << count;
    }
}

// Spans on two magnified maps, whose coordinates move by about a texel or
// less per pixel, where a group mostly finds each map's texels in one run of
// eight neighbours: the two maps' runs rising and falling, together and
// against each other, longer than eight, broken by a map row, at the two
// ends of the map and across them. The maps are exactly 512 x 512 entries,
// so a sanitizer sees any read of a run past their ends.
TYPED_TEST(DoubleTexturedSpans, SpansOnMagnifiedMapsEqualTheOneByOneEvaluation) {
    using namespace span_test;
    const std::vector<uint32_t> texture = random_color_map(21), env = random_color_map(22);
    struct Coordinates {
        int32_t u_left, u_right, v_left, v_right;  // 24.8
    };
    struct Case {
        const char* what;
        Coordinates tex, env;
    } const cases[] = {
        {"both rising within a run",
         {100 * 256, 104 * 256 + 7, 40 * 256 + 3, 40 * 256 + 3},
         {300 * 256, 305 * 256, 9 * 256, 9 * 256 + 100}},
        {"both falling within a run",
         {104 * 256, 100 * 256, 40 * 256, 40 * 256 + 200},
         {305 * 256 + 40, 301 * 256, 9 * 256, 9 * 256}},
        {"texture rising, environment falling",
         {100 * 256, 103 * 256, 40 * 256, 40 * 256},
         {206 * 256, 200 * 256, 70 * 256, 70 * 256}},
        {"texture falling, environment rising",
         {103 * 256, 100 * 256, 40 * 256, 40 * 256},
         {200 * 256, 206 * 256, 70 * 256, 70 * 256}},
        {"both past a run", {100 * 256, 130 * 256, 40 * 256, 40 * 256}, {330 * 256, 300 * 256, 10 * 256, 10 * 256}},
        {"one within a run, the other past it",
         {100 * 256, 102 * 256, 40 * 256, 40 * 256},
         {100 * 256, 160 * 256, 40 * 256, 41 * 256}},
        {"v crossing a map row",
         {100 * 256, 103 * 256, 40 * 256 + 100, 41 * 256 + 100},
         {100 * 256, 101 * 256, 41 * 256 + 10, 40 * 256 + 10}},
        {"u crossing into the next map row",
         {508 * 256, 514 * 256, 7 * 256, 7 * 256},
         {3 * 256, -3 * 256, 7 * 256, 7 * 256}},
        {"runs ending at the last texel of the maps",
         {504 * 256, 511 * 256 + 255, 511 * 256, 511 * 256},
         {511 * 256 + 255, 505 * 256, 511 * 256, 511 * 256}},
        {"from the last texels of the maps into the first",
         {508 * 256, 516 * 256, 511 * 256, 511 * 256},
         {509 * 256, 512 * 256, 511 * 256, 511 * 256 + 200}},
        {"falling to the first texel and below it", {5 * 256, 0, 0, 0}, {3 * 256, -3 * 256, 0, 0}},
        {"one texel each",
         {77 * 256 + 20, 77 * 256 + 200, 300 * 256, 300 * 256},
         {0, 0, 511 * 256 + 255, 511 * 256 + 255}},
    };
    std::mt19937 rng(23);
    std::uniform_int_distribution<int32_t> depth(-8388608, 8388352);
    auto color = [&](const std::array<uint32_t, 5>& a) {
        return double_textured_color(texture.data(), env.data(), a[1], a[2], a[3], a[4]);
    };
    for (const Case& c : cases) {
        for (int32_t count : COUNTS) {
            for (int trial = 0; trial < 8; ++trial) {
                const SpanExtent s = random_extent(rng, count, W);
                const DoubleTexturedRule::EndValues l{depth(rng), c.tex.u_left, c.tex.v_left, c.env.u_left,
                                                      c.env.v_left};
                const DoubleTexturedRule::EndValues r{depth(rng), c.tex.u_right, c.tex.v_right, c.env.u_right,
                                                      c.env.v_right};
                Canvas kernel = Canvas::fixed(W, H);
                prepare_row(rng, kernel, l[0], r[0]);
                Canvas reference = kernel;
                TypeParam::fill_span(kernel.target(), {texture.data(), env.data()}, ROW, s, l, r);
                fill_span_one_by_one<5>(reference, s, l, r, depth_truncated, color);
                ASSERT_EQ(kernel.depth, reference.depth) << c.what << ", count " << count << " trial " << trial;
                ASSERT_EQ(kernel.color, reference.color) << c.what << ", count " << count << " trial " << trial;
            }
        }
    }
}

#if TESSALINE_EIGHT_LANES
// The two paths of draw_double_textured_triangle draw the same pixels: random
// overlapping triangles one after another into a small view, so later ones
// test against earlier depths, some reaching past the borders, some tiny,
// some with vertices at the extreme 16-bit positions, all with depths and map
// coordinates over their whole 16-bit ranges. Runs only with AVX2.
TEST(DoubleTexturedTriangle, EightLanePathDrawsWhatTheFourLanePathDraws) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
    constexpr int32_t W = 37, H = 23;
    std::mt19937 rng(35);
    const std::vector<uint32_t> texture = random_color_map(19), env = random_color_map(20);
    std::uniform_int_distribution<int32_t> any16(-32768, 32767);
    int32_t drawn = 0;
    for (int scene = 0; scene < 60; ++scene) {
        Canvas four = Canvas::fixed(W, H, 0x7F7F7F7Fu), eight = four;
        const int32_t reach = scene % 3 == 0 ? 12 : 60;
        std::uniform_int_distribution<int32_t> x(-reach, W + reach), y(-reach, H + reach);
        for (int n = 0; n < 30; ++n) {
            DoubleTexVertex v[3];
            for (DoubleTexVertex& p : v) {
                const bool extreme = scene % 3 == 2 && std::uniform_int_distribution<int>(0, 3)(rng) == 0;
                p.pos = extreme ? ScreenPoint{int16_t(any16(rng)), int16_t(any16(rng))}
                                : ScreenPoint{int16_t(x(rng)), int16_t(y(rng))};
                p.depth = int16_t(any16(rng));
                p.env = {int16_t(any16(rng)), int16_t(any16(rng))};
                p.tex = {int16_t(any16(rng)), int16_t(any16(rng))};
            }
            draw_double_textured_triangle_four_wide(v[0], v[1], v[2], env.data(), texture.data(), four.target());
            draw_double_textured_triangle_eight_wide(v[0], v[1], v[2], env.data(), texture.data(), eight.target());
        }
        ASSERT_EQ(eight.color, four.color) << "scene " << scene;
        ASSERT_EQ(eight.depth, four.depth) << "scene " << scene;
        ASSERT_TRUE(eight.guards_intact()) << "scene " << scene;
        drawn += int32_t(std::count_if(four.depth.begin(), four.depth.end(),
                                       [](int32_t d) { return d != DEPTH_CLEAR_FIXED && d != Canvas::DEPTH_GUARD; }));
    }
    EXPECT_GT(drawn, 60 * W * H / 2);
}
#endif

// Every drawn pixel of a triangle whose three vertices share one texture
// coordinate (and one light) is the same product.
std::vector<uint32_t> drawn_colors(Canvas& c) {
    std::vector<uint32_t> colors;
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
            if (c.depth_at(x, y) != DEPTH_CLEAR_FIXED) colors.push_back(c.pixel(x, y));
    return colors;
}

const ScreenPoint TRIANGLE[3] = {{2, 1}, {29, 9}, {7, 30}};

std::vector<uint32_t> draw_double_textured(const std::vector<uint32_t>& texture, const std::vector<uint32_t>& env,
                                           TexelCoord tex, TexelCoord env_coord) {
    Canvas c = Canvas::fixed(32, 32);
    DoubleTexVertex v[3];
    for (int k = 0; k < 3; ++k) v[k] = {TRIANGLE[k], int16_t(10 * k), env_coord, tex};
    draw_double_textured_triangle(v[0], v[1], v[2], env.data(), texture.data(), c.target());
    EXPECT_TRUE(c.guards_intact());
    return drawn_colors(c);
}

std::vector<uint32_t> draw_gouraud_textured(const std::vector<uint32_t>& texture, TexelCoord tex, ChannelColor light) {
    Canvas c = Canvas::fixed(32, 32);
    GouraudTexVertex v[3];
    for (int k = 0; k < 3; ++k) v[k] = {TRIANGLE[k], int16_t(10 * k), light, tex};
    draw_gouraud_textured_triangle(v[0], v[1], v[2], texture.data(), c.target());
    EXPECT_TRUE(c.guards_intact());
    return drawn_colors(c);
}

void expect_all(const std::vector<uint32_t>& colors, uint32_t expected) {
    EXPECT_GT(colors.size(), 300u);
    for (uint32_t c : colors) ASSERT_EQ(c, expected);
}

TEST(TexturedTriangles, TheTexelIndexWrapsLinearly) {
    struct Case {
        const char* what;
        TexelCoord tex;
        size_t texel;
    } const cases[] = {
        {"v = 512 addresses row 0", {5, 512}, 5},
        {"u = 512 addresses the next row's first texel", {512, 3}, 4 * 512},
        {"u = v = 511 is the last texel", {511, 511}, MAP_TEXEL_COUNT - 1},
        {"negative coordinates are taken as unsigned 16-bit values",
         {-1, -1},
         (65535u * 512 + 65535u) % MAP_TEXEL_COUNT},
    };
    const std::vector<uint32_t> white(MAP_TEXEL_COUNT, 0xFFFFFFFFu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> texture(MAP_TEXEL_COUNT, 0u);
        texture[c.texel] = 0xFFFFFFFFu;
        expect_all(draw_double_textured(texture, white, c.tex, {100, 100}), 0xFEFEFEFEu);
        expect_all(draw_gouraud_textured(texture, c.tex, {255, 255, 255}), 0x00FEFEFEu);
        // The environment coordinates of the double texture wrap the same way.
        expect_all(draw_double_textured(white, texture, {0, 0}, c.tex), 0xFEFEFEFEu);
    }
}

TEST(TexturedTriangles, BytewiseProducts) {
    const std::vector<uint32_t> white(MAP_TEXEL_COUNT, 0xFFFFFFFFu), black(MAP_TEXEL_COUNT, 0u);
    const std::vector<uint32_t> texel(MAP_TEXEL_COUNT, 0xC8643220u);  // 200, 100, 50, 32 from the top byte
    // A white texture gives 255/256 of the environment texel, truncated, all
    // four bytes; a black one black.
    expect_all(draw_double_textured(white, texel, {7, 7}, {300, 200}), 0xC763311Fu);
    expect_all(draw_double_textured(black, texel, {7, 7}, {300, 200}), 0u);
    // Light (255, 0, 0) keeps only the blue channel, scaled by 255/256; full
    // light scales all three, and the fourth byte is 0.
    expect_all(draw_gouraud_textured(texel, {7, 7}, {255, 0, 0}), 0x0000001Fu);
    expect_all(draw_gouraud_textured(texel, {7, 7}, {255, 255, 255}), 0x0063311Fu);
    expect_all(draw_gouraud_textured(texel, {7, 7}, {0, 128, 64}), 0x00191900u);
}

// The plain form of the Gouraud-and-texture triangle: the shared walk with
// the edge arithmetic of TruncatedEdges<6>, every span pixel by pixel with
// integer divisions and gouraud_textured_color.
struct PlainGouraudTexturedRule {
    using Edges = TruncatedEdges<6>;
    using Constants = GouraudTexturedRule::Constants;
    using SpanEnd = Edges::Values;
    static constexpr int32_t FIRST_ROW = 0;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, const SpanEnd& l,
                          const SpanEnd& r) {
        for (int32_t x = s.begin; x < s.end; ++x) {
            std::array<uint32_t, 6> a{};
            for (int j = 0; j < 6; ++j) {
                a[j] = uint32_t(l[j]) + uint32_t((r[j] - l[j]) / s.width()) * uint32_t(x - s.left);
            }
            const size_t at = size_t(y) * t.width + x;
            if (int32_t(a[0]) >= t.depth[at]) continue;
            t.depth[at] = int32_t(a[0]);
            t.color[at] = gouraud_textured_color(k.texture_map, a[1], a[2], a[3], a[4], a[5]);
        }
    }
};

// A Gouraud-and-texture span kernel called with its ends as arrays of the six
// values in the order of the edges, as expect_span_matches hands them.
template <class Rule>
struct GouraudTexturedSpanOfArrays {
    using Constants = GouraudTexturedRule::Constants;
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const std::array<int32_t, 6>& l, const std::array<int32_t, 6>& r) {
        Rule::fill_span(t, k, y, s, gouraud_textured_end(l), gouraud_textured_end(r));
    }
};

template <class Rule>
void expect_spans_follow_the_pixel_rule() {
    std::mt19937 rng(32);
    const std::vector<uint32_t> texture = random_color_map(13);
    expect_span_matches<GouraudTexturedSpanOfArrays<Rule>, 6>(
        rng, {texture.data()}, all_truncated, [&](const std::array<uint32_t, 6>& a) {
            return gouraud_textured_color(texture.data(), a[1], a[2], a[3], a[4], a[5]);
        });
}

TEST(GouraudTexturedTriangle, SpansFollowThePixelRule) {
    expect_spans_follow_the_pixel_rule<GouraudTexturedRule>();
}

#if TESSALINE_EIGHT_LANES
TEST(GouraudTexturedTriangle, EightLaneSpansFollowThePixelRule) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "the processor has no AVX2";
    expect_spans_follow_the_pixel_rule<GouraudTexturedRuleEightWide>();
}
#endif

// Spans on a magnified texture, whose coordinates move by about a texel or
// less per pixel, where a group mostly finds its texels in one run of eight
// neighbours: runs rising and falling, longer than eight, broken by a texture
// row, at the two ends of the map and across them.
template <class Rule>
void expect_close_texel_spans_follow_the_pixel_rule() {
    using namespace span_test;
    const std::vector<uint32_t> texture = random_color_map(19);
    struct Case {
        const char* what;
        int32_t u_left, u_right, v_left, v_right;  // 24.8
    } const cases[] = {
        {"u rising within a run", 100 * 256, 104 * 256 + 7, 40 * 256 + 3, 40 * 256 + 3},
        {"u falling within a run", 104 * 256, 100 * 256, 40 * 256, 40 * 256 + 200},
        {"u rising past a run", 100 * 256, 130 * 256, 40 * 256, 40 * 256},
        {"u falling past a run", 130 * 256, 100 * 256, 40 * 256, 40 * 256},
        {"v crossing a texture row", 100 * 256, 103 * 256, 40 * 256 + 100, 41 * 256 + 100},
        {"v falling across a texture row", 100 * 256, 101 * 256, 41 * 256 + 10, 40 * 256 + 10},
        {"u crossing into the next texture row", 508 * 256, 514 * 256, 7 * 256, 7 * 256},
        {"a run ending at the last texel of the map", 504 * 256, 511 * 256 + 255, 511 * 256, 511 * 256},
        {"the last seven texels of the map", 505 * 256, 511 * 256 + 255, 511 * 256, 511 * 256},
        {"from the last texels of the map into the first", 508 * 256, 516 * 256, 511 * 256, 511 * 256},
        {"falling to the first texel of the map", 5 * 256, 0, 0, 0},
        {"falling below zero", 3 * 256, -3 * 256, 0, 0},
        {"one texel", 77 * 256 + 20, 77 * 256 + 200, 300 * 256, 300 * 256},
    };
    std::mt19937 rng(20);
    std::uniform_int_distribution<int32_t> depth(-8388608, 8388352), light(0, 255 * 256);
    for (const Case& c : cases) {
        for (int32_t count : COUNTS) {
            for (int trial = 0; trial < 8; ++trial) {
                const SpanExtent s = random_extent(rng, count, W);
                const std::array<int32_t, 6> l{depth(rng), light(rng), light(rng), light(rng), c.u_left, c.v_left};
                const std::array<int32_t, 6> r{depth(rng), light(rng), light(rng), light(rng), c.u_right, c.v_right};
                Canvas kernel = Canvas::fixed(W, H);
                prepare_row(rng, kernel, l[0], r[0]);
                Canvas plain = kernel;
                Rule::fill_span(kernel.target(), {texture.data()}, ROW, s, gouraud_textured_end(l),
                                gouraud_textured_end(r));
                PlainGouraudTexturedRule::fill_span(plain.target(), {texture.data()}, ROW, s, l, r);
                ASSERT_EQ(kernel.depth, plain.depth) << c.what << ", count " << count << " trial " << trial;
                ASSERT_EQ(kernel.color, plain.color) << c.what << ", count " << count << " trial " << trial;
            }
        }
    }
}

TEST(GouraudTexturedTriangle, SpansOnAMagnifiedTextureFollowThePixelRule) {
    expect_close_texel_spans_follow_the_pixel_rule<GouraudTexturedRule>();
}

// The spans of lights of 0..255, blue and red in one register: every light
// value of these spans lies in 0 .. 255 * 256.
TEST(GouraudTexturedTriangle, SpansOfLightBytesFollowThePixelRule) {
    expect_close_texel_spans_follow_the_pixel_rule<GouraudTexturedRuleLightBytes>();
}

#if TESSALINE_EIGHT_LANES
TEST(GouraudTexturedTriangle, EightLaneSpansOnAMagnifiedTextureFollowThePixelRule) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "the processor has no AVX2";
    expect_close_texel_spans_follow_the_pixel_rule<GouraudTexturedRuleEightWide>();
}

// The spans of lights of 0..255, blue and red in one register: every light
// value of these spans lies in 0 .. 255 * 256.
TEST(GouraudTexturedTriangle, EightLaneSpansOfLightBytesFollowThePixelRule) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "the processor has no AVX2";
    expect_close_texel_spans_follow_the_pixel_rule<GouraudTexturedRuleEightWideLightBytes>();
}
#endif

// Spans in the last row ending at the very end of buffers that end there, or
// one to three pixels before it, where a group of four or eight may not reach
// past the last pixel: the plain rule's pixels, and nothing read or written
// beyond (the buffers are exactly the view, so a sanitizer sees any access
// past them). Lights of 0..255, which every path may take.
TEST(GouraudTexturedTriangle, SpansAtTheEndOfTheBuffersFollowThePixelRule) {
    using namespace span_test;
    using Fill = void (*)(const RasterTarget&, const GouraudTexturedRule::Constants&, int32_t, const SpanExtent&,
                          GouraudTexturedEdges::Values, GouraudTexturedEdges::Values);
    struct Path {
        const char* what;
        Fill fill;
        bool eight_lanes;
    } const paths[] = {
        {"four lanes", GouraudTexturedRule::fill_span, false},
        {"four lanes, light bytes", GouraudTexturedRuleLightBytes::fill_span, false},
#if TESSALINE_EIGHT_LANES
        {"eight lanes", GouraudTexturedRuleEightWide::fill_span, true},
        {"eight lanes, light bytes", GouraudTexturedRuleEightWideLightBytes::fill_span, true},
#endif
    };
    const std::vector<uint32_t> texture = random_color_map(23);
    std::mt19937 rng(35);
    std::uniform_int_distribution<int32_t> depth(-8388608, 8388352), light(0, 255 * 256), coordinate(0, 65535 * 256);
    for (const Path& p : paths) {
#if TESSALINE_EIGHT_LANES
        if (p.eight_lanes && !cpu_has_avx2()) continue;
#endif
        for (int32_t count : COUNTS) {
            for (int32_t gap = 0; gap < 4; ++gap) {
                const SpanExtent s{W - gap - count, W - gap, W - gap - count, W - gap};
                const std::array<int32_t, 6> l{depth(rng), light(rng),      light(rng),
                                               light(rng), coordinate(rng), coordinate(rng)};
                const std::array<int32_t, 6> r{depth(rng), light(rng),      light(rng),
                                               light(rng), coordinate(rng), coordinate(rng)};
                ExactBuffers kernel = exact_buffers(rng, l[0], r[0]), plain = kernel;
                p.fill(kernel.target(), {texture.data()}, H - 1, s, gouraud_textured_end(l), gouraud_textured_end(r));
                PlainGouraudTexturedRule::fill_span(plain.target(), {texture.data()}, H - 1, s, l, r);
                ASSERT_EQ(kernel.depth, plain.depth) << p.what << ", count " << count << ", gap " << gap;
                ASSERT_EQ(kernel.color, plain.color) << p.what << ", count " << count << ", gap " << gap;
            }
        }
    }
}

// The span differences the slope tests divide by width: zero, one, the
// largest magnitudes below 2^24, one below and one above each multiple
// q * width (the quotients nearest an integer) within them, and `randoms`
// random ones, padded with zeros to whole groups of four.
constexpr int32_t SLOPE_LIMIT = (1 << 24) - 1;

std::vector<int32_t> span_slope_differences(int32_t width, std::initializer_list<int32_t> quotients, int randoms,
                                            std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> any_difference(-SLOPE_LIMIT, SLOPE_LIMIT);
    std::vector<int32_t> differences = {0, 1, -1, SLOPE_LIMIT, -SLOPE_LIMIT, SLOPE_LIMIT - 1, -(SLOPE_LIMIT - 1)};
    for (int32_t q : quotients) {
        const int64_t multiple = int64_t{q} * width;
        for (int64_t d : {multiple - 1, multiple, multiple + 1}) {
            if (d > SLOPE_LIMIT) continue;
            differences.push_back(int32_t(d));
            differences.push_back(int32_t(-d));
        }
    }
    for (int i = 0; i < randoms; ++i) differences.push_back(any_difference(rng));
    while (differences.size() % 4 != 0) differences.push_back(0);
    return differences;
}

// The four-lane quotient truncates exactly as integer division does for every
// difference below 2^24 in magnitude: the largest ones, those one below and
// one above a multiple of the width (the quotients nearest an integer), and
// random ones.
TEST(GouraudTexturedTriangle, FourLaneSpanSlopesTruncateAsIntegerDivision) {
    std::mt19937 rng(33);
    for (int32_t width : {1, 2, 3, 5, 7, 255, 256, 1519, 4097, 65535, 65536}) {
        const std::vector<int32_t> differences =
            span_slope_differences(width, {1, 2, 3, 100, 4096, SLOPE_LIMIT / width}, 2000, rng);
        for (size_t i = 0; i < differences.size(); i += 4) {
            alignas(16) int32_t slopes[4];
            store4(slopes, truncated_span_slopes4(load4(&differences[i]), width));
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(slopes[k], differences[i + k] / width) << differences[i + k] << " / " << width;
            }
        }
    }
}

#if TESSALINE_EIGHT_LANES
// The eight-lane spans' quotients from a reciprocal truncate exactly as
// integer division does for every width they are used for and every
// difference below 2^24 in magnitude: the largest ones, those one below and
// one above a multiple of the width (the quotients nearest an integer, where a
// reciprocal a little too small or too large shows), and random ones.
TEST(GouraudTexturedTriangle, ReciprocalSpanSlopesTruncateAsIntegerDivision) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "the processor has no AVX2";
    std::mt19937 rng(36);
    for (int32_t width = 1; width < SPAN_RECIPROCAL_COUNT; ++width) {
        const std::vector<int32_t> differences = span_slope_differences(
            width, {1, 2, 3, 7, 100, 4096, 65535, 1 << 20, SLOPE_LIMIT / width - 1, SLOPE_LIMIT / width}, 500, rng);
        for (size_t i = 0; i < differences.size(); i += 4) {
            alignas(16) int32_t four[4], two[4];
            store4(four, reciprocal_span_slopes4(load4(&differences[i]), width));
            store4(two, reciprocal_span_slopes2(load4(&differences[i]), width));
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(four[k], differences[i + k] / width) << differences[i + k] << " / " << width;
                ASSERT_EQ(two[k], k < 2 ? differences[i + k] / width : 0) << differences[i + k] << " / " << width;
            }
        }
    }
}
#endif

void draw_plain_gouraud_textured(const GouraudTexVertex (&v)[3], const uint32_t* texture, const RasterTarget& t) {
    auto vertex = [](const GouraudTexVertex& p) {
        return FixedVertex<6>{
            p.pos, {p.depth, p.light.blue, p.light.green, p.light.red, uint16_t(p.tex.u), uint16_t(p.tex.v)}};
    };
    walk_triangle<PlainGouraudTexturedRule>(vertex(v[0]), vertex(v[1]), vertex(v[2]), t, {texture});
}

using DrawGouraudTextured = void (*)(const GouraudTexVertex&, const GouraudTexVertex&, const GouraudTexVertex&,
                                     const uint32_t*, const RasterTarget&);

// Each triangle drawn both ways into a view whose stored depths lie around
// the triangle's, so that some pixels pass and others fail; color and depth
// must agree everywhere and nothing outside the buffers may change.
void expect_triangles_match_the_plain_form(DrawGouraudTextured draw) {
    constexpr int32_t W = 53, H = 41;
    const std::vector<uint32_t> texture = random_color_map(17);
    std::mt19937 rng(18);
    auto expect_match = [&](const GouraudTexVertex(&v)[3], const char* what, int trial) {
        Canvas fast = Canvas::fixed(W, H);
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                fast.depth_at(x, y) = std::uniform_int_distribution<int32_t>(-32768 * 256, 32767 * 256)(rng);
            }
        }
        Canvas plain = fast;
        // The same view in buffers of exactly W * H entries, so that the
        // address sanitizer reports any read or write past their ends, which
        // the guard bands would let through unnoticed where it leaves them
        // unchanged.
        std::vector<uint32_t> exact_color(plain.color.begin() + Canvas::GUARD, plain.color.end() - Canvas::GUARD);
        std::vector<int32_t> exact_depth(plain.depth.begin() + Canvas::GUARD, plain.depth.end() - Canvas::GUARD);
        draw(v[0], v[1], v[2], texture.data(), fast.target());
        draw(v[0], v[1], v[2], texture.data(), {exact_color.data(), exact_depth.data(), nullptr, W, H});
        draw_plain_gouraud_textured(v, texture.data(), plain.target());
        ASSERT_EQ(fast.depth, plain.depth) << what << " " << trial;
        ASSERT_EQ(fast.color, plain.color) << what << " " << trial;
        ASSERT_TRUE(fast.guards_intact()) << what << " " << trial;
        ASSERT_TRUE(std::equal(exact_color.begin(), exact_color.end(), plain.color.begin() + Canvas::GUARD));
        ASSERT_TRUE(std::equal(exact_depth.begin(), exact_depth.end(), plain.depth.begin() + Canvas::GUARD));
    };

    // Borders, spans wider than the view and the ends of the 16-bit range,
    // each with attributes at their extremes and with middling ones.
    struct Case {
        const char* what;
        ScreenPoint p[3];
    } const cases[] = {
        {"inside", {{3, 2}, {40, 9}, {12, 37}}},
        {"across the left border", {{-30, 3}, {40, 21}, {-13, 39}}},
        {"across the right border", {{20, 1}, {90, 20}, {45, 40}}},
        {"across the top and bottom", {{10, -20}, {40, 10}, {25, 70}}},
        {"beyond both side borders", {{-5, 10}, {W + 5, 10}, {W / 2, 40}}},
        // The last row's spans end at the end of the buffers, where a group
        // reaching past a span's end would reach past them.
        {"across the bottom right corner", {{30, 20}, {80, 38}, {40, 60}}},
        {"one column wide", {{7, 0}, {8, 20}, {7, 40}}},
        {"covering the view from the 16-bit extremes", {{-32768, -32768}, {32767, -32768}, {0, 32767}}},
        {"an edge from one 16-bit extreme to the other", {{32767, -10}, {-32768, -10}, {-32768, 60}}},
    };
    const int16_t depths[][3] = {{-32768, 32767, 0}, {100, -300, 2000}};
    const ChannelColor lights[][3] = {{{0, 255, 65535}, {65535, 0, 255}, {255, 65535, 0}},
                                      {{255, 0, 30}, {10, 200, 100}, {128, 128, 255}}};
    const TexelCoord texs[][3] = {{{-32768, 32767}, {32767, -32768}, {511, 0}}, {{0, 0}, {300, 17}, {45, 260}}};
    for (const Case& c : cases) {
        for (int a = 0; a < 2; ++a) {
            GouraudTexVertex v[3];
            for (int k = 0; k < 3; ++k) v[k] = {c.p[k], depths[a][k], lights[a][k], texs[a][k]};
            expect_match(v, c.what, a);
        }
    }

    // Random triangles, their corners now and then at the ends of the 16-bit
    // range, with random attributes (lights mostly 0..255, as the frame hands
    // them in).
    std::uniform_int_distribution<int> pick(0, 5);
    std::uniform_int_distribution<int> any(-32768, 32767), channel(0, 255), any_channel(0, 65535);
    auto coordinate = [&] { return random_vertex_coordinate(rng); };
    auto light = [&]() { return uint16_t(pick(rng) == 0 ? any_channel(rng) : channel(rng)); };
    for (int trial = 0; trial < 2000; ++trial) {
        GouraudTexVertex v[3];
        for (GouraudTexVertex& p : v) {
            p = {{coordinate(), coordinate()},
                 int16_t(any(rng)),
                 {light(), light(), light()},
                 {int16_t(any(rng)), int16_t(any(rng))}};
        }
        expect_match(v, "random", trial);
    }
}

TEST(GouraudTexturedTriangle, TrianglesFollowThePlainWalkAndPixelRule) {
    expect_triangles_match_the_plain_form(draw_gouraud_textured_triangle_four_wide);
}

#if TESSALINE_EIGHT_LANES
TEST(GouraudTexturedTriangle, EightLaneTrianglesFollowThePlainWalkAndPixelRule) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "the processor has no AVX2";
    expect_triangles_match_the_plain_form(draw_gouraud_textured_triangle_eight_wide);
}
#endif

// A triangle cut by the left border shows there what its interpolation has
// there: drawn shifted right into a wider view nothing is cut, and every
// column x of the cut picture must equal column x + D of the whole one.
TEST(MapTriangles, LeftClipStartsWithTheWalkedValues) {
    constexpr int32_t W = 48, H = 60, D = 40;
    const std::vector<uint32_t> env = random_color_map(14), texture = random_color_map(15);
    const std::vector<uint8_t> heights = random_height_map(16);
    const ScreenPoint cut[3] = {{-30, 3}, {40, 21}, {-13, 55}};
    const int16_t z[3] = {100, -300, 2000};
    const TexelCoord light[3] = {{10, 30}, {400, 100}, {200, 500}};
    const TexelCoord tex[3] = {{0, 0}, {300, 17}, {45, 260}};
    const ChannelColor channels[3] = {{255, 0, 30}, {10, 200, 100}, {128, 128, 255}};
    auto draw = [&](int technique, Canvas& c, int16_t shift) {
        ScreenPoint p[3];
        for (int k = 0; k < 3; ++k) p[k] = {int16_t(cut[k].x + shift), cut[k].y};
        const RasterTarget t = c.target();
        switch (technique) {
            case 0:
                draw_bump_triangle({p[0], z[0], light[0], tex[0]}, {p[1], z[1], light[1], tex[1]},
                                   {p[2], z[2], light[2], tex[2]}, env.data(), heights.data(), t);
                break;
            case 1:
                draw_bump_textured_triangle(
                    {p[0], z[0], light[0], tex[0], tex[0]}, {p[1], z[1], light[1], tex[1], tex[1]},
                    {p[2], z[2], light[2], tex[2], tex[2]}, env.data(), heights.data(), texture.data(), t);
                break;
            case 2:
                draw_double_textured_triangle({p[0], z[0], light[0], tex[0]}, {p[1], z[1], light[1], tex[1]},
                                              {p[2], z[2], light[2], tex[2]}, env.data(), texture.data(), t);
                break;
            case 3:
                draw_gouraud_textured_triangle({p[0], z[0], channels[0], tex[0]}, {p[1], z[1], channels[1], tex[1]},
                                               {p[2], z[2], channels[2], tex[2]}, texture.data(), t);
                break;
        }
    };
    for (int technique = 0; technique < 4; ++technique) {
        SCOPED_TRACE(technique);
        Canvas clipped = Canvas::fixed(W, H);
        Canvas whole = Canvas::fixed(W + D, H);
        draw(technique, clipped, 0);
        draw(technique, whole, D);
        int32_t border_pixels = 0;
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                ASSERT_EQ(clipped.depth_at(x, y), whole.depth_at(x + D, y)) << x << ", " << y;
                ASSERT_EQ(clipped.pixel(x, y), whole.pixel(x + D, y)) << x << ", " << y;
            }
            border_pixels += clipped.depth_at(0, y) != DEPTH_CLEAR_FIXED;
        }
        EXPECT_GT(border_pixels, 30);
        EXPECT_TRUE(clipped.guards_intact());
    }
}

}  // namespace
