// The shadow pass's triangles in two steps: each triangle only marks the
// pixels under it in the ShadowBuffer, and one sweep then darkens every
// marked pixel. Starting from cleared marks this gives the colors and marks
// of draw_shadow_triangle drawn over the same triangles: that darkens a
// pixel under any of them exactly once, at the first, and leaves it marked 1,
// and no triangle reads a color, so when the one subtraction happens does
// not matter.
//
// A shadow triangle of the finely divided Mesh has spans of a few pixels, one
// cache line of colors and one of marks per row, read and written by every
// triangle over it. Marking alone touches one byte per pixel and reads
// nothing; the sweep reads the marks in order and a
// color only where a group of sixteen marks has one set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "raster/raster.h"
#include "raster/triangle_walk.h"

// The edges of TruncatedEdges<0, 16>: x with 16 fraction bits, nothing else.
// dx * 65536 / dy in double precision, truncated, is the integer quotient:
// |dx * 65536| < 2^32 converts exactly, and the quotient rounded once lies
// within |quotient| * 2^-53 of the exact one, less than the 1 / dy by which a
// quotient that is not an integer stays short of the next integer away from
// zero.
struct ShadowMarkEdges {
    using Vertex = FixedVertex<0>;
    using Values = std::array<int32_t, 0>;
    static constexpr int X_FRACTION_BITS = 16;

    static int64_t x_slope(int32_t dx, int32_t dy) {
        return static_cast<int64_t>(static_cast<double>(dx) * 65536.0 / static_cast<double>(dy));
    }
    static Values start(const Vertex&) { return {}; }
    static Values slopes(const Vertex&, const Vertex&, int32_t) { return {}; }
    static void advance(Values&, const Values&, int32_t) {}
};

// The pixels of ShadowRule's spans (row 0 never) get mark 1.
struct ShadowMarkRule {
    using Edges = ShadowMarkEdges;
    struct Constants {};
    struct SpanEnd {};
    static constexpr int32_t FIRST_ROW = 1;

    static SpanEnd span_end(const Edges::Values&) { return {}; }
    // Marks [begin, end) of a row set to 1 by stores only, nothing outside
    // the span touched.
    static void mark_span(uint8_t* marks, int32_t begin, int32_t end);
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                          SpanEnd right);
};

// Sets the mark of every pixel draw_shadow_triangle would darken; reads and
// writes t.shadow only.
void mark_shadow_triangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, const RasterTarget& t);

// Subtracts color bytewise (saturating at 0) from every pixel of rows
// first_row .. last_row - 1 whose mark is not 0; marks unchanged.
void darken_marked_pixels(uint32_t color, int32_t first_row, int32_t last_row, const RasterTarget& t);
