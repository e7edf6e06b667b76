// What the textured triangle adds to the shared walk: its early reject of
// texel coordinates outside the map, texels copied unchanged at the
// interpolated coordinates, and the full-view floor.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/raster.h"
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

}  // namespace
