// The technique of the textured triangle, as the triangle walk drives it (see
// triangle_walk.h), its plain per-pixel rule beside its four-wide span kernel.
#pragma once

#include <cstdint>

#include "math/map_grid.h"
#include "math/simd.h"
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
        return gather4(k.map, wrapped_map_index4(v[1], v[2]));
    }
    static void fill_span(const RasterTarget& t, const Constants& k, int32_t y, const SpanExtent& s,
                          const SpanEnd& left, const SpanEnd& right);
};
