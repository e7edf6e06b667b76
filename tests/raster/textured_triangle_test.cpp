// What the textured triangle adds to the shared walk: its early reject of
// texel coordinates outside the map, texels copied unchanged at the
// interpolated coordinates, and the full-view floor.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "plain_walk.h"
#include "raster/gouraud_triangle.h"
#include "raster/raster.h"
#include "raster/textured_triangle.h"
#include "raster_canvas.h"

namespace {

// Every texel different and none zero (the canvas background), alpha bytes
// varying too so that copying them unchanged shows.
std::vector<uint32_t> numbered_map() {
    std::vector<uint32_t> map(MAP_TEXEL_COUNT);
    for (int32_t i = 0; i < MAP_TEXEL_COUNT; ++i) map[i] = uint32_t(i) * 2654435761u | 0x01000001u;
    return map;
}

uint32_t texel(const std::vector<uint32_t>& map, int32_t u, int32_t v) {
    return map[size_t(v) * MAP_SIZE + u];
}

TEST(TexturedTriangle, AnyTexelCoordinateOutsideTheMapRejectsTheWholeTriangle) {
    const std::vector<uint32_t> map = numbered_map();
    struct Case {
        TexelCoord uv[3];
        bool drawn;
    } const cases[] = {
        {{{0, 0}, {511, 0}, {0, 511}}, true},   {{{511, 511}, {511, 511}, {511, 511}}, true},
        {{{0, 0}, {512, 0}, {0, 511}}, false},  {{{0, 0}, {511, 0}, {0, 512}}, false},
        {{{-1, 0}, {511, 0}, {0, 511}}, false}, {{{0, 0}, {511, -1}, {0, 511}}, false},
        {{{0, 0}, {5, 5}, {32767, 5}}, false},  {{{0, -32768}, {5, 5}, {5, 5}}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.uv[0].u << "," << k.uv[0].v << " " << k.uv[1].u << "," << k.uv[1].v << " "
                                        << k.uv[2].u << "," << k.uv[2].v);
        Canvas c = Canvas::fixed(40, 30);
        const Canvas before = c;
        draw_textured_triangle({2, 2}, 0, k.uv[0], {38, 4}, 0, k.uv[1], {6, 28}, 0, k.uv[2], map.data(), c.target());
        EXPECT_EQ(c.color != before.color, k.drawn);
        EXPECT_EQ(c.depth != before.depth, k.drawn);
    }
}

TEST(TexturedTriangle, OneTexelCoordinateFillsWithThatTexel) {
    const std::vector<uint32_t> map = numbered_map();
    Canvas c = Canvas::fixed(40, 30);
    draw_textured_triangle({-6, 3}, 10, {301, 7}, {39, 12}, -20, {301, 7}, {9, 29}, 40, {301, 7}, map.data(),
                           c.target());
    int32_t drawn = 0;
    for (int32_t y = 0; y < c.height; ++y) {
        for (int32_t x = 0; x < c.width; ++x) {
            if (c.pixel(x, y) == 0) continue;
            ASSERT_EQ(c.pixel(x, y), texel(map, 301, 7)) << x << ", " << y;
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 300);
}

// A one-row triangle: row 3 runs from u = 10 at x = -4 to u = 26 at x = 12,
// one texel per pixel, with v fixed at 3 and the depth falling.
TEST(TexturedTriangle, PixelShowsTheTexelOfItsInterpolatedCoordinates) {
    const std::vector<uint32_t> map = numbered_map();
    Canvas c = Canvas::fixed(16, 8);
    draw_textured_triangle({-4, 3}, 100, {10, 3}, {12, 3}, 84, {26, 3}, {-4, 4}, 100, {10, 3}, map.data(), c.target());
    for (int32_t x = 0; x < 12; ++x) {
        EXPECT_EQ(c.pixel(x, 3), texel(map, 14 + x, 3)) << x;
        EXPECT_EQ(c.depth_at(x, 3), (96 - x) * 256) << x;
    }
    EXPECT_EQ(c.pixel(12, 3), 0u);
}

// The floor of the shadow mode: two triangles from (1, 1) to (W, H) with
// coordinates 1 and 511 at the corners cover columns 1..W-1 and rows 1..H-1,
// with the texture's rows running down the screen.
TEST(TexturedTriangle, FullViewFloorLeavesRowZeroAndColumnZero) {
    const std::vector<uint32_t> map = numbered_map();
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{160, 120}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        Canvas c = Canvas::fixed(w, h);
        const ScreenPoint top_left{1, 1}, top_right{int16_t(w), 1}, bottom_left{1, int16_t(h)},
            bottom_right{int16_t(w), int16_t(h)};
        const int16_t z = 5500;
        draw_textured_triangle(top_left, z, {1, 1}, top_right, z, {1, 511}, bottom_left, z, {511, 1}, map.data(),
                               c.target());
        draw_textured_triangle(top_right, z, {1, 511}, bottom_right, z, {511, 511}, bottom_left, z, {511, 1},
                               map.data(), c.target());
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const bool floor = x >= 1 && y >= 1;
                ASSERT_EQ(c.pixel(x, y) != 0, floor) << x << ", " << y;
                ASSERT_EQ(c.depth_at(x, y), floor ? z * 256 : DEPTH_CLEAR_FIXED) << x << ", " << y;
            }
        }
        EXPECT_EQ(c.pixel(1, 1), texel(map, 1, 1));
        EXPECT_TRUE(c.guards_intact());
    }
}

// The edge slopes in single precision truncate as the integer quotients of
// the walk do, over the whole 16-bit range: the largest differences, those
// next to a multiple of dy (the quotients nearest an integer) and random
// ones, for x and depth; every texel coordinate difference for u and v.
TEST(TexturedTriangle, EdgeSlopesTruncateAsIntegerDivision) {
    using Edges = TexturedLanes::Edges;
    std::mt19937 rng(43);
    std::uniform_int_distribution<int32_t> any_difference(-65535, 65535);
    for (int32_t dy : {1, 2, 3, 7, 255, 256, 977, 4097, 32768, 65534, 65535}) {
        SCOPED_TRACE(testing::Message() << "dy " << dy);
        std::vector<int32_t> differences = {0, 1, -1, 65535, -65535, 65534, -65534};
        for (int32_t q : {1, 2, 3, 100, 65535 / dy}) {
            for (int64_t d : {int64_t{q} * dy - 1, int64_t{q} * dy, int64_t{q} * dy + 1}) {
                if (d > 65535) continue;
                differences.push_back(int32_t(d));
                differences.push_back(int32_t(-d));
            }
        }
        for (int i = 0; i < 200; ++i) differences.push_back(any_difference(rng));
        for (size_t i = 0; i < differences.size(); ++i) {
            const int32_t d = differences[i];
            ASSERT_EQ(Edges::x_slope(d, dy), truncated_slope<8>(d, dy)) << "dx " << d;
            // Depth from one end of the 16-bit range, u and v across the map.
            const int32_t z0 = d >= 0 ? -32768 : 32767;
            const int32_t u = int32_t(i % 1023) - 511, v = 511 - int32_t(i % 1023);
            const Edges::Vertex from{{0, 0}, {z0, u < 0 ? 511 : 0, v < 0 ? 511 : 0}};
            const Edges::Vertex to{{0, 0}, {z0 + d, from.value[1] + u, from.value[2] + v}};
            alignas(16) int32_t slope[4];
            store4(slope, Edges::slopes(from, to, dy));
            EXPECT_EQ(slope[0], truncated_slope<8>(d, dy)) << "dz " << d;
            EXPECT_EQ(slope[1], truncated_slope<8>(u, dy)) << "du " << u;
            EXPECT_EQ(slope[2], truncated_slope<8>(v, dy)) << "dv " << v;
            EXPECT_EQ(slope[3], 0);
        }
    }
}

// The textured triangle as first written: edges as arrays stepped by integer
// quotients, per-pixel slopes by integer division, every pixel by the plain
// rule.
using PlainTexturedRule = PlainWalkOf<TexturedRule>;

// The vector edges, their single-precision quotients and the span kernel draw
// what the plain rule draws: random triangles one after another into a small
// view, so later ones test against earlier depths, some tiny, some reaching
// past the borders, and some from the corners of the 16-bit range with the
// largest differences of depth and texel coordinates, whose edge and span
// quotients are the largest there are. Both paths: the four-lane one and,
// where the processor has AVX2, the one with spans of eight lanes (the view
// is wide enough for spans of several groups of eight).
TEST(TexturedTriangle, DrawsWhatThePlainRuleDraws) {
    using Draw = void (*)(ScreenPoint, int16_t, TexelCoord, ScreenPoint, int16_t, TexelCoord, ScreenPoint, int16_t,
                          TexelCoord, const uint32_t*, const RasterTarget&);
    struct Path {
        const char* name;
        Draw draw;
        bool needs_avx2;
    } const paths[] = {
        {"as selected", draw_textured_triangle, false},
        {"four lanes", draw_textured_triangle_four_wide, false},
#if TESSALINE_EIGHT_LANES
        {"eight lanes", draw_textured_triangle_eight_wide, true}
#endif
    };
    const std::vector<uint32_t> map = numbered_map();
    constexpr int32_t W = 37, H = 23;
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        if (path.needs_avx2 && !cpu_has_avx2()) continue;
        std::mt19937 rng(41);
        std::uniform_int_distribution<int32_t> any_z(-32768, 32767), any_texel(0, 511), extreme(0, 1);
        for (int scene = 0; scene < 60; ++scene) {
            Canvas fast = Canvas::fixed(W, H), plain = fast;
            const int kind = scene % 3;
            const int32_t reach = kind == 0 ? 4 : 60;
            std::uniform_int_distribution<int32_t> x(-reach, W + reach), y(-reach, H + reach);
            for (int n = 0; n < 40; ++n) {
                ScreenPoint p[3];
                int16_t z[3];
                TexelCoord uv[3];
                for (int k = 0; k < 3; ++k) {
                    if (kind == 2) {
                        // Extreme corners, with one vertex inside the view so that
                        // the huge triangle crosses it.
                        p[k] = k == 0 ? ScreenPoint{int16_t(x(rng)), int16_t(y(rng))}
                                      : ScreenPoint{int16_t(extreme(rng) ? 32767 : -32768),
                                                    int16_t(extreme(rng) ? 32767 : -32768)};
                        z[k] = int16_t(extreme(rng) ? 32767 : -32768);
                        uv[k] = {int16_t(extreme(rng) ? 511 : 0), int16_t(extreme(rng) ? 511 : 0)};
                    } else {
                        p[k] = {int16_t(x(rng)), int16_t(y(rng))};
                        z[k] = int16_t(any_z(rng));
                        uv[k] = {int16_t(any_texel(rng)), int16_t(any_texel(rng))};
                    }
                }
                path.draw(p[0], z[0], uv[0], p[1], z[1], uv[1], p[2], z[2], uv[2], map.data(), fast.target());
                walk_triangle<PlainTexturedRule>({p[0], {z[0], uv[0].u, uv[0].v}}, {p[1], {z[1], uv[1].u, uv[1].v}},
                                                 {p[2], {z[2], uv[2].u, uv[2].v}}, plain.target(), {map.data()});
            }
            ASSERT_EQ(fast.depth, plain.depth) << "scene " << scene;
            ASSERT_EQ(fast.color, plain.color) << "scene " << scene;
            ASSERT_TRUE(fast.guards_intact()) << "scene " << scene;
        }
    }
}

}  // namespace
