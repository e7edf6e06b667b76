// What each of the flat, float-depth, shadow and Gouraud triangles adds to the
// shared walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

#include "plain_walk.h"
#include "raster/flat_triangles.h"
#include "raster/gouraud_triangle.h"
#include "raster/raster.h"
#include "raster_canvas.h"

namespace {

uint32_t bgra(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
    return a << 24 | r << 16 | g << 8 | b;
}

TEST(FlatTriangle, ForcesAlphaAndCutsAtTheRightBorder) {
    constexpr int32_t W = 30, H = 20;
    Canvas c = Canvas::fixed(W, H);
    draw_flat_triangle({10, 2}, {50, 2}, {10, 18}, 5, 5, 5, 0x00ABCDEFu, c.target());
    for (int32_t x = 10; x < W; ++x) EXPECT_EQ(c.pixel(x, 2), 0xFFABCDEFu) << x;
    EXPECT_EQ(c.depth_at(W - 1, 2), 5 * 256);
    // Row 3 must not have received what row 2 would have drawn past its end.
    EXPECT_EQ(c.pixel(0, 3), 0u);
    EXPECT_TRUE(c.guards_intact());
}

TEST(FloatDepthTriangle, ConstantDepthBeforeTheClearedBufferIsDrawnEntirely) {
    constexpr int32_t W = 48, H = 40;
    const ScreenPoint p[3] = {{3, 2}, {45, 15}, {12, 37}};
    Canvas fixed = Canvas::fixed(W, H);
    Canvas floating = Canvas::floating(W, H);
    draw_flat_triangle(p[0], p[1], p[2], 0, 0, 0, 0x00102030u, fixed.target());
    draw_flat_triangle_float_depth(p[0], p[1], p[2], 0.5f, 0.5f, 0.5f, 0x00102030u, floating.target());
    int32_t drawn = 0;
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            ASSERT_EQ(floating.pixel(x, y), fixed.pixel(x, y)) << x << ", " << y;
            if (floating.pixel(x, y) == 0) continue;
            ++drawn;
            EXPECT_EQ(floating.float_depth_at(x, y), 0.5f);
        }
    }
    EXPECT_GT(drawn, 500);
}

// Every byte of the color, alpha included, is subtracted from the pixel's
// corresponding byte, stopping at 0.
TEST(ShadowTriangle, DarkensEachPixelOnceAndLeavesRowZeroAndDepthAlone) {
    constexpr int32_t W = 32, H = 24;
    const uint32_t lit = bgra(200, 100, 50, 255);
    struct Case {
        uint32_t color, shaded;
    } const cases[] = {
        {0xAFAFAFAFu, bgra(25, 0, 0, 80)},
        {0xFFAFAFAFu, bgra(25, 0, 0, 0)},
        {0x00010203u, bgra(197, 98, 49, 255)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.color);
        Canvas c = Canvas::fixed(W, H, lit);
        const Canvas before = c;
        const RasterTarget t = c.target();
        // Two overlapping triangles, both reaching above row 0.
        draw_shadow_triangle({-4, -6}, {30, -6}, {8, 20}, k.color, t);
        draw_shadow_triangle({2, -3}, {28, 22}, {26, -1}, k.color, t);
        int32_t darkened = 0;
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                const uint32_t p = c.pixel(x, y);
                ASSERT_TRUE(p == lit || p == k.shaded) << x << ", " << y << ": " << std::hex << p;
                EXPECT_EQ(c.mark(x, y), p == lit ? 0 : 1) << x << ", " << y;
                if (y == 0) {
                    EXPECT_EQ(p, lit) << x;
                }
                darkened += p != lit;
            }
        }
        EXPECT_GT(darkened, 200);
        EXPECT_EQ(c.depth, before.depth);
        EXPECT_TRUE(c.guards_intact());
    }
}

TEST(GouraudTriangle, FallingRedOverTwoHundredFiftyFivePixels) {
    constexpr int32_t W = 300, H = 8;
    Canvas c = Canvas::fixed(W, H);
    // A one-row triangle: row 3 runs from the red end at x = 10 to the black
    // end at x = 265.
    draw_gouraud_triangle({10, 3}, 0, {9, 7, 255}, {265, 3}, 0, {9, 7, 0}, {10, 4}, 0, {9, 7, 255}, c.target());
    for (int32_t i = 0; i < 255; ++i) EXPECT_EQ(c.pixel(10 + i, 3), bgra(9, 7, 255 - i, 255)) << i;
    EXPECT_EQ(c.pixel(265, 3), 0u);
    EXPECT_EQ(c.pixel(9, 3), 0u);
}

TEST(GouraudTriangle, UniformVertexColorsFillUniformly) {
    constexpr int32_t W = 40, H = 40;
    Canvas c = Canvas::fixed(W, H);
    draw_gouraud_triangle({-7, 3}, 10, {12, 34, 56}, {39, 17}, -200, {12, 34, 56}, {5, 39}, 300, {12, 34, 56},
                          c.target());
    int32_t drawn = 0;
    for (uint32_t p : c.color) {
        if (p == 0 || p == Canvas::COLOR_GUARD) continue;
        ASSERT_EQ(p, bgra(12, 34, 56, 255));
        ++drawn;
    }
    EXPECT_GT(drawn, 400);
}

// A channel falling from 1 to 0 over three pixels from x = -1 steps by -85;
// the left clip rounds its start down to 0, so the next pixel would be -85,
// -1 after the shift. It shows 0 and leaves the other bytes alone.
TEST(GouraudTriangle, ChannelBelowZeroAfterTheLeftClipShowsBlack) {
    constexpr int32_t W = 8, H = 6;
    Canvas c = Canvas::fixed(W, H);
    draw_gouraud_triangle({-1, 3}, 0, {9, 7, 1}, {2, 3}, 0, {9, 7, 0}, {-1, 4}, 0, {9, 7, 1}, c.target());
    EXPECT_EQ(c.pixel(0, 3), bgra(9, 7, 0, 255));
    EXPECT_EQ(c.pixel(1, 3), bgra(9, 7, 0, 255));
    EXPECT_EQ(c.pixel(2, 3), 0u);
}

TEST(GouraudTriangle, BorderColorIsTheInterpolationRoundedDown) {
    constexpr int32_t W = 16, H = 6;
    Canvas c = Canvas::fixed(W, H);
    // Red runs 0 -> 255 over x = -10 .. 7: slope 255 * 256 / 17 = 3840 per
    // pixel, so ten pixels in it is 38400 / 256 = 150.
    draw_gouraud_triangle({-10, 2}, 0, {0, 0, 0}, {7, 2}, 0, {0, 0, 255}, {-10, 3}, 0, {0, 0, 0}, c.target());
    EXPECT_EQ(c.pixel(0, 2), bgra(0, 0, 150, 255));
    EXPECT_EQ(c.pixel(1, 2), bgra(0, 0, 165, 255));
}

#if TESSALINE_EIGHT_LANES
// The two paths of draw_gouraud_triangle draw the same pixels: random
// overlapping triangles, some reaching past the borders and some tiny, one
// after another into a small view, so later ones test against earlier depths
// and spans end at the very end of the buffers. Runs only with AVX2.
TEST(GouraudTriangle, EightLanePathDrawsWhatTheFourLanePathDraws) {
    if (!cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
    constexpr int32_t W = 37, H = 23;
    std::mt19937 rng(23);
    for (int scene = 0; scene < 40; ++scene) {
        Canvas four = Canvas::fixed(W, H, 0xFF000000u), eight = four;
        const int32_t reach = scene % 2 == 0 ? 12 : 60;
        std::uniform_int_distribution<int32_t> x(-reach, W + reach), y(-reach, H + reach);
        std::uniform_int_distribution<int32_t> z(-32768, 32767);
        std::uniform_int_distribution<int32_t> channel(0, 255);
        for (int n = 0; n < 30; ++n) {
            ScreenPoint p[3];
            int16_t depth[3];
            ChannelColor c[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = {int16_t(x(rng)), int16_t(y(rng))};
                depth[k] = int16_t(z(rng));
                c[k] = {uint16_t(channel(rng)), uint16_t(channel(rng)), uint16_t(channel(rng))};
            }
            draw_gouraud_triangle_four_wide(p[0], depth[0], c[0], p[1], depth[1], c[1], p[2], depth[2], c[2],
                                            four.target());
            draw_gouraud_triangle_eight_wide(p[0], depth[0], c[0], p[1], depth[1], c[1], p[2], depth[2], c[2],
                                             eight.target());
        }
        ASSERT_EQ(eight.color, four.color) << "scene " << scene;
        ASSERT_EQ(eight.depth, four.depth) << "scene " << scene;
    }
}
#endif

#if TESSALINE_EIGHT_LANES
// Sets or (with nullptr) removes an environment variable. setenv is POSIX;
// the Windows C runtime has _putenv_s, where an empty value removes it.
int set_variable(const char* name, const char* value) {
#ifdef _WIN32
    return _putenv_s(name, value ? value : "");
#else
    return value ? setenv(name, value, 1) : unsetenv(name);
#endif
}

// TESSALINE_FOUR_LANES, set and not empty, answers no on any processor (so
// the four-lane paths can be timed where AVX2 is present); unset or empty,
// the processor's own answer stands.
TEST(ProcessorCheck, FourLanesVariableTurnsTheEightLanePathsOff) {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2");
    ASSERT_EQ(set_variable("TESSALINE_FOUR_LANES", "1"), 0);
    EXPECT_FALSE(cpu_has_avx2());
    ASSERT_EQ(set_variable("TESSALINE_FOUR_LANES", ""), 0);
    EXPECT_EQ(cpu_has_avx2(), avx2);
    ASSERT_EQ(set_variable("TESSALINE_FOUR_LANES", nullptr), 0);
    EXPECT_EQ(cpu_has_avx2(), avx2);
}
#endif

// GouraudRule as the walk drives it without vectors: TruncatedEdges<4>,
// GouraudRule::span and the plain per-pixel rule, the reference of both
// paths of draw_gouraud_triangle.
using PlainGouraudRule = PlainWalkOf<GouraudRule>;

// Random triangles of three kinds for comparing a path with the plain rule
// in a small view: triangles of a few pixels (many of their spans single
// pixels), triangles across the borders, and vertices and depths at the ends
// of their 16-bit ranges.
enum TriangleKind { SMALL, ACROSS_BORDERS, EXTREME };

struct TriangleDice {
    std::mt19937 rng;
    std::uniform_int_distribution<int32_t> any16{-32768, 32767};

    int32_t pick(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng); }
    // One vertex coordinate near centre (SMALL), anywhere within 60 pixels of
    // a view of this size, or at or near an end of the range.
    int16_t coordinate(TriangleKind kind, int32_t centre, int32_t size) {
        if (kind == SMALL) return int16_t(centre + pick(9) - 4);
        if (kind == ACROSS_BORDERS) return int16_t(pick(size + 120) - 60);
        const int32_t ends[] = {-32768, 32767, any16(rng), centre + pick(21) - 10};
        return int16_t(ends[pick(4)]);
    }
    int16_t depth(TriangleKind kind) {
        const int16_t ends[] = {-32768, 32767, int16_t(any16(rng))};
        return kind == EXTREME ? ends[pick(3)] : int16_t(any16(rng));
    }
};

// Both paths against the plain rule, triangle after triangle into one small
// view: triangles of a few pixels (as a finely divided mesh has, many of
// them single-pixel spans), triangles across the borders, and vertices,
// depths and channels at the ends of their 16-bit ranges, where the edge,
// x and span slopes take the largest differences (65535 * 256) that their
// four-lane quotients must truncate exactly.
TEST(GouraudTriangle, BothPathsDrawWhatThePlainRuleDraws) {
    constexpr int32_t W = 37, H = 23;
    struct Path {
        const char* name;
        void (*draw)(ScreenPoint, int16_t, ChannelColor, ScreenPoint, int16_t, ChannelColor, ScreenPoint, int16_t,
                     ChannelColor, const RasterTarget&);
        bool needs_avx2;
    } const paths[] = {{"four lanes", draw_gouraud_triangle_four_wide, false},
#if TESSALINE_EIGHT_LANES
                       {"eight lanes", draw_gouraud_triangle_eight_wide, true}
#endif
    };
    TriangleDice dice{std::mt19937(31)};
    std::uniform_int_distribution<int32_t> channel8(0, 255), channel16(0, 65535);
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        if (path.needs_avx2 && !cpu_has_avx2()) continue;
        for (int scene = 0; scene < 60; ++scene) {
            const TriangleKind kind = TriangleKind(scene % 3);
            SCOPED_TRACE(scene);
            Canvas drawn = Canvas::fixed(W, H, 0xFF000000u), plain = drawn;
            for (int n = 0; n < 40; ++n) {
                ScreenPoint p[3];
                int16_t depth[3];
                ChannelColor c[3];
                const int32_t cx = dice.pick(W + 8) - 4, cy = dice.pick(H + 8) - 4;
                for (int k = 0; k < 3; ++k) {
                    p[k] = {dice.coordinate(kind, cx, W), dice.coordinate(kind, cy, H)};
                    depth[k] = dice.depth(kind);
                    auto ch = [&]() -> uint16_t {
                        if (kind != EXTREME) return uint16_t(channel8(dice.rng));
                        const int32_t ends[] = {0, 65535, channel16(dice.rng)};
                        return uint16_t(ends[dice.pick(3)]);
                    };
                    c[k] = {ch(), ch(), ch()};
                }
                path.draw(p[0], depth[0], c[0], p[1], depth[1], c[1], p[2], depth[2], c[2], drawn.target());
                walk_triangle<PlainGouraudRule>({p[0], {depth[0], c[0].blue, c[0].green, c[0].red}},
                                                {p[1], {depth[1], c[1].blue, c[1].green, c[1].red}},
                                                {p[2], {depth[2], c[2].blue, c[2].green, c[2].red}}, plain.target(),
                                                {});
                ASSERT_EQ(drawn.color, plain.color) << "triangle " << n;
                ASSERT_EQ(drawn.depth, plain.depth) << "triangle " << n;
            }
            ASSERT_TRUE(drawn.guards_intact());
        }
    }
}

}  // namespace

namespace {

// The flat triangle's rule pixel by pixel: the reference of both paths.
using PlainFlatRule = PlainWalkOf<FlatRule>;

// Both paths against the plain rule over the same kinds of triangles as the
// Gouraud test: spans of one to eight pixels (one or two groups of four on
// both paths), spans up to the width of the view (groups of eight with the
// last one's lanes switched off on the eight-lane path, groups of four and
// single pixels on the other), spans ending at the very end of the buffers
// (where no group may reach past them), and depths at the ends of their range.
TEST(FlatTriangle, BothPathsDrawWhatThePlainRuleDraws) {
    constexpr int32_t W = 37, H = 23;
    struct Path {
        const char* name;
        void (*draw)(ScreenPoint, ScreenPoint, ScreenPoint, int16_t, int16_t, int16_t, uint32_t, const RasterTarget&);
        bool needs_avx2;
    } const paths[] = {{"four lanes", draw_flat_triangle_four_wide, false},
#if TESSALINE_EIGHT_LANES
                       {"eight lanes", draw_flat_triangle_eight_wide, true}
#endif
    };
    TriangleDice dice{std::mt19937(47)};
    std::uniform_int_distribution<uint32_t> any_color;
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        if (path.needs_avx2 && !cpu_has_avx2()) continue;
        for (int scene = 0; scene < 60; ++scene) {
            const TriangleKind kind = TriangleKind(scene % 3);
            SCOPED_TRACE(scene);
            Canvas drawn = Canvas::fixed(W, H, 0xFF000000u), plain = drawn;
            for (int n = 0; n < 40; ++n) {
                ScreenPoint p[3];
                int16_t depth[3];
                const int32_t cx = dice.pick(W + 8) - 4, cy = dice.pick(H + 8) - 4;
                for (int k = 0; k < 3; ++k) {
                    p[k] = {dice.coordinate(kind, cx, W), dice.coordinate(kind, cy, H)};
                    depth[k] = dice.depth(kind);
                }
                const uint32_t color = any_color(dice.rng);
                path.draw(p[0], p[1], p[2], depth[0], depth[1], depth[2], color, drawn.target());
                walk_triangle<PlainFlatRule>({p[0], {depth[0]}}, {p[1], {depth[1]}}, {p[2], {depth[2]}},
                                             plain.target(), {color | ALPHA_OPAQUE});
                ASSERT_EQ(drawn.color, plain.color) << "triangle " << n;
                ASSERT_EQ(drawn.depth, plain.depth) << "triangle " << n;
            }
            ASSERT_TRUE(drawn.guards_intact());
        }
    }
}

}  // namespace
