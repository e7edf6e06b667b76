// The technique of the textured triangle, as the triangle walk drives it (see
// triangle_walk.h), its plain per-pixel rule beside its four-wide span kernel.
#pragma once

#include <cstdint>

#include "math/map_grid.h"
#include "math/simd.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/map_texels.h"
#include "raster/raster.h"
#include "raster/span_pixels.h"
#include "raster/triangle_walk.h"

// Edges carry depth, u and v, each * 256, and a row hands all three on with
// their fraction bits. In the span every slope is (aR - aL) / width, the left
// clip moves each value exactly, and pixel i shows, unchanged, the map's
// texel at (v >> 8) * 512 + (u >> 8) of its interpolated u and v.
struct TexturedRule {
    using Edges = TruncatedEdges<3>;  // depth, u, v
    struct Constants {
        const uint32_t* map;  // MAP_TEXEL_COUNT texels
    };
    struct SpanEnd {
        int32_t depth, u, v;  // 24.8
    };
    static constexpr int32_t FIRST_ROW = 0;
    static constexpr int N = 3;

    // The triangle is drawn only with every texel coordinate in 0..511, and
    // the interpolation never leaves the range of the vertices' values, so
    // the index is always texel (u >> 8, v >> 8) itself; the wrapped index
    // keeps it inside the map whatever the arithmetic, at no cost.
    static SpanEnd span_end(const Edges::Values& v) { return {v[0], v[1], v[2]}; }
    // The values at the first candidate pixel and their per-pixel slopes.
    static LinearSpan<N> span(const SpanExtent& s, const SpanEnd& left, const SpanEnd& right);
    static uint32_t color(const Constants& k, const int32_t (&v)[N]) {
        return k.map[wrapped_map_index(static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]))];
    }
    static __m128i colors4(const Constants& k, const __m128i (&v)[N]) {
        return gather4_paired(k.map, wrapped_map_index4(v[1], v[2]));
    }
    // The span as the walk draws it (see TexturedLanes), from ends in this
    // form.
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right);
};

// The same walk with depth, u and v side by side in lanes 0, 1 and 2 of one
// vector (lane 3 zero) on the edges and at the span ends. Each row then hands
// its ends over in registers, where ends kept as arrays are written by scalar
// stores and read back by a vector load that must wait for them; and the
// slopes of an edge, like those of a span, are one four-lane division, its x
// slope one more in single precision instead of a 64-bit integer division.
//
// Every slope stays the truncated integer quotient: the vertices' positions
// and values are 16-bit (u and v even 0..511), so every difference * 256 an
// edge divides by dy, and every difference of two ends a span divides by its
// width, is below 2^24 in magnitude, and there the single-precision quotient,
// truncated, equals the integer one (see truncated_span_slopes4).
struct TexturedLanes {
    struct Edges {
        using Vertex = FixedVertex<3>;
        using Values = __m128i;
        static constexpr int X_FRACTION_BITS = 8;

        // |dx| <= 65535, so dx * 256 is below 2^24 as well.
        static int64_t x_slope(int32_t dx, int32_t dy) {
            return static_cast<int32_t>(static_cast<float>(dx * 256) / static_cast<float>(dy));
        }
        static Values start(const Vertex& v) { return _mm_slli_epi32(lanes_of(v), 8); }
        static Values slopes(const Vertex& from, const Vertex& to, int32_t dy) {
            return truncated_span_slopes4(_mm_slli_epi32(_mm_sub_epi32(lanes_of(to), lanes_of(from)), 8), dy);
        }
        // Wraps as the 32-bit sum of rows steps does, so this equals stepping
        // row by row.
        static void advance(Values& a, const Values& slope, int32_t rows) {
            a = _mm_add_epi32(a, _mm_mullo_epi32(slope, _mm_set1_epi32(rows)));
        }
        static __m128i lanes_of(const Vertex& v) { return _mm_setr_epi32(v.value[0], v.value[1], v.value[2], 0); }
    };
    using Constants = TexturedRule::Constants;
    using SpanEnd = __m128i;
    static constexpr int32_t FIRST_ROW = TexturedRule::FIRST_ROW;

    static SpanEnd span_end(const Edges::Values& v) { return v; }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s, SpanEnd left,
                          SpanEnd right);
};
