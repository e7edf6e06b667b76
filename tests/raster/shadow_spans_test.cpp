// The shadow pass's two steps, marking triangles and one darkening sweep,
// against draw_shadow_triangle drawing the same triangles one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "raster/raster.h"
#include "raster/shadow_spans.h"
#include "raster/triangle_walk.h"
#include "raster_canvas.h"

namespace {

// The double-precision x slope against the 64-bit integer one, at the ends
// of the 16-bit range and near quotients that are whole numbers.
TEST(ShadowMarks, XSlopeIsTheTruncatedIntegerQuotient) {
    const int32_t dxs[] = {0, 1, -1, 2, -3, 255, -256, 32767, -32768, 65535, -65535, 65534, -65534, 12345, -4097};
    const int32_t dys[] = {1, 2, 3, 7, 255, 256, 4097, 32767, 32768, 65534, 65535};
    for (int32_t dx : dxs) {
        for (int32_t dy : dys) {
            EXPECT_EQ(ShadowMarkEdges::x_slope(dx, dy), truncated_slope<16>(dx, dy)) << dx << " / " << dy;
        }
    }
    std::mt19937 rng(41);
    std::uniform_int_distribution<int32_t> dx(-65535, 65535), dy(1, 65535);
    for (int i = 0; i < 100000; ++i) {
        const int32_t a = dx(rng), b = dy(rng);
        ASSERT_EQ(ShadowMarkEdges::x_slope(a, b), truncated_slope<16>(a, b)) << a << " / " << b;
    }
}

// Scenes of triangles onto cleared marks, as the shadow pass draws them:
// tiny ones (spans of one to a few pixels, many sharing rows, some reaching
// the last row), ones across
// every border, and ones with vertices at the ends of the 16-bit range. The
// sweep takes the rows between the highest and the lowest vertex, as the
// pass does.
TEST(ShadowMarks, MarkingThenDarkeningEqualsDarkeningTriangleByTriangle) {
    constexpr int32_t W = 41, H = 29;
    enum Kind { TINY, ACROSS_BORDERS, EXTREME };
    std::mt19937 rng(43);
    auto pick = [&](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng); };
    for (int scene = 0; scene < 90; ++scene) {
        SCOPED_TRACE(scene);
        const Kind kind = Kind(scene % 3);
        Canvas canvas = Canvas::fixed(W, H);
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) canvas.pixel(x, y) = std::uniform_int_distribution<uint32_t>()(rng);
        }
        Canvas one_by_one = canvas;
        const uint32_t color = std::uniform_int_distribution<uint32_t>()(rng);
        int32_t top = H, bottom = 0;
        for (int n = 0; n < 50; ++n) {
            ScreenPoint p[3];
            const int32_t cx = pick(W), cy = pick(H);
            for (ScreenPoint& q : p) {
                auto coordinate = [&](int32_t centre, int32_t size) -> int16_t {
                    // Tiny ones inside the view, so that the sweep's rows end inside it too.
                    if (kind == TINY) return int16_t(3 + centre % (size - 6) + pick(7) - 3);
                    if (kind == ACROSS_BORDERS) return int16_t(pick(size + 100) - 50);
                    const int32_t ends[] = {-32768, 32767, pick(65536) - 32768, centre + pick(41) - 20};
                    return int16_t(ends[pick(4)]);
                };
                q = {coordinate(cx, W), coordinate(cy, H)};
                top = std::min(top, int32_t{q.y});
                bottom = std::max(bottom, int32_t{q.y});
            }
            mark_shadow_triangle(p[0], p[1], p[2], canvas.target());
            draw_shadow_triangle(p[0], p[1], p[2], color, one_by_one.target());
            ASSERT_EQ(canvas.shadow, one_by_one.shadow) << "triangle " << n;
        }
        darken_marked_pixels(color, top, bottom, canvas.target());
        ASSERT_EQ(canvas.color, one_by_one.color);
        ASSERT_TRUE(canvas.guards_intact());
    }
}

// The sweep changes exactly the marked pixels of its rows, whatever lies
// marked around them: single rows and several, the first and the last (whose
// last pixels go one at a time at the very end of the buffers), ranges
// reaching past the view and empty ones, in a view whose width is not a
// multiple of sixteen, so groups straddle rows.
TEST(ShadowMarks, DarkeningKeepsToItsRows) {
    constexpr int32_t W = 45, H = 9;
    struct Rows {
        int32_t first, last;
    } const ranges[] = {{0, H}, {0, 1}, {3, 4}, {2, 7}, {H - 1, H}, {-5, 3}, {6, H + 4}, {4, 4}, {7, 2}};
    std::mt19937 rng(47);
    for (const Rows& r : ranges) {
        SCOPED_TRACE(testing::Message() << "rows " << r.first << " .. " << r.last);
        Canvas c = Canvas::fixed(W, H);
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                c.pixel(x, y) = std::uniform_int_distribution<uint32_t>()(rng);
                c.mark(x, y) = uint8_t(std::uniform_int_distribution<int>(0, 2)(rng));
            }
        }
        Canvas expected = c;
        const uint32_t color = std::uniform_int_distribution<uint32_t>()(rng);
        for (int32_t y = std::max(r.first, 0); y < std::min(r.last, H); ++y) {
            for (int32_t x = 0; x < W; ++x) {
                if (expected.mark(x, y) == 0) continue;
                uint32_t p = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t a = (expected.pixel(x, y) >> shift) & 0xFFu, b = (color >> shift) & 0xFFu;
                    p |= (a > b ? a - b : 0u) << shift;
                }
                expected.pixel(x, y) = p;
            }
        }
        darken_marked_pixels(color, r.first, r.last, c.target());
        EXPECT_EQ(c.color, expected.color);
        EXPECT_EQ(c.shadow, expected.shadow);
    }
}

}  // namespace
