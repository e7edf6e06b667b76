// The shared triangle walk and span clipper, exercised through every
// rasterizer built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/bump_textured_triangle.h"
#include "raster/bump_triangle.h"
#include "raster/double_textured_triangle.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/raster.h"
#include "raster/triangle_walk.h"
#include "raster_canvas.h"

namespace {

// Sends triangles to nine rasterizers through one common path and checks which pixels, depths and
// spans come out. A tag from this enum picks the canvas kind and background in canvas_for and the
// entry point in draw. Afterwards coverage flags the pixels that no longer hold the background, so
// a test can treat unlike rasterizers alike. That works only while no rasterizer writes its own
// background color. The last test draws nothing: it plugs a recording rule into the walk and
// compares the spans of its two paths.
enum class Rasterizer {
    Flat,
    FloatDepth,
    Gouraud,
    Shadow,
    Textured,
    Bump,
    BumpTextured,
    DoubleTextured,
    GouraudTextured
};

// Kept by hand next to the enum: a rasterizer added above but not here compiles, yet the tests
// that loop over this list pass it by.
const Rasterizer ALL_RASTERIZERS[] = {
    Rasterizer::Flat,         Rasterizer::FloatDepth,     Rasterizer::Gouraud,
    Rasterizer::Shadow,       Rasterizer::Textured,       Rasterizer::Bump,
    Rasterizer::BumpTextured, Rasterizer::DoubleTextured, Rasterizer::GouraudTextured};

// Supplies the text for SCOPED_TRACE, so a failure inside a loop tells which rasterizer was
// running.
std::string name_of(Rasterizer r) {
    switch (r) {
        case Rasterizer::Flat:
            return "flat";
        case Rasterizer::FloatDepth:
            return "float depth";
        case Rasterizer::Gouraud:
            return "gouraud";
        case Rasterizer::Shadow:
            return "shadow";
        case Rasterizer::Textured:
            return "textured";
        case Rasterizer::Bump:
            return "bump";
        case Rasterizer::BumpTextured:
            return "bump and texture";
        case Rasterizer::DoubleTextured:
            return "double texture";
        case Rasterizer::GouraudTextured:
            return "gouraud and texture";
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, so
    // compilers that warn about unhandled enumerators can point out a new one.
    return "?";
}

// Has to differ from what a shadow triangle leaves behind, as coverage is found by comparing
// colors. The value draw hands to the shadow triangle is 0xFFAFAFAF.
constexpr uint32_t SHADOW_BACKGROUND = 0xFFC8C8C8u;
// The bump triangles draw black off the map, and the products of the map
// triangles never give this color.
constexpr uint32_t PRODUCT_BACKGROUND = 0x7F7F7F7Fu;

// Both canvas_for and coverage take the color from here, so the value that means "not drawn" stays
// the same for filling and for comparing.
uint32_t background_of(Rasterizer r) {
    switch (r) {
        case Rasterizer::Shadow:
            return SHADOW_BACKGROUND;
        case Rasterizer::Bump:
        case Rasterizer::BumpTextured:
        case Rasterizer::DoubleTextured:
        case Rasterizer::GouraudTextured:
            return PRODUCT_BACKGROUND;
        // Zero works for these because their drawn colors are never zero: draw's default flat
        // color is 0x00336699, its Gouraud red channel runs from 10 to 200, and the texels of
        // test_map have bit 16 set.
        case Rasterizer::Flat:
        case Rasterizer::FloatDepth:
        case Rasterizer::Gouraud:
        case Rasterizer::Textured:
            return 0u;
    }
    return 0u;
}

// FloatDepth alone needs a canvas with floating-point depths; the other eight share the
// fixed-point kind.
Canvas canvas_for(Rasterizer r, int32_t w, int32_t h) {
    return r == Rasterizer::FloatDepth ? Canvas::floating(w, h, background_of(r))
                                       : Canvas::fixed(w, h, background_of(r));
}

// A map of texels that are all different from the background.
const std::vector<uint32_t>& test_map() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // and pointers into the map stay valid across tests.
    static const std::vector<uint32_t> map = [] {
        std::vector<uint32_t> m(MAP_TEXEL_COUNT);
        // The unsigned product wraps around by definition and scatters the values, so neighboring
        // texels differ. The OR comes after the multiplication and keeps the result from being
        // zero: texel 0 becomes 0x00010000 instead of 0.
        for (int32_t i = 0; i < MAP_TEXEL_COUNT; ++i) m[i] = uint32_t(i) * 2654435761u | 0x00010000u;
        return m;
    }();
    return map;
}

// A uniform map gives the same texel wherever the coordinates land, so a product with it does not
// depend on them.
const std::vector<uint32_t>& white_map() {
    static const std::vector<uint32_t> map(MAP_TEXEL_COUNT, 0xFFFFFFFFu);
    return map;
}

// With all entries equal, the bump map brings no variation from one texel to the next, which
// leaves the shape of the triangle as the thing under test.
const std::vector<uint8_t>& flat_bumps() {
    static const std::vector<uint8_t> map(MAP_TEXEL_COUNT, 0);
    return map;
}

// The map triangles with per-vertex depths z and map coordinates uv.
void draw_map_triangle(Rasterizer r, const RasterTarget& t, const ScreenPoint (&p)[3], const int16_t (&z)[3],
                       const TexelCoord (&uv)[3]) {
    const uint32_t* white = white_map().data();
    switch (r) {
        case Rasterizer::Bump:
            // Each vertex passes the same uv for both of its coordinate pairs, so one set of
            // coordinates is enough for a caller, whatever number of maps the rasterizer reads.
            draw_bump_triangle({p[0], z[0], uv[0], uv[0]}, {p[1], z[1], uv[1], uv[1]}, {p[2], z[2], uv[2], uv[2]},
                               white, flat_bumps().data(), t);
            break;
        case Rasterizer::BumpTextured:
            draw_bump_textured_triangle({p[0], z[0], uv[0], uv[0], uv[0]}, {p[1], z[1], uv[1], uv[1], uv[1]},
                                        {p[2], z[2], uv[2], uv[2], uv[2]}, white, flat_bumps().data(), white, t);
            break;
        case Rasterizer::DoubleTextured:
            // The varied map comes first and the white one second, so this is the one map triangle
            // here whose colors come from test_map.
            draw_double_textured_triangle({p[0], z[0], uv[0], uv[0]}, {p[1], z[1], uv[1], uv[1]},
                                          {p[2], z[2], uv[2], uv[2]}, test_map().data(), white, t);
            break;
        case Rasterizer::GouraudTextured:
            // The three corner colors are the ones draw gives to the plain Gouraud triangle.
            draw_gouraud_textured_triangle({p[0], z[0], {10, 20, 30}, uv[0]}, {p[1], z[1], {200, 100, 50}, uv[1]},
                                           {p[2], z[2], {90, 250, 0}, uv[2]}, white, t);
            break;
        case Rasterizer::Flat:
        case Rasterizer::FloatDepth:
        case Rasterizer::Gouraud:
        case Rasterizer::Shadow:
        case Rasterizer::Textured:
            break;  // not a map triangle
    }
}

// Draws one triangle with fixed per-vertex depths and colors.
void draw(Rasterizer r, Canvas& c, ScreenPoint a, ScreenPoint b, ScreenPoint d, uint32_t color = 0x00336699u) {
    const RasterTarget t = c.target();
    switch (r) {
        case Rasterizer::Flat:
            // The color argument reaches only the two flat branches; the rest use fixed colors or
            // maps. The depths must be nearer than what a fresh canvas holds, or the depth test
            // would reject the pixels and coverage would stay empty.
            draw_flat_triangle(a, b, d, 100, 200, 300, color, t);
            break;
        case Rasterizer::FloatDepth:
            draw_flat_triangle_float_depth(a, b, d, 1.5f, 2.5f, 3.5f, color, t);
            break;
        case Rasterizer::Gouraud:
            draw_gouraud_triangle(a, 100, {10, 20, 30}, b, 200, {200, 100, 50}, d, 300, {90, 250, 0}, t);
            break;
        case Rasterizer::Shadow:
            // A shadow triangle takes no depths, so tests that compare depth values leave it out.
            draw_shadow_triangle(a, b, d, 0xFFAFAFAFu, t);
            break;
        case Rasterizer::Textured:
            // The map coordinates stay within 0 to 511. The map triangles below get the same
            // depths and coordinates, which keeps the textured cases comparable.
            draw_textured_triangle(a, 100, {3, 5}, b, 200, {500, 40}, d, 300, {60, 511}, test_map().data(), t);
            break;
        case Rasterizer::Bump:
        case Rasterizer::BumpTextured:
        case Rasterizer::DoubleTextured:
        case Rasterizer::GouraudTextured:
            draw_map_triangle(r, t, {a, b, d}, {100, 200, 300}, {{3, 5}, {500, 40}, {60, 511}});
            break;
    }
}

// Returns one byte per pixel, row after row, 1 where the color is no longer the background. A
// pixel drawn in exactly the background color would count as not drawn.
std::vector<uint8_t> coverage(Rasterizer r, Canvas& c) {
    // The cast makes the product a size_t before it is formed, so it cannot overflow a 32-bit int.
    std::vector<uint8_t> covered(size_t(c.width) * c.height);
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) covered[size_t(y) * c.width + x] = c.pixel(x, y) != background_of(r);
    return covered;
}

// Lists in rising order the rows with at least one covered pixel. Compared with range, the list
// shows a missing row in the middle as well as a wrong first or last row.
std::vector<int32_t> rows_drawn(Rasterizer r, Canvas& c) {
    const std::vector<uint8_t> covered = coverage(r, c);
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < c.height; ++y) {
        for (int32_t x = 0; x < c.width; ++x) {
            if (covered[size_t(y) * c.width + x]) {
                rows.push_back(y);
                // One covered pixel settles the row; going on would list it once per pixel.
                break;
            }
        }
    }
    return rows;
}

// Both ends are included: range(11, 29) holds 19 values. If last is below first the result is
// empty.
std::vector<int32_t> range(int32_t first, int32_t last) {
    std::vector<int32_t> v;
    for (int32_t i = first; i <= last; ++i) v.push_back(i);
    return v;
}

TEST(TriangleWalk, DrawsRowsFromTopVertexToJustAboveBottomVertex) {
    for (Rasterizer r : ALL_RASTERIZERS) {
        SCOPED_TRACE(name_of(r));
        // Pointed top: on row 10 both edges start at the top vertex, so that
        // row's span has zero width.
        Canvas pointed = canvas_for(r, 80, 40);
        draw(r, pointed, {20, 10}, {60, 20}, {0, 30});
        // The bottom vertex is on row 30 and its row is left out, so the last drawn row is 29.
        EXPECT_EQ(rows_drawn(r, pointed), range(11, 29));
        Canvas flat_top = canvas_for(r, 80, 40);
        draw(r, flat_top, {10, 10}, {60, 10}, {30, 30});
        // Here the top row is drawn, because the two edges start 50 pixels apart at x = 10 and x =
        // 60.
        EXPECT_EQ(rows_drawn(r, flat_top), range(10, 29));
        // A flat-top triangle two rows high draws only its top row, 10..59.
        Canvas sliver = canvas_for(r, 80, 40);
        draw(r, sliver, {10, 10}, {60, 10}, {35, 12});
        // On row 11 the edges are halfway to the bottom vertex, at x = 22.5 and x = 47.5, so that
        // row still has pixels. Row 12 holds the bottom vertex and stays empty.
        ASSERT_EQ(rows_drawn(r, sliver), range(10, 11));
        // The right end of a span is exclusive: x = 59 is drawn and x = 60 is not, although the
        // vertex is at 60.
        for (int32_t x = 0; x < 80; ++x) EXPECT_EQ(sliver.pixel(x, 10) != background_of(r), x >= 10 && x < 60) << x;
    }
}

TEST(TriangleWalk, DegenerateAndOutsideTrianglesDrawNothing) {
    // The border cases are built from these sizes: x = 64 and y = 48 are the first column and row
    // outside the view, and -1 is the last one on the other side.
    constexpr int32_t W = 64, H = 48;
    struct Case {
        const char* what;
        ScreenPoint a, b, c;
    } const cases[] = {
        {"all left", {-1, 5}, {-10, 40}, {-3, 30}},
        {"all above", {5, -1}, {40, -10}, {60, -3}},
        {"one row", {5, 20}, {30, 20}, {60, 20}},
        {"one column", {20, 5}, {20, 30}, {20, 45}},
        {"all right", {W, 5}, {W + 10, 30}, {W + 3, 40}},
        {"all below", {5, H}, {30, H + 5}, {10, H + 10}},
        {"one point", {7, 7}, {7, 7}, {7, 7}},
        {"all at the 16-bit minimum", {-32768, -32768}, {-32768, -32768}, {-32768, -32768}},
        {"far right and below", {32767, 32767}, {32000, 32767}, {32767, 100}},
    };
    for (Rasterizer r : ALL_RASTERIZERS) {
        for (const Case& k : cases) {
            SCOPED_TRACE(name_of(r));
            SCOPED_TRACE(k.what);
            Canvas c = canvas_for(r, W, H);
            // The copy holds the untouched buffers. Comparing all three with it also catches a
            // triangle that leaves the colors alone but writes a depth or shadow value.
            const Canvas before = c;
            draw(r, c, k.a, k.b, k.c);
            EXPECT_EQ(c.color, before.color);
            EXPECT_EQ(c.depth, before.depth);
            EXPECT_EQ(c.shadow, before.shadow);
        }
    }
}

TEST(TriangleWalk, SpanBeyondBothBordersFillsExactlyTheRow) {
    constexpr int32_t W = 37, H = 30;
    for (Rasterizer r : ALL_RASTERIZERS) {
        SCOPED_TRACE(name_of(r));
        Canvas c = canvas_for(r, W, H);
        // Row 10 runs from x = -5 to x = W + 5.
        draw(r, c, {-5, 10}, {W + 5, 10}, {W / 2, 40});
        for (int32_t x = 0; x < W; ++x) EXPECT_NE(c.pixel(x, 10), background_of(r)) << x;
        // Rows follow each other in memory, so a span not cut on the left would start at x = -5 of
        // row 10, which is x = 32 of row 9.
        for (int32_t x = 0; x < W; ++x) EXPECT_EQ(c.pixel(x, 9), background_of(r)) << x;
        EXPECT_TRUE(c.guards_intact());
    }
}

// Pairs of triangles sharing an edge: no pixel may be drawn by both, and on
// every row that both reach their pixels must touch, leaving no gap.
TEST(TriangleWalk, TrianglesSharingAnEdgeCoverTheirUnionOnce) {
    constexpr int32_t W = 64, H = 64;
    struct Pair {
        const char* what;
        // In each pair the second triangle lists the shared edge in the opposite direction, so
        // both must get the same edge positions whatever the vertex order. In the horizontal pair,
        // row 25 goes to the lower triangle: the upper one ends at row 24.
        ScreenPoint a[3], b[3];
    } const pairs[] = {
        {"horizontal edge (flat bottom over flat top)", {{30, 5}, {55, 25}, {5, 25}}, {{5, 25}, {55, 25}, {35, 50}}},
        {"vertical edge", {{30, 5}, {30, 45}, {5, 25}}, {{30, 45}, {58, 20}, {30, 5}}},
        {"steep edge", {{10, 2}, {40, 58}, {22, 2}}, {{28, 58}, {40, 58}, {10, 2}}},
        {"shallow edge", {{2, 10}, {60, 22}, {8, 30}}, {{50, 4}, {60, 22}, {2, 10}}},
        {"steep edge across the left border", {{-10, 2}, {20, 58}, {2, 2}}, {{8, 58}, {20, 58}, {-10, 2}}},
        {"shallow edge across the right border", {{30, 10}, {90, 40}, {20, 50}}, {{90, 40}, {30, 10}, {70, 3}}},
    };
    for (Rasterizer r : ALL_RASTERIZERS) {
        for (const Pair& p : pairs) {
            SCOPED_TRACE(name_of(r));
            SCOPED_TRACE(p.what);
            Canvas first = canvas_for(r, W, H);
            Canvas second = canvas_for(r, W, H);
            draw(r, first, p.a[0], p.a[1], p.a[2]);
            draw(r, second, p.b[0], p.b[1], p.b[2]);
            const std::vector<uint8_t> in_first = coverage(r, first);
            const std::vector<uint8_t> in_second = coverage(r, second);
            // Starting values for an empty union: the first covered row replaces both, and if
            // nothing is drawn top stays 64 and bottom -1.
            int32_t top = H, bottom = -1;
            for (int32_t y = 0; y < H; ++y) {
                int32_t lo = W, hi = -1, count = 0;
                bool first_here = false, second_here = false;
                for (int32_t x = 0; x < W; ++x) {
                    const size_t i = size_t(y) * W + x;
                    // Checked for each pixel, so an overlap is caught even on a row where the
                    // counts below would still agree.
                    ASSERT_FALSE(in_first[i] && in_second[i]) << "pixel (" << x << ", " << y << ") drawn twice";
                    if (!in_first[i] && !in_second[i]) continue;
                    first_here |= in_first[i] != 0;
                    second_here |= in_second[i] != 0;
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                    ++count;
                }
                // A row without holes has as many covered pixels as its extent is wide: pixels 5
                // to 9 give count 5 and 9 - 5 + 1 = 5. Rows reached by only one triangle have no
                // seam and are not checked.
                if (first_here && second_here) {
                    EXPECT_EQ(count, hi - lo + 1) << "gap on row " << y;
                }
                if (count > 0) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    EXPECT_EQ(y, bottom) << "empty row inside the union";
                }
            }
            // Keeps a pair that draws nothing from passing, since then 64 would have to be less
            // than -1.
            EXPECT_LT(top, bottom);
        }
    }
}

// A triangle cut by the left border must show there what its interpolation
// has there: drawn shifted right into a wider view, nothing is cut, and
// column D of that picture must match column 0 of the cut one.
TEST(TriangleWalk, LeftClipGivesTheWalkedAttributes) {
    // D has to exceed 30, the distance of the leftmost vertex from the border. Shifted by 40, the
    // vertices lie between x = 10 and x = 80, inside the wider view of 88 columns.
    constexpr int32_t W = 48, H = 60, D = 40;
    const ScreenPoint cut[3] = {{-30, 3}, {40, 21}, {-13, 55}};
    // The sum is an int, and a braced initializer does not accept it as int16_t without the cast.
    auto shifted = [&](int i) { return ScreenPoint{int16_t(cut[i].x + D), cut[i].y}; };

    for (Rasterizer r : {Rasterizer::Flat, Rasterizer::Gouraud, Rasterizer::Textured}) {
        SCOPED_TRACE(name_of(r));
        Canvas clipped = canvas_for(r, W, H);
        Canvas whole = canvas_for(r, W + D, H);
        draw(r, clipped, cut[0], cut[1], cut[2]);
        draw(r, whole, shifted(0), shifted(1), shifted(2));
        int32_t rows_cut = 0;
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                // Depth is compared over the whole view, so pixels outside the triangle must be
                // untouched in both pictures too.
                ASSERT_EQ(clipped.depth_at(x, y), whole.depth_at(x + D, y)) << x << ", " << y;
                // Flat color is uniform and texel coordinates are clipped
                // exactly; a Gouraud channel is rounded down to a whole value
                // at the border, so only the border column must agree.
                if (r != Rasterizer::Gouraud || x == 0) {
                    ASSERT_EQ(clipped.pixel(x, y), whole.pixel(x + D, y)) << x << ", " << y;
                }
            }
            // Column D - 1 is the one just left of the cut, so a pixel there means that this row's
            // span really reached across the border.
            rows_cut += whole.pixel(D - 1, y) != background_of(r);
        }
        // Guards against a shape that hardly tests the cut. The left edge stays at negative x
        // throughout, while the right side passes x = 0 near row 10.7 and comes back near row
        // 46.7.
        EXPECT_GT(rows_cut, 30);
    }
}

// Shadow spans are stepped with 16 fraction bits, the others with 8. The edge
// from (0, 0) to (100, 300) is at 99.33 on row 298: 8 bits (slope 85/256)
// put it at 98.94, 16 bits (21845/65536) at 99.33.
TEST(TriangleWalk, ShadowEdgesCarrySixteenFractionBits) {
    // Row 298 is close to the bottom vertex, where the rounding error of the slope has been added
    // up over 298 steps and is large enough to move a pixel.
    constexpr int32_t W = 160, H = 300;
    Canvas flat = canvas_for(Rasterizer::Flat, W, H);
    Canvas shadow = canvas_for(Rasterizer::Shadow, W, H);
    draw(Rasterizer::Flat, flat, {0, 0}, {150, 0}, {100, 300});
    draw(Rasterizer::Shadow, shadow, {0, 0}, {150, 0}, {100, 300});
    std::vector<int32_t> flat_row, shadow_row;
    for (int32_t x = 0; x < W; ++x) {
        if (flat.pixel(x, 298) != background_of(Rasterizer::Flat)) flat_row.push_back(x);
        if (shadow.pixel(x, 298) != background_of(Rasterizer::Shadow)) shadow_row.push_back(x);
    }
    // The right edge shifts as well. Its slope of -50/300 is cut to -42/256, which puts it at 150
    // - 48.89 = 101.11, so the last pixel is 100.
    EXPECT_EQ(flat_row, range(98, 100));
    // With 16 bits the right slope is -10922/65536 and the edge is at 100.34. The end is
    // exclusive, which leaves pixel 99 alone.
    EXPECT_EQ(shadow_row, range(99, 99));
}

TEST(TriangleWalk, NearerPixelWinsAndEqualDepthKeepsTheFirst) {
    constexpr int32_t W = 40, H = 40;
    // A's depth rises from 50 at its left edge to 100 at its right corner and
    // crosses B's constant 75 inside their overlap.
    const ScreenPoint a[3] = {{2, 2}, {38, 6}, {10, 36}};
    const ScreenPoint b[3] = {{36, 1}, {30, 38}, {1, 20}};
    // Flat triangles take the shade as the whole color and Gouraud takes it in each channel, so
    // colors may be compared only between canvases of the same rasterizer.
    auto draw_a = [&](Rasterizer r, Canvas& c, uint16_t shade) {
        const RasterTarget t = c.target();
        const ChannelColor k{shade, shade, shade};
        if (r == Rasterizer::Flat) draw_flat_triangle(a[0], a[1], a[2], 50, 100, 50, shade, t);
        if (r == Rasterizer::FloatDepth) draw_flat_triangle_float_depth(a[0], a[1], a[2], 50.f, 100.f, 50.f, shade, t);
        if (r == Rasterizer::Gouraud) draw_gouraud_triangle(a[0], 50, k, a[1], 100, k, a[2], 50, k, t);
    };
    auto draw_b = [&](Rasterizer r, Canvas& c) {
        const RasterTarget t = c.target();
        if (r == Rasterizer::Flat) draw_flat_triangle(b[0], b[1], b[2], 75, 75, 75, 0x222222u, t);
        if (r == Rasterizer::FloatDepth)
            draw_flat_triangle_float_depth(b[0], b[1], b[2], 75.f, 75.f, 75.f, 0x222222u, t);
        if (r == Rasterizer::Gouraud)
            draw_gouraud_triangle(b[0], 75, {0x22, 0x22, 0x22}, b[1], 75, {0x22, 0x22, 0x22}, b[2], 75,
                                  {0x22, 0x22, 0x22}, t);
    };
    for (Rasterizer r : {Rasterizer::Flat, Rasterizer::FloatDepth, Rasterizer::Gouraud}) {
        SCOPED_TRACE(name_of(r));
        // The two single-triangle canvases supply each triangle's own depth and color at a pixel.
        // The expected winner is worked out from them, and both drawing orders must then agree
        // with it.
        Canvas only_a = canvas_for(r, W, H), only_b = canvas_for(r, W, H);
        Canvas a_then_b = canvas_for(r, W, H), b_then_a = canvas_for(r, W, H);
        draw_a(r, only_a, 0x11);
        draw_b(r, only_b);
        draw_a(r, a_then_b, 0x11);
        draw_b(r, a_then_b);
        draw_b(r, b_then_a);
        draw_a(r, b_then_a, 0x11);
        int32_t a_wins = 0, b_wins = 0;
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                // Only the overlap matters; 0 is the background of these three rasterizers.
                if (only_a.pixel(x, y) == 0 || only_b.pixel(x, y) == 0) continue;
                const bool a_nearer = r == Rasterizer::FloatDepth
                                          ? only_a.float_depth_at(x, y) < only_b.float_depth_at(x, y)
                                          : only_a.depth_at(x, y) < only_b.depth_at(x, y);
                const uint32_t nearer = a_nearer ? only_a.pixel(x, y) : only_b.pixel(x, y);
                a_wins += a_nearer;
                // An exact tie is counted for B here, while the depth test keeps whichever came
                // first. The shapes and depths must therefore not tie inside the overlap, or the
                // two orders would differ.
                b_wins += !a_nearer;
                ASSERT_EQ(a_then_b.pixel(x, y), nearer) << x << ", " << y;
                ASSERT_EQ(b_then_a.pixel(x, y), nearer) << x << ", " << y;
            }
        }
        // Both counts must be well above zero, so that each triangle really is in front somewhere.
        EXPECT_GT(a_wins, 50);
        EXPECT_GT(b_wins, 50);
        // The same triangle again at the same depths, in another color,
        // changes nothing.
        Canvas twice = only_a;
        draw_a(r, twice, 0x33);
        // Equal depth must lose. If it won, the shade 0x33 would replace 0x11 everywhere.
        EXPECT_EQ(twice.color, only_a.color);
        EXPECT_EQ(twice.depth, only_a.depth);
    }
}

// Depths -32768 and 32767 at the two ends of one row and of one edge: their
// differences need 17 bits.
TEST(TriangleWalk, FullDepthRangeAlongASpanAndAnEdge) {
    constexpr int32_t W = 53, H = 40;
    Canvas flat_row = Canvas::fixed(W, H), gouraud_row = Canvas::fixed(W, H);
    // The triangle is one row high, so row 1 holds its only span, running from one depth extreme
    // to the other. Color 0 is fine because only depths are read.
    draw_flat_triangle({0, 1}, {W, 1}, {0, 2}, -32768, 32767, -32768, 0u, flat_row.target());
    draw_gouraud_triangle({0, 1}, -32768, {0, 0, 0}, {W, 1}, 32767, {0, 0, 0}, {0, 2}, -32768, {0, 0, 0},
                          gouraud_row.target());
    // Depths have 8 fraction bits, and the step is truncated: 65535 * 256 / 53 = 316546. At x = 52
    // the expected value is -8388608 + 16460392 = 8071784.
    const int32_t dx = 65535 * 256 / W;
    for (Canvas* c : {&flat_row, &gouraud_row}) {
        for (int32_t x = 0; x < W; ++x) ASSERT_EQ(c->depth_at(x, 1), -32768 * 256 + x * dx) << x;
    }
    // Column 0 lies on the edge from (0, 0) to (0, H).
    Canvas flat_column = Canvas::fixed(W, H), gouraud_column = Canvas::fixed(W, H);
    draw_flat_triangle({0, 0}, {W, 0}, {0, H}, -32768, -32768, 32767, 0u, flat_column.target());
    draw_gouraud_triangle({0, 0}, -32768, {0, 0, 0}, {W, 0}, -32768, {0, 0, 0}, {0, H}, 32767, {0, 0, 0},
                          gouraud_column.target());
    // Divides evenly to 419424, so row 39 expects -8388608 + 16357536 = 7968928. Column 0 starts
    // each span, so the value comes from the edge without any horizontal step.
    const int32_t dy = 65535 * 256 / H;
    for (Canvas* c : {&flat_column, &gouraud_column}) {
        for (int32_t y = 0; y < H; ++y) ASSERT_EQ(c->depth_at(0, y), -32768 * 256 + y * dy) << y;
    }
}

// Coordinates at the ends of the 16-bit range: their differences need 17
// bits, and a walk forming them in 16 bits would wrap.
TEST(TriangleWalk, ExtremeCoordinatesStayInsideTheBuffers) {
    constexpr int32_t W = 53, H = 41;
    for (Rasterizer r : ALL_RASTERIZERS) {
        SCOPED_TRACE(name_of(r));
        // The view lies in the middle of this triangle, which covers it whole
        // (the shadow triangle never draws row 0).
        Canvas huge = canvas_for(r, W, H);
        draw(r, huge, {-32768, -32768}, {32767, -32768}, {0, 32767});
        const std::vector<uint8_t> covered = coverage(r, huge);
        // Starting at index W skips row 0 for the shadow triangle.
        for (size_t i = r == Rasterizer::Shadow ? W : 0; i < covered.size(); ++i) ASSERT_TRUE(covered[i]) << i;
        EXPECT_TRUE(huge.guards_intact());

        // The long edge runs from (32767, -10) to (-32768, 60) and leaves the
        // view between rows 24 and 26; a 16-bit difference of its x (+1
        // instead of -65535) would keep it at the far right.
        Canvas diagonal = canvas_for(r, W, H);
        draw(r, diagonal, {32767, -10}, {-32768, -10}, {-32768, 60});
        for (int32_t x = 0; x < W; ++x) {
            // On row 1 the long edge is still near x = 22468, so the row is full; on row 40 it has
            // moved to about -14044 and the row is empty. Row 1 is used because row 0 would fail
            // for shadows.
            EXPECT_NE(diagonal.pixel(x, 1), background_of(r)) << x;
            EXPECT_EQ(diagonal.pixel(x, H - 1), background_of(r)) << x;
        }
        EXPECT_TRUE(diagonal.guards_intact());

        // Seeded anew for each rasterizer, so a failing triangle number can be reproduced.
        std::mt19937 rng(1234);
        auto coordinate = [&] { return random_vertex_coordinate(rng); };
        // The canvas is not cleared between triangles; the loop looks only at the guards, so
        // leftover pixels do not matter.
        Canvas c = canvas_for(r, W, H);
        for (int i = 0; i < 3000; ++i) {
            const ScreenPoint p[3] = {
                {coordinate(), coordinate()}, {coordinate(), coordinate()}, {coordinate(), coordinate()}};
            const RasterTarget t = c.target();
            // Alternates between the two depth extremes, and -z - 1 gives the other one: 32767
            // becomes -32768 and back. The negation happens in int, where 32768 fits.
            const int16_t z = int16_t(i % 2 ? -32768 : 32767);
            switch (r) {
                case Rasterizer::Flat:
                    draw_flat_triangle(p[0], p[1], p[2], z, int16_t(-z - 1), 0, 0x123456u, t);
                    break;
                case Rasterizer::FloatDepth:
                    draw_flat_triangle_float_depth(p[0], p[1], p[2], -1e30f, 1e30f, 0.f, 0x123456u, t);
                    break;
                case Rasterizer::Gouraud:
                    // The third corner takes the largest 16-bit channel value, far above the 255
                    // of the others, to stretch the color interpolation.
                    draw_gouraud_triangle(p[0], z, {0, 255, 0}, p[1], int16_t(-z - 1), {255, 0, 255}, p[2], 0,
                                          {65535, 65535, 65535}, t);
                    break;
                case Rasterizer::Shadow:
                    draw_shadow_triangle(p[0], p[1], p[2], 0x01010101u, t);
                    break;
                case Rasterizer::Textured:
                    draw_textured_triangle(p[0], z, {0, 0}, p[1], int16_t(-z - 1), {511, 0}, p[2], 0, {511, 511},
                                           test_map().data(), t);
                    break;
                case Rasterizer::Bump:
                case Rasterizer::BumpTextured:
                case Rasterizer::DoubleTextured:
                case Rasterizer::GouraudTextured:
                    // These coordinates go down to -32768 and up to 32767, while the textured case
                    // above stays within 0 to 511.
                    draw_map_triangle(r, t, p, {z, int16_t(-z - 1), 0}, {{-32768, 0}, {32767, 511}, {511, -1}});
                    break;
            }
            // Checked after each triangle and fatal, so the number in the message belongs to the
            // one that did the damage.
            ASSERT_TRUE(c.guards_intact()) << "triangle " << i;
        }
    }
}

// A technique that only records what the walk hands it, so the rows of the
// path without clip tests can be compared with those of the clipping path.
struct RecordedSpan {
    int32_t y;
    // Carries the span's ends both before and after the cut, so a path that draws the right pixels
    // but starts from a different uncut end still counts as different.
    SpanExtent extent;
    // The attribute as the edges deliver it at the two ends, before any interpolation along the
    // row.
    int32_t left_value, right_value;

    bool operator==(const RecordedSpan& o) const {
        return y == o.y && extent.left == o.extent.left && extent.right == o.extent.right &&
               extent.begin == o.extent.begin && extent.end == o.extent.end && left_value == o.left_value &&
               right_value == o.right_value;
    }
};

// Lets the test library print spans readably when two lists differ. It has to stay in the
// namespace of RecordedSpan to be found.
std::ostream& operator<<(std::ostream& os, const RecordedSpan& s) {
    return os << "row " << s.y << " [" << s.extent.left << ", " << s.extent.right << ") cut [" << s.extent.begin << ", "
              << s.extent.end << ") values " << s.left_value << " " << s.right_value;
}

// Supplies what the walk asks of a technique: edge type, constants, span end, first row and the
// two functions. X_BITS sets the fraction bits of the edge positions and FIRST the first drawable
// row. The test uses <8, 0> and <16, 1>, the latter with the shadow triangle's precision and its
// missing row 0.
template <int X_BITS, int32_t FIRST>
struct RecordingRule {
    using Edges = TruncatedEdges<1, X_BITS>;
    using Constants = std::vector<RecordedSpan>*;
    using SpanEnd = int32_t;
    static constexpr int32_t FIRST_ROW = FIRST;

    static SpanEnd span_end(const typename Edges::Values& v) { return v[0]; }
    // Appends in call order without touching the target, so comparing two lists also checks the
    // order and number of rows.
    static void fill_span(const RasterTarget&, const Constants& spans, int32_t y, const SpanExtent& e,
                          const SpanEnd& left, const SpanEnd& right) {
        spans->push_back({y, e, left, right});
    }
};

// The clipping path on vertices sorted as walk_triangle sorts them: the
// reference for every triangle.
template <class Rule>
std::vector<RecordedSpan> clipped_spans(FixedVertex<1> v0, FixedVertex<1> v1, FixedVertex<1> v2,
                                        const RasterTarget& t) {
    // Three compare-and-swap steps put the top vertex first: rows 30, 20, 10 become 20, 30, 10,
    // then 20, 10, 30, then 10, 20, 30. The strict comparisons leave vertices on equal rows in
    // their given order, which matters because that order decides how the edges are assigned.
    if (v1.pos.y < v0.pos.y) std::swap(v0, v1);
    if (v2.pos.y < v1.pos.y) {
        std::swap(v1, v2);
        if (v1.pos.y < v0.pos.y) std::swap(v0, v1);
    }
    std::vector<RecordedSpan> spans;
    // Triangles that start below the view or have no height give an empty list. The template
    // argument true forces the clipping path even for a triangle that needs no cut.
    if (v0.pos.y < t.height && v0.pos.y < v2.pos.y) walk_sorted_triangle<Rule, true>(v0, v1, v2, t, &spans);
    return spans;
}

template <class Rule>
void expect_walk_matches_clipping_path(const RasterTarget& t, ScreenPoint a, ScreenPoint b, ScreenPoint c) {
    // Three distinct values, two of them at the 16-bit ends, so an edge attached to the wrong
    // vertex shows up in the recorded values.
    const FixedVertex<1> v[3] = {{a, {-32768}}, {b, {32767}}, {c, {123}}};
    std::vector<RecordedSpan> walked;
    // Here the walk sorts the vertices and picks the path itself, so a wrong choice shows as a
    // difference from the forced path.
    walk_triangle<Rule>(v[0], v[1], v[2], t, &walked);
    EXPECT_EQ(walked, clipped_spans<Rule>(v[0], v[1], v[2], t));
}

// Triangles wholly inside the view take rows without the clipper's tests;
// they must get exactly the spans the clipping path gives, and triangles that
// touch or cross a border (or start above the first drawable row) must still
// be clipped.
TEST(TriangleWalk, InsideTrianglesGiveTheClippingPathsSpans) {
    constexpr int32_t W = 61, H = 47;
    uint32_t color[W * H] = {};
    int32_t depth[W * H] = {};
    // The rule never writes pixels; the target matters for its size, so the third buffer can be
    // null.
    const RasterTarget t{color, depth, nullptr, W, H};
    // The right end of a span is exclusive, so a vertex at x = 61 still needs no cut and x = 62 is
    // the first that does. The cases sit on both sides of such limits.
    struct Case {
        const char* what;
        ScreenPoint a, b, c;
    } const cases[] = {
        {"small, inside", {20, 10}, {27, 14}, {18, 19}},
        {"touching all four borders", {0, 0}, {W, H - 1}, {0, H - 1}},
        {"left end on x = 0, right end on x = width", {0, 5}, {W, 5}, {30, 40}},
        {"bottom vertex on the last row", {5, 3}, {50, 20}, {30, H - 1}},
        {"bottom vertex one row below the view", {5, 3}, {50, 20}, {30, H}},
        {"top vertex on row 0", {30, 0}, {50, 20}, {10, 40}},
        {"one pixel past the left border", {-1, 5}, {30, 10}, {20, 30}},
        {"one pixel past the right border", {W + 1, 5}, {30, 10}, {20, 30}},
        {"one row above the view", {20, -1}, {40, 10}, {10, 20}},
        {"single pixel", {7, 7}, {8, 7}, {7, 8}},
        {"one row, flat bottom", {3, 9}, {40, 10}, {10, 10}},
        {"steep, one column wide", {30, 2}, {31, 45}, {30, 45}},
        {"far outside at the 16-bit extremes", {-32768, -32768}, {32767, -32768}, {0, 32767}},
        {"crossing the left border at the 16-bit minimum", {-32768, 10}, {40, 20}, {30, 30}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Every order of the vertices, since the sort decides which edge is long.
        const ScreenPoint p[3] = {k.a, k.b, k.c};
        const int order[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (const auto& o : order) {
            expect_walk_matches_clipping_path<RecordingRule<8, 0>>(t, p[o[0]], p[o[1]], p[o[2]]);
            expect_walk_matches_clipping_path<RecordingRule<16, 1>>(t, p[o[0]], p[o[1]], p[o[2]]);
        }
    }

    // Both paths side by side on triangles inside the view, and the walk on
    // triangles near and across the borders.
    std::mt19937 rng(77);
    // Both bounds are included, so inside_x can give 61, the view's width, while inside_y stops at
    // row 46. The near ranges reach three pixels past each border.
    std::uniform_int_distribution<int> inside_x(0, W), inside_y(0, H - 1), near_x(-3, W + 3), near_y(-3, H + 3);
    for (int i = 0; i < 2000; ++i) {
        FixedVertex<1> v[3];
        for (int j = 0; j < 3; ++j) v[j] = {{int16_t(inside_x(rng)), int16_t(inside_y(rng))}, {(j - 1) * 20000}};
        // Calling walk_sorted_triangle directly skips the sort, so it is done here. Vertices on
        // equal rows may land in any order, which is harmless because both calls get the same
        // array.
        std::sort(v, v + 3, [](const FixedVertex<1>& l, const FixedVertex<1>& r) { return l.pos.y < r.pos.y; });
        // Without height there are no rows to walk, and clipped_spans applies the same condition.
        if (v[0].pos.y == v[2].pos.y) continue;
        std::vector<RecordedSpan> plain, clipped;
        // The path without clip tests may be given only triangles inside the view, which the
        // inside ranges ensure. It runs with the rule whose first row is 0, because a triangle may
        // start there.
        walk_sorted_triangle<RecordingRule<8, 0>, false>(v[0], v[1], v[2], t, &plain);
        walk_sorted_triangle<RecordingRule<8, 0>, true>(v[0], v[1], v[2], t, &clipped);
        ASSERT_EQ(plain, clipped) << "triangle " << i;

        const ScreenPoint a{int16_t(near_x(rng)), int16_t(near_y(rng))}, b{int16_t(near_x(rng)), int16_t(near_y(rng))},
            c{int16_t(near_x(rng)), int16_t(near_y(rng))};
        // Near the borders the walk must decide for itself whether to clip, so both rules go
        // through walk_triangle.
        expect_walk_matches_clipping_path<RecordingRule<8, 0>>(t, a, b, c);
        expect_walk_matches_clipping_path<RecordingRule<16, 1>>(t, a, b, c);
    }
}

}  // namespace

// The single-precision x slope must be the integer one wherever it is taken:
// every row count of a 16-bit range against the extremes, the differences
// around its first multiple and random ones, and every difference for a few
// row counts.
TEST(TriangleWalk, SinglePrecisionXSlopeIsTheTruncatedSlope) {
    std::mt19937 random(24);
    std::uniform_int_distribution<int32_t> any_dx(-65535, 65535);
    for (int32_t dy = 1; dy <= 65535; ++dy) {
        const int32_t near = std::min(65535, dy / 256 + 1);
        for (const int32_t dx :
             {0, 1, -1, 255, -256, 65535, -65535, near, -near, near - 1, 1 - near, any_dx(random), any_dx(random)}) {
            ASSERT_EQ(single_precision_x_slope(dx, dy), truncated_slope<8>(dx, dy)) << dx << " / " << dy;
        }
    }
    for (const int32_t dy : {3, 7, 255, 257, 4095, 65521, 65535}) {
        for (int32_t dx = -65535; dx <= 65535; ++dx) {
            ASSERT_EQ(single_precision_x_slope(dx, dy), truncated_slope<8>(dx, dy)) << dx << " / " << dy;
        }
    }
}
