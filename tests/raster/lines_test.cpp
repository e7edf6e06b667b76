// The line drawers: the depth-tested Gouraud and textured lines on their one
// walk, and the simple line without depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "raster/depth_lines.h"
#include "raster/simple_line.h"
#include "raster_canvas.h"

namespace {

// The tests draw short lines into small guarded canvases and compare the result with hand-computed
// pixels or with reference_line, a slow per-pixel model of the same walk. Ends come from gouraud()
// and textured(), a canvas supplies the buffers, and the outcome is read back through
// drawn_pixels, single pixels or whole-buffer equality. Color 0 is the background and doubles as
// "not drawn", so a test that looks for pixels by color must draw non-zero ones. The simple line
// takes its buffer, size and color from the shared LineTarget, which has to be set before the call
// and again for each new canvas.
constexpr int32_t W = 48, H = 36;

// Every texel different and none zero (the background).
const std::vector<uint32_t>& numbered_map() {
    // Built once on first use and shared by the tests, which pass its data pointer to the drawers.
    static const std::vector<uint32_t> map = [] {
        std::vector<uint32_t> m(MAP_TEXEL_COUNT);
        // The product wraps modulo 2^32. Setting bit 8 keeps every texel non-zero: texel 0, whose
        // product is 0, becomes 0x100.
        for (int32_t i = 0; i < MAP_TEXEL_COUNT; ++i) m[i] = uint32_t(i) * 2654435761u | 0x00000100u;
        return m;
    }();
    return map;
}

// Row-major lookup without wrapping, so u and v must lie in 0..511: (100, 7) is entry 7 * 512 +
// 100 = 3684.
uint32_t texel(int32_t u, int32_t v) {
    return numbered_map()[size_t(v) * MAP_SIZE + u];
}

// Channels are passed blue first and red last. The defaults give black, which looks like the
// background, so lines drawn with them can only be checked by depth.
GouraudLinePoint gouraud(int16_t x, int16_t y, int16_t z = 0, uint16_t blue = 0, uint16_t green = 0, uint16_t red = 0) {
    return {x, y, z, {blue, green, red}};
}

TexturedLinePoint textured(int16_t x, int16_t y, int16_t z = 0, int16_t u = 0, int16_t v = 0) {
    return {x, y, z, {u, v}};
}

// Scans row by row, so the list is ordered by y and then x whatever direction the line was drawn
// in.
std::vector<std::pair<int32_t, int32_t>> drawn_pixels(Canvas& c) {
    std::vector<std::pair<int32_t, int32_t>> drawn;
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
            if (c.pixel(x, y) != 0) drawn.emplace_back(x, y);
    return drawn;
}

// Both first and last are included; the run is empty when last is less than first.
std::vector<std::pair<int32_t, int32_t>> row_run(int32_t y, int32_t first, int32_t last) {
    std::vector<std::pair<int32_t, int32_t>> run;
    for (int32_t x = first; x <= last; ++x) run.emplace_back(x, y);
    return run;
}

TEST(Lines, SegmentFromTenFiveToFourteenFive) {
    Canvas g = Canvas::fixed(W, H), t = Canvas::fixed(W, H), s = Canvas::fixed(W, H);
    draw_gouraud_line(g.target(), gouraud(10, 5, 0, 9, 9, 9), gouraud(14, 5, 0, 9, 9, 9));
    // The ends are given right to left here, yet the same pixels are expected: the end with the
    // smaller x starts the walk. Both ends hold one texel, so the color is constant.
    draw_textured_line(t.target(), numbered_map().data(), textured(14, 5, 0, 20, 3), textured(10, 5, 0, 20, 3));
    LineTarget = {s.target().color, W, H, LINE_COLOR};
    draw_simple_line(10, 5, 14, 5);
    // The right end is left out: 10 to 14 gives the four pixels 10..13.
    EXPECT_EQ(drawn_pixels(g), row_run(5, 10, 13));
    EXPECT_EQ(drawn_pixels(t), row_run(5, 10, 13));
    EXPECT_EQ(drawn_pixels(s), row_run(5, 10, 13));
    EXPECT_EQ(s.pixel(10, 5), LINE_COLOR);
}

TEST(Lines, SimpleLineIncludesBothEndsOfAVerticalAndOnePixelForOnePoint) {
    Canvas c = Canvas::fixed(W, H);
    LineTarget = {c.target().color, W, H, LINE_COLOR};
    draw_simple_line(0, 0, 0, 3);
    EXPECT_EQ(drawn_pixels(c), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
    Canvas p = Canvas::fixed(W, H);
    LineTarget = {p.target().color, W, H, LINE_COLOR};
    draw_simple_line(7, 9, 7, 9);
    EXPECT_EQ(drawn_pixels(p), row_run(9, 7, 7));
}

// Identical ends, or an end outside the view on any side, just or far: nothing.
TEST(Lines, DepthTestedLinesDrawNothingForOnePointOrAnEndOutside) {
    // There is no clipping to fall back on: (3, 4) to (W, 20) runs almost wholly inside the view
    // and still must draw nothing. The last case is a vertical whose y difference, 65535, does not
    // fit in 16 bits.
    const struct {
        int16_t x0, y0, x1, y1;
    } cases[] = {
        {7, 9, 7, 9}, {3, 4, W, 20},       {-1, 4, 20, 20},    {3, 4, 20, H},         {3, -1, 20, 20},
        {W, H, 0, 0}, {-32768, 5, 10, 10}, {10, 10, 32767, 5}, {5, -32768, 5, 32767},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1);
        Canvas c = Canvas::fixed(W, H);
        const Canvas before = c;
        draw_gouraud_line(c.target(), gouraud(k.x0, k.y0, 0, 50, 60, 70), gouraud(k.x1, k.y1, 0, 50, 60, 70));
        draw_textured_line(c.target(), numbered_map().data(), textured(k.x0, k.y0), textured(k.x1, k.y1));
        // The vectors include the guard bands, so a write just outside the view fails here too.
        EXPECT_EQ(c.color, before.color);
        EXPECT_EQ(c.depth, before.depth);
    }
}

// Red 0 -> 255 over ten pixels steps by 255 * 256 / 10 = 6528: pixel k shows
// (k * 6528) >> 8, the last drawn one 229; the fourth byte is 0.
TEST(Lines, GouraudRampRisesByTheTruncatedStep) {
    Canvas c = Canvas::fixed(W, H);
    // The right end comes first, so the walk starts at x = 20 with green 255 and red 0.
    draw_gouraud_line(c.target(), gouraud(30, 8, 0, 4, 0, 255), gouraud(20, 8, 0, 4, 255, 0));
    for (int32_t k = 0; k < 10; ++k) {
        // For k = 3 the product is 19584: red is 19584 >> 8 = 76 and green (65280 - 19584) >> 8 =
        // 178. Both truncate, so they add up to 254, not 255.
        const uint32_t rising = uint32_t(k * 6528) >> 8, falling = uint32_t(255 * 256 - k * 6528) >> 8;
        EXPECT_EQ(c.pixel(20 + k, 8), falling << 8 | rising << 16 | 4u) << k;
    }
    EXPECT_EQ(c.pixel(30, 8), 0u);
    // Shifting without a mask also checks that the fourth byte is 0.
    EXPECT_EQ(c.pixel(29, 8) >> 16, 229u);
}

TEST(Lines, EqualDepthIsNotDrawnAndNearerIs) {
    Canvas c = Canvas::fixed(W, H);
    draw_gouraud_line(c.target(), gouraud(3, 3, 40, 1, 1, 1), gouraud(30, 20, 60, 1, 1, 1));
    const Canvas first = c;
    // Same ends and depths give the same interpolated depth at each pixel, so a strict "less than"
    // test rejects the whole line.
    draw_gouraud_line(c.target(), gouraud(3, 3, 40, 2, 2, 2), gouraud(30, 20, 60, 2, 2, 2));
    draw_textured_line(c.target(), numbered_map().data(), textured(3, 3, 40, 5, 5), textured(30, 20, 60, 5, 5));
    EXPECT_EQ(c.color, first.color);
    EXPECT_EQ(c.depth, first.depth);
    // Both ends are one unit nearer with the same difference of 20, so the slope is unchanged and
    // each pixel lies 256 below the stored depth.
    draw_gouraud_line(c.target(), gouraud(3, 3, 39, 2, 2, 2), gouraud(30, 20, 59, 2, 2, 2));
    EXPECT_EQ(c.pixel(3, 3), 0x00020202u);
}

// Depths -32768 and 32767 at the two ends: the difference needs 17 bits.
TEST(Lines, FullDepthRangeInterpolatesWithoutWrapping) {
    Canvas c = Canvas::fixed(W, H);
    draw_gouraud_line(c.target(), gouraud(0, 2, -32768), gouraud(W - 1, 2, 32767));
    // 16776960 / 47 truncates to 356956. The loop stops before x = W - 1 because the end pixel is
    // not drawn.
    const int32_t step = 65535 * 256 / (W - 1);
    for (int32_t k = 0; k < W - 1; ++k) ASSERT_EQ(c.depth_at(k, 2), -32768 * 256 + k * step) << k;
}

// The walk as described, one pixel at a time, with each kind's position
// computed from k directly rather than stepped.
template <int N>
struct ReferenceEnd {
    int32_t x, y;
    // Slot 0 must be the depth, since reference_line tests and stores it; the rest are channels or
    // texel coordinates. Values are whole units, scaled by 256 later.
    int32_t value[N];
};

template <int N, class ColorOf>
void reference_line(Canvas& c, const ReferenceEnd<N>& a, const ReferenceEnd<N>& b, ColorOf color_of) {
    // With both ends inside, every pixel between them is inside as well, so the loop needs no
    // bounds check.
    auto inside = [&](const ReferenceEnd<N>& e) { return e.x >= 0 && e.y >= 0 && e.x < c.width && e.y < c.height; };
    if (!inside(a) || !inside(b)) return;
    const int32_t dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    enum { VERTICAL, HORIZONTAL, DIAGONAL, STEEP, SHALLOW } kind;
    // The order matters: once vertical and horizontal are ruled out, neither difference is zero
    // and the steep and shallow divisions are valid. Identical ends count as vertical with n = 0
    // and return before any division.
    if (a.x == b.x)
        kind = VERTICAL;
    else if (a.y == b.y)
        kind = HORIZONTAL;
    else if (dx == dy)
        kind = DIAGONAL;
    else if (dx < dy)
        kind = STEEP;
    else
        kind = SHALLOW;
    const bool by_y = kind == VERTICAL || kind == STEEP;
    // Start from the end with the smaller coordinate along the longer axis, so swapping the
    // arguments changes nothing. The address comparison below then picks the other end.
    const ReferenceEnd<N>& s = (by_y ? a.y < b.y : a.x < b.x) ? a : b;
    const ReferenceEnd<N>& e = &s == &a ? b : a;
    const int32_t n = by_y ? dy : dx;
    if (n == 0) return;
    for (int32_t k = 0; k < n; ++k) {
        int32_t value[N];
        // The slope is truncated toward zero before it is multiplied by k, which equals adding it
        // k times. Computing k * difference / n instead would give other values.
        for (int v = 0; v < N; ++v) value[v] = s.value[v] * 256 + k * ((e.value[v] - s.value[v]) * 256 / n);
        int32_t x = s.x, y = s.y;
        switch (kind) {
            case VERTICAL:
                y += k;
                break;
            case HORIZONTAL:
                x += k;
                break;
            case DIAGONAL:
                x += k;
                y += e.y > s.y ? k : -k;
                break;
            case STEEP:
                y += k;
                // The shift rounds down, so a falling x moves at once. From (10, 5) to (7, 15) the
                // slope is -768 / 10 = -76, and row 6 has (2560 - 76) >> 8 = 9; with +76 it would
                // stay at 10.
                x = (s.x * 256 + k * ((e.x - s.x) * 256 / (e.y - s.y))) >> 8;
                break;
            case SHALLOW:
                x += k;
                y = (s.y * 256 + k * ((e.y - s.y) * 256 / (e.x - s.x))) >> 8;
                break;
        }
        if (value[0] < c.depth_at(x, y)) {
            c.depth_at(x, y) = value[0];
            c.pixel(x, y) = color_of(value);
        }
    }
}

// Random segments of every kind in both directions over stored depths that
// let some pixels pass and others fail, with texel coordinates over the whole
// 16-bit range: beyond 0..511 the index wraps modulo the map's size.
TEST(Lines, EveryKindMatchesThePerPixelDescription) {
    std::mt19937 rng(31);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    const char* kinds[] = {"vertical", "horizontal", "diagonal", "steep", "shallow"};
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(kinds[kind]);
        int drawn = 0;
        for (int trial = 0; trial < 60; ++trial) {
            const int32_t x0 = pick(0, W - 1), y0 = pick(0, H - 1);
            int32_t x1 = x0, y1 = y0;
            // With major at 1, minor is 1 too; the steep and shallow cases use major + 1, so their
            // short side stays strictly shorter.
            const int32_t major = pick(1, 30), minor = pick(1, major - 1 > 0 ? major - 1 : 1);
            const int32_t sx = pick(0, 1) ? 1 : -1, sy = pick(0, 1) ? 1 : -1;
            switch (kind) {
                case 0:
                    y1 += sy * major;
                    break;
                case 1:
                    x1 += sx * major;
                    break;
                case 2:
                    x1 += sx * major, y1 += sy * major;
                    break;
                case 3:
                    y1 += sy * (major + 1), x1 += sx * minor;
                    break;
                case 4:
                    x1 += sx * (major + 1), y1 += sy * minor;
                    break;
            }
            // An end outside would make the line vanish. Clamping may change the kind near a
            // border or shrink the line to a point; the reference classifies the final ends
            // itself, so the comparison still holds.
            x1 = std::clamp(x1, 0, W - 1);
            y1 = std::clamp(y1, 0, H - 1);
            const int16_t z0 = int16_t(pick(-32768, 32767)), z1 = int16_t(pick(-32768, 32767));
            Canvas actual = Canvas::fixed(W, H);
            // Stored depths carry 8 fraction bits, like the walk's. The margin of 2000 is just
            // under 8 whole units beyond either end.
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x)
                    actual.depth_at(x, y) = pick(std::min(z0, z1) * 256 - 2000, std::max(z0, z1) * 256 + 2000);
            // Copied before anything is drawn, so all four canvases start from the same depths.
            Canvas gouraud_reference = actual, textured_actual = actual, textured_reference = actual;

            const uint16_t c0[3] = {uint16_t(pick(0, 255)), uint16_t(pick(0, 255)), uint16_t(pick(0, 255))};
            const uint16_t c1[3] = {uint16_t(pick(0, 255)), uint16_t(pick(0, 255)), uint16_t(pick(0, 255))};
            draw_gouraud_line(actual.target(), gouraud(int16_t(x0), int16_t(y0), z0, c0[0], c0[1], c0[2]),
                              gouraud(int16_t(x1), int16_t(y1), z1, c1[0], c1[1], c1[2]));
            reference_line<4>(gouraud_reference, {x0, y0, {z0, c0[0], c0[1], c0[2]}},
                              {x1, y1, {z1, c1[0], c1[1], c1[2]}}, [](const int32_t(&v)[4]) {
                                  uint32_t c = 0;
                                  // v[0] is the depth, so channel k sits at 1 + k; blue lands in
                                  // the lowest byte.
                                  for (int k = 0; k < 3; ++k)
                                      c |= uint32_t(std::clamp(v[1 + k] >> 8, 0, 255)) << (8 * k);
                                  return c;
                              });
            ASSERT_EQ(actual.color, gouraud_reference.color) << trial;
            ASSERT_EQ(actual.depth, gouraud_reference.depth) << trial;

            const bool in_map = trial % 2 == 0;
            auto coordinate = [&] { return int16_t(in_map ? pick(0, 511) : pick(-32768, 32767)); };
            const int16_t u0 = coordinate(), v0 = coordinate(), u1 = coordinate(), v1 = coordinate();
            draw_textured_line(textured_actual.target(), numbered_map().data(),
                               textured(int16_t(x0), int16_t(y0), z0, u0, v0),
                               textured(int16_t(x1), int16_t(y1), z1, u1, v1));
            reference_line<3>(textured_reference, {x0, y0, {z0, u0, v0}}, {x1, y1, {z1, u1, v1}},
                              [](const int32_t(&v)[3]) {
                                  // Only the combined index wraps: u = 512 with v = 0 reads texel
                                  // (0, 1), and u = -1 with v = 0 reads the last texel of the map.
                                  // The mask relies on the texel count being a power of two.
                                  const int32_t index = (v[2] >> 8) * MAP_SIZE + (v[1] >> 8);
                                  return numbered_map()[size_t(index) & (MAP_TEXEL_COUNT - 1)];
                              });
            ASSERT_EQ(textured_actual.color, textured_reference.color) << trial;
            ASSERT_EQ(textured_actual.depth, textured_reference.depth) << trial;
            drawn += actual.color != Canvas::fixed(W, H).color;
            EXPECT_TRUE(actual.guards_intact() && textured_actual.guards_intact());
        }
        // Some trials draw nothing, through clamping to a point or depths that all fail, so only
        // more than half of the 60 must leave a mark.
        EXPECT_GT(drawn, 30);
    }
}

// Inside 0..511 a texel coordinate addresses texel (u, v) itself.
TEST(Lines, TexturedLineShowsTheTexelsOfItsCoordinates) {
    Canvas c = Canvas::fixed(W, H);
    draw_textured_line(c.target(), numbered_map().data(), textured(2, 4, 0, 100, 7), textured(2, 12, 0, 100, 511));
    // 504 * 256 / 8 = 16128 is exactly 63 texel rows, so the pixels show rows 7, 70, 133 and so on
    // up to 448.
    const int32_t step = (511 - 7) * 256 / 8;
    for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(c.pixel(2, 4 + k), texel(100, (7 * 256 + k * step) >> 8)) << k;
    EXPECT_EQ(c.pixel(2, 12), 0u);
}

}  // namespace
